#pragma once
// The books other than the detail ledger, each a function from its options to report rows. Every one reads
// with a fixed number of set-based statements (names from maps loaded once, balances from one grouped
// query), never a statement per line, group or account.
#include "BookBasics.h"
#include "DetailLedger.h"
#include "platform/Progress.h"
#include <QMap>

namespace tavrin {

// ---- 汇总表 -------------------------------------------------------------------------------------------
namespace SummaryColumn {
enum : int {
    Index, Account, AccountName, Asset, AssetName, Primary, PrimaryName, Secondary, SecondaryName, OpeningMark,
    Opening, Debit, Credit, ClosingMark, Closing, OpeningStock, StockIn, StockOut, ClosingStock, Count
};
}

struct SummaryQuery {
    QueryCondition condition;
    QString fieldList; // the condition field list: the code fields named become grouping fields
    int fromPeriod = 1;
    int toPeriod = 12;
};

// The code fields a field list groups by besides 科目编码, each once, in the fixed order of the codes.
QStringList summaryGroupFields(const QString& fieldList);
// The fields of a field list a summary cannot use (they are not among the four codes), for the refusal.
QStringList nonCodeFields(const QString& fieldList);

// Groups with movement in the range first (in code order), then groups that only have an opening; each
// group's opening comes from its own closing rows.
ReportRows summaryTable(const Database& db, const SummaryQuery& q, Progress& progress = noProgress());
// The same from a snapshot grouped by summaryRequest(q) and the names of the codes.
BalanceRequest summaryRequest(const SummaryQuery& q);
ReportRows summaryTable(const BalanceSnapshot& snapshot, const SummaryQuery& q, const NameMaps& names);

// ---- 流水账 -------------------------------------------------------------------------------------------
namespace JournalColumn {
enum : int {
    Index, Date, Number, Summary, Debit, Credit, Account, AccountName, Asset, AssetName, Primary, PrimaryName,
    Secondary, SecondaryName, CashItem, CashItemName, Invoice, StockIn, StockOut, Attachments, Preparer, Poster,
    Auditor, Count
};
}
ReportRows journal(const Database& db, const QueryCondition& condition, Progress& progress = noProgress());

// ---- 科目余额表 ---------------------------------------------------------------------------------------
namespace BalanceColumn {
enum : int { Index, Account, AccountName, OpeningMark, Opening, Debit, Credit, ClosingMark, Closing, Category, Count };
}
struct BalanceQuery {
    int fromPeriod = 1;
    int toPeriod = 12;
    bool allLevels = false;
    QString prefix; // typed account code: that account and all below it
    int codeLength = 4;
};
// Each row sums its account and every account below it (codes that begin with its code). The rows end with
// 合计 (the top accounts listed: the first-level ones, or the typed account) and, for the whole chart, the
// trial: 试算平衡 or 试算不平衡 under the opening, the movement and the closing.
ReportRows balanceTable(const Database& db, const BalanceQuery& q);
// The same from the listed accounts and a snapshot of full codes folded at the from-period.
ReportRows balanceTable(const QVector<BookAccountRow>& listed, const BalanceSnapshot& snapshot, const BalanceQuery& q);

// ---- 科目汇总表 ---------------------------------------------------------------------------------------
namespace AccountSummaryColumn {
enum : int { Index, Account, AccountName, Debit, Credit, Count };
}
struct AccountSummaryQuery {
    QDate from;
    QDate to;
    QString fromNumber; // both numbers given: only vouchers between them
    QString toNumber;
    bool allLevels = false;
    int codeLength = 4;
    int year = 0; // the set's year: its closed whole months are read from their closing rows (0: lines only)
};
// The closed whole months inside the dates of a query, read from closing rows; none when the query picks
// voucher numbers or other years' dates.
struct AccountSummarySpan {
    int firstClosed = 0, lastClosed = -1;
    bool any() const { return firstClosed > 0 && firstClosed <= lastClosed; }
};
AccountSummarySpan accountSummarySpan(const AccountSummaryQuery& q, int lastClosed);
// The range's debit and credit per first-level account (or per code), both dates included. A refusal when a
// voucher number is not a number or the dates are reversed.
Outcome checkAccountSummary(const AccountSummaryQuery& q);
ReportRows accountSummary(const Database& db, const AccountSummaryQuery& q);
// The rows of given sums per code, with the 合计 row.
ReportRows accountSummary(const QMap<QString, LedgerSums>& sums, const QHash<QString, BookAccount>& names);

// ---- 流量明细表 ---------------------------------------------------------------------------------------
namespace CashFlowColumn {
enum : int { Index, Code, Name, Date, Number, Summary, Debit, Credit, Count };
}
struct CashFlowQuery {
    int period = 1;
    QString search;        // part of an item's code or name; empty: every item
    bool itemsToo = false; // false: only the lines on cash accounts still without an item
};
// Lines on cash accounts (科目.流量) without an item, under "未分配流量", then (when asked) each item with its
// lines of the period and a total row.
ReportRows cashFlowDetail(const Database& db, const CashFlowQuery& q);

// ---- 总账 ---------------------------------------------------------------------------------------------
namespace GeneralColumn {
enum : int { Account, AccountName, Period, Summary, Debit, Credit, Mark, Balance, Count };
}
struct GeneralLedgerQuery {
    int fromPeriod = 1;
    int toPeriod = 12;
    int codeLength = 4;
};
// Per first-level account: the opening, then for each month its totals and the year-to-date, each with
// the balance after it.
ReportRows generalLedger(const Database& db, const GeneralLedgerQuery& q, Progress& progress = noProgress());
// The same from the first-level accounts and a snapshot of them by month.
ReportRows generalLedger(const QVector<BookAccountRow>& accounts, const BalanceSnapshot& snapshot,
                         const GeneralLedgerQuery& q);

// The heavy statement of the books that does not go through the balance snapshot, named so its query plan
// can be checked where it is built.
namespace BookSql {
// The account summary over dates (values: the two dates, then the two months when within a year).
QString accountSummary(const Dialect& d, const AccountSummaryQuery& q);
} // namespace BookSql

} // namespace tavrin
