#include "ReportDocument.h"
#include "ReportPrinter.h"
#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {
// A4 with 15 mm on every side, in tenths of a millimetre.
constexpr int kPaperShort = 2100, kPaperLong = 2970, kMargin = 150;
constexpr double kBodyPoints = 9, kHeadPoints = 9, kTitlePoints = 16;
constexpr int kTitleHeight = 110, kInfoHeight = 60, kHeadHeight = 70, kRowHeight = 58;
// Room under the rows for the page number.
constexpr int kFooterHeight = 60;
constexpr int kCellPadding = 25; // both sides of a text, with a little to spare
constexpr int kMinColumn = 90, kMaxTextColumn = 700;

// The width of a text at `points`, in tenths of a millimetre: Chinese characters a full em, the rest
// (digits, letters, separators) a little over half of one, as the CJK faces draw them.
int textWidth(const QString& text, double points) {
    double ems = 0;
    for (const QChar c : text) ems += c.unicode() >= 0x2E80 ? 1.0 : 0.56;
    return int(std::ceil(ems * points * 254.0 / 72.0));
}

bool isNumeric(ColumnKind k) { return k == ColumnKind::Amount || k == ColumnKind::Quantity; }

ReportCell textCell(const QString& text, int span, CellAlign align = CellAlign::Left) {
    ReportCell c;
    c.text = text;
    c.span = span;
    c.align = align;
    return c;
}

int printableWidth(bool landscape) { return (landscape ? kPaperLong : kPaperShort) - 2 * kMargin; }
int printableHeight(bool landscape) { return (landscape ? kPaperShort : kPaperLong) - 2 * kMargin; }

int bodyHeight(bool landscape) {
    return printableHeight(landscape) - kTitleHeight - kInfoHeight - kHeadHeight - kFooterHeight;
}
} // namespace

ReportPrintLayout layoutReportPrint(const ReportRows& rows, QVector<int> columns) {
    ReportPrintLayout out;
    // A column nothing is written in (no project in this book, a stock of 0.00 on every line of a bank
    // account) takes no room on paper.
    if (columns.isEmpty())
        for (int c = 0; c < rows.columnCount(); ++c) {
            const bool quantity = rows.columns().at(c).kind == ColumnKind::Quantity;
            bool used = false;
            for (int r = 0; r < rows.rowCount() && !used; ++r)
                used = !rows.text(r, c).isEmpty() && !(quantity && rows.isNumber(r, c) && rows.number(r, c) == 0);
            if (used || rows.rowCount() == 0) columns.append(c);
        }
    out.columns = columns;
    out.columnWidths.resize(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const int c = columns.at(i);
        const ReportColumn& column = rows.columns().at(c);
        int widest = textWidth(column.title, kHeadPoints), widestCell = 0;
        for (int r = 0; r < rows.rowCount(); ++r) widestCell = std::max(widestCell, textWidth(rows.text(r, c), kBodyPoints));
        widest = std::max(widest, widestCell);
        // A side (借/贷/平) or a short number stands in the middle of its column.
        out.centred.append(column.kind == ColumnKind::Text && widestCell <= textWidth(QStringLiteral("借"), kBodyPoints) * 2);
        int width = std::max(kMinColumn, widest + 2 * kCellPadding);
        // A long summary wraps to a second line instead of taking the page; amounts are never narrowed.
        if (!isNumeric(column.kind)) width = std::min(width, kMaxTextColumn);
        out.columnWidths[i] = width;
    }
    int total = 0;
    for (int w : out.columnWidths) total += w;
    out.landscape = total > printableWidth(false);
    const int room = printableWidth(out.landscape);
    // Still too wide lying down: every column gives up the same share, and the painter shrinks what no
    // longer fits rather than cutting it. Narrower than the paper: the text columns (summaries, names)
    // take the rest, so the page is ruled across its width as a ledger page is.
    if (total > room) {
        for (int& w : out.columnWidths) w = int(std::floor(double(w) * room / total));
    } else {
        int stretchable = 0;
        for (int i = 0; i < columns.size(); ++i)
            if (rows.columns().at(columns.at(i)).kind == ColumnKind::Text && !out.centred.at(i)) stretchable += out.columnWidths.at(i);
        const int spare = room - total;
        for (int i = 0; i < columns.size() && stretchable > 0; ++i)
            if (rows.columns().at(columns.at(i)).kind == ColumnKind::Text && !out.centred.at(i))
                out.columnWidths[i] += int(std::floor(double(spare) * out.columnWidths.at(i) / stretchable));
    }
    out.rowsPerPage = std::max(1, bodyHeight(out.landscape) / kRowHeight);
    out.pageCount = std::max(1, (rows.rowCount() + out.rowsPerPage - 1) / out.rowsPerPage);
    return out;
}

