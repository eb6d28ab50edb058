/*
 * Checks NumberCell::read, which turns the text of a master-data cell into a value under a
 * NumberRule (Decimal, Whole or Rate). The result carries an ok flag, a value and a problem text.
 * refusalText then builds a message naming the row and the column. Q_DECLARE_METATYPE lets
 * NumberRule serve as a QTest data column.
 */
#include "platform/NumberCell.h"
#include <QTest>

using namespace tavrin;

Q_DECLARE_METATYPE(NumberRule)

class NumberCellTest : public QObject {
    Q_OBJECT
private slots:
    // What a master-data cell may hold. Each refused text used to be stored as 0 without a word.
    void reading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<NumberRule>("rule");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const auto D = NumberRule::Decimal, W = NumberRule::Whole, R = NumberRule::Rate;
        // Accepted forms are blanks around the number, comma groups of three, full-width digits
        // and punctuation, and -0, which reads as 0. Refused forms are units, currency words,
        // Chinese numerals, NaN, inf, exponents, comma decimals, groups not of three, and a
        // percent sign outside a rate.
        QTest::newRow("empty is 0") << "" << D << true << 0.0;
        QTest::newRow("plain") << " 12.5 " << D << true << 12.5;
        QTest::newRow("groups of three") << "12,000.00" << D << true << 12000.0;
        QTest::newRow("full-width") << QStringLiteral("１２，０００．５") << D << true << 12000.5;
        QTest::newRow("negative") << "-3" << D << true << -3.0;
        QTest::newRow("minus zero") << "-0" << D << true << 0.0;
        QTest::newRow("unit 台") << QStringLiteral("2台") << D << false << 0.0;
        QTest::newRow("unit 个月") << QStringLiteral("60个月") << D << false << 0.0;
        QTest::newRow("Chinese numeral") << QStringLiteral("六十") << D << false << 0.0;
        QTest::newRow("NaN") << "NaN" << D << false << 0.0;
        QTest::newRow("inf") << "inf" << D << false << 0.0;
        QTest::newRow("exponent") << "1e5" << D << false << 0.0;
        QTest::newRow("currency word") << QStringLiteral("12,000.00元") << D << false << 0.0;
        QTest::newRow("European grouping") << "1.234,56" << D << false << 0.0;
        QTest::newRow("groups not of three") << "1,2,3" << D << false << 0.0;
        QTest::newRow("percent outside a rate") << "5%" << D << false << 0.0;
        // Whole refuses a fraction. Rate takes either a share or a percent (5% is 0.05) and
        // refuses anything above 1 or below 0.
        QTest::newRow("whole") << "60" << W << true << 60.0;
        QTest::newRow("fraction in a whole column") << "2.5" << W << false << 0.0;
        QTest::newRow("rate as percent") << "5%" << R << true << 0.05;
        QTest::newRow("rate as full-width percent") << QStringLiteral("５％") << R << true << 0.05;
        QTest::newRow("rate as share") << "0.05" << R << true << 0.05;
        QTest::newRow("rate of one") << "1" << R << true << 1.0;
        QTest::newRow("rate above one") << "5" << R << false << 0.0;
        QTest::newRow("rate above 100%") << "120%" << R << false << 0.0;
        QTest::newRow("negative rate") << "-0.1" << R << false << 0.0;
    }
    void reading() {
        QFETCH(QString, text);
        QFETCH(NumberRule, rule);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const NumberCell cell = NumberCell::read(text, rule);
        QCOMPARE(cell.ok, ok);
        // The value is compared only on success. A refusal must carry a non-empty problem, and a
        // success an empty one.
        if (ok) QCOMPARE(cell.value, value);
        QCOMPARE(cell.problem.isEmpty(), ok);
    }

    void refusalNamesRowAndColumn() {
        // Both messages are compared literally with the row number and column header filled in.
        // The rate refusal also states the 0-to-1 range with its 5% example.
        QCOMPARE(NumberCell::read(QStringLiteral("2台"), NumberRule::Decimal).refusalText(3, QStringLiteral("数量")),
                 QStringLiteral("第3行的“数量”不是数字，保存失败"));
        QCOMPARE(NumberCell::read(QStringLiteral("5"), NumberRule::Rate).refusalText(1, QStringLiteral("残值率")),
                 QStringLiteral("第1行的“残值率”应在0到1之间（5%即0.05），保存失败"));
    }
};

QTEST_GUILESS_MAIN(NumberCellTest)
#include "NumberCellTest.moc"
