#pragma once
// The workloads of one period for the assets depreciated by workload: what each still has left before the
// period and what the period used. Loaded with one grouped query per source.
#include "platform/Outcome.h"
#include "store/Database.h"
#include <optional>

namespace tavrin {

struct AssetWorkload {
    int number = 0; // position in the asset list read by the search (skipped assets keep their numbers)
    QString code, name, unit, note;
    double quantity = 0;
    double total = 0;     // 总月份: the workload of the whole life
    int method = 2;
    std::optional<double> workload; // 月工作量 of the period: stored or typed; none when nothing yet
    double remaining = 0; // workload left before the period
    QString entryDate;    // stored entry date, "YYYY-MM-DD"; empty when none
};

struct WorkloadSheet {
    int period = 0;
    QVector<AssetWorkload> rows;
};

namespace WorkloadColumn {
enum { Number, Code, Name, Unit, Quantity, Total, Method, Note, Workload, Remaining, EntryDate, Count };
}

// Workload assets whose code or name contains the search text (all when empty), in code order. Assets
// whose workload is used up are left out, and so is an asset without an entry date in the month its first
// voucher line was booked (it takes no workload in that month).
WorkloadSheet loadWorkloads(const Database& db, int period, const QString& search = QString());

// Stores the period's workloads, one row per asset and period (0 where nothing was typed), only for the
// current period. Rows above a workload that exceeds what remains (or is negative) stay stored.
QVector<Outcome> saveWorkloads(Database& db, const WorkloadSheet& sheet, int currentPeriod);

} // namespace tavrin
