// Reading and writing workbooks: the values a bookkeeper's sheet holds must arrive as the text the sheet
// shows, from .xls and .xlsx alike, and a file that is no workbook must be refused, not read as empty.
#include "platform/Spreadsheet.h"
#include "support/Fixture.h"
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <QtTest>
#include <zip.h>

using namespace tavrin;
using tavrin::test::testDataPath;

namespace {

QByteArray zipPart(const QString& path, const char* name) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z) return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, name, 0)) {
            data.resize(qsizetype(st.size));
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_discard(z);
    return data;
}

// A workbook of one sheet whose sheet XML holds the given cells (inside <sheetData>), as a hostile or a
// non-calculating program might write it.
QString writeSheetXml(const QString& folder, const QByteArray& cells, const QByteArray& sharedStrings = {}) {
    const QString path = QDir(folder).filePath("sheet.xlsx");
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return {};
    static const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>"
        "<sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>";
    const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                             cells + "</sheetData></worksheet>";
    const QByteArray shared = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                              sharedStrings + "</sst>";
    const std::pair<const char*, QByteArray> parts[] = {
        {"xl/workbook.xml", workbook}, {"xl/worksheets/sheet1.xml", sheet}, {"xl/sharedStrings.xml", shared}};
    for (const auto& [name, data] : parts) {
        char* copy = static_cast<char*>(malloc(size_t(data.size())));
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
        if (zip_file_add(z, name, src, 0) < 0) return {};
    }
    return zip_close(z) == 0 ? path : QString();
}

QByteArray textCell(const char* ref, const QString& text) {
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text.toHtmlEscaped().toUtf8() + "</t></is></c>";
}

} // namespace

class SpreadsheetTest : public QObject {
    Q_OBJECT
private slots:
    void readsValuesAsShown_data();
    void readsValuesAsShown();
    void numberText_data();
    void numberText();
    void writtenWorkbookReadsBack();
    void refusesUnreadableFiles_data();
    void refusesUnreadableFiles();
    void reportsWriteFailure();
    void farRightCellsAreNotRead();
    void limitsAreRefusedWithTheCell_data();
    void limitsAreRefusedWithTheCell();
    void importedTextsAreCleaned();
    void writersSpellingsReadAlike_data();
    void writersSpellingsReadAlike();
    void bombsAreRefused_data();
    void bombsAreRefused();
    void sharedTextsComeBackAsStored();
    void aPartLargerThanItSaysIsStopped();
    void progressRunsToTheEndAndCancels();
};

void SpreadsheetTest::readsValuesAsShown_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << "values.xls";
    QTest::newRow("xlsx") << "values.xlsx";
}

// Both fixtures hold the same cells: numbers stored as integers and as floats, a sum that is not exact in
// binary, a long number, text with spaces and leading zeros, a date, a skipped cell and a skipped row. The
// .xlsx one also reaches its first sheet through the relationships (it is not sheet1.xml), uses rich text
// with a phonetic guide, cells without references and a number format whose quoted text has date letters.
void SpreadsheetTest::readsValuesAsShown() {
    QFETCH(QString, file);
    const QVector<QStringList> rows = readFirstSheet(testDataPath(file));
    const QVector<QStringList> expected{
        {"1001", "", "12.5", "-0.25", "0.3", "13800138000", "1001"},
        {"  文本 ", "应收账款", "2024-01-05", "001"},
        {},
        {"末行"},
    };
    QCOMPARE(rows, expected);
}

void SpreadsheetTest::numberText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 1001.0 << "1001";
    QTest::newRow("decimal") << 1500.5 << "1500.5";
    QTest::newRow("negative") << -0.25 << "-0.25";
    QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("noise on cents") << 1234567.89 * 3 << "3703703.67";
    QTest::newRow("small") << 0.00001 << "0.00001";
    QTest::newRow("large, no exponent") << 1e20 << "100000000000000000000";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
}

void SpreadsheetTest::numberText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(sheetNumberText(value), text);
}

