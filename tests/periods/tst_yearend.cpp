// The year end: a closed year refuses changes, and 年度结转 starts the next year as a whole new set whose
// opening rows are the old year's closing balances with the profit moved into 利润分配.
#include "support/StoredLines.h"
#include "ledger/MonthClosing.h"
#include "periods/YearEnd.h"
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
        QVector<StoredLine> lines{
            StoredLine("1122").inMonth(m).number(1).debit(1130).primary("P01"),
            StoredLine("5001").inMonth(m).number(1).credit(1000).primary("P01"),
            StoredLine("2221").inMonth(m).number(1).credit(130),
            StoredLine("5401").inMonth(m).number(2).debit(600.25),
            StoredLine("1405").inMonth(m).number(2).credit(600.25).stockOut(3),
            StoredLine("5602").inMonth(m).number(3).debit(100.10),
            StoredLine("1002").inMonth(m).number(3).credit(100.10),
        };
        if (m % 3 == 0) { // the quarter's profit transferred
            const double profit = 3 * (1000 - 600.25 - 100.10);
            lines << StoredLine("5001").inMonth(m).number(4).debit(3000)
                  << StoredLine("5401").inMonth(m).number(4).credit(3 * 600.25)
                  << StoredLine("5602").inMonth(m).number(4).credit(3 * 100.10)
                  << StoredLine("3103").inMonth(m).number(4).credit(profit);
        }
        insertLines(db, lines);
        db.execute("insert into 折旧 (资产编码, 折旧期间, 月折旧) values ('A01', ?, 1900)", {m});
        if (m < 12 || closeDecember) QVERIFY(Closing::closeMonth(db, m, 1).ok);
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
        // The old year is untouched.
        QCOMPARE(f.db().scalar("select count(*) from 结账 where 结账期间=12").toInt() > 0, true);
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
        insertLines(f.db(), {StoredLine("5001").inMonth(12).number(9).credit(500),
                             StoredLine("1002").inMonth(12).number(9).debit(500)});
        QVERIFY(Closing::closeMonth(f.db(), 12, 1).ok);
        f.login().currentPeriod = 13;
        QVERIFY(!YearEnd::untransferredProfitAccounts(f.db(), 4).isEmpty());
        QCOMPARE(YearEnd::retainedEarningsAccount(f.db(), 4), QStringLiteral("310415"));
        const QVector<YearEnd::OpeningRow> rows = YearEnd::carriedBalances(f.db(), 4);
        double debit = 0, credit = 0, retained = 0;
        for (const auto& r : rows) {
            debit += r.debit;
            credit += r.credit;
            QVERIFY(r.account.left(1) != "5");
            if (r.account == "310415") retained = r.credit - r.debit;
        }
        QCOMPARE(round2(debit - credit), 0.0);
        QCOMPARE(retained, round2(12 * (1000 - 600.25 - 100.10) + 500));
    }
};

QTEST_MAIN(YearEndTest)
#include "tst_yearend.moc"
