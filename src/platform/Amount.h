#pragma once
// The one place where amounts are compared, rounded and turned into text.
#include <QString>
#include <cmath>

namespace tavrin {

constexpr double kTolerance = 1e-7;

inline bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= kTolerance; }
inline bool isNonZero(double v) { return std::fabs(v) > kTolerance; }
inline bool isPositive(double v) { return v > kTolerance; }

// Rounds half away from zero to two decimals. The nudge keeps 1.005 (stored as 1.00499999...) at 1.01,
// which is what a bookkeeper who typed 1.005 expects.
double round2(double v);

// Truncation toward zero, as every float-to-integer conversion of the books does.
inline int truncateToInt(double v) { return static_cast<int>(std::trunc(v)); }

// "1,200,000.5": thousands separated by ",", decimals without trailing zeros. The value is rounded to the cent
// first, so two sums that agree to the cent always give the same text.
QString amountText(double v);

// Removes every "," and blanks and reads the rest (full-width digits, "，" and "．" as their ASCII forms); an empty or unreadable text is 0 (ok tells which).
double parseAmountText(const QString& text, bool* ok = nullptr);

// Books, statements and tables: thousands separated by ",", exactly two decimals ("1,234.50", "-0.30").
QString reportAmountText(double v);

// Printed vouchers: exactly two decimals, and nothing at all for a zero amount.
QString printAmountText(double v);

// Plain decimal text of a number for grid cells ("12.5", "3", "-0.25"), without exponent notation.
QString numberText(double v);

} // namespace tavrin
