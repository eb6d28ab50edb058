#include "ReportRows.h"
#include "Amount.h"

namespace tavrin {

int ReportRows::addRow(RowKind kind) {
    Row row;
    row.kind = kind;
    row.cells.resize(m_columns.size());
    m_rows.append(std::move(row));
    return int(m_rows.size()) - 1;
}

const ReportRows::Cell& ReportRows::cell(int row, int column) const {
    static const Cell empty;
    if (row < 0 || row >= m_rows.size()) return empty;
    const Row& r = m_rows.at(row);
    if (column < 0 || column >= r.cells.size()) return empty;
    return r.cells.at(column);
}

QString ReportRows::amountDisplay(double v, bool blankZero) {
    const double rounded = round2(v);
    if (blankZero && !isNonZero(rounded)) return {};
    return reportAmountText(rounded);
}

void ReportRows::set(int row, int column, const QVariant& value) {
    Cell& c = m_rows[row].cells[column];
    if (value.isNull()) {
        c = Cell();
        return;
    }
    const ReportColumn& col = m_columns.at(column);
    switch (col.kind) {
    case ColumnKind::Amount:
    case ColumnKind::Quantity: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || value.typeId() == QMetaType::QString) {
            // A text in an amount column is read as a number only when it is one.
            const double parsed = parseAmountText(value.toString(), &ok);
            if (!ok) {
                setText(row, column, value.toString());
                return;
            }
            c.value = parsed;
        } else {
            c.value = v;
        }
        c.text = amountDisplay(c.value.toDouble(), col.blankZero);
        return;
    }
    case ColumnKind::Date: {
        const QDate d = value.typeId() == QMetaType::QDate ? value.toDate()
                                                           : QDate::fromString(value.toString().left(10), Qt::ISODate);
        if (!d.isValid()) {
            setText(row, column, value.toString());
            return;
        }
        c.value = d;
        c.text = d.toString(Qt::ISODate);
        return;
    }
    case ColumnKind::Text:
    case ColumnKind::Code:
        c.text = value.toString();
        c.value = c.text;
        return;
    }
}

void ReportRows::setText(int row, int column, const QString& text) {
    Cell& c = m_rows[row].cells[column];
    c.text = text;
    c.value = text;
}

bool ReportRows::isNumber(int row, int column) const {
    const QVariant& v = cell(row, column).value;
    return v.typeId() == QMetaType::Double;
}

double ReportRows::number(int row, int column) const {
    return isNumber(row, column) ? cell(row, column).value.toDouble() : 0.0;
}

} // namespace tavrin
