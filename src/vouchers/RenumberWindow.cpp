/*
 * Shows and carries out the renumbering of the current period's vouchers. preview asks
 * renumberingPlan for each voucher's old and new number and lists them, tinting the rows that
 * change. It also writes the note and enables 整理 from hasGaps on the plan. renumber asks for
 * confirmation and hands that same plan to renumberMonth. It then shows the outcome and previews
 * again, so the grid follows the numbers now stored.
 */
#include "RenumberWindow.h"
#include "VoucherBook.h"
#include "platform/GridView.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

RenumberWindow::RenumberWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("凭证整理"), QStringLiteral("凭证整理"), QSize(520, 520), Placement::Centred, true);
    m_toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    m_toolbar->setGuard([this](const Toolbar::Handler& h) { guarded(m_ctx.messages, h); });
    // Ctrl+Enter runs 整理, the key the note tells the user to press.
    m_toolbar->addCommand(QStringLiteral("整理"), [this] { renumber(); }, QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_note = makeLabel(QString(), this, QStringLiteral("说明透明标签"));
    m_note->setWordWrap(true);
    m_grid.setHeader({QStringLiteral("日期"), QStringLiteral("原凭证号"), QStringLiteral("新凭证号")});
    m_grid.setEditable(false);
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("高级表格1"));
    m_view->setGridModel(&m_grid);
    m_view->setColumnWidths({120, 100, 100});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_note);
    layout->addWidget(m_view, 1);
    preview();
    m_view->setFocus();
}

void RenumberWindow::preview() {
    const int m = m_ctx.login.currentPeriod;
    // If the plan cannot be read, guarded shows the message and m_plan keeps the plan it held
    // before.
    guarded(m_ctx.messages, [&] { m_plan = renumberingPlan(m_ctx.db(), m); });
    QVector<GridModel::Row> body;
    int moved = 0;
    for (const Renumbering& r : m_plan) {
        const bool changes = r.oldNumber != r.newNumber;
        // Counts the vouchers whose number changes; for example, old numbers 1, 2, 4 with new
        // numbers 1, 2, 3 give moved 1.
        moved += changes;
        body.append({r.date.toString(QStringLiteral("yyyy-MM-dd")), QString::number(r.oldNumber),
                     changes ? QStringLiteral("→ %1").arg(r.newNumber) : QString::number(r.newNumber)});
    }
    m_grid.setBody(body);
    for (int i = 0; i < m_plan.size(); ++i)
        if (m_plan.at(i).oldNumber != m_plan.at(i).newNumber) m_grid.setBackground(i + 1, 2, QColor(255, 236, 200));
    m_note->setText(moved == 0 ? QStringLiteral("%1月共%2张凭证,凭证号连续,无需整理。").arg(m).arg(m_plan.size())
                               : QStringLiteral("%1月共%2张凭证,按日期顺序重新编号后有%3张凭证改号。"
                                                "已记账的月份不能整理。按 Ctrl+Enter 整理,Esc 关闭。")
                                     .arg(m)
                                     .arg(m_plan.size())
                                     .arg(moved));
    // The command's state comes from hasGaps on the plan, not from the count of moved vouchers.
    m_toolbar->setCommandEnabled(QStringLiteral("整理"), hasGaps(m_plan));
    if (!m_plan.isEmpty()) m_view->setCurrentCell(1, 1);
}

void RenumberWindow::renumber() {
    const int m = m_ctx.login.currentPeriod;
    if (!m_ctx.messages.question(QStringLiteral("将%1月的凭证按日期顺序重新编号,原凭证号不再保留。是否继续?").arg(m),
                                 QStringLiteral("注意")))
        return;
    // The plan applied is the one shown in the grid, not one read again at this point.
    const Outcome done = renumberMonth(m_ctx.db(), m, ledgerUser(m_ctx.login), m_plan);
    done.showWith(m_ctx.messages);
    // The plan is read again after both success and failure, so the grid, the note and the 整理
    // command follow what is stored.
    preview();
}

} // namespace tavrin
