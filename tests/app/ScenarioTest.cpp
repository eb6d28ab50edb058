// A company's first month, through the real windows: create the account set, log in, add an account,
// enter two vouchers, post and audit them, close the month, reopen and close it again, back up.
#include "app/Tasks.h"
#include "masterdata/MasterDataWindow.h"
#include "periods/ClosingWindow.h"
#include "platform/GridView.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "support/Fixture.h"
#include "vouchers/VoucherBook.h"
#include "vouchers/VoucherWindow.h"
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tavrin;

namespace {
// Refills a DropDownList first so items added after the box was built, such as a set created
// moments ago, can be found. It then selects the item and emits textActivated by hand, because
// setCurrentIndex alone does not emit it and the windows react to the user's pick. If the text is
// missing, findText gives -1 and the box is left with no current item.
void pick(QComboBox* box, const QString& text) {
    if (auto* list = qobject_cast<DropDownList*>(box)) list->refill();
    box->setCurrentIndex(box->findText(text));
    emit box->textActivated(text);
}

// Fills one voucher line as a user would: each cell is made current before its text is written in
// the edit role. An empty text leaves its cell untouched, so a debit line never gets a credit cell
// and the other way round.
void typeLine(VoucherWindow& w, int row, const QString& summary, const QString& account, const QString& debit,
              const QString& credit) {
    auto put = [&](int c, const QString& text) {
        if (text.isEmpty()) return;
        w.lineView()->setCurrentCell(row, c);
        w.lineGrid().setData(w.lineGrid().index(row, c), text, Qt::EditRole);
    };
    put(LineSummary, summary);
    put(LineAccount, account);
    put(LineDebit, debit);
    put(LineCredit, credit);
    w.lineView()->setCurrentCell(row + 1, LineSummary); // leaving the row resolves its account
}

// Reads the closed period's rows in code order. QString::number gives "50000" for 50000 and
// "1200.5" for 1200.5, which is the form the expected rows below are written in.
QVector<QStringList> closingRows(Database& db, int period) {
    QVector<QStringList> rows;
    for (const DbRow& r : db.query("select 科目编码, 借方合计, 贷方合计 from 结账 where 结账期间=? order by 科目编码", {period}))
        rows << QStringList{r.text(0), QString::number(r.number(1)), QString::number(r.number(2))};
    return rows;
}
} // namespace

class ScenarioTest : public QObject {
    Q_OBJECT
private slots:
    void firstMonthOfACompany();
};

