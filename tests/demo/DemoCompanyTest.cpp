// The demo company must look like real books: every voucher balances, the year's figures make sense and agree
// with what the program computes, months 1 to 11 are closed, December is open with its depreciation and
// profit transfer left for the tour, and can be closed and reopened like any month.
#include "assets/DepreciationTable.h"
#include "demo/DemoCompany.h"
#include "statements/ProfitTransfer.h"
#include "statements/StatementEngine.h"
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
            // Profit transferred every month but December: the profit accounts end each month at zero.
            if (m < 12) QCOMPARE(balance("5", m), 0.0);
        }
        QVERIFY(-balance("3103", 11) > 0); // a profitable year
        QVERIFY(m_db->scalar("select total(入库)-total(出库) from 凭证 where 科目编码='140501'").toDouble() > -90);
    }

    // The income statement's 其中 lines take the sub-accounts the layout names: 广告费和业务宣传费 (560102) on
    // line 13, 城市维护建设税 (540303) on line 6, 教育费附加 (540310) on line 10, each month to the cent.
    void incomeStatementSubItemsFromSubAccounts() {
        const Statements::Layout layout = Statements::loadLayout(*m_db, Statements::Kind::IncomeStatement);
        int advertised = 0;
        for (int m = 1; m <= 12; ++m) {
            const Statements::Computed c =
                Statements::compute(*m_db, Statements::Kind::IncomeStatement, 4, m, layout);
            for (const auto& [line, account] : {std::pair{13, "560102"}, {6, "540303"}, {10, "540310"}}) {
                const double booked = m_db->scalar("select total(借方金额)-total(贷方金额) from 凭证 where 科目编码=? and "
                                                   "cast(substr(入账日期,6,2) as integer)=? and 凭证摘要<>'结转本期损益'",
                                                   {QString::fromUtf8(account), m})
                                          .toDouble();
                QCOMPARE(c.sheet.text(line - 1, 2), QString::number(line));
                QCOMPARE(c.sheet.number(line - 1, 3), round2(booked));
                if (line == 13 && booked > 0) ++advertised;
            }
            // 其中 lines the demo has no sub-account for compute to nothing instead of showing their codes.
            QCOMPARE(c.sheet.text(3, 3), QStringLiteral("0.00"));
        }
        QVERIFY(advertised >= 3);
    }

    // What the demo booked as depreciation is what 折旧表 computes, asset by asset, in every month; December's
    // is left to the user.
    void depreciationAgreesWithTheTable() {
        for (int m = 1; m <= 12; ++m) {
            DepreciationSheet sheet = loadDepreciation(*m_db, 2026, m);
            computeDepreciation(sheet);
            QCOMPARE(sheet.rows.size(), 4);
            for (const AssetDepreciation& a : sheet.rows) {
                const QString where = QString("where 科目编码='1602' and 资产编码=? and 入账日期 like '%-%1-%'")
                                          .arg(m, 2, 10, QLatin1Char('0'));
                const double booked = round2(m_db->scalar("select total(贷方金额)-total(借方金额) from 凭证 " + where, {a.code}).toDouble());
                QVERIFY2(a.amount && a.amount->isPositive(), qPrintable(a.code));
                QCOMPARE(booked, m < 12 ? a.amount->toStored() : 0.0);
                const QVariant stored = m_db->scalar("select 月折旧 from 折旧 where 资产编码=? and 折旧期间=?", {a.code, m});
                if (m < 12) QCOMPARE(stored.toDouble(), a.amount->toStored());
                else QVERIFY(stored.isNull());
            }
        }
    }

    // The tour's 结转损益 of December has something to transfer.
    void decemberProfitIsLeftToTransfer() {
        QCOMPARE(m_db->scalar("select count(*) from 凭证 where 科目编码='3103' and 入账日期 like '%-12-%'").toInt(), 0);
        const Statements::ProfitTransfer t = Statements::buildProfitTransfer(*m_db, "004", 4, 12);
        QVERIFY2(t.refusal.ok, qPrintable(t.refusal.text));
        QVERIFY(t.lines.size() > 5);
    }

    // Money paid out of the bank for expenses is 支付其他与经营活动有关的现金 (06), never a receipt item.
    void bankPaymentsCarryThePaymentItem() {
        QCOMPARE(m_db->scalar("select count(*) from 凭证 where 科目编码 like '100%' and 贷方金额>0 and 流量编码='02'").toInt(), 0);
        QVERIFY(m_db->scalar("select count(*) from 凭证 where 科目编码 like '100%' and 贷方金额>0 and 流量编码='06'").toInt() >= 36);
        QCOMPARE(m_db->scalar("select count(*) from 凭证 where 科目编码 like '100%' and 借方金额>0 and 流量编码='06'").toInt(), 0);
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
