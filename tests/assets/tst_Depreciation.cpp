// The depreciation arithmetic of one asset and one period, as a table of cases.
#include "assets/Depreciation.h"
#include "platform/Amount.h"
#include <QtTest>

using namespace tavrin;

// Each _data slot below feeds its namesake one row at a time. QTEST_APPLESS_MAIN runs the class
// with no application object, so only the arithmetic functions are exercised, not any widget.
class TestDepreciation : public QObject {
    Q_OBJECT
private slots:
    void periodDepreciation_data();
    void periodDepreciation();
    void entryMonth_data();
    void entryMonth();
    void straightLineEndsAtSalvageValueToTheCent();
};

// The columns are given in the order of the DepreciationInput braced list built in
// periodDepreciation(). Method 1 divides gross × (1 − rate) − before by life − used; method 2
// takes that amount's share of workload over life − used. For "last month takes what remains": 570
// − 560.37 = 9.63, with 60 − 59 = 1 month left.
void TestDepreciation::periodDepreciation_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("life");
    QTest::addColumn<double>("used");
    QTest::addColumn<double>("workload");
    QTest::addColumn<double>("expected");
    // 600 × 0.95 = 570 over the 59 months left.
    QTest::newRow("570 over 59 months is 9.66") << 1 << 600.0 << 0.05 << 0.0 << 60.0 << 1.0 << 0.0 << 9.66;
    QTest::newRow("last month takes what remains") << 1 << 600.0 << 0.05 << 560.37 << 60.0 << 59.0 << 0.0 << 9.63;
    // 0.05 over 2 months is 0.025, which must come out as 0.03, not 0.02.
    QTest::newRow("half a cent rounds away from zero") << 1 << 0.05 << 0.0 << 0.0 << 2.0 << 0.0 << 0.0 << 0.03;
    QTest::newRow("life used up, divisor 0") << 1 << 600.0 << 0.05 << 500.0 << 60.0 << 60.0 << 0.0 << 0.0;
    QTest::newRow("life overrun, divisor below 0") << 1 << 600.0 << 0.05 << 500.0 << 60.0 << 64.0 << 0.0 << 0.0;
    QTest::newRow("no life at all") << 1 << 600.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    // 570 already taken equals 600 × 0.95, so nothing is left to spread.
    QTest::newRow("fully depreciated") << 1 << 600.0 << 0.05 << 570.0 << 60.0 << 30.0 << 0.0 << 0.0;
    QTest::newRow("over-depreciated never goes negative") << 1 << 600.0 << 0.05 << 580.0 << 60.0 << 30.0 << 0.0 << 0.0;
    QTest::newRow("workload share") << 2 << 1000.0 << 0.0 << 0.0 << 1000.0 << 0.0 << 100.0 << 100.0;
    // (900 − 100) × 150 / (1000 − 400)
    QTest::newRow("workload after opening use") << 2 << 1000.0 << 0.1 << 100.0 << 1000.0 << 400.0 << 150.0 << 200.0;
    QTest::newRow("workload 0 depreciates 0") << 2 << 1000.0 << 0.0 << 0.0 << 1000.0 << 0.0 << 0.0 << 0.0;
    // 350 exceeds the 900 − 600 = 300 units left, so the whole remaining 1000 − 333.33 = 666.67 is
    // taken rather than a share.
    QTest::newRow("workload using up the rest takes it all")
        << 2 << 1000.0 << 0.0 << 333.33 << 900.0 << 600.0 << 350.0 << 666.67;
    QTest::newRow("workload used up, divisor 0") << 2 << 1000.0 << 0.0 << 900.0 << 1000.0 << 1000.0 << 10.0 << 0.0;
    // Any method other than 1 or 2 yields zero, whatever the other inputs are.
    QTest::newRow("unknown method") << 3 << 600.0 << 0.05 << 0.0 << 60.0 << 1.0 << 10.0 << 0.0;
}

void TestDepreciation::periodDepreciation() {
    QFETCH(int, method);
    QFETCH(double, gross);
    QFETCH(double, rate);
    QFETCH(double, before);
    QFETCH(double, life);
    QFETCH(double, used);
    QFETCH(double, workload);
    QFETCH(double, expected);
    // Amounts go in through Money::fromStored and come back through toStored(), so each expected
    // value is compared as a stored double.
    const DepreciationInput in{method, Money::fromStored(gross), rate, Money::fromStored(before), life, used, workload};
    QCOMPARE(tavrin::periodDepreciation(in).toStored(), expected);
}

// entryMonth() fixes the year at 2008. monthsBefore counts only the whole months strictly between
// the entry month and the period. For 2007-06-30 and period 1 that is July to December, which is 6
// months.
void TestDepreciation::entryMonth_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("months");
    QTest::addColumn<bool>("depreciated");
    // The books start in 2008.
    QTest::newRow("two months after entry") << "2008-03-15" << 5 << 1 << true;
    QTest::newRow("one-digit month") << "2008-3-15" << 5 << 1 << true;
    QTest::newRow("entry month itself") << "2008-03-15" << 3 << 0 << false;
    QTest::newRow("month after entry") << "2008-03-15" << 4 << 0 << true;
    QTest::newRow("entered the year before") << "2007-06-30" << 1 << 6 << true;
    QTest::newRow("entered after the period") << "2008-08-01" << 5 << 0 << false;
    QTest::newRow("entered a later year") << "2009-01-05" << 12 << 0 << false;
    QTest::newRow("never booked") << "" << 5 << 0 << false;
}

void TestDepreciation::entryMonth() {
    QFETCH(QString, entry);
    QFETCH(int, period);
    QFETCH(int, months);
    QFETCH(bool, depreciated);
    // Both checks parse the entry through yearMonthOf, so the one-digit month and the empty string
    // are tested through both functions.
    QCOMPARE(monthsBefore(yearMonthOf(entry), 2008, period), months);
    QCOMPARE(isDepreciatedIn(yearMonthOf(entry), 2008, period), depreciated);
}

// 9,999.99 × 0.95 over 37 months does not divide evenly: the cents rounded away month by month must all come
// back in the last month, so the asset stands at its salvage value exactly and then takes nothing more.
void TestDepreciation::straightLineEndsAtSalvageValueToTheCent() {
    // Method 1, gross 9,999.99, rate 0.05, nothing depreciated yet, a life of 37 months, no
    // workload.
    DepreciationInput in{1, Money::fromCents(999999), 0.05, {}, 37, 0, 0};
    const Money depreciable = Money::fromCents(949999); // 9,499.9905 to the cent
    // Each pass plays one month: usedBefore is the months already elapsed, and the amount is added
    // back into depreciatedBefore, as a saved period would be.
    for (int month = 0; month < 37; ++month) {
        in.usedBefore = month;
        const Money amount = tavrin::periodDepreciation(in);
        // The message names the month that failed.
        QVERIFY2(amount.isPositive(), qPrintable(QString::number(month)));
        in.depreciatedBefore += amount;
    }
    QCOMPARE(in.depreciatedBefore.cents(), depreciable.cents());
    QVERIFY(remainingDepreciation(in).isZero());
    // With all 37 months used, the divisor is 0 and nothing further may be taken.
    in.usedBefore = 37;
    QVERIFY(tavrin::periodDepreciation(in).isZero());
}

QTEST_APPLESS_MAIN(TestDepreciation)
#include "tst_Depreciation.moc"
