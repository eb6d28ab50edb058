/*
 * Rounding and text forms of amounts. round2 rounds to the cent, and reportAmountText and
 * amountText build on it, grouping the integer digits with groupThousands and adding the sign
 * afterwards. parseAmountText reads typed text back, folding full-width characters to ASCII.
 * printAmountText and numberText format for printed vouchers and grid cells.
 */
#include "Amount.h"

namespace tavrin {

double round2(double v) {
    const double scaled = v * 100.0;
    // Example: -2.345 scales to about -234.5, and the -1e-7 nudge tips any stored shortfall past
    // the half, so std::round gives -235 and the result is -2.35.
    const double nudge = scaled >= 0 ? 1e-7 : -1e-7;
    double r = std::round(scaled + nudge) / 100.0;
    // A small negative such as -0.001 rounds to -0.0, which compares equal to 0.0 and is replaced
    // here.
    if (r == 0.0) r = 0.0; // no "-0"
    return r;
}

// Takes digits only. A comma goes before each position whose remaining count is a multiple of
// three: for "1234567", n=7 gives commas before i=1 and i=4, producing "1,234,567".
static QString groupThousands(const QString& digits) {
    QString out;
    const int n = digits.size();
    out.reserve(n + n / 3);
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

QString reportAmountText(double v) {
    double r = round2(v);
    if (r == 0) r = 0; // no "-0.00"
    const QString fixed = QString::number(std::fabs(r), 'f', 2);
    const int dot = fixed.indexOf(QLatin1Char('.'));
    QString text = groupThousands(fixed.left(dot)) + fixed.mid(dot);
    // The sign is added after grouping the absolute value: -1234.5 becomes "1,234.50", then
    // "-1,234.50".
    if (r < 0) text.prepend(QLatin1Char('-'));
    return text;
}

QString amountText(double v) {
    const double r = round2(v);
    QString fixed = QString::number(std::fabs(r), 'f', 2);
    const int dot = fixed.indexOf(QLatin1Char('.'));
    QString intPart = fixed.left(dot);
    QString frac = fixed.mid(dot + 1);
    while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    QString text = groupThousands(intPart);
    if (!frac.isEmpty()) text += QLatin1Char('.') + frac;
    if (r < 0) text.prepend(QLatin1Char('-'));
    return text;
}

double parseAmountText(const QString& text, bool* ok) {
    // A Chinese input method in full-width mode types "１２，３４５．６": read it as the same number.
    QString t;
    t.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            t += QChar(u'0' + (u - 0xFF10));
        else if (u == 0xFF0E)
            t += QLatin1Char('.');
        else if (u == 0xFF0D)
            t += QLatin1Char('-');
        else if (u == 0xFF0B)
            t += QLatin1Char('+');
        else if (u == 0x3000)
            t += QLatin1Char(' ');
        else if (u != 0xFF0C && u != u',')
            t += ch;
    }
    t = t.trimmed();
    if (t.isEmpty()) {
        if (ok) *ok = true;
        return 0.0;
    }
    bool good = false;
    const double v = t.toDouble(&good);
    if (ok) *ok = good && std::isfinite(v);
    return good && std::isfinite(v) ? v : 0.0;
}

QString printAmountText(double v) {
    // Anything within 1e-7 of zero prints as empty text. There is no grouping here: 1234.5 gives
    // "1234.50".
    if (!isNonZero(v)) return QString();
    return QString::number(round2(v), 'f', 2);
}

QString numberText(double v) {
    if (!std::isfinite(v)) return QStringLiteral("0");
    // Ten fixed decimals avoid exponent notation. Then 12.5 gives "12.5000000000", trimmed to
    // "12.5", and 3 gives "3.", trimmed to "3".
    QString s = QString::number(v, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    // A tiny negative such as -1e-12 trims to "-0" and is shown as "0".
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

} // namespace tavrin
