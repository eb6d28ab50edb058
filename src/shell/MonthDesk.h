#pragma once
// What the open month stands at, read for the main window's page and for the questions asked before a
// command changes many vouchers at once.
#include "ledger/Balances.h"
#include "ledger/Money.h"
#include "store/Database.h"
#include <QStringList>
#include <functional>

namespace tavrin {

// Vouchers of one month (a voucher is the lines sharing a number within the month).
struct VoucherCounts {
    int entered = 0;
    int notPosted = 0;
    int notAudited = 0;
    int postedNotAudited = 0;
    int audited() const { return entered - notAudited; }
};

VoucherCounts countVouchers(const Database& db, int period);

// The month's desk: its work and the balance sheet's headline figures at its end.
struct MonthDesk {
    int period = 0; // the open month; the last month when the year is closed
    bool yearClosed = false;
    VoucherCounts vouchers;
    int assets = 0; // assets in the register
    bool depreciationComputed = false;
    bool profitActivity = false; // any line on an income or expense account this month
    Money profitLeft;            // debit − credit left on income and expense accounts in the month
    bool profitTransferred() const { return !profitActivity || profitLeft.isZero(); }
    // The balance sheet's rows of the same names at the month's end, as the sheet computes them (filled by
    // the statements through the task registry; the shell does not know their formulas); 本月利润 as the
    // income statement counts it (revenue − expenses of the month).
    Money cash, receivable, payable;
    Money monthProfit;
    // What would stop the closing or be regretted after it, in words; empty when the month is ready.
    QStringList closingChecks() const;
};

// Fills the desk's balance-sheet figures from the desk's own snapshot (the statements own the sheet's
// formulas; the shell does not know them).
using DeskFigures = std::function<void(const Database& db, const BalanceSnapshot& snapshot, MonthDesk& desk)>;

// Reads the month's work in one read transaction. The month's lines are summed once, into the snapshot the
// statements compute from (closed months from their closing rows, the month from its lines grouped by
// account): the desk's profit figures come from it, and so do the balance sheet's through `figures`. Then
// the month's voucher counts (the index on month and number) and the asset counts.
MonthDesk readMonthDesk(Database& db, int currentPeriod, int codeLength, const DeskFigures& figures = {});

} // namespace tavrin
