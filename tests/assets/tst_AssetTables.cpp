// The depreciation table and the workload sheet against a real account set: what they load, compute, save
// and hand to the voucher window.
#include "AssetData.h"
#include "assets/DepreciationTable.h"
#include "assets/WorkloadSheet.h"
#include "shell/YearState.h"
#include "support/Fixture.h"
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
AccountSetOptions year2008() {
    AccountSetOptions o;
    o.startYear = 2008;
    return o;
}
// Looks an asset up by code. A missing row ends the whole test run through qFatal, because there
// is no row to return.
const AssetDepreciation& row(const DepreciationSheet& s, const QString& code) {
    for (const AssetDepreciation& a : s.rows)
        if (a.code == code) return a;
    qFatal("no asset row");
}
int count(Database& db, const QString& sql, const Params& p = {}) {
    return db.scalar(sql, p).toInt();
}
} // namespace

class TestAssetTables : public QObject {
    Q_OBJECT
private slots:
    // One account set for all cases, emptied of assets and their rows before each.
    void initTestCase() { m_f = std::make_unique<AccountSetFixture>(year2008()); }
    // Clears the four tables every case writes to, so each case sees only the rows it adds.
    void init() {
        for (const char* table : {"资产", "凭证", "折旧", "工作量"})
            m_f->db().execute(QStringLiteral("delete from ") + QString::fromUtf8(table));
    }
    void cleanupTestCase() { m_f.reset(); }

    void nineSixtySixAndTheEntryMonth();
    void unbookedAndWorkloadAssets();
    void depreciationLinesDoNotLowerTheGrossValue();
    void saveRules_data();
    void saveRules();
    void savingTwiceKeepsOneRow();
    void tenAssetsMakeTenCreditLinesThatBalance();
    void historyIsInPeriodOrder();
    void workloadSheet();
    void disposedAssetLeavesTheTableAfterItsMonth();
    void disposalBookedWithoutTheMarkNamesTheCause();
    void disposalRules();

private:
    std::unique_ptr<AccountSetFixture> m_f;
};

// Start year 2008; entered by a voucher of 2008-03-15 for 600, 5% salvage, 60 months.
void TestAssetTables::nineSixtySixAndTheEntryMonth() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("A1"), QStringLiteral("车床")});
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-03-15"), 600, 0);

    // May counts April as used and does not count March, the month of entry, so usedBefore is 1.
    // The remaining value is 600 × (1 − 0.05) = 570, and 570 over the 59 months left is 9.661…,
    // shown as 9.66.
    DepreciationSheet may = loadDepreciation(db, 2008, 5);
    const AssetDepreciation& a = row(may, QStringLiteral("A1"));
    QCOMPARE(a.entryDate, QStringLiteral("2008-03-15"));
    QCOMPARE(a.grossValue.toStored(), 600.0);
    QCOMPARE(a.usedBefore, 1.0);
    QCOMPARE(a.remaining().toStored(), 570.0);
    computeDepreciation(may);
    QCOMPARE(row(may, QStringLiteral("A1")).amount->toStored(), 9.66);
    const ReportRows report = depreciationReport(may);
    QCOMPARE(report.text(0, DepreciationColumn::Amount), QStringLiteral("9.66"));
    // Row 0 is A1 and row 1 is the total row, whose gross is the single asset's 600.
    QCOMPARE(report.text(1, DepreciationColumn::Code), QStringLiteral("合计"));
    QCOMPARE(report.number(1, DepreciationColumn::Gross), 600.0);

    // In its month of entry the asset has used no months and is given no amount.
    DepreciationSheet march = loadDepreciation(db, 2008, 3);
    QCOMPARE(row(march, QStringLiteral("A1")).usedBefore, 0.0);
    computeDepreciation(march);
    QVERIFY(!row(march, QStringLiteral("A1")).amount.has_value());
}

