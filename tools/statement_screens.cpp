// Pictures of the three statement windows after "计算" on a small filled account set, to check the layout
// and the Chinese text by eye: tavrin_statement_screens OUTDIR
#include "app/Tasks.h"
#include "platform/Ui.h"
#include "statements/StatementWindow.h"
#include "support/Fixture.h"
#include <QApplication>
#include <QDir>

using namespace tavrin;

namespace {
// Adds one line of voucher `number`, dated 2024-01-15 and made by '001'. Lines that share a number
// form one voucher. Without `flow` the flow code is stored as a null QVariant.
void line(Database& db, int number, const char* account, double debit, double credit, const char* flow = nullptr) {
    db.execute(QStringLiteral("insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,流量编码,制单编号) "
                              "values (?,'2024-01-15','样例',?,?,?,?,'001')"),
               {number, QString::fromUtf8(account), debit, credit,
                flow ? QVariant(QString::fromUtf8(flow)) : QVariant()});
}
} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, so windows are drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyApplicationFont(app);
    if (argc < 2) {
        qWarning("usage: tavrin_statement_screens OUTDIR");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    test::AccountSetFixture fixture;
    fixture.ctx().mainSize = QSize(1280, 800);
    Database& db = fixture.db();
    // Opening balances for period 0, which balance: debits 500000 + 120000 equal credits 20000 +
    // 600000 = 620000.
    db.execute(QStringLiteral("insert into 结账 (科目编码,借方合计,贷方合计,结账期间) values "
                              "('1002',500000,0,0),('1601',120000,0,0),('1602',0,20000,0),('3001',0,600000,0)"));
    // Six vouchers, each balanced; voucher 1 has 113000 = 100000 + 13000. Every 1002 line carries
    // a flow code, which gives the cash flow statement amounts.
    line(db, 1, "1002", 113000, 0, "01");
    line(db, 1, "5001", 0, 100000);
    line(db, 1, "2221", 0, 13000);
    line(db, 2, "5401", 60000, 0);
    line(db, 2, "1405", 0, 60000);
    line(db, 3, "5602", 8250.5, 0);
    line(db, 3, "1002", 0, 8250.5, "06");
    line(db, 4, "2211", 15000, 0);
    line(db, 4, "1002", 0, 15000, "04");
    line(db, 5, "1601", 30000, 0);
    line(db, 5, "1002", 0, 30000, "12");
    line(db, 6, "5001", 5000, 0);
    line(db, 6, "1002", 0, 5000, "01");
    for (int k = 0; k < 3; ++k) {
        std::unique_ptr<StatementWindow> w;
        if (k == 0) w = std::make_unique<BalanceSheetWindow>(fixture.ctx());
        if (k == 1) w = std::make_unique<IncomeStatementWindow>(fixture.ctx());
        if (k == 2) w = std::make_unique<CashFlowStatementWindow>(fixture.ctx());
        w->show();
        // Clearing any maximized state lets the resize below take effect.
        w->setWindowState(Qt::WindowNoState);
        w->resize(1280, 800);
        w->runCommand(QStringLiteral("计算"));
        // Lets the computed figures lay out and paint before the grab.
        QApplication::processEvents();
        w->grab().save(out + QLatin1Char('/') + w->objectName() + QStringLiteral(".png"));
    }
    // Messages the windows showed during the runs go to the log.
    for (const auto& m : fixture.messages().shown())
        qInfo("%s: %s", qPrintable(m.title), qPrintable(m.text));
    return 0;
}
