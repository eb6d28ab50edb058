/*
 * A panel with the auxiliary inputs of one voucher line: stock in and out, an invoice mark, and
 * four code inputs (asset, flow, primary and secondary project), each with a name label. showFor
 * shows the groups that the account's flags ask for and fills them from the line with m_filling
 * set, so filling emits nothing. Edits made by the user emit edited(column, text) for the owner to
 * store. Enter walks through the shown, enabled inputs and then emits finished. In a code input,
 * F3 calls the lookup callback. The lookup, nameOf and kindTouched callbacks may each be empty,
 * and each use is guarded.
 */
#include "AuxiliaryPanel.h"
#include "platform/Ui.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavrin {

AuxiliaryPanel::AuxiliaryPanel(Lookup lookup, NameOf nameOf, KindTouched kindTouched, QWidget* parent)
    : QWidget(parent), m_lookup(std::move(lookup)), m_nameOf(std::move(nameOf)),
      m_kindTouched(std::move(kindTouched)) {
    // Each edit is filtered by the panel, so Enter and F3 reach eventFilter.
    auto edit = [this](const char* name, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        e->setMaximumWidth(width);
        e->installEventFilter(this);
        return e;
    };
    // An ignored horizontal size policy lets a long name shrink into the room left, down to 90
    // pixels, instead of widening the row.
    auto nameLabel = [this](const char* name) {
        auto* l = makeLabel(QString(), this, QString::fromUtf8(name));
        l->setMinimumWidth(90);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return l;
    };
    auto caption = [this](const char* text) { return makeLabel(QString::fromUtf8(text), this); };

    m_stockIn = edit("入库编辑框", 80);
    m_stockOut = edit("出库编辑框", 80);
    m_invoice = new QComboBox(this);
    m_invoice->setObjectName(QStringLiteral("发票组合框"));
    // The empty item lets a mark given by mistake be taken back.
    m_invoice->addItems({QString(), QStringLiteral("有"), QStringLiteral("无")});
    // Index -1 selects nothing, which is the same state showFor sets for a line with no mark.
    m_invoice->setCurrentIndex(-1);
    m_invoice->installEventFilter(this);
    // Each entry ties an edit and its label to a code column, whose name column is the next one,
    // and to the kind passed to the lookup; both project inputs share AuxKind::Project.
    m_codes = {{edit("资产编辑框", 90), nameLabel("资产名称透明标签"), AuxAssetCode, AuxKind::Asset, 1},
               {edit("流量编辑框", 90), nameLabel("流量名称透明标签"), AuxFlowCode, AuxKind::Flow, 2},
               {edit("主项目编辑框", 90), nameLabel("主项目名称透明标签"), AuxPrimaryCode, AuxKind::Project, 3},
               {edit("次项目编辑框", 90), nameLabel("次项目名称透明标签"), AuxSecondaryCode, AuxKind::Project, 4}};

    // Each group is a caption with its inputs, shown and hidden together.
    m_quantityGroup = {caption("入库"), m_stockIn, caption("出库"), m_stockOut};
    m_invoiceGroup = {caption("发票"), m_invoice};
    m_assetGroup = {caption("资产"), m_codes[0].edit, m_codes[0].name};
    m_flowGroup = {caption("流量"), m_codes[1].edit, m_codes[1].name};
    m_primaryGroup = {caption("主项目"), m_codes[2].edit, m_codes[2].name};
    m_secondaryGroup = {caption("次项目"), m_codes[3].edit, m_codes[3].name};

    connect(m_stockIn, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_filling) emit edited(AuxStockIn, t);
    });
    connect(m_stockOut, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_filling) emit edited(AuxStockOut, t);
    });
    // textActivated fires only on a user's choice, so showFor's setCurrentIndex never emits
    // through it.
    connect(m_invoice, &QComboBox::textActivated, this, [this](const QString& t) {
        if (!m_filling) emit edited(AuxInvoice, t);
    });
    for (const CodeInput& c : m_codes)
        connect(c.edit, &QLineEdit::textChanged, this, [this, c](const QString& t) { codeEdited(c, t); });

    // Two rows; the name labels share the room left in their row.
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    auto isName = [this](QWidget* w) {
        for (const CodeInput& c : m_codes)
            if (w == c.name) return true;
        return false;
    };
    // Row one holds quantity, invoice, asset and flow; row two holds the two projects; only the
    // name labels stretch.
    for (QWidget* w : m_quantityGroup + m_invoiceGroup + m_assetGroup + m_flowGroup)
        row1->addWidget(w, isName(w) ? 1 : 0);
    row1->addStretch();
    for (QWidget* w : m_primaryGroup + m_secondaryGroup)
        row2->addWidget(w, isName(w) ? 1 : 0);
    row2->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row1);
    layout->addLayout(row2);
    // Everything stays hidden until showFor.
    hideAll();
}

void AuxiliaryPanel::hideAll() {
    for (const auto* group :
         {&m_quantityGroup, &m_invoiceGroup, &m_assetGroup, &m_flowGroup, &m_primaryGroup, &m_secondaryGroup})
        for (QWidget* w : *group)
            w->setVisible(false);
}

