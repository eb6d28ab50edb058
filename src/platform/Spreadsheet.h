#pragma once
// Workbooks on disk: writing a new .xlsx of text cells, and reading the first sheet of an .xls or .xlsx as
// text. Everything crosses as text; formats, widths and colours are neither written nor read.
#include "ReportRows.h"
#include <QString>
#include <QStringList>
#include <QVector>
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

// Reads the first sheet of an .xls or .xlsx workbook (told apart by content, not by name). Row i of the
// result is sheet row i + 1 and cell j sheet column j + 1; rows are as long as their last cell and rows
// missing from the sheet come back empty. Numbers come back as their plain text ("1001", "12.5"), dates as
// "YYYY-MM-DD". Throws SpreadsheetError for files that are missing, locked, protected or not workbooks.
QVector<QStringList> readFirstSheet(const QString& path);

// Plain text of a number read from a workbook: up to 15 significant digits, no exponent, no trailing zeros.
QString sheetNumberText(double v);

} // namespace tavrin
