#pragma once
// 多栏账: the lines of an account that has sub-accounts (expenses, taxes), each amount in the column of its
// sub-account on the account's own side (debit for expense, cost and asset accounts, credit for revenue,
// liability and equity ones), the other side in one column, with the balance; 本月合计 and 本年累计 after
// each month. A pure function of its lines and the sub-accounts, read in one query.
#include "DayBook.h"

namespace tavrin {

struct MultiColumnQuery {
    QString account;
    int fromPeriod = 1;
    int toPeriod = 12;
};

struct MultiColumnData : AccountLines {
    BookAccountRow account;
    QVector<BookAccountRow> columns; // the sub-accounts one level below, in code order
};

// Columns: 日期, 凭证号, 摘要, 借方, 贷方, 方向, 余额, then one per sub-account.
namespace MultiColumn {
enum : int { Date, Number, Summary, Debit, Credit, Mark, Balance, FirstSub };
static_assert(int(Balance) == int(DayBookColumn::Balance) && int(Date) == int(DayBookColumn::Date), "the dated columns are shared");
}

ReportRows multiColumnBook(const MultiColumnData& data);
// The accounts that have accounts below them, in code order: those a multi-column book can be kept for.
QVector<BookAccountRow> multiColumnAccounts(const Database& db);
MultiColumnData readMultiColumnBook(const Database& db, const MultiColumnQuery& q);
ReportRows multiColumnBook(const Database& db, const MultiColumnQuery& q);

} // namespace tavrin
