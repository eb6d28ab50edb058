#pragma once
// What the open month stands at, read for the main window's page and for the questions asked before a
// command changes many vouchers at once.
#include "ledger/Money.h"
#include "store/Database.h"
#include <QStringList>
#include <cmath>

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
    double profitLeft = 0;      // debit − credit left on income and expense accounts in the month
    bool profitTransferred() const { return !profitActivity || std::fabs(profitLeft) < 0.005; }
    // The balance sheet's rows of the same names at the month's end, as the sheet computes them (filled by
    // the statements through the task registry; the shell does not know their formulas); 本月利润 as the
    // income statement counts it (revenue − expenses of the month).
    Money cash, receivable, payable;
    double monthProfit = 0;
    // What would stop the closing or be regretted after it, in words; empty when the month is ready.
    QStringList closingChecks() const;
};

// Reads the month's work in one read transaction: the month's lines once (grouped by first-level account),
// the chart's first level and the asset counts. The balance sheet's figures are not read here.
MonthDesk readMonthDesk(Database& db, int currentPeriod, int codeLength);

} // namespace tavrin
