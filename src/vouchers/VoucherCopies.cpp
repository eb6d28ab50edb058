/*
 * Builds the lines of a reversal voucher, picks the date a new voucher gets in a chosen period,
 * and asks the change log whether a voucher was already reversed.
 */
#include "VoucherCopies.h"
#include "ledger/ChangeLog.h"
#include "platform/Amount.h"

namespace tavrin {

namespace {
// An amount or quantity text negated; text that is no number stays as it is, for the save to name.
QString negated(const QString& text) {
    // Blank text stays blank, so an empty side of a line never turns into a zero.
    if (text.trimmed().isEmpty()) return text;
    const ParsedMoney m = parseMoney(text);
    if (m.ok()) return amountText((-m.value).toStored());
    // Text that is not money is tried as a plain number before it is kept as typed.
    bool ok = false;
    const double v = parseAmountText(text, &ok);
    return ok ? numberText(-v) : text;
}
} // namespace

QString reversalSummary(int number, int month, const QString& original) {
    return QStringLiteral("冲销 %1 月 %2 号凭证: %3").arg(month).arg(number).arg(original);
}

QVector<VoucherLine> reversalLines(const QVector<VoucherLine>& lines, int number, int month) {
    QVector<VoucherLine> out;
    for (VoucherLine l : lines) {
        // Unfilled lines are dropped, so the reversal carries only lines that hold something.
        if (!l.isFilled()) continue;
        l.summary = reversalSummary(number, month, l.summary);
        l.debit = negated(l.debit);
        l.credit = negated(l.credit);
        l.aux[AuxStockIn] = negated(l.aux.value(AuxStockIn));
        l.aux[AuxStockOut] = negated(l.aux.value(AuxStockOut));
        out.append(l);
    }
    return out;
}

QDate dateInPeriod(const QDate& today, int year, int period) {
    // The period is clamped to 1..12; with today in March and period 5, the result is May's first
    // day.
    const QDate first(year, qBound(1, period, 12), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    return today < first ? first : today > last ? last : today;
}

bool isReversed(const Database& db, int number, int month) {
    return db.scalar(QStringLiteral("select count(*) from 操作日志 where 操作='冲销' and 说明=?"),
                     {reversalNote(number, month)})
               .toInt() > 0;
}

} // namespace tavrin
