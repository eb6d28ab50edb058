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

Money depreciationCents(double yuan) {
    // Money's reading of a stored figure is exactly this rule (with the nudge that keeps 1.005 at 1.01).
    return Money::fromStored(yuan);
}

Money remainingDepreciation(const DepreciationInput& in) {
    return depreciationCents(in.grossValue.toStored() * (1 - in.salvageRate)) - in.depreciatedBefore;
}

Money periodDepreciation(const DepreciationInput& in) {
    const Money remaining = remainingDepreciation(in);
    if (!remaining.isPositive()) return Money();
    // What is left of the life in months or in workload. Zero or below means the life is used up: the
    // asset takes nothing more, and nothing is divided by it.
    const double left = in.life - in.usedBefore;
    if (!isPositive(left)) return Money();
    Money amount;
    switch (static_cast<DepreciationMethod>(in.method)) {
    case DepreciationMethod::StraightLine:
        amount = left <= 1 + kTolerance ? remaining : depreciationCents(remaining.toStored() / left);
        break;
    case DepreciationMethod::Workload:
        if (!isPositive(in.periodWorkload)) return Money();
        amount = in.periodWorkload >= left - kTolerance
                     ? remaining
                     : depreciationCents(remaining.toStored() * in.periodWorkload / left);
        break;
    default:
        return Money();
    }
    return std::min(amount, remaining);
}

} // namespace tavrin
