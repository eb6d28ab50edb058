#pragma once
// Month-end closing and reopening. Closing condenses the month's voucher lines into rows of 结账 tagged
// with the month; reopening deletes the rows of the last closed month. Both run in one immediate
// transaction and re-check the current period inside it, so two users can never close one month twice.
#include "platform/Outcome.h"
#include "store/Database.h"
#include <QVector>
#include <functional>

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

// The grouped select of one group over the month bound as its only parameter (used as the floor in the
// benchmark and to check the query plan).
QString groupSelectSql(const Database& db, const Group& g);
// The same select written straight into 结账; parameters: the month, twice.
QString groupInsertSql(const Database& db, const Group& g);
// Counts the month's lines, those without an audit mark and those the groups take in; parameter: the month.
QString monthCheckSql(const Database& db);

using Progress = std::function<void(int position)>;

// Only a user with right 审核 may close or reopen a month. The right is read from 用户 by the user's
// number, so a right lowered since the login counts at once.
Outcome checkRight(const Database& db, const QString& userNumber);

// Whether month `period` can be closed: every line audited, at least one line, and every line falling into
// one of the groups (a code stored as an empty text would fall into none and its money would be lost).
Outcome checkClosable(const Database& db, int period);

// Closes month `period`, which must still be the current period of the account set (derived from 结账
// inside the transaction). Either every group is written or nothing is.
Outcome closeMonth(Database& db, int period, int startPeriod, const Progress& progress = {});

// Reopens the month before `period` (the last closed one) when `period` is above 1; the opening rows of
// period 0 are never touched.
Outcome reopenMonth(Database& db, int period, int startPeriod);

} // namespace tavrin::Closing
