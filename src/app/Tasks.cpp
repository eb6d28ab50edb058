#include "Tasks.h"
#include "assets/AssetWindows.h"
#include "assets/DepreciationWindow.h"
#include "assets/WorkloadWindow.h"
#include "books/BookWindows.h"
#include "masterdata/AccountChart.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/UsersWindow.h"
#include "periods/ClosingWindow.h"
#include "periods/OpeningBalancesWindow.h"
#include "periods/YearEndWindow.h"
#include "printing/VoucherPrintWindow.h"
#include "shell/YearState.h"
#include "statements/ProfitTransfer.h"
#include "statements/StatementEngine.h"
#include "statements/StatementWindow.h"
#include "vouchers/BatchCommands.h"
#include "vouchers/ChangeLogWindow.h"
#include "vouchers/RenumberWindow.h"
#include "vouchers/SetOptionsWindow.h"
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

// Closing December closes the year: a balance sheet that does not balance is said first, and the user
// decides. (The closing itself warns of profit not yet transferred.)
void closeMonthWithYearEndCheck(AppContext& ctx, QWidget* parent) {
    if (ctx.login.currentPeriod == 12 && userMay(ctx.db(), ctx.login.userNumber, QStringLiteral("审核"))) {
        using namespace Statements;
        const Computed sheet = compute(ctx.db(), Kind::BalanceSheet, ctx.login.accountCodeLength, 12,
                                       loadLayout(ctx.db(), Kind::BalanceSheet));
        if (sheet.outcome.text.contains(QStringLiteral("试算不平衡")) &&
            !ctx.messages.question(QStringLiteral("12月的资产负债表试算不平衡。结账后本年度账簿只能查看。是否继续结账?"),
                                   QStringLiteral("注意")))
            return;
    }
    closeCurrentMonth(ctx, parent);
}
} // namespace

void registerAllTasks(TaskRegistry& tasks) {
    tasks.addDatabaseCheck({QStringLiteral("数据库文件完好，但有凭证分录记在有下级科目的上级科目上（前%1条）：\n%2\n"
                                           "账簿和报表照常列出它们；请在凭证中把这些分录改记到末级科目。"),
                            [](const Database& db) { return linesOnParentAccounts(db); }});
    tasks.add(QStringLiteral("科目"), TaskRegistry::window<AccountsWindow>());
    tasks.add(QStringLiteral("项目"), TaskRegistry::window<ProjectsWindow>());
    tasks.add(QStringLiteral("流量"), TaskRegistry::window<CashFlowItemsWindow>());
    tasks.add(QStringLiteral("用户"), TaskRegistry::window<UsersWindow>());
    tasks.add(QStringLiteral("期初"), refusedInClosedYear(TaskRegistry::window<OpeningBalancesWindow>()));
    tasks.add(QStringLiteral("资产"), TaskRegistry::window<AssetRegisterWindow>());
    tasks.add(QStringLiteral("期初资产"), TaskRegistry::window<OpeningAssetsWindow>());
    tasks.add(QStringLiteral("工作量"), TaskRegistry::window<WorkloadWindow>());
    tasks.add(QStringLiteral("折旧表"), TaskRegistry::window<DepreciationWindow>());
    tasks.add(QStringLiteral("结账"), &closeMonthWithYearEndCheck);
    tasks.add(QStringLiteral("取消结账"), &reopenLastMonth);
    tasks.add(QStringLiteral("年度结转"), &openYearEnd);
    tasks.add(QStringLiteral("凭证"), TaskRegistry::window<VoucherWindow>());
    tasks.add(QStringLiteral("凭证打印"), TaskRegistry::window<VoucherPrintWindow>());
    tasks.add(QStringLiteral("操作日志"), TaskRegistry::window<ChangeLogWindow>());
    tasks.add(QStringLiteral("账套选项"), TaskRegistry::window<SetOptionsWindow>());
    tasks.add(QStringLiteral("凭证整理"), refusedInClosedYear(TaskRegistry::window<RenumberWindow>()));
    tasks.add(QStringLiteral("批量记账"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Post); });
    tasks.add(QStringLiteral("批量取消记账"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Unpost); });
    tasks.add(QStringLiteral("批量审核"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Audit); });
    tasks.add(QStringLiteral("批量取消审核"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Unaudit); });
    tasks.add(QStringLiteral("资产负债表"), TaskRegistry::window<BalanceSheetWindow>());
    tasks.add(QStringLiteral("利润表"), TaskRegistry::window<IncomeStatementWindow>());
    tasks.add(QStringLiteral("现金流量表"), TaskRegistry::window<CashFlowStatementWindow>());
    tasks.add(QStringLiteral("结转损益"), &transferProfit);
    tasks.add(QStringLiteral("明细账"), TaskRegistry::window<DetailLedgerWindow>());
    tasks.add(QStringLiteral("汇总表"), TaskRegistry::window<SummaryTableWindow>());
    tasks.add(QStringLiteral("流水账"), TaskRegistry::window<JournalWindow>());
    tasks.add(QStringLiteral("科目余额表"), TaskRegistry::window<BalanceTableWindow>());
    tasks.add(QStringLiteral("科目汇总表"), TaskRegistry::window<AccountSummaryWindow>());
    tasks.add(QStringLiteral("流量明细表"), TaskRegistry::window<CashFlowDetailWindow>());
    tasks.add(QStringLiteral("总账"), TaskRegistry::window<GeneralLedgerWindow>());
    tasks.add(QStringLiteral("现金日记账"), TaskRegistry::window<CashDayBookWindow>());
    tasks.add(QStringLiteral("银行日记账"), TaskRegistry::window<BankDayBookWindow>());
    tasks.add(QStringLiteral("多栏账"), TaskRegistry::window<MultiColumnBookWindow>());
    tasks.add(QStringLiteral("数量金额账"), TaskRegistry::window<StockBookWindow>());
}

} // namespace tavrin