// Every cell goes out as text: numbers keep their text exactly ("001", "1,500.50"), blanks stay blank in the
// middle of a row, and the title lands in the workbook's properties.
void SpreadsheetTest::writtenWorkbookReadsBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath("科目表.xlsx");
    const QVector<QStringList> rows{
        {"序号", "科目编码", "科目名称", "金额"},
        {"1", "001", "现金", "1,500.50"},
        {"", "", "", ""},
        {"3", "", "银行存款<&>\"", "-0.25"},
    };
    writeWorkbook(path, "科目表", rows);
    const QVector<QStringList> expected{rows.at(0), rows.at(1), {}, rows.at(3)};
    QCOMPARE(readFirstSheet(path), expected);
    QVERIFY(zipPart(path, "docProps/core.xml").contains("<dc:title>科目表</dc:title>"));
}

void SpreadsheetTest::refusesUnreadableFiles_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("name");
    QFile xlsx(testDataPath("values.xlsx"));
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    const QByteArray wholeXlsx = xlsx.readAll();
    QFile xls(testDataPath("values.xls"));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    const QByteArray wholeXls = xls.readAll();
    QTest::newRow("missing") << QByteArray() << "缺少.xls";
    QTest::newRow("text named .xls") << QByteArray("编码,名称\n1001,现金\n") << "文本.xls";
    QTest::newRow("truncated xlsx") << wholeXlsx.left(wholeXlsx.size() / 2) << "半个.xlsx";
    QTest::newRow("truncated xls") << wholeXls.left(1024) << "半个.xls";
    QTest::newRow("zip without workbook") << QByteArray("zip") << "空.xlsx";
}

void SpreadsheetTest::refusesUnreadableFiles() {
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (content == "zip") {
        int error = 0;
        zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QVERIFY(z);
        static const char text[] = "not a workbook";
        zip_source_t* src = zip_source_buffer(z, text, sizeof text - 1, 0);
        QVERIFY(zip_file_add(z, "readme.txt", src, 0) >= 0);
        QCOMPARE(zip_close(z), 0);
    } else if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    try {
        readFirstSheet(path);
        QFAIL("an unreadable file was read");
    } catch (const SpreadsheetError& e) {
        QVERIFY2(e.message().contains(name), qPrintable(e.message()));
    }
}

void SpreadsheetTest::reportsWriteFailure() {
    QTemporaryDir dir;
    const QString path = dir.filePath("没有的文件夹/表.xlsx");
    QVERIFY_THROWS_EXCEPTION(SpreadsheetError, writeWorkbook(path, "表", {{"a"}}));
    QVERIFY(!QFile::exists(path));
}

// A cell in column XFD of every row must not pad each row to 16,384 cells (a 12 KB file once took 832 MB):
// columns beyond those asked for are not read at all.
void SpreadsheetTest::farRightCellsAreNotRead() {
    QTemporaryDir dir;
    QByteArray cells;
    for (int r = 1; r <= 2000; ++r) {
        const QByteArray n = QByteArray::number(r);
        cells += "<row r=\"" + n + "\">" + textCell(("A" + n).constData(), "代码") +
                 textCell(("XFD" + n).constData(), "far") + "</row>";
    }
    const QString path = writeSheetXml(dir.path(), cells);
    SheetLimits limits;
    limits.maxColumns = 6;
    const QVector<QStringList> rows = readFirstSheet(path, limits);
    QCOMPARE(rows.size(), 2000);
    for (const QStringList& row : rows)
        QCOMPARE(row, QStringList({"代码"}));
    // The default reads no further than a grid could ever show either.
    QCOMPARE(readFirstSheet(path).first().size(), 1);
}

void SpreadsheetTest::limitsAreRefusedWithTheCell_data() {
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QString>("words");
    QTest::newRow("text of 4001 characters")
        << QByteArray("<row r=\"2\">" + textCell("C2", QString(4001, QChar(0x4e00))) + "</row>") << "单元格 C2 超过4000个字符";
    QTest::newRow("rows beyond the limit")
        << QByteArray("<row r=\"1000001\">" + textCell("A1000001", "x") + "</row>") << "超过1000000行";
    QTest::newRow("formula without its result")
        << QByteArray("<row r=\"1\">" + textCell("A1", "编码") + "</row><row r=\"2\"><c r=\"B2\"><f>A1&amp;\"x\"</f></c></row>")
        << "单元格 B2 是公式，但文件中没有保存它的计算结果";
}

