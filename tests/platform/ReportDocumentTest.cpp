// Books and statements on paper: the heading on every page, the paper turned for wide books, amounts to the
// right, nothing cut and no room spent on empty columns; and the page as it is painted.
#include "platform/PrintService.h"
#include "platform/ReportDocument.h"
#include <QtTest>

using namespace tavrin;

namespace {
// A ledger of `lines` lines: date, number, summary, debit, credit, side, balance and a project column
// that stays empty.
ReportRows ledger(int lines, const QString& summary = QStringLiteral("收到货款")) {
    ReportRows rows({{QStringLiteral("日期"), ColumnKind::Date},
                     {QStringLiteral("凭证号"), ColumnKind::Text},
                     {QStringLiteral("摘要"), ColumnKind::Text},
                     {QStringLiteral("借方金额"), ColumnKind::Amount},
                     {QStringLiteral("贷方金额"), ColumnKind::Amount},
                     {QStringLiteral("方向"), ColumnKind::Text},
                     {QStringLiteral("余额"), ColumnKind::Amount},
                     {QStringLiteral("项目"), ColumnKind::Code},
                     {QStringLiteral("库存"), ColumnKind::Quantity, false}});
    for (int i = 0; i < lines; ++i) {
        const int r = rows.addRow();
        rows.set(r, 0, QDate(2024, 3, 1 + i % 28));
        rows.set(r, 1, QString::number(i + 1));
        rows.set(r, 2, summary);
        rows.set(r, i % 2 ? 4 : 3, 1234.5 + i);
        rows.set(r, 6, 98765432.1);
        rows.setText(r, 5, QStringLiteral("借"));
        rows.set(r, 8, 0.0); // a stock of 0.00 on every line: nothing to print
    }
    return rows;
}

QStringList texts(const ReportRow& row) {
    QStringList out;
    for (const ReportCell& c : row.cells) out << c.text;
    return out;
}
} // namespace

class ReportDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void headingOnEveryPage();
    void paperTurnsForWideBooks_data();
    void paperTurnsForWideBooks();
    void pageIsPainted();
};

void ReportDocumentTest::headingOnEveryPage() {
    const ReportRows rows = ledger(100);
    const ReportPrintLayout layout = layoutReportPrint(rows);
    // The empty project column and the stock column of zeros are left out.
    QCOMPARE(layout.columns, (QVector<int>{0, 1, 2, 3, 4, 5, 6}));
    QVERIFY(!layout.landscape);
    QCOMPARE(layout.pageCount, (100 + layout.rowsPerPage - 1) / layout.rowsPerPage);
    QVERIFY(layout.pageCount >= 3);
    const ReportHeading heading{QStringLiteral("明细账"), QStringLiteral("演示公司"), periodRangeText(2024, 1, 3),
                                QStringLiteral("科目：1001 库存现金")};
    QCOMPARE(heading.period, QStringLiteral("2024年1月至3月"));
    for (int page : {0, layout.pageCount - 1}) {
        const ReportTable t = reportPage(rows, heading, layout, page);
        QCOMPARE(t.rows.at(0).cells.at(0).text, QStringLiteral("明细账"));
        QVERIFY(texts(t.rows.at(1)).contains(QStringLiteral("编制单位：演示公司")));
        QVERIFY(texts(t.rows.at(1)).contains(QStringLiteral("2024年1月至3月")));
        QCOMPARE(texts(t.rows.at(2)), (QStringList{"日期", "凭证号", "摘要", "借方金额", "贷方金额", "方向", "余额"}));
        const int first = page * layout.rowsPerPage;
        QCOMPARE(t.rows.size(), 3 + std::min(layout.rowsPerPage, 100 - first));
        const ReportRow& line = t.rows.at(3);
        QCOMPARE(line.cells.at(1).text, QString::number(first + 1));
        QCOMPARE(line.cells.at(3).text, rows.text(first, 3));
        QCOMPARE(line.cells.at(6).text, QStringLiteral("98,765,432.10"));
        QCOMPARE(line.cells.at(6).align, CellAlign::Right);
        QCOMPARE(line.cells.at(2).align, CellAlign::Left);
    }
}

void ReportDocumentTest::paperTurnsForWideBooks_data() {
    QTest::addColumn<int>("summaryLength");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("short summaries: upright") << 6 << false;
    QTest::newRow("long summaries: lying") << 30 << true;
    // Wrapped to a second line rather than taking the page: still lying, and every column within it.
    QTest::newRow("very long summaries") << 200 << true;
}

void ReportDocumentTest::paperTurnsForWideBooks() {
    QFETCH(int, summaryLength);
    QFETCH(bool, landscape);
    const ReportRows rows = ledger(3, QString(summaryLength, QChar(0x6458)));
    const ReportPrintLayout layout = layoutReportPrint(rows);
    QCOMPARE(layout.landscape, landscape);
    int width = 0;
    for (int w : layout.columnWidths) width += w;
    QVERIFY(width <= (landscape ? 2670 : 1800));
    // An amount column is as wide as its widest amount needs, whatever the summary takes.
    QVERIFY(layout.columnWidths.at(6) >= 250);
    const PrintDocument doc = reportDocument(std::make_shared<const ReportRows>(rows), {QStringLiteral("明细账"), {}, {}, {}});
    QCOMPARE(doc.paperMillimetres.width() > doc.paperMillimetres.height(), landscape);
}

void ReportDocumentTest::pageIsPainted() {
    const PrintDocument doc = reportDocument(std::make_shared<const ReportRows>(ledger(60)),
                                             {QStringLiteral("明细账"), QStringLiteral("演示公司"), QStringLiteral("2024年3月"), {}});
    QCOMPARE(doc.pageCount, 2);
    const QImage page = renderPageImage(doc, 1, 96);
    QVERIFY(!page.isNull());
    // Something dark is painted in the top quarter (the heading) of the second page as well.
    int dark = 0;
    for (int y = 0; y < page.height() / 4; ++y)
        for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
    QVERIFY(dark > 200);
    if (qEnvironmentVariableIsSet("TAVRIN_GRAB_DIR"))
        renderPageImage(doc, 0, 110).save(qEnvironmentVariable("TAVRIN_GRAB_DIR") + QStringLiteral("/账页.png"));
}

QTEST_MAIN(ReportDocumentTest)
#include "ReportDocumentTest.moc"
