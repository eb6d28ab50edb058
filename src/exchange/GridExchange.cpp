#include "GridExchange.h"
#include "platform/Spreadsheet.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>

namespace tavrin {

namespace {

const QString kErrorTitle = QStringLiteral("错误");

// Column letters of sheet column k (from 1): a..z, then "a" followed by the (k - 26)-th letter. No grid of
// the program is wider than 23 columns; wider ones go on as a spreadsheet names them (ba, bb, ...).
QString columnLetters(int k) {
    QString letters;
    while (k > 0) {
        const int d = (k - 1) % 26;
        letters.prepend(QLatin1Char(char('a' + d)));
        k = (k - 1) / 26;
    }
    return letters;
}

bool isBlank(const QString& text) {
    for (const QChar ch : text)
        if (!ch.isSpace()) return false;
    return true;
}

} // namespace

QVector<QStringList> readSheetWithProgress(const QString& path, const SheetLimits& limits, int dialogDelayMs) {
    std::atomic<int> percent{0};
    std::atomic<bool> cancelled{false};
    QVector<QStringList> rows;
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            rows = readFirstSheet(path, limits, [&](int p) {
                percent.store(p, std::memory_order_relaxed);
                return !cancelled.load(std::memory_order_relaxed);
            });
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // Told in this thread, so it is never missed between a check and a wait.
    bool finished = false;
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    worker->start();

    // A short read passes without a dialog; meanwhile the windows keep painting but take no input, so nothing
    // can start a second import or close the grid under the read.
    QTimer::singleShot(dialogDelayMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        QProgressDialog dialog(QStringLiteral("正在读取Excel文件……"), QStringLiteral("取消"), 0, 100,
                               QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("读取进度"));
        dialog.setWindowTitle(QStringLiteral("导入"));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setMinimumDuration(0);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        // 取消 and Esc alike; the worker stops at its next block.
        QObject::connect(&dialog, &QProgressDialog::canceled, [&] { cancelled = true; });
        QObject::connect(&dialog, &QDialog::rejected, [&] { cancelled = true; });
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { dialog.setValue(percent.load(std::memory_order_relaxed)); });
        tick.start(50);
        dialog.show();
        if (!finished) loop.exec();
    }
    worker->wait();
    if (failure) std::rethrow_exception(failure);
    return rows;
}

QString sheetCellName(int row, int column) {
    return columnLetters(column + 1) + QString::number(row + 1);
}

Outcome exportGrid(const GridModel& grid, const QString& title, int columnCount, const SaveSeams& seams) {
    const int n = columnCount < 0 ? grid.columns() : std::min(columnCount, grid.columns());
    // A grid showing report rows hands them over as they are; a grid of typed text is read into rows of the
    // same kind first, so both reach the workbook through one writer (amounts as numbers, codes as text).
    ReportRows typed;
    if (!grid.report()) {
        QVector<ReportColumn> columns(n);
        for (int c = 0; c < n; ++c) columns[c] = {grid.text(0, c), grid.columnKind(c), true};
        typed = ReportRows(columns);
        typed.reserve(grid.rows());
        for (int r = 1; r < grid.rows(); ++r) {
            const int i = typed.addRow();
            for (int c = 0; c < n; ++c) {
                const QString t = grid.text(r, c);
                if (!t.isEmpty()) typed.set(i, c, t);
            }
        }
    }
    const ReportRows& rows = grid.report() ? *grid.report() : typed;

    const std::optional<QString> path =
        askSavePath(seams, QStringLiteral("导出"), title, QStringLiteral(".xlsx"), QStringLiteral("Excel文件(*.xlsx)"));
    if (!path) return Outcome::success();
    // Written beside the chosen file first: a workbook the user chose to replace is kept when the new one
    // cannot be written.
    const QString part = *path + QStringLiteral(".part");
    try {
        writeWorkbook(part, title, rows, n);
    } catch (const SpreadsheetError& e) {
        return Outcome::refusal(QString(e.message()).replace(part, *path), kErrorTitle);
    }
    if (QFile::exists(*path) && !QFile::remove(*path)) {
        QFile::remove(part);
        return Outcome::refusal(QStringLiteral("无法替换“%1”：文件可能正被其他程序打开。").arg(QDir::toNativeSeparators(*path)),
                                kErrorTitle);
    }
    if (!QFile::rename(part, *path)) {
        QFile::remove(part);
        return Outcome::refusal(QStringLiteral("无法写入“%1”。").arg(QDir::toNativeSeparators(*path)), kErrorTitle);
    }
    offerToOpen(seams, *path, QStringLiteral("工作簿"));
    return Outcome::success();
}

