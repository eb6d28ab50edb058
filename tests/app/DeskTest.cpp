// The main window as the bookkeeper's desk: the month's work and headline figures, menus reached by access
// keys, the commands that change many vouchers or a whole month asking first, the manual naming every
// window, and books on read-only media opened for reading.
#include "app/Tasks.h"
#include "periods/ClosingWindow.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "support/Fixture.h"
#include "support/StoredLines.h"
#include "support/VoucherBuilder.h"
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>
#include <sched.h>
#include <sys/mount.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {
void twoVouchers(Database& db) {
    QVERIFY(VoucherBuilder(1, QDate(2024, 1, 5)).debit("1001", "100").credit("1002", "100").save(db).ok);
    QVERIFY(VoucherBuilder(2, QDate(2024, 1, 9)).debit("1002", "50").credit("1001", "50").save(db).ok);
}
int posted(Database& db) { return db.scalar("select count(distinct 凭证编号) from 凭证 where 记账编号<>''").toInt(); }
int audited(Database& db) { return db.scalar("select count(distinct 凭证编号) from 凭证 where 审核编号<>''").toInt(); }

// Alt+menu key, then the item's key, as a user types them. Offscreen, the menu bar sometimes stays in its
// keyboard mode after an item ran and takes the next Alt for itself; the menu is then opened as the arrow keys
// would open it, and the item's own key still picks the item.
void pressMenu(MainWindow& w, Qt::Key menuKey, Qt::Key itemKey) {
    QApplication::processEvents();
    QTest::keyClick(&w, menuKey, Qt::AltModifier);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        for (QAction* m : w.menuBar()->actions())
            if (m->text().endsWith(QStringLiteral("(&%1)").arg(QKeySequence(menuKey).toString()))) {
                w.menuBar()->setActiveAction(m);
                menu = m->menu();
            }
        QTRY_VERIFY(menu->isVisible());
    }
    QVERIFY2(menu, "no menu of that key");
    QTest::keyClick(menu, itemKey);
    QApplication::processEvents();
}

// Mounts the folder over itself read-only, in a mount namespace of this process, as read-only media are.
bool mountReadOnly(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) return false;
    return mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

struct Desk {
    AccountSetFixture f;
    TaskRegistry tasks;
    std::unique_ptr<MainWindow> w;
    Desk() {
        registerAllTasks(tasks);
        w = std::make_unique<MainWindow>(f.ctx(), tasks);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
};
} // namespace

namespace {
QString text(MainWindow& w, const char* name) {
    if (auto* b = w.findChild<QPushButton*>(name)) return b->text();
    return w.findChild<QLabel*>(name)->text();
}

// January of a small shop: opening cash, receivables and payables; a sale banked (posted, not audited) and
// an office expense paid in cash (entered only).
void january(Database& db) {
    for (const auto& [code, debit, credit] : {std::tuple{"1001", 500.0, 0.0}, {"1122", 800.0, 0.0}, {"2202", 0.0, 400.0}})
        db.execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values (?, ?, ?, 0)", {code, debit, credit});
    insertLines(db, {test::StoredLine("1002").number(1).debit(1000).cashFlow("01").notAudited(),
                     test::StoredLine("5001").number(1).credit(1000).notAudited(),
                     test::StoredLine("5602").number(2).debit(300.25).notPosted(),
                     test::StoredLine("1001").number(2).credit(300.25).cashFlow("01").notPosted()});
}
} // namespace

class DeskTest : public QObject {
    Q_OBJECT
private slots:
    // The page shows the month's work and the balance sheet's headline figures at its end.
    void deskShowsTheMonth() {
        Desk d;
        january(d.f.db());
        d.w->refreshDesk();
        QCOMPARE(d.w->findChild<QGroupBox*>("本月工作")->title(), QStringLiteral("1月的工作"));
        QCOMPARE(text(*d.w, "已录入链接"), QStringLiteral("已录入 2 张"));
        QCOMPARE(text(*d.w, "未记账链接"), QStringLiteral("未记账 1 张 · 批量记账(&J)"));
        QCOMPARE(text(*d.w, "未审核链接"), QStringLiteral("未审核 2 张 · 批量审核(&A)"));
        QCOMPARE(text(*d.w, "折旧链接"), QStringLiteral("没有固定资产，无需计提"));
        QCOMPARE(text(*d.w, "损益链接"), QStringLiteral("未结转，损益类科目余额 -699.75 · 结转损益(&T)"));
        QVERIFY(text(*d.w, "结账检查标签").contains(QStringLiteral("还有2张凭证未审核")));
        QVERIFY(text(*d.w, "结账检查标签").contains(QStringLiteral("本月损益尚未结转")));
        QCOMPARE(text(*d.w, "货币资金数字"), QStringLiteral("1,199.75"));
        QCOMPARE(text(*d.w, "应收账款数字"), QStringLiteral("800.00"));
        QCOMPARE(text(*d.w, "应付账款数字"), QStringLiteral("400.00"));
        QCOMPARE(text(*d.w, "本月利润数字"), QStringLiteral("699.75"));
    }

