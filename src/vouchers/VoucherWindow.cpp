#include "VoucherWindow.h"
#include "AccountPickList.h"
#include "AuxiliaryPanel.h"
#include "printing/VoucherPrint.h"
#include "VoucherPosting.h"
#include "books/QueryDialog.h"
#include "exchange/GridExchange.h"
#include "masterdata/LookupPopup.h"
#include "platform/Amount.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include "store/Dialect.h"
#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
const QString kSystem = QStringLiteral("系统消息");
const QString kAttention = QStringLiteral("注意");
constexpr int kStartRows = 8; // header row and seven lines
constexpr int kRowHeight = 24;

struct ToolDef {
    const char* caption;
    const char* tip;
};
const ToolDef kTools[] = {{"新增", "新增凭证"},  {"删除", "删除凭证"}, {"保存", "保存凭证"},
                          {"导出", "导出excel"}, {"查询", "高级查询"}, {"打印", "当前凭证打印"},
                          {"记账", "记账"},      {"消记", "取消记账"}, {"审核", "审核"},
                          {"消审", "取消审核"}};

// Text length in the bytes of the old double-byte encoding: a Chinese character counts two.
int displayBytes(const QString& s) {
    int n = 0;
    for (QChar ch : s)
        n += ch.unicode() < 0x80 ? 1 : 2;
    return n;
}

// The font of loaded lines. This desktop may not have 宋体; a Song-style CJK face stands in for it rather
// than a Latin face that would draw the Chinese as empty boxes.
QFont lineFont() {
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                   QApplication::font().family()});
    f.setPointSize(12);
    return f;
}

bool sameLines(const QVector<VoucherLine>& a, const QVector<VoucherLine>& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        const VoucherLine &x = a.at(i), &y = b.at(i);
        if (x.summary != y.summary || x.account != y.account || x.debit != y.debit || x.credit != y.credit ||
            x.aux != y.aux)
            return false;
    }
    return true;
}

