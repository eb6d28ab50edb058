#include "Money.h"
#include <QStringList>
#include <cmath>
#include <limits>

namespace tavrin {

BalanceSide sideOfCategory(const QString& category) {
    static const QStringList debit = {QStringLiteral("资产"), QStringLiteral("成本"), QStringLiteral("损益")};
    static const QStringList credit = {QStringLiteral("负债"), QStringLiteral("权益"), QStringLiteral("收入")};
    if (debit.contains(category)) return BalanceSide::Debit;
    if (credit.contains(category)) return BalanceSide::Credit;
    return BalanceSide::None;
}

Money Money::fromStored(double value) {
    if (!std::isfinite(value)) return Money();
    // The same nudge as round2: a stored 1.005 is 1.00499999..., and the bookkeeper typed 1.005.
    const double scaled = value * 100.0;
    const double rounded = std::round(scaled + (scaled >= 0 ? 1e-7 : -1e-7));
    constexpr double limit = 9.2e18;
    if (rounded >= limit) return Money(std::numeric_limits<qint64>::max());
    if (rounded <= -limit) return Money(-std::numeric_limits<qint64>::max());
    return Money(qint64(rounded));
}

namespace {

// The parser's reason for text that is no amount at all, which a refusal words as "不是数字".
QString unreadableReason() { return QStringLiteral("不是金额"); }

QString groupThousands(const QString& digits) {
    QString out;
    const int n = int(digits.size());
    out.reserve(n + n / 3);
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// "1234.50" from cents, with the yuan grouped by three when asked.
QString fixedText(qint64 cents, bool grouped) {
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    const QString yuan = QString::number(magnitude / 100);
    const quint64 fraction = magnitude % 100;
    QString text = grouped ? groupThousands(yuan) : yuan;
    text += QLatin1Char('.');
    text += QLatin1Char(char('0' + fraction / 10));
    text += QLatin1Char(char('0' + fraction % 10));
    if (cents < 0) text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace

QString Money::gridText() const { return m_cents == 0 ? QString() : fixedText(m_cents, true); }

QString Money::reportText() const { return fixedText(m_cents, true); }

QString Money::printText() const { return m_cents == 0 ? QString() : fixedText(m_cents, false); }

Money::LedgerText Money::ledgerText(BalanceSide side) const {
    if (side == BalanceSide::None) return {};
    if (m_cents == 0) return {QStringLiteral("平"), fixedText(0, true)};
    const bool debit = (side == BalanceSide::Debit) == (m_cents > 0);
    return {debit ? QStringLiteral("借") : QStringLiteral("贷"), fixedText(abs().m_cents, true)};
}

QString Money::capitalText() const {
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString places[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    const qint64 cents = abs().m_cents;
    if (cents >= 100'000'000'000'000'000LL || cents < 0) return QString();
    const bool negative = m_cents < 0;
    const qint64 yuan = cents / 100;
    const int jiao = int(cents / 10 % 10);
    const int fen = int(cents % 10);

    QString out;
    // Digits from the highest: a run of zeros between two non-zero digits is read as one 零, zeros at the
    // end of the yuan part are not read. 亿 closes everything from 亿 up, and 万 closes a non-empty group of
    // four below 亿 and above it alike, so 1,2000,0000,0000 reads 壹万贰仟亿 (never 壹万亿贰仟亿).
    const QString yuanDigits = QString::number(yuan);
    bool pendingZero = false;
    const int count = int(yuanDigits.size());
    qint64 power = 1; // 10^position
    for (int i = 1; i < count; ++i)
        power *= 10;
    for (int i = 0; i < count && yuan > 0; ++i, power /= 10) {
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
        if (position == 8) out += QStringLiteral("亿");
        else if (position % 8 == 4 && (yuan / power) % 10000 != 0) out += QStringLiteral("万");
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

ParsedMoney parseMoney(const QString& text) {
    ParsedMoney result;
    // A Chinese input method in full-width mode types "１２，３４５．６": read it as the same text.
    QString t;
    t.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            t += QChar(u'0' + (u - 0xFF10));
        else if (u == 0xFF0E || u == 0x3002) // "．" and the ideographic full stop an input method may give
            t += QLatin1Char('.');
        else if (u == 0xFF0C)
            t += QLatin1Char(',');
        else if (u == 0xFF0D || u == 0x2212)
            t += QLatin1Char('-');
        else if (u == 0xFF0B)
            t += QLatin1Char('+');
        else if (u == 0x3000)
            t += QLatin1Char(' ');
        else
            t += ch;
    }
    t = t.trimmed();
    if (t.isEmpty()) {
        result.empty = true;
        return result;
    }
    auto refuse = [&](const QString& why) {
        result.refusal = why;
        return result;
    };
    const QString unreadable = unreadableReason();

    int i = 0;
    const int n = int(t.size());
    bool negative = false;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        negative = t.at(0) == QLatin1Char('-');
        i = 1;
    }
    // The yuan part: digits, with "," allowed only between groups of exactly three.
    QString yuan;
    int groupLength = 0;
    bool grouped = false;
    for (; i < n && t.at(i) != QLatin1Char('.'); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            yuan += c;
            ++groupLength;
        } else if (c == QLatin1Char(',')) {
            if (yuan.isEmpty() || (grouped ? groupLength != 3 : groupLength > 3))
                return refuse(QStringLiteral("千位分隔符“,”须每三位一组"));
            grouped = true;
            groupLength = 0;
        } else {
            return refuse(unreadable);
        }
    }
    if (grouped && groupLength != 3) return refuse(QStringLiteral("千位分隔符“,”须每三位一组"));
    // The decimals: digits only; beyond the second only zeros, which change nothing.
    QString decimals;
    const bool hasPoint = i < n;
    if (hasPoint) {
        for (++i; i < n; ++i) {
            const QChar c = t.at(i);
            if (c == QLatin1Char(','))
                return refuse(QStringLiteral("千位分隔符“,”须每三位一组"));
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return refuse(unreadable);
            decimals += c;
        }
    }
    if (yuan.isEmpty() && decimals.isEmpty()) return refuse(unreadable);
    while (decimals.size() > 2 && decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
    if (decimals.size() > 2) return refuse(QStringLiteral("金额最多两位小数"));

    // Leading zeros say nothing; past 13 digits of yuan the amount is over the limit anyway.
    int first = 0;
    while (first < yuan.size() - 1 && yuan.at(first) == QLatin1Char('0')) ++first;
    yuan = yuan.mid(first);
    const QString tooLarge = QStringLiteral("金额须小于10万亿");
    if (yuan.size() > 13) return refuse(tooLarge);
    qint64 cents = 0;
    for (QChar c : yuan) cents = cents * 10 + (c.unicode() - u'0');
    cents *= 100;
    decimals = decimals.leftJustified(2, QLatin1Char('0'));
    cents += (decimals.at(0).unicode() - u'0') * 10 + (decimals.at(1).unicode() - u'0');
    if (cents >= kMoneyLimitCents) return refuse(tooLarge);
    result.value = Money::fromCents(negative ? -cents : cents);
    return result;
}

QString shownAmount(const QString& typed) {
    if (typed.trimmed().isEmpty()) return QString();
    // Only what the parser reads exactly is rewritten; "1.234" stays as typed for the save to refuse.
    const ParsedMoney m = parseMoney(typed);
    return m.ok() ? m.value.gridText() : typed;
}

QString amountRefusalText(int line, const QString& column, const QString& typed, const ParsedMoney& refused) {
    if (refused.refusal == unreadableReason())
        return QStringLiteral("第%1行的%2“%3”不是数字,保存失败").arg(line).arg(column, typed);
    return QStringLiteral("第%1行的%2“%3”有误:%4,保存失败").arg(line).arg(column, typed, refused.refusal);
}

} // namespace tavrin
