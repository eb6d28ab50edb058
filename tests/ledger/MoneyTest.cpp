/*
 * Tests the money value type and the parser that turns typed text into whole cents, as Qt
 * data-driven slots: each _data slot adds rows whose columns the matching slot reads back by name
 * with QFETCH, so names and types must agree on both sides. The checks cover refusals and their
 * wording, rounding from the stored double, exact summing where doubles drift, arithmetic, the
 * grid, report and print texts, the debit or credit mark of a balance, the normal side of an
 * account category, and the capital-numeral text. Several slots also round-trip one conversion
 * through another, so a change to either shows up as a mismatch.
 */
#include "ledger/Money.h"
#include <QRandomGenerator>
#include <QtTest>

using namespace tavrin;

class MoneyTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text, whether it is accepted and the cents it yields; a refused row
    // always expects 0 cents. Worked example: "1,200,000.5" reads as 1,200,000 yuan and 50 cents,
    // 120000050 cents in all.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("plain") << "1000" << true << qint64(100000);
        QTest::newRow("two decimals") << "1234.56" << true << qint64(123456);
        QTest::newRow("one decimal") << "0.5" << true << qint64(50);
        QTest::newRow("no yuan digits") << ".07" << true << qint64(7);
        QTest::newRow("point without decimals") << "12." << true << qint64(1200);
        QTest::newRow("grouped") << "1,200,000.5" << true << qint64(120000050);
        QTest::newRow("negative grouped") << "-3,000" << true << qint64(-300000);
        QTest::newRow("plus sign") << "+8" << true << qint64(800);
        QTest::newRow("blanks around") << "  12 " << true << qint64(1200);
        QTest::newRow("full-width") << QStringLiteral("１２，３４５．６") << true << qint64(1234560);
        QTest::newRow("full-width minus, ideographic blank") << QStringLiteral("\u3000－５") << true << qint64(-500);
        // A third decimal is accepted only when it is zero: "1.230" gives 123 cents, while "1.005"
        // below is refused.
        QTest::newRow("zeros past the cents change nothing") << "1.230" << true << qint64(123);
        QTest::newRow("minus zero is zero") << "-0" << true << qint64(0);
        QTest::newRow("leading zeros") << "0007.10" << true << qint64(710);
        // The accepted range ends one cent below 10,000,000,000,000 yuan: this row gives
        // 999999999999999 cents, and "the limit" row one cent higher is refused.
        QTest::newRow("just below the limit") << "9999999999999.99" << true << qint64(999999999999999);
        // The empty text is the only row that is accepted as zero and also reported empty; parse
        // checks p.empty against text.isEmpty() for every row.
        QTest::newRow("empty") << "" << true << qint64(0);
        // Refused: each of these was once read as some other number, or as 0.
        QTest::newRow("european grouping") << "1.234,56" << false << qint64(0);
        QTest::newRow("groups of one") << "1,2,3" << false << qint64(0);
        QTest::newRow("group of four") << "1,2345" << false << qint64(0);
        QTest::newRow("first group of four") << "1234,567" << false << qint64(0);
        QTest::newRow("comma first") << ",123" << false << qint64(0);
        QTest::newRow("comma last") << "123," << false << qint64(0);
        QTest::newRow("third decimal") << "1.005" << false << qint64(0);
        QTest::newRow("the limit") << "10000000000000" << false << qint64(0);
        QTest::newRow("far beyond") << "123456789012345678901234" << false << qint64(0);
        QTest::newRow("inf") << "inf" << false << qint64(0);
        QTest::newRow("nan") << "nan" << false << qint64(0);
        QTest::newRow("exponent") << "1e5" << false << qint64(0);
        QTest::newRow("words") << QStringLiteral("六十") << false << qint64(0);
        QTest::newRow("unit after") << QStringLiteral("12,000.00元") << false << qint64(0);
        QTest::newRow("sign alone") << "-" << false << qint64(0);
        QTest::newRow("point alone") << "." << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("blank inside") << "1 000" << false << qint64(0);
    }
    // Acceptance and an empty refusal text must agree both ways. For accepted rows the report
    // text, which carries group commas, is parsed again and must give the same value, so the
    // parser has to accept its own grouped output.
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, cents);
        const ParsedMoney p = parseMoney(text);
        QCOMPARE(p.ok(), ok);
        QCOMPARE(p.refusal.isEmpty(), ok);
        QCOMPARE(p.value.cents(), cents);
        QCOMPARE(p.empty, text.isEmpty());
        // What is read comes back from its own text.
        if (ok) QCOMPARE(parseMoney(p.value.reportText()).value, p.value);
    }

    // Only a phrase of each refusal is checked with contains(), so the rest of the wording can
    // change without breaking the test.
    void refusalsSayWhy() {
        QVERIFY(parseMoney(QStringLiteral("1.234")).refusal.contains(QStringLiteral("两位小数")));
        QVERIFY(parseMoney(QStringLiteral("1,2,3")).refusal.contains(QStringLiteral("三位")));
        QVERIFY(parseMoney(QStringLiteral("10000000000000")).refusal.contains(QStringLiteral("10万亿")));
    }

    // fromStored rounds a double to the nearest cent with halves away from zero, and turns NaN and
    // infinity into 0. Worked: 2.675 gives 268 and -2.675 gives -268; 0.1 + 0.2 gives 30; 1.005 is
    // expected as 101 although the row name notes its double lies below the half.
    void fromStored_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("zero") << 0.0 << qint64(0);
        QTest::newRow("minus zero") << -0.0 << qint64(0);
        QTest::newRow("cents") << 1234.56 << qint64(123456);
        QTest::newRow("float noise") << (0.1 + 0.2) << qint64(30);
        QTest::newRow("typed half cent stored below half") << 1.005 << qint64(101);
        QTest::newRow("half away from zero") << 2.675 << qint64(268);
        QTest::newRow("negative half away from zero") << -2.675 << qint64(-268);
        QTest::newRow("below half") << 100.124 << qint64(10012);
        QTest::newRow("large") << 9999999999999.99 << qint64(999999999999999);
        QTest::newRow("not a number") << qQNaN() << qint64(0);
        QTest::newRow("infinite") << qInf() << qint64(0);
    }
    void fromStored() {
        QFETCH(double, stored);
        QFETCH(qint64, cents);
        const Money m = Money::fromStored(stored);
        QCOMPARE(m.cents(), cents);
        // The stored double of a Money reads back as the same Money.
        QCOMPARE(Money::fromStored(m.toStored()), m);
    }

    // The stored double is the one the decimal text gives, so rows written before and after match exactly.
    void toStoredIsTheDecimal() {
        // A cent value converts to the double of its decimal text, including the sign for -1 cent
        // and the largest accepted amount.
        QCOMPARE(Money::fromCents(123456).toStored(), 1234.56);
        QCOMPARE(Money::fromCents(-1).toStored(), -0.01);
        QCOMPARE(Money::fromCents(999999999999999).toStored(), 9999999999999.99);
    }

    // A million lines of up to 1e8 each: a double sum drifts by cents, Money is exact.
    void millionLinesSumExactly_data() {
        // The seeds make the random rows repeatable; the third row ignores its seed and uses the
        // largest amount on every line.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("maximal");
        QTest::newRow("random") << quint32(21) << false;
        QTest::newRow("random, other seed") << quint32(7) << false;
        QTest::newRow("every line the largest") << quint32(0) << true;
    }
    void millionLinesSumExactly() {
        QFETCH(quint32, seed);
        QFETCH(bool, maximal);
        QRandomGenerator random(seed);
        // 10,000,000,000 - 1 cents is 9,999,999,999 cents, one cent below one hundred million
        // yuan.
        const qint64 max = 10'000'000'000LL - 1; // 99,999,999.99
        Money total;
        qint64 expected = 0;
        for (int i = 0; i < 1'000'000; ++i) {
            // bounded(max + 1) draws from 0 to max inclusive.
            const qint64 cents = maximal ? max : qint64(random.bounded(quint64(max) + 1));
            expected += cents;
            // Through the storage edge, as amounts read from the database are.
            total += Money::fromStored(Money::fromCents(cents).toStored());
        }
        // The expected sum is plain qint64 addition; at most 1,000,000 × 9,999,999,999 cents, well
        // inside its range. For the maximal row that is 9,999,999,999,000,000 cents, which prints
        // as 99,999,999,990,000.00.
        QCOMPARE(total.cents(), expected);
        if (maximal) QCOMPARE(total.reportText(), QStringLiteral("99,999,999,990,000.00"));
    }

    // Two totals that print alike must compare equal: doubles summed and compared at 1e-7 did not.
    void balancedSheetNearOneBillion() {
        // The first asset is computed in double arithmetic, so it carries float noise; fromStored
        // rounds each part to cents before adding, giving 1,044,647,069.66 + 0.07 + 0.21 =
        // 1,044,647,069.94, the same as 500,000,000.10 + 544,647,069.84 on the claims side.
        const QList<double> assets = {1044647069.94 - 0.07 - 0.21, 0.07, 0.21};
        const QList<double> claims = {500000000.10, 544647069.84};
        Money left, right;
        for (double v : assets) left += Money::fromStored(v);
        for (double v : claims) right += Money::fromStored(v);
        QCOMPARE(left.reportText(), QStringLiteral("1,044,647,069.94"));
        QCOMPARE(left, right);
    }

    // a is 10.50 and b is -2.50: the sum is 800 cents, the difference 1300. A default Money is
    // zero, so it is not positive.
    void arithmetic() {
        const Money a = Money::fromCents(1050), b = Money::fromCents(-250);
        QCOMPARE((a + b).cents(), 800);
        QCOMPARE((a - b).cents(), 1300);
        QCOMPARE((-a).cents(), -1050);
        QCOMPARE(b.abs().cents(), 250);
        QVERIFY(b < a && a > b && a >= a && b <= b && a != b);
        QVERIFY((a + (-a)).isZero());
        QVERIFY(b.isNegative() && a.isPositive() && !Money().isPositive());
    }

    // The grid text leaves zero blank while the report text shows 0.00; the print text has no
    // group commas. Negative amounts keep their minus sign in all three.
    void texts_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("print");
        QTest::newRow("zero") << qint64(0) << "" << "0.00" << "";
        QTest::newRow("one cent") << qint64(1) << "0.01" << "0.01" << "0.01";
        QTest::newRow("minus thirty cents") << qint64(-30) << "-0.30" << "-0.30" << "-0.30";
        QTest::newRow("hundreds") << qint64(99999) << "999.99" << "999.99" << "999.99";
        QTest::newRow("thousand") << qint64(100000) << "1,000.00" << "1,000.00" << "1000.00";
        QTest::newRow("million half") << qint64(120000050) << "1,200,000.50" << "1,200,000.50" << "1200000.50";
        QTest::newRow("negative") << qint64(-9876540) << "-98,765.40" << "-98,765.40" << "-98765.40";
        QTest::newRow("largest typed") << qint64(999999999999999) << "9,999,999,999,999.99"
                                       << "9,999,999,999,999.99" << "9999999999999.99";
    }
    void texts() {
        QFETCH(qint64, cents);
        QFETCH(QString, grid);
        QFETCH(QString, report);
        QFETCH(QString, print);
        const Money m = Money::fromCents(cents);
        QCOMPARE(m.gridText(), grid);
        QCOMPARE(m.reportText(), report);
        QCOMPARE(m.printText(), print);
    }

    // The side is kept as an int in the row and cast back to BalanceSide in ledgerText. The mark
    // follows the sign of the balance against the account's normal side and the amount is shown
    // without sign: -1,500.00 on a debit account is marked credit. Zero is marked balanced with
    // 0.00, and no side gives an empty mark and amount even for 500 cents.
    void ledgerText_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("amount");
        const int debit = int(BalanceSide::Debit), credit = int(BalanceSide::Credit);
        QTest::newRow("debit account, debit balance") << debit << qint64(150000) << QStringLiteral("借") << "1,500.00";
        QTest::newRow("debit account, negative") << debit << qint64(-150000) << QStringLiteral("贷") << "1,500.00";
        QTest::newRow("credit account, credit balance") << credit << qint64(20) << QStringLiteral("贷") << "0.20";
        QTest::newRow("credit account, negative") << credit << qint64(-20) << QStringLiteral("借") << "0.20";
        QTest::newRow("nil") << debit << qint64(0) << QStringLiteral("平") << "0.00";
        QTest::newRow("no side") << int(BalanceSide::None) << qint64(500) << "" << "";
    }
    void ledgerText() {
        QFETCH(int, side);
        QFETCH(qint64, cents);
        QFETCH(QString, mark);
        QFETCH(QString, amount);
        const Money::LedgerText t = Money::fromCents(cents).ledgerText(BalanceSide(side));
        QCOMPARE(t.mark, mark);
        QCOMPARE(t.amount, amount);
    }

    // Each row is named by its own category text; a category outside both lists, here 共同, has no
    // side.
    void sideOfCategory_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("side");
        for (const char* c : {"资产", "成本", "损益"})
            QTest::newRow(c) << QString::fromUtf8(c) << int(BalanceSide::Debit);
        for (const char* c : {"负债", "权益", "收入"})
            QTest::newRow(c) << QString::fromUtf8(c) << int(BalanceSide::Credit);
        QTest::newRow("other") << QStringLiteral("共同") << int(BalanceSide::None);
    }
    void sideOfCategory() {
        QFETCH(QString, category);
        QFETCH(int, side);
        QCOMPARE(int(tavrin::sideOfCategory(category)), side);
    }

    // Each row pairs cents with the expected capital-numeral text. Worked: 120000050 cents is
    // 1,200,000.50 yuan, written as one hundred twenty ten-thousands of yuan and five jiao. The
    // whole-amount ending appears only when jiao and fen are both zero. A run of zeros between
    // digits, even a whole empty group, is written as one zero. Negative amounts get a leading
    // minus word, and 1e17 cents is beyond the range and gives an empty text.
    void capitalText_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("hundred thousands and jiao") << qint64(120000050) << QStringLiteral("壹佰贰拾万元伍角");
        QTest::newRow("fen only") << qint64(5) << QStringLiteral("伍分");
        QTest::newRow("ten") << qint64(1000) << QStringLiteral("壹拾元整");
        QTest::newRow("zero jiao after yuan") << qint64(10010) << QStringLiteral("壹佰元壹角");
        QTest::newRow("zeros inside") << qint64(100500) << QStringLiteral("壹仟零伍元整");
        QTest::newRow("fen after zero jiao") << qint64(1000000001) << QStringLiteral("壹仟万元零壹分");
        QTest::newRow("a trillion") << qint64(100000000000000) << QStringLiteral("壹万亿元整");
        QTest::newRow("empty group between") << qint64(10001000000) << QStringLiteral("壹亿零壹万元整");
        QTest::newRow("zero group then small") << qint64(10000000500) << QStringLiteral("壹亿零伍元整");
        QTest::newRow("every place") << qint64(1234567890) << QStringLiteral("壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角");
        QTest::newRow("jiao and fen") << qint64(75) << QStringLiteral("柒角伍分");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("零元整");
        QTest::newRow("negative") << qint64(-320) << QStringLiteral("负叁元贰角");
        QTest::newRow("beyond") << qint64(100000000000000000) << QString();
    }
    void capitalText() {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(Money::fromCents(cents).capitalText(), text);
    }
};

QTEST_GUILESS_MAIN(MoneyTest)
#include "MoneyTest.moc"
