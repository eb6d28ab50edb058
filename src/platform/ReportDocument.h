#pragma once
// A book or statement on paper: the rows the window shows, laid out as the printing layer's table under a
// heading repeated on every page (title, company, period, what the book is of, the column titles), page
// numbers at the foot, A4 upright when the columns fit across it and lying otherwise, amounts right-aligned.
// Only the column widths are measured up front; each page is built from its own rows when it is painted,
// so a ledger of a thousand pages is ready at once and a preview paints only the pages it shows.
#include "PrintService.h"
#include "ReportRows.h"
#include "ReportTable.h"
#include <memory>

namespace tavrin {

struct ReportHeading {
    QString title;   // 明细账, 资产负债表
    QString company; // 编制单位
    QString period;  // 2024年3月, 2024年第1期至第3期
    QString subject; // what the book is of (科目：1001 库存现金); may be empty
};

struct ReportPrintLayout {
    QVector<int> columns;      // the report's columns printed, in order
    QVector<int> columnWidths; // of each printed column, tenths of a millimetre, fitted to the paper's width
    QVector<bool> centred;     // of each printed column: short texts (a side, a line number) stand centred
    bool landscape = false;
    int rowsPerPage = 0;
    int pageCount = 0;
};

// The widths the columns need for their titles and every row's text (tenths of a millimetre, at the body
// font), the orientation those widths ask for, and how many rows each page takes. `columns` picks the
// columns printed (a window's hidden ones left out); empty: every column with something written in it.
ReportPrintLayout layoutReportPrint(const ReportRows& rows, QVector<int> columns = {});

// The table of one page: the heading rows, then the page's rows of the report.
ReportTable reportPage(const ReportRows& rows, const ReportHeading& heading, const ReportPrintLayout& layout, int page);

// The document for the print service (preview, printer, PDF).
PrintDocument reportDocument(std::shared_ptr<const ReportRows> rows, const ReportHeading& heading,
                             QVector<int> columns = {});

// "2024年3月" for one month, "2024年1月至3月" for a range.
QString periodRangeText(int year, int fromPeriod, int toPeriod);

} // namespace tavrin
