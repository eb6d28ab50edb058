#pragma once
// Export of a task window's grid to a new workbook, and import of a workbook's first sheet into a grid.
#include "platform/SaveLocation.h"
#include "platform/GridModel.h"
#include "platform/Outcome.h"
#include "platform/Spreadsheet.h"

namespace tavrin {

// Sheet cell name of grid cell (row, column): column letter(s) of column + 1, then row + 1; "a1", "d3",
// "aa2".
QString sheetCellName(int row, int column);

enum class ImportForm { Marker, Numbering };

// Asks where the workbook goes (the save dialog on "<title>_<period>.xlsx"), writes every row of the grid
// (header row first), columns 0 .. columnCount - 1, there and offers to open it. columnCount < 0 means all
// columns. Cancel writes nothing and says nothing. The grid is not changed.
Outcome exportGrid(const GridModel& grid, const QString& title, int columnCount, const SaveSeams& seams);

// Asks for a workbook (.xls or .xlsx) and fills the grid from its first sheet. Cancel leaves the grid as
// it was and returns a success with no text; an unreadable file returns a refusal and leaves the grid as it
// was.
Outcome importGrid(GridModel& grid, ImportForm form, FileDialogs& dialogs);

// Reads the workbook's first sheet on a worker thread. A read that takes longer than dialogDelayMs shows a
// progress dialog with 取消 (cancelling throws SheetReadCancelled); the windows stay painted throughout.
// Throws SpreadsheetError.
QVector<QStringList> readSheetWithProgress(const QString& path, const SheetLimits& limits, int dialogDelayMs = 300);

// The import's rule on rows already read from a sheet (row 0 = the sheet's first row): sheet column a
// fills grid column 1, b column 2 and so on. A sheet that our export wrote (a1 is "序号" or "保存", the
// title of the grid's row column) is read from column b on, so it comes back into the columns it left.
void fillGridFromSheet(GridModel& grid, const QVector<QStringList>& sheetRows, ImportForm form);

} // namespace tavrin
