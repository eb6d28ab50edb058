#include "VoucherLineEditor.h"
#include "platform/OnEnter.h"
#include "AccountPickList.h"
#include "AuxiliaryPanel.h"
#include "ledger/CashFlowRule.h"
#include "FilterPickDialog.h"
#include "VoucherTemplates.h"
#include "platform/Toolbar.h"
#include "masterdata/LookupPopup.h"
#include "platform/Amount.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>

namespace tavrin {

namespace {
constexpr int kStartRows = 8; // header row and seven lines
constexpr int kRowHeight = 24;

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


// Amount columns are as wide as the largest amount a user may type, with its separators and cents.
int amountColumnWidth(const QFontMetrics& metrics) {
    return std::max(120, metrics.horizontalAdvance(QStringLiteral("9,999,999,999,999.99")) + 16);
}
} // namespace

QVariant VoucherLineGrid::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole && index.column() == LineAccount && index.row() > 0 && accountShown)
        return accountShown(index.row());
    return GridModel::data(index, role);
}

VoucherLineEditor::VoucherLineEditor(AppContext& ctx, QWidget* host, std::function<bool()> mayEdit)
    : QObject(host), m_ctx(ctx), m_host(host), m_mayEdit(std::move(mayEdit)) {
    guarded(m_ctx.messages, [&] { m_chart = AccountChart::load(m_ctx.db()); });

    m_lines.accountShown = [this](int row) { return accountShown(row); };
    m_view = new GridView(host);
    m_view->setObjectName(QStringLiteral("高级表格1"));
    m_view->setGridModel(&m_lines);
    m_view->setWordWrap(true);
    m_view->verticalHeader()->hide();
    m_view->setKeyHandler([this](int key, Qt::KeyboardModifiers mods) { return rowKey(key, mods); });
    connect(m_view, &GridView::currentCellChanged, this, [this](int r, int c) { cellChanged(r, c); });
    connect(&m_lines, &GridModel::cellEdited, this, [this](int r, int c) { cellEdited(r, c); });
    m_auxView = new GridView(host);
    m_auxView->setObjectName(QStringLiteral("高级表格2"));
    m_auxView->setGridModel(&m_aux);
    m_auxView->hide();

    m_rowMenu = new QMenu(QStringLiteral("文件"), host);
    m_rowMenu->setObjectName(QStringLiteral("文件"));
    QAction* ins = m_rowMenu->addAction(QStringLiteral("插入行"));
    ins->setObjectName(QStringLiteral("插入行"));
    QAction* del = m_rowMenu->addAction(QStringLiteral("删除行"));
    del->setObjectName(QStringLiteral("删除行"));
    connect(ins, &QAction::triggered, this, [this] { insertRow(); });
    connect(del, &QAction::triggered, this, [this] { deleteRow(); });
    connect(m_view, &GridView::rightClicked, this, [this](int, int, const QPoint& pos) { m_rowMenu->popup(pos); });

    // The totals stand under the debit and credit columns, wherever those are; placeTotals() follows them.
    m_totalsBar = new QWidget(host);
    m_totalsCaption = makeLabel(QStringLiteral("合计"), m_totalsBar);
    m_capitalTotal = makeLabel(QString(), m_totalsBar, QStringLiteral("合计大写透明标签"));
    m_debitTotal = makeLabel(QString(), m_totalsBar, QStringLiteral("合计透明标签1"));
    m_creditTotal = makeLabel(QString(), m_totalsBar, QStringLiteral("合计透明标签2"));
    for (QLabel* l : {m_debitTotal, m_creditTotal}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setContentsMargins(0, 0, 4, 0);
    }
    m_totalsBar->setFixedHeight(m_debitTotal->sizeHint().height() + 6);
    m_totalsBar->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        placeTotals();
        if (m_loadedLook) fitRowHeights();
    });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTotals(); });

    m_auxPanel = new AuxiliaryPanel(
        [this](int kind) -> std::optional<AuxiliaryPanel::Pick> {
            std::optional<LookupPick> pick;
            guarded(m_ctx.messages, [&] { pick = lookUp(m_ctx, kind, m_host); });
            if (!pick) return std::nullopt;
            return AuxiliaryPanel::Pick{pick->code, pick->name};
        },
        [this](AuxKind kind, const QString& code) {
            QString name;
            guarded(m_ctx.messages, [&] { name = auxiliaryName(m_ctx.db(), kind, code); });
            return name;
        },
        [this](int kind) { m_ctx.login.lookupKind = kind; }, host);
    connect(m_auxPanel, &AuxiliaryPanel::edited, this, [this](int column, const QString& text) {
        const int r = m_view->currentRow();
        if (r >= 1 && r < m_aux.rows()) m_aux.setText(r, column, text);
    });
    // Enter after the last auxiliary input of a line goes on to the next line, as it does from the amount.
    connect(m_auxPanel, &AuxiliaryPanel::finished, this, [this] {
        const int r = m_view->currentRow();
        m_view->setFocus();
        if (r > 0 && !m_locked && m_lines.isEditable()) guarded(m_ctx.messages, [&] { moveToNextLine(r); });
    });

    m_pick = new AccountPickList(host);
    m_pick->setChart(&m_chart);
    connect(m_pick, &AccountPickList::picked, this, [this](int row, const ChartAccount& a) { accountPicked(row, a); });
    connect(m_pick, &AccountPickList::cancelled, this, [this](int row) {
        restoreEditable();
        m_view->setFocus();
        if (row > 0) m_view->setCurrentCell(row, LineAccount);
    });
    setUpGrids();
    m_auxPanel->hideAll();
}

