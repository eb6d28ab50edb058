// The year end: a closed year refuses changes, and 年度结转 starts the next year as a whole new set whose
// opening rows are the old year's closing balances with the profit moved into 利润分配.
#include "support/StoredLines.h"
#include "assets/DepreciationTable.h"
#include "ledger/MonthClosing.h"
#include "periods/YearEnd.h"
#include "periods/ClosingWindow.h"
#include "periods/YearEndWindow.h"
#include "platform/Amount.h"
#include "store/PasswordHash.h"
#include "store/ServerAdmin.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QFileInfo>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A small trading year: capital paid in, a fixed asset, sales and costs every month, a project on the
// sales, and the profit transferred in some months only; every month closed.
void tradeAYear(AccountSetFixture& f, bool closeDecember) {
    Database& db = f.db();
    db.execute("insert into 项目 (项目编码, 项目名称) values ('P01', '华东区')");
    db.execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('1002', 50000, 0, 0)");
    db.execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('3001', 0, 50000, 0)");
    db.execute("insert into 资产 (资产编码, 资产名称, 年初原值, 年初折旧, 总月份, 残值率, 折旧码) "
               "values ('A01', '货车', 120000, 10000, 60, 0.05, 1)");
    for (int m = 1; m <= 12; ++m) {
        QVector<test::StoredLine> lines{
            test::StoredLine("1122").inMonth(m).number(1).debit(1130).primary("P01"),
            test::StoredLine("5001").inMonth(m).number(1).credit(1000).primary("P01"),
            test::StoredLine("2221").inMonth(m).number(1).credit(130),
            test::StoredLine("5401").inMonth(m).number(2).debit(600.25),
            test::StoredLine("1405").inMonth(m).number(2).credit(600.25).stockOut(3),
            test::StoredLine("5602").inMonth(m).number(3).debit(100.10),
            test::StoredLine("1002").inMonth(m).number(3).credit(100.10),
        };
        if (m % 3 == 0) { // the quarter's profit transferred
            const double profit = 3 * (1000 - 600.25 - 100.10);
            lines << test::StoredLine("5001").inMonth(m).number(4).debit(3000)
                  << test::StoredLine("5401").inMonth(m).number(4).credit(3 * 600.25)
                  << test::StoredLine("5602").inMonth(m).number(4).credit(3 * 100.10)
                  << test::StoredLine("3103").inMonth(m).number(4).credit(profit);
        }
        insertLines(db, lines);
        db.execute("insert into 折旧 (资产编码, 折旧期间, 月折旧) values ('A01', ?, 1900)", {m});
        if (m < 12 || closeDecember) QVERIFY(Closing::closeMonth(db, m, 1).ok);
    }
    f.login().currentPeriod = computeCurrentPeriod(db, 1);
}

