#pragma once
// The printing layer's table: columns and rows measured in tenths of a millimetre, cells that may span
// several columns, each with its text, font, alignment and borders. Layouts build it as plain data (and are
// tested as data); ReportPrinter draws it page by page on any QPainter.
#include <QString>
#include <QVector>

namespace tavrin {

enum class CellAlign { Left, Center, Right };

struct ReportFont {
    // A family by name ("黑体", "宋体" or an installed family); empty: the table's default.
    QString family;
    // In points; 0: the table's default.
    double pointSize = 0;
    bool operator==(const ReportFont& o) const { return family == o.family && pointSize == o.pointSize; }
};

// Amount columns ruled as on a voucher form (亿千百十万千百十元角分): the heading cell carries its caption
// above the digit names, an amount cell one digit per ruled place.
enum class CellRuling { None, DigitHeading, Digits };
constexpr int kRuledPlaces = 11;
constexpr const char16_t* kRuledPlaceNames = u"亿千百十万千百十元角分";

struct ReportCell {
    QString text; // for CellRuling::Digits, an amount with exactly two decimals ("1200000.50")
    int span = 1; // columns covered, from the column after the previous cell's last
    CellAlign align = CellAlign::Left;
    ReportFont font;
    bool borders = false;
    // A text wider than its cell wraps to a second line (and only then shrinks), so it is never cut.
    bool wraps = false;
    CellRuling ruling = CellRuling::None;
};

struct ReportRow {
    int height = 0; // tenths of a millimetre
    QVector<ReportCell> cells;
    // The first row of a block that is kept on one page when it fits there (one printed voucher form).
    bool startsBlock = false;
};

struct ReportTable {
    QVector<int> columnWidths; // tenths of a millimetre
    QVector<ReportRow> rows;
    ReportFont defaultFont{QStringLiteral("宋体"), 10.5};

    int width() const;
    // The height of the block that starts at row `first` (up to the next block start or the end).
    int blockHeight(int first) const;
};

// Rows [firstRow, firstRow + rowCount) of a table printed on one page.
struct ReportPage {
    int firstRow = 0;
    int rowCount = 0;
};

// Splits the rows into pages of at most pageHeight (tenths of a millimetre). A block that does not fit in
// what is left of a page starts a new page; a block taller than a whole page is split between its rows.
// A row taller than the page gets a page of its own.
QVector<ReportPage> paginate(const ReportTable& table, int pageHeight);

} // namespace tavrin