void VoucherLineEditor::setUpGrids() {
    m_lines.setHeader(lineHeaders());
    m_lines.setRowCount(kStartRows);
    const int amountWidth = amountColumnWidth(m_view->fontMetrics());
    m_view->setColumnWidths({0, 200, 224, amountWidth, amountWidth});
    m_view->setColumnHidden(0, true);
    // As on the paper form, the amount columns keep their width and 摘要 and 会计科目 share what the window
    // has beyond it.
    QHeaderView* header = m_view->horizontalHeader();
    header->setMinimumSectionSize(60);
    for (int c : {LineSummary, LineAccount})
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    for (int c : {LineDebit, LineCredit})
        header->setSectionResizeMode(c, QHeaderView::Fixed);
    m_view->setAllRowHeights(kRowHeight);
    m_lines.setColumnAlignment(LineDebit, Qt::AlignRight | Qt::AlignVCenter);
    // Exported amounts stay numbers a spreadsheet can sum.
    m_lines.setColumnKind(LineDebit, ColumnKind::Amount);
    m_lines.setColumnKind(LineCredit, ColumnKind::Amount);
    m_lines.setColumnAlignment(LineCredit, Qt::AlignRight | Qt::AlignVCenter);
    m_aux.setHeader(auxiliaryHeaders());
    m_aux.setRowCount(kStartRows);
}

void VoucherLineEditor::placeTotals() {
    if (!m_totalsBar) return;
    const int h = m_totalsBar->height();
    auto columnRect = [&](int c) {
        const QPoint at = m_view->viewport()->mapTo(m_host, QPoint(m_view->columnViewportPosition(c), 0));
        return QRect(m_totalsBar->mapFrom(m_host, at).x(), 0, m_view->columnWidth(c), h);
    };
    const QRect debit = columnRect(LineDebit);
    m_debitTotal->setGeometry(debit);
    m_creditTotal->setGeometry(columnRect(LineCredit));
    // 合计 and the amount in capitals fill the row under 摘要 and 会计科目.
    const QRect summary = columnRect(LineSummary);
    const int w = m_totalsCaption->sizeHint().width();
    m_totalsCaption->setGeometry(summary.left() + 4, 0, w, h);
    const int capitalsLeft = summary.left() + w + 16;
    m_capitalTotal->setGeometry(capitalsLeft, 0, std::max(0, debit.left() - capitalsLeft - 4), h);
}

QString VoucherLineEditor::accountShown(int row) const {
    const QString text = m_lines.text(row, LineAccount);
    const ChartAccount* a = m_chart.byCode(m_aux.text(row, AuxAccountCode));
    if (!a || text.isEmpty()) return text;
    // Text typed over a line that no longer names its account is shown as typed until it is settled.
    if (text != a->name && !text.startsWith(a->name + QStringLiteral("-"))) return text;
    return a->code + QStringLiteral(" ") + (a->path.isEmpty() ? a->name : a->path) + text.mid(a->name.size());
}