Outcome importGrid(GridModel& grid, ImportForm form, FileDialogs& dialogs) {
    const auto path = dialogs.openFile(QStringLiteral("导入"), QStringLiteral("Excel文件(*.xls *.xlsx)"));
    if (!path) return Outcome::success();
    QVector<QStringList> sheetRows;
    try {
        // Columns right of the grid are never used (the first one may hold the row numbers of our own export,
        // which the grid's column 0 stands for), so they are not read.
        SheetLimits limits;
        limits.maxColumns = std::max(1, grid.columns());
        sheetRows = readSheetWithProgress(*path, limits);
    } catch (const SheetReadCancelled&) {
        return Outcome::success();
    } catch (const SpreadsheetError& e) {
        return Outcome::refusal(e.message(), kErrorTitle);
    }
    fillGridFromSheet(grid, sheetRows, form);
    return Outcome::success();
}

namespace {
// A sheet written by our own export starts with the grid's row column: a1 holds its title ("序号", or
// "保存" after an import) and column a the row markers or numbers. Read as it stands, every value would
// land one column to the right, and the markers ("1#", "2#") would be stored as codes. Such a sheet is read
// from column b on, so an exported grid comes back into the columns it left.
QVector<QStringList> withoutExportedRowColumn(const QVector<QStringList>& sheetRows) {
    const QString a1 = sheetRows.isEmpty() ? QString() : sheetRows.first().value(0).trimmed();
    if (a1 != QStringLiteral("序号") && a1 != QStringLiteral("保存")) return sheetRows;
    QVector<QStringList> shifted;
    shifted.reserve(sheetRows.size());
    for (const QStringList& row : sheetRows)
        shifted.append(row.mid(1));
    return shifted;
}
} // namespace

void fillGridFromSheet(GridModel& grid, const QVector<QStringList>& sheet, ImportForm form) {
    const QVector<QStringList> sheetRows = withoutExportedRowColumn(sheet);
    const int columns = grid.columns();
    // started[0] is the header row: the first sheet row that starts a row replaces the column titles.
    QVector<GridModel::Row> started;
    GridModel::Row header = grid.rowCells(0);
    header.resize(columns);
    bool wroteAnything = false;

    const auto cellText = [&](int sheetRow, int k) {
        if (sheetRow >= sheetRows.size()) return QString();
        const QStringList& row = sheetRows.at(sheetRow);
        return k - 1 < row.size() ? row.at(k - 1) : QString();
    };

    for (int m = 0;; ++m) {
        // The blank test runs on the text of the row read so far: once a cell of the row is not blank, every
        // cell after it is written, blanks included, so a row is carried over whole from its first content
        // on.
        QString running;
        for (int k = 1; k < columns; ++k) {
            const QString text = cellText(m, k);
            running += text;
            if (isBlank(running)) continue;
            if (k == 1) {
                if (started.isEmpty())
                    started.append(header);
                else
                    started.append(GridModel::Row(columns));
            }
            // A row whose first cell is blank continues the row started last (the header row before any).
            GridModel::Row& target = started.isEmpty() ? header : started.last();
            target[k] = text;
            wroteAnything = true;
        }
        if (isBlank(running)) break;
    }
    if (!wroteAnything) return; // a sheet that starts with a blank row leaves the grid as it was

    if (!started.isEmpty()) header = started.first();
    header[0] = form == ImportForm::Marker ? QStringLiteral("保存") : QStringLiteral("序号");
    QVector<GridModel::Row> body;
    body.reserve(started.size());
    for (int i = 1; i < started.size(); ++i) {
        GridModel::Row row = started.at(i);
        row[0] = form == ImportForm::Marker ? QStringLiteral("*") : QString::number(i);
        body.append(row);
    }
    // Everything is built before the grid is touched, so the grid changes in one go or not at all.
    grid.setBody(body);
    grid.setHeader(QStringList(header.cbegin(), header.cend()));
}

} // namespace tavrin
