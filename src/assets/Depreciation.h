#pragma once
// The depreciation of one asset for one period, as plain arithmetic.
//
// What it guarantees: every amount in and out is Money (exact cents); rates, months and workloads stay plain
// numbers. Where an amount is computed from a rate or a share (the depreciable base, one period's part of
// the remainder) it is rounded to the cent once, half away from zero, as a Chinese bookkeeper rounds
// (depreciationCents); everything after that is exact, so the periods of a life add up to the depreciable
// base to the cent.
#include "ledger/Money.h"
#include <QString>

namespace tavrin {

// 折旧码 of an asset.
enum class DepreciationMethod { StraightLine = 1, Workload = 2 };

// Voucher lines on this account (and its sub-accounts) are the depreciation itself, not a change of the
// asset's gross value, although they carry the asset's code.
inline const QString kAccumulatedDepreciationAccount = QStringLiteral("1602");
// The expense a depreciation voucher is charged to when the user has never chosen one.
inline const QString kDefaultDepreciationExpenseAccount = QStringLiteral("5602");

// Year and month of an entry date as the user writes it: "2008-03-15" and "2008-3-15" both give 2008/3.
struct YearMonth {
    int year = 0;
    int month = 0;
    bool isValid() const { return year > 0 && month >= 1 && month <= 12; }
    int index() const { return year * 12 + month; }
};
YearMonth yearMonthOf(const QString& dateText);

// An asset is depreciated from the month after the one it entered the books in, and only once it has
// entered them (an asset booked after the period, or never booked, takes nothing).
bool isDepreciatedIn(YearMonth entry, int startYear, int period);
// Whole months of depreciation before the period; the month of entry is never counted.
int monthsBefore(YearMonth entry, int startYear, int period);

struct DepreciationInput {
    int method = 0;
    Money grossValue = {};
    double salvageRate = 0;
    Money depreciatedBefore = {};
    double life = 0;           // 总月份: months of life, or the total workload of the asset
    double usedBefore = 0;     // months, or workload, before the period
    double periodWorkload = 0; // workload method: this period's workload
};

// The one rounding of depreciation: yuan computed from a rate or a share, to the cent, half away from zero.
Money depreciationCents(double yuan);

// What is still to be depreciated before this period: gross × (1 − salvage rate), rounded to the cent,
// − depreciated before.
Money remainingDepreciation(const DepreciationInput& in);

// The period's depreciation. Straight line: the remainder over the remaining months; workload: the
// remainder times this period's share of the remaining workload. The last month (or the workload that uses
// the rest up) takes exactly what remains, so the asset ends at its salvage value to the cent. Nothing is
// left, a life already used up, no workload or an unknown method give 0; the result is never negative.
Money periodDepreciation(const DepreciationInput& in);

} // namespace tavrin