void ScenarioTest::firstMonthOfACompany() {
    // The registry lives in this temporary home, and the backup is looked for under the same home
    // at the end.
    QTemporaryDir home;
    Registry registry = Registry::open(home.path());
    test::TestServices services;
    TaskRegistry tasks;
    registerAllTasks(tasks);

    // Create the set from the login window.
    LoginWindow login(services.services(), registry);
    // Fills the create-set dialog and clicks its own create button. Returning w.result() hands the
    // dialog's outcome back to the login window that opened it.
    services.navigator.onNextOpen([](QDialog& w) -> int {
        w.findChild<QLineEdit*>("账套编辑框")->setText("华南贸易2024");
        w.findChild<QLineEdit*>("数据库编辑框")->setText("huanan");
        w.findChild<QLineEdit*>("单位编辑框")->setText("华南贸易有限公司");
        w.findChild<QLineEdit*>("启用年份编辑框")->setText("2024");
        w.findChild<QPushButton*>("创建按钮")->click();
        return w.result();
    });
    login.findChild<QPushButton*>("创建按钮")->click();
    QCOMPARE(services.messages.lastText(), QStringLiteral("账套创建完毕"));

    // Log in as the super administrator, whose password is empty.
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> main;
    // Only a successful login emits loggedIn, so main stays null, and the check below fails, if
    // the login is refused. voucherOpener captures the unique_ptr by reference, so it uses
    // whatever context ctx holds when a voucher is opened.
    QObject::connect(&login, &LoginWindow::loggedIn, [&](const LoginContext& c) {
        ctx = std::make_unique<AppContext>(services.services(), registry,
                                           openLoggedInSet(c), c);
        ctx->voucherOpener = [&ctx](QWidget* parent, const VoucherKey& key) { openVoucherWindow(*ctx, parent, key); };
        main = std::make_unique<MainWindow>(*ctx, tasks);
    });
    pick(login.findChild<QComboBox*>("账套组合框"), "华南贸易2024");
    // No password is typed because the super administrator's password is empty.
    pick(login.findChild<QComboBox*>("用户组合框"), "超级管理员");
    login.findChild<QPushButton*>("登录按钮")->click();
    QVERIFY(main);
    auto label = [&](const char* name) { return main->findChild<QLabel*>(name)->text(); };
    QCOMPARE(label("单位透明标签"), QStringLiteral("华南贸易有限公司"));
    QCOMPARE(label("期间透明标签"), QStringLiteral("1"));
    Database& db = ctx->db();

    // A sub-account for the company's bank account, typed into the chart and saved.
    services.navigator.onNextOpen([](QDialog& d) -> int {
        auto& w = dynamic_cast<MasterDataWindow&>(d);
        GridView* view = w.findChild<GridView*>("高级表格1");
        GridModel* grid = view->gridModel();
        // The chart fills the window, so there is no blank row: Enter in the last cell adds one.
        view->setCurrentCell(grid->rows() - 1, grid->columns() - 1);
        QTest::keyClick(view, Qt::Key_Return);
        // The Enter key added a row, so the new row is now the last one. Column 2 holds the name
        // that the query after the save reads back.
        const int row = grid->rows() - 1;
        for (const auto& [c, text] : {std::pair{1, "100201"}, {2, "工商银行"}, {3, "资产"}})
            grid->setData(grid->index(row, c), QString::fromUtf8(text), Qt::EditRole);
        w.runCommand("保存");
        return 0;
    });
    main->trigger("科目");
    QCOMPARE(db.scalar("select 科目名称 from 科目 where 科目编码='100201'").toString(), QStringLiteral("工商银行"));

    // Two vouchers of January.
    services.navigator.onNextOpen([&](QDialog& d) -> int {
        auto& w = dynamic_cast<VoucherWindow&>(d);
        // Each voucher balances. The credit side is typed with thousands separators ("50,000",
        // "1,200.50"), so it must parse to the same cents as the plain debit; the zero balance
        // checked below depends on that.
        typeLine(w, 1, "收到投资款", "100201", "50000", "");
        typeLine(w, 2, "收到投资款", "3001", "", "50,000");
        w.dispatch("保存");
        // The second voucher is typed into the same rows 1 and 2 after the first save.
        typeLine(w, 1, "支付办公费", "5602", "1200.5", "");
        typeLine(w, 2, "支付办公费", "2202", "", "1,200.50");
        w.dispatch("保存");
        return 0;
    });
    // Any message shown while the vouchers are entered fails the check, and the last message text
    // is printed as the cause.
    const int shownBefore = services.messages.shown().size();
    main->findChild<QPushButton*>("凭证按钮")->click();
    QVERIFY2(services.messages.shown().size() == shownBefore, qPrintable(services.messages.lastText()));
    // Two vouchers make four lines, which is the count the batch post and audit check expects.
    QCOMPARE(db.scalar("select count(distinct 凭证编号) from 凭证").toInt(), 2);
    QCOMPARE(db.scalar("select total(借方金额) - total(贷方金额) from 凭证").toDouble(), 0.0);

    // Closing before the vouchers are audited is refused and changes nothing.
    services.navigator.onNextOpen([](QDialog& d) -> int {
        dynamic_cast<ClosingWindow&>(d).run();
        return 0;
    });
    main->trigger("结账");
    QCOMPARE(label("期间透明标签"), QStringLiteral("1"));
    QCOMPARE(db.scalar("select count(*) from 结账").toInt(), 0);

    // Batch posting and batch audit stamp every line with 001, as the count of 4 shows, and only
    // after this can the month close.
    main->trigger("批量记账");
    main->trigger("批量审核");
    QCOMPARE(db.scalar("select count(*) from 凭证 where 记账编号='001' and 审核编号='001'").toInt(), 4);

    // A handler that runs the closing window is registered before each trigger, so closing can be
    // repeated after it has been cancelled.
    auto closeMonth = [&] {
        services.navigator.onNextOpen([](QDialog& d) -> int {
            dynamic_cast<ClosingWindow&>(d).run();
            return 0;
        });
        main->trigger("结账");
    };
    closeMonth();
    QCOMPARE(label("期间透明标签"), QStringLiteral("2"));
    // There is one row per account holding January's debit and credit totals, in code order.
    const QVector<QStringList> expected = {
        {"100201", "50000", "0"}, {"2202", "0", "1200.5"}, {"3001", "0", "50000"}, {"5602", "1200.5", "0"}};
    QCOMPARE(closingRows(db, 1), expected);

    // Cancelling sets the period back to 1 and removes every closing row. Closing again must
    // produce exactly the same rows.
    main->trigger("取消结账");
    QCOMPARE(label("期间透明标签"), QStringLiteral("1"));
    QCOMPARE(db.scalar("select count(*) from 结账").toInt(), 0);
    closeMonth();
    QCOMPARE(label("期间透明标签"), QStringLiteral("2"));
    QCOMPARE(closingRows(db, 1), expected);

    // The closed month's vouchers can no longer be changed through the window's rules.
    QVERIFY(!deleteVoucher(db, 1, 1, ctx->login).ok);

    // The backup runs with a different working directory and HOME, and both are restored
    // afterwards. Finding the copy under the registry home therefore shows that its path depends
    // on neither.
    const QString cwd = QDir::currentPath();
    QTemporaryDir elsewhere;
    QDir().mkpath(elsewhere.filePath("a/b"));
    QDir::setCurrent(elsewhere.filePath("a/b"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", elsewhere.filePath("home").toUtf8());
    main->trigger("备份数据库");
    qputenv("HOME", oldHome);
    QDir::setCurrent(cwd);
    QCOMPARE(services.messages.lastText(), QStringLiteral("备份数据成功"));
    Database copy = Database::open(home.filePath("mybake/huanan.mdb"), Database::Kind::AccountSet);
    // The copy holds the closed January: four closing rows for period 1.
    QCOMPARE(copy.scalar("select count(*) from 结账 where 结账期间=1").toInt(), 4);
}

QTEST_MAIN(ScenarioTest)
#include "ScenarioTest.moc"
