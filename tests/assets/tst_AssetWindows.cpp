// The asset windows driven offscreen as a user would: keys into the grid, toolbar commands, double-click.
#include "AssetData.h"
#include "assets/AssetWindows.h"
#include "assets/DepreciationWindow.h"
#include "assets/WorkloadWindow.h"
#include "platform/Toolbar.h"
#include "shell/YearState.h"
#include "support/Fixture.h"
#include "support/GridKeys.h"
#include "vouchers/VoucherWindow.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
AccountSetOptions year2008() {
    AccountSetOptions o;
    o.startYear = 2008;
    o.startPeriod = 4;
    return o;
}
void type(GridModel& m, int r, int c, const QString& text) {
    m.setData(m.index(r, c), text, Qt::EditRole);
}
int rowOf(const GridModel& m, const QString& code) {
    for (int r = 1; r < m.rows(); ++r)
        if (m.text(r, 1) == code) return r;
    return -1;
}
} // namespace

class TestAssetWindows : public QObject {
    Q_OBJECT
private slots:
    // One account set for all cases, emptied of assets and their rows before each.
    void initTestCase() { m_f = std::make_unique<AccountSetFixture>(year2008()); }
    void init() {
        for (const char* table : {"资产", "凭证", "折旧", "工作量"})
            m_f->db().execute(QStringLiteral("delete from ") + QString::fromUtf8(table));
        m_f->login().currentPeriod = 5;
        m_f->messages().clear();
    }
    void cleanupTestCase() { m_f.reset(); }

    void registerMethodCodesAndInUseAssets();
    void openingAssetsEntryDateAndDuplicates();
    void depreciationTableComputeSaveVoucherHistory();
    void pastPeriodIsReadOnly();
    void workloadWindowTypesAndSaves();
    void closedYearWindowsOnlyShow();
    void disposeFromTheTable();

private:
    std::unique_ptr<AccountSetFixture> m_f;
};

void TestAssetWindows::registerMethodCodesAndInUseAssets() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("A1"), QStringLiteral("车床"), 1, 60});
    addAsset(db, {QStringLiteral("W1"), QStringLiteral("卡车"), 2, 1000});
    addDepreciation(db, QStringLiteral("A1"), 4, 9.66);
    AssetRegisterWindow w(m_f->ctx());
    GridModel& m = w.grid().model();
    QCOMPARE(m.background(rowOf(m, QStringLiteral("W1")), 7), QColor(255, 128, 192));
    QVERIFY(!m.background(rowOf(m, QStringLiteral("A1")), 7).isValid());
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("透明标签4"))->text(), QStringLiteral("折旧码：1直线法2工作量法"));

    // An in-use asset keeps its method data; its name changes.
    const int a1 = rowOf(m, QStringLiteral("A1"));
    type(m, a1, 2, QStringLiteral("数控车床"));
    type(m, a1, 5, QStringLiteral("120"));
    // A method code other than 1 or 2 goes away as soon as the cursor moves on in the row.
    const int fresh = 3;
    typeKeys(w.view(), fresh, 1, QStringLiteral("B1"));
    typeKeys(w.view(), fresh, 5, QStringLiteral("36"));
    typeKeys(w.view(), fresh, 7, QStringLiteral("3"));
    w.view()->setCurrentCell(fresh, 8);
    QCOMPARE(m.text(fresh, 7), QString());
    w.save();
    QCOMPARE(m_f->messages().lastText(), QStringLiteral("未添全保存失败,没有数值需填0"));
    typeKeys(w.view(), fresh, 7, QStringLiteral("1"));
    w.save();
    QCOMPARE(m_f->messages().lastText(), QStringLiteral("操作完毕"));
    QCOMPARE(db.scalar(QStringLiteral("select 资产名称 from 资产 where 资产编码='A1'")).toString(), QStringLiteral("数控车床"));
    QCOMPARE(db.scalar(QStringLiteral("select 总月份 from 资产 where 资产编码='A1'")).toDouble(), 60.0);
    QCOMPARE(db.scalar(QStringLiteral("select 总月份 from 资产 where 资产编码='B1'")).toDouble(), 36.0);

    // Deleting the asset in use is refused.
    m_f->messages().answerNext(true);
    w.view()->setCurrentCell(a1, 1);
    w.deleteSelection();
    QCOMPARE(m_f->messages().lastText(), QStringLiteral("此资产已使用，删除失败"));
}