void VoucherLineEditor::fitRowHeights() {
    const QFont songti = lineFont();
    const QFontMetrics metrics(songti);
    for (int r = 1; r < m_lines.rows(); ++r) {
        int height = kRowHeight;
        // A text that wraps gets the lines it needs, so a long account or summary is never cut off.
        for (int c : {LineSummary, LineAccount}) {
            const QString text = c == LineAccount ? accountShown(r) : m_lines.text(r, c);
            if (text.isEmpty()) continue;
            const int wrapped =
                metrics.boundingRect(QRect(0, 0, std::max(40, m_view->columnWidth(c) - 8), 100000), Qt::TextWordWrap,
                                     text)
                    .height();
            if (wrapped > metrics.lineSpacing()) height = std::max(height, wrapped + 6);
        }
        if (m_view->rowHeight(r) != height) m_view->setRowHeight(r, height);
    }
}

void VoucherLineEditor::appendRowBoth() {
    m_lines.appendRow();
    m_aux.appendRow();
    m_view->setRowHeight(m_lines.rows() - 1, kRowHeight);
}

VoucherLine VoucherLineEditor::lineAt(int r) const {
    VoucherLine l;
    l.summary = m_lines.text(r, LineSummary);
    l.account = m_lines.text(r, LineAccount);
    l.debit = m_lines.text(r, LineDebit);
    l.credit = m_lines.text(r, LineCredit);
    for (int c = 1; c < AuxColumnCount; ++c)
        l.aux[c] = m_aux.text(r, c);
    return l;
}

void VoucherLineEditor::setLine(int r, const VoucherLine& l) {
    m_lines.setText(r, LineSummary, l.summary);
    m_lines.setText(r, LineAccount, l.account);
    m_lines.setText(r, LineDebit, l.debit);
    m_lines.setText(r, LineCredit, l.credit);
    for (int c = 1; c < AuxColumnCount; ++c)
        m_aux.setText(r, c, l.aux.value(c));
}

QVector<VoucherLine> VoucherLineEditor::lines() const {
    QVector<VoucherLine> out;
    out.reserve(m_lines.rows());
    for (int r = 1; r < m_lines.rows(); ++r)
        out.append(lineAt(r));
    return out;
}

QVector<VoucherLine> VoucherLineEditor::filledLines() const {
    QVector<VoucherLine> out;
    for (const VoucherLine& l : lines())
        if (l.isFilled()) out.append(l);
    return out;
}

void VoucherLineEditor::clear() {
    closePopups();
    const int rows = m_lines.rows();
    m_lines.setBody(QVector<GridModel::Row>(rows - 1));
    m_aux.setBody(QVector<GridModel::Row>(rows - 1));
    for (int r = 1; r < rows; ++r)
        m_view->setRowHeight(r, kRowHeight);
    clearTotals();
    m_currentRow = -1;
    m_loadedLook = false;
}

void VoucherLineEditor::showLines(const QVector<VoucherLine>& lines, bool asLoaded) {
    closePopups();
    clearTotals();
    const int rows = std::max(int(lines.size()), kStartRows - 1);
    QVector<GridModel::Row> lineBody(rows), auxBody(rows);
    for (int k = 0; k < lines.size(); ++k) {
        const VoucherLine& l = lines.at(k);
        lineBody[k] = {QString(), l.summary, l.account, l.debit, l.credit};
        auxBody[k] = l.aux;
    }
    m_lines.setBody(lineBody);
    m_aux.setBody(auxBody);
    m_loadedLook = asLoaded;
    if (asLoaded) {
        const QFont songti = lineFont();
        for (int r = 1; r <= rows; ++r)
            for (int c = 0; c <= LineAccount; ++c)
                m_lines.setCellFont(r, c, songti);
        fitRowHeights();
    }
    updateTotals();
    m_currentRow = -1;
}