void SpreadsheetTest::limitsAreRefusedWithTheCell() {
    QFETCH(QByteArray, cells);
    QFETCH(QString, words);
    QTemporaryDir dir;
    const QString path = writeSheetXml(dir.path(), cells);
    try {
        readFirstSheet(path);
        QFAIL("read beyond a limit");
    } catch (const SpreadsheetError& e) {
        QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        QVERIFY(e.message().contains("sheet.xlsx"));
    }
    // A formula whose result the file holds is read as that result.
    const QString withResult =
        writeSheetXml(dir.path(), "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"10\"&amp;\"01\"</f><v>1001</v></c></row>");
    QCOMPARE(readFirstSheet(withResult), QVector<QStringList>({{"1001"}}));
}

// A NUL inside an account code, a byte-order mark or a zero-width space copied from a web page: none of them
// may reach a stored code; tabs and line breaks become blanks.
void SpreadsheetTest::importedTextsAreCleaned() {
    QTemporaryDir dir;
    const QString cells[] = {QString("10") + QChar(0) + "01", QChar(0xfeff) + QString("1002"), QString("10") + QChar(0x200b) + "03",
                             QString("现金\t日记\n账"), QString("a") + QChar(0x7) + QChar(0x2060) + "b"};
    QByteArray xml = "<row r=\"1\">";
    const char* refs[] = {"A1", "B1", "C1", "D1", "E1"};
    for (int i = 0; i < 5; ++i)
        xml += QByteArray("<c r=\"") + refs[i] + "\" t=\"inlineStr\"><is><t>" +
               cells[i].toHtmlEscaped().toUtf8().replace('\0', "_x0000_").replace('\x07', "_x0007_") + "</t></is></c>";
    xml += "</row>";
    const QString path = writeSheetXml(dir.path(), xml);
    QCOMPARE(readFirstSheet(path), QVector<QStringList>({{"1001", "1002", "1003", "现金 日记 账", "ab"}}));
    QCOMPARE(cleanSheetText(QStringLiteral("\u200d1001\u200c")), QStringLiteral("1001"));
}

// Programs that write workbooks spell the same cells differently: prefixed names, CDATA, references, comments,
// indentation, rich text with phonetic guides. Each spelling must read as the cells it stands for, and a sheet
// that is no well-formed XML must be refused as damaged, not read as far as it goes.
void SpreadsheetTest::writersSpellingsReadAlike_data() {
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QByteArray>("shared");
    QTest::addColumn<QVector<QStringList>>("expected");
    const QVector<QStringList> expected{{"1001", "现金", "12.5"}, {"TRUE", "", "a&b"}};
    QTest::newRow("plain")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\"><v>12.5</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"C2\" t=\"str\"><v>a&amp;b</v></c></row>")
        << QByteArray("<si><t>1001</t></si><si><t>现金</t></si>") << expected;
    QTest::newRow("prefixed, indented, commented")
        << QByteArray("\n  <x:row xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" r=\"1\">\n"
                      "    <x:c r=\"A1\" t=\"s\">\n      <x:v> 0 </x:v>\n    </x:c><!-- a note -->\n"
                      "    <x:c r=\"B1\" t=\"s\"><x:v>1</x:v></x:c><?keep this?>\n"
                      "    <x:c r=\"C1\"><x:v>1.25E1</x:v></x:c>\n  </x:row>\n"
                      "  <row><c t=\"b\"><v>1</v></c><c/><c t=\"inlineStr\"><is><t>a&#x26;b</t></is></c></row>\n")
        << QByteArray("<si><t xml:space=\"preserve\">1001</t></si><si><r><t>现</t></r><r><t>金</t></r><rPh sb=\"0\" eb=\"1\"><t>xian</t></rPh></si>")
        << expected;
    QTest::newRow("CDATA and character references")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v><![CDATA[0]]></v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                      "<c r=\"C1\"><v>&#49;&#50;.5</v></c></row><row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c>"
                      "<c r=\"B2\"><v/></c><c r=\"C2\" t=\"str\"><v><![CDATA[a&b]]></v></c></row>")
        << QByteArray("<si><t><![CDATA[1001]]></t></si><si><t>&#x73B0;&#37329;</t></si>") << expected;
    QTest::newRow("tags that do not nest") << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>") << QByteArray()
                                           << QVector<QStringList>();
    QTest::newRow("a DOCTYPE") << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")
                               << QByteArray("<!DOCTYPE sst [<!ENTITY x \"y\">]>") << QVector<QStringList>();
}

