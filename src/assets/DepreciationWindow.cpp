/*
 * Shows one period's depreciation sheet and keeps it in `m_sheet`, which every command shares:
 * search() replaces it from the database and clears `m_dirty`, compute() and typing change it and
 * set `m_dirty`, and save() stores it. Only the 本月折旧 column of the current period can be typed.
 * Text the money parser refuses is kept in `m_refusedAmounts` and blocks saving until it is
 * corrected. The voucher and disposal commands reload the sheet before they open a draft voucher.
 * A double-click opens DepreciationHistoryWindow, a modal list of one asset's stored amounts.
 */
#include "DepreciationWindow.h"
#include "exchange/GridExchange.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include "shell/YearState.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// Background of the cells that cannot be typed into: every asset cell except 本月折旧.
const QColor kGrey(236, 236, 236);
// Background of the total row, from the code column to the last column.
const QColor kTotalGreen(128, 224, 0);
namespace C = DepreciationColumn;
} // namespace

DepreciationWindow::DepreciationWindow(AppContext& ctx, QWidget* parent)
    : PeriodSheetWindow(ctx,
                        {QStringLiteral("折旧表"), {799, 500}, QStringLiteral("折旧组合框"), QStringLiteral("折旧编辑框"),
                         QStringLiteral("折旧搜索按钮"), {QStringLiteral("透明标签2"), QStringLiteral("透明标签3")},
                         QStringLiteral("透明标签1"), QStringLiteral("本月折旧")},
                        parent) {
    // Each command runs inside guarded(m_ctx.messages, …), which the base constructor installed as
    // the toolbar's guard.
    m_toolbar->addCommand(QStringLiteral("计算"), [this] { compute(); })->setToolTip(QStringLiteral("重新计算"));
    m_toolbar->addCommand(QStringLiteral("保存"), [this] { save(); });
    m_toolbar->addCommand(QStringLiteral("凭证"), [this] { buildVoucher(); })->setToolTip(QStringLiteral("生成凭证"));
    m_toolbar->addCommand(QStringLiteral("导出"), [this] { exportSheet(); })->setToolTip(QStringLiteral("导出excel"));
    m_toolbar->addCommand(QStringLiteral("处置"), [this] { disposeCurrent(); })
        ->setToolTip(QStringLiteral("资产处置(清理)"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    m_progress->hide();
    // These four commands are disabled in a closed year, but 导出 stays enabled. The progress bar is
    // placed between the search row and the grid.
    finishLayout({QStringLiteral("计算"), QStringLiteral("保存"), QStringLiteral("凭证"), QStringLiteral("处置")},
                 m_progress);
    connect(&m_model, &GridModel::cellEdited, this, &DepreciationWindow::amountEdited);
    connect(m_view, &GridView::cellDoubleClicked, this, [this](int r, int) { openHistory(r); });
    // Must come after finishLayout, because search reads the period list and the search box that
    // it creates; the list starts on its last entry.
    search();
}

void DepreciationWindow::search() {
    guarded(m_ctx.messages, [&] {
        // A range of 0 to 0 makes the bar a busy indicator with no percentage.
        m_progress->setRange(0, 0);
        m_progress->show();
        m_sheet = loadDepreciation(m_ctx.db(), m_ctx.login.startYear, selectedPeriod(), m_searchEdit->text());
        // Remembered so that periodChanged can put the list back if the user declines to drop
        // typed figures.
        m_shownPeriod = m_sheet.period;
        m_dirty = false;
        refresh();
    });
    // Hidden after guarded returns rather than inside the lambda, so the bar also goes away when
    // the load stops early.
    m_progress->hide();
}

// setReport rewrites every cell, so any refused text disappears from the grid and is forgotten
// here as well. Asset rows are 1 to n and the total row is n + 1; for example, 3 assets give rows
// 1–3 and the total at row 4. The number column stays uncoloured.
void DepreciationWindow::refresh() {
    m_refusedAmounts.clear();
    m_model.setReport(depreciationReport(m_sheet));
    const int assets = int(m_sheet.rows.size());
    for (int r = 1; r <= assets; ++r)
        for (int c = C::Code; c < C::Count; ++c)
            if (c != C::Amount) m_model.setBackground(r, c, kGrey);
    for (int c = C::Code; c < C::Count; ++c)
        m_model.setBackground(assets + 1, c, kTotalGreen);
    // One width per column, C::Count entries, in the enum's order.
    const int widths[C::Count] = {35, 70, 140, 50, 45, 85, 100, 100, 90, 45, 45, 100, 120, 90, 100};
    for (int c = 0; c < C::Count; ++c)
        m_view->setColumnWidth(c, widths[c]);
    applyEditingRule();
}

// Only this period's depreciation of the current period can be typed; everything else is what the
// books say.
void DepreciationWindow::applyEditingRule() {
    // The whole grid is editable only when the sheet's period is the current one; viewing period 5
    // while the current period is 6 makes it fully read-only.
    m_model.setEditable(m_sheet.period == m_ctx.login.currentPeriod);
    for (int c = 0; c < C::Count; ++c)
        m_model.setColumnReadOnly(c, c != C::Amount);
}

// Grid row r is m_sheet.rows[r - 1]. Rows below 1 and other columns are ignored.
void DepreciationWindow::amountEdited(int row, int column) {
    if (column != C::Amount || row < 1) return;
    if (row > m_sheet.rows.size()) {
        // The total row is computed, not typed.
        refresh();
        return;
    }
    const QString text = m_model.text(row, column).trimmed();
    const ParsedMoney typed = parseMoney(text);
    m_dirty = true;
    if (!typed.ok()) {
        // The sheet keeps its previous amount for this row; the cell keeps the text, and save
        // refuses it.
        m_refusedAmounts.insert(row, text);
        return;
    }
    m_refusedAmounts.remove(row);
    // An emptied cell means no amount, not zero.
    m_sheet.rows[row - 1].amount = typed.empty ? std::nullopt : std::optional<Money>(typed.value);
    // Only the total cell is rewritten. Rows without an amount count as zero, so 100.00, none and
    // 25.50 give 125.50.
    Money total;
    for (const AssetDepreciation& a : m_sheet.rows)
        total += a.amount.value_or(Money());
    m_model.setText(int(m_sheet.rows.size()) + 1, C::Amount, ReportRows::amountDisplay(total.toStored(), false));
}

void DepreciationWindow::compute() {
    // Overwrites the amounts of every asset depreciated in the period, typed ones included. The
    // refresh that follows also drops refused text.
    computeDepreciation(m_sheet);
    m_dirty = true;
    refresh();
}

void DepreciationWindow::save() {
    if (!m_refusedAmounts.isEmpty()) {
        // QMap is ordered by key, so the refusal names the topmost refused row, and nothing
        // reaches the database.
        const int row = m_refusedAmounts.firstKey();
        const QString typed = m_refusedAmounts.first();
        return Outcome::refusal(amountRefusalText(row, QStringLiteral("本月折旧"), typed, parseMoney(typed)),
                                Title::Error, Messages::Icon::Error)
            .showWith(m_ctx.messages);
    }
    const QVector<Outcome> outcomes = saveDepreciation(m_ctx.db(), m_sheet, m_ctx.login.currentPeriod);
    for (const Outcome& o : outcomes)
        o.showWith(m_ctx.messages);
    // `m_dirty` is cleared only when there is an outcome and the last one succeeded, so the
    // period-change and close questions still ask after a refusal.
    if (!outcomes.isEmpty() && outcomes.last().ok) m_dirty = false;
}

void DepreciationWindow::buildVoucher() {
    // The voucher books what is stored, so unsaved amounts would silently be left out of it.
    if (m_dirty && !m_ctx.messages.question(
                       QStringLiteral("本月折旧已修改尚未保存，凭证将按已保存的折旧生成，继续吗?"), Title::Attention))
        return;
    // Reloads from the database so the voucher books stored amounts; typed but unsaved amounts are
    // dropped here, as the user just agreed.
    search();
    const QVector<DraftLine> lines = depreciationVoucher(m_sheet, depreciationExpenseAccount(m_ctx.db()));
    // Empty when no stored amount exists for the period.
    if (lines.isEmpty())
        return m_ctx.messages.information(QStringLiteral("第%1期没有已保存的折旧，请先计算并保存").arg(m_sheet.period),
                                          Title::System);
    // The draft is dated at the end of the shown period.
    openDraftVoucher(m_ctx, this, lines, periodEndDate(m_ctx.login.startYear, m_sheet.period));
}

void DepreciationWindow::disposeCurrent() {
    // Valid asset rows run from 1 to the number of assets; the total row and any row outside this
    // range are refused.
    const int row = m_view->currentRow();
    if (row < 1 || row > m_sheet.rows.size())
        return m_ctx.messages.warning(QStringLiteral("请先选中要处置的资产"), Title::System);
    const AssetDepreciation& a = m_sheet.rows.at(row - 1);
    const QString asset = a.code + QLatin1Char(' ') + a.name;
    if (a.isDisposedIn(m_sheet.period)) {
        if (!m_ctx.messages.question(QStringLiteral("资产 %1 已于本期处置，要取消处置吗？（已保存的处置凭证请在凭证中删除）").arg(asset),
                                     Title::Attention))
            return;
        // Cancelling does not require the shown period to be current; cancelDisposal decides that
        // from currentPeriod.
        cancelDisposal(m_ctx.db(), a.code, m_ctx.login.currentPeriod).showWith(m_ctx.messages);
        search();
        return;
    }
    // Disposal also needs no unsaved edits, and, when the asset is depreciated in this period, a
    // stored amount for it.
    if (m_sheet.period != m_ctx.login.currentPeriod)
        return m_ctx.messages.warning(QStringLiteral("只能在本期处置资产"), Title::System);
    // The disposal voucher takes the month's depreciation off 累计折旧 with the rest: it must be stored first.
    if (m_dirty || (isDepreciatedIn(yearMonthOf(a.entryDate), m_sheet.startYear, m_sheet.period) && !a.amount))
        return m_ctx.messages.warning(QStringLiteral("请先计算并保存本期折旧，再处置资产"), Title::System);
    if (!m_ctx.messages.question(QStringLiteral("将资产 %1 在第%2期处置(清理)？\n本期照提折旧，从下期起不再计提。"
                                                "随后生成处置凭证(转入1606固定资产清理)，请补充完整后保存。")
                                     .arg(asset)
                                     .arg(m_sheet.period),
                                 Title::Attention))
        return;
    // Refused by disposeAsset in a closed year or for an asset already disposed of; nothing else
    // happens then.
    const Outcome marked = disposeAsset(m_ctx.db(), a.code, m_sheet.period, m_ctx.login.currentPeriod);
    if (!marked.ok) return marked.showWith(m_ctx.messages);
    // Built before search, because `a` refers into m_sheet.rows, which search replaces.
    const QVector<DraftLine> lines = disposalVoucher(a);
    search();
    openDraftVoucher(m_ctx, this, lines, periodEndDate(m_ctx.login.startYear, m_sheet.period));
}

void DepreciationWindow::exportSheet() {
    // Exports the grid's cells, so typed and refused texts go out as shown.
    exportGrid(m_model, QStringLiteral("折旧表"), -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
}

void DepreciationWindow::openHistory(int row) {
    if (row < 1 || row >= m_model.rows()) return;
    const bool asset = row <= m_sheet.rows.size();
    // An asset row takes its code and name from the sheet. Any other row takes the code shown in
    // the grid and no name.
    const QString code = asset ? m_sheet.rows.at(row - 1).code : m_model.text(row, C::Code);
    const QString name = asset ? m_sheet.rows.at(row - 1).name : QString();
    // A local object, so the dialog exists only until this method returns.
    DepreciationHistoryWindow w(m_ctx, code, name, this);
    m_ctx.navigator.openModal(&w);
}

DepreciationHistoryWindow::DepreciationHistoryWindow(AppContext& ctx, const QString& code, const QString& name,
                                                     QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("折旧表明细"), QStringLiteral("折旧表明细"), {279, 401}, Placement::Centred,
                false, QColor(255, 228, 202));
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    toolbar->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });
    toolbar->addCommand(QStringLiteral("导出"), [this] {
                exportGrid(m_model, QStringLiteral("折旧表"), -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
            })->setToolTip(QStringLiteral("导出excel"));
    layout->addWidget(toolbar);
    layout->addWidget(makeLabel(code + name, this, QStringLiteral("透明标签1")));

    m_model.setHeader({QStringLiteral("折旧期间"), QStringLiteral("月折旧")});
    m_model.setColumnKind(1, ColumnKind::Amount);
    // The history is read-only; only its export command acts.
    m_model.setEditable(false);
    QVector<GridModel::Row> rows;
    // If the query stops partway, the grid shows the rows appended before that point.
    guarded(ctx.messages, [&] {
        for (const auto& [period, amount] : depreciationHistory(ctx.db(), code))
            rows.append({QString::number(period), amount.reportText()});
    });
    m_model.setBody(rows);
    m_model.setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    auto* view = new GridView(this);
    view->setObjectName(QStringLiteral("高级表格1"));
    view->setGridModel(&m_model);
    view->setColumnWidth(0, 80);
    view->setColumnWidth(1, 120);
    layout->addWidget(view, 1);
    auto* close = makeButton(this, QStringLiteral("关闭按钮"), QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

} // namespace tavrin
