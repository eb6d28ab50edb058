// Export of a grid to a workbook and import of a sheet into a grid, as the task windows use them.
#include "exchange/GridExchange.h"
#include "platform/PrintService.h"
#include "platform/Spreadsheet.h"
#include <QPainter>
#include "support/Fixture.h"
#include <QStandardPaths>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace tavrin;
using tavrin::test::testDataPath;

using Rows = QVector<QStringList>;

namespace {

Rows snapshot(const GridModel& grid) {
    Rows rows;
    for (int r = 0; r < grid.rows(); ++r)
        rows.append(grid.rowCells(r));
    return rows;
}

// A master-data grid as a window shows it before an import: titles, two stored rows and filler rows.
void fillMasterDataGrid(GridModel& grid) {
    grid.setHeader({"", "编码", "名称", "数量", "金额"});
    grid.setBody({{"", "9001", "旧资产", "1", "10"}, {"", "9002", "旧资产2", "1", "20"}, {}, {}, {}, {}});
}

// A statement grid: 3 data rows and 9 columns.
void fillStatementGrid(GridModel& grid) {
    grid.setHeader(
        {"序号", "资产", "行次", "年初数", "期末数", "负债和所有者权益", "行次", "年初数", "期末数"});
    grid.setBody({{"1", "货币资金", "1", "1,000", "1,200.5", "短期借款", "31", "0", "0"},
                  {"2", "应收账款", "3", "", "300", "应付账款", "32", "80", "90"},
                  {"3", "合计", "", "1,000", "1,500.5", "合计", "", "80", "90"}});
}

// What an export talks to: the save dialog, the desktop, the question to open, and the remembered folder
// (a temporary one, so nothing lands in the documents folder of whoever runs the tests).
struct ExportRig {
    QTemporaryDir folder;
    ScriptedFileDialogs dialogs;
    RecordingDesktop desktop;
    RecordingMessages messages;
    InMemoryMemory memory;
    ExportRig() { memory.setValue("export/folder", folder.path()); }
    SaveSeams seams() { return {dialogs, desktop, messages, memory, QStringLiteral("2024年12月")}; }
    QString path(const QString& name) const { return folder.filePath(name); }
};

} // namespace

class GridExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void cellNames_data();
    void cellNames();

    void exportWritesEveryCellAsText();
    void exportWritesOnlyTheGivenColumns();
    void exportWritesAmountsAsNumbersAndCodesAsText();
    void exportAsksWhereAndRemembersTheFolder();
    void exportCancelledOrDeclined();
    void exportReportsADesktopThatCannotOpen();
    void exportIntoAFolderThatCannotBeWrittenKeepsTheOldFile();
    void pdfAsksWhereLikeAWorkbook();

    void importFixture_data();
    void importFixture();
    void importOfFirstRowBlankChangesNothing();
    void cancelLeavesGridUntouched();
    void unreadableFileLeavesGridUntouched();
    void longReadKeepsTheWindowResponsiveAndCancels();

    void fillRules_data();
    void fillRules();
};

void GridExchangeTest::cellNames_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::newRow("a1") << 0 << 0 << "a1";
    QTest::newRow("d3") << 2 << 3 << "d3";
    QTest::newRow("i4") << 3 << 8 << "i4";
    QTest::newRow("w6, the widest grid") << 5 << 22 << "w6";
    QTest::newRow("z1") << 0 << 25 << "z1";
    QTest::newRow("aa1") << 0 << 26 << "aa1";
    QTest::newRow("ab3") << 2 << 27 << "ab3";
    QTest::newRow("row 100000") << 99999 << 1 << "b100000";
}

void GridExchangeTest::cellNames() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, name);
    QCOMPARE(sheetCellName(row, column), name);
}

