#pragma once
// Conditions on the lines of 凭证, built one comparison at a time. Each comparison becomes a fragment: SQL
// with bound values over a field name taken only from the table's own field list, and the readable text the
// user sees after "查询条件：".
#include "shell/LoginContext.h"
#include "store/Database.h"
#include <QStringList>
#include <optional>

namespace tavrin {

enum class FieldClass { Text, Number, Date };

// A field of 凭证 as the dialog offers it, with the class that decides its operators and its value form.
struct QueryField {
    QString name;
    FieldClass fieldClass = FieldClass::Text;
};

// "期间": the month of 入账日期, offered before the fields of 凭证.
extern const QString kPeriodField;

// The fields of 凭证 in the table's own order (read from the table), each with its class.
QVector<QueryField> voucherQueryFields(const Database& db);
// The class of a name among the given fields; unknown names and "期间" are text.
FieldClass fieldClassOf(const QString& name, const QVector<QueryField>& fields);
QStringList operatorsFor(FieldClass c);

struct QueryFragment {
    QString field;
    QString text;
    QString sql;
    Params params;
    QVector<int> months = {}; // a 期间 fragment naming its months one by one: those months
};

struct FragmentResult {
    std::optional<QueryFragment> fragment;
    QString error; // why the value does not fit, when there is no fragment
};

// Builds one comparison. The field must be "期间" or one of the given fields, and the operator one offered
// for its class; the value is bound, never put into the SQL text.
FragmentResult buildFragment(const QString& field, const QString& op, const QString& value,
                             const QVector<QueryField>& fields, const Dialect& dialect);

// Joins fragments with " and " (the readable text) and "(...) and (...)" (the SQL).
QueryCondition joinFragments(const QVector<QueryFragment>& fragments);

} // namespace tavrin
