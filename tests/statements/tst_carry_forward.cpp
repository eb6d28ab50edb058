// The next year opens where the old one closed: after 年度结转 the new set's balance sheet 年初数 equals the
// old set's December 期末数, line by line, on the demo company's year.
#include "demo/DemoCompany.h"
#include "ledger/MonthClosing.h"
#include "periods/YearEnd.h"
#include "statements/StatementEngine.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QtTest>

using namespace tavrin;

class CarryForwardTest : public QObject {
    Q_OBJECT
private slots:
    void openingEqualsLastClosing() {
        test::AccountSetOptions options;
        options.startYear = 2026;
        test::AccountSetFixture f(options);
        Demo::fillDemoBooks(f.db(), 2026, noProgress());
        f.db().execute("update 凭证 set 记账编号='003', 审核编号='004' where 入账日期 like '2026-12-%'");
        QVERIFY(Closing::closeMonth(f.db(), 12, 1).ok);
        f.login().currentPeriod = 13;
        QVERIFY(YearEnd::untransferredProfitAccounts(f.db(), 4).isEmpty());

        using namespace Statements;
        const Layout oldLayout = loadLayout(f.db(), Kind::BalanceSheet);
        const Computed december = compute(f.db(), Kind::BalanceSheet, 4, 12, oldLayout);
        QVERIFY2(december.outcome.text.contains(QStringLiteral("试算平衡")), qPrintable(december.outcome.text));

        const Outcome o =
            YearEnd::carryForward(f.home().registry(), f.db(), f.login(), {"演示2027", "demo2027"}, noProgress());
        QVERIFY2(o.ok, qPrintable(o.text));
        // On a server set the next year is a new database on the same server, gone again with this test.
        const auto entry = f.home().registry().find(QStringLiteral("演示2027"));
        QVERIFY(entry);
        struct DropAtEnd {
            ServerAddress server;
            ~DropAtEnd() {
                if (server.isValid()) test::dropServerDatabase(server);
            }
        } dropAtEnd{entry->server};
        Database next = f.home().registry().openSet(*entry, f.login().serverPassword);
        const Computed january = compute(next, Kind::BalanceSheet, 4, 1, loadLayout(next, Kind::BalanceSheet));
        QVERIFY2(january.outcome.text.contains(QStringLiteral("试算平衡")), qPrintable(january.outcome.text));

        // Columns: row number, 资产, 行次1, 年初数1, 期末数1, 负债及所有者权益, 行次2, 年初数2, 期末数2.
        QCOMPARE(january.sheet.rowCount(), december.sheet.rowCount());
        int compared = 0;
        for (int r = 0; r < december.sheet.rowCount(); ++r) {
            for (const auto& [closing, opening] : {std::pair{4, 3}, std::pair{8, 7}}) {
                QCOMPARE(january.sheet.text(r, opening), december.sheet.text(r, closing));
                if (!december.sheet.text(r, closing).isEmpty()) ++compared;
            }
        }
        QVERIFY(compared > 40);
    }
};

QTEST_MAIN(CarryForwardTest)
#include "tst_carry_forward.moc"
