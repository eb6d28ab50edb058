#pragma once
// The depreciation table of one period: every asset with its gross value at the period, what was
// depreciated and used before it, this period's depreciation and what remains. Loaded with one grouped
// query per source (assets, voucher lines, stored depreciation, workloads), never one per asset.
//
// What it guarantees: the amounts of a row (gross value, depreciation before and of the period, what
// remains) are Money, read from the stored figures by rounding to the cent; totals, checks and the
// vouchers proposed from them are exact, so the voucher's debit equals the sum of its credits.
#include "Depreciation.h"
#include "platform/Outcome.h"
#include "platform/ReportRows.h"
#include "store/Database.h"
#include "vouchers/DraftVoucher.h"
#include <QPair>
#include <optional>

namespace tavrin {

struct AssetDepreciation {
    QString code, name, unit, note;
    double quantity = 0;
    QString entryDate;         // "YYYY-MM-DD": the stored entry date, else the first voucher date; empty: never booked
    Money grossValue = {};        // 年初原值 + voucher lines up to the period (depreciation lines excepted)
    Money depreciatedBefore = {}; // 年初折旧 + stored depreciation of earlier periods
    double life = 0;           // 总月份
    double salvageRate = 0;    // 残值率
    int method = 0;            // 折旧码
    double usedBefore = 0;     // months (straight line) or workload (workload) before the period
    double periodWorkload = 0; // 工作量 of the period
    std::optional<Money> amount; // 本月折旧: stored, computed or typed; none when there is nothing yet
    std::optional<int> disposedIn; // 处置期间: the month it was disposed of (清理), 0 for a year before

    bool isDisposedIn(int period) const { return disposedIn && *disposedIn == period; }

    DepreciationInput input() const;
    Money remaining() const { return remainingDepreciation(input()); }
};

struct DepreciationSheet {
    int startYear = 0;
    int period = 0;
    QVector<AssetDepreciation> rows;
};

// Columns of the table (and of the grid that shows it).
namespace DepreciationColumn {
enum {
    Number, Code, Name, Unit, Quantity, EntryDate, Gross, DepreciatedBefore, Life, SalvageRate, Method, Note,
    UsedBefore, Amount, Remaining, Count
};
}

// The assets whose code or name contains the search text (all when empty), in code order. An asset
// disposed of in an earlier month is gone from the books and left out; in the month of its disposal it is
// still depreciated, on its gross value at the start of that month (before the disposal voucher took it
// out).
DepreciationSheet loadDepreciation(const Database& db, int startYear, int period,
                                   const QString& search = QString());
// Fills the period's depreciation of every asset that is depreciated in it; the others keep theirs.
void computeDepreciation(DepreciationSheet& sheet);
// The rows as shown, with the total row ("合计": gross, depreciated before and this period summed).
ReportRows depreciationReport(const DepreciationSheet& sheet);

// Stores the period's depreciation, one row per asset and period, only for the current period. The
// rows above an amount that exceeds what remains (or is negative) stay stored; it and the rows below are
// not, and the refusal names the asset and why.
QVector<Outcome> saveDepreciation(Database& db, const DepreciationSheet& sheet, int currentPeriod);

// What stops an asset's row from being stored: its depreciation negative, more than remains, or a gross
// value that fell below what was depreciated (a disposal booked without marking the asset). Success when
// the row may be stored.
Outcome checkDepreciationRow(const AssetDepreciation& a);

// The expense account of the last depreciation voucher booked, else 5602 管理费用.
QString depreciationExpenseAccount(const Database& db);
// One credit line on 1602 累计折旧 per asset with depreciation this period (with its code; an asset with
// none is left out, so the voucher saves as proposed) and the debit line on the expense account that
// balances them. Empty when no asset has any depreciation.
QVector<DraftLine> depreciationVoucher(const DepreciationSheet& sheet, const QString& expenseAccount);

// The clearing account a disposed asset goes to.
inline const QString kDisposalAccount = QStringLiteral("1606");
inline const QString kFixedAssetAccount = QStringLiteral("1601");

// Marks the asset disposed of (清理) in the current period: this month it is still depreciated, from the
// next month on it is not and is left out of the table. Refused in a closed year, for another period, and
// for an asset already disposed of.
Outcome disposeAsset(Database& db, const QString& code, int period, int currentPeriod);
// Takes the mark back while its month is still open.
Outcome cancelDisposal(Database& db, const QString& code, int currentPeriod);
// The disposal voucher proposed for the user to complete (proceeds, costs, the gain or loss): the net
// value to 1606 固定资产清理, the accumulated depreciation (this month's included) off 1602 and the gross
// value off 1601, both with the asset's code.
QVector<DraftLine> disposalVoucher(const AssetDepreciation& asset);

// The stored depreciation of one asset, period by period in ascending order.
QVector<QPair<int, Money>> depreciationHistory(const Database& db, const QString& assetCode);

} // namespace tavrin
