// The demo company must look like real books: every voucher balances, the year's figures make sense,
// months 1 to 11 are closed, December is open and can be closed and reopened like any month.
#include "demo/DemoCompany.h"
#include "ledger/MonthClosing.h"
#include "shell/LoginWindow.h"
#include <QComboBox>
#include "platform/Amount.h"
#include "store/PasswordHash.h"
#include "support/Fixture.h"
#include <QtTest>

using namespace tavrin;

class DemoCompanyTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;
    std::unique_ptr<Database> m_db;

    double balance(const QString& account, int toMonth) {
        // Opening rows and every closed month, plus the open month's lines.
        const double closed = m_db->scalar("select total(借方合计)-total(贷方合计) from 结账 where 科目编码 like ? and 结账期间<=?",
                                           {account + "%", std::min(toMonth, 11)})
                                  .toDouble();
        const double open = toMonth == 12 ? m_db->scalar("select total(借方金额)-total(贷方金额) from 凭证 where 科目编码 like ? "
                                                          "and 入账日期 like '%-12-%'",
                                                          {account + "%"})
                                                .toDouble()
                                          : 0;
        return round2(closed + open);
    }

private slots:
    void initTestCase() {
        QVERIFY(Demo::createDemoCompany(m_home.registry(), 2026, noProgress()).ok);
        m_db = std::make_unique<Database>(Database::open(m_home.registry().accountSetPath(Demo::databaseName()),
                                                         Database::Kind::AccountSet));
    }

    void secondDemoIsRefused() {
        const Outcome again = Demo::createDemoCompany(m_home.registry(), 2026, noProgress());
        QVERIFY(!again.ok);
        QCOMPARE(m_home.registry().setNames().count(Demo::setName()), 1);
    }

    void monthsClosedAndDecemberOpen() {
        QCOMPARE(computeCurrentPeriod(*m_db, 1), 12);
        QCOMPARE(m_db->scalar("select count(*) from 凭证 where 入账日期 like '%-12-%' and 审核编号 is null").toInt(),
                 m_db->scalar("select count(*) from 凭证 where 入账日期 like '%-12-%'").toInt());
        QVERIFY(m_db->scalar("select count(*) from 凭证 where 入账日期 like '%-12-%'").toInt() > 20);
    }

    void everyVoucherBalances() {
        QCOMPARE(m_db->scalar("select count(*) from (select 凭证编号, substr(入账日期,6,2) m from 凭证 group by 凭证编号, m "
                              "having abs(total(借方金额)-total(贷方金额)) > 0.001)")
                     .toInt(),
                 0);
        QCOMPARE(round2(m_db->scalar("select total(借方合计)-total(贷方合计) from 结账 where 结账期间=0").toDouble()), 0.0);
        // Cash lines carry a cash-flow item, depreciation lines their asset.
        QCOMPARE(m_db->scalar("select count(*) from 凭证 where (科目编码 like '1001%' or 科目编码 like '1002%') "
                              "and 流量编码 is null and 凭证摘要<>'提取备用金'")
                     .toInt(),
                 0);
        QCOMPARE(m_db->scalar("select count(*) from 凭证 where 科目编码='1602' and 资产编码 is null").toInt(), 0);
    }

    void figuresMakeSense() {
        for (int m = 1; m <= 12; ++m) {
            QVERIFY2(balance("1002", m) > 0, qPrintable(QString("bank in month %1").arg(m)));
            QVERIFY(balance("1001", m) > 0);
            // Profit transferred every month: the profit accounts end each month at zero.
            QCOMPARE(balance("5", m), 0.0);
        }
        QVERIFY(-balance("3103", 12) > 0); // a profitable year
        QVERIFY(m_db->scalar("select total(入库)-total(出库) from 凭证 where 科目编码='140501'").toDouble() > -90);
    }

    void demoUsersLogIn() {
        for (const Demo::DemoUser& u : Demo::users()) {
            const QString stored = m_db->scalar("select 密码 from 用户 where 编号=?", {u.number}).toString();
            QVERIFY(PasswordHash::verify(u.password, stored));
            QCOMPARE(m_db->scalar("select 权限 from 用户 where 编号=?", {u.number}).toString(), u.right);
        }
    }

    // A first start without any set offers the demo; taking it leaves the demo picked in the login window.
    void loginWindowOffersTheDemo() {
        test::TempHome home;
        test::TestServices services;
        LoginWindow w(services.services(), home.registry());
        int made = 0;
        w.setDemoMaker(
            [&](Registry& r) {
                ++made;
                return Demo::createDemoCompany(r, 2026, noProgress());
            },
            Demo::setName(), Demo::loginHint());
        services.messages.answerNext(true);
        w.offerDemoWhenEmpty();
        QCOMPARE(made, 1);
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("账套组合框"))->currentText(), Demo::setName());
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("透明标签4"))->text().contains(QStringLiteral("123")));
        w.offerDemoWhenEmpty(); // there is a set now: no second question
        QCOMPARE(made, 1);
    }

    void decemberClosesAndReopens() {
        m_db->execute("update 凭证 set 记账编号='003', 审核编号='004' where 入账日期 like '%-12-%'");
        const Outcome closed = Closing::closeMonth(*m_db, 12, 1);
        QVERIFY2(closed.ok, qPrintable(closed.text));
        QCOMPARE(computeCurrentPeriod(*m_db, 1), 13);
        QVERIFY(Closing::reopenMonth(*m_db, 13, 1).ok);
        QCOMPARE(computeCurrentPeriod(*m_db, 1), 12);
    }
};

QTEST_MAIN(DemoCompanyTest)
#include "DemoCompanyTest.moc"