QVector<VoucherLine> filledLines(const QVector<VoucherLine>& lines) {
    QVector<VoucherLine> out;
    for (const VoucherLine& l : lines)
        if (l.isFilled()) out.append(l);
    return out;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

VoucherWindow::VoucherWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_browser(ctx.db()) {
    setupWindow(this, QStringLiteral("凭证"), QStringLiteral("凭证"), QSize(697, 525), Placement::Centred,
                true, QColor(236, 244, 236));
    buildControls();
    applyStandardKeys(this);
    guarded(m_ctx.messages, [&] { m_chart = Chart::load(m_ctx.db()); });
    m_pick->setChart(&m_chart);

    m_company->setText(m_ctx.login.companyName);
    m_date->setDate(QDate(m_ctx.login.startYear, qBound(1, m_ctx.login.currentPeriod, 12), 1));
    m_preparer->setText(m_ctx.login.userName);
    guarded(m_ctx.messages, [&] {
        m_number->setText(QString::number(nextVoucherNumber(m_ctx.db(), m_ctx.login.currentPeriod)));
    });
    setUpGrids();
    m_ctx.login.queryCondition = QueryCondition{};
    updateToolbar();
    m_auxPanel->hideAll();
    takeSnapshot();
    // Typing starts at once: the cursor waits in the first line's summary.
    m_lineView->setCurrentCell(1, LineSummary);
    m_lineView->setFocus();
}

void VoucherWindow::buildControls() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("凭证工具条"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const ToolDef& t : kTools) {
        const QString cap = QString::fromUtf8(t.caption);
        QAction* a = m_toolbar->addAction(cap);
        a->setObjectName(cap);
        a->setToolTip(QString::fromUtf8(t.tip));
        connect(a, &QAction::triggered, this, [this, cap] { dispatch(cap); });
        m_actions.insert(cap, a);
    }
    // The keyboard saves too, without leaving the lines.
    m_actions.value(QStringLiteral("保存"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("关闭按钮"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    m_company = makeLabel(QString(), this, QStringLiteral("单位透明标签1"));
    QFont cf = m_company->font();
    cf.setPointSize(14);
    cf.setBold(true);
    m_company->setFont(cf);
    m_condition = makeLabel(QString(), this, QStringLiteral("条件透明标签"));
    // Long texts (a company name, a condition of several comparisons, a project name) take the room there
    // is and wrap; they never push the window wider than its screen.
    m_company->setAlignment(Qt::AlignCenter);
    m_company->setWordWrap(true);
    m_company->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_condition->setWordWrap(true);
    m_condition->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("凭证号编辑框"));
    m_number->setValidator(new QIntValidator(0, 999999999, m_number));
    m_number->setMaximumWidth(80);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("日期框1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_attachments = new QLineEdit(this);
    m_attachments->setObjectName(QStringLiteral("附件编辑框"));
    m_attachments->setValidator(new QIntValidator(0, 99999, m_attachments));
    m_attachments->setMaximumWidth(50);
    connect(m_date, &QDateEdit::dateChanged, this, [this] { updateToolbar(); });
    // Enter in a header box goes back to the lines; it never reaches a button.
    for (QLineEdit* e : {m_number, m_attachments})
        e->installEventFilter(this);

    auto nav = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setMaximumWidth(36);
        return b;
    };
    QPushButton* first = nav("首记录按钮", "|<");
    QPushButton* prev = nav("上一记录按钮", "<");
    QPushButton* next = nav("下一记录按钮", ">");
    QPushButton* last = nav("尾记录按钮", ">|");
    // Walking the binder with the keyboard: PgUp/PgDn, Ctrl+Home/Ctrl+End.
    const QPair<QPushButton*, QKeySequence> walkKeys[] = {{first, QKeySequence(Qt::CTRL | Qt::Key_Home)},
                                                          {prev, QKeySequence(Qt::Key_PageUp)},
                                                          {next, QKeySequence(Qt::Key_PageDown)},
                                                          {last, QKeySequence(Qt::CTRL | Qt::Key_End)}};
    for (const auto& [button, key] : walkKeys) {
        button->setShortcut(key);
        button->setToolTip(key.toString(QKeySequence::NativeText));
    }
    connect(first, &QPushButton::clicked, this, [this] { goFirst(); });
    connect(prev, &QPushButton::clicked, this, [this] { goPrevious(); });
    connect(next, &QPushButton::clicked, this, [this] { goNext(); });
    connect(last, &QPushButton::clicked, this, [this] { goLast(); });

    m_lineView = new GridView(this);
    m_lineView->setObjectName(QStringLiteral("高级表格1"));
    m_lineView->setGridModel(&m_lines);
    m_lineView->setWordWrap(true);
    m_lineView->verticalHeader()->hide();
    m_lineView->setKeyHandler([this](int key, Qt::KeyboardModifiers mods) { return rowKey(key, mods); });
    connect(m_lineView, &GridView::currentCellChanged, this, [this](int r, int c) { cellChanged(r, c); });
    connect(&m_lines, &GridModel::cellEdited, this, [this](int r, int c) { cellEdited(r, c); });
    m_auxView = new GridView(this);
    m_auxView->setObjectName(QStringLiteral("高级表格2"));
    m_auxView->setGridModel(&m_aux);
    m_auxView->hide();

    m_rowMenu = new QMenu(QStringLiteral("文件"), this);
    m_rowMenu->setObjectName(QStringLiteral("文件"));
    QAction* ins = m_rowMenu->addAction(QStringLiteral("插入行"));
    ins->setObjectName(QStringLiteral("插入行"));
    QAction* del = m_rowMenu->addAction(QStringLiteral("删除行"));
    del->setObjectName(QStringLiteral("删除行"));
    connect(ins, &QAction::triggered, this, [this] { insertRow(); });
    connect(del, &QAction::triggered, this, [this] { deleteRow(); });
    connect(m_lineView, &GridView::rightClicked, this,
            [this](int, int, const QPoint& pos) { m_rowMenu->popup(pos); });

    // The totals stand under the debit and credit columns, wherever those are; placeTotals() follows them.
    m_totalsBar = new QWidget(this);
    m_totalsCaption = makeLabel(QStringLiteral("合计"), m_totalsBar);
    m_debitTotal = makeLabel(QString(), m_totalsBar, QStringLiteral("合计透明标签1"));
    m_creditTotal = makeLabel(QString(), m_totalsBar, QStringLiteral("合计透明标签2"));
    for (QLabel* l : {m_debitTotal, m_creditTotal}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setContentsMargins(0, 0, 4, 0);
    }
    m_totalsBar->setFixedHeight(m_debitTotal->sizeHint().height() + 6);
    m_totalsBar->installEventFilter(this);
    m_lineView->viewport()->installEventFilter(this);
    connect(m_lineView->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeTotals(); });
    connect(m_lineView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTotals(); });

    m_auxPanel = new AuxiliaryPanel(
        [this](int kind) -> std::optional<AuxiliaryPanel::Pick> {
            std::optional<LookupPick> pick;
            guarded(m_ctx.messages, [&] { pick = lookUp(m_ctx, kind, this); });
            if (!pick) return std::nullopt;
            return AuxiliaryPanel::Pick{pick->code, pick->name};
        },
        [this](AuxKind kind, const QString& code) {
            QString name;
            guarded(m_ctx.messages, [&] { name = auxiliaryName(m_ctx.db(), kind, code); });
            return name;
        },
        [this](int kind) { m_ctx.login.lookupKind = kind; }, this);
    connect(m_auxPanel, &AuxiliaryPanel::edited, this, [this](int column, const QString& text) {
        const int r = m_lineView->currentRow();
        if (r >= 1 && r < m_aux.rows()) m_aux.setText(r, column, text);
    });
    connect(m_auxPanel, &AuxiliaryPanel::finished, this, [this] { m_lineView->setFocus(); });

    m_auditor = makeLabel(QString(), this, QStringLiteral("审核透明标签"));
    m_poster = makeLabel(QString(), this, QStringLiteral("记账透明标签"));
    m_preparer = makeLabel(QString(), this, QStringLiteral("制单透明标签"));
    for (QLabel* l : {m_auditor, m_poster, m_preparer})
        l->setMinimumWidth(90);

    m_pick = new AccountPickList(this);
    connect(m_pick, &AccountPickList::picked, this,
            [this](int row, const AccountInfo& a) { accountPicked(row, a); });
    connect(m_pick, &AccountPickList::cancelled, this, [this](int row) {
        restoreEditable();
        m_lineView->setFocus();
        if (row > 0) m_lineView->setCurrentCell(row, LineAccount);
    });

    // Layout.
    auto* top = new QHBoxLayout;
    top->addWidget(m_toolbar);
    top->addStretch();
    top->addWidget(close);
    auto* header = new QHBoxLayout;
    header->addWidget(makeLabel(QStringLiteral("凭证号"), this));
    header->addWidget(m_number);
    header->addWidget(makeLabel(QStringLiteral("日期"), this));
    header->addWidget(m_date);
    header->addWidget(makeLabel(QStringLiteral("附件"), this));
    header->addWidget(m_attachments);
    header->addStretch();
    for (QPushButton* b : {first, prev, next, last})
        header->addWidget(b);
    header->addWidget(makeLabel(QStringLiteral("F3模糊搜索"), this));
    auto* signatures = new QHBoxLayout;
    signatures->addWidget(makeLabel(QStringLiteral("审核"), this));
    signatures->addWidget(m_auditor);
    signatures->addStretch();
    signatures->addWidget(makeLabel(QStringLiteral("记账"), this));
    signatures->addWidget(m_poster);
    signatures->addStretch();
    signatures->addWidget(makeLabel(QStringLiteral("制单"), this));
    signatures->addWidget(m_preparer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_company);
    layout->addWidget(m_condition);
    layout->addLayout(header);
    layout->addWidget(m_lineView, 1);
    layout->addWidget(m_totalsBar);
    layout->addWidget(m_auxPanel);
    layout->addLayout(signatures);

    // A task window has no default button: Enter that no cell or box takes must never show another voucher
    // and drop the typed lines.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void VoucherWindow::placeTotals() {
    if (!m_totalsBar) return;
    const int h = m_totalsBar->height();
    auto columnRect = [&](int c) {
        const QPoint at =
            m_lineView->viewport()->mapTo(this, QPoint(m_lineView->columnViewportPosition(c), 0));
        return QRect(m_totalsBar->mapFrom(this, at).x(), 0, m_lineView->columnWidth(c), h);
    };
    const QRect debit = columnRect(LineDebit);
    m_debitTotal->setGeometry(debit);
    m_creditTotal->setGeometry(columnRect(LineCredit));
    const int w = m_totalsCaption->sizeHint().width();
    m_totalsCaption->setGeometry(std::max(0, debit.left() - w - 8), 0, w, h);
}

