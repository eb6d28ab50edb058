/*
 * Builds a MainWindow over a fresh account-set fixture in each test, with a TaskRegistry holding
 * only stub commands, and drives it through its menu actions and buttons. Dialogs are answered by
 * drivers queued on the fixture's navigator, and message boxes are read back from its recorder.
 * The tests cover the menus, the period label following closed months, renaming the company, the
 * database check, the backup and the manual viewer.
 */
#include "shell/MainWindow.h"
#include "shell/Manual.h"
#include "support/Fixture.h"
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTextBrowser>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

using namespace tavrin;

namespace {
// Returns the text of a label found by object name; the tests read the period and company labels
// this way.
QString label(MainWindow& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Only 科目 gets a command here, so the other registered-task items have nothing to run.
    void menusAndButtons() {
        test::AccountSetFixture f;
        TaskRegistry tasks;
        bool ran = false;
        tasks.add("科目", [&](AppContext&, QWidget*) { ran = true; });
        MainWindow w(f.ctx(), tasks);
        QStringList menus;
        for (QAction* a : w.menuBar()->actions()) menus << a->text();
        // The order of the menus is checked as well as their texts, with their Alt mnemonics.
        QCOMPARE(menus, QStringList({"基础资料(&B)", "查询(&Q)", "报表(&R)", "期末(&M)"}));
        for (const char* item : {"期初", "科目", "项目", "流量", "资产", "期初资产", "工作量", "用户", "修改单位", "流水账", "折旧表",
                                 "流量明细表", "科目汇总表", "科目余额表", "利润表", "资产负债表", "现金流量表", "批量记账",
                                 "批量取消记账", "批量审核", "批量取消审核", "结账", "取消结账", "备份数据库", "操作手册"})
            QVERIFY2(w.action(item), item);
        for (const char* button : {"凭证按钮", "明细账按钮", "汇总表按钮", "凭证打印按钮"}) QVERIFY2(w.findChild<QPushButton*>(button), button);
        // An item without its window yet is disabled; one with a command runs it.
        QVERIFY(!w.action("资产")->isEnabled());
        QVERIFY(w.action("科目")->isEnabled());
        // 备份数据库 is enabled with no task registered, so the window itself supplies this command.
        QVERIFY(w.action("备份数据库")->isEnabled());
        w.action("科目")->trigger();
        QVERIFY(ran);
        // The window is expected to open maximized.
        QVERIFY(w.windowState() & Qt::WindowMaximized);
    }

    // The fixture starts at period 3 of 2024, so the label starts at 3 before anything is closed.
    void periodFollowsClosedMonths() {
        test::AccountSetFixture f({"甲", "a", "公司", 2024, 3});
        TaskRegistry tasks;
        MainWindow w(f.ctx(), tasks);
        QCOMPARE(label(w, "期间透明标签"), QStringLiteral("3"));
        // With closed periods 0, 3 and 4 the label moves to 5. After period 4 is deleted, 0 and 3
        // remain and the label drops back to 4. The writes go straight to the database, so
        // refreshMain is called to make the window re-read them.
        for (int p : {0, 3, 4}) f.db().execute("insert into 结账 (科目编码, 结账期间) values ('1001', ?)", {p});
        f.ctx().refreshMain();
        QCOMPARE(label(w, "期间透明标签"), QStringLiteral("5"));
        QCOMPARE(f.login().currentPeriod, 5);
        f.db().execute("delete from 结账 where 结账期间=4");
        f.ctx().refreshMain();
        QCOMPARE(label(w, "期间透明标签"), QStringLiteral("4"));
    }

    // Another machine closes the month: the main window shows the new period within seconds, and the next
    // task window opens on it (the voucher window then proposes the new month), without a new login.
    void periodFollowsAnotherMachine() {
        // Here nothing calls refreshMain; the changes come from a second connection to the same
        // set.
        test::AccountSetFixture f({"甲", "a", "公司", 2024, 3});
        TaskRegistry tasks;
        int periodSeen = 0;
        tasks.add("凭证", [&](AppContext& ctx, QWidget*) { periodSeen = ctx.login.currentPeriod; });
        MainWindow w(f.ctx(), tasks);
        QCOMPARE(label(w, "期间透明标签"), QStringLiteral("3"));
        Database other = f.db().openAgain();
        other.execute("insert into 结账 (科目编码, 结账期间) values ('1001', 3)");
        // Clicking the voucher button makes the task see period 4, so the period is re-read before
        // the task runs.
        w.findChild<QPushButton*>("凭证按钮")->click();
        QCOMPARE(periodSeen, 4);
        other.execute("insert into 结账 (科目编码, 结账期间) values ('1001', 4)");
        // No click happens here, so the label must update on its own; QTRY polls for up to 6000
        // ms.
        QTRY_COMPARE_WITH_TIMEOUT(label(w, "期间透明标签"), QStringLiteral("5"), 6000);
        QCOMPARE(f.login().currentPeriod, 5);
    }

    void changeCompanyRefreshesTheMainWindow() {
        test::AccountSetFixture f;
        TaskRegistry tasks;
        MainWindow w(f.ctx(), tasks);
        QCOMPARE(label(w, "单位透明标签"), QStringLiteral("测试公司"));
        // The driver fills in the dialog, presses 修改 and hands back whatever result that click
        // left on the dialog.
        f.navigator().onNextOpen([](QDialog& d) -> int {
            d.findChild<QLineEdit*>("单位编辑框")->setText("新名称有限公司");
            d.findChild<QPushButton*>("修改按钮")->click();
            return d.result();
        });
        QVERIFY(w.action("修改单位")->isEnabled());
        w.action("修改单位")->trigger();
        // Exactly one dialog was opened, under the name 修改单位.
        QCOMPARE(f.navigator().openedNames(), QStringList({"修改单位"}));
        QCOMPARE(f.messages().lastText(), QStringLiteral("单位名称更新成功"));
        QCOMPARE(label(w, "单位透明标签"), QStringLiteral("新名称有限公司"));
        QCOMPARE(f.login().companyName, QStringLiteral("新名称有限公司"));
        // The window's shared connection stays on the open set.
        QCOMPARE(f.db().scalar("select count(*) from 科目").toInt(), 66);
    }

    // Work saved in a task window is in the .mdb file itself once the window has closed, so a copy of that
    // file alone (what users make) holds it, even while the program runs.
    void closedTaskWindowLeavesItsWorkInTheFile() {
        test::AccountSetFixture f;
        // A server set has no single file to copy, so the check is skipped there.
        if (f.onServer()) QSKIP("a file copy of a set: the server keeps its own log");
        TaskRegistry tasks;
        tasks.add("项目", [](AppContext& ctx, QWidget*) {
            ctx.db().execute("insert into 项目 (项目编码, 项目名称) values ('P1', '新项目')");
        });
        MainWindow w(f.ctx(), tasks);
        w.trigger("项目");
        // The copy is taken while the main window is still open, right after the task has run.
        QTemporaryDir copies;
        QVERIFY(QFile::copy(f.login().accountSetPath, copies.filePath("copy.mdb")));
        Database copy = Database::open(copies.filePath("copy.mdb"), Database::Kind::AccountSet);
        QCOMPARE(copy.scalar("select 项目名称 from 项目 where 项目编码='P1'").toString(), QStringLiteral("新项目"));
    }

    void checkDatabaseReports() {
        test::AccountSetFixture f;
        TaskRegistry tasks;
        MainWindow w(f.ctx(), tasks);
        // The check is available from a menu item that no test task registers.
        QVERIFY(w.action("检查数据库")->isEnabled());
        w.action("检查数据库")->trigger();
        QVERIFY2(f.messages().lastText().startsWith("数据库检查完毕，没有发现问题。"), qPrintable(f.messages().lastText()));
        if (f.onServer()) {
            // The server's set is named by its address; damage to it is the server's own check to find.
            QVERIFY(f.messages().lastText().contains(f.server().display()));
            return;
        }
        QVERIFY(f.messages().lastText().contains(QDir::toNativeSeparators(f.login().accountSetPath)));
        // An index that no longer matches its table is found and reported as damage.
        f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P1', '一')");
        // writable_schema lets the stored index definition be rewritten to name another column.
        // The index's contents then no longer match what its definition says.
        f.db().execute("PRAGMA writable_schema=ON");
        f.db().execute("update sqlite_schema set sql='CREATE INDEX 项目_编码 ON 项目 (项目名称)' where name='项目_编码'");
        f.db().execute("PRAGMA writable_schema=OFF");
        // The connection is closed and reopened so that the rewritten schema is actually read.
        f.db().close();
        f.ctx().db() = Database::open(f.login().accountSetPath, Database::Kind::AccountSet);
        w.action("检查数据库")->trigger();
        // Damage is reported with an error icon, unlike the warning icon used for a subsystem's
        // findings.
        QCOMPARE(f.messages().last()->icon, Messages::Icon::Error);
        QVERIFY2(f.messages().lastText().startsWith("数据库文件已损坏"), qPrintable(f.messages().lastText()));
    }

    void checkDatabaseListsWhatSubsystemsFind() {
        // A sound file with lines a subsystem's check finds (voucher lines on a parent account): listed as a
        // warning with the check's own text, not "没有发现问题".
        test::AccountSetFixture f;
        TaskRegistry tasks;
        QStringList found = {QStringLiteral("凭证3 2024-01-05 1122 应收账款")};
        // The check's text is a template: %1 receives the number of lines found and %2 the lines
        // themselves, giving 前1条 for the single line here. found is captured by reference, so
        // clearing it later changes what the next check returns.
        tasks.addDatabaseCheck({QStringLiteral("上级科目上的分录（前%1条）：\n%2"), [&](const Database&) { return found; }});
        MainWindow w(f.ctx(), tasks);
        w.action("检查数据库")->trigger();
        QCOMPARE(f.messages().last()->icon, Messages::Icon::Warning);
        QCOMPARE(f.messages().lastText(), QStringLiteral("上级科目上的分录（前1条）：\n凭证3 2024-01-05 1122 应收账款"));
        // With an empty list the subsystem check counts as passing.
        found.clear();
        w.action("检查数据库")->trigger();
        QVERIFY2(f.messages().lastText().startsWith("数据库检查完毕，没有发现问题。"), qPrintable(f.messages().lastText()));
    }

    void backupIntoTheThreeFolders() {
        // The set's database is named abc, and the backup is expected to hold abc.mdb alongside
        // index.mdb.
        test::AccountSetFixture f({"甲", "abc"});
        QTemporaryDir sandbox;
        // HOME and the working directory are redirected into a sandbox only for the trigger and
        // restored straight after, so the other tests see the real ones.
        const QByteArray oldHome = qgetenv("HOME");
        const QString oldCwd = QDir::currentPath();
        qputenv("HOME", sandbox.filePath("home").toUtf8());
        QDir().mkpath(sandbox.filePath("work/here"));
        QDir::setCurrent(sandbox.filePath("work/here"));
        TaskRegistry tasks;
        MainWindow w(f.ctx(), tasks);
        w.action("备份数据库")->trigger();
        QDir::setCurrent(oldCwd);
        qputenv("HOME", oldHome);
        QCOMPARE(f.messages().lastText(), QStringLiteral("备份数据成功"));
        QCOMPARE(f.messages().last()->title, QStringLiteral("^_^"));
        // Three target folders are checked: mybake under HOME, mybake beside the working directory
        // (work/mybake, since it ran in work/here), and mybake in the fixture's home.
        for (const QString& folder : {sandbox.filePath("home/mybake"), sandbox.filePath("work/mybake"), f.home().path() + "/mybake"}) {
            QVERIFY2(QFileInfo::exists(folder + "/abc.mdb"), qPrintable(folder));
            QVERIFY2(QFileInfo::exists(folder + "/index.mdb"), qPrintable(folder));
        }
    }

    // The manual opens inside the program whatever the desktop offers, with its contents and a search; the
    // browser gets a copy written into the program folder, replacing an old one.
    void manualOpensInItsOwnViewer() {
        test::AccountSetFixture f;
        TaskRegistry tasks;
        MainWindow w(f.ctx(), tasks);
        // An older manual file containing only "old" is planted, so that the final read proves it
        // was replaced.
        const QString path = f.home().path() + "/操作手册.html";
        QFile manual(path);
        QVERIFY(manual.open(QIODevice::WriteOnly | QIODevice::Truncate));
        manual.write("old");
        manual.close();
        // The desktop reports it cannot open anything, yet the viewer must still appear.
        f.desktop().canOpen = false;
        QStringList titles;
        QString text, found, notFound;
        bool foundMissing = true;
        f.navigator().onNextOpen([&](QDialog& d) -> int {
            auto* contents = d.findChild<QListWidget*>("目录列表");
            for (int i = 0; i < contents->count(); ++i) titles << contents->item(i)->text();
            auto* browser = d.findChild<QTextBrowser*>("手册浏览框");
            text = browser->toPlainText();
            auto* search = d.findChild<QLineEdit*>("查找编辑框");
            search->setFocus();
            // This types the three letters A, l, t; Return then searches and selects the match.
            QTest::keyClicks(search, "Alt");
            QTest::keyClick(search, Qt::Key_Return);
            found = browser->textCursor().selectedText();
            // A word that is not in the manual makes findNext return false and sets the result
            // label.
            foundMissing = qobject_cast<ManualWindow*>(&d)->findNext(QStringLiteral("没有这个词xyz"));
            notFound = d.findChild<QLabel*>("查找结果标签")->text();
            // The browser button writes the copy and passes its path to the desktop, before the
            // dialog is rejected.
            d.findChild<QPushButton*>("浏览器按钮")->click();
            return QDialog::Rejected;
        });
        w.action("操作手册")->trigger();
        QCOMPARE(f.navigator().openedNames(), QStringList({"操作手册"}));
        QVERIFY(titles.contains(QStringLiteral("3. 主窗口")));
        QVERIFY(text.contains(QStringLiteral("键盘操作")));
        QCOMPARE(found, QStringLiteral("Alt"));
        QVERIFY(!foundMissing);
        QCOMPARE(notFound, QStringLiteral("找不到“没有这个词xyz”"));
        QCOMPARE(f.desktop().opened, QStringList({path}));
        QVERIFY(f.messages().lastText().contains(QDir::toNativeSeparators(path)));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(manual.readAll()).contains("键盘操作"));
    }
};

// QTEST_MAIN supplies main() and runs each private slot. The moc include is needed because the
// Q_OBJECT class is declared inside this .cpp.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
