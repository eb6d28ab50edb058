#include "Amount.h"

namespace tavrin {

double round2(double v) {
    const double scaled = v * 100.0;
    const double nudge = scaled >= 0 ? 1e-7 : -1e-7;
    double r = std::round(scaled + nudge) / 100.0;
    if (r == 0.0) r = 0.0; // no "-0"
    return r;
}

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
    if (!isNonZero(v)) return QString();
    return QString::number(round2(v), 'f', 2);
}

QString capitalAmountText(double v) {
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString places[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QString groups[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万亿")};
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) return QString();
    long long cents = std::llround(std::fabs(round2(v)) * 100.0);
    const bool negative = v < 0 && cents > 0;
    const long long yuan = cents / 100;
    const int jiao = int(cents / 10 % 10);
    const int fen = int(cents % 10);

    QString out;
    // Digits from the highest: a run of zeros between two non-zero digits is read as one 零, zeros at the
    // end of the yuan part are not read, and each non-empty group of four digits gets its unit.
    const QString yuanDigits = QString::number(yuan);
    bool pendingZero = false;
    const int count = int(yuanDigits.size());
    for (int i = 0; i < count && yuan > 0; ++i) {
        const int position = count - 1 - i; // 0 for the ones
        const int d = yuanDigits.at(i).digitValue();
        if (d == 0) {
            pendingZero = true;
        } else {
            if (pendingZero) out += digits.at(0);
            out += digits.at(d);
            out += places[position % 4];
            pendingZero = false;
        }
        if (position % 4 == 0 && position > 0) {
            // The group's unit, when any digit of the group is non-zero.
            const long long group = (yuan / static_cast<long long>(std::pow(10, position))) % 10000;
            if (group != 0) out += groups[position / 4];
        }
    }
    if (yuan > 0) out += QStringLiteral("元");
    if (jiao == 0 && fen == 0) {
        if (yuan == 0) out = QStringLiteral("零元");
        out += QStringLiteral("整");
    } else {
        if (jiao > 0) out += digits.at(jiao) + QStringLiteral("角");
        if (fen > 0) {
            if (jiao == 0 && yuan > 0) out += digits.at(0);
            out += digits.at(fen) + QStringLiteral("分");
        }
    }
    return negative ? QStringLiteral("负") + out : out;
}

QString numberText(double v) {
    if (!std::isfinite(v)) return QStringLiteral("0");
    QString s = QString::number(v, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

} // namespace tavrin
