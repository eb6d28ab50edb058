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
#include <memory>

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

// Lines kept typed (numbers, dates, indexes of texts) and turned into cells only when a cell is asked for: a
// book of a hundred thousand lines then costs its typed lines, and only the rows shown, exported or printed
// are ever formatted. value() gives what ReportRows::set takes: a double for an amount or quantity, a QDate
// for a date, a text otherwise, a null QVariant for a cell left empty. A source's rows are lines without a
// colour unless it says otherwise (a ledger's opening rows stand among its lines).
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;
    virtual RowKind kind(int) const { return RowKind::Line; }
    virtual QColor background(int) const { return QColor(); }
};

class ReportRows {
public:
    // A cell: its value and the text shown for it.
    struct Cell {
        QVariant value;
        QString text;
    };

    ReportRows() = default;
    explicit ReportRows(QVector<ReportColumn> columns) : m_columns(std::move(columns)) {}
    // Rows whose first lines come from a typed source; rows added afterwards follow them.
    ReportRows(QVector<ReportColumn> columns, std::shared_ptr<const RowSource> lines)
        : m_columns(std::move(columns)), m_source(std::move(lines)) {}

    const QVector<ReportColumn>& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return sourceRows() + int(m_rows.size()); }
    bool isEmpty() const { return rowCount() == 0; }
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

    // A cell's value and text at once (a source's line is formatted once for both).
    Cell cellAt(int row, int column) const;
    QVariant value(int row, int column) const { return cellAt(row, column).value; }
    // The number of an amount or quantity cell; 0 for an empty or text cell.
    double number(int row, int column) const;
    QString text(int row, int column) const { return cellAt(row, column).text; }
    bool isNumber(int row, int column) const;

    RowKind kind(int row) const { return row < sourceRows() ? m_source->kind(row) : own(row).kind; }
    void setKind(int row, RowKind kind) { own(row).kind = kind; }
    // A colour for the whole row (totals, headings); invalid when the row has none.
    void setBackground(int row, const QColor& color) { own(row).background = color; }
    QColor background(int row) const { return row < sourceRows() ? m_source->background(row) : own(row).background; }

    // The one formatting of report amounts: thousands separators and exactly two decimals; zero is empty
    // when blankZero.
    static QString amountDisplay(double v, bool blankZero = true);

    // The cell a value makes in a column of that kind, as set() keeps it.
    static Cell cellOf(const ReportColumn& column, const QVariant& value);

private:
    struct Row {
        RowKind kind = RowKind::Line;
        QColor background;
        QVector<Cell> cells;
    };
    int sourceRows() const { return m_source ? m_source->rowCount() : 0; }
    Row& own(int row) { return m_rows[row - sourceRows()]; }
    const Row& own(int row) const { return m_rows.at(row - sourceRows()); }

    QVector<ReportColumn> m_columns;
    std::shared_ptr<const RowSource> m_source;
    QVector<Row> m_rows;
};

} // namespace tavrin
