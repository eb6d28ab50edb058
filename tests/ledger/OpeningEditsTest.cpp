// The writer of the opening rows: the codes checked before anything is written, the duplicate that stops the
// edits after it, and changes and removals that touch exactly the one row of their codes, never a month's.
#include "../periods/ClosingRows.h"
#include "ledger/MonthClosing.h"
#include "support/Fixture.h"
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
using Kind = OpeningEdit::Kind;

// "account|asset|primary|secondary" with the debit figure in whole yuan.
OpeningEdit edit(Kind kind, int line, const QString& codes, qint64 debitYuan = 0) {
    const QStringList c = codes.split(QLatin1Char('|'));
    OpeningEdit e;
    e.kind = kind;
    e.line = line;
    e.row.account = c.value(0);
    e.row.asset = c.value(1);
    e.row.primary = c.value(2);
    e.row.secondary = c.value(3);
    e.row.debit = Money::fromCents(debitYuan * 100);
    return e;
}

void addRegisters(Database& db) {
    db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('112201','宏达','资产')"));
    db.execute(QStringLiteral("insert into 资产 (资产编码,资产名称) values ('A1','车')"));
    db.execute(QStringLiteral("insert into 项目 (项目编码,项目名称) values ('P01','甲'),('S1','丙')"));
}
} // namespace

class OpeningEditsTest : public QObject {
    Q_OBJECT
private slots:
    void unknownOrParentCodesStoreNothing_data();
    void unknownOrParentCodesStoreNothing();
    void duplicateStopsAfterTheRowsBeforeIt();
    void changeAndRemoveAddressOneOpeningRow();
};

void OpeningEditsTest::unknownOrParentCodesStoreNothing_data() {
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("message");
    QTest::newRow("account not in the chart") << "9998" << "第2行的科目编码“9998”不在科目表中，保存失败";
    QTest::newRow("parent account")
        << "1122" << "第2行的科目“1122 应收账款”有下级科目，期初余额请录入在末级科目上，保存失败";
    QTest::newRow("unknown asset") << "1601|A9" << "第2行的资产编码“A9”不存在，保存失败";
    QTest::newRow("unknown primary project") << "1001||P09" << "第2行的主项目编码“P09”不存在，保存失败";
    QTest::newRow("unknown secondary project") << "1001||P01|X1" << "第2行的次项目编码“X1”不存在，保存失败";
}

// The check runs over every edit before the first is written: the good row before the bad one stays out.
void OpeningEditsTest::unknownOrParentCodesStoreNothing() {
    QFETCH(QString, codes);
    QFETCH(QString, message);
    AccountSetFixture f;
    addRegisters(f.db());
    const Outcome o = editOpeningRows(
        f.db(), {edit(Kind::Add, 1, QStringLiteral("1001|A1|P01|S1"), 5), edit(Kind::Change, 2, codes, 7)});
    QVERIFY(!o.ok);
    QCOMPARE(o.text, message);
    QCOMPARE(closingRows(f.db(), QStringLiteral("1=1")), QStringList());
}

void OpeningEditsTest::duplicateStopsAfterTheRowsBeforeIt() {
    AccountSetFixture f;
    addRegisters(f.db());
    addClosingRow(f.db(), QStringLiteral("1001||P01"), 0, 10);
    addClosingRow(f.db(), QStringLiteral("1002"), 1, 20); // a month's row never makes a duplicate
    const Outcome o = editOpeningRows(f.db(), {edit(Kind::Add, 1, QStringLiteral("1002"), 1),
                                               edit(Kind::Add, 2, QStringLiteral("1001|A1"), 2),
                                               // agrees with the stored row on the codes it fills in
                                               edit(Kind::Add, 3, QStringLiteral("1001"), 3),
                                               edit(Kind::Add, 4, QStringLiteral("112201"), 4)});
    QVERIFY(!o.ok);
    QCOMPARE(o.text, QStringLiteral("此期初重复，保存失败"));
    QCOMPARE(o.title, QStringLiteral("错误"));
    QCOMPARE(closingRows(f.db(), QStringLiteral("结账期间=0")),
             (QStringList{"1001|-|P01|-|10.00|0.00|0.00|0.00|0", "1001|A1|-|-|2.00|0.00|0.00|0.00|0",
                          "1002|-|-|-|1.00|0.00|0.00|0.00|0"}));

    // A row added in the same save counts as stored for the rows after it.
    QVERIFY(!editOpeningRows(f.db(), {edit(Kind::Add, 1, QStringLiteral("112201||S1"), 1),
                                      edit(Kind::Add, 2, QStringLiteral("112201||S1"), 1)})
                 .ok);
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账 where 科目编码='112201'")).toInt(), 1);
}

void OpeningEditsTest::changeAndRemoveAddressOneOpeningRow() {
    AccountSetFixture f;
    addRegisters(f.db());
    addClosingRow(f.db(), QStringLiteral("1001"), 0, 100);
    addClosingRow(f.db(), QStringLiteral("1001|A1"), 0, 200);
    addClosingRow(f.db(), QStringLiteral("1001||P01"), 0, 300);
    addClosingRow(f.db(), QStringLiteral("1001"), 1, 600);
    // An older version stored "no asset" as an empty text: the account-only edit addresses that row too.
    f.db().execute(QStringLiteral("insert into 结账 (科目编码,资产编码,借方合计,结账期间) values ('1002','',50,0)"));

    OpeningEdit changed = edit(Kind::Change, 1, QStringLiteral("1001"), 999);
    changed.row.credit = Money::fromCents(150);
    changed.row.stockIn = 2;
    const Outcome o = editOpeningRows(f.db(), {changed, edit(Kind::Change, 2, QStringLiteral("1002"), 60),
                                               edit(Kind::Remove, 3, QStringLiteral("1001|A1"))});
    QVERIFY2(o.ok, qPrintable(o.text));
    QCOMPARE(closingRows(f.db(), QStringLiteral("1=1")),
             (QStringList{"1001|-|-|-|600.00|0.00|0.00|0.00|1", "1001|-|-|-|999.00|1.50|2.00|0.00|0",
                          "1001|-|P01|-|300.00|0.00|0.00|0.00|0", "1002||-|-|60.00|0.00|0.00|0.00|0"}));

    // A removal checks no code: the row of an account taken out of the chart can still go.
    f.db().execute(QStringLiteral("insert into 结账 (科目编码,借方合计,结账期间) values ('7777',1,0)"));
    QVERIFY(editOpeningRows(f.db(), {edit(Kind::Remove, 1, QStringLiteral("7777"))}).ok);
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账 where 科目编码='7777'")).toInt(), 0);
}

QTEST_MAIN(OpeningEditsTest)
#include "OpeningEditsTest.moc"
