#pragma once
// 现金日记账 and 银行日记账: every line of one cash or bank account (with the accounts below it) in date
// order, opened by its balance, with 本日合计 after each day, 本月合计 and 本年累计 after each month, and the
// running balance with its side. Built in two stages: the read (the opening from the balance snapshot, the
// lines in one query) and the rows, a pure function of what was read.
#include "BookBasics.h"
#include <functional>

namespace tavrin {

namespace DayBookColumn {
enum : int { Date, Number, Summary, Debit, Credit, Mark, Balance, Account, AccountName, Count };
}

enum class DayBookKind { Cash, Bank };

struct DayBookQuery {
    QString account; // the account whose book it is; the accounts below it are in it too
    int fromPeriod = 1;
    int toPeriod = 12;
};

struct DayBookLine {
    QDate date;
    QString number, summary, account;
    Money debit, credit;
    double in = 0, out = 0; // 入库, 出库
};

// An account's opening before a period range and its lines (and those of the accounts below it) within
// it, in date order: what the day book and the multi-column book are made of.
struct AccountLines {
    AccountSpan opening; // before: everything before the range; yearBefore: the year's months before it
    QVector<DayBookLine> lines;
};
AccountLines readAccountLines(const Database& db, const QString& account, int fromPeriod, int toPeriod);

// The rows of a book of dated lines (the day book, the multi-column book), whose first columns are those of
// DayBookColumn from Date to Balance: the opening row with the balance before the range, then each line
// with the balance after it, a 本日合计 row after each day's last line when asked, 本月合计 and 本年累计
// after each month's. A book puts its own cells beside a line (onLine) and beside a total (onTotal, with the
// total's kind: Total for a day, MonthTotal, YearTotal, in that order). Returns the opening row.
struct DatedBookShape {
    QString openingCaption;
    bool dayTotals = false;
    std::function<void(int row, const DayBookLine& line)> onLine;
    std::function<void(int row, RowKind kind)> onTotal;
};
int appendDatedLines(ReportRows& rows, const AccountLines& data, BalanceSide side, const DatedBookShape& shape);

// What a day book is made of, read from the set.
struct DayBookData : AccountLines {
    BookAccountRow account;
    QHash<QString, QString> names; // of the accounts below it
};

ReportRows dayBookFrame();
// The rows: the opening, then each line with the balance after it, a 本日合计 row after each day's last
// line, 本月合计 and 本年累计 after each month's.
ReportRows dayBook(const DayBookData& data, int fromPeriod);

// The accounts a day book can be kept for: cash accounts (1001 库存现金 and those below it) or bank
// accounts (1002 银行存款, 1012 其他货币资金 and those below them), code and name, in code order.
QVector<BookAccountRow> dayBookAccounts(const Database& db, DayBookKind kind);
DayBookData readDayBook(const Database& db, const DayBookQuery& q);
ReportRows dayBook(const Database& db, const DayBookQuery& q);

} // namespace tavrin
