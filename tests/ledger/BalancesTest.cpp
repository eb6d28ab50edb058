// The balance snapshot: closed months from their closing rows only, open months from their lines, the
// folding of periods, exact cents over a million lines, and the database check of stale closing rows.
#include "../books/BookLines.h"
#include "ledger/Balances.h"
#include "ledger/MonthClosing.h"
#include "support/Fixture.h"
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
const QStringList kChart = {QStringLiteral("1001|库存现金|资产|流量"), QStringLiteral("1122|应收账款|资产"),
                            QStringLiteral("112201|甲公司|资产"), QStringLiteral("2202|应付账款|负债")};

// period → debit cents of one account, all rows of that period added up.
QMap<int, qint64> debitsOf(const BalanceSnapshot& s, const QString& account) {
    QMap<int, qint64> out;
    for (const BalanceRow& r : s.rows)
        if (r.account == account) out[r.period] += r.sums.debit.cents();
    return out;
}
} // namespace

class BalancesTest : public QObject {
    Q_OBJECT
private slots:
    void closedMonthsFromClosingRowsOnly();
    void periodsFoldOrStayApart_data();
    void periodsFoldOrStayApart();
    void millionLinesExactToTheCent();
};

void BalancesTest::closedMonthsFromClosingRowsOnly() {
    AccountSetFixture f;
    Database& db = f.db();
    setChart(db, kChart);
    addClosing(db, QStringLiteral("1001"), 0, 100, 0);
    addLines(db, {{day(1, 5), 1, "1001", 10, 0}, {day(1, 5), 1, "2202", 0, 10},
                  {day(2, 5), 1, "1001", 20, 0}, {day(2, 5), 1, "2202", 0, 20},
                  {day(3, 5), 1, "112201", 40, 0}, {day(3, 5), 1, "2202", 0, 40}});
    QVERIFY(Closing::closeMonth(db, 1, 1).ok);
    QVERIFY(Closing::closeMonth(db, 2, 1).ok);
    QVERIFY(closingRowProblems(db).isEmpty());

    // A line of a closed month changed behind the closing's back: the books keep to the closing rows (the
    // month is closed), and the database check names the month and the account.
    db.execute(QStringLiteral("update 凭证 set 借方金额=11 where 科目编码='1001' and 借方金额=10"));
    BalanceRequest byMonth;
    byMonth.byMonth = true;
    const BalanceSnapshot s = readBalances(db, byMonth);
    QCOMPARE(s.lastClosed, 2);
    QCOMPARE(debitsOf(s, QStringLiteral("1001")), (QMap<int, qint64>{{0, 10000}, {1, 1000}, {2, 2000}}));
    QCOMPARE(debitsOf(s, QStringLiteral("112201")), (QMap<int, qint64>{{3, 4000}}));
    QCOMPARE(closingRowProblems(db), QStringList{QStringLiteral("1月的结账数据与凭证不符：科目 1001")});

    // First-level codes: the sub-account's lines count under 1122.
    BalanceRequest firstLevel = byMonth;
    firstLevel.accountLength = 4;
    QCOMPARE(debitsOf(readBalances(db, firstLevel), QStringLiteral("1122")), (QMap<int, qint64>{{3, 4000}}));
}

void BalancesTest::periodsFoldOrStayApart_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("byMonth");
    QTest::addColumn<QString>("periods"); // period:debit of 1001 in yuan
    // Months 1 and 2 are closed, 3 and 4 open; the opening is period 0.
    QTest::newRow("by month, whole year") << 1 << 12 << true << "0:100 1:1 2:2 3:3 4:4";
    QTest::newRow("by month, up to an open month") << 1 << 3 << true << "0:100 1:1 2:2 3:3";
    QTest::newRow("folded at a closed month") << 2 << 4 << false << "0:100 1:1 2:9";
    QTest::newRow("folded at an open month") << 4 << 4 << false << "0:100 1:6 4:4";
    QTest::newRow("folded from the first month") << 1 << 2 << false << "0:100 1:3";
    QTest::newRow("nothing of the range") << 3 << 2 << false << "0:100 1:3";
}

void BalancesTest::periodsFoldOrStayApart() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, byMonth);
    QFETCH(QString, periods);
    static std::unique_ptr<AccountSetFixture> f;
    if (!f) {
        f = std::make_unique<AccountSetFixture>();
        setChart(f->db(), kChart);
        addClosing(f->db(), QStringLiteral("1001"), 0, 100, 0);
        for (int m = 1; m <= 4; ++m)
            addLines(f->db(), {{day(m, 3), 1, "1001", double(m), 0}, {day(m, 3), 1, "2202", 0, double(m)}});
        QVERIFY(Closing::closeMonth(f->db(), 1, 1).ok);
        QVERIFY(Closing::closeMonth(f->db(), 2, 1).ok);
    }
    BalanceRequest r;
    r.fromPeriod = from;
    r.toPeriod = to;
    r.byMonth = byMonth;
    QStringList got;
    const QMap<int, qint64> debits = debitsOf(readBalances(f->db(), r), QStringLiteral("1001"));
    for (auto it = debits.constBegin(); it != debits.constEnd(); ++it)
        got << QStringLiteral("%1:%2").arg(it.key()).arg(it.value() / 100);
    QCOMPARE(got.join(QLatin1Char(' ')), periods);
}

void BalancesTest::millionLinesExactToTheCent() {
    AccountSetFixture f;
    Database& db = f.db();
    setChart(db, kChart);
    // A million lines of up to 1e8 with cents, made by the engine itself; their sum in whole cents is known.
    // The sums are under test, not the plans: without the indexes the lines go in several times faster.
    for (const char* index : {"凭证_期间编号", "凭证_期间科目", "凭证_科目", "凭证_资产", "凭证_流量", "凭证_流量期间",
                              "凭证_主项目", "凭证_次项目"})
        db.execute(QStringLiteral("drop index if exists %1").arg(QString::fromUtf8(index)));
    const qint64 lines = 1000000;
    db.execute(QStringLiteral("with recursive c(i) as (select 0 union all select i+1 from c where i<?) "
                              "insert into 凭证 (凭证编号,入账日期,科目编码,借方金额,贷方金额) "
                              "select i/100+1, '2024-03-15', '1001', ((cast(i as bigint)*7919) % 10000000000)/100.0, 0 from c"),
               {lines - 1});
    qint64 expected = 0;
    for (qint64 i = 0; i < lines; ++i) expected += (i * 7919) % 10000000000LL;
    BalanceRequest r;
    r.fromPeriod = 3;
    r.toPeriod = 3;
    const QMap<int, qint64> debits = debitsOf(readBalances(db, r), QStringLiteral("1001"));
    QCOMPARE(debits.value(3), expected);
}

QTEST_GUILESS_MAIN(BalancesTest)
#include "BalancesTest.moc"
