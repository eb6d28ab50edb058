/*
 * Pins down the amount helpers: amountText gives grouped display text rounded to the cent with
 * trailing zeros dropped, parseAmountText reads such text back and reports success through an
 * optional flag, and printAmountText gives ungrouped two-decimal text that is empty for zero. Each
 * *_data table feeds the slot of the same name, which QFETCHes its columns by name and type, so
 * the two must agree. The last slot checks the tolerance, rounding and plain-number helpers
 * directly.
 */
#include "platform/Amount.h"
#include <QtTest>

using namespace tavrin;

class AmountTest : public QObject {
    Q_OBJECT
private slots:
    // The rows cover grouping thresholds, sign and rounding at the cent. 0.004 is under half a
    // cent and gives "0". 1.005, held as a double just under 1.005, must still reach "1.01". The
    // sum 0.1 + 0.2 must lose its binary noise and read "0.3".
    void amountText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("small") << 12.0 << "12";
        QTest::newRow("thousand") << 1000.0 << "1,000";
        QTest::newRow("million half") << 1200000.5 << "1,200,000.5";
        QTest::newRow("cents") << 1234.56 << "1,234.56";
        QTest::newRow("negative") << -98765.4 << "-98,765.4";
        QTest::newRow("below a cent rounds away") << 0.004 << "0";
        QTest::newRow("half cent up") << 1.005 << "1.01";
        QTest::newRow("float noise") << (0.1 + 0.2) << "0.3";
        QTest::newRow("hundred thousand") << 100000.0 << "100,000";
    }
    void amountText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(tavrin::amountText(value), text);
    }

    void parseRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("grouped") << "1,200,000.5" << 1200000.5 << true;
        QTest::newRow("plain") << "1000.00" << 1000.0 << true;
        // Empty text counts as a successful zero, while "abc" fails and also yields 0, so only the
        // flag tells them apart.
        QTest::newRow("empty") << "" << 0.0 << true;
        QTest::newRow("blanks") << "  12 " << 12.0 << true;
        QTest::newRow("garbage") << "abc" << 0.0 << false;
        QTest::newRow("negative") << "-3,000" << -3000.0 << true;
    }
    void parseRoundTrip() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, ok);
        bool good = false;
        QCOMPARE(parseAmountText(text, &good), value);
        QCOMPARE(good, ok);
        // Each accepted value must survive a format-and-parse round trip, for example 1200000.5 to
        // "1,200,000.5" and back; the one-argument call relies on the flag pointer being optional.
        if (ok) QCOMPARE(parseAmountText(tavrin::amountText(value)), value);
    }

    // Two totals that agree to the cent must read the same, or a balanced voucher is refused.
    void equalToTheCentGivesSameText() {
        double a = 0;
        // Ten additions of 0.1 leave a double slightly off 1.0, yet its text must equal that of
        // exactly 1.0.
        for (int i = 0; i < 10; ++i) a += 0.1;
        QCOMPARE(tavrin::amountText(a), tavrin::amountText(1.0));
        QCOMPARE(tavrin::amountText(1000.00), tavrin::amountText(1000));
    }

    void printAmountText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero prints nothing") << 0.0 << "";
        // 1e-8 is treated as zero, so printing leaves the cell empty rather than writing "0.00".
        QTest::newRow("tiny prints nothing") << 1e-8 << "";
        QTest::newRow("whole") << 15.0 << "15.00";
        QTest::newRow("one decimal") << 15.5 << "15.50";
        QTest::newRow("two decimals") << 15.25 << "15.25";
        QTest::newRow("no grouping") << 1234567.0 << "1234567.00";
        // 100.125 gives .13 and -100.125 gives -.13, so the rounding is symmetric about zero.
        QTest::newRow("third decimal rounds half away from zero") << 100.125 << "100.13";
        QTest::newRow("negative third decimal") << -100.125 << "-100.13";
        QTest::newRow("third decimal below half") << 100.124 << "100.12";
    }
    void printAmountText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(tavrin::printAmountText(value), text);
    }

    void toleranceAndRounding() {
        // The tolerances lie between the tested values. nearlyEqual accepts a gap of 1e-8 but not
        // one of 1e-6. isNonZero treats 1e-7 as zero but not -2e-7.
        QVERIFY(nearlyEqual(1.0, 1.0 + 1e-8));
        QVERIFY(!nearlyEqual(1.0, 1.0 + 1e-6));
        QVERIFY(!isNonZero(1e-7));
        QVERIFY(isNonZero(-2e-7));
        // 2.675 is held just below 2.675, yet round2 must give 2.68. truncateToInt cuts towards
        // zero, so -3.9 gives -3. numberText drops a zero fraction, giving "3" for 3.0.
        QCOMPARE(round2(2.675), 2.68);
        QCOMPARE(round2(-2.675), -2.68);
        QCOMPARE(truncateToInt(-3.9), -3);
        QCOMPARE(numberText(12.5), QStringLiteral("12.5"));
        QCOMPARE(numberText(3.0), QStringLiteral("3"));
    }
};

QTEST_GUILESS_MAIN(AmountTest)
#include "AmountTest.moc"
