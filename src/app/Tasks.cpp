/*
 * Binds each task name of the program to the command that runs it, and registers one database
 * check and the figures shown on the month desk. Most tasks open a window through
 * TaskRegistry::window. Two period tasks and the batch, closing and reopening tasks are wrapped so
 * the user is refused or asked before anything changes. refusedInClosedYear tests the current
 * period before the wrapped command runs. batch builds a question from the month's voucher counts
 * and the user's rights, then hands over to runBatchFromMainWindow. The checks that may fail run
 * inside guarded, and a false result stops the command before any change.
 */
#include "Tasks.h"
#include "assets/AssetWindows.h"
#include "assets/DepreciationWindow.h"
#include "assets/WorkloadWindow.h"
#include "books/BookWindows.h"
#include "ledger/AccountChart.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/UsersWindow.h"
#include "periods/ClosingWindow.h"
#include "periods/OpeningBalancesWindow.h"
#include "periods/YearEndWindow.h"
#include "printing/VoucherPrintWindow.h"
#include "shell/Guard.h"
#include "shell/MonthDesk.h"
#include "shell/YearState.h"
#include "store/Rights.h"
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
    // The command is moved into the closure, so each returned TaskCommand owns its own copy.
    return [command = std::move(command)](AppContext& ctx, QWidget* parent) {
        // In a closed year only the refusal is shown, and the wrapped command never runs.
        if (const Outcome open = refuseIfYearClosed(ctx.login.currentPeriod); !open.ok)
            return open.showWith(ctx.messages);
        command(ctx, parent);
    };
}

// A command that changes many vouchers at once asks first, naming the month and how many vouchers it
// changes. No question when the command would refuse anyway (no right, closed year, wrong order) or has
// nothing to change: its own message says so.
QString batchQuestion(AppContext& ctx, BatchCommand command) {
    const int period = ctx.login.currentPeriod;
    // No question is built here, so an empty string makes batch run the command directly and its
    // own refusal is shown.
    if (isYearClosed(period)) return {};
    const Database& db = ctx.db();
    // The counts and both rights are read once and then shared by all four cases.
    const VoucherCounts n = countVouchers(db, period);
    const bool mayPost = userMay(db, ctx.login.userNumber, QStringLiteral("记账"));
    const bool mayAudit = userMay(db, ctx.login.userNumber, QStringLiteral("审核"));
    switch (command) {
    case BatchCommand::Post:
        // Posting asks only when the user may post and some voucher is unposted. For example, a
        // notPosted of 3 names 3 vouchers.
        if (!mayPost || n.notPosted == 0) return {};
        return QStringLiteral("批量记账：将为%1月未记账的%2张凭证记账。\n是否继续?").arg(period).arg(n.notPosted);
    case BatchCommand::Unpost:
        // Unposting is not asked once any voucher is audited. The posted count is entered −
        // notPosted, so with 12 entered and 4 unposted it names 8.
        if (!mayPost || n.audited() > 0 || n.entered == n.notPosted) return {};
        return QStringLiteral("批量取消记账：将取消%1月已记账的%2张凭证的记账。\n是否继续?")
            .arg(period)
            .arg(n.entered - n.notPosted);
    case BatchCommand::Audit:
        // Auditing is asked only when every voucher is posted and at least one of them is
        // unaudited.
        if (!mayAudit || n.notPosted > 0 || n.postedNotAudited == 0) return {};
        return QStringLiteral("批量审核：将审核%1月已记账未审核的%2张凭证。\n是否继续?").arg(period).arg(n.postedNotAudited);
    case BatchCommand::Unaudit:
        if (!mayAudit || n.audited() == 0) return {};
        return QStringLiteral("批量取消审核：将取消%1月已审核的%2张凭证的审核。\n是否继续?").arg(period).arg(n.audited());
    }
    return {};
}

TaskCommand batch(BatchCommand command) {
    return [command](AppContext& ctx, QWidget*) {
        QString question;
        // If batchQuestion throws inside guarded, the command stops here.
        if (!guarded(ctx.messages, [&] { question = batchQuestion(ctx, command); })) return;
        // When the user declines, the command stops. An empty question skips asking.
        if (!question.isEmpty() && !ctx.messages.question(question, QStringLiteral("注意"))) return;
        runBatchFromMainWindow(ctx, command);
    };
}