ReportTable reportPage(const ReportRows& rows, const ReportHeading& heading, const ReportPrintLayout& layout, int page) {
    ReportTable t;
    t.columnWidths = layout.columnWidths;
    t.defaultFont = {QStringLiteral("宋体"), kBodyPoints};
    const int columns = int(layout.columnWidths.size());
    if (columns == 0) return t;

    ReportRow title{kTitleHeight, {}, false};
    ReportCell titleCell{heading.title, columns, CellAlign::Center, {QStringLiteral("黑体"), kTitlePoints}};
    title.cells.append(titleCell);
    t.rows.append(title);

    // 编制单位 on the left, the period in the middle, what the book is of and 单位：元 on the right.
    ReportRow info{kInfoHeight, {}, false};
    const int left = std::max(1, columns / 3), middle = std::max(0, (columns - left) / 2), right = columns - left - middle;
    info.cells.append(textCell(heading.company.isEmpty() ? QString() : QStringLiteral("编制单位：") + heading.company, left));
    if (middle > 0) info.cells.append(textCell(heading.period, middle, CellAlign::Center));
    QString unit = QStringLiteral("单位：元");
    if (!heading.subject.isEmpty()) unit = heading.subject + QStringLiteral("    ") + unit;
    if (right > 0) info.cells.append(textCell(unit, right, CellAlign::Right));
    else if (middle == 0) info.cells.last().text += QStringLiteral("  ") + heading.period;
    t.rows.append(info);

    ReportRow head{kHeadHeight, {}, false};
    for (int c : layout.columns)
        head.cells.append(
            {rows.columns().at(c).title, 1, CellAlign::Center, {QStringLiteral("黑体"), kHeadPoints}, true, true});
    t.rows.append(head);

    const int first = page * layout.rowsPerPage;
    const int last = std::min(rows.rowCount(), first + layout.rowsPerPage);
    for (int r = first; r < last; ++r) {
        ReportRow row{kRowHeight, {}, false};
        for (int i = 0; i < layout.columns.size(); ++i) {
            const int c = layout.columns.at(i);
            const ColumnKind kind = rows.columns().at(c).kind;
            const CellAlign align = isNumeric(kind) && rows.isNumber(r, c)            ? CellAlign::Right
                                    : kind == ColumnKind::Date || layout.centred.at(i) ? CellAlign::Center
                                                                                       : CellAlign::Left;
            row.cells.append({rows.text(r, c), 1, align, {}, true, kind == ColumnKind::Text});
        }
        t.rows.append(row);
    }
    return t;
}

QString periodRangeText(int year, int fromPeriod, int toPeriod) {
    if (fromPeriod >= toPeriod) return QStringLiteral("%1年%2月").arg(year).arg(fromPeriod);
    return QStringLiteral("%1年%2月至%3月").arg(year).arg(fromPeriod).arg(toPeriod);
}

PrintDocument reportDocument(std::shared_ptr<const ReportRows> rows, const ReportHeading& heading, QVector<int> columns) {
    PrintDocument doc;
    doc.title = heading.title;
    const auto layout = std::make_shared<const ReportPrintLayout>(layoutReportPrint(*rows, std::move(columns)));
    doc.paperMillimetres = layout->landscape ? QSizeF(kPaperLong / 10.0, kPaperShort / 10.0)
                                             : QSizeF(kPaperShort / 10.0, kPaperLong / 10.0);
    doc.marginMillimetres = QMarginsF(kMargin / 10.0, kMargin / 10.0, kMargin / 10.0, kMargin / 10.0);
    doc.pageCount = layout->pageCount;
    const int pageHeight = printableHeight(layout->landscape);
    doc.paintPage = [rows, heading, layout, pageHeight](int page, QPainter& painter) {
        if (page < 0 || page >= layout->pageCount) return;
        const ReportTable table = reportPage(*rows, heading, *layout, page);
        const QString footer = QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(layout->pageCount);
        paintReportPage(table, ReportPage{0, int(table.rows.size())}, painter, pageHeight, footer);
    };
    return doc;
}

} // namespace tavrin
