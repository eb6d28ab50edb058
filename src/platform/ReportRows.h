#pragma once
// The rows of a book, statement or table as data: typed columns, rows that know what they are (opening,
// line, month total...), and each cell holding its value beside the text shown for it. The grid shows these
// rows as they are (GridModel::setReport moves them in), the workbook export writes amounts as numbers and
// codes as text, and printing lays them out: all from the same rows, formatted here and nowhere else.
#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

namespace tavrin {

enum class ColumnKind {
    Text,     // any words
    Code,     // account, project, asset codes: always text, "01" stays "01"
    Amount,   // money: "1,234.50"
    Quantity, // stock quantities: "1,234.50" as well
    Date,     // "2024-03-15"
};

enum class RowKind { Opening, Line, MonthTotal, YearTotal, Total, GroupHeader };

struct ReportColumn {
    QString title;
    ColumnKind kind = ColumnKind::Text;
    // Amount and quantity columns: a zero shows as an empty cell (as the books print them).
    bool blankZero = true;
};

class ReportRows {
public:
    ReportRows() = default;
    explicit ReportRows(QVector<ReportColumn> columns) : m_columns(std::move(columns)) {}

    const QVector<ReportColumn>& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    void reserve(int rows) { m_rows.reserve(rows); }

    // Appends an empty row and returns its index.
    int addRow(RowKind kind = RowKind::Line);
    void removeLastRow() { m_rows.removeLast(); }

    // Sets a cell's value; its text follows from the column's kind. A number in an amount or quantity
    // column, a QDate (or ISO text) in a date column, anything else is taken as text. A null value clears.
    void set(int row, int column, const QVariant& value);
    // A text that is not the column's kind of value (the word "小计" in a date column, "借" in a text
    // column): kept as text, exported as text.
    void setText(int row, int column, const QString& text);

    QVariant value(int row, int column) const { return cell(row, column).value; }
    // The number of an amount or quantity cell; 0 for an empty or text cell.
    double number(int row, int column) const;
    const QString& text(int row, int column) const { return cell(row, column).text; }
    bool isNumber(int row, int column) const;

    RowKind kind(int row) const { return m_rows.at(row).kind; }
    void setKind(int row, RowKind kind) { m_rows[row].kind = kind; }
    // A colour for the whole row (totals, headings); invalid when the row has none.
    void setBackground(int row, const QColor& color) { m_rows[row].background = color; }
    QColor background(int row) const { return m_rows.at(row).background; }

    // The one formatting of report amounts: thousands separators and exactly two decimals; zero is empty
    // when blankZero.
    static QString amountDisplay(double v, bool blankZero = true);

private:
    struct Cell {
        QVariant value;
        QString text;
    };
    struct Row {
        RowKind kind = RowKind::Line;
        QColor background;
        QVector<Cell> cells;
    };
    const Cell& cell(int row, int column) const;

    QVector<ReportColumn> m_columns;
    QVector<Row> m_rows;
};

} // namespace tavrin
