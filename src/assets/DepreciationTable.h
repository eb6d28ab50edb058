#pragma once
// The depreciation table of one period: every asset with its gross value at the period, what was
// depreciated and used before it, this period's depreciation and what remains. Loaded with one grouped
// query per source (assets, voucher lines, stored depreciation, workloads), never one per asset.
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
    double grossValue = 0;     // 年初原值 + voucher lines up to the period (depreciation lines excepted)
    double depreciatedBefore = 0; // 年初折旧 + stored depreciation of earlier periods
    double life = 0;           // 总月份
    double salvageRate = 0;    // 残值率
    int method = 0;            // 折旧码
    double usedBefore = 0;     // months (straight line) or workload (workload) before the period
    double periodWorkload = 0; // 工作量 of the period
    std::optional<double> amount; // 本月折旧: stored, computed or typed; none when there is nothing yet

    DepreciationInput input() const;
    double remaining() const { return remainingDepreciation(input()); }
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

// The assets whose code or name contains the search text (all when empty), in code order.
DepreciationSheet loadDepreciation(const Database& db, int startYear, int period,
                                   const QString& search = QString());
// Fills the period's depreciation of every asset that is depreciated in it; the others keep theirs.
void computeDepreciation(DepreciationSheet& sheet);
// The rows as shown, with the total row ("合计": gross, depreciated before and this period summed).
ReportRows depreciationReport(const DepreciationSheet& sheet);

// Stores the period's depreciation, one row per asset and period, only for the current period. The
// rows above an amount that exceeds what remains (or is negative) stay stored; it and the rows below are
// not.
QVector<Outcome> saveDepreciation(Database& db, const DepreciationSheet& sheet, int currentPeriod);

// The expense account of the last depreciation voucher booked, else 5602 管理费用.
QString depreciationExpenseAccount(const Database& db);
// One credit line on 1602 累计折旧 per asset (with its code, also when its amount is 0) and the debit
// line on the expense account that balances them.
QVector<DraftLine> depreciationVoucher(const DepreciationSheet& sheet, const QString& expenseAccount);

// The stored depreciation of one asset, period by period in ascending order.
QVector<QPair<int, double>> depreciationHistory(const Database& db, const QString& assetCode);

} // namespace tavrin
