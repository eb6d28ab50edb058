/*
 * Turns the user's field, operator and value choices into query fragments and joins them into one
 * voucher condition. Each fragment holds a readable text, SQL with ? marks, the bound values in
 * mark order and, for 期间, the months it names. voucherQueryFields classifies the columns of 凭证 as
 * text, number or date, and operatorsFor gives the operators each class offers. buildFragment
 * checks a choice against those lists and hands it to the period, date, number or text builder.
 * joinFragments ANDs the fragments and intersects their named months, which decide whether the
 * journal is read month by month.
 */
#include "QueryBuilder.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "store/Dialect.h"
#include <QDate>
#include <QRegularExpression>
#include <algorithm>

namespace tavrin {

// 期间 is no column of 凭证; buildFragment accepts it by name and builds it from the month of 入账日期.
const QString kPeriodField = QStringLiteral("期间");

namespace {
const QStringList kComparisons = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                  QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
const QString kContains = QStringLiteral("包含");
const QString kStartsWith = QStringLiteral("起始于");
const QString kEndsWith = QStringLiteral("结束于");

// Dates the user types as 2010-1-12 (or 2010-01-12); the stored form is ISO text.
QDate parseDate(const QString& v) {
    // A day the calendar lacks, as 2010-2-30, matches the pattern but gives an invalid date, which
    // the callers reject.
    const auto m = QRegularExpression(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s*$")).match(v);
    if (!m.hasMatch()) return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// No zero padding: 2010-01-05 is shown as 2010-1-5.
QString shortDate(const QDate& d) {
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}


// Surrounding spaces are allowed; anything other than a whole number from 1 to 12 is refused.
std::optional<int> parseMonth(const QString& v) {
    bool ok = false;
    const int m = v.trimmed().toInt(&ok);
    if (!ok || m < 1 || m > 12) return std::nullopt;
    return m;
}

FragmentResult failure(const QString& why) {
    return {std::nullopt, why};
}

// The shown text uses month(入账日期), while the SQL uses the dialect's own month expression with the
// value bound.
FragmentResult periodFragment(const Dialect& dialect, const QString& op, const QString& v) {
    const QString month = voucherMonth(dialect);
    const QString shown = QStringLiteral("month(入账日期)");
    const QString badMonth = QStringLiteral("期间应为1到12的月份");
    if (op == kContains) {
        // A list of months and ranges: "1,3,5" or "1-3".
        QVector<int> months;
        // Items are separated by ASCII or full-width commas, 、 or spaces. For example "1-3,5 3"
        // gives months 1, 2, 3, 5: the repeated 3 is dropped, and the order is first seen.
        const QStringList parts =
            v.split(QRegularExpression(QStringLiteral("[,，、\\s]+")), Qt::SkipEmptyParts);
        for (const QString& p : parts) {
            // A reversed range such as "3-1", or an item with two dashes such as "1-2-3", fails.
            const QStringList range = p.split(QLatin1Char('-'));
            if (range.size() == 1) {
                const auto m = parseMonth(range.first());
                if (!m) return failure(badMonth);
                if (!months.contains(*m)) months << *m;
            } else if (range.size() == 2) {
                const auto a = parseMonth(range.at(0));
                const auto b = parseMonth(range.at(1));
                if (!a || !b || *a > *b) return failure(badMonth);
                for (int m = *a; m <= *b; ++m)
                    if (!months.contains(m)) months << m;
            } else {
                return failure(badMonth);
            }
        }
        // A value made only of separators, such as ", ,", names no month and fails.
        if (months.isEmpty()) return failure(badMonth);
        QStringList marks, shownMonths;
        Params params;
        for (int m : months) {
            marks << QStringLiteral("?");
            shownMonths << QString::number(m);
            params << m;
        }
        return {QueryFragment{kPeriodField,
                              shown + QStringLiteral(" in (") + shownMonths.join(QLatin1Char(',')) + ")",
                              month + QStringLiteral(" in (") + marks.join(QLatin1Char(',')) + ")", params, months},
                {}};
    }
    const auto m = parseMonth(v);
    if (!m) return failure(badMonth);
    // From / to a month: the period range a bookkeeper means by "starts at" and "ends at".
    QString sqlOp = op;
    if (op == kStartsWith) sqlOp = QStringLiteral(">=");
    if (op == kEndsWith) sqlOp = QStringLiteral("<=");
    QVector<int> months;
    if (sqlOp == QLatin1String("=")) months << *m;
    return {QueryFragment{kPeriodField, shown + sqlOp + QString::number(*m), month + sqlOp + QStringLiteral("?"),
                          {*m}, months},
            {}};
}

FragmentResult dateFragment(const Dialect&, const QString& f, const QString& op, const QString& v) {
    // 2010 spans 2010-01-01 to 2010-12-31; 2010-2 spans 2010-02-01 to 2010-02-28, the last day
    // being the next month's first minus one; 2010-2-5 is that day alone.
    if (op == kContains) {
        // A year, a month or a day: every date inside it.
        const auto m =
            QRegularExpression(QStringLiteral("^\\s*(\\d{4})(?:-(\\d{1,2})(?:-(\\d{1,2}))?)?\\s*$")).match(v);
        if (!m.hasMatch()) return failure(QStringLiteral("日期输入格式为 2010-1-12、2010-1 或 2010"));
        const int y = m.captured(1).toInt();
        QDate from, to;
        if (m.captured(2).isEmpty()) {
            from = QDate(y, 1, 1);
            to = QDate(y, 12, 31);
        } else if (m.captured(3).isEmpty()) {
            from = QDate(y, m.captured(2).toInt(), 1);
            // A month such as 13 makes from invalid, and the guard keeps addMonths off an invalid
            // date.
            to = from.isValid() ? from.addMonths(1).addDays(-1) : QDate();
        } else {
            from = to = QDate(y, m.captured(2).toInt(), m.captured(3).toInt());
        }
        if (!from.isValid() || !to.isValid())
            return failure(QStringLiteral("日期输入格式为 2010-1-12、2010-1 或 2010"));
        return {QueryFragment{f,
                              f + QStringLiteral(" between #") + shortDate(from) + "# and #" + shortDate(to) +
                                  "#",
                              f + QStringLiteral(" between ? and ?"),
                              {Dialect::dateValue(from), Dialect::dateValue(to)}},
                {}};
    }
    const QDate d = parseDate(v);
    if (!d.isValid()) return failure(QStringLiteral("日期输入格式为 2010-1-12"));
    // The shown text keeps the trimmed typed form, while the bound value comes from the parsed
    // date.
    return {QueryFragment{
                f, f + op + "#" + v.trimmed() + "#", f + op + QStringLiteral("?"), {Dialect::dateValue(d)}},
            {}};
}

FragmentResult numberFragment(const Dialect& dialect, const QString& f, const QString& op, const QString& v) {
    // The number column is cast to text so a digit run can match anywhere in it.
    if (op == kContains)
        return {QueryFragment{f,
                              f + QStringLiteral(" like '%") + v + "%'",
                              dialect.containsCondition(QStringLiteral("cast(%1 as text)").arg(f)),
                              {Dialect::containsPattern(v)}},
                {}};
    bool ok = false;
    const double n = parseAmountText(v, &ok);
    // An empty or blank value is refused even if the parser would accept it; the value is bound as
    // a double.
    if (!ok || v.trimmed().isEmpty()) return failure(QStringLiteral("请输入数字"));
    return {QueryFragment{f, f + op + v.trimmed(), f + op + QStringLiteral("?"), {n}}, {}};
}

FragmentResult textFragment(const Dialect& dialect, const QString& f, const QString& op, const QString& v) {
    if (op == kContains)
        return {QueryFragment{f,
                              f + QStringLiteral(" like '%") + v + "%'",
                              dialect.containsCondition(f),
                              {Dialect::containsPattern(v)}},
                {}};
    // The typed value's length sets how many leading or trailing characters are compared: 起始于 "66"
    // compares the first 2 characters with "66".
    const int n = int(v.size());
    if (op == kStartsWith)
        return {QueryFragment{f,
                              QStringLiteral("left(%1,%2)='%3'").arg(f).arg(n).arg(v),
                              dialect.leftOf(f, n) + QStringLiteral("=?"),
                              {v}},
                {}};
    if (op == kEndsWith)
        return {QueryFragment{f,
                              QStringLiteral("right(%1,%2)='%3'").arg(f).arg(n).arg(v),
                              dialect.rightOf(f, n) + QStringLiteral("=?"),
                              {v}},
                {}};
    // Only the shown text quotes the value; the SQL binds it.
    return {QueryFragment{f, f + op + "'" + v + "'", f + op + QStringLiteral("?"), {v}}, {}};
}
} // namespace

QVector<QueryField> voucherQueryFields(const Database& db) {
    QVector<QueryField> out;
    // The table name is bound to the dialect's column-listing statement; column 0 gives the name
    // and column 1 the declared type.
    db.forEach(db.dialect().listColumnsSql(), {QStringLiteral("凭证")},
               [&](const QSqlQuery& q) {
                   const QString name = q.value(0).toString();
                   const QString type = q.value(1).toString().toUpper();
                   QueryField f{name, FieldClass::Text};
                   // Dates are stored as ISO text; the date field is known by name.
                   if (name == QStringLiteral("入账日期"))
                       f.fieldClass = FieldClass::Date;
                   else if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL")) ||
                            type.contains(QLatin1String("NUMERIC")) || type.contains(QLatin1String("DOUBLE")) ||
                            type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUM")))
                       f.fieldClass = FieldClass::Number;
                   // Types with none of the listed parts, and every name other than 入账日期 that is
                   // not numeric, count as text.
                   out.append(f);
                   return true;
               });
    return out;
}

FieldClass fieldClassOf(const QString& name, const QVector<QueryField>& fields) {
    for (const QueryField& f : fields)
        if (f.name == name) return f.fieldClass;
    // An unknown name counts as text, which is what gives 期间 the 起始于 and 结束于 operators.
    return FieldClass::Text;
}

QStringList operatorsFor(FieldClass c) {
    QStringList ops = kComparisons;
    ops << kContains;
    if (c == FieldClass::Text) ops << kStartsWith << kEndsWith;
    // For example, 起始于 is offered for 期间 and 摘要 but not for a numeric field.
    return ops;
}

FragmentResult buildFragment(const QString& field, const QString& op, const QString& value,
                             const QVector<QueryField>& fields, const Dialect& dialect) {
    const QString incomplete = QStringLiteral("请输入完整的查询条件.");
    // Any empty part gives the same incomplete-condition message as an unknown field or operator.
    if (field.isEmpty() || op.isEmpty() || value.isEmpty()) return failure(incomplete);
    const bool known =
        field == kPeriodField ||
        std::any_of(fields.begin(), fields.end(), [&](const QueryField& f) { return f.name == field; });
    const FieldClass c = fieldClassOf(field, fields);
    if (!known || !operatorsFor(c).contains(op)) return failure(incomplete);
    // 期间 is handled before its class is used.
    if (field == kPeriodField) return periodFragment(dialect, op, value);
    switch (c) {
    case FieldClass::Date:
        return dateFragment(dialect, field, op, value);
    case FieldClass::Number:
        return numberFragment(dialect, field, op, value);
    case FieldClass::Text:
        break;
    }
    return textFragment(dialect, field, op, value);
}

QueryCondition joinFragments(const QVector<QueryFragment>& fragments) {
    QueryCondition c;
    QStringList texts, sqls;
    for (const QueryFragment& f : fragments) {
        texts << f.text;
        // Each fragment's SQL is parenthesised so an inner "or" cannot bind across the "and"; the
        // params are appended in the same order, so they match the ? marks.
        sqls << QStringLiteral("(") + f.sql + QStringLiteral(")");
        c.params += f.params;
        c.fields << f.field;
    }
    c.text = texts.join(QStringLiteral(" and "));
    c.sql = sqls.join(QStringLiteral(" and "));
    // The months every month-naming fragment allows (the fragments are joined by "and"). None left: the
    // condition holds no line, and it is read like any other.
    bool named = false;
    // For example "1-6" and "=4" leave month 4, while "1,2" and "=5" leave none.
    for (const QueryFragment& f : fragments) {
        if (f.months.isEmpty()) continue;
        if (!named) {
            c.months = f.months;
            named = true;
            continue;
        }
        QVector<int> both;
        for (int m : c.months)
            if (f.months.contains(m)) both << m;
        c.months = both;
    }
    // Sorted ascending, so the month-by-month reader goes through the months in calendar order.
    std::sort(c.months.begin(), c.months.end());
    return c;
}

} // namespace tavrin