void SpreadsheetTest::writersSpellingsReadAlike() {
    QFETCH(QByteArray, cells);
    QFETCH(QByteArray, shared);
    QFETCH(QVector<QStringList>, expected);
    QTemporaryDir dir;
    QString path = writeSheetXml(dir.path(), cells, shared);
    if (shared.startsWith("<!DOCTYPE")) {
        // The declaration has to stand before the part's root, so this part is written whole.
        QFile::remove(path);
        path = writeSheetXml(dir.path(), cells);
        int error = 0;
        zip_t* z = zip_open(QFile::encodeName(path).constData(), 0, &error);
        static const char sst[] = "<!DOCTYPE sst [<!ENTITY x \"y\">]><sst><si><t>&x;</t></si></sst>";
        zip_source_t* src = zip_source_buffer(z, sst, sizeof sst - 1, 0);
        QVERIFY(zip_file_add(z, "xl/sharedStrings.xml", src, ZIP_FL_OVERWRITE) >= 0);
        QCOMPARE(zip_close(z), 0);
    }
    try {
        const QVector<QStringList> rows = readFirstSheet(path);
        QVERIFY2(!expected.isEmpty(), "a broken part was read");
        QCOMPARE(rows, expected);
    } catch (const SpreadsheetError& e) {
        QVERIFY2(expected.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains("文件内容已损坏"), qPrintable(e.message()));
    }
}

// A workbook of a few kilobytes may inflate to gigabytes or hold millions of cells. Each limit is tried here
// small (the defaults are the same rules at 64 MB and 2,000,000 cells; the bench tries them at full size).
void SpreadsheetTest::bombsAreRefused_data() {
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QByteArray>("shared");
    QTest::addColumn<QString>("words");
    QTest::addColumn<qint64>("partBytes");
    QTest::addColumn<int>("maxCells");
    const qint64 mb = 1024 * 1024;
    const QByteArray rows = QByteArray("<row><c t=\"s\"><v>0</v></c></row>").repeated(40000); // ~1.3 MB
    QTest::newRow("a sheet part beyond 1 MB") << rows << QByteArray("<si><t>x</t></si>") << "解压后超过1MB" << mb << 1000;
    QTest::newRow("a shared-strings part beyond 1 MB")
        << QByteArray() << QByteArray("<si><t>x</t></si>").repeated(80000) << "解压后超过1MB" << mb << 1000;
    QTest::newRow("more filled cells than allowed")
        << QByteArray("<row><c><v>1</v></c><c><v>2</v></c></row>").repeated(600) << QByteArray()
        << "单元格超过1000个" << mb << 1000;
    QTest::newRow("more shared texts than allowed")
        << QByteArray() << QByteArray("<si><t>x</t></si>").repeated(1001) << "单元格超过1000个" << mb << 1000;
    QTest::newRow("one text of a megabyte")
        << QByteArray() << QByteArray("<si><t>") + QByteArray(1100 * 1024, 'x') + "</t></si>"
        << "超过1MB的连续内容" << 4 * mb << 1000; // the part itself within its limit: the run of text is what is refused
    // An empty sheet has room for no shared text at all; a thousand spare ones are let through.
    QTest::newRow("more shared texts than the sheet can use")
        << QByteArray() << QByteArray("<si><t>x</t></si>").repeated(1200) << "多于它的工作表能用到的" << mb << 5000;
    QTest::newRow("a sheet of 100 cells sharing 1,300 texts")
        << QByteArray("<row><c t=\"s\"><v>1</v></c></row>").repeated(100) << QByteArray("<si><t>x</t></si>").repeated(1300)
        << "多于它的工作表能用到的" << mb << 5000;
}

void SpreadsheetTest::bombsAreRefused() {
    QFETCH(QByteArray, cells);
    QFETCH(QByteArray, shared);
    QFETCH(QString, words);
    QFETCH(qint64, partBytes);
    QFETCH(int, maxCells);
    QTemporaryDir dir;
    const QString path = writeSheetXml(dir.path(), cells, shared);
    SheetLimits limits;
    limits.maxPartBytes = partBytes;
    limits.maxCells = maxCells;
    try {
        readFirstSheet(path, limits);
        QFAIL("read beyond a limit");
    } catch (const SpreadsheetError& e) {
        QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        QVERIFY(e.message().contains("sheet.xlsx"));
    }
}