void TestAssetWindows::openingAssetsEntryDateAndDuplicates() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("R1"), QStringLiteral("登记资产")});
    addAsset(db, {QStringLiteral("O1"), QStringLiteral("旧厂房"), 1, 240, 0.05, QStringLiteral("2005-06-30"), 100000});
    OpeningAssetsWindow w(m_f->ctx());
    GridModel& m = w.grid().model();
    // Every asset of the set is listed, the one of the register too (without a date), so any asset's opening
    // values can be put right here; it is stored again without a date or opening values.
    QCOMPARE(m.text(1, 1), QStringLiteral("O1"));
    QCOMPARE(m.text(2, 1), QStringLiteral("R1"));
    QCOMPARE(m.text(2, 5), QString());
    type(m, 2, 2, QStringLiteral("登记设备"));

    // Start 2008 period 4: March 2008 is accepted (stored as an ISO date), the code of the register is a
    // duplicate that is reported and skipped, April 2008 stops the save at its row.
    const QVector<QStringList> rows = {{QStringLiteral("O2"), QStringLiteral("2008-3-5")},
                                       {QStringLiteral("R1"), QStringLiteral("2007-01-01")},
                                       {QStringLiteral("O3"), QStringLiteral("2008-04-01")},
                                       {QStringLiteral("O4"), QStringLiteral("2007-01-01")}};
    for (int i = 0; i < rows.size(); ++i) {
        type(m, 3 + i, 1, rows[i][0]);
        type(m, 3 + i, 5, rows[i][1]);
        type(m, 3 + i, 6, QStringLiteral("1000"));
        type(m, 3 + i, 11, QStringLiteral("1"));
    }
    m_f->messages().clear();
    w.save();
    QCOMPARE(m_f->messages().texts(),
             (QStringList{QStringLiteral("此资产编码重复，保存失败"), QStringLiteral("日期只能小于启用期间")}));
    QCOMPARE(db.scalar(QStringLiteral("select 入账日期 from 资产 where 资产编码='O2'")).toString(),
             QStringLiteral("2008-03-05"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from 资产 where 资产编码 in ('R1','O3','O4')")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("select 资产名称 from 资产 where 资产编码='R1'")).toString(), QStringLiteral("登记设备"));
    QVERIFY(db.scalar(QStringLiteral("select 入账日期 from 资产 where 资产编码='R1'")).isNull());
}

// Once December is closed, every asset window only shows: nothing can be typed, stored or booked.
void TestAssetWindows::closedYearWindowsOnlyShow() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("W1"), QStringLiteral("卡车"), 2, 1000, 0, QStringLiteral("2007-01-01")});
    m_f->login().currentPeriod = 13;
    for (const bool opening : {false, true}) {
        std::unique_ptr<MasterDataWindow> w;
        if (opening) w = std::make_unique<OpeningAssetsWindow>(m_f->ctx());
        else w = std::make_unique<AssetRegisterWindow>(m_f->ctx());
        GridModel& m = w->grid().model();
        QCOMPARE(m.rows(), 2); // no blank rows to type into
        QVERIFY(!(m.flags(m.index(1, 2)) & Qt::ItemIsEditable));
        for (const char* caption : {"保存", "删除", "导入"})
            QVERIFY(!w->findChild<QAction*>(QString::fromUtf8(caption))->isEnabled());
        QVERIFY(w->findChild<QAction*>(QStringLiteral("导出"))->isEnabled());
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("只读透明标签"))->text(), closedYearNote());
        w->save();
        QCOMPARE(m_f->messages().lastText(), closedYearText());
        w->view()->setCurrentCell(1, 12);
        QVERIFY(!w->grid().handleRowKey(Qt::Key_Return, 1, int(m.columns()) - 1));
    }
    DepreciationWindow d(m_f->ctx());
    for (const char* caption : {"计算", "保存", "凭证", "处置"})
        QVERIFY(!d.toolbar()->command(QString::fromUtf8(caption))->isEnabled());
    QVERIFY(!(d.model().flags(d.model().index(1, 13)) & Qt::ItemIsEditable));
    WorkloadWindow wl(m_f->ctx());
    QVERIFY(!wl.toolbar()->command(QStringLiteral("保存"))->isEnabled());
    QVERIFY(!(wl.model().flags(wl.model().index(1, 8)) & Qt::ItemIsEditable));
}

