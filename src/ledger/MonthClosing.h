#pragma once
// The one writer of closing rows (结账). Month-end closing condenses the month's voucher lines into rows of
// 结账 tagged with the month; reopening deletes the rows of the last closed month; the year end writes the
// next set's opening rows (period 0), and the user's own opening rows are written through editOpeningRows.
//
// What it guarantees: closing and reopening each run in one immediate transaction and re-check the current
// period inside it, so two users can never close one month twice; a month closes only when every line is
// audited and falls into one of the groups, so no money is lost between the lines and the rows.
#include "Money.h"
#include "platform/Outcome.h"
#include "store/Database.h"
#include <QVector>
#include <functional>

namespace tavrin {

// An opening row (period 0 of 结账): one account with its codes and sums. The amounts are exact Money and
// become the stored REAL only when the row is written; the quantities stay plain numbers.
struct OpeningRow {
    QString account, asset, primary, secondary; // empty: no code
    Money debit = {}, credit = {};
    double stockIn = 0, stockOut = 0;
};

// Writes the opening rows (period 0) of a new set, inside the caller's transaction. `replaceOpeningRows` first
// removes the ones the set has (a year end run again writes the next year's openings anew).
void writeOpeningRows(Database& db, const QVector<OpeningRow>& rows);
void replaceOpeningRows(Database& db, const QVector<OpeningRow>& rows);

// One change the user makes to the opening rows. The four codes address the row: an empty code means the
// row has none, so an account-only edit touches exactly the account's row without asset and projects.
struct OpeningEdit {
    enum class Kind { Add, Change, Remove };
    Kind kind = Kind::Add;
    int line = 0;   // the row as the user counts it, for the messages
    OpeningRow row; // Add and Change carry the figures as well
};

// Writes the user's changes to the opening rows (period 0) in one write transaction, checking inside it what
// the chart and the registers hold at that moment: the account of every added or changed row must be in the
// chart and a leaf (a parent's opening balance is the sum of its sub-accounts', so a figure on the parent
// would count twice), and its asset and projects must exist. A refusal there stores nothing. Then the edits
// run in order; a new row is refused as a duplicate when a stored opening row agrees with it on every code
// it fills in: the rows before it stay stored, the rest are not.
Outcome editOpeningRows(Database& db, const QVector<OpeningEdit>& edits);

// The debit and credit totals of all opening rows, exactly.
struct OpeningTotals {
    Money debit = {}, credit = {};
};
OpeningTotals openingTotals(const Database& db);

} // namespace tavrin

namespace tavrin::Closing {

// One of the eight combinations of auxiliary codes a voucher line can carry. A code is present when it is
// a non-empty text and absent when it holds no value.
struct Group {
    bool asset;
    bool primary;
    bool secondary;
    int progressAfter; // position of the progress bar once the group is written
};

// The groups in the order in which they are written.
const QVector<Group>& groups();
constexpr int kProgressMaximum = 80;

// The one read of the month: its lines summed per account and combination of codes, with the counts the
// check needs (lines, lines without an audit mark, lines with a code stored as an empty text). The closing
// writes its result into a small table of this connection. Parameter: the month.
QString monthPassSql(const Database& db);
// Copies one group's rows from that table into 结账; parameter: the month (for 结账期间).
QString groupInsertSql(const Group& g);

using Progress = std::function<void(int position)>;

// Only a user with right 审核 may close or reopen a month. The right is read from 用户 by the user's
// number, so a right lowered since the login counts at once.
Outcome checkRight(const Database& db, const QString& userNumber);

// One closing of a month, in two steps so the window can show its progress only once the month is known to
// close: the constructor takes the write lock, checks that `period` is still the current period and reads
// the month once; check() then says whether it can close (every line audited, every line falling into one
// of the groups: a code stored as an empty text would fall into none and its money would be lost); write()
// stores the groups' rows and commits. Destroyed without write(), nothing is stored.
//
// A month without voucher lines closes too: it gets one row without account, codes or amounts, which adds
// nothing to any balance (every book and statement selects rows by account) but marks the month closed, so
// the period moves on.
class MonthClose {
public:
    // `userNumber` is who closes, for the trail of changes.
    MonthClose(Database& db, int period, int startPeriod, const QString& userNumber = QString());
    MonthClose(const MonthClose&) = delete;
    MonthClose& operator=(const MonthClose&) = delete;

    const Outcome& check() const { return m_check; }
    int period() const { return m_period; }
    // Either every group is written or nothing is.
    Outcome write(const Progress& progress = {});

private:
    Database& m_db;
    Transaction m_tx;
    int m_period;
    QString m_user;
    int m_lines = 0;
    Outcome m_check;
    bool m_written = false;
};

// Closes month `period` in one go (check and write).
Outcome closeMonth(Database& db, int period, int startPeriod, const Progress& progress = {},
                   const QString& userNumber = QString());

// Reopens the month before `period` (the last closed one) when `period` is above 1; the opening rows of
// period 0 are never touched.
Outcome reopenMonth(Database& db, int period, int startPeriod, const QString& userNumber = QString());

} // namespace tavrin::Closing
