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
#include <QHash>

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

// An asset as the next year's register opens with it: its gross value and accumulated depreciation as the
// old year ends (the register's opening values plus the year's lines by asset code: on 1602 its
// depreciation, elsewhere its gross value; books that never put an asset's code on 1602 take the
// depreciation table's year instead), its entry date (the first voucher's when it was booked during the
// year), its workload, and whether it was disposed of. The amounts are Money, each read from its stored
// figures by rounding to the cent; the workload stays a plain number.
struct CarriedAsset {
    QString entryDate;
    Money gross = {}, depreciation = {};
    double workload = 0;
    bool disposed = false;
};
QHash<QString, CarriedAsset> carriedAssets(const Database& old);
// Puts an asset's carried values into its row of 资产 (columns as listed); false when the asset is not
// carried at all (disposed of, and its disposal completed in the books).
bool carryAssetRow(const QHash<QString, CarriedAsset>& assets, const QStringList& columns, QVector<QVariant>& row);

// Creates the next year's set. Refused unless the year is closed and the user (by number) holds 审核, and
// when the target name or file exists. The new file is written whole under a temporary name and renamed
// when complete; the registry row is added only after, so a crash leaves no set or a whole one.
Outcome carryForward(Registry& registry, const Database& old, const LoginContext& login,
                     const CarryForwardTarget& target, Progress& progress);

// The registered set that continues this one into the next year: the same company and code length, one year
// later (of several, the one under the proposed names). None when the year was never carried forward.
std::optional<AccountSetEntry> nextYearSet(const Registry& registry, const AccountSetEntry& old);

// 重新结转期初: rewrites the next year's opening rows from the old year's closing, in one transaction: the
// opening balances (结账 period 0), each asset's opening values (added when missing, taken out when disposed
// of and unused there), and the accounts and projects they need. Refused unless the old year is closed and
// the user holds 审核, and when the next year has closed a month (its books already stand on the old openings).
Outcome recarryOpening(Registry& registry, const Database& old, const LoginContext& login, const AccountSetEntry& next);

// A carry-forward stopped after the new file was complete but before it was listed leaves a whole set file that
// no registry row names: true when the target names such a file and no set of that name exists.
bool isInterruptedCarryForward(const Registry& registry, const CarryForwardTarget& target);
// Lists that file as the next year's set, as the carry-forward's last step would have.
Outcome registerCarriedSet(Registry& registry, const LoginContext& login, const CarryForwardTarget& target);

} // namespace tavrin::YearEnd