// 处置 on an asset row: asked, marked, and its disposal voucher proposed on the month's last day; from the
// next month the asset is gone from the table.
void TestAssetWindows::disposeFromTheTable() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("A1"), QStringLiteral("车床")});
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-03-15"), 600, 0);
    DepreciationWindow w(m_f->ctx());
    w.view()->setCurrentCell(1, 2);
    w.toolbar()->run(QStringLiteral("处置"));
    QCOMPARE(m_f->messages().lastText(), QStringLiteral("请先计算并保存本期折旧，再处置资产"));
    w.toolbar()->run(QStringLiteral("计算"));
    w.toolbar()->run(QStringLiteral("保存"));
    QStringList voucherLines;
    QDate date;
    m_f->navigator().onNextOpen([&](QDialog& d) {
        auto& v = dynamic_cast<VoucherWindow&>(d);
        date = v.findChild<QDateEdit*>(QStringLiteral("日期框1"))->date();
        for (const VoucherLine& l : v.lines())
            if (l.isFilled())
                voucherLines << l.auxText(AuxAccountCode) + QLatin1Char('/') + l.auxText(AuxAssetCode) +
                                    QLatin1Char('/') + l.debit + QLatin1Char('/') + l.credit;
        return 0;
    });
    m_f->messages().answerNext(true);
    w.view()->setCurrentCell(1, 2);
    w.toolbar()->run(QStringLiteral("处置"));
    QCOMPARE(date, QDate(2008, 5, 31));
    QCOMPARE(voucherLines, (QStringList{QStringLiteral("1606//590.34/"), QStringLiteral("1602/A1/9.66/"),
                                        QStringLiteral("1601/A1//600.00")}));
    QCOMPARE(db.scalar(QStringLiteral("select 处置期间 from 资产")).toInt(), 5);
    QCOMPARE(w.model().text(1, 1), QStringLiteral("A1")); // still in May's table
    m_f->login().currentPeriod = 6;
    DepreciationWindow june(m_f->ctx());
    QCOMPARE(june.model().rows(), 2); // header and total
}