void VoucherWindow::updateToolbar() {
    const bool current = shownMonth() == m_ctx.login.currentPeriod;
    const bool mayPost = current && hasRight(m_ctx.login, QStringLiteral("记账"));
    const bool mayAudit = current && hasRight(m_ctx.login, QStringLiteral("审核"));
    for (const char* c : {"新增", "删除", "保存"})
        m_actions.value(QString::fromUtf8(c))->setEnabled(current);
    for (const char* c : {"记账", "消记"})
        m_actions.value(QString::fromUtf8(c))->setEnabled(mayPost);
    for (const char* c : {"审核", "消审"})
        m_actions.value(QString::fromUtf8(c))->setEnabled(mayAudit);
}


void VoucherWindow::setUpGrids() {
    m_lines.setHeader(lineHeaders());
    m_lines.setRowCount(kStartRows);
    m_lineView->setColumnWidths({0, 200, 224, 110, 110});
    m_lineView->setColumnHidden(0, true);
    m_lineView->setAllRowHeights(kRowHeight);
    m_lines.setColumnAlignment(LineDebit, Qt::AlignRight | Qt::AlignVCenter);
    // Exported amounts stay numbers a spreadsheet can sum.
    m_lines.setColumnKind(LineDebit, ColumnKind::Amount);
    m_lines.setColumnKind(LineCredit, ColumnKind::Amount);
    m_lines.setColumnAlignment(LineCredit, Qt::AlignRight | Qt::AlignVCenter);
    m_aux.setHeader(auxiliaryHeaders());
    m_aux.setRowCount(kStartRows);
}

void VoucherWindow::clearGrids() {
    const int rows = m_lines.rows();
    m_lines.setBody(QVector<GridModel::Row>(rows - 1));
    m_aux.setBody(QVector<GridModel::Row>(rows - 1));
    for (int r = 1; r < rows; ++r)
        m_lineView->setRowHeight(r, kRowHeight);
}

void VoucherWindow::appendRowBoth() {
    m_lines.appendRow();
    m_aux.appendRow();
    m_lineView->setRowHeight(m_lines.rows() - 1, kRowHeight);
}

// ---- toolbar ------------------------------------------------------------------------------------------

