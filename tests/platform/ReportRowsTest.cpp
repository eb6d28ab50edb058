// Report rows: one formatting of amounts, values kept as values, and the grid showing them untouched.
#include "platform/GridModel.h"
#include "platform/ReportRows.h"
#include "platform/TextPool.h"
#include <QtTest>

using namespace tavrin;

// Covers ReportRows, a table of typed columns whose cells keep their values and format them by
// column kind. It also covers lines drawn from a RowSource, TextPool, and GridModel, which shows a
// ReportRows in place until the first write.
class ReportRowsTest : public QObject {
    Q_OBJECT
private slots:
    void amountDisplay_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("blankZero");
        QTest::addColumn<QString>("text");
        // amountDisplay rounds to two decimals half away from zero and groups by thousands. Zero
        // gives empty text only when blankZero is set. -0.001 rounds to "0.00" with no minus sign.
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
        // The fourth column passes false as its third field, which turns off zero blanking, so its
        // 0.0 shows as "0.00".
        ReportRows rows({{"日期", ColumnKind::Date},
                         {"科目编码", ColumnKind::Code},
                         {"借方", ColumnKind::Amount},
                         {"贷方", ColumnKind::Amount, false}});
        const int r = rows.addRow(RowKind::Line);
        rows.set(r, 0, QDate(2024, 3, 5));
        rows.set(r, 1, "01");
        rows.set(r, 2, 1234.5);
        rows.set(r, 3, 0.0);
        // A date formats as yyyy-MM-dd and a code keeps its leading zero. An amount shows grouped
        // with two decimals, while number() returns the stored double.
        QCOMPARE(rows.text(r, 0), QString("2024-03-05"));
        QCOMPARE(rows.text(r, 1), QString("01"));
        QCOMPARE(rows.text(r, 2), QString("1,234.50"));
        QCOMPARE(rows.number(r, 2), 1234.5);
        QVERIFY(rows.isNumber(r, 2));
        QCOMPARE(rows.text(r, 3), QString("0.00"));