// A year of an asset register lived through the program: depreciation computed, saved and booked from the
// depreciation table every month, a truck already owned, a computer bought in March, an addition to the truck
// in December, a copier disposed of in June (its disposal voucher booked, its clearing closed).
void liveAnAssetYear(AccountSetFixture& f) {
    Database& db = f.db();
    db.execute("insert into 资产 (资产编码, 资产名称, 入账日期, 年初原值, 年初折旧, 总月份, 残值率, 折旧码) values "
               "('A01', '货车', '2022-06-10', 120000, 10000, 60, 0.05, 1),"
               "('A03', '复印机', '2023-01-05', 24000, 4000, 60, 0.05, 1)");
    db.execute("insert into 资产 (资产编码, 资产名称, 总月份, 残值率, 折旧码) values ('A02', '电脑', 36, 0.05, 1)");
    db.execute("insert into 结账 (科目编码, 资产编码, 借方合计, 贷方合计, 结账期间) values "
               "('1601', 'A01', 120000, 0, 0), ('1602', 'A01', 0, 10000, 0),"
               "('1601', 'A03', 24000, 0, 0), ('1602', 'A03', 0, 4000, 0), ('1002', null, 200000, 0, 0)");
    db.execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('3001', 0, 330000, 0)");
    for (int m = 1; m <= 12; ++m) {
        QVector<test::StoredLine> lines;
        if (m == 3)
            lines << test::StoredLine("1601").inMonth(3).number(1).onDay(8).debit(12000).asset("A02")
                  << test::StoredLine("1002").inMonth(3).number(1).onDay(8).credit(12000);
        if (m == 12)
            lines << test::StoredLine("1601").inMonth(12).number(1).onDay(3).debit(500).asset("A01")
                  << test::StoredLine("1002").inMonth(12).number(1).onDay(3).credit(500);
        insertLines(db, lines);
        DepreciationSheet sheet = loadDepreciation(db, 2024, m);
        computeDepreciation(sheet);
        const QVector<Outcome> saved = saveDepreciation(db, sheet, m);
        QVERIFY2(saved.last().ok, qPrintable(saved.last().text));
        sheet = loadDepreciation(db, 2024, m);
        QVector<test::StoredLine> booked;
        for (const DraftLine& l : depreciationVoucher(sheet, QStringLiteral("5602"))) {
            test::StoredLine s(l.accountCode);
            s.inMonth(m).number(2).onDay(28).debit(l.debit).credit(l.credit);
            if (!l.assetCode.isEmpty()) s.asset(l.assetCode);
            booked << s;
        }
        if (m == 6) {
            QVERIFY(disposeAsset(db, "A03", 6, 6).ok);
            sheet = loadDepreciation(db, 2024, 6);
            for (const AssetDepreciation& a : sheet.rows) {
                if (a.code != "A03") continue;
                double net = 0;
                for (const DraftLine& l : disposalVoucher(a)) {
                    test::StoredLine s(l.accountCode);
                    s.inMonth(6).number(3).onDay(30).debit(l.debit).credit(l.credit);
                    if (!l.assetCode.isEmpty()) s.asset(l.assetCode);
                    booked << s;
                    if (l.accountCode == "1606") net = l.debit;
                }
                // Sold for what it was still worth.
                booked << test::StoredLine("1002").inMonth(6).number(4).onDay(30).debit(net)
                       << test::StoredLine("1606").inMonth(6).number(4).onDay(30).credit(net);
            }
        }
        insertLines(db, booked);
        QVERIFY(Closing::closeMonth(db, m, 1).ok);
    }
    f.login().currentPeriod = computeCurrentPeriod(db, 1);
}

// The next year's database name: on the shared test server one no other test run uses, dropped at the end.
struct NextYear {
    AccountSetFixture& f;
    QString databaseName;
    explicit NextYear(AccountSetFixture& fixture)
        : f(fixture), databaseName(fixture.onServer() ? QStringLiteral("test2025_%1").arg(QCoreApplication::applicationPid())
                                                      : QStringLiteral("test2025")) {}
    ~NextYear() {
        if (f.onServer()) {
            try {
                dropServerDatabase(address());
            } catch (const std::exception&) {
            }
        }
    }
    ServerAddress address() const {
        ServerAddress a = f.server();
        a.database = databaseName;
        return a;
    }
    bool exists() const {
        if (f.onServer()) return ServerAdmin::stateOf(address(), {}) != ServerAdmin::State::NoDatabase;
        return QFileInfo::exists(f.home().registry().accountSetPath(databaseName));
    }
    Database open() const {
        if (f.onServer()) return Database::openServer(address(), {}, Database::Kind::AccountSet);
        return Database::open(f.home().registry().accountSetPath(databaseName), Database::Kind::AccountSet);
    }
};

} // namespace

class YearEndTest : public QObject {
    Q_OBJECT
private slots:
    void closedYearRefusesChanges() {
        QVERIFY(YearEnd::refuseIfClosed(12).ok);
        const Outcome refused = YearEnd::refuseIfClosed(13);
        QVERIFY(!refused.ok);
        QVERIFY(refused.text.contains(QStringLiteral("取消结账")));
    }