void TestAssetTables::unbookedAndWorkloadAssets() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("N1"), QStringLiteral("未用设备")});
    addAsset(db, {QStringLiteral("W1"), QStringLiteral("卡车"), 2, 1000, 0, QStringLiteral("2007-12-01"), 1000, 100, 400});
    addAsset(db, {QStringLiteral("W2"), QStringLiteral("吊车"), 2, 1000, 0, QStringLiteral("2007-12-01"), 1000, 0, 0});
    addWorkload(db, QStringLiteral("W1"), 4, 50);
    addWorkload(db, QStringLiteral("W1"), 5, 150);
    addDepreciation(db, QStringLiteral("W1"), 4, 50);
    addDepreciation(db, QStringLiteral("N1"), 5, 12.5); // a stored amount stays as it was

    DepreciationSheet s = loadDepreciation(db, 2008, 5);
    computeDepreciation(s);
    // N1 has a NULL entry date, so it loads with an empty date, and the report shows 未入账 on N1's
    // row.
    QCOMPARE(row(s, QStringLiteral("N1")).entryDate, QString());
    QCOMPARE(row(s, QStringLiteral("N1")).amount->toStored(), 12.5);
    QCOMPARE(depreciationReport(s).text(0, DepreciationColumn::EntryDate), QStringLiteral("未入账"));
    // (1000 − 150) × 150 / (1000 − 450)
    QCOMPARE(row(s, QStringLiteral("W1")).usedBefore, 450.0);
    QCOMPARE(row(s, QStringLiteral("W1")).amount->toStored(), 231.82);
    // No workload row for the period: nothing to depreciate.
    QCOMPARE(row(s, QStringLiteral("W2")).amount->toStored(), 0.0);
}

// The depreciation voucher's lines carry the asset code on 累计折旧; the gross value stays what 固定资产 says.
void TestAssetTables::depreciationLinesDoNotLowerTheGrossValue() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("A1"), QStringLiteral("车床")});
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-03-15"), 600, 0);
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-04-10"), 0, 100, 2);
    addAssetLine(db, QStringLiteral("1602"), QStringLiteral("A1"), QStringLiteral("2008-05-31"), 0, 9.66, 3);
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-07-01"), 50, 0, 4);
    // June's gross is 600 − 100 = 500. The 1602 credit does not lower it, and the July debit is
    // not counted in June.
    QCOMPARE(row(loadDepreciation(db, 2008, 6), QStringLiteral("A1")).grossValue.toStored(), 500.0);
}

void TestAssetTables::saveRules_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("secondAmount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("stored");
    // The cases show how many rows are written: all three, none for a past period, none for a
    // closed year, and only A1 when A2's amount is refused.
    QTest::newRow("all rows") << 5 << 5 << 9.0 << QStringLiteral("操作完毕") << 3;
    QTest::newRow("past period stores nothing") << 4 << 5 << 9.0 << QStringLiteral("不能保存非本期折旧") << 0;
    QTest::newRow("closed year stores nothing") << 12 << 13 << 9.0 << closedYearText() << 0;
    // The refusal names the asset and why.
    QTest::newRow("more than remains stops at its row")
        << 5 << 5 << 570.01 << QStringLiteral("资产 A2 设备：本月折旧 570.01 大于剩余折旧 570.00，折旧不能出现负值") << 1;
    QTest::newRow("a negative amount stops at its row")
        << 5 << 5 << -1.0 << QStringLiteral("资产 A2 设备：本月折旧 -1.00 是负数，折旧不能出现负值") << 1;
}

void TestAssetTables::saveRules() {
    QFETCH(int, period);
    QFETCH(int, current);
    QFETCH(double, secondAmount);
    QFETCH(QString, message);
    QFETCH(int, stored);
    Database& db = m_f->db();
    for (const char* code : {"A1", "A2", "A3"}) {
        addAsset(db, {QString::fromLatin1(code), QStringLiteral("设备")});
        addAssetLine(db, QStringLiteral("1601"), QString::fromLatin1(code), QStringLiteral("2008-01-10"), 600, 0);
    }
    DepreciationSheet s = loadDepreciation(db, 2008, period);
    computeDepreciation(s);
    // Row 1 is A2. Changing only its amount leaves A1 before it and A3 after it valid.
    s.rows[1].amount = Money::fromStored(secondAmount);
    const QVector<Outcome> out = saveDepreciation(db, s, current);
    // Every case returns exactly one outcome, whether it is the success text or the refusal.
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.first().text, message);
    QCOMPARE(count(db, QStringLiteral("select count(*) from 折旧")), stored);
    // With one row stored, that row is A1, saved before A2 stopped the save.
    if (stored == 1) QCOMPARE(db.scalar(QStringLiteral("select 资产编码 from 折旧")).toString(), QStringLiteral("A1"));
}

