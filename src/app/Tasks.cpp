#include "Tasks.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/UsersWindow.h"
#include "periods/ClosingWindow.h"
#include "periods/OpeningBalancesWindow.h"
#include "periods/YearEndWindow.h"
#include "shell/YearState.h"
#include "vouchers/BatchCommands.h"
#include "vouchers/VoucherWindow.h"

namespace tavrin {

namespace {
// Commands that change the books say why they cannot once the year is closed.
TaskCommand refusedInClosedYear(TaskCommand command) {
    return [command = std::move(command)](AppContext& ctx, QWidget* parent) {
        if (const Outcome open = refuseIfYearClosed(ctx.login.currentPeriod); !open.ok)
            return open.showWith(ctx.messages);
        command(ctx, parent);
    };
}
} // namespace

void registerAllTasks(TaskRegistry& tasks) {
    tasks.add(QStringLiteral("科目"), TaskRegistry::window<AccountsWindow>());
    tasks.add(QStringLiteral("项目"), TaskRegistry::window<ProjectsWindow>());
    tasks.add(QStringLiteral("流量"), TaskRegistry::window<CashFlowItemsWindow>());
    tasks.add(QStringLiteral("用户"), TaskRegistry::window<UsersWindow>());
    tasks.add(QStringLiteral("期初"), refusedInClosedYear(TaskRegistry::window<OpeningBalancesWindow>()));
    tasks.add(QStringLiteral("结账"), &closeCurrentMonth);
    tasks.add(QStringLiteral("取消结账"), &reopenLastMonth);
    tasks.add(QStringLiteral("年度结转"), &openYearEnd);
    tasks.add(QStringLiteral("凭证"), TaskRegistry::window<VoucherWindow>());
    tasks.add(QStringLiteral("批量记账"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Post); });
    tasks.add(QStringLiteral("批量取消记账"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Unpost); });
    tasks.add(QStringLiteral("批量审核"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Audit); });
    tasks.add(QStringLiteral("批量取消审核"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Unaudit); });
}

} // namespace tavrin
