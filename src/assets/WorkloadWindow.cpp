/*
 * Shows the selected period's workload sheet in a grid where only the 月工作量 column takes input, and
 * saves it. search() reloads m_sheet and rebuilds the grid. Each edit of a workload cell goes into
 * m_sheet through workloadEdited and sets m_dirty. save() hands m_sheet to saveWorkloads, so edits
 * reach the store only through that copy and never from the grid text.
 */
#include "WorkloadWindow.h"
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
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
const QColor kWorkloadGrey(236, 236, 236);
namespace W = WorkloadColumn;
} // namespace

WorkloadWindow::WorkloadWindow(AppContext& ctx, QWidget* parent)
    : PeriodSheetWindow(ctx,
                        {QStringLiteral("工作量"), {733, 557}, QStringLiteral("工作量组合框"), QStringLiteral("工作量编辑框"),
                         QStringLiteral("工作量搜索按钮"), {QStringLiteral("透明标签1"), QStringLiteral("透明标签2")},
                         QStringLiteral("透明标签3"), QStringLiteral("工作量")},
                        parent) {
    m_toolbar->addCommand(QStringLiteral("保存"), [this] { save(); });
    m_toolbar->addCommand(QStringLiteral("导出"), [this] { exportSheet(); })->setToolTip(QStringLiteral("导出excel"));

    m_model.setHeader({QStringLiteral("序号"), QStringLiteral("资产编码"), QStringLiteral("资产名称"),
                       QStringLiteral("计量单位"), QStringLiteral("数量"), QStringLiteral("总工作量"),
                       QStringLiteral("折旧码"), QStringLiteral("备注"), QStringLiteral("月工作量"),
                       QStringLiteral("剩余工作量"), QStringLiteral("入账日期")});
    m_model.setColumnKind(W::Code, ColumnKind::Code);
    for (int c = 0; c < W::Count; ++c)
        m_model.setColumnReadOnly(c, c != W::Workload);
    const int widths[W::Count] = {35, 80, 150, 60, 60, 80, 50, 120, 90, 90, 90};
    for (int c = 0; c < W::Count; ++c)
        m_view->setColumnWidth(c, widths[c]);
    finishLayout({QStringLiteral("保存")});
    connect(&m_model, &GridModel::cellEdited, this, &WorkloadWindow::workloadEdited);

    // Fills the grid once on opening, so the window starts with the selected period's rows.
    search();
}

void WorkloadWindow::search() {
    guarded(m_ctx.messages, [&] {
        m_sheet = loadWorkloads(m_ctx.db(), selectedPeriod(), m_searchEdit->text());
        // The reload drops any typed workloads that were not saved, so the dirty flag is cleared
        // with it.
        m_shownPeriod = m_sheet.period;
        m_dirty = false;
        QVector<GridModel::Row> rows;
        rows.reserve(m_sheet.rows.size());
        // One grid row per sheet row, in WorkloadColumn order; a workload with no value shows as
        // an empty cell, not as 0.
        for (const AssetWorkload& a : m_sheet.rows)
            rows.append({QString::number(a.number), a.code, a.name, a.unit, numberText(a.quantity), numberText(a.total),
                         QString::number(a.method), a.note, a.workload ? numberText(*a.workload) : QString(),
                         numberText(a.remaining), a.entryDate});
        m_model.setBody(rows);
        // A closed year leaves the whole grid read-only.
        m_model.setEditable(!yearClosed());
        // Grid row r stands for m_sheet.rows[r - 1] (as in workloadEdited), so greying starts at
        // row 1; Number and Workload keep the default background.
        for (int r = 1; r < m_model.rows(); ++r)
            for (int c = W::Code; c < W::Count; ++c)
                if (c != W::Workload) m_model.setBackground(r, c, kWorkloadGrey);
    });
}

void WorkloadWindow::workloadEdited(int row, int column) {
    // Only grid rows 1..size have a sheet row behind them: with 3 sheet rows, grid rows 1 to 3 map
    // to indices 0 to 2.
    if (column != W::Workload || row < 1 || row > m_sheet.rows.size()) return;
    const QString text = m_model.text(row, column).trimmed();
    // Clearing the cell sets the workload back to none rather than to 0.
    m_sheet.rows[row - 1].workload = text.isEmpty() ? std::nullopt : std::optional<double>(parseAmountText(text));
    m_dirty = true;
}

void WorkloadWindow::save() {
    const QVector<Outcome> outcomes = saveWorkloads(m_ctx.db(), m_sheet, m_ctx.login.currentPeriod);
    for (const Outcome& o : outcomes)
        o.showWith(m_ctx.messages);
    // The sheet stays dirty unless the last outcome is a success; an empty list also leaves it
    // dirty.
    if (!outcomes.isEmpty() && outcomes.last().ok) m_dirty = false;
}

void WorkloadWindow::exportSheet() {
    // The export reads the grid model, so it includes typed workloads that are not yet saved.
    exportGrid(m_model, QStringLiteral("工作量表"), -1, m_ctx.saveSeams()).showWith(m_ctx.messages);
}

} // namespace tavrin
