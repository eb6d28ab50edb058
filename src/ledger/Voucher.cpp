/*
 * Sums a voucher's line amounts exactly as Money, one total for debits and one for credits.
 */
#include "Voucher.h"

namespace tavrin {

Money Voucher::debitTotal() const {
    Money total;
    for (const LedgerLine& l : lines)
        total += l.debit;
    return total;
}

Money Voucher::creditTotal() const {
    Money total;
    for (const LedgerLine& l : lines)
        total += l.credit;
    return total;
}

} // namespace tavrin
