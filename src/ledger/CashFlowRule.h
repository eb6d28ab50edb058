#pragma once
// Which lines ask for a cash-flow item. Money moved between cash accounts (提取备用金, a deposit, a transfer
// between banks) neither comes in nor goes out: the cash lines of a voucher ask for an item only when the
// voucher also has a line off the cash accounts. The voucher window, the cash-flow detail and the checks
// before closing all keep to this one rule.
#include "store/Dialect.h"
#include <QString>

namespace tavrin {

inline bool voucherAsksFlowItems(int linesOffCash) { return linesOffCash > 0; }

// The rule as an SQL condition on a line of 凭证 named `line`: its voucher (number and month) has a line
// whose account is not a cash account.
QString voucherAsksFlowItemsSql(const Dialect& d, const QString& line);

} // namespace tavrin
