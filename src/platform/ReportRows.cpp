/*
 * Row indexes run over the source's rows first and the rows added here after them; own() subtracts
 * the source's count to reach a stored row. A source row keeps no cells: cellOf formats its typed
 * value each time it is asked for. Added rows keep the cells set() or setText() built.
 */
#include "ReportRows.h"
#include "Amount.h"

namespace tavrin {

int ReportRows::addRow(RowKind kind) {
    Row row;
    row.kind = kind;
    // Every column gets a cell, so set() and setText() can index any column of a new row.
    row.cells.resize(m_columns.size());
    m_rows.append(std::move(row));
    return rowCount() - 1;
}

ReportRows::Cell ReportRows::cellAt(int row, int column) const {
    // Out of range gives an empty Cell: a null value and empty text.
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size()) return {};
    if (row < sourceRows()) return cellOf(m_columns.at(column), m_source->value(row, column));
    const Row& r = own(row);
    return column < r.cells.size() ? r.cells.at(column) : Cell();
}

QString ReportRows::amountDisplay(double v, bool blankZero) {
    const double rounded = round2(v);
    // Rounding comes first, so 0.004 becomes zero and shows as an empty cell when blankZero.
    if (blankZero && !isNonZero(rounded)) return {};
    return reportAmountText(rounded);
}

ReportRows::Cell ReportRows::cellOf(const ReportColumn& col, const QVariant& value) {
    Cell c;
    if (value.isNull()) return c;
    const auto asText = [&] {
        c.text = value.toString();
        c.value = c.text;
        return c;
    };
    switch (col.kind) {
    case ColumnKind::Amount:
    case ColumnKind::Quantity: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // A QString is always read with parseAmountText, even when QVariant could convert it. Text
        // that does not parse stays text, so isNumber() is false for it.
        if (!ok || value.typeId() == QMetaType::QString) {
            // A text in an amount column is read as a number only when it is one.
            const double parsed = parseAmountText(value.toString(), &ok);
            if (!ok) return asText();
            c.value = parsed;
        } else {
            c.value = v;
        }
        c.text = amountDisplay(c.value.toDouble(), col.blankZero);
        return c;
    }
    case ColumnKind::Date: {
        const QDate d = value.typeId() == QMetaType::QDate ? value.toDate()
                                                           : QDate::fromString(value.toString().left(10), Qt::ISODate);
        if (!d.isValid()) return asText();
        c.value = d;
        c.text = d.toString(Qt::ISODate);
        return c;
    }
    case ColumnKind::Text:
    case ColumnKind::Code:
        return asText();
    }
    return c;
}

void ReportRows::set(int row, int column, const QVariant& value) {
    own(row).cells[column] = cellOf(m_columns.at(column), value);
}

void ReportRows::setText(int row, int column, const QString& text) {
    Cell& c = own(row).cells[column];
    c.text = text;
    c.value = text;
}

// Only a Double value counts, so a text kept in an amount column is not a number, and number()
// gives 0 for it.
bool ReportRows::isNumber(int row, int column) const { return value(row, column).typeId() == QMetaType::Double; }

double ReportRows::number(int row, int column) const {
    const QVariant v = value(row, column);
    return v.typeId() == QMetaType::Double ? v.toDouble() : 0.0;
}

} // namespace tavrin