void VoucherWindow::dispatch(const QString& cap) {
    static const QMap<QString, std::function<void(VoucherWindow*)>> handlers = {
        {QStringLiteral("新增"), &VoucherWindow::newVoucher},
        {QStringLiteral("删除"), &VoucherWindow::deleteVoucher},
        {QStringLiteral("保存"), [](VoucherWindow* w) { w->saveVoucher(); }},
        {QStringLiteral("导出"), &VoucherWindow::exportLines},
        {QStringLiteral("查询"), &VoucherWindow::runQuery},
        {QStringLiteral("记账"), &VoucherWindow::post},
        {QStringLiteral("消记"), &VoucherWindow::unpost},
        {QStringLiteral("审核"), &VoucherWindow::audit},
        {QStringLiteral("消审"), &VoucherWindow::unaudit}};
    QAction* a = m_actions.value(cap);
    if (a && !a->isEnabled()) return;
    commitOpenEditor();
    // 打印 prints the stored voucher of the shown number and month.
    if (cap == QStringLiteral("打印")) {
        printVoucher(m_ctx, this, shownNumber(), shownMonth());
        return;
    }
    if (const auto it = handlers.constFind(cap); it != handlers.constEnd())
        guarded(m_ctx.messages, [&] { it.value()(this); });
}

