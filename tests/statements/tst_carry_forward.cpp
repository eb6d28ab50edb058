// The next year opens where the old one closed: after 年度结转 the new set's balance sheet 年初数 equals the
// old set's December 期末数, line by line, on the demo company's year.
#include "assets/DepreciationTable.h"
#include "demo/DemoCompany.h"
#include "ledger/MonthClosing.h"
#include "periods/YearEnd.h"
#include "statements/ProfitTransfer.h"
#include "statements/StatementEngine.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QtTest>

using namespace tavrin;

namespace {
// A proposed voucher saved as the user saves it on the last day of December, posted and audited.
void book(Database& db, const QVector<DraftLine>& lines, int number) {
    const auto code = [](const QString& c) { return c.isEmpty() ? QVariant() : QVariant(c); };
    for (const DraftLine& l : lines)
        db.execute("insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,资产编码,主项目编码,次项目编码,"
                   "制单编号,记账编号,审核编号) values (?,'2026-12-31',?,?,?,?,?,?,?,'002','003','004')",
                   {number, l.summary, l.accountCode, l.debit, l.credit, code(l.assetCode), code(l.primaryCode),
                    code(l.secondaryCode)});
}
} // namespace

class CarryForwardTest : public QObject {
    Q_OBJECT
private slots:
    void openingEqualsLastClosing() {
        test::AccountSetOptions options;
        options.startYear = 2026;
        test::AccountSetFixture f(options);
        Demo::fillDemoBooks(f.db(), 2026, noProgress());
        // December as the tour finishes it: its depreciation and its profit transfer booked.
        DepreciationSheet depreciation = loadDepreciation(f.db(), 2026, 12);
        computeDepreciation(depreciation);
        QVERIFY(saveDepreciation(f.db(), depreciation, 12).last().ok);
        book(f.db(), depreciationVoucher(depreciation, "560203"), 90);
        const Statements::ProfitTransfer transfer = Statements::buildProfitTransfer(f.db(), "004", 4, 12);
        QVERIFY2(transfer.refusal.ok, qPrintable(transfer.refusal.text));
        book(f.db(), transfer.lines, 91);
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