void AuxiliaryPanel::showFor(const ChartAccount* a, const VoucherLine& line, bool asksFlowItem) {
    hideAll();
    // A null account hides every group, but the inputs are still filled from the line.
    if (a) {
        // The flow group shows only for a flow account that either asks for the item now or
        // already holds a flow code, so a stored code stays visible.
        const bool flow = a->flow && (asksFlowItem || !line.auxText(AuxFlowCode).isEmpty());
        const std::pair<bool, const QVector<QWidget*>*> groups[] = {
            {a->quantity, &m_quantityGroup},   {a->invoice, &m_invoiceGroup}, {a->primary, &m_primaryGroup},
            {a->secondary, &m_secondaryGroup}, {a->asset, &m_assetGroup},     {flow, &m_flowGroup}};
        for (const auto& [on, widgets] : groups)
            if (on)
                for (QWidget* w : *widgets)
                    w->setVisible(true);
    }
    m_filling = true;
    m_stockIn->setText(line.auxText(AuxStockIn));
    m_stockOut->setText(line.auxText(AuxStockOut));
    const QString invoice = line.auxText(AuxInvoice);
    // findText gives -1 for a mark not in the list, so an unknown mark shows as no selection.
    m_invoice->setCurrentIndex(invoice.isEmpty() ? -1 : m_invoice->findText(invoice));
    for (const CodeInput& c : m_codes) {
        c.edit->setText(line.auxText(c.codeColumn));
        c.name->setText(line.auxText(AuxColumn(c.codeColumn + 1)));
    }
    m_filling = false;
}

// Hidden inputs and inputs disabled by setLocked are skipped, in the fixed order stock in, stock
// out, invoice, then the four codes.
QVector<QWidget*> AuxiliaryPanel::shownInputs() const {
    QVector<QWidget*> out;
    for (QWidget* w : {static_cast<QWidget*>(m_stockIn), static_cast<QWidget*>(m_stockOut),
                       static_cast<QWidget*>(m_invoice), static_cast<QWidget*>(m_codes[0].edit),
                       static_cast<QWidget*>(m_codes[1].edit), static_cast<QWidget*>(m_codes[2].edit),
                       static_cast<QWidget*>(m_codes[3].edit)})
        if (!w->isHidden() && w->isEnabled()) out.append(w);
    return out;
}

bool AuxiliaryPanel::enter() {
    const QVector<QWidget*> inputs = shownInputs();
    // False when nothing is shown or everything is locked, so the caller can move on.
    if (inputs.isEmpty()) return false;
    inputs.first()->setFocus(Qt::TabFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(inputs.first())) e->selectAll();
    return true;
}

// Only the inputs are disabled; the name labels keep their text.
void AuxiliaryPanel::setLocked(bool locked) {
    m_stockIn->setEnabled(!locked);
    m_stockOut->setEnabled(!locked);
    m_invoice->setEnabled(!locked);
    for (const CodeInput& c : m_codes)
        c.edit->setEnabled(!locked);
}

// The name comes from nameOf with the code trimmed, or is empty without the callback. Typing "01"
// into the asset input emits the code column with "01" and then the next column with its name.
void AuxiliaryPanel::codeEdited(const CodeInput& c, const QString& code) {
    if (m_filling) return;
    const QString name = m_nameOf ? m_nameOf(c.kind, code.trimmed()) : QString();
    c.name->setText(name);
    emit edited(c.codeColumn, code);
    emit edited(c.codeColumn + 1, name);
}

const AuxiliaryPanel::CodeInput* AuxiliaryPanel::codeInputFor(QObject* o) const {
    for (const CodeInput& c : m_codes)
        if (c.edit == o) return &c;
    return nullptr;
}

bool AuxiliaryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // On to the next input the line asks for; after the last one the line is done.
            const QVector<QWidget*> inputs = shownInputs();
            // An input that is not among the shown ones gives -1, so Enter there emits finished.
            const int at = inputs.indexOf(static_cast<QWidget*>(watched));
            // With three shown inputs, Enter on the second focuses the third, and Enter on the
            // third emits finished.
            if (at >= 0 && at + 1 < inputs.size()) {
                inputs.at(at + 1)->setFocus(Qt::TabFocusReason);
                if (auto* e = qobject_cast<QLineEdit*>(inputs.at(at + 1))) e->selectAll();
            } else {
                emit finished();
            }
            return true;
        }
        if (const CodeInput* c = codeInputFor(watched)) {
            // kindTouched runs on every key press in a code input, before F3 is checked.
            if (m_kindTouched) m_kindTouched(c->lookupKind);
            if (key == Qt::Key_F3) {
                // The code lands in the input, whose change handling stores code and name.
                if (const auto pick = m_lookup ? m_lookup(c->lookupKind) : std::nullopt) {
                    c->edit->setText(pick->code);
                    // The label then shows the lookup's name in place of the one codeEdited just
                    // set from nameOf; the name that was emitted for storing is still nameOf's.
                    c->name->setText(pick->name);
                }
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrin
