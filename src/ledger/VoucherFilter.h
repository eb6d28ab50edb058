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
    // The months the condition keeps to when it names them one by one (期间 equal to a month or in a list);
    // empty when it may hold lines of any month. A long book reads such a condition month by month.
    QVector<int> months = {};
    bool isEmpty() const { return sql.isEmpty(); }
    QString fieldList() const { return fields.join(QLatin1Char(',')); }
};

} // namespace tavrin