    // A link is reached with Tab and run with Enter (or its Alt key); a batch still asks first, and the desk
    // shows the month as it stands afterwards.
    void linksRunTheirCommandByKeys() {
        Desk d;
        january(d.f.db());
        d.w->refreshDesk();
        auto* notPosted = d.w->findChild<QPushButton*>("未记账链接");
        d.w->findChild<QPushButton*>("已录入链接")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), notPosted);
        d.f.messages().answerNext(false);
        QTest::keyClick(notPosted, Qt::Key_Return);
        QCOMPARE(d.f.messages().lastText(), QStringLiteral("批量记账：将为1月未记账的1张凭证记账。\n是否继续?"));
        QCOMPARE(text(*d.w, "未记账链接"), QStringLiteral("未记账 1 张 · 批量记账(&J)"));
        QTest::keyClick(notPosted, Qt::Key_Return);
        QCOMPARE(text(*d.w, "未记账链接"), QStringLiteral("全部已记账"));
        QVERIFY(!notPosted->isEnabled());

        auto* notAudited = d.w->findChild<QPushButton*>("未审核链接");
        notAudited->setFocus();
        QTest::keyClick(notAudited, Qt::Key_Space);
        QCOMPARE(text(*d.w, "未审核链接"), QStringLiteral("全部已审核"));
        QVERIFY(!text(*d.w, "结账检查标签").contains(QStringLiteral("未审核")));
    }

    // What a task window stored shows on the desk as soon as the window closes.
    void deskFollowsATaskWindow() {
        Desk d;
        d.f.navigator().onNextOpen([&](QDialog&) -> int {
            insertLines(d.f.db(), {test::StoredLine("5602").number(7).debit(10), test::StoredLine("2202").number(7).credit(10)});
            return QDialog::Accepted;
        });
        auto* vouchers = d.w->findChild<QPushButton*>("凭证按钮");
        vouchers->setFocus();
        QTest::keyClick(vouchers, Qt::Key_Return);
        QCOMPARE(d.f.navigator().openedNames(), QStringList({"凭证"}));
        QCOMPARE(text(*d.w, "已录入链接"), QStringLiteral("已录入 1 张"));
        QCOMPARE(text(*d.w, "应付账款数字"), QStringLiteral("10.00"));
        QCOMPARE(text(*d.w, "本月利润数字"), QStringLiteral("-10.00"));
    }

    // Books archived on read-only media: the program starts, logs in and shows the month; every command that
    // writes is disabled and says why, and a write that slips through is refused with the same reason.
    void readOnlyBooksOpenForReading() {
        QTemporaryDir dir;
        {
            Registry r = Registry::open(dir.path());
            QVERIFY(r.createSet({"档案账套", "archive", "档案公司", "1", "2024", "4"}).ok);
            Database db = Database::open(r.accountSetPath("archive"), Database::Kind::AccountSet);
            insertLines(db, {test::StoredLine("1001").debit(100).cashFlow("01").notPosted(), test::StoredLine("5001").credit(100).notPosted()});
        }
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        // A user who writes anywhere (root) meets read-only media instead: the folder is mounted read-only in
        // a mount namespace of this process's own.
        if (QFileInfo(dir.path()).isWritable() && !mountReadOnly(dir.path()))
            QSKIP("the folder stays writable and cannot be mounted read-only here");
        const auto unmount = qScopeGuard([&] { umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH); });

        Registry registry = Registry::open(dir.path());
        QVERIFY(registry.database().isReadOnly());
        TestServices services;
        LoginWindow login(services.services(), registry);
        QVERIFY(!login.findChild<QPushButton*>("创建按钮")->isEnabled());
        std::optional<LoginContext> loggedIn;
        connect(&login, &LoginWindow::loggedIn, this, [&](const LoginContext& c) { loggedIn = c; });
        login.fillAccountSets();
        auto* sets = login.findChild<QComboBox*>("账套组合框");
        sets->setCurrentIndex(sets->findText("档案账套"));
        login.readPickedSet("档案账套");
        login.fillUsers();
        login.findChild<QComboBox*>("用户组合框")->setCurrentIndex(0);
        login.logIn();
        QVERIFY(loggedIn);
        Database db = openLoggedInSet(*loggedIn);
        QVERIFY(db.isReadOnly());
        AppContext ctx(services.services(), registry, std::move(db), *loggedIn);
        TaskRegistry tasks;
        registerAllTasks(tasks);
        MainWindow w(ctx, tasks);
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("（只读）")));
        for (const char* c : {"批量记账", "结账", "取消结账", "结转损益", "修改单位"}) {
            QVERIFY2(!w.action(c)->isEnabled(), c);
            QVERIFY2(w.action(c)->toolTip().contains(QStringLiteral("只读")), c);
        }
        QVERIFY(w.action("明细账") == nullptr || w.action("明细账")->isEnabled());
        QCOMPARE(text(w, "未记账链接"), QStringLiteral("未记账 1 张 · 批量记账(&J)"));
        QVERIFY(!w.findChild<QPushButton*>("未记账链接")->isEnabled());
        QCOMPARE(text(w, "货币资金数字"), QStringLiteral("100.00"));

        bool saveEnabled = true;
        QString saveTip;
        services.navigator.onNextOpen([&](QDialog& v) -> int {
            for (QAction* a : v.findChildren<QAction*>())
                if (a->text() == QStringLiteral("保存")) {
                    saveEnabled = a->isEnabled();
                    saveTip = a->toolTip();
                }
            return QDialog::Rejected;
        });
        w.trigger("凭证");
        QVERIFY(!saveEnabled);
        QVERIFY(saveTip.contains(QStringLiteral("只读")));
        try {
            ctx.db().execute("delete from 凭证");
            QFAIL("a read-only set took a write");
        } catch (const DbError& e) {
            QCOMPARE(e.cause(), DbError::Cause::ReadOnly);
        }
    }

    void closedYearShowsDecember() {
        Desk d;
        for (int m = 1; m <= 12; ++m)
            d.f.db().execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('1001', ?, 0, ?)", {m * 1.0, m});
        d.f.ctx().refreshMain();
        QCOMPARE(d.w->findChild<QGroupBox*>("本月工作")->title(), QStringLiteral("本年度已结账（12月）"));
        QCOMPARE(text(*d.w, "货币资金数字"), QStringLiteral("78.00"));
        QVERIFY(!d.w->findChild<QPushButton*>("结账按钮")->isEnabled());
    }

    // Every menu and item carries a key of its own within its menu, and the manual lists each one.
    void everyMenuItemHasAnAccessKeyListedInTheManual() {
        QFile manual(QStringLiteral(":/manual/操作手册.html"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(manual.readAll());
        Desk d;
        QSet<QChar> menuKeys;
        for (QAction* m : d.w->menuBar()->actions()) {
            const QString text = m->text();
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\(&[A-Z]\\)$"))), qPrintable(text));
            const QChar key = text.at(text.size() - 2);
            QVERIFY2(!menuKeys.contains(key), qPrintable(text));
            menuKeys << key;
            QSet<QChar> itemKeys;
            for (QAction* a : m->menu()->actions()) {
                const QString t = a->text();
                const auto match = QRegularExpression(QStringLiteral("^(.*)\\(&([A-Z])\\)(…?)$")).match(t);
                QVERIFY2(match.hasMatch(), qPrintable(t));
                QVERIFY2(!itemKeys.contains(match.captured(2).at(0)), qPrintable(t));
                itemKeys << match.captured(2).at(0);
                const QString listed = match.captured(1) + match.captured(3) + QStringLiteral("(") + match.captured(2) + QStringLiteral(")");
                QVERIFY2(html.contains(listed), qPrintable(listed));
            }
            QVERIFY2(html.contains(QString(text).remove(QLatin1Char('&'))), qPrintable(text));
        }
    }

    // Every window a menu item or button opens, and those opened from inside them, has its line in the manual.
    void everyWindowIsNamedInTheManual() {
        QFile manual(QStringLiteral(":/manual/操作手册.html"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(manual.readAll());
        Desk d;
        for (QAction* m : d.w->menuBar()->actions())
            for (QAction* a : m->menu()->actions())
                if (a->isEnabled() && !QStringList({"备份数据库", "检查数据库", "移动账套"}).contains(a->objectName())) a->trigger();
        for (const MenuItemDef& b : buttonDefinitions()) d.w->findChild<QPushButton*>(b.caption + "按钮")->click();
        QStringList windows = d.f.navigator().openedNames();
        QVERIFY(windows.contains(QStringLiteral("期初固定资产")));
        windows << QStringList({"登录", "主窗口", "创建账套", "删除账套", "修改删除账套密码", "服务器密码", "修改密码", "查询",
                                "模糊查询", "折旧表明细", "打印设置", "移到数据库服务器"});
        for (const QString& w : windows)
            QVERIFY2(html.contains(QStringLiteral("<tr><td>%1</td>").arg(w)), qPrintable(w));
    }

    // A stray key on the 期末 menu runs nothing: the batch names the month and the count and waits for OK.
    void batchCommandsAskFirst() {
        Desk d;
        twoVouchers(d.f.db());
        d.f.messages().answerNext(false);
        pressMenu(*d.w, Qt::Key_M, Qt::Key_P);
        QCOMPARE(d.f.messages().lastText(), QStringLiteral("批量记账：将为1月未记账的2张凭证记账。\n是否继续?"));
        QCOMPARE(d.f.messages().last()->title, QStringLiteral("注意"));
        QCOMPARE(posted(d.f.db()), 0);
        pressMenu(*d.w, Qt::Key_M, Qt::Key_P);
        QCOMPARE(posted(d.f.db()), 2);
        QCOMPARE(d.f.messages().lastText(), QStringLiteral("批量记账成功"));

        d.f.messages().answerNext(false);
        pressMenu(*d.w, Qt::Key_M, Qt::Key_A);
        QCOMPARE(d.f.messages().lastText(), QStringLiteral("批量审核：将审核1月已记账未审核的2张凭证。\n是否继续?"));
        QCOMPARE(audited(d.f.db()), 0);
        pressMenu(*d.w, Qt::Key_M, Qt::Key_A);
        QCOMPARE(audited(d.f.db()), 2);

        d.f.messages().answerNext(false);
        pressMenu(*d.w, Qt::Key_M, Qt::Key_N);
        QVERIFY(d.f.messages().lastText().startsWith(QStringLiteral("批量取消审核：将取消1月已审核的2张凭证")));
        QCOMPARE(audited(d.f.db()), 2);
    }

    // With nothing to change or no right, the command's own answer comes without a question.
    void noQuestionWhenTheCommandRefuses() {
        Desk d;
        twoVouchers(d.f.db());
        d.f.actAs("009", "制单员", "制单");
        pressMenu(*d.w, Qt::Key_M, Qt::Key_P);
        QCOMPARE(d.f.messages().texts(), QStringList({"权限不够"}));
    }

    void closingAndReopeningNameTheMonth() {
        Desk d;
        twoVouchers(d.f.db());
        d.f.db().execute("update 凭证 set 记账编号='001', 审核编号='001'");
        d.f.messages().answerNext(false);
        pressMenu(*d.w, Qt::Key_M, Qt::Key_C);
        QCOMPARE(d.f.messages().lastText(),
                 QStringLiteral("结账：将结账2024年1月(本月凭证2张)。结账后本月凭证不能再修改。\n是否继续?"));
        QVERIFY(d.f.navigator().openedNames().isEmpty());
        QCOMPARE(d.f.login().currentPeriod, 1);
        d.f.navigator().onNextOpen([](QDialog& w) -> int {
            dynamic_cast<ClosingWindow&>(w).run();
            return QDialog::Accepted;
        });
        pressMenu(*d.w, Qt::Key_M, Qt::Key_C);
        QCOMPARE(d.f.login().currentPeriod, 2);

        d.f.messages().answerNext(false);
        pressMenu(*d.w, Qt::Key_M, Qt::Key_R);
        QCOMPARE(d.f.messages().lastText(), QStringLiteral("取消结账：将取消2024年1月的结账，1月重新成为当前月份。\n是否继续?"));
        QCOMPARE(d.f.login().currentPeriod, 2);
        pressMenu(*d.w, Qt::Key_M, Qt::Key_R);
        QCOMPARE(d.f.login().currentPeriod, 1);
    }
};

QTEST_MAIN(DeskTest)
#include "DeskTest.moc"