void VoucherLineEditor::settle() {
    m_pick->close();
    // Accounts are resolved first (the chart is in memory, so this costs no query): a name just typed or
    // picked while the cursor has not left the cell has no code yet, and a line is stored with its code.
    for (int r = 1; r < m_lines.rows(); ++r)
        resolveAccount(r);
    rewriteAmounts();
    updateTotals();
}

void VoucherLineEditor::updateTotals() {
    const VoucherTotals t = voucherTotals(lines());
    m_debitTotal->setText(t.debit);
    m_creditTotal->setText(t.credit);
    m_capitalTotal->setText(t.capitals);
}

void VoucherLineEditor::clearTotals() {
    m_debitTotal->clear();
    m_creditTotal->clear();
    m_capitalTotal->clear();
}

void VoucherLineEditor::setLocked(bool locked) {
    m_locked = locked;
    m_lines.setEditable(!locked);
    m_auxPanel->setLocked(locked);
}

void VoucherLineEditor::closePopups() {
    m_pick->close();
    m_auxPanel->hideAll();
}

void VoucherLineEditor::commitOpenEditor() {
    for (QWidget* w : m_view->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) continue;
        emit m_view->itemDelegate()->commitData(w);
        emit m_view->itemDelegate()->closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

void VoucherLineEditor::startTyping() {
    m_currentRow = -1;
    m_view->setCurrentCell(1, LineSummary);
    m_view->setFocus();
}

void VoucherLineEditor::focusLines() {
    if (m_view->currentRow() < 1 || m_view->currentColumn() < LineSummary) m_view->setCurrentCell(1, LineSummary);
    m_view->setFocus();
}

// ---- cells --------------------------------------------------------------------------------------------

void VoucherLineEditor::cellChanged(int row, int column) {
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

void VoucherLineEditor::cellEdited(int row, int column) {
    guarded(m_ctx.messages, [&] {
        if (column == LineAccount) {
            // A text that names an account takes it at once; anything else becomes the pick list's filter.
            VoucherLine l = lineAt(row);
            if (m_chart.resolve(l.account).account && resolveLineAccount(l, m_chart)) {
                setLine(row, l);
                showAuxInputs(row);
            } else if (!m_chart.resolve(l.account).account) {
                openPickList(row, l.account);
            }
        } else if (column == LineDebit || column == LineCredit) {
            amountCommitted(row, column);
        }
    });
}

void VoucherLineEditor::amountCommitted(int row, int column) {
    const QString typed = m_lines.text(row, column).trimmed();
    if (typed == QStringLiteral("=") || typed == QStringLiteral("＝")) {
        // "=" asks for the amount that balances the voucher, on whichever side it belongs.
        m_lines.setText(row, column, QString());
        if (const auto b = balancingAmount(lines(), row - 1)) {
            m_lines.setText(row, LineDebit, b->side == LineDebit ? lineAmountText(b->amount) : QString());
            m_lines.setText(row, LineCredit, b->side == LineCredit ? lineAmountText(b->amount) : QString());
        }
    } else {
        m_lines.setText(row, column, shownAmount(m_lines.text(row, column)));
    }
    updateTotals();
}

void VoucherLineEditor::resolveAccount(int row) {
    if (row < 1 || row >= m_lines.rows()) return;
    VoucherLine l = lineAt(row);
    if (resolveLineAccount(l, m_chart)) setLine(row, l);
}

void VoucherLineEditor::rewriteAmounts() {
    for (int r = 1; r < m_lines.rows(); ++r) {
        const int c = !m_lines.text(r, LineDebit).isEmpty()    ? LineDebit
                      : !m_lines.text(r, LineCredit).isEmpty() ? LineCredit
                                                               : 0;
        if (c != 0) m_lines.setText(r, c, shownAmount(m_lines.text(r, c)));
    }
}

void VoucherLineEditor::showAuxInputs(int row) {
    if (row < 1 || row >= m_aux.rows()) return m_auxPanel->hideAll();
    m_auxPanel->showFor(m_chart.byCode(m_aux.text(row, AuxAccountCode)), lineAt(row), asksFlowItem(row));
}

// While a line is the voucher's only one with an account nobody can tell yet, and most vouchers with a cash
// line bring money in or take it out: the item is asked. Once other lines have accounts, the voucher's rule.
bool VoucherLineEditor::asksFlowItem(int row) const {
    int others = 0, offCash = 0;
    for (int r = 1; r < m_aux.rows(); ++r) {
        const QString code = m_aux.text(r, AuxAccountCode);
        if (code.isEmpty()) continue;
        if (r != row) ++others;
        const ChartAccount* a = m_chart.byCode(code);
        if (!a || !a->flow) ++offCash;
    }
    return others == 0 || voucherAsksFlowItems(offCash);
}

void VoucherLineEditor::restoreEditable() {
    if (!m_locked && m_mayEdit()) m_lines.setEditable(true);
}

// ---- keys -----------------------------------------------------------------------------------------------

bool VoucherLineEditor::rowKey(int key, Qt::KeyboardModifiers mods) {
    const int lastRow = m_lines.rows() - 1;
    const int lastColumn = m_lines.columns() - 1;
    const int r = m_view->currentRow(), c = m_view->currentColumn();
    if (isEnterKey(key) && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && r > 0) {
        guarded(m_ctx.messages, [&] { enterFrom(r, c); });
        return true;
    }
    // Shift+Tab in the first cell leaves the lines for the header boxes; the view would wrap to the last line.
    if (key == Qt::Key_Backtab && r == 1 && c == LineSummary) {
        for (QWidget* w = m_view->previousInFocusChain(); w && w != m_view; w = w->previousInFocusChain()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == m_view->window() &&
                !m_view->isAncestorOf(w)) {
                w->setFocus(Qt::BacktabFocusReason);
                break;
            }
        }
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
    if (key == Qt::Key_F3 && c == LineSummary && r > 0 && m_lines.isEditable() && !m_locked) {
        guarded(m_ctx.messages, [&] { pickSummary(r); });
        return true;
    }
    return false;
}

// Enter commits the cell and moves on in the order of entry: 摘要, 会计科目, 借方, 贷方, the next line's 摘要.
// Once one side holds an amount the other is skipped; leaving the last line adds one.
void VoucherLineEditor::enterFrom(int r, int c) {
    if (m_locked) {
        if (r < m_lines.rows() - 1) m_view->setCurrentCell(r + 1, c);
        return;
    }
    switch (c) {
    case LineSummary:
        m_view->setCurrentCell(r, LineAccount);
        break;
    case LineAccount: {
        if (m_pick->isOpen()) return; // the text typed became the list's filter: Enter there picks
        VoucherLine l = lineAt(r);
        resolveLineAccount(l, m_chart);
        setLine(r, l);
        if (l.auxText(AuxAccountCode).isEmpty()) return openPickList(r, m_lines.text(r, LineAccount));
        const bool creditOnly = m_lines.text(r, LineDebit).isEmpty() && !m_lines.text(r, LineCredit).isEmpty();
        m_view->setCurrentCell(r, creditOnly ? LineCredit : LineDebit);
        break;
    }
    case LineDebit:
        if (m_lines.text(r, LineDebit).isEmpty())
            m_view->setCurrentCell(r, LineCredit);
        else
            amountDone(r);
        break;
    default:
        amountDone(r);
        break;
    }
}

// After the amount, the cash-flow item, projects, asset or quantities the account asks for come next,
// in the panel under the grid; the line's last input leads on to the next line.
void VoucherLineEditor::amountDone(int r) {
    showAuxInputs(r);
    if (!m_auxPanel->enter()) moveToNextLine(r);
}

void VoucherLineEditor::moveToNextLine(int r) {
    if (r >= m_lines.rows() - 1) appendRowBoth();
    m_view->setCurrentCell(r + 1, LineSummary);
}

void VoucherLineEditor::summaryCopy(int r) {
    if (r < 2 || r >= m_lines.rows() || !m_lines.text(r, LineSummary).isEmpty()) return;
    if (!m_lines.isEditable() || m_locked) return;
    m_lines.setText(r, LineSummary, m_lines.text(r - 1, LineSummary));
}

void VoucherLineEditor::insertRow() {
    m_pick->close();
    restoreEditable();
    int r = m_view->currentRow();
    if (r < 1) r = m_lines.rows();
    m_lines.insertRowAt(r);
    m_aux.insertRowAt(r);
    m_view->setRowHeight(r, kRowHeight);
    m_currentRow = -1;
    // The cursor goes to the new line, ready for its summary.
    m_view->setCurrentCell(r, LineSummary);
    m_view->setFocus();
}

void VoucherLineEditor::deleteRow() {
    m_pick->close();
    restoreEditable();
    const int r = m_view->currentRow();
    if (r < 1 || r >= m_lines.rows()) return;
    m_lines.removeRowAt(r);
    m_aux.removeRowAt(r);
    // A voucher always keeps one line to type into.
    if (m_lines.rows() < 2) appendRowBoth();
    m_currentRow = -1;
    updateTotals();
}

// ---- choosing an account ----------------------------------------------------------------------------------

void VoucherLineEditor::openPickList(int row, const QString& filter) {
    if (row < 1) return;
    const QRect cell = m_view->visualRect(m_lines.index(row, LineAccount));
    const QPoint at = m_view->viewport()->mapTo(m_host, cell.topLeft());
    m_pick->open(row, at, filter);
    m_lines.setEditable(false);
}

void VoucherLineEditor::accountPicked(int row, const ChartAccount& account) {
    restoreEditable();
    if (row < 1 || row >= m_lines.rows()) return;
    VoucherLine l = lineAt(row);
    applyAccount(l, account);
    setLine(row, l);
    m_view->setFocus();
    if (m_view->currentRow() != row || m_view->currentColumn() != LineAccount)
        m_view->setCurrentCell(row, LineAccount);
    showAuxInputs(row);
    // On to the amount, as Enter in the cell would have done.
    enterFrom(row, LineAccount);
}

void VoucherLineEditor::lookUpAccount(int row) {
    // F3 in the account column looks the account up by part of its code or name.
    m_pick->close();
    std::optional<LookupPick> pick;
    guarded(m_ctx.messages, [&] { pick = lookUp(m_ctx, LookupKind::Accounts, m_host); });
    m_view->setFocus();
    if (!pick || row >= m_lines.rows()) return;
    const ChartAccount* a = m_chart.byCode(pick->code);
    if (!a) return;
    VoucherLine l = lineAt(row);
    applyAccount(l, *a);
    setLine(row, l);
    showAuxInputs(row);
}

void VoucherLineEditor::pickSummary(int row) {
    FilterPickDialog d(QStringLiteral("常用摘要"), QStringLiteral("常用摘要"), m_host);
    Database& db = m_ctx.db();
    const auto refresh = [&] { d.setItems(offeredSummaries(db, m_ctx.login.currentPeriod)); };
    d.toolbar()->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });
    d.toolbar()->addCommand(
        QStringLiteral("增加"), [&] { keepSummary(db, d.filterEdit()->text()), refresh(); },
        QKeySequence(Qt::CTRL | Qt::Key_Insert));
    d.toolbar()->addCommand(
        QStringLiteral("删除"),
        [&] {
            const QString s = d.currentText();
            if (s.isEmpty()) return;
            if (!isKeptSummary(db, s))
                return m_ctx.messages.information(QStringLiteral("“%1”是近几个月凭证中用过的摘要,不在常用摘要中").arg(s),
                                                  QStringLiteral("系统消息"));
            forgetSummary(db, s);
            refresh();
        },
        QKeySequence(Qt::CTRL | Qt::Key_Delete));
    refresh();
    d.setHint(QStringLiteral("输入文字筛选,Enter选用;Ctrl+Insert把输入的摘要加入常用摘要"));
    // What was typed in the cell is the first filter.
    d.filterEdit()->setText(m_lines.text(row, LineSummary));
    const bool picked = m_ctx.navigator.openModal(&d) == QDialog::Accepted && d.picked();
    m_view->setFocus();
    if (!picked || row >= m_lines.rows()) return;
    m_lines.setText(row, LineSummary, *d.picked());
    m_view->setCurrentCell(row, LineAccount);
}

bool VoucherLineEditor::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_totalsBar || watched == m_view->viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        placeTotals();
    return QObject::eventFilter(watched, event);
}

} // namespace tavrin
