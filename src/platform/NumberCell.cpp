/*
 * Reads a cell's text as a number under a rule and returns either the value or a short problem
 * text, which refusalText turns into a full refusal sentence. Full-width input is folded to ASCII
 * first, then the text must match a strict pattern before it is converted, and the range and
 * whole-number checks come last.
 */
#include "NumberCell.h"
#include <QRegularExpression>
#include <cmath>

namespace tavrin {

namespace {
QString halfWidth(const QString& text) {
    QString t;
    t.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // Shifts the full-width block onto ASCII 0x21–0x7E by a fixed offset: U+FF11 becomes '1'
        // and U+FF0C becomes ','.
        if (u >= 0xFF01 && u <= 0xFF5E)
            t += QChar(char16_t(u - 0xFF01 + 0x21));
        else if (u == 0x3000)
            t += QLatin1Char(' ');
        else
            t += ch;
    }
    return t.trimmed();
}
} // namespace

NumberCell NumberCell::read(const QString& text, NumberRule rule) {
    NumberCell cell;
    QString t = halfWidth(text);
    // An empty or all-blank cell is read as 0 and accepted.
    if (t.isEmpty()) {
        cell.ok = true;
        return cell;
    }
    bool percent = false;
    // A trailing percent sign counts only for rates; under the other rules "5%" fails the pattern.
    if (rule == NumberRule::Rate && t.endsWith(QLatin1Char('%'))) {
        percent = true;
        t.chop(1);
        t = t.trimmed();
    }
    // Digits with thousands in groups of three or none at all, an optional fraction; no exponent, no
    // words, no units.
    static const QRegularExpression plain(
        QStringLiteral("^[+-]?(\\d+|\\d{1,3}(,\\d{3})+)?(\\.\\d*)?$"));
    // The pattern alone also accepts "", "+" or ".", because every part of it is optional, so at
    // least one digit is required as well.
    const bool digits = plain.match(t).hasMatch() && t.contains(QRegularExpression(QStringLiteral("\\d")));
    if (!digits) {
        cell.problem = QStringLiteral("不是数字");
        return cell;
    }
    // Group commas are dropped before conversion: "12,000.50" becomes 12000.5.
    double v = QString(t).remove(QLatin1Char(',')).toDouble(&cell.ok);
    if (!cell.ok || !std::isfinite(v)) {
        cell.ok = false;
        cell.problem = QStringLiteral("不是数字");
        return cell;
    }
    // "5%" becomes 0.05 here, before the 0–1 range check.
    if (percent) v /= 100.0;
    if (rule == NumberRule::Whole && v != std::trunc(v)) {
        cell.ok = false;
        cell.problem = QStringLiteral("应为整数");
        return cell;
    }
    if (rule == NumberRule::Rate && (v < 0 || v > 1)) {
        cell.ok = false;
        cell.problem = QStringLiteral("应在0到1之间（5%即0.05）");
        return cell;
    }
    // Turns -0 (from "-0" or "-0.0") into 0.
    cell.value = v == 0 ? 0.0 : v; // no "-0"
    return cell;
}

QString NumberCell::refusalText(int row, const QString& column) const {
    // For row 3, "残值率" and the problem "应为整数": "第3行的“残值率”应为整数，保存失败".
    return QStringLiteral("第%1行的“%2”%3，保存失败").arg(row).arg(column, problem);
}

} // namespace tavrin