void TestAssetTables::savingTwiceKeepsOneRow() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("A1"), QStringLiteral("车床")});
    addAsset(db, {QStringLiteral("N1"), QStringLiteral("未用设备")});
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-03-15"), 600, 0);
    DepreciationSheet s = loadDepreciation(db, 2008, 5);
    computeDepreciation(s);
    QVERIFY(saveDepreciation(db, s, 5).last().ok);
    // Saving a second time replaces the period's row instead of adding one: 850 cents is stored as
    // 8.5.
    s.rows[0].amount = Money::fromCents(850);
    QVERIFY(saveDepreciation(db, s, 5).last().ok);
    QCOMPARE(count(db, QStringLiteral("select count(*) from 折旧 where 资产编码='A1' and 折旧期间=5")), 1);
    QCOMPARE(db.scalar(QStringLiteral("select 月折旧 from 折旧 where 资产编码='A1'")).toDouble(), 8.5);
    // The asset not yet booked is stored with 0, as shown.
    QCOMPARE(db.scalar(QStringLiteral("select 月折旧 from 折旧 where 资产编码='N1'")).toDouble(), 0.0);
    // The next period counts the saved month.
    const DepreciationSheet june = loadDepreciation(db, 2008, 6);
    // June counts the 8.5 saved for May and two used months, April and May.
    QCOMPARE(row(june, QStringLiteral("A1")).depreciatedBefore.toStored(), 8.5);
    QCOMPARE(row(june, QStringLiteral("A1")).usedBefore, 2.0);
}

void TestAssetTables::tenAssetsMakeTenCreditLinesThatBalance() {
    Database& db = m_f->db();
    // A0 gets no booked line. A1 to A9 are entered for 100 to 900.
    for (int i = 0; i < 10; ++i) {
        const QString code = QStringLiteral("A%1").arg(i);
        addAsset(db, {code, QStringLiteral("设备%1").arg(i)});
        if (i > 0) addAssetLine(db, QStringLiteral("1601"), code, QStringLiteral("2008-01-10"), 100 * i, 0);
    }
    DepreciationSheet s = loadDepreciation(db, 2008, 5);
    computeDepreciation(s);
    QCOMPARE(depreciationExpenseAccount(db), QStringLiteral("5602"));
    const QVector<DraftLine> lines = depreciationVoucher(s, depreciationExpenseAccount(db));
    // A0 has nothing booked and takes no depreciation: its line is left out, so the voucher saves as shown.
    QCOMPARE(lines.size(), 10);
    double debit = 0, credit = 0;
    int credits = 0;
    for (const DraftLine& l : lines) {
        debit += l.debit;
        credit += l.credit;
        if (l.accountCode == QLatin1String("1602")) {
            ++credits;
            QVERIFY(l.assetCode.startsWith(QLatin1Char('A')));
            QVERIFY(l.summary.startsWith(QStringLiteral("计提折旧-设备")));
        }
    }
    QCOMPARE(credits, 9);
    QVERIFY(credit > 0);
    QCOMPARE(debit, credit);
    QCOMPARE(lines.first().accountCode, QStringLiteral("5602"));
    // 2008 is a leap year, so February ends on the 29th.
    QCOMPARE(periodEndDate(2008, 2), QDate(2008, 2, 29));
    QCOMPARE(periodEndDate(2008, 12), QDate(2008, 12, 31));
    // Nothing to book at all: no voucher.
    for (AssetDepreciation& a : s.rows)
        a.amount = Money();
    QVERIFY(depreciationVoucher(s, QStringLiteral("5602")).isEmpty());

    // Once the user booked depreciation on 制造费用, that is the expense proposed next time.
    addAssetLine(db, QStringLiteral("4101"), QString(), QStringLiteral("2008-04-30"), 9.66, 0, 7);
    addAssetLine(db, QStringLiteral("1602"), QStringLiteral("A1"), QStringLiteral("2008-04-30"), 0, 9.66, 7);
    QCOMPARE(depreciationExpenseAccount(db), QStringLiteral("4101"));
}

void TestAssetTables::historyIsInPeriodOrder() {
    Database& db = m_f->db();
    addDepreciation(db, QStringLiteral("A1"), 3, 3);
    addDepreciation(db, QStringLiteral("A1"), 1, 1);
    addDepreciation(db, QStringLiteral("A2"), 2, 9);
    addDepreciation(db, QStringLiteral("A1"), 2, 2);
    // The rows were inserted out of order and come back sorted by period. Only A1's rows are
    // returned, and 1, 2 and 3 are read back as 100, 200 and 300 cents.
    const auto history = depreciationHistory(db, QStringLiteral("A1"));
    QCOMPARE(history, (QVector<QPair<int, Money>>{{1, Money::fromCents(100)}, {2, Money::fromCents(200)}, {3, Money::fromCents(300)}}));
    // "合计" is the report's total-row code, and it has no history.
    QVERIFY(depreciationHistory(db, QStringLiteral("合计")).isEmpty());
}