    void proposedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("newDatabase");
        QTest::newRow("year in the names") << "华新商贸2024" << "hx2024" << "华新商贸2025" << "hx2025";
        QTest::newRow("no year") << "华新商贸" << "hx" << "华新商贸2025" << "hx2025";
    }
    void proposedNames() {
        QFETCH(QString, name);
        QFETCH(QString, database);
        QFETCH(QString, newName);
        QFETCH(QString, newDatabase);
        AccountSetEntry e;
        e.name = name;
        e.databaseName = database;
        e.startYear = 2024;
        const YearEnd::CarryForwardTarget t = YearEnd::proposeTarget(e);
        QCOMPARE(t.name, newName);
        QCOMPARE(t.databaseName, newDatabase);
    }

    void refusals() {
        AccountSetFixture f;
        tradeAYear(f, false);
        QCOMPARE(f.login().currentPeriod, 12);
        // December still open: its own transfer voucher counts, so nothing is left to warn of.
        QVERIFY(YearEnd::untransferredProfitAccounts(f.db(), 4).isEmpty());
        Outcome o = YearEnd::carryForward(f.home().registry(), f.db(), f.login(), {"下一年", "next"}, noProgress());
        QVERIFY(!o.ok);
        QVERIFY(o.text.contains(QStringLiteral("12月尚未结账")));
        QVERIFY(Closing::closeMonth(f.db(), 12, 1).ok);
        f.login().currentPeriod = 13;
        o = YearEnd::carryForward(f.home().registry(), f.db(), f.login(), {f.login().accountSetName, "next"},
                                  noProgress());
        QVERIFY(!o.ok);
        QVERIFY(o.text.contains(QStringLiteral("已存在")));
        o = YearEnd::carryForward(f.home().registry(), f.db(), f.login(), {"下一年", "../next"}, noProgress());
        QVERIFY(!o.ok);
        f.actAs("002", "记账员", "记账");
        o = YearEnd::carryForward(f.home().registry(), f.db(), f.login(), {"下一年", "next"}, noProgress());
        QCOMPARE(o.text, QStringLiteral("权限不够"));
        QVERIFY(!QFileInfo::exists(f.home().registry().accountSetPath("next")));
        QVERIFY(!f.home().registry().find("下一年"));
    }

    void carryForwardOpensTheNextYear() {
        AccountSetFixture f;
        f.db().execute("update 用户 set 密码=? where 编号='001'", {PasswordHash::hash("旧密码")});
        tradeAYear(f, true);
        QCOMPARE(f.login().currentPeriod, 13);
        f.db().execute("insert into 常用凭证 (凭证名称, 行号, 科目编码) values ('房租', 1, '5602')");
        f.db().execute("insert into 常用摘要 (摘要) values ('支付房租')");
        f.db().execute("insert into 账套选项 (选项, 值) values ('制单与审核分离', '1')");
        f.db().execute("insert into 操作日志 (时间, 用户编号, 操作) values ('2024-12-31 18:00:00', '001', '结账')");
        // Q4's profit was transferred in December, so nothing is left on the profit accounts.
        QVERIFY(YearEnd::untransferredProfitAccounts(f.db(), 4).isEmpty());

        NextYear nextYear(f);
        const Outcome o = YearEnd::carryForward(f.home().registry(), f.db(), f.login(),
                                                {"测试账套2025", nextYear.databaseName}, noProgress());
        QVERIFY2(o.ok, qPrintable(o.text));
        const auto entry = f.home().registry().find("测试账套2025");
        QVERIFY(entry);
        QCOMPARE(entry->startYear, 2025);
        QCOMPARE(entry->startPeriod, 1);
        QCOMPARE(entry->databaseName, nextYear.databaseName);
        // A server set goes on in a new database on the same server; a file set in a new file.
        QCOMPARE(entry->onServer(), f.onServer());
        if (f.onServer()) QCOMPARE(entry->server, nextYear.address());
        QVERIFY(!QFileInfo::exists(f.home().registry().accountSetPath(nextYear.databaseName) + ".new"));
        QCOMPARE(QFileInfo::exists(f.home().registry().accountSetPath(nextYear.databaseName)), !f.onServer());
        Database next = nextYear.open();

        QCOMPARE(computeCurrentPeriod(next, 1), 1);
        QCOMPARE(next.scalar("select count(*) from 凭证").toInt(), 0);
        QCOMPARE(next.scalar("select count(*) from 科目").toInt(), f.db().scalar("select count(*) from 科目").toInt());
        QVERIFY(PasswordHash::verify("旧密码", next.scalar("select 密码 from 用户 where 编号='001'").toString()));
        const auto opening = [&](const QString& where) {
            return round2(next.scalar("select coalesce(sum(借方合计),0)-coalesce(sum(贷方合计),0) from 结账 where 结账期间=0 and " + where)
                              .toDouble());
        };
        // The new year opens balanced, with the profit accounts at zero.
        QCOMPARE(opening("1=1"), 0.0);
        QCOMPARE(opening("科目编码 in ('5001','5401','5602','3103')"), 0.0);
        QCOMPARE(opening("科目编码='1002'"), round2(50000 - 12 * 100.10));
        QCOMPARE(opening("科目编码='1122' and 主项目编码='P01'"), 12 * 1130.0);
        QCOMPARE(opening("科目编码='3104'"), -round2(12 * (1000 - 600.25 - 100.10)));
        QCOMPARE(next.scalar("select coalesce(sum(出库合计),0)-coalesce(sum(入库合计),0) from 结账 where 科目编码='1405'").toDouble(), 36.0);
        // The asset carries the year's depreciation.
        QCOMPARE(next.scalar("select 年初折旧 from 资产 where 资产编码='A01'").toDouble(), 10000 + 12 * 1900.0);
        QCOMPARE(next.scalar("select count(*) from 折旧").toInt(), 0);
        // Templates, common summaries and options go on; the trail of changes stays with the old year.
        QCOMPARE(next.scalar("select 科目编码 from 常用凭证 where 凭证名称='房租'").toString(), QStringLiteral("5602"));
        QCOMPARE(next.scalar("select count(*) from 常用摘要").toInt(), 1);
        QCOMPARE(next.scalar("select 值 from 账套选项 where 选项='制单与审核分离'").toString(), QStringLiteral("1"));
        QCOMPARE(next.scalar("select count(*) from 操作日志").toInt(), 0);
        // The old year is untouched.
        QCOMPARE(f.db().scalar("select count(*) from 结账 where 结账期间=12").toInt() > 0, true);
        QVERIFY(f.db().scalar("select count(*) from 操作日志").toInt() > 1);
    }

    // The new year's register opens with each asset as the old year ends, agreeing with the opening balances
    // of 1601 and 1602 by asset: the December addition counted, the computer bought in March entered with its
    // date and its depreciation, the disposed copier gone.
    void assetsOpenTheNextYearAsTheBooksSay() {
        AccountSetFixture f;
        liveAnAssetYear(f);
        QCOMPARE(f.login().currentPeriod, 13);
        NextYear nextYear(f);
        const Outcome o = YearEnd::carryForward(f.home().registry(), f.db(), f.login(),
                                                {"测试账套2025", nextYear.databaseName}, noProgress());
        QVERIFY2(o.ok, qPrintable(o.text));
        Database next = nextYear.open();
        const auto opening = [&](const char* account, const char* asset) {
            return round2(next.scalar("select coalesce(sum(借方合计),0)-coalesce(sum(贷方合计),0) from 结账 "
                                      "where 结账期间=0 and 科目编码=? and 资产编码=?",
                                      {QString::fromUtf8(account), QString::fromUtf8(asset)})
                              .toDouble());
        };
        const auto field = [&](const char* f, const char* asset) {
            return next.scalar(QStringLiteral("select %1 from 资产 where 资产编码=?").arg(QString::fromUtf8(f)),
                               {QString::fromUtf8(asset)});
        };
        QCOMPARE(field("年初原值", "A01").toDouble(), 120500.0);
        for (const char* code : {"A01", "A02"}) {
            QCOMPARE(field("年初原值", code).toDouble(), opening("1601", code));
            QCOMPARE(field("年初折旧", code).toDouble(), -opening("1602", code));
        }
        QCOMPARE(field("入账日期", "A02").toString(), QStringLiteral("2024-03-08"));
        // Nine months of the computer (April to December) and twelve of the truck.
        const double computer = field("年初折旧", "A02").toDouble();
        QVERIFY2(computer > 9 * 316 && computer < 9 * 317, qPrintable(QString::number(computer)));
        QCOMPARE(next.scalar("select count(*) from 资产 where 资产编码='A03'").toInt(), 0);
        QCOMPARE(opening("1601", "A03"), 0.0);

        // January of the new year depreciates both on from where December left them.
        DepreciationSheet january = loadDepreciation(next, 2025, 1);
        computeDepreciation(january);
        QCOMPARE(january.rows.size(), 2);
        for (const AssetDepreciation& a : january.rows) {
            QVERIFY2(a.entryDate.startsWith("202"), qPrintable(a.code));
            QVERIFY2(a.amount && a.amount->isPositive(), qPrintable(a.code));
        }
        QVERIFY(saveDepreciation(next, january, 1).last().ok);
    }

    // The year end is safe to repeat: a second 年度结转 names the next year's set and offers to carry its
    // openings again; December reopened, changed and closed again carries the change over in one step; a next
    // year that has closed a month keeps its openings.
    void carryingAgainRewritesTheOpenings() {
        AccountSetFixture f;
        liveAnAssetYear(f);
        NextYear nextYear(f);
        Registry& reg = f.home().registry();
        QVERIFY(YearEnd::carryForward(reg, f.db(), f.login(), {"测试账套2025", nextYear.databaseName}, noProgress()).ok);
        const auto self = reg.find(f.login().accountSetName);
        QVERIFY(self);
        const auto next = YearEnd::nextYearSet(reg, *self);
        QVERIFY(next);
        QCOMPARE(next->name, QStringLiteral("测试账套2025"));

        // 取消结账 of December warns first; Cancel keeps it closed.
        f.messages().answerNext(false);
        reopenLastMonth(f.ctx(), nullptr);
        QVERIFY2(f.messages().lastText().contains(QStringLiteral("测试账套2025")), qPrintable(f.messages().lastText()));
        QCOMPARE(computeCurrentPeriod(f.db(), 1), 13);
        f.messages().answerNext(true);
        reopenLastMonth(f.ctx(), nullptr);
        QCOMPARE(f.login().currentPeriod, 12);
        // December gains a sale and an addition to the truck.
        insertLines(f.db(), {test::StoredLine("1002").inMonth(12).number(9).debit(800),
                             test::StoredLine("5001").inMonth(12).number(9).credit(800),
                             test::StoredLine("1601").inMonth(12).number(10).debit(300).asset("A01"),
                             test::StoredLine("1002").inMonth(12).number(10).credit(300)});
        QVERIFY(Closing::closeMonth(f.db(), 12, 1).ok);
        f.login().currentPeriod = 13;

        // A second 年度结转 names the set and, asked, carries the openings again.
        f.messages().answerNext(true);
        openYearEnd(f.ctx(), nullptr);
        QVERIFY(f.navigator().openedNames().isEmpty());
        const QStringList said = f.messages().texts();
        QVERIFY2(said.size() >= 2 && said.at(said.size() - 2).contains(QStringLiteral("“测试账套2025”已存在")),
                 qPrintable(said.join('|')));
        QVERIFY2(f.messages().lastText().contains(QStringLiteral("已重新结转期初")), qPrintable(f.messages().lastText()));
        {
            Database neu = nextYear.open();
            const auto opening = [&](const QString& where) {
                return round2(neu.scalar("select coalesce(sum(借方合计),0)-coalesce(sum(贷方合计),0) from 结账 "
                                         "where 结账期间=0 and " + where).toDouble());
            };
            QCOMPARE(opening("1=1"), 0.0);
            QCOMPARE(opening("科目编码='1601' and 资产编码='A01'"), 120800.0);
            QCOMPARE(neu.scalar("select 年初原值 from 资产 where 资产编码='A01'").toDouble(), 120800.0);
            QCOMPARE(neu.scalar("select count(*) from 资产").toInt(), 2);
            // January of the next year closed: its openings are what its books stand on.
            neu.execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('1002', 0, 0, 1)");
        }
        const Outcome refused = YearEnd::recarryOpening(reg, f.db(), f.login(), *next);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.text.contains(QStringLiteral("已有结账的月份")), qPrintable(refused.text));
    }

    // The carry-forward stopped after its file was whole but before its registry row: the next 年度结转 with
    // that name recognises the file and lists it.
    void interruptedCarryForwardIsRegistered() {
        AccountSetFixture f;
        if (f.onServer()) QSKIP("a set on a server has no file of its own");
        tradeAYear(f, true);
        Registry& reg = f.home().registry();
        const YearEnd::CarryForwardTarget target{"下一年", "next"};
        QVERIFY(!YearEnd::isInterruptedCarryForward(reg, target));
        QVERIFY(YearEnd::carryForward(reg, f.db(), f.login(), target, noProgress()).ok);
        reg.database().execute("delete from 账套 where 账套名称='下一年'");
        QVERIFY(YearEnd::isInterruptedCarryForward(reg, target));
        const Outcome o = YearEnd::registerCarriedSet(reg, f.login(), target);
        QVERIFY2(o.ok, qPrintable(o.text));
        const auto entry = reg.find("下一年");
        QVERIFY(entry);
        QCOMPARE(entry->startYear, 2025);
        QCOMPARE(entry->databaseName, QStringLiteral("next"));
        QVERIFY(!YearEnd::isInterruptedCarryForward(reg, target));
    }

    // Nothing half-made: when the new set cannot be listed, its file or its database on the server goes again,
    // and a database already on the server under the typed name is refused, not written into.
    void failedCarryForwardLeavesNothing() {
        AccountSetFixture f;
        tradeAYear(f, true);
        NextYear nextYear(f);
        Registry& reg = f.home().registry();
        failInsertsWhen(reg.database(), "账套", "1=1", "fail_row");
        QVERIFY_THROWS_EXCEPTION(DbError, YearEnd::carryForward(reg, f.db(), f.login(), {"下一年", nextYear.databaseName}, noProgress()));
        stopFailingInserts(reg.database(), "账套", "fail_row");
        QVERIFY(!nextYear.exists());
        QVERIFY(!reg.find("下一年"));
        if (f.onServer()) {
            ServerAddress m = f.server();
            m.database = "postgres";
            Database::connectServer(m, {}).execute(QStringLiteral("CREATE DATABASE %1").arg(nextYear.databaseName));
            const Outcome o = YearEnd::carryForward(reg, f.db(), f.login(), {"下一年", nextYear.databaseName}, noProgress());
            QVERIFY(!o.ok);
            QVERIFY2(o.text.contains("服务器上已有数据库"), qPrintable(o.text));
            QCOMPARE(ServerAdmin::stateOf(nextYear.address(), {}), ServerAdmin::State::Empty);
            QVERIFY(!reg.find("下一年"));
        }
        QVERIFY(YearEnd::carryForward(reg, f.db(), f.login(), {"下一年", f.onServer() ? nextYear.databaseName + "b" : nextYear.databaseName}, noProgress()).ok);
        if (f.onServer()) {
            ServerAddress b = nextYear.address();
            b.database += "b";
            QCOMPARE(ServerAdmin::stateOf(b, {}), ServerAdmin::State::HoldsSet);
            dropServerDatabase(b);
        }
    }

    // A year closed without its last transfer still opens balanced: the profit goes to 利润分配.
    void untransferredProfitStillCarried() {
        AccountSetFixture f;
        f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别) values ('310415', '未分配利润', '权益')");
        tradeAYear(f, false);
        insertLines(f.db(), {test::StoredLine("5001").inMonth(12).number(9).credit(500),
                             test::StoredLine("1002").inMonth(12).number(9).debit(500)});
        QVERIFY(Closing::closeMonth(f.db(), 12, 1).ok);
        f.login().currentPeriod = 13;
        QVERIFY(!YearEnd::untransferredProfitAccounts(f.db(), 4).isEmpty());
        QCOMPARE(YearEnd::retainedEarningsAccount(f.db(), 4), QStringLiteral("310415"));
        const QVector<YearEnd::OpeningRow> rows = YearEnd::carriedBalances(f.db(), 4);
        Money debit, credit, retained;
        for (const auto& r : rows) {
            debit += r.debit;
            credit += r.credit;
            QVERIFY(r.account.left(1) != "5");
            if (r.account == "310415") retained = r.credit - r.debit;
        }
        QCOMPARE(debit.cents(), credit.cents());
        QCOMPARE(retained.cents(), qint64(409580)); // 12 × (1000 − 600.25 − 100.10) + 500
    }
};

QTEST_MAIN(YearEndTest)
#include "tst_yearend.moc"
