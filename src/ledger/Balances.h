#pragma once
// BalanceSnapshot: the sums every book and statement computes from, read in one go.
//
// What it guarantees:
// - a closed month (every month up to the last period that has closing rows) is read from its rows in 结账
//   only, never from voucher lines: a year of a million lines reads a few thousand closing rows. Missing or
//   stale closing rows of a closed month are a fault that the database check reports (closingRowProblems),
//   not a reason to read lines;
// - the open months up to the last one asked are read from the voucher lines, grouped in the database;
// - every amount is exact Money: each stored REAL is rounded to the cent before it is summed, so a million
//   lines add up to the cent on every engine;
// - the rows are plain data: books and statements are pure functions of a snapshot (and the chart), tested
//   without a database.
#include "ledger/Money.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include <QHash>
#include <QStringList>
#include <QVector>
#include <functional>

namespace tavrin {

// Debit and credit of some lines or closing rows, with the stock quantities that came in and went out.
struct LedgerSums {
    Money debit, credit;
    double in = 0, out = 0;
    LedgerSums& operator+=(const LedgerSums& o) {
        debit += o.debit;
        credit += o.credit;
        in += o.in;
        out += o.out;
        return *this;
    }
    // The balance these sums leave, signed by the account's side (debit − credit on a debit-side account,
    // the reverse on a credit-side one, nothing without a side); the same for the stock.
    Money balance(BalanceSide side) const;
    double stock(BalanceSide side) const;
};

struct BalanceRequest {
    int fromPeriod = 1; // with byMonth false, the months before it fold into one
    int toPeriod = 12;  // later months are not read
    // true: one row per month. false: the months fold into three periods: 0 (the opening rows), 1 (the
    // months before fromPeriod, present only when fromPeriod > 1) and fromPeriod (the months of the range).
    bool byMonth = false;
    int accountLength = 0;   // codes cut to this many characters (first-level accounts); 0 keeps them whole
    QStringList groupFields; // further code fields kept apart: 资产编码, 主项目编码, 次项目编码, in that order
    // A condition on the four code fields only (they are in 凭证 and 结账 alike); empty: every row.
    QString conditionSql;
    Params conditionParams;
    // Also the lines of the vouchers that carry a line on this account (the profit transfer), every month up
    // to toPeriod from the lines (few vouchers), keyed and folded as the rest; empty: not read.
    QString transferAccount;
};

struct BalanceRow {
    QString account;
    QStringList codes; // one per group field; "" where the row has none (NULL and "" are one "no code")
    int period = 0;
    LedgerSums sums;
};

struct BalanceSnapshot {
    int lastClosed = 0; // months up to it came from closing rows, later ones from voucher lines
    // Several rows may share a key and period (one from each table, or closing rows read as they are
    // stored): add them up.
    QVector<BalanceRow> rows;
    QVector<BalanceRow> transferRows;
};

// The last closed period: the highest period of table 结账 (0 when only the opening is there).
int lastClosedPeriod(const Database& db);

// The whole read: one grouped query over 结账 and, when open months are asked, one over 凭证. A caller that
// needs it consistent with other reads wraps it in its read transaction. groupFields outside the three code fields are ignored.
BalanceSnapshot readBalances(const Database& db, const BalanceRequest& request);
// The same read row by row, for a caller that folds the rows as they come (transfer: a row of the transfer
// vouchers); a row's texts are valid only during the call. Returns the last closed period.
int forEachBalance(const Database& db, const BalanceRequest& request,
                   const std::function<void(const BalanceRow&, bool transfer)>& fn);

// The two grouped statements of the read, named so their query plans can be checked where they are built.
namespace BalanceSql {
// The closed months' rows of 结账, grouped unless further code fields are kept apart (values: the
// condition's, then the last period to read).
QString closedMonths(const Dialect& d, const BalanceRequest& request);
// The open months' voucher lines (values: the condition's, then the first and the last month).
QString openMonths(const Dialect& d, const BalanceRequest& request);
// The lines of the transfer vouchers (values: the account, the code after it, the last month).
QString transfers(const Dialect& d, const BalanceRequest& request);
} // namespace BalanceSql

// The first code after every code that starts with `code` (not empty): the code and the codes below it are
// those from `code` up to this one, a range an index on the code serves.
QString codesAfter(const QString& code);

// An amount field in whole cents, the sum of it, and that sum read back as Money: exact on every engine.
QString cents(const QString& field);
QString centsSum(const Dialect& d, const QString& field);
Money moneyOfCents(const QVariant& sum);

// Sums per account of a snapshot, the other codes ignored, split at a period: before it (opening rows
// included) and from it to the end of the snapshot.
struct AccountSpan {
    LedgerSums before;     // every period < from
    LedgerSums yearBefore; // periods 1..from-1 (the year-to-date before the range, opening rows left out)
    LedgerSums range;      // periods >= from
    bool moved = false;    // some row of the range exists
};
QHash<QString, AccountSpan> spansByAccount(const BalanceSnapshot& snapshot, int fromPeriod);

// What the database check says about closing rows: each closed month whose rows do not add up to its
// voucher lines (per account, to the cent), named with the account.
QStringList closingRowProblems(const Database& db);

} // namespace tavrin
