#pragma once
// VoucherFilter: a condition on the lines of 凭证 as the query dialog builds it, handed on by value.
//
// What it guarantees: the SQL fragment names only whitelisted fields of 凭证 and carries every value as a
// bound parameter; the text is what the user reads after "查询条件：". An empty filter matches no query at all
// (the windows show a hint instead of every line).
#include "store/Database.h"
#include <QStringList>

namespace tavrin {

struct VoucherFilter {
    QString text;   // what the user reads after "查询条件："
    QString sql;    // e.g. "凭证编号 = ? and 科目编码 like ?"; empty: no condition
    Params params;
    QStringList fields; // the fields compared, in the order the user added them
    bool isEmpty() const { return sql.isEmpty(); }
    QString fieldList() const { return fields.join(QLatin1Char(',')); }
};

} // namespace tavrin
