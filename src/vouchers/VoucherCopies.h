#pragma once
// New vouchers made from a shown one: a copy (the same lines, to be changed and saved as a new voucher) and
// a reversal (红字冲销: the same lines with every amount and quantity negated). Both are lines only; the window
// shows them as an unsaved voucher of the current period, and the user saves it.
#include "VoucherBook.h"

namespace tavrin {

// The summary of a reversal line of voucher `number` of `month`.
QString reversalSummary(int number, int month, const QString& original);

// The reversal of the lines of voucher `number` of `month`: accounts, codes and invoice marks as they are;
// debit stays debit and credit stays credit, each negated, and so are the quantities.
QVector<VoucherLine> reversalLines(const QVector<VoucherLine>& lines, int number, int month);

// The date of a voucher made now in `period` of `year`: today when today lies in that month, otherwise the
// month's day nearest to today (its first day for a month still to come, its last for one gone by).
QDate dateInPeriod(const QDate& today, int year, int period);

// Whether the trail of changes records a reversal of the voucher already.
bool isReversed(const Database& db, int number, int month);

} // namespace tavrin
