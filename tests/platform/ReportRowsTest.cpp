// Report rows: one formatting of amounts, values kept as values, and the grid showing them untouched.
#include "platform/GridModel.h"
#include "platform/ReportRows.h"
#include <QtTest>

using namespace tavrin;

class ReportRowsTest : public QObject {
    Q_OBJECT
private slots:
    void amountDisplay_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("blankZero");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << 1234567.891 << true << "1,234,567.89";
        QTest::newRow("two decimals") << 5.0 << true << "5.00";
        QTest::newRow("negative") << -1200.5 << true << "-1,200.50";
        QTest::newRow("zero blank") << 0.0 << true << "";
        QTest::newRow("zero shown") << 0.0 << false << "0.00";
        QTest::newRow("rounds to zero, no minus") << -0.001 << false << "0.00";
        QTest::newRow("half away from zero") << 1.005 << true << "1.01";
    }
    void amountDisplay() {
        QFETCH(double, value);
        QFETCH(bool, blankZero);
        QFETCH(QString, text);
        QCOMPARE(ReportRows::amountDisplay(value, blankZero), text);
    }

    void cellsKeepTheirValues() {
        ReportRows rows({{"日期", ColumnKind::Date},
                         {"科目编码", ColumnKind::Code},
                         {"借方", ColumnKind::Amount},
                         {"贷方", ColumnKind::Amount, false}});
        const int r = rows.addRow(RowKind::Line);
        rows.set(r, 0, QDate(2024, 3, 5));
        rows.set(r, 1, "01");
        rows.set(r, 2, 1234.5);
        rows.set(r, 3, 0.0);
        QCOMPARE(rows.text(r, 0), QString("2024-03-05"));
        QCOMPARE(rows.text(r, 1), QString("01"));
        QCOMPARE(rows.text(r, 2), QString("1,234.50"));
        QCOMPARE(rows.number(r, 2), 1234.5);
        QVERIFY(rows.isNumber(r, 2));
        QCOMPARE(rows.text(r, 3), QString("0.00"));

        // A total row says so in its date column; a text typed as an amount is read as one.
        const int t = rows.addRow(RowKind::MonthTotal);
        rows.setText(t, 0, "小计");
        rows.set(t, 2, "2,000.10");
        QCOMPARE(rows.kind(t), RowKind::MonthTotal);
        QCOMPARE(rows.text(t, 0), QString("小计"));
        QCOMPARE(rows.number(t, 2), 2000.1);
        rows.set(t, 3, "借");
        QVERIFY(!rows.isNumber(t, 3));
        QCOMPARE(rows.number(t, 3), 0.0);
    }

    // The grid reads the rows in place; a write turns them into plain cells without losing any.
    void gridShowsReportRows() {
        ReportRows rows({{"摘要", ColumnKind::Text}, {"金额", ColumnKind::Amount}});
        for (int i = 0; i < 3; ++i) {
            const int r = rows.addRow();
            rows.set(r, 0, QString("第%1行").arg(i + 1));
            rows.set(r, 1, 1000.0 * (i + 1));
        }
        rows.setBackground(2, QColor(Qt::yellow));
        GridModel m;
        m.setReport(std::move(rows));
        QVERIFY(m.report());
        QCOMPARE(m.rows(), 4);
        QCOMPARE(m.columns(), 2);
        QCOMPARE(m.headerText(1), QString("金额"));
        QCOMPARE(m.text(2, 1), QString("2,000.00"));
        QCOMPARE(m.number(3, 1), 3000.0);
        QCOMPARE(m.data(m.index(3, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
        QVERIFY(m.data(m.index(1, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        QCOMPARE(m.columnKind(1), ColumnKind::Amount);

        m.setText(1, 0, "改");
        QVERIFY(!m.report());
        QCOMPARE(m.rows(), 4);
        QCOMPARE(m.text(1, 0), QString("改"));
        QCOMPARE(m.text(3, 1), QString("3,000.00"));
        QCOMPARE(m.background(3, 1), QColor(Qt::yellow));
        QCOMPARE(m.columnKind(1), ColumnKind::Amount);

        m.setBody({{"a", "1"}});
        QCOMPARE(m.rows(), 2);
        QCOMPARE(m.text(1, 1), QString("1"));
    }
};

QTEST_MAIN(ReportRowsTest)
#include "ReportRowsTest.moc"