void TestAssetTables::workloadSheet() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("S1"), QStringLiteral("直线设备"), 1});
    // U1's opening workload of 400 plus 600 in period 1 uses up its 1000, so it leaves the sheet.
    addAsset(db, {QStringLiteral("U1"), QStringLiteral("用完"), 2, 1000, 0, QStringLiteral("2007-01-01"), 0, 0, 400});
    addWorkload(db, QStringLiteral("U1"), 1, 600);
    // W1's workload of 300 in period 2 out of 1000 leaves 700.
    addAsset(db, {QStringLiteral("W1"), QStringLiteral("卡车"), 2, 1000, 0, QStringLiteral("2007-01-01")});
    addWorkload(db, QStringLiteral("W1"), 2, 300);
    // W2 is entered on 2008-05-03, so it is absent in May and is listed from June, making two rows
    // in period 6.
    addAsset(db, {QStringLiteral("W2"), QStringLiteral("新卡车"), 2, 500});
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("W2"), QStringLiteral("2008-05-03"), 800, 0);

    WorkloadSheet may = loadWorkloads(db, 5);
    QCOMPARE(may.rows.size(), 1); // not the straight-line asset, not the used-up one, not W2 in its first month
    QCOMPARE(may.rows.at(0).code, QStringLiteral("W1"));
    // U1 still takes number 1 although it is skipped, so W1 is numbered 2.
    QCOMPARE(may.rows.at(0).number, 2); // U1 before it was skipped
    QCOMPARE(may.rows.at(0).remaining, 700.0);
    QCOMPARE(loadWorkloads(db, 6).rows.size(), 2);

    // 800 is more than the 700 left, so the save is refused.
    may.rows[0].workload = 800;
    QCOMPARE(saveWorkloads(db, may, 5).first().text, QStringLiteral("工作量不能出现负值"));
    may.rows[0].workload = 100;
    // The third argument is the current period. A sheet for period 5 saved while period 6 is
    // current is refused.
    QCOMPARE(saveWorkloads(db, may, 6).first().text, QStringLiteral("不能保存非本期工作量"));
    // Neither refusal wrote anything.
    QCOMPARE(count(db, QStringLiteral("select count(*) from 工作量 where 折旧期间=5")), 0);
    QVERIFY(saveWorkloads(db, may, 5).first().ok);
    // A second save for the same period replaces the stored 100 with 120.
    may.rows[0].workload = 120;
    QVERIFY(saveWorkloads(db, may, 5).first().ok);
    QCOMPARE(count(db, QStringLiteral("select count(*) from 工作量 where 折旧期间=5")), 1);
    QCOMPARE(db.scalar(QStringLiteral("select 月工作量 from 工作量 where 折旧期间=5")).toDouble(), 120.0);
}