void GridExchangeTest::exportWritesEveryCellAsText() {
    GridModel grid;
    fillStatementGrid(grid);
    const Rows before = snapshot(grid);
    ExportRig rig;

    const Outcome outcome = exportGrid(grid, "资产负债表", -1, rig.seams());

    QVERIFY2(outcome.ok, qPrintable(outcome.text));
    QVERIFY(outcome.text.isEmpty());
    // The dialog offers the window and the period as the name; the user takes it, then opens the workbook.
    const QString path = rig.path("资产负债表_2024年12月.xlsx");
    QCOMPARE(rig.dialogs.suggested, QStringList({path}));
    QCOMPARE(rig.messages.lastText(), QStringLiteral("工作簿已保存到：\n%1\n是否现在打开?").arg(QDir::toNativeSeparators(path)));
    QCOMPARE(rig.desktop.opened, QStringList({path}));
    const Rows sheet = readFirstSheet(path);
    // a1 .. i4: the header row and three data rows, nine columns, "1,000" and blanks kept as they were.
    QCOMPARE(sheet.size(), 4);
    QCOMPARE(sheet.at(0).at(0), QString("序号"));
    QCOMPARE(sheet.at(3).size(), 9);
    QCOMPARE(sheet.at(3).at(8), QString("90"));
    QCOMPARE(sheet.at(1), before.at(1));
    QCOMPARE(sheet.at(2), before.at(2));
    QCOMPARE(snapshot(grid), before);
}

// The chart of accounts exports its first four columns only.
void GridExchangeTest::exportWritesOnlyTheGivenColumns() {
    GridModel grid;
    fillStatementGrid(grid);
    ExportRig rig;
    QVERIFY(exportGrid(grid, "科目表", 4, rig.seams()).ok);
    const Rows sheet = readFirstSheet(rig.desktop.opened.first());
    QCOMPARE(sheet.size(), 4);
    qsizetype widest = 0;
    for (const QStringList& row : sheet)
        widest = std::max(widest, row.size());
    QCOMPARE(widest, 4); // columns e to i stay out, though the grid has text there
    QCOMPARE(sheet.at(1), QStringList({"1", "货币资金", "1", "1,000"}));
}

// A spreadsheet must be able to sum an exported ledger, and "01" must not turn into 1.
void GridExchangeTest::exportWritesAmountsAsNumbersAndCodesAsText() {
    GridModel typedGrid;
    typedGrid.setHeader({"科目编码", "摘要", "借方金额"});
    typedGrid.setColumnKind(0, ColumnKind::Code);
    typedGrid.setColumnKind(2, ColumnKind::Amount);
    typedGrid.setBody({{"01", "收款", "1,234.5"}, {"1002", "付款", ""}, {"2202", "备注", "待定"}});

    ReportRows report({{"科目编码", ColumnKind::Code}, {"金额", ColumnKind::Amount}});
    const int r = report.addRow();
    report.set(r, 0, "0101");
    report.set(r, 1, 99.999);
    report.addRow(RowKind::Total);
    GridModel reportGrid;
    reportGrid.setReport(report);

    ExportRig rig;
    QVERIFY(exportGrid(typedGrid, "明细", -1, rig.seams()).ok);
    QVERIFY(exportGrid(reportGrid, "报表", -1, rig.seams()).ok);
    // The reader gives a number cell back as its plain value and a text cell as it was written.
    const Rows typed = readFirstSheet(rig.desktop.opened.at(0));
    QCOMPARE(typed.at(1), QStringList({"01", "收款", "1234.5"}));
    QCOMPARE(typed.at(2), QStringList({"1002", "付款"}));
    QCOMPARE(typed.at(3), QStringList({"2202", "备注", "待定"}));
    const Rows fromReport = readFirstSheet(rig.desktop.opened.at(1));
    QCOMPARE(fromReport.at(0), QStringList({"科目编码", "金额"}));
    QCOMPARE(fromReport.at(1), QStringList({"0101", "100"}));
}

