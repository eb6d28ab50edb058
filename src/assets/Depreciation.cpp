#include "Depreciation.h"
#include "platform/Amount.h"

namespace tavrin {

YearMonth yearMonthOf(const QString& dateText) {
    const QString t = dateText.trimmed();
    bool ok = false;
    const int year = t.left(4).toInt(&ok);
    if (!ok || t.size() < 6) return {};
    // The month is the number the text holds after the year's separator: "03" or "3".
    int month = 0, i = 5, digits = 0;
    while (i < t.size() && digits < 2 && t.at(i).isDigit()) {
        month = month * 10 + t.at(i).digitValue();
        ++i;
        ++digits;
    }
    if (digits == 0) return {};
    return {year, month};
}

bool isDepreciatedIn(YearMonth entry, int startYear, int period) {
    return entry.isValid() && entry.index() < startYear * 12 + period;
}

int monthsBefore(YearMonth entry, int startYear, int period) {
    if (!entry.isValid()) return 0;
    return std::max(0, startYear * 12 + period - entry.index() - 1);
}

double remainingDepreciation(const DepreciationInput& in) {
    return round2(in.grossValue * (1 - in.salvageRate) - in.depreciatedBefore);
}

double periodDepreciation(const DepreciationInput& in) {
    const double remaining = remainingDepreciation(in);
    if (!isPositive(remaining)) return 0;
    // What is left of the life in months or in workload. Zero or below means the life is used up: the
    // asset takes nothing more, and nothing is divided by it.
    const double left = in.life - in.usedBefore;
    if (!isPositive(left)) return 0;
    double amount = 0;
    switch (static_cast<DepreciationMethod>(in.method)) {
    case DepreciationMethod::StraightLine:
        amount = left <= 1 + kTolerance ? remaining : round2(remaining / left);
        break;
    case DepreciationMethod::Workload:
        if (!isPositive(in.periodWorkload)) return 0;
        amount = in.periodWorkload >= left - kTolerance ? remaining
                                                        : round2(remaining * in.periodWorkload / left);
        break;
    default:
        return 0;
    }
    return std::min(amount, remaining);
}

} // namespace tavrin
