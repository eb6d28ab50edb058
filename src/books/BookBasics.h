#pragma once
// What every book shares: the balance side an account's category gives, the 借/贷/平 mark beside a
// balance, the names of codes loaded once per fill, and the period range check.
#include "ledger/Money.h"
#include "platform/Outcome.h"
#include "platform/ReportRows.h"
#include "shell/LoginContext.h"
#include "store/Database.h"
#include <QColor>
#include <QHash>

namespace tavrin {

// A balance signed by its account's side: debit-side accounts count debit − credit, credit-side ones the
// reverse; no side gives 0.
double signedMovement(BalanceSide side, double debit, double credit);

// The mark Chinese ledgers print beside a balance: on which side it actually stands ("平" when it is
// nil), which for a debit-side account with a negative balance is "贷".
QString balanceMark(BalanceSide side, double balance);

// Totals colour of the books (month and year totals, item totals) and the warning colour (lines that
// still lack something, totals that mix both sides).
inline QColor totalColor() { return QColor(128, 224, 0); }
inline QColor warningColor() { return QColor(255, 128, 0); }

struct BookAccount {
    QString name;
    QString category;
};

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

// A from-period after the to-period would give an empty book that looks like a book of nothing.
Outcome checkPeriodRange(int fromPeriod, int toPeriod);

// The hint shown in place of a book when no condition was given.
QString emptyConditionHint();

// The four code fields a book may be grouped or opened by; they exist in 凭证 and in 结账 alike.
const QStringList& codeFields();

// The voucher date of a stored value, or an invalid date.
inline QDate storedDate(const QVariant& v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }

} // namespace tavrin