// The documents folder first; once the user picked another folder (and typed a name without ".xlsx"), the
// next export starts there. A dated title keeps its date instead of the period; "/" cannot be in a name.
void GridExchangeTest::exportAsksWhereAndRemembersTheFolder() {
    GridModel grid;
    fillStatementGrid(grid);
    ExportRig rig;
    InMemoryMemory fresh;
    SaveSeams first{rig.dialogs, rig.desktop, rig.messages, fresh, QStringLiteral("2024年12月")};
    QTemporaryDir other;
    rig.dialogs.saveAnswers << other.filePath("十二月报表");
    QVERIFY(exportGrid(grid, "凭证2024/12/05", -1, first).ok);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QCOMPARE(rig.dialogs.suggested.at(0), QDir(start).filePath("凭证2024_12_05.xlsx"));
    QVERIFY(QFile::exists(other.filePath("十二月报表.xlsx")));
    QVERIFY(exportGrid(grid, "明细账", -1, first).ok);
    QCOMPARE(rig.dialogs.suggested.at(1), other.filePath("明细账_2024年12月.xlsx"));
}

void GridExchangeTest::exportCancelledOrDeclined() {
    GridModel grid;
    fillStatementGrid(grid);
    ExportRig rig;
    rig.dialogs.saveAnswers << QString();
    const Outcome cancelled = exportGrid(grid, "利润表", -1, rig.seams());
    QVERIFY(cancelled.ok);
    QVERIFY(cancelled.text.isEmpty());
    QVERIFY(rig.messages.shown().isEmpty());
    QVERIFY(!QFile::exists(rig.path("利润表_2024年12月.xlsx")));

    rig.messages.answerNext(false);
    QVERIFY(exportGrid(grid, "利润表", -1, rig.seams()).ok);
    QVERIFY(rig.desktop.opened.isEmpty());
    QVERIFY(QFile::exists(rig.path("利润表_2024年12月.xlsx")));
}

void GridExchangeTest::exportReportsADesktopThatCannotOpen() {
    GridModel grid;
    fillStatementGrid(grid);
    ExportRig rig;
    rig.desktop.canOpen = false;
    QVERIFY(exportGrid(grid, "利润表", -1, rig.seams()).ok);
    QCOMPARE(rig.messages.last()->icon, Messages::Icon::Warning);
    QVERIFY(rig.messages.lastText().contains(QDir::toNativeSeparators(rig.path("利润表_2024年12月.xlsx"))));
    QVERIFY(QFile::exists(rig.path("利润表_2024年12月.xlsx"))); // written, so the user can still find it
}

// A workbook the user chose to replace stays as it was when the new one cannot be written there.
void GridExchangeTest::exportIntoAFolderThatCannotBeWrittenKeepsTheOldFile() {
    GridModel grid;
    fillStatementGrid(grid);
    ExportRig rig;
    QTemporaryDir locked;
    const QString old = locked.filePath("旧.xlsx");
    QFile f(old);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(locked.path()).isWritable()) QSKIP("running as a user who writes anywhere");
    rig.dialogs.saveAnswers << old;
    const Outcome outcome = exportGrid(grid, "利润表", -1, rig.seams());
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.title, QString("错误"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
    QVERIFY(rig.desktop.opened.isEmpty());
}

void GridExchangeTest::pdfAsksWhereLikeAWorkbook() {
    ExportRig rig;
    PrintDocument document;
    document.title = QStringLiteral("记账凭证");
    document.pageCount = 1;
    document.paintPage = [](int, QPainter& p) { p.drawText(10, 10, QStringLiteral("记账凭证")); };
    QtPrintService pdf;
    QVERIFY(exportPdf(pdf, document, rig.seams()));
    const QString path = rig.path("记账凭证_2024年12月.pdf");
    QCOMPARE(rig.dialogs.suggested, QStringList({path}));
    QCOMPARE(rig.dialogs.lastFilter, QStringLiteral("PDF (*.pdf)"));
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(rig.desktop.opened, QStringList({path}));
}