// Closing December closes the year: a balance sheet that does not balance is said first, and the user
// decides. (The closing itself warns of profit not yet transferred.) Closing and reopening name the month
// they change before they change it.
void closeMonthAfterQuestion(AppContext& ctx, QWidget* parent) {
    const int period = ctx.login.currentPeriod;
    bool ask = false;
    VoucherCounts n;
    bool unbalanced = false;
    if (!guarded(ctx.messages, [&] {
            // Without an open year or the closing right, ask stays false and closeCurrentMonth
            // gives its own message unasked.
            ask = !isYearClosed(period) && Closing::checkRight(ctx.db(), ctx.login.userNumber).ok;
            if (!ask) return;
            n = countVouchers(ctx.db(), period);
            // A month with unaudited vouchers does not close: the closing's own refusal says so, unasked.
            ask = n.notAudited == 0;
            // The balance sheet is computed only when closing December, since that closes the
            // year.
            if (!ask || period != 12) return;
            using namespace Statements;
            const Computed sheet = compute(ctx.db(), Kind::BalanceSheet, ctx.login.accountCodeLength, 12,
                                           loadLayout(ctx.db(), Kind::BalanceSheet));
            // An unbalanced sheet is recognised by this text in the computed outcome.
            unbalanced = sheet.outcome.text.contains(QStringLiteral("试算不平衡"));
        }))
        return;
    // The unbalanced-sheet question comes first. Declining it stops before the closing question is
    // asked.
    if (unbalanced &&
        !ctx.messages.question(QStringLiteral("12月的资产负债表试算不平衡。结账后本年度账簿只能查看。是否继续结账?"),
                               QStringLiteral("注意")))
        return;
    // The closing question names startYear with the month and the month's voucher count.
    if (ask && !ctx.messages.question(QStringLiteral("结账：将结账%1年%2月(本月凭证%3张)。结账后本月凭证不能再修改。\n是否继续?")
                                          .arg(ctx.login.startYear)
                                          .arg(period)
                                          .arg(n.entered),
                                      QStringLiteral("注意")))
        return;
    closeCurrentMonth(ctx, parent);
}

void reopenMonthAfterQuestion(AppContext& ctx, QWidget* parent) {
    const int last = ctx.login.currentPeriod - 1;
    bool ask = false;
    if (!guarded(ctx.messages, [&] {
            // last is the month before the current one. With currentPeriod 5 and startPeriod 1 it
            // is 4. For the first month of the set it is 0, which is below startPeriod, so there
            // is no question and reopenLastMonth still runs.
            ask = last >= ctx.login.startPeriod && Closing::checkRight(ctx.db(), ctx.login.userNumber).ok;
        }))
        return;
    if (ask && !ctx.messages.question(
                   QStringLiteral("取消结账：将取消%1年%2月的结账，%2月重新成为当前月份。\n是否继续?").arg(ctx.login.startYear).arg(last),
                   QStringLiteral("注意")))
        return;
    reopenLastMonth(ctx, parent);
}
} // namespace

void registerAllTasks(TaskRegistry& tasks) {
    // The message takes the number of lines listed as %1 and the lines as %2. Those values come
    // from linesOnParentAccounts.
    tasks.addDatabaseCheck({QStringLiteral("数据库文件完好，但有凭证分录记在有下级科目的上级科目上（前%1条）：\n%2\n"
                                           "账簿和报表照常列出它们；请在凭证中把这些分录改记到末级科目。"),
                            [](const Database& db) { return linesOnParentAccounts(db); }});
    // The desk copies cash, receivable and payable for desk.period from the statement engine's
    // headline figures.
    tasks.deskFigures = [](const Database& db, const BalanceSnapshot& snapshot, MonthDesk& desk) {
        const Statements::HeadlineFigures f = Statements::headlineFigures(db, snapshot, desk.period);
        desk.cash = f.cash;
        desk.receivable = f.receivable;
        desk.payable = f.payable;
    };
    tasks.add(QStringLiteral("科目"), TaskRegistry::window<AccountsWindow>());
    tasks.add(QStringLiteral("项目"), TaskRegistry::window<ProjectsWindow>());
    tasks.add(QStringLiteral("流量"), TaskRegistry::window<CashFlowItemsWindow>());
    tasks.add(QStringLiteral("用户"), TaskRegistry::window<UsersWindow>());
    // This task and 凭证整理 are the only two window tasks wrapped to refuse in a closed year.
    tasks.add(QStringLiteral("期初"), refusedInClosedYear(TaskRegistry::window<OpeningBalancesWindow>()));
    tasks.add(QStringLiteral("资产"), TaskRegistry::window<AssetRegisterWindow>());
    tasks.add(QStringLiteral("期初资产"), TaskRegistry::window<OpeningAssetsWindow>());
    tasks.add(QStringLiteral("工作量"), TaskRegistry::window<WorkloadWindow>());
    tasks.add(QStringLiteral("折旧表"), TaskRegistry::window<DepreciationWindow>());
    tasks.add(QStringLiteral("结账"), &closeMonthAfterQuestion);
    tasks.add(QStringLiteral("取消结账"), &reopenMonthAfterQuestion);
    tasks.add(QStringLiteral("年度结转"), &openYearEnd);
    tasks.add(QStringLiteral("凭证"), TaskRegistry::window<VoucherWindow>());
    tasks.add(QStringLiteral("凭证打印"), TaskRegistry::window<VoucherPrintWindow>());
    tasks.add(QStringLiteral("操作日志"), TaskRegistry::window<ChangeLogWindow>());
    tasks.add(QStringLiteral("账套选项"), TaskRegistry::window<SetOptionsWindow>());
    tasks.add(QStringLiteral("凭证整理"), refusedInClosedYear(TaskRegistry::window<RenumberWindow>()));
    // Each batch task shares batchQuestion and differs only in its BatchCommand.
    tasks.add(QStringLiteral("批量记账"), batch(BatchCommand::Post));
    tasks.add(QStringLiteral("批量取消记账"), batch(BatchCommand::Unpost));
    tasks.add(QStringLiteral("批量审核"), batch(BatchCommand::Audit));
    tasks.add(QStringLiteral("批量取消审核"), batch(BatchCommand::Unaudit));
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