// Three assets, the middle one disposed of in May with its disposal voucher booked: May still depreciates
// it on its value at the start of May; from June it is gone and the others save as before (it used to stop
// the save of every asset coded after it).
void TestAssetTables::disposedAssetLeavesTheTableAfterItsMonth() {
    Database& db = m_f->db();
    for (const char* code : {"A1", "A2", "A3"}) {
        addAsset(db, {QString::fromLatin1(code), QStringLiteral("设备")});
        addAssetLine(db, QStringLiteral("1601"), QString::fromLatin1(code), QStringLiteral("2008-01-10"), 600, 0);
    }
    // A2 has 9.5 depreciated in each of periods 2 to 4, 28.5 in all.
    for (int p = 2; p <= 4; ++p)
        addDepreciation(db, QStringLiteral("A2"), p, 9.5);
    // The asset is disposed of in period 5 while period 5 is current.
    QVERIFY(disposeAsset(db, QStringLiteral("A2"), 5, 5).ok);
    DepreciationSheet may = loadDepreciation(db, 2008, 5);
    computeDepreciation(may);
    QVERIFY(saveDepreciation(db, may, 5).last().ok);
    may = loadDepreciation(db, 2008, 5);
    const AssetDepreciation a2 = row(may, QStringLiteral("A2"));
    // A2 has 570 − 28.5 = 541.5 left over the 57 months after February to April, which gives 9.5
    // for May.
    QCOMPARE(a2.amount->toStored(), 9.5);
    // The proposed disposal voucher: the net value to clearing, everything depreciated (May's too) off 1602,
    // the gross value off 1601.
    const QVector<DraftLine> disposal = disposalVoucher(a2);
    QCOMPARE(disposal.size(), 3);
    QCOMPARE(disposal.at(0).accountCode, QStringLiteral("1606"));
    // The total depreciated is 28.5 plus May's 9.5, which is 38. The net 600 − 38 = 562 goes to
    // 1606, and only the 1601 line carries the asset code.
    QCOMPARE(disposal.at(0).debit, 600 - 38.0);
    QVERIFY(disposal.at(0).assetCode.isEmpty());
    QCOMPARE(disposal.at(1).accountCode, QStringLiteral("1602"));
    QCOMPARE(disposal.at(1).debit, 38.0);
    QCOMPARE(disposal.at(2).accountCode, QStringLiteral("1601"));
    QCOMPARE(disposal.at(2).credit, 600.0);
    QCOMPARE(disposal.at(2).assetCode, QStringLiteral("A2"));
    // All three disposal lines are booked as voucher 7, dated in May.
    int n = 7;
    for (const DraftLine& l : disposal)
        addAssetLine(db, l.accountCode, l.assetCode, QStringLiteral("2008-05-20"), l.debit, l.credit, n);
    // Booked, the voucher does not change May's table.
    QCOMPARE(row(loadDepreciation(db, 2008, 5), QStringLiteral("A2")).grossValue.toStored(), 600.0);

    DepreciationSheet june = loadDepreciation(db, 2008, 6);
    // From June A2 no longer loads, and A1 and A3 save without it.
    QCOMPARE(june.rows.size(), 2);
    computeDepreciation(june);
    QCOMPARE(saveDepreciation(db, june, 6).last().text, QStringLiteral("操作完毕"));
    QCOMPARE(count(db, QStringLiteral("select count(*) from 折旧 where 折旧期间=6")), 2);
    // No asset uses the workload method, so the June workload sheet is empty.
    QVERIFY(loadWorkloads(db, 6).rows.isEmpty());
}

void TestAssetTables::disposalBookedWithoutTheMarkNamesTheCause() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("A1"), QStringLiteral("车床")});
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-01-10"), 600, 0);
    addDepreciation(db, QStringLiteral("A1"), 2, 9.5);
    // A 1601 credit of 600 in March, without a disposal mark, brings the gross to 0 while 9.5 has
    // already been depreciated.
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-03-10"), 0, 600, 2);
    DepreciationSheet april = loadDepreciation(db, 2008, 4);
    computeDepreciation(april);
    const QVector<Outcome> out = saveDepreciation(db, april, 4);
    // The last outcome is the refusal, which gives the remaining value −9.50 and points to the
    // disposal mark.
    QVERIFY(!out.last().ok);
    QCOMPARE(out.last().text, QStringLiteral("资产 A1 车床：原值 0.00 已低于累计折旧 9.50，剩余折旧为 -9.50。"
                                             "如资产已处置(清理)，请用“处置”标记它，折旧不能出现负值"));
}

void TestAssetTables::disposalRules() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("A1"), QStringLiteral("车床")});
    // The second argument is the disposal period and the third is the current period. Disposal is
    // refused outside the current period, and in a closed year, where the current period is 13.
    QCOMPARE(disposeAsset(db, QStringLiteral("A1"), 4, 5).text, QStringLiteral("只能在本期处置资产"));
    QCOMPARE(disposeAsset(db, QStringLiteral("A1"), 12, 13).text, closedYearText());
    QVERIFY(disposeAsset(db, QStringLiteral("A1"), 5, 5).ok);
    // An asset that is already disposed of cannot be disposed of again.
    QVERIFY(!disposeAsset(db, QStringLiteral("A1"), 5, 5).ok);
    // Taken back while May is open; once May is closed the mark stays.
    QVERIFY(!cancelDisposal(db, QStringLiteral("A1"), 6).ok);
    QVERIFY(cancelDisposal(db, QStringLiteral("A1"), 5).ok);
    QVERIFY(db.scalar(QStringLiteral("select 处置期间 from 资产")).isNull());
}

QTEST_MAIN(TestAssetTables)
#include "tst_AssetTables.moc"