void GridExchangeTest::importFixture_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("form");
    QTest::addColumn<Rows>("expected");
    // Titles replace the header (d1 is blank in the sheet and blanks the header), e1 lies beyond the grid,
    // row 4 continues row 3 from column c on, "  " in a started row is written, and the import stops at
    // row 6 (spaces only in the .xls, missing in the .xlsx) although row 7 has data. The old rows and the
    // filler rows are gone.
    const Rows marker{{"保存", "编码", "名称", "数量", ""},
                      {"*", "1001", "办公桌", "2", "1500.5"},
                      {"*", "1002", "电脑", "台式", "5000"},
                      {"*", "1003", "  ", "1", "800"}};
    Rows numbering = marker;
    numbering[0][0] = "序号";
    for (int i = 1; i < numbering.size(); ++i)
        numbering[i][0] = QString::number(i);
    QTest::newRow("xls, marker form") << "import_rows.xls" << int(ImportForm::Marker) << marker;
    QTest::newRow("xlsx, marker form") << "import_rows.xlsx" << int(ImportForm::Marker) << marker;
    QTest::newRow("xls, numbering form") << "import_rows.xls" << int(ImportForm::Numbering) << numbering;
    QTest::newRow("xlsx, numbering form") << "import_rows.xlsx" << int(ImportForm::Numbering) << numbering;
}

void GridExchangeTest::importFixture() {
    QFETCH(QString, file);
    QFETCH(int, form);
    QFETCH(Rows, expected);
    GridModel grid;
    fillMasterDataGrid(grid);
    ScriptedFileDialogs dialogs;
    dialogs.answers << testDataPath(file);

    const Outcome outcome = importGrid(grid, ImportForm(form), dialogs);

    QVERIFY2(outcome.ok, qPrintable(outcome.text));
    QVERIFY(outcome.text.isEmpty());
    QCOMPARE(dialogs.lastFilter, QString("Excel文件(*.xls *.xlsx)"));
    QCOMPARE(snapshot(grid), expected);
    QCOMPARE(grid.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("编码"));
}

void GridExchangeTest::importOfFirstRowBlankChangesNothing() {
    GridModel grid;
    fillMasterDataGrid(grid);
    const Rows before = snapshot(grid);
    ScriptedFileDialogs dialogs;
    dialogs.answers << testDataPath("first_row_blank.xls");
    QVERIFY(importGrid(grid, ImportForm::Marker, dialogs).ok);
    QCOMPARE(snapshot(grid), before);
}

void GridExchangeTest::cancelLeavesGridUntouched() {
    GridModel grid;
    fillMasterDataGrid(grid);
    const Rows before = snapshot(grid);
    ScriptedFileDialogs dialogs;
    dialogs.answers << QString(); // Cancel
    const Outcome outcome = importGrid(grid, ImportForm::Marker, dialogs);
    QVERIFY(outcome.ok);
    QVERIFY(outcome.text.isEmpty());
    QCOMPARE(snapshot(grid), before);
}

void GridExchangeTest::unreadableFileLeavesGridUntouched() {
    QTemporaryDir dir;
    const QString path = dir.filePath("科目.xls");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("编码\t名称\n1001\t现金\n");
    f.close();
    GridModel grid;
    fillMasterDataGrid(grid);
    const Rows before = snapshot(grid);
    ScriptedFileDialogs dialogs;
    dialogs.answers << path;

    const Outcome outcome = importGrid(grid, ImportForm::Marker, dialogs);

    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.title, QString("错误"));
    QCOMPARE(outcome.icon, Messages::Icon::Error);
    QVERIFY2(outcome.text.contains("科目.xls"), qPrintable(outcome.text));
    QCOMPARE(snapshot(grid), before);
}