void TestAssetWindows::depreciationTableComputeSaveVoucherHistory() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("A1"), QStringLiteral("车床")});
    addAsset(db, {QStringLiteral("A2"), QStringLiteral("铣床")});
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-03-15"), 600, 0);
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A2"), QStringLiteral("2008-03-20"), 1200, 0, 2);
    addDepreciation(db, QStringLiteral("A1"), 4, 9.5);

    DepreciationWindow w(m_f->ctx());
    GridModel& m = w.model();
    QCOMPARE(m.rows(), 4); // header, two assets, total
    QCOMPARE(m.text(3, 1), QStringLiteral("合计"));
    QCOMPARE(m.background(3, 1), QColor(128, 224, 0));
    QCOMPARE(m.background(1, 1), QColor(236, 236, 236));
    QVERIFY(!m.background(1, 13).isValid());

    w.toolbar()->run(QStringLiteral("计算"));
    QCOMPARE(m.text(1, 13), QStringLiteral("9.50")); // (570 − 9.5) / 59
    QCOMPARE(m.text(2, 13), QStringLiteral("19.32")); // 1140 / 59
    // A typed amount the money parser refuses used to be stored as 0 without a word; now the save names it,
    // stores nothing and leaves the typed text in the cell.
    typeKeys(w.view(), 2, 13, QStringLiteral("19.005"));
    w.toolbar()->run(QStringLiteral("保存"));
    QCOMPARE(m_f->messages().lastText(), QStringLiteral("第2行的本月折旧“19.005”有误:金额最多两位小数,保存失败"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from 折旧 where 折旧期间=5")).toInt(), 0);
    QCOMPARE(m.text(2, 13), QStringLiteral("19.005"));
    typeKeys(w.view(), 2, 13, QStringLiteral("19"));
    QCOMPARE(m.text(2, 13), QStringLiteral("19"));
    QCOMPARE(m.text(3, 13), QStringLiteral("28.50"));
    w.toolbar()->run(QStringLiteral("保存"));
    QCOMPARE(m_f->messages().lastText(), QStringLiteral("操作完毕"));
    QCOMPARE(db.scalar(QStringLiteral("select 月折旧 from 折旧 where 资产编码='A2' and 折旧期间=5")).toDouble(), 19.0);

    // The voucher: the saved amounts as credits on 累计折旧 with the asset codes, the expense debit first.
    QStringList voucherLines;
    auto capture = [&](QDialog& d) {
        auto& v = dynamic_cast<VoucherWindow&>(d);
        for (const VoucherLine& l : v.lines())
            if (l.isFilled())
                voucherLines << l.auxText(AuxAccountCode) + QLatin1Char('/') + l.auxText(AuxAssetCode) +
                                    QLatin1Char('/') + l.debit + QLatin1Char('/') + l.credit;
        return 0;
    };
    QDate voucherDate;
    m_f->navigator().onNextOpen([&, capture = std::move(capture)](QDialog& d) {
        voucherDate = d.findChild<QDateEdit*>(QStringLiteral("日期框1"))->date();
        return capture(d);
    });
    w.toolbar()->run(QStringLiteral("凭证"));
    QCOMPARE(voucherLines, (QStringList{QStringLiteral("5602//28.50/"), QStringLiteral("1602/A1//9.50"),
                                        QStringLiteral("1602/A2//19.00")}));
    // Dated the period's last day, after the month's own lines.
    QCOMPARE(voucherDate, QDate(2008, 5, 31));

    // Double-click on an asset: its history.
    QStringList history;
    m_f->navigator().onNextOpen([&](QDialog& d) {
        history << d.objectName() << d.findChild<QLabel*>(QStringLiteral("透明标签1"))->text();
        auto& h = dynamic_cast<DepreciationHistoryWindow&>(d);
        for (int r = 1; r < h.model().rows(); ++r)
            history << h.model().text(r, 0) + QLatin1Char('=') + h.model().text(r, 1);
        return 0;
    });
    emit w.view()->cellDoubleClicked(1, 2);
    QCOMPARE(history, (QStringList{QStringLiteral("折旧表明细"), QStringLiteral("A1车床"), QStringLiteral("4=9.50"),
                                   QStringLiteral("5=9.50")}));
}

void TestAssetWindows::pastPeriodIsReadOnly() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("A1"), QStringLiteral("车床")});
    addAssetLine(db, QStringLiteral("1601"), QStringLiteral("A1"), QStringLiteral("2008-03-15"), 600, 0);
    DepreciationWindow w(m_f->ctx());
    auto* period = w.findChild<QComboBox*>(QStringLiteral("折旧组合框"));
    QCOMPARE(period->count(), 2); // periods 4 and 5
    QVERIFY(w.model().flags(w.model().index(1, 13)) & Qt::ItemIsEditable);
    w.toolbar()->run(QStringLiteral("计算"));
    // Leaving computed amounts unsaved asks first; Cancel keeps the period and the amounts.
    m_f->messages().answerNext(false);
    period->setCurrentIndex(0);
    QCOMPARE(period->currentText(), QStringLiteral("5"));
    QCOMPARE(w.model().text(1, 13), QStringLiteral("9.66"));
    m_f->messages().answerNext(true);
    period->setCurrentIndex(0);
    QCOMPARE(w.sheet().period, 4);
    QVERIFY(!(w.model().flags(w.model().index(1, 13)) & Qt::ItemIsEditable));
    w.toolbar()->run(QStringLiteral("保存"));
    QCOMPARE(m_f->messages().lastText(), QStringLiteral("不能保存非本期折旧"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from 折旧")).toInt(), 0);
}

void TestAssetWindows::workloadWindowTypesAndSaves() {
    Database& db = m_f->db();
    addAsset(db, {QStringLiteral("W1"), QStringLiteral("卡车"), 2, 1000, 0, QStringLiteral("2007-01-01")});
    addWorkload(db, QStringLiteral("W1"), 4, 300);
    WorkloadWindow w(m_f->ctx());
    GridModel& m = w.model();
    QCOMPARE(m.rows(), 2);
    QCOMPARE(m.text(1, 9), QStringLiteral("700"));
    QVERIFY(!(m.flags(m.index(1, 7)) & Qt::ItemIsEditable));
    typeKeys(w.view(), 1, 8, QStringLiteral("250"));
    w.toolbar()->run(QStringLiteral("保存"));
    QCOMPARE(m_f->messages().lastText(), QStringLiteral("操作完毕"));
    QCOMPARE(db.scalar(QStringLiteral("select 月工作量 from 工作量 where 折旧期间=5")).toDouble(), 250.0);
}

QTEST_MAIN(TestAssetWindows)
#include "tst_AssetWindows.moc"
