// What a typed account text resolves to: one leaf account, or the leaf accounts to choose from.
#include "ledger/AccountChart.h"
#include "support/Fixture.h"
#include "support/StoredLines.h"
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// A part of the demo company's chart: two 社会保险费 accounts under different parents, banks and customers
// below their first-level accounts.
AccountChart demoChart() {
    // The parent of each account is never set here, so paths, leaf flags and the parents the tests
    // expect come from the codes alone: 22210101 sits under 222101, which sits under 2221.
    QVector<ChartAccount> accounts;
    for (const auto& [code, name] :
         {std::pair{"1001", "库存现金"}, {"1002", "银行存款"}, {"100201", "工商银行"}, {"100202", "建设银行"},
          {"1122", "应收账款"}, {"112201", "北京宏达贸易有限公司"}, {"112202", "上海天成商行"},
          {"2211", "应付职工薪酬"}, {"221101", "工资"}, {"221102", "社会保险费"}, {"2221", "应交税费"},
          {"222101", "应交增值税"}, {"22210101", "进项税额"}, {"5602", "管理费用"}, {"560201", "行政部工资"},
          {"560202", "社会保险费"}, {"2501", "长期借款"}}) {
        ChartAccount a;
        a.code = QString::fromUtf8(code);
        a.name = QString::fromUtf8(name);
        accounts.append(a);
    }
    return AccountChart::fromAccounts(accounts);
}
// Keeps the order of the pointers, so comparisons also check the order in which leaves are
// offered.
QStringList codes(const QVector<const ChartAccount*>& accounts) {
    QStringList out;
    for (const ChartAccount* a : accounts)
        out << a->code;
    return out;
}
} // namespace

class TestAccountChart : public QObject {
    Q_OBJECT
private slots:
    // lineText is the code, a blank, then the path; 1001 has no sub-accounts and so is a leaf, and
    // leavesUnder of 2221 skips the middle account 222101 to return only its leaf.
    void pathsAndLeaves() {
        const AccountChart chart = demoChart();
        QCOMPARE(chart.byCode(QStringLiteral("560202"))->lineText(), QStringLiteral("560202 管理费用-社会保险费"));
        QCOMPARE(chart.byCode(QStringLiteral("22210101"))->path, QStringLiteral("应交税费-应交增值税-进项税额"));
        QVERIFY(!chart.byCode(QStringLiteral("2221"))->leaf);
        QVERIFY(!chart.byCode(QStringLiteral("222101"))->leaf);
        QVERIFY(chart.byCode(QStringLiteral("22210101"))->leaf);
        QVERIFY(chart.byCode(QStringLiteral("1001"))->leaf);
        QCOMPARE(codes(chart.leavesUnder(QStringLiteral("2221"))), QStringList{"22210101"});
    }

    // An empty account column means the text resolves to no single account; choices lists the leaf
    // codes offered, in code order.
    void resolving_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("choices");
        // A name two accounts share took the first of them without a word.
        QTest::newRow("shared name") << QStringLiteral("社会保险费") << QString() << QStringList{"221102", "560202"};
        // shbx matches the initials of the shared name, so it offers the same two accounts as the
        // full name.
        QTest::newRow("shared name by initials") << "shbx" << QString() << QStringList{"221102", "560202"};
        QTest::newRow("part of a name") << QStringLiteral("保险") << QString() << QStringList{"221102", "560202"};
        QTest::newRow("path") << QStringLiteral("管理费用-社会保险费") << "560202" << QStringList{};
        QTest::newRow("path skipping a level") << QStringLiteral("应交税费-进项税额") << "22210101" << QStringList{};
        QTest::newRow("line text") << QStringLiteral("221102 应付职工薪酬-社会保险费") << "221102" << QStringList{};
        QTest::newRow("leaf code") << "560202" << "560202" << QStringList{};
        QTest::newRow("leaf without sub-accounts") << "1001" << "1001" << QStringList{};
        // A parent took the line itself; its sub-accounts are offered instead.
        QTest::newRow("parent code") << "1122" << QString() << QStringList{"112201", "112202"};
        // A parent with a single leaf still gives a choice rather than taking that leaf, and so do
        // the initials matches of glfysh and cqjk below.
        QTest::newRow("parent with one leaf") << "2221" << QString() << QStringList{"22210101"};
        QTest::newRow("parent by initials") << "yhck" << QString() << QStringList{"100201", "100202"};
        QTest::newRow("parent by name") << QStringLiteral("管理费用") << QString() << QStringList{"560201", "560202"};
        QTest::newRow("initials of a path") << "glfysh" << QString() << QStringList{"560202"};
        // Only an exact, unshared name resolves directly, as 工资 does to 221101.
        QTest::newRow("one name") << QStringLiteral("工资") << "221101" << QStringList{};
        QTest::newRow("long-term by initials") << "cqjk" << QString() << QStringList{"2501"};
        QTest::newRow("nothing") << QStringLiteral("差旅费") << QString() << QStringList{};
        // Text of blanks alone gives neither an account nor choices.
        QTest::newRow("empty") << "  " << QString() << QStringList{};
    }
    void resolving() {
        QFETCH(QString, typed);
        QFETCH(QString, account);
        QFETCH(QStringList, choices);
        const AccountChart chart = demoChart();
        const AccountChart::Resolution r = chart.resolve(typed);
        // A null account is compared as an empty code, matching the empty account column.
        QCOMPARE(r.account ? r.account->code : QString(), account);
        QCOMPARE(codes(r.choices), choices);
    }

    // Lines booked on a parent stay where they are; the database check names them.
    void linesOnParentsAreListed() {
        AccountSetFixture f;
        // Adding 112201 makes 1122 a parent, so the line booked on 1122 is the one reported.
        f.db().execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('112201','宏达','资产')"));
        insertLines(f.db(), {StoredLine(QStringLiteral("1122")).inMonth(5).onDay(3).number(12),
                             StoredLine(QStringLiteral("112201")).inMonth(5).onDay(4).number(13),
                             StoredLine(QStringLiteral("1001")).inMonth(5).onDay(5).number(14)});
        // The first ten characters of the stored date are used to build the expected line, so the
        // expectation follows the date form the store writes.
        const QString date =
            f.db().scalar(QStringLiteral("select 入账日期 from 凭证 where 凭证编号=12")).toString().left(10);
        // Only voucher 12 is listed; 13 is on the leaf 112201 and 14 on 1001, which has no
        // sub-accounts.
        QCOMPARE(linesOnParentAccounts(f.db()), QStringList{QStringLiteral("凭证12 %1 1122 应收账款").arg(date)});
    }
};

QTEST_GUILESS_MAIN(TestAccountChart)
#include "tst_AccountChart.moc"
