#pragma once
// Engine differences in one place, so the SQL of the windows is written once.
#include <QDate>
#include <QString>
#include <QVariant>

namespace tavrin::Dialect {

// The month (period) of a stored date, as an integer expression. The voucher indexes are built on this
// very expression, so queries must use it unchanged to be served by them.
inline QString monthOf(const QString& field) { return QStringLiteral("CAST(substr(%1,6,2) AS INTEGER)").arg(field); }
inline QString yearOf(const QString& field) { return QStringLiteral("CAST(substr(%1,1,4) AS INTEGER)").arg(field); }
// The first n characters of a text (the first-level account of a code).
inline QString leftOf(const QString& field, int n) { return QStringLiteral("substr(%1,1,%2)").arg(field).arg(n); }
inline QString lengthOf(const QString& field) { return QStringLiteral("length(%1)").arg(field); }

// "field contains text": the condition takes the pattern as its one parameter, and "%" and "_" typed by the
// user are matched as themselves.
inline QString containsCondition(const QString& field) { return field + QStringLiteral(" like ? escape '\\'"); }
inline QString containsPattern(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Dates are stored as ISO text.
inline QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); }
inline QDate dateFrom(const QVariant& v) {
    const QString s = v.toString();
    return QDate::fromString(s.left(10), Qt::ISODate);
}

} // namespace tavrin::Dialect