// A sheet that uses thousands of shared texts gets every one of them back, whatever it holds: Chinese, rich
// text runs, escapes, nothing at all.
void SpreadsheetTest::sharedTextsComeBackAsStored() {
    QByteArray cells, shared;
    QVector<QStringList> expected;
    for (int i = 0; i < 3000; ++i) {
        cells += "<row r=\"" + QByteArray::number(i + 1) + "\"><c r=\"A" + QByteArray::number(i + 1) + "\" t=\"s\"><v>" +
                 QByteArray::number(i) + "</v></c></row>";
        QString text;
        switch (i % 4) {
        case 0: text = QStringLiteral("科目%1").arg(i); break;
        case 1: text = QStringLiteral("a&b%1").arg(i); break;
        case 2: text = QString(); break;
        default: text = QStringLiteral("第%1行备注").arg(i);
        }
        if (i % 4 == 3)
            shared += "<si><r><t>第" + QByteArray::number(i) + "</t></r><r><t>行备注</t></r></si>";
        else if (text.isEmpty())
            shared += "<si/>";
        else
            shared += "<si><t>" + text.toHtmlEscaped().toUtf8() + "</t></si>";
        expected.append(text.isEmpty() ? QStringList() : QStringList{text});
    }
    QTemporaryDir dir;
    const QString path = writeSheetXml(dir.path(), cells, shared);
    QVector<QStringList> read = readFirstSheet(path);
    read.resize(expected.size());
    QCOMPARE(read, expected);
}

// The size an archive declares for a part is the sender's word: a part that inflates beyond it is stopped
// by what it really inflates to, never read whole.
void SpreadsheetTest::aPartLargerThanItSaysIsStopped() {
    QTemporaryDir dir;
    const QByteArray cells = QByteArray("<row><c><v>1</v></c></row>").repeated(100000); // 2.6 MB
    const QString path = writeSheetXml(dir.path(), cells);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray zip = f.readAll();
    // Both headers of the sheet part say it holds 1,000 bytes: the local one (size at offset 22) and the
    // central directory's (size at offset 24).
    const auto patch = [&](const QByteArray& signature, int sizeOffset, int nameOffset) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            if (zip.mid(at + nameOffset, 24) != "xl/worksheets/sheet1.xml") continue;
            qToLittleEndian<quint32>(1000, zip.data() + at + sizeOffset);
            return true;
        }
        return false;
    };
    QVERIFY(patch(QByteArray("PK\x03\x04", 4), 22, 30));
    QVERIFY(patch(QByteArray("PK\x01\x02", 4), 24, 46));
    f.seek(0);
    f.write(zip);
    f.close();
    SheetLimits limits;
    limits.maxPartBytes = 1024 * 1024;
    // libzip itself may stop at the declared size and call the part damaged; either way it is refused.
    QVERIFY_THROWS_EXCEPTION(SpreadsheetError, readFirstSheet(path, limits));
}

void SpreadsheetTest::progressRunsToTheEndAndCancels() {
    QTemporaryDir dir;
    QVector<QStringList> rows{{"编码", "名称"}};
    for (int i = 0; i < 20000; ++i)
        rows.append({QString::number(100000 + i), QStringLiteral("名称%1").arg(i)});
    const QString path = dir.filePath("大表.xlsx");
    writeWorkbook(path, "大表", rows);

    QVector<int> seen;
    QCOMPARE(readFirstSheet(path, SheetLimits(), [&](int p) {
                 seen.append(p);
                 return true;
             }).size(),
             rows.size());
    QVERIFY(seen.size() > 2);
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QCOMPARE(seen.last(), 100);

    int calls = 0;
    QVERIFY_THROWS_EXCEPTION(SheetReadCancelled, readFirstSheet(path, SheetLimits(), [&](int) { return ++calls < 2; }));
    QCOMPARE(calls, 2);
}

QTEST_GUILESS_MAIN(SpreadsheetTest)
#include "tst_spreadsheet.moc"
