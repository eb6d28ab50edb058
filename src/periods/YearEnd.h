#pragma once
// The year end. An account set holds one calendar year: once December is closed the year is closed and its
// books are read-only (reopening December makes them writable again). 年度结转 then starts the next year as
// a new account set: the master data and settings are copied, and the old year's closing balances become
// the new year's opening rows, with the year's profit moved into 利润分配.
#include "ledger/MonthClosing.h"
#include "platform/Outcome.h"
#include "platform/Progress.h"
#include "shell/YearState.h"
#include "store/Registry.h"

namespace tavrin {
struct LoginContext;
}

namespace tavrin::YearEnd {

using tavrin::isYearClosed;
inline Outcome refuseIfClosed(int currentPeriod) { return refuseIfYearClosed(currentPeriod); }

// What closing December should warn about: revenue and expense accounts that still carry a balance (the
// profit has not been transferred to 本年利润). Empty when there is nothing to warn of. The period's own
// lines count, as they will be closed with it.
QStringList untransferredProfitAccounts(const Database& db, int codeLength);

struct CarryForwardTarget {
    QString name;         // 账套名称 of the new set
    QString databaseName; // 数据库名称 of the new set
};
// The names proposed for the next year's set: the year in the old names replaced by the next one, or the
// next year appended when the names hold no year.
CarryForwardTarget proposeTarget(const AccountSetEntry& old);

// The accounts that receive the year's profit in the new set: 利润分配's sub-account named 未分配利润 when
// the chart has one, else 利润分配 itself.
QString retainedEarningsAccount(const Database& db, int codeLength);

// The opening row of one combination in the new year: its net balance as a debit or a credit total. The
// ledger writes these rows (writeOpeningRows).
using OpeningRow = tavrin::OpeningRow;
// The closing balances of the old year (opening rows plus every closed month) per account, asset and
// project combination; revenue and expense accounts and 本年利润 are carried to the retained-earnings
// account instead, so the new year opens balanced with its profit accounts at zero.
QVector<OpeningRow> carriedBalances(const Database& old, int codeLength);

// Creates the next year's set. Refused unless the year is closed and the user (by number) holds 审核, and
// when the target name or file exists. The new file is written whole under a temporary name and renamed
// when complete; the registry row is added only after, so a crash leaves no set or a whole one.
Outcome carryForward(Registry& registry, const Database& old, const LoginContext& login,
                     const CarryForwardTarget& target, Progress& progress);

} // namespace tavrin::YearEnd
