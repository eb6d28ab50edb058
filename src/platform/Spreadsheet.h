#pragma once
// Workbooks on disk: writing a new .xlsx of text cells, and reading the first sheet of an .xls or .xlsx as
// text. Everything crosses as text; formats, widths and colours are neither written nor read.
#include "ReportRows.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <stdexcept>

namespace tavrin {

// A workbook that cannot be written or read. message() is the text meant for the user.
class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Writes report rows into a new workbook of one sheet: the column titles in sheet row 1, row i in sheet row
// i + 2, column c in sheet column c + 1 (only the first columnLimit columns when it is not negative).
// Amount and quantity cells holding numbers are written as numbers with a two-decimal format, so the
// spreadsheet can sum them; every other cell (codes too, so "01" stays "01") as text; empty cells stay
// blank. The workbook's title property is title. Throws SpreadsheetError.
void writeWorkbook(const QString& path, const QString& title, const ReportRows& rows, int columnLimit = -1);
// Rows of plain text, row 0 being the titles: every cell is written as text.
void writeWorkbook(const QString& path, const QString& title, const QVector<QStringList>& rows);

// What a read takes from a workbook. A workbook comes from outside: a cell far to the right, a cell of a
// million characters, a million rows or a part of a few kilobytes that inflates to gigabytes must not take
// all memory or minutes, so columns beyond maxColumns are not read and anything beyond the other limits is
// refused with a message as soon as it is met.
struct SheetLimits {
    int maxColumns = 256;                    // sheet columns read (a to iv); no grid of the program is wider
    int maxRows = 1000000;                   // sheet rows with content
    int maxCellChars = 4000;                 // characters of one cell's text
    int maxCells = 2000000;                  // cells with content, and distinct texts the workbook shares
    qint64 maxPartBytes = 64 * 1024 * 1024;  // inflated size of each part of an .xlsx read (and of an .xls)
};

// Told how far a read has come (0 to 100) on the thread that reads; answers whether to go on.
using SheetProgress = std::function<bool(int percent)>;

// The read was stopped because the progress function said so.
class SheetReadCancelled : public SpreadsheetError {
public:
    SheetReadCancelled() : SpreadsheetError(QStringLiteral("已取消")) {}
};

// Reads the first sheet of an .xls or .xlsx workbook (told apart by content, not by name). Row i of the
// result is sheet row i + 1 and cell j sheet column j + 1; rows are as long as their last cell and rows
// missing from the sheet come back empty. Numbers come back as their plain text ("1001", "12.5"), dates as
// "YYYY-MM-DD". Texts come back without control characters, zero-width spaces and byte-order marks (a tab or
// line break becomes a blank). Throws SpreadsheetError for files that are missing, locked, protected or not
// workbooks, for content beyond the limits, and for a formula cell whose result the file does not hold;
// throws SheetReadCancelled when progress answers false. Safe to call on a worker thread.
QVector<QStringList> readFirstSheet(const QString& path, const SheetLimits& limits = SheetLimits(),
                                    const SheetProgress& progress = SheetProgress());

// An imported text without the characters no code or name may hold: control characters (a tab or line
// break becomes a blank), zero-width spaces and joiners, and byte-order marks.
QString cleanSheetText(const QString& text);

// Plain text of a number read from a workbook: up to 15 significant digits, no exponent, no trailing zeros.
QString sheetNumberText(double v);

} // namespace tavrin