void VoucherWindow::commitOpenEditor() {
    // A toolbar button takes no focus, so a click on it leaves the cell editor open; what is typed there
    // belongs to the voucher the command works on.
    for (QWidget* w : m_lineView->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) continue;
        emit m_lineView->itemDelegate()->commitData(w);
        emit m_lineView->itemDelegate()->closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

void VoucherWindow::setLocked(bool locked) {
    m_locked = locked;
    m_lines.setEditable(!locked);
    m_auxPanel->setLocked(locked);
    m_attachments->setEnabled(!locked);
}

int VoucherWindow::shownNumber() const {
    return m_number->text().trimmed().toInt();
}
int VoucherWindow::shownMonth() const {
    return m_date->date().month();
}
VoucherKey VoucherWindow::shownKey() const {
    return {shownNumber(), shownMonth(), m_date->date()};
}
bool VoucherWindow::isShownLoaded() const {
    return m_loadedNumber > 0 && shownNumber() == m_loadedNumber && shownMonth() == m_loadedMonth;
}

bool VoucherWindow::requireLoaded(const QString& what) {
    if (isShownLoaded()) return true;
    m_ctx.messages.information(QStringLiteral("凭证未保存,%1失败,请先保存凭证").arg(what), kSystem);
    return false;
}

VoucherLine VoucherWindow::lineAt(int r) const {
    VoucherLine l;
    l.summary = m_lines.text(r, LineSummary);
    l.account = m_lines.text(r, LineAccount);
    l.debit = m_lines.text(r, LineDebit);
    l.credit = m_lines.text(r, LineCredit);
    for (int c = 1; c < AuxColumnCount; ++c)
        l.aux[c] = m_aux.text(r, c);
    return l;
}

void VoucherWindow::setLine(int r, const VoucherLine& l) {
    m_lines.setText(r, LineSummary, l.summary);
    m_lines.setText(r, LineAccount, l.account);
    m_lines.setText(r, LineDebit, l.debit);
    m_lines.setText(r, LineCredit, l.credit);
    for (int c = 1; c < AuxColumnCount; ++c)
        m_aux.setText(r, c, l.aux.value(c));
}

QVector<VoucherLine> VoucherWindow::lines() const {
    QVector<VoucherLine> out;
    out.reserve(m_lines.rows());
    for (int r = 1; r < m_lines.rows(); ++r)
        out.append(lineAt(r));
    return out;
}

VoucherDraft VoucherWindow::draft() const {
    VoucherDraft d;
    d.number = shownNumber();
    d.date = m_date->date();
    d.attachments = m_attachments->text().trimmed().toInt();
    d.lines = lines();
    return d;
}

void VoucherWindow::takeSnapshot() {
    m_snapshot = filledLines(lines());
    m_snapshotAttachments = m_attachments->text().trimmed();
}

bool VoucherWindow::isModified() const {
    if (m_locked) return false;
    return !sameLines(filledLines(lines()), m_snapshot) || m_attachments->text().trimmed() != m_snapshotAttachments;
}

bool VoucherWindow::confirmLeave() {
    commitOpenEditor();
    if (!isModified()) return true;
    switch (m_ctx.messages.askSave(QStringLiteral("凭证已修改但尚未保存,是否保存?"), kAttention)) {
    case SaveChoice::Save: {
        bool saved = false;
        guarded(m_ctx.messages, [&] { saved = saveVoucher(); });
        return saved;
    }
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void VoucherWindow::reject() {
    // ×, Esc and the window's close all come here.
    if (!confirmLeave()) return;
    QDialog::reject();
}

void VoucherWindow::newVoucher() {
    if (!confirmLeave()) return;
    m_ctx.login.queryCondition = QueryCondition{};
    m_browser.endQuery();
    m_condition->clear();
    m_pick->close();
    clearGrids();
    m_debitTotal->clear();
    m_creditTotal->clear();
    // A new voucher belongs to the period being worked.
    if (shownMonth() != m_ctx.login.currentPeriod)
        m_date->setDate(QDate(m_ctx.login.startYear, qBound(1, m_ctx.login.currentPeriod, 12), 1));
    m_number->setText(QString::number(nextVoucherNumber(m_ctx.db(), m_ctx.login.currentPeriod)));
    m_loadedNumber = 0;
    m_loadedMonth = 0;
    setLocked(false);
    m_auditor->clear();
    m_poster->clear();
    m_preparer->setText(m_ctx.login.userName);
    m_auxPanel->hideAll();
    m_currentRow = -1;
    m_lineView->setCurrentCell(1, LineSummary);
    m_lineView->setFocus();
    takeSnapshot();
    updateToolbar();
}

void VoucherWindow::afterNewSave(int number) {
    clearGrids();
    m_debitTotal->clear();
    m_creditTotal->clear();
    m_attachments->clear();
    m_auxPanel->hideAll();
    m_number->setText(QString::number(number + 1));
    m_currentRow = -1;
    m_lineView->setCurrentCell(1, LineSummary);
    m_lineView->setFocus();
    takeSnapshot();
}

bool VoucherWindow::saveVoucher() {
    m_pick->close();
    // Accounts are resolved first (the chart is in memory, so this costs no query): a name just typed or
    // picked while the cursor has not left the cell has no code yet, and a line is stored with its code.
    for (int r = 1; r < m_lines.rows(); ++r)
        resolveAccount(r);
    rewriteAmounts();
    updateTotals();
    const VoucherDraft d = draft();
    if (isShownLoaded()) {
        const Outcome allowed =
            editableState(voucherState(m_ctx.db(), d.number, d.date.month()), QStringLiteral("修改"));
        if (!allowed.ok) return allowed.showWith(m_ctx.messages), false;
        if (!m_ctx.messages.question(QStringLiteral("真的要修改凭证么"), kAttention)) return false;
        const Outcome valid = validateVoucher(m_ctx.db(), d, m_ctx.login.startYear);
        if (!valid.ok) return valid.showWith(m_ctx.messages), false;
        const Outcome saved = changeVoucher(m_ctx.db(), d, m_ctx.login);
        saved.showWith(m_ctx.messages);
        if (!saved.ok) return false;
        showVoucher(d.number, d.date);
        return true;
    }
    const Outcome valid = validateVoucher(m_ctx.db(), d, m_ctx.login.startYear);
    if (!valid.ok) return valid.showWith(m_ctx.messages), false;
    const Outcome saved = saveNewVoucher(m_ctx.db(), d, m_ctx.login);
    if (!saved.ok) {
        // The typed lines stay; the user saves again under the next free number.
        saved.showWith(m_ctx.messages);
        m_number->setText(QString::number(nextVoucherNumber(m_ctx.db(), d.date.month())));
        return false;
    }
    afterNewSave(d.number);
    return true;
}

void VoucherWindow::deleteVoucher() {
    if (!isShownLoaded()) {
        m_ctx.messages.information(QStringLiteral("凭证未保存,没有可删除的凭证"), kSystem);
        return;
    }
    const int n = shownNumber(), m = shownMonth();
    const Outcome allowed = editableState(voucherState(m_ctx.db(), n, m), QStringLiteral("删除"));
    if (!allowed.ok) return allowed.showWith(m_ctx.messages);
    if (!m_ctx.messages.question(QStringLiteral("删除凭证将不能恢愎,请慎重"), kAttention)) return;
    const Outcome done = tavrin::deleteVoucher(m_ctx.db(), n, m, m_ctx.login);
    done.showWith(m_ctx.messages);
    if (!done.ok) return;
    // The deleted voucher's lines are gone; nothing typed is left to ask about.
    takeSnapshot();
    if (m_browser.inQueryMode()) {
        // The deleted voucher leaves the query result; the one before it is shown.
        if (const auto k = m_browser.removeCurrent()) return showKey(*k);
        return loadShown();
    }
    if (const auto k = m_browser.move(VoucherBrowser::Move::Previous, shownKey())) showKey(*k);
}

void VoucherWindow::post() {
    if (!m_poster->text().isEmpty()) return;
    if (!requireLoaded(QStringLiteral("记账"))) return;
    const Outcome r = postVoucher(m_ctx.db(), shownNumber(), shownMonth(), m_ctx.login);
    if (!r.ok) return r.showWith(m_ctx.messages);
    m_poster->setText(m_ctx.login.userName);
    setLocked(true);
}

void VoucherWindow::unpost() {
    if (!requireLoaded(QStringLiteral("取消记账"))) return;
    const Outcome r = unpostVoucher(m_ctx.db(), shownNumber(), shownMonth(), m_ctx.login);
    if (!r.ok) return r.showWith(m_ctx.messages);
    m_poster->clear();
    setLocked(false);
    takeSnapshot();
}

void VoucherWindow::audit() {
    if (!m_auditor->text().isEmpty()) return;
    if (!requireLoaded(QStringLiteral("审核"))) return;
    const Outcome r = auditVoucher(m_ctx.db(), shownNumber(), shownMonth(), m_ctx.login);
    if (!r.ok) return r.showWith(m_ctx.messages);
    m_auditor->setText(m_ctx.login.userName);
}

void VoucherWindow::unaudit() {
    if (!requireLoaded(QStringLiteral("取消审核"))) return;
    const Outcome r = unauditVoucher(m_ctx.db(), shownNumber(), shownMonth(), m_ctx.login);
    if (!r.ok) return r.showWith(m_ctx.messages);
    m_auditor->clear();
}

void VoucherWindow::exportLines() {
    exportGrid(m_lines, QStringLiteral("凭证") + m_date->text(), -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
}

// ---- query mode -----------------------------------------------------------------------------------------

void VoucherWindow::runQuery() {
    QueryDialog dialog(m_ctx, this);
    const QueryCondition before = m_ctx.login.queryCondition;
    // Closing the dialog without 查询, or a query that finds nothing, leaves the window as it was.
    auto restore = [&] { m_ctx.login.queryCondition = before; };
    if (m_ctx.navigator.openModal(&dialog) != QDialog::Accepted) return restore();
    const QueryCondition c = m_ctx.login.queryCondition;
    if (c.isEmpty()) return restore();
    // A long read shows that it is moving on the main window's bar, beside the busy cursor; how many
    // vouchers a condition finds is not known before it has run, so the bar creeps towards its end.
    Progress& progress = m_ctx.progress();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QVector<VoucherKey> found;
    guarded(m_ctx.messages, [&] {
        found = VoucherBrowser::find(m_ctx.db(), c,
                                     [&progress](int rows) { progress.setValue(std::min(95, 5 + rows / 500)); });
    });
    progress.finish();
    QApplication::restoreOverrideCursor();
    if (found.isEmpty()) {
        m_ctx.messages.information(QStringLiteral("没有符合条件的凭证"), kSystem);
        return restore();
    }
    if (!confirmLeave()) return restore();
    m_browser.startQuery(found);
    m_condition->setText(QStringLiteral("查询条件：") + c.text);
    if (const auto k = m_browser.current()) showKey(*k);
    updateToolbar();
}

// ---- navigation -----------------------------------------------------------------------------------------

void VoucherWindow::browse(VoucherBrowser::Move move) {
    if (!confirmLeave()) return;
    guarded(m_ctx.messages, [&] {
        // A month without vouchers has no last one; the window stays as it is.
        if (const auto k = m_browser.move(move, shownKey())) showKey(*k);
    });
}

void VoucherWindow::goFirst() {
    browse(VoucherBrowser::Move::First);
}
void VoucherWindow::goPrevious() {
    browse(VoucherBrowser::Move::Previous);
}
void VoucherWindow::goNext() {
    browse(VoucherBrowser::Move::Next);
}
void VoucherWindow::goLast() {
    browse(VoucherBrowser::Move::Last);
}

void VoucherWindow::showKey(const VoucherKey& k) {
    if (k.date.isValid()) m_date->setDate(k.date);
    m_number->setText(QString::number(k.number));
    loadShown();
}

void VoucherWindow::showVoucher(int number, const QDate& date) {
    showKey({number, date.month(), date});
}

void VoucherWindow::showDraft(const QVector<VoucherLine>& lines, const QDate& date) {
    newVoucher();
    if (date.isValid()) m_date->setDate(date);
    const int rows = std::max(int(lines.size()), kStartRows - 1);
    QVector<GridModel::Row> lineBody(rows), auxBody(rows);
    for (int k = 0; k < lines.size(); ++k) {
        const VoucherLine& l = lines.at(k);
        lineBody[k] = {QString(), l.summary, l.account, l.debit, l.credit};
        auxBody[k] = l.aux;
    }
    m_lines.setBody(lineBody);
    m_aux.setBody(auxBody);
    updateTotals();
    m_currentRow = -1;
    // Still unsaved: closing or moving on asks first.
    m_lineView->setCurrentCell(1, LineSummary);
}

void VoucherWindow::loadShown() {
    const int n = shownNumber(), m = shownMonth();
    const LoadedVoucher v = loadVoucher(m_ctx.db(), n, m);
    m_pick->close();
    m_auxPanel->hideAll();
    m_debitTotal->clear();
    m_creditTotal->clear();

    const int lineRows = std::max(int(v.lines.size()), kStartRows - 1);
    QVector<GridModel::Row> lineBody(lineRows), auxBody(lineRows);
    for (int k = 0; k < v.lines.size(); ++k) {
        const VoucherLine& l = v.lines.at(k);
        lineBody[k] = {QString(), l.summary, l.account, l.debit, l.credit};
        auxBody[k] = l.aux;
    }
    m_lines.setBody(lineBody);
    m_aux.setBody(auxBody);
    const QFont songti = lineFont();
    const QFontMetrics metrics(songti);
    for (int r = 1; r <= lineRows; ++r) {
        for (int c = 0; c <= LineAccount; ++c)
            m_lines.setCellFont(r, c, songti);
        const int bytes = displayBytes(m_lines.text(r, LineAccount));
        int height = bytes < 19 ? kRowHeight : 12 * ((bytes + 17) / 18);
        // A text that wraps gets the lines it needs, so a long account or summary is never cut off.
        for (int c : {LineSummary, LineAccount}) {
            const QString text = m_lines.text(r, c);
            if (text.isEmpty()) continue;
            const int wrapped =
                metrics
                    .boundingRect(QRect(0, 0, m_lineView->columnWidth(c) - 8, 100000), Qt::TextWordWrap, text)
                    .height();
            if (wrapped > metrics.lineSpacing()) height = std::max(height, wrapped + 6);
        }
        m_lineView->setRowHeight(r, height);
    }

    if (v.found) {
        m_date->setDate(v.date);
        m_attachments->setText(QString::number(v.attachments));
        m_preparer->setText(v.preparerName);
        m_poster->setText(v.posterName);
        m_auditor->setText(v.auditorName);
        m_loadedNumber = n;
        m_loadedMonth = m;
    } else {
        // Nothing stored under this number: an empty voucher, which a save stores as new.
        m_attachments->clear();
        m_preparer->setText(m_ctx.login.userName);
        m_poster->clear();
        m_auditor->clear();
        m_loadedNumber = 0;
        m_loadedMonth = 0;
    }
    setLocked(!m_poster->text().isEmpty());
    updateTotals();
    m_currentRow = -1;
    takeSnapshot();
}

// ---- lines ----------------------------------------------------------------------------------------------

void VoucherWindow::cellChanged(int row, int column) {
    guarded(m_ctx.messages, [&] {
        // A posted voucher is shown as stored: walking through it changes no text, even when an account
        // has left the chart since.
        if (!m_locked && m_currentRow > 0 && m_currentRow != row && m_currentRow < m_lines.rows())
            resolveAccount(m_currentRow);
        m_currentRow = row;
        if (!m_locked && row > 0) resolveAccount(row);
        rewriteAmounts();
        updateTotals();
        showAuxInputs(row);
        if (!(column == LineAccount && row == m_pick->row() && m_pick->isOpen())) {
            m_pick->close();
            restoreEditable();
        }
        // However the cursor reaches the account cell (Enter, Tab, arrows, a click), the summary above is
        // offered for a line that has none.
        if (column == LineAccount) summaryCopy(row);
    });
}

void VoucherWindow::cellEdited(int row, int column) {
    guarded(m_ctx.messages, [&] {
        if (column == LineAccount) {
            // A text that names an account takes it at once; anything else becomes the pick list's filter.
            VoucherLine l = lineAt(row);
            if (m_chart.resolve(l.account) && resolveLineAccount(l, m_chart)) {
                setLine(row, l);
                showAuxInputs(row);
            } else if (!m_chart.resolve(l.account)) {
                openPickList(row, l.account);
            }
        } else if (column == LineDebit || column == LineCredit) {
            amountCommitted(row, column);
        }
    });
}

void VoucherWindow::amountCommitted(int row, int column) {
    const QString typed = m_lines.text(row, column).trimmed();
    if (typed == QStringLiteral("=") || typed == QStringLiteral("＝")) {
        // "=" asks for the amount that balances the voucher, on whichever side it belongs.
        m_lines.setText(row, column, QString());
        QVector<VoucherLine> all = lines();
        if (const auto b = balancingAmount(all, row - 1)) {
            m_lines.setText(row, LineDebit, b->side == LineDebit ? amountText(b->amount) : QString());
            m_lines.setText(row, LineCredit, b->side == LineCredit ? amountText(b->amount) : QString());
        }
    } else {
        m_lines.setText(row, column, shownAmount(m_lines.text(row, column)));
    }
    updateTotals();
}

void VoucherWindow::resolveAccount(int row) {
    if (row < 1 || row >= m_lines.rows()) return;
    VoucherLine l = lineAt(row);
    if (resolveLineAccount(l, m_chart)) setLine(row, l);
}

void VoucherWindow::rewriteAmounts() {
    for (int r = 1; r < m_lines.rows(); ++r) {
        const int c = !m_lines.text(r, LineDebit).isEmpty()    ? LineDebit
                      : !m_lines.text(r, LineCredit).isEmpty() ? LineCredit
                                                               : 0;
        if (c != 0) m_lines.setText(r, c, shownAmount(m_lines.text(r, c)));
    }
}

void VoucherWindow::updateTotals() {
    const VoucherTotals t = voucherTotals(lines());
    m_debitTotal->setText(t.debit);
    m_creditTotal->setText(t.credit);
}

void VoucherWindow::showAuxInputs(int row) {
    if (row < 1 || row >= m_aux.rows()) return m_auxPanel->hideAll();
    m_auxPanel->showFor(m_chart.byCode(m_aux.text(row, AuxAccountCode)), lineAt(row));
}

void VoucherWindow::restoreEditable() {
    const bool editable = shownMonth() == m_ctx.login.currentPeriod && m_poster->text().isEmpty();
    if (editable) m_lines.setEditable(true);
}

bool VoucherWindow::rowKey(int key, Qt::KeyboardModifiers mods) {
    const int lastRow = m_lines.rows() - 1;
    const int lastColumn = m_lines.columns() - 1;
    const int r = m_lineView->currentRow(), c = m_lineView->currentColumn();
    if (isEnter(key) && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && r > 0) {
        guarded(m_ctx.messages, [&] { enterFrom(r, c); });
        return true;
    }
    if (key == Qt::Key_Down && r == lastRow && c != lastColumn) {
        appendRowBoth();
        return false;
    }
    if (key == Qt::Key_V && (mods & Qt::ControlModifier)) return true;
    if (key == Qt::Key_F3 && c == LineAccount && r > 0 && m_lines.isEditable()) {
        lookUpAccount(r);
        return true;
    }
    return false;
}

// Enter commits the cell and moves on in the order of entry: 摘要, 会计科目, 借方, 贷方, the next line's 摘要.
// Once one side holds an amount the other is skipped; leaving the last line adds one.
void VoucherWindow::enterFrom(int r, int c) {
    if (m_locked) {
        if (r < m_lines.rows() - 1) m_lineView->setCurrentCell(r + 1, c);
        return;
    }
    switch (c) {
    case LineSummary:
        m_lineView->setCurrentCell(r, LineAccount);
        break;
    case LineAccount: {
        if (m_pick->isOpen()) return; // the text typed became the list's filter: Enter there picks
        VoucherLine l = lineAt(r);
        resolveLineAccount(l, m_chart);
        setLine(r, l);
        if (l.auxText(AuxAccountCode).isEmpty()) return openPickList(r, m_lines.text(r, LineAccount));
        const bool creditOnly = m_lines.text(r, LineDebit).isEmpty() && !m_lines.text(r, LineCredit).isEmpty();
        m_lineView->setCurrentCell(r, creditOnly ? LineCredit : LineDebit);
        break;
    }
    case LineDebit:
        if (m_lines.text(r, LineDebit).isEmpty())
            m_lineView->setCurrentCell(r, LineCredit);
        else
            moveToNextLine(r);
        break;
    default:
        moveToNextLine(r);
        break;
    }
}

void VoucherWindow::moveToNextLine(int r) {
    if (r >= m_lines.rows() - 1) appendRowBoth();
    m_lineView->setCurrentCell(r + 1, LineSummary);
}

void VoucherWindow::summaryCopy(int r) {
    if (r < 2 || r >= m_lines.rows() || !m_lines.text(r, LineSummary).isEmpty()) return;
    if (!m_lines.isEditable() || m_locked) return;
    m_lines.setText(r, LineSummary, m_lines.text(r - 1, LineSummary));
}

void VoucherWindow::insertRow() {
    m_pick->close();
    restoreEditable();
    int r = m_lineView->currentRow();
    if (r < 1) r = m_lines.rows();
    m_lines.insertRowAt(r);
    m_aux.insertRowAt(r);
    m_lineView->setRowHeight(r, kRowHeight);
    m_currentRow = -1;
    // The cursor goes to the new line, ready for its summary.
    m_lineView->setCurrentCell(r, LineSummary);
    m_lineView->setFocus();
}

void VoucherWindow::deleteRow() {
    m_pick->close();
    restoreEditable();
    const int r = m_lineView->currentRow();
    if (r < 1 || r >= m_lines.rows()) return;
    m_lines.removeRowAt(r);
    m_aux.removeRowAt(r);
    // A voucher always keeps one line to type into.
    if (m_lines.rows() < 2) appendRowBoth();
    m_currentRow = -1;
    updateTotals();
}

// ---- choosing an account ----------------------------------------------------------------------------------

void VoucherWindow::openPickList(int row, const QString& filter) {
    if (row < 1) return;
    const QRect cell = m_lineView->visualRect(m_lines.index(row, LineAccount));
    const QPoint at = m_lineView->viewport()->mapTo(this, cell.topLeft());
    m_pick->open(row, at, filter);
    m_lines.setEditable(false);
}

void VoucherWindow::accountPicked(int row, const AccountInfo& account) {
    restoreEditable();
    if (row < 1 || row >= m_lines.rows()) return;
    VoucherLine l = lineAt(row);
    applyAccount(l, account);
    setLine(row, l);
    m_lineView->setFocus();
    if (m_lineView->currentRow() != row || m_lineView->currentColumn() != LineAccount)
        m_lineView->setCurrentCell(row, LineAccount);
    showAuxInputs(row);
    // On to the amount, as Enter in the cell would have done.
    enterFrom(row, LineAccount);
}

void VoucherWindow::lookUpAccount(int row) {
    // F3 in the account column looks the account up by part of its code or name.
    m_pick->close();
    std::optional<LookupPick> pick;
    guarded(m_ctx.messages, [&] { pick = lookUp(m_ctx, LookupKind::Accounts, this); });
    m_lineView->setFocus();
    if (!pick || row >= m_lines.rows()) return;
    const AccountInfo* a = m_chart.byCode(pick->code);
    if (!a) return;
    VoucherLine l = lineAt(row);
    applyAccount(l, *a);
    setLine(row, l);
    showAuxInputs(row);
}

bool VoucherWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_totalsBar || watched == m_lineView->viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        placeTotals();
    if (event->type() == QEvent::KeyPress && (watched == m_number || watched == m_attachments) &&
        isEnter(static_cast<QKeyEvent*>(event)->key())) {
        m_lineView->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrin
