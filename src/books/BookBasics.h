#pragma once
// What every book shares: the balance side an account's category gives, the 借/贷/平 mark beside a
// balance, the names of codes loaded once per fill, and the period range check.
#include "ledger/Balances.h"
#include "platform/Outcome.h"
#include "platform/ReportRows.h"
#include "shell/LoginContext.h"
#include "store/Database.h"
#include <QColor>
#include <QHash>
#include <algorithm>

namespace tavrin {

// A balance signed by its account's side: debit-side accounts count debit − credit, credit-side ones the
// reverse; no side gives 0.
double signedMovement(BalanceSide side, double debit, double credit);

// The mark Chinese ledgers print beside a balance: on which side it actually stands ("平" when it is
// nil), which for a debit-side account with a negative balance is "贷".
QString balanceMark(BalanceSide side, double balance);

// A balance as a ledger shows it: the side it stands on (借/贷/平) in the mark column and the amount without
// its sign in the amount column, so an export keeps the side as its own column and the amount as a number.
// `balance` is signed by the account's side; an account without a side gets neither.
void setLedgerBalance(ReportRows& rows, int row, int markColumn, int amountColumn, BalanceSide side, Money balance);

// The one set of column shapes every book is built from.
namespace BookColumns {
ReportColumn text(const char* title);
ReportColumn code(const char* title);
ReportColumn date(const char* title);
// Amounts and quantities: a zero shows as an empty cell unless blankZero is false (balances show 0.00).
ReportColumn amount(const char* title, bool blankZero = true);
ReportColumn quantity(const char* title, bool blankZero = true);
} // namespace BookColumns

// Totals colour of the books (month and year totals, item totals) and the warning colour (lines that
// still lack something, totals that mix both sides).
inline QColor totalColor() { return QColor(128, 224, 0); }
inline QColor warningColor() { return QColor(255, 128, 0); }

struct BookAccount {
    QString name;
    QString category;
};

// An account of the chart as the books list it.
struct BookAccountRow {
    QString code, name, category;
    BalanceSide side() const { return sideOfCategory(category); }
};
// The accounts of the chart in code order: all of them, those of one code length (first-level ones), or
// those whose code starts with a prefix. A code listed twice keeps its first row.
QVector<BookAccountRow> loadChart(const Database& db, int codeLength = 0, const QString& prefix = QString());

// The names of codes, read once per fill (a few thousand rows at most) instead of one look-up per line.
struct NameMaps {
    QHash<QString, BookAccount> accounts;
    QHash<QString, QString> assets;
    QHash<QString, QString> projects;
    QHash<QString, QString> cashItems;
    QHash<QString, QString> users;

    enum Part { Accounts = 1, Assets = 2, Projects = 4, CashItems = 8, Users = 16, All = 31 };
    static NameMaps load(const Database& db, int parts = All);

    QString accountName(const QString& code) const { return accounts.value(code).name; }
    BalanceSide sideOf(const QString& code) const;
};

// The last period a book offers: the current one, but never past December (after the year end the current
// period is 13).
inline int lastBookPeriod(const LoginContext& login) { return std::min(login.currentPeriod, 12); }

// A from-period after the to-period would give an empty book that looks like a book of nothing.
Outcome checkPeriodRange(int fromPeriod, int toPeriod);

// The hint shown in place of a book when no condition was given.
QString emptyConditionHint();

// The four code fields a book may be grouped or opened by; they exist in 凭证 and in 结账 alike.
const QStringList& codeFields();

// The voucher date of a stored value, or an invalid date.
inline QDate storedDate(const QVariant& v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }

} // namespace tavrin
