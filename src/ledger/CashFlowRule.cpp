#include "CashFlowRule.h"

namespace tavrin {

QString voucherAsksFlowItemsSql(const Dialect& d, const QString& line) {
    return QStringLiteral("exists (select 1 from 凭证 other where %1=%2 and other.凭证编号=%3.凭证编号 and "
                          "other.科目编码 not in (select 科目编码 from 科目 where 流量=1))")
        .arg(d.monthOf(QStringLiteral("other.入账日期")), d.monthOf(line + QStringLiteral(".入账日期")), line);
}

} // namespace tavrin
