/*
 * Builds the cash-flow rule as a correlated EXISTS over the same voucher, matched by month and
 * number.
 */
#include "CashFlowRule.h"
#include "LedgerStore.h"

namespace tavrin {

QString voucherAsksFlowItemsSql(const Dialect& d, const QString& line) {
    return QStringLiteral("exists (select 1 from 凭证 other where %1=%2 and other.凭证编号=%3.凭证编号 and "
                          "other.科目编码 not in (select 科目编码 from 科目 where 流量=1))")
        .arg(voucherMonth(d, QStringLiteral("other")), voucherMonth(d, line), line);
}

} // namespace tavrin
