#pragma once
// The detail ledger (明细账): the voucher lines a condition picks within a period range, one block per
// account, each opened by its balance from the closing rows and carried line by line; month and year
// totals on request. Built in stages, in this order: opening sums (one grouped query over 结账), lines with
// their running balance (one query, kept typed, names looked up once per code), and, when asked, the totals.
#include "BookBasics.h"
#include "platform/Progress.h"

namespace tavrin {

namespace DetailColumn {
enum : int {
    Index, Date, Number, Summary, Debit, Credit, Mark, Balance, Account, AccountName, Asset, AssetName,
    Primary, PrimaryName, Secondary, SecondaryName, Invoice, StockIn, StockOut, Stock, Count
};
}

// Per account: everything before the from-period (opening balance) and, apart, the months of the year
// before it (the start of the year-to-date, the opening period 0 left out). Closed months come from their
// closing rows, open ones from their lines.
struct AccountOpening {
    LedgerSums beforeFrom;
    LedgerSums yearBeforeFrom;
};
using OpeningByAccount = QHash<QString, AccountOpening>;

struct DetailLedgerQuery {
    QueryCondition condition; // fields of 凭证 that 结账 has too (the four codes) for the opening
    int fromPeriod = 1;
    int toPeriod = 12;
    // The fields the condition names; a condition on other fields than the four codes (which 结账 lacks)
    // lists lines without opening or balance.
    QStringList fields;
    bool balancesKnown() const;
};

struct DetailLedger {
    ReportRows rows;
    OpeningByAccount openings; // kept for the totals added later
};

ReportRows detailLedgerFrame();

// Stage 1: the opening sums per account, read through the balance snapshot.
OpeningByAccount ledgerOpenings(const Database& db, const DetailLedgerQuery& q);
// Stage 3: 本月合计 and 本年累计 after the last line of each month of each account. Rows that already
// hold totals are returned as they are.
ReportRows withSubtotals(const ReportRows& rows, const OpeningByAccount& openings);

// The whole fill. An empty condition gives an empty ledger (the window shows the hint).
DetailLedger detailLedger(const Database& db, const DetailLedgerQuery& q, Progress& progress = noProgress());

// The condition a summary row stands for, with bound values: each grouped code field the row names, and
// for a grouped field the row leaves empty, "no code" (so the ledger of a group without a project does
// not show every project's lines too).
QueryCondition groupCondition(const QStringList& groupFields, const QHash<QString, QString>& codes);
// Every account whose code starts with a prefix (the ledger of a first-level account).
QueryCondition accountPrefixCondition(const Dialect& dialect, const QString& prefix);

// Copies one row with its kind and colour to the end of another report of the same columns.
int copyRow(const ReportRows& from, int row, ReportRows& to);

} // namespace tavrin
