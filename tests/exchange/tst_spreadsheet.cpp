// Reading and writing workbooks: the values a bookkeeper's sheet holds must arrive as the text the sheet
// shows, from .xls and .xlsx alike, and a file that is no workbook must be refused, not read as empty.
#include "platform/Spreadsheet.h"
#include "support/Fixture.h"
#include <QTemporaryDir>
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

QTEST_GUILESS_MAIN(SpreadsheetTest)
#include "tst_spreadsheet.moc"
