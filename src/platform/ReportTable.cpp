/*
 * Sums column widths and block heights, and splits rows into pages: paginate walks the rows once
 * and closes the page before any row whose block or own height would overflow it.
 */
#include "ReportTable.h"

namespace tavrin {

int ReportTable::width() const {
    int w = 0;
    for (int c : columnWidths)
        w += c;
    return w;
}

int ReportTable::blockHeight(int first) const {
    int h = 0;
    for (int r = first; r < rows.size(); ++r) {
        // The start row counts even when it starts a block; the next block start ends the sum.
        if (r > first && rows.at(r).startsBlock) break;
        h += rows.at(r).height;
    }
    return h;
}

QVector<ReportPage> paginate(const ReportTable& table, int pageHeight) {
    QVector<ReportPage> pages;
    ReportPage page;
    int used = 0;
    auto close = [&] {
        if (page.rowCount > 0) pages.append(page);
        page = ReportPage{};
        used = 0;
    };
    for (int r = 0; r < table.rows.size(); ++r) {
        const ReportRow& row = table.rows.at(r);
        // An empty page takes any row, so a row taller than pageHeight still gets a page of its
        // own.
        if (page.rowCount > 0) {
            const bool blockDoesNotFit = row.startsBlock && used + table.blockHeight(r) > pageHeight;
            const bool rowDoesNotFit = used + row.height > pageHeight;
            if (blockDoesNotFit || rowDoesNotFit) close();
        }
        if (page.rowCount == 0) page.firstRow = r;
        ++page.rowCount;
        used += row.height;
    }
    close();
    return pages;
}

} // namespace tavrin