        // A total row says so in its date column; a text typed as an amount is read as one.
        const int t = rows.addRow(RowKind::MonthTotal);
        rows.setText(t, 0, "小计");
        // Text set into an amount column is stored as a number when it reads as an amount. Text
        // that does not, such as 借, stays text, and number() returns 0 for it.
        rows.set(t, 2, "2,000.10");
        QCOMPARE(rows.kind(t), RowKind::MonthTotal);
        QCOMPARE(rows.text(t, 0), QString("小计"));
        QCOMPARE(rows.number(t, 2), 2000.1);
        rows.set(t, 3, "借");
        QVERIFY(!rows.isNumber(t, 3));
        QCOMPARE(rows.number(t, 3), 0.0);
    }

    // Typed lines become the cells set() makes of the same values, whatever the column's kind.
    void typedLinesAsCells_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("blankZero");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("amount") << int(ColumnKind::Amount) << true << QVariant(1234.5) << "1,234.50" << true;
        QTest::newRow("blank zero stays a number") << int(ColumnKind::Amount) << true << QVariant(0.0) << "" << true;
        QTest::newRow("shown zero") << int(ColumnKind::Amount) << false << QVariant(0.0) << "0.00" << true;
        QTest::newRow("quantity") << int(ColumnKind::Quantity) << true << QVariant(2.25) << "2.25" << true;
        QTest::newRow("text in an amount column") << int(ColumnKind::Amount) << true << QVariant(QString("借")) << "借"
                                                  << false;
        QTest::newRow("date") << int(ColumnKind::Date) << true << QVariant(QDate(2024, 12, 31)) << "2024-12-31" << false;
        QTest::newRow("no date") << int(ColumnKind::Date) << true << QVariant(QDate()) << "" << false;
        QTest::newRow("code") << int(ColumnKind::Code) << true << QVariant(QString("01")) << "01" << false;
        QTest::newRow("empty cell") << int(ColumnKind::Text) << true << QVariant() << "" << false;
    }
    void typedLinesAsCells() {
        QFETCH(int, kind);
        QFETCH(bool, blankZero);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(bool, number);
        // One is a single-row source that returns the same value for every cell. Lines read from
        // it are compared with a row built by set() from the same value.
        struct One final : RowSource {
            QVariant v;
            int rowCount() const override { return 1; }
            QVariant value(int, int) const override { return v; }
        };
        auto source = std::make_shared<One>();
        source->v = value;
        const QVector<ReportColumn> columns{{"列", ColumnKind(kind), blankZero}};
        const ReportRows typed(columns, source);
        ReportRows set(columns);
        set.set(set.addRow(), 0, value);
        QCOMPARE(typed.rowCount(), 1);
        QCOMPARE(typed.text(0, 0), text);
        QCOMPARE(typed.isNumber(0, 0), number);
        QCOMPARE(set.text(0, 0), text);
        // Comparing value() checks that the stored values match, not only their texts.
        QCOMPARE(typed.value(0, 0), set.value(0, 0));
    }

    // Rows added after typed lines follow them with their own kinds and colours; a copy shares the lines, and
    // the grid shows them and turns them into plain cells on a write.
    void rowsAfterTypedLines() {
        // Numbers supplies 1000 rows computed on request: the serial number as text in column 0
        // and the row index as a double in column 1.
        struct Numbers final : RowSource {
            int rowCount() const override { return 1000; }
            QVariant value(int row, int column) const override {
                return column == 0 ? QVariant(QString::number(row + 1)) : QVariant(double(row));
            }
        };
        ReportRows rows({{"序号", ColumnKind::Text}, {"金额", ColumnKind::Amount}}, std::make_shared<Numbers>());
        // Added rows come after the source's rows, so the first one gets index 1000. Source rows
        // report kind Line and have no background.
        const int t = rows.addRow(RowKind::Total);
        rows.setText(t, 0, "合计");
        rows.set(t, 1, 499500.0);
        rows.setBackground(t, QColor(Qt::green));
        QCOMPARE(t, 1000);
        QCOMPARE(rows.rowCount(), 1001);
        QCOMPARE(rows.kind(999), RowKind::Line);
        QVERIFY(!rows.background(999).isValid());
        QCOMPARE(rows.kind(1000), RowKind::Total);
        QCOMPARE(rows.text(1000, 1), QString("499,500.00"));
        QCOMPARE(rows.text(999, 1), QString("999.00"));
        QVERIFY(rows.text(1001, 0).isEmpty()); // past the end
        // A copy reads the same source rows, so row 41 still gives "42".
        const ReportRows copy = rows;
        QCOMPARE(copy.text(41, 0), QString("42"));

        GridModel m;
        // In the grid every report row sits one lower, because row 0 is the header. Grid row 3 is
        // report row 2, showing "2.00", and grid row 1001 is the total.
        m.setReport(rows);
        QCOMPARE(m.rows(), 1002);
        QCOMPARE(m.data(m.index(3, 1), Qt::DisplayRole).toString(), QString("2.00"));
        QCOMPARE(m.data(m.index(1001, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
        // A single write turns every row into plain cells. Texts from the source and from added
        // rows must both survive it.
        m.setText(1, 0, "改");
        QCOMPARE(m.text(500, 1), QString("499.00"));
        QCOMPARE(m.text(1001, 0), QString("合计"));
    }

    // Each text once: the same text the same number however it arrives, many texts past the table's growth,
    // and a view into a buffer that changes afterwards copied.
    void textPool() {
        TextPool pool;
        // Empty text takes number 0 whether it arrives as a null view or as an empty literal.
        QCOMPARE(pool.add(QStringView()), 0);
        QCOMPARE(pool.add(u""), 0);
        QVERIFY(pool.at(0).isEmpty());
        QString buffer = QStringLiteral("摘要");
        const int first = pool.add(buffer);
        // Changing the buffer after add() must leave the pooled text intact, so the pool keeps its
        // own copy.
        buffer[0] = QLatin1Char('X');
        QCOMPARE(pool.at(first), QStringLiteral("摘要"));
        QCOMPARE(pool.add(QStringLiteral("摘要")), first);
        QVector<int> numbers;
        // 5000 distinct texts force the table to grow, and each text must keep its number through
        // the growth.
        for (int i = 0; i < 5000; ++i) numbers.append(pool.add(QString::number(i)));
        for (int i = 0; i < 5000; ++i) {
            QCOMPARE(pool.add(QString::number(i)), numbers.at(i));
            QCOMPARE(pool.at(numbers.at(i)), QString::number(i));
        }
        // The count of 5002 is the empty text, 摘要 and the 5000 numbers.
        QCOMPARE(pool.size(), 5002);
        QCOMPARE(pool.add(QStringLiteral("摘要")), first);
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
        // While the model reads the moved-in rows in place, report() is non-null. The header texts
        // come from the column names.
        m.setReport(std::move(rows));
        QVERIFY(m.report());
        QCOMPARE(m.rows(), 4);
        QCOMPARE(m.columns(), 2);
        QCOMPARE(m.headerText(1), QString("金额"));
        QCOMPARE(m.text(2, 1), QString("2,000.00"));
        QCOMPARE(m.number(3, 1), 3000.0);
        // Grid row 3 is report row 2, which was given the yellow background.
        QCOMPARE(m.data(m.index(3, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
        QVERIFY(m.data(m.index(1, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        QCOMPARE(m.columnKind(1), ColumnKind::Amount);

        m.setText(1, 0, "改");
        // After setText the model holds plain cells and report() becomes null. Texts, backgrounds
        // and column kinds all carry over.
        QVERIFY(!m.report());
        QCOMPARE(m.rows(), 4);
        QCOMPARE(m.text(1, 0), QString("改"));
        QCOMPARE(m.text(3, 1), QString("3,000.00"));
        QCOMPARE(m.background(3, 1), QColor(Qt::yellow));
        QCOMPARE(m.columnKind(1), ColumnKind::Amount);

        // setBody replaces the body and keeps the header row, so two rows remain.
        m.setBody({{"a", "1"}});
        QCOMPARE(m.rows(), 2);
        QCOMPARE(m.text(1, 1), QString("1"));
    }
};

QTEST_MAIN(ReportRowsTest)
#include "ReportRowsTest.moc"