// A big workbook is read on a worker thread: the window's own timers keep running meanwhile, the progress
// dialog shows, and Esc on it stops the read without an error.
void GridExchangeTest::longReadKeepsTheWindowResponsiveAndCancels() {
    QTemporaryDir dir;
    Rows rows{{"编码", "名称", "金额"}};
    for (int i = 0; i < 100000; ++i)
        rows.append({QString::number(1000000 + i), QStringLiteral("名称%1").arg(i), QString::number(i * 3)});
    const QString path = dir.filePath("大表.xlsx");
    writeWorkbook(path, "大表", rows);

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    QCOMPARE(readSheetWithProgress(path, SheetLimits(), 0).size(), rows.size());
    QVERIFY2(ticks > 0, "the window's event loop stood still during the read");

    // The dialog comes after the first short wait: looked for until it is there, then Esc pressed on it.
    bool sawDialog = false;
    QTimer user;
    connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        user.stop();
        sawDialog = dialog->objectName() == "读取进度";
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    user.start(1);
    QVERIFY_THROWS_EXCEPTION(SheetReadCancelled, readSheetWithProgress(path, SheetLimits(), 0));
    QVERIFY(sawDialog);
}

// The row rule on sheet rows already read, against a grid of five columns (marker and four data columns).
void GridExchangeTest::fillRules_data() {
    QTest::addColumn<Rows>("sheet");
    QTest::addColumn<Rows>("expected");
    const Rows untouched{{"", "编码", "名称", "数量", "金额"},
                         {"", "9001", "旧资产", "1", "10"},
                         {"", "9002", "旧资产2", "1", "20"},
                         {"", "", "", "", ""},
                         {"", "", "", "", ""},
                         {"", "", "", "", ""},
                         {"", "", "", "", ""}};
    QTest::newRow("empty sheet") << Rows{} << untouched;
    QTest::newRow("first row blank, data below") << Rows{{" ", "", "  "}, {"a", "b"}} << untouched;
    QTest::newRow("only the column beyond the grid filled") << Rows{{"", "", "", "", "x"}} << untouched;
    QTest::newRow("titles only") << Rows{{"编码", "名称"}} << Rows{{"保存", "编码", "名称", "", ""}};
    // Once a row has content, its later cells are written even when blank: the continuation blanks d.
    QTest::newRow("continuation writes from its first content on")
        << Rows{{"编码", "名称", "数量", "金额"}, {"1", "a", "2", "3"}, {"", " ", "5", ""}}
        << Rows{{"保存", "编码", "名称", "数量", "金额"}, {"*", "1", "a", "5", ""}};
    QTest::newRow("continuation before any row goes into the header")
        << Rows{{"", "", "数量", "金额"}} << Rows{{"保存", "编码", "名称", "数量", "金额"}};
    QTest::newRow("a started row replaces what a continuation put in the header")
        << Rows{{"", "", "数量"}, {"编码", "名称"}, {"1", "a"}}
        << Rows{{"保存", "编码", "名称", "", ""}, {"*", "1", "a", "", ""}};
    QTest::newRow("blank row stops, later rows ignored")
        << Rows{{"编码"}, {"1"}, {}, {"2"}} << Rows{{"保存", "编码", "", "", ""}, {"*", "1", "", "", ""}};
    // Re-importing an exported grid once shifted every value one column right and stored "1#" as a code.
    QTest::newRow("exported sheet comes back into its columns")
        << Rows{{"序号", "编码", "名称", "数量", "金额"}, {"1#", "9001", "旧资产", "1", "10"}, {"", "", ""}}
        << Rows{{"保存", "编码", "名称", "数量", "金额"}, {"*", "9001", "旧资产", "1", "10"}};
    QTest::newRow("sheet exported after an import")
        << Rows{{"保存", "编码", "名称"}, {"*", "9002", "新"}}
        << Rows{{"保存", "编码", "名称", "", ""}, {"*", "9002", "新", "", ""}};
    QTest::newRow("full-width spaces are blank")
        << Rows{{"编码"}, {"1"}, {"\u3000", "\u3000"}, {"2"}}
        << Rows{{"保存", "编码", "", "", ""}, {"*", "1", "", "", ""}};
}

void GridExchangeTest::fillRules() {
    QFETCH(Rows, sheet);
    QFETCH(Rows, expected);
    GridModel grid;
    fillMasterDataGrid(grid);
    fillGridFromSheet(grid, sheet, ImportForm::Marker);
    QCOMPARE(snapshot(grid), expected);
}

QTEST_MAIN(GridExchangeTest)
#include "tst_gridexchange.moc"
