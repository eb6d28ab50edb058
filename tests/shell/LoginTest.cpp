/*
 * Tests the login window by driving its set and user lists, password box and 登录 button, then
 * checking the loggedIn signal and the messages recorded by the test services. Each test builds a
 * fresh LoginRig: a temporary home holding the two sets from buildTwoSets, plus a LoginWindow over
 * it. pick selects an entry the way a user would, so the window reacts as it would to a real
 * choice. The create, delete and password dialogs are driven by handlers queued with
 * navigator.onNextOpen, which fill in and click each dialog as it opens. Several tests change the
 * registry or a set file behind the window's back, to show that 登录 reads them again rather than
 * trusting what was read at pick time.
 */
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "store/InUseLock.h"
#include "store/PasswordHash.h"
#include "shell/RegistryWindows.h"
#include "support/Fixture.h"
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using namespace tavrin;

namespace {
// Selects `text` as a user would. A DropDownList is refilled first because its items are only
// loaded when it drops down. textActivated is then emitted by hand, because setCurrentIndex alone
// does not emit it and the window reacts to that signal. If `text` is missing, findText gives -1
// and no item is left current, but the signal is still sent.
void pick(QComboBox* box, const QString& text) {
    auto* list = qobject_cast<DropDownList*>(box);
    if (list) list->refill();
    box->setCurrentIndex(box->findText(text));
    emit box->textActivated(text);
}

// Opens the set's file through its registry entry and inserts a user row whose password is stored
// hashed. The set must already be registered, because the result of find is used without a check.
void addUser(Registry& reg, const QString& set, const QString& number, const QString& name, const QString& pw,
             const QString& right) {
    const auto e = reg.find(set);
    Database db = Database::open(reg.accountSetPath(e->databaseName), Database::Kind::AccountSet);
    db.execute("insert into 用户 (编号, 用户, 密码, 权限) values (?,?,?,?)", {number, name, PasswordHash::hash(pw), right});
}

// Two sets, the first with two users of the same name; built once and copied for every rig.
void buildTwoSets(Registry& reg) {
    // Fields go in this order: set name, database name, company, start period, year, code length.
    // The attempts test traces 甲账套 as startPeriod 3, startYear 2024, accountCodeLength 4 and
    // databaseFile "/a.mdb".
    if (!reg.createSet({"甲账套", "a", "甲公司", "3", "2024", "4"}).ok) qFatal("cannot create a set");
    if (!reg.createSet({"乙账套", "b", "乙公司", "1", "2025", "4"}).ok) qFatal("cannot create a set");
    // Together with the administrator 001 that the new set brings, 甲账套 ends up with three users
    // and 乙账套 with one, as usersFollowThePickedSet counts. The two namesakes differ in number,
    // password and right.
    addUser(reg, "甲账套", "002", "李四", "one", "记账");
    addUser(reg, "甲账套", "003", "李四", "two", "审核");
}

// Holds one login window over a temporary home, and its four controls found by object name.
// findChild gives null for a missing name, which controlsAndCaption checks before the other tests
// rely on them.
struct LoginRig {
    test::TempHome home{"two sets", buildTwoSets};
    // Records the message boxes shown, the remembered settings (memory), and the dialogs opened
    // (navigator), so tests can read them back and script answers.
    test::TestServices services;
    std::unique_ptr<LoginWindow> window;
    QComboBox* sets = nullptr;
    QComboBox* users = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* loginButton = nullptr;

    LoginRig() {
        window = std::make_unique<LoginWindow>(services.services(), home.registry());
        sets = window->findChild<QComboBox*>("账套组合框");
        users = window->findChild<QComboBox*>("用户组合框");
        password = window->findChild<QLineEdit*>("密码编辑框");
        loginButton = window->findChild<QPushButton*>("登录按钮");
    }
};
} // namespace

class LoginTest : public QObject {
    Q_OBJECT
private slots:
    // Rights rank so that a higher right covers a lower one: 审核 covers 记账, but 记账 does not cover
    // 审核 and 制单 does not cover 记账. An empty right covers nothing.
    void rights_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("needed");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("auditor may post") << "审核" << "记账" << true;
        QTest::newRow("poster may not audit") << "记账" << "审核" << false;
        QTest::newRow("preparer may not post") << "制单" << "记账" << false;
        QTest::newRow("same right") << "记账" << "记账" << true;
        QTest::newRow("unknown right") << "" << "制单" << false;
    }
    void rights() {
        QFETCH(QString, held);
        QFETCH(QString, needed);
        QFETCH(bool, allowed);
        LoginContext c;
        c.userRight = held;
        QCOMPARE(hasRight(c, needed), allowed);
    }

    void controlsAndCaption() {
        LoginRig rig;
        QCOMPARE(rig.window->windowTitle(), QStringLiteral("Tavrin财务软件-登录"));
        QVERIFY(rig.sets && rig.users && rig.password && rig.loginButton);
        QCOMPARE(rig.password->echoMode(), QLineEdit::Password);
        QVERIFY(rig.window->findChild<QPushButton*>("创建按钮"));
        QVERIFY(rig.window->findChild<QPushButton*>("删除按钮"));
        // The hint label tells the user that a new set's super administrator has an empty
        // password, which the first attempts row relies on.
        QVERIFY(rig.window->findChild<QLabel*>("透明标签4")->text().endsWith("超级管理员密码为空"));
        qobject_cast<DropDownList*>(rig.sets)->refill();
        // Lists fill only on refill, so the count is read after forcing one; 甲账套 comes first.
        QCOMPARE(rig.sets->count(), 2);
        QCOMPARE(rig.sets->itemText(0), QStringLiteral("甲账套"));
    }

    void attempts_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expectedNumber"); // empty: refused
        // The first 李四 row logs in as 002 with "one", while "two", the password of 003, is
        // refused. A name shared by two users therefore resolves to the first of them.
        QTest::newRow("empty password of the administrator") << "超级管理员" << "" << "001";
        QTest::newRow("administrator with a wrong password") << "超级管理员" << "x" << "";
        QTest::newRow("first of two namesakes") << "李四" << "one" << "002";
        QTest::newRow("second namesake's password refused") << "李四" << "two" << "";
    }
    void attempts() {
        QFETCH(QString, user);
        QFETCH(QString, typed);
        QFETCH(QString, expectedNumber);
        LoginRig rig;
        QSignalSpy spy(rig.window.get(), &LoginWindow::loggedIn);
        pick(rig.sets, "甲账套");
        pick(rig.users, user);
        rig.password->setText(typed);
        rig.loginButton->click();
        // A refusal shows an error box and leaves the set, user and typed password in place for
        // another try.
        if (expectedNumber.isEmpty()) {
            QCOMPARE(spy.count(), 0);
            QCOMPARE(rig.services.messages.lastText(), QStringLiteral("密码错误"));
            QCOMPARE(rig.services.messages.last()->icon, Messages::Icon::Error);
            // The entries stay for another try.
            QCOMPARE(rig.password->text(), typed);
            QCOMPARE(rig.users->currentText(), user);
            QCOMPARE(rig.sets->currentText(), QStringLiteral("甲账套"));
            return;
        }
        QCOMPARE(spy.count(), 1);
        const auto ctx = spy.at(0).at(0).value<LoginContext>();
        QCOMPARE(ctx.userNumber, expectedNumber);
        QCOMPARE(ctx.userName, user);
        QCOMPARE(ctx.accountSetName, QStringLiteral("甲账套"));
        // databaseFile keeps the registry's form "/a.mdb", while accountSetPath is the full path
        // under the home folder.
        QCOMPARE(ctx.databaseFile, QStringLiteral("/a.mdb"));
        QCOMPARE(ctx.accountSetPath, rig.home.path() + "/a.mdb");
        QCOMPARE(ctx.startYear, 2024);
        QCOMPARE(ctx.startPeriod, 3);
        QCOMPARE(ctx.accountCodeLength, 4);
        QVERIFY(rig.services.messages.shown().isEmpty());
    }

    void missingPicks() {
        LoginRig rig;
        // Checks run in order: with nothing picked the set is asked for first, and once a set is
        // picked the user is asked for.
        rig.loginButton->click();
        QCOMPARE(rig.services.messages.lastText(), QStringLiteral("请选择账套"));
        QCOMPARE(rig.services.messages.last()->title, QStringLiteral("提示"));
        pick(rig.sets, "甲账套");
        rig.loginButton->click();
        QCOMPARE(rig.services.messages.lastText(), QStringLiteral("请选择用户"));
    }

    // The user list follows the set picked when it drops down.
    void usersFollowThePickedSet() {
        LoginRig rig;
        pick(rig.sets, "甲账套");
        qobject_cast<DropDownList*>(rig.users)->refill();
        QCOMPARE(rig.users->count(), 3);
        pick(rig.sets, "乙账套");
        qobject_cast<DropDownList*>(rig.users)->refill();
        QCOMPARE(rig.users->count(), 1);
        // Picking 乙账套 alone already moves the window's context to b.mdb, before any user is
        // chosen.
        QCOMPARE(rig.window->context().accountSetPath, rig.home.path() + "/b.mdb");
    }

    // Switching sets without opening the user list again must not log in with the old set's users.
    void switchingSetsDropsTheOldUsers() {
        LoginRig rig;
        QSignalSpy spy(rig.window.get(), &LoginWindow::loggedIn);
        pick(rig.sets, "甲账套");
        pick(rig.users, "超级管理员");
        // The set is switched without refilling the user list. The stale 超级管理员 pick from 甲账套 must
        // be dropped, so 登录 asks for a user instead of logging in.
        rig.sets->setCurrentIndex(rig.sets->findText("乙账套"));
        emit rig.sets->textActivated("乙账套");
        rig.loginButton->click();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(rig.services.messages.lastText(), QStringLiteral("请选择用户"));
        pick(rig.users, "超级管理员");
        rig.loginButton->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<LoginContext>().accountSetPath, rig.home.path() + "/b.mdb");
    }

    // Enter in the password box logs in; Enter on the focused 登录 button too.
    void enterLogsIn() {
        LoginRig rig;
        QSignalSpy spy(rig.window.get(), &LoginWindow::loggedIn);
        // Key events reach only the focused widget of the active window, so the window is shown
        // and activated before typing.
        rig.window->show();
        QApplication::setActiveWindow(rig.window.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        pick(rig.sets, "甲账套");
        pick(rig.users, "李四");
        rig.password->setFocus();
        QTest::keyClicks(rig.password, "two");
        QTest::keyClick(rig.password, Qt::Key_Return);
        QCOMPARE(rig.services.messages.texts(), QStringList({"密码错误"}));
        QCOMPARE(spy.count(), 0);
        rig.password->clear();
        QTest::keyClicks(rig.password, "one");
        QTest::keyClick(rig.password, Qt::Key_Return);
        QCOMPARE(spy.count(), 1);
        rig.loginButton->setFocus();
        // Enter on the focused button logs in again, which shows the window stays usable after a
        // successful login.
        QTest::keyClick(rig.loginButton, Qt::Key_Return);
        QCOMPARE(spy.count(), 2);
    }

    // The next start offers the sets used here first, with the last set and user picked and the cursor in
    // the password box: typing the password and Enter logs in. The password itself is never kept.
    void remembersTheLastSetAndUser() {
        // Two logins are made, 乙账套 first and then 甲账套. The recent list puts the latest first, so
        // the new window must offer 甲账套 before 乙账套.
        LoginRig rig;
        pick(rig.sets, "乙账套");
        pick(rig.users, "超级管理员");
        rig.loginButton->click();
        pick(rig.sets, "甲账套");
        pick(rig.users, "李四");
        rig.password->setText("one");
        rig.loginButton->click();

        // A second window over the same services reads the memory the first one wrote, the way the
        // next start of the program would.
        LoginWindow again(rig.services.services(), rig.home.registry());
        QString number;
        QObject::connect(&again, &LoginWindow::loggedIn, [&](const LoginContext& c) { number = c.userNumber; });
        again.show();
        QApplication::setActiveWindow(&again);
        QVERIFY(QTest::qWaitForWindowActive(&again));
        auto* sets = again.findChild<QComboBox*>("账套组合框");
        QCOMPARE(sets->currentText(), QStringLiteral("甲账套"));
        QCOMPARE(again.findChild<QComboBox*>("用户组合框")->currentText(), QStringLiteral("李四"));
        QStringList order;
        for (int i = 0; i < sets->count(); ++i) order << sets->itemText(i);
        QCOMPARE(order.mid(0, 2), QStringList({"甲账套", "乙账套"}));
        auto* password = again.findChild<QLineEdit*>("密码编辑框");
        QCOMPARE(QApplication::focusWidget(), password);
        QVERIFY(password->text().isEmpty());
        QTest::keyClicks(password, "one");
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(number, QStringLiteral("002"));
        // Neither remembered key may contain the typed password "one".
        for (const char* key : {"login/recentSets", "login/lastUser"})
            QVERIFY(!rig.services.memory.value(key).toStringList().join(",").contains("one"));
    }

    void createAndDeleteThroughTheWindows() {
        LoginRig rig;
        // The handler runs when the next dialog opens through the navigator. It fills the create
        // form and clicks 创建, and the dialog's result becomes the open's return value.
        rig.services.navigator.onNextOpen([&](QDialog& w) -> int {
            w.findChild<QLineEdit*>("账套编辑框")->setText("丙账套");
            w.findChild<QLineEdit*>("数据库编辑框")->setText("c ");
            w.findChild<QLineEdit*>("单位编辑框")->setText("丙公司");
            w.findChild<QComboBox*>("启用期间组合框")->setCurrentText("6");
            if (qEnvironmentVariableIsSet("TAVRIN_SCREENSHOTS"))
                w.grab().save(qEnvironmentVariable("TAVRIN_SCREENSHOTS") + "/create.png");
            w.findChild<QPushButton*>("创建按钮")->click();
            return w.result();
        });
        rig.window->findChild<QPushButton*>("创建按钮")->click();
        QCOMPARE(rig.services.navigator.openedNames(), QStringList({"创建账套"}));
        QCOMPARE(rig.services.messages.lastText(), QStringLiteral("账套创建完毕"));
        QCOMPARE(rig.home.registry().find("丙账套")->startPeriod, 6);
        // The code length was not entered, so the set gets 4.
        QCOMPARE(rig.home.registry().find("丙账套")->codeLength, 4);

        bool changeShownOnPick = false;
        // Delete it: first change its password through the nested window, then delete under the new one.
        rig.services.navigator.onNextOpen([&](QDialog& w) -> int {
            auto* sets = w.findChild<QComboBox*>("账套组合框");
            auto* change = w.findChild<QPushButton*>("修改按钮");
            const bool hiddenBeforePick = change->isHidden();
            pick(sets, "丙账套");
            changeShownOnPick = hiddenBeforePick && !change->isHidden();
            if (qEnvironmentVariableIsSet("TAVRIN_SCREENSHOTS"))
                w.grab().save(qEnvironmentVariable("TAVRIN_SCREENSHOTS") + "/delete.png");
            // The password dialog opens from inside the delete dialog, so its handler must be
            // queued before 修改按钮 is clicked.
            rig.services.navigator.onNextOpen([&](QDialog& pw) -> int {
                pw.findChild<QLineEdit*>("旧密码编辑框")->setText("");
                pw.findChild<QLineEdit*>("新密码编辑框")->setText("secret");
                pw.findChild<QPushButton*>("修改按钮")->click();
                return pw.result();
            });
            change->click();
            w.findChild<QLineEdit*>("密码编辑框")->setText("wrong");
            w.findChild<QPushButton*>("删除按钮")->click();
            w.findChild<QLineEdit*>("密码编辑框")->setText("secret");
            rig.services.messages.answerNext(false);
            w.findChild<QPushButton*>("删除按钮")->click();
            w.findChild<QPushButton*>("删除按钮")->click();
            return w.result();
        });
        rig.window->findChild<QPushButton*>("删除按钮")->click();
        QVERIFY(changeShownOnPick);
        QCOMPARE(rig.services.messages.texts(),
                 QStringList({"账套创建完毕", "密码修改成功", "真的要删除账套吗", "密码错误", "真的要删除账套吗",
                              "真的要删除账套吗", "删除账套成功"}));
        QVERIFY(!rig.home.registry().find("丙账套").has_value());
        QVERIFY(!QFileInfo::exists(rig.home.path() + "/c.mdb"));
    }

    // Another copy of the program deleted, or deleted and created again, the picked set after it was picked:
    // 登录 reads the registry row again and refuses instead of opening whatever the name now stands for.
    void setChangedSincePicked_data() {
        QTest::addColumn<bool>("recreate");
        QTest::addColumn<QString>("message");
        QTest::newRow("deleted") << false << "账套“甲账套”已被删除，请重新选择账套";
        QTest::newRow("deleted and created again") << true << "账套“甲账套”已被删除后重新创建，请重新选择账套";
    }
    void setChangedSincePicked() {
        QFETCH(bool, recreate);
        QFETCH(QString, message);
        LoginRig rig;
        QSignalSpy spy(rig.window.get(), &LoginWindow::loggedIn);
        pick(rig.sets, "甲账套");
        pick(rig.users, "超级管理员");
        // A second Registry over the same folder stands for another running copy of the program.
        // The administrator's password is still empty, so deleteSet gets "".
        Registry otherCopy = Registry::open(rig.home.path());
        QVERIFY(otherCopy.deleteSet("甲账套", "").ok);
        // The set comes back under the same name with database c and another company, and the
        // message must tell this case apart from a plain delete.
        if (recreate) QVERIFY(otherCopy.createSet({"甲账套", "c", "别的公司", "1", "2025", "4"}).ok);
        rig.loginButton->click();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(rig.services.messages.lastText(), message);
        QCOMPARE(rig.services.messages.last()->icon, Messages::Icon::Error);
    }

    // A registry row edited outside the program must not open a file outside the program folder.
    void editedRegistryRowIsRefused() {
        LoginRig rig;
        QTemporaryDir outside;
        // The copy outside the home folder lets the row point somewhere real, so a refusal cannot
        // come from a missing file.
        QVERIFY(QFile::copy(rig.home.path() + "/a.mdb", outside.filePath("x.mdb")));
        const QString relative = QDir(rig.home.path()).relativeFilePath(outside.filePath("x"));
        rig.home.registry().database().execute("update 账套 set 数据库名称=? where 账套名称='甲账套'", {relative});
        QSignalSpy spy(rig.window.get(), &LoginWindow::loggedIn);
        pick(rig.sets, "甲账套");
        // The relative path climbs out through "..", which the registry's name check reports when
        // the set is picked. The user list then stays empty and 登录 does nothing.
        QCOMPARE(rig.services.messages.lastText(), Registry::databaseNameProblem(".."));
        qobject_cast<DropDownList*>(rig.users)->refill();
        QCOMPARE(rig.users->count(), 0);
        rig.loginButton->click();
        QCOMPARE(spy.count(), 0);
        // No in-use lock appears next to the outside copy, showing that the file was never opened.
        QVERIFY(!QFileInfo::exists(InUseLock::lockPath(outside.filePath("x.mdb"))));
    }

    // A password changed by another copy since the list was read counts at once.
    void passwordIsCheckedAgainstTheFileAsItIsNow() {
        LoginRig rig;
        QSignalSpy spy(rig.window.get(), &LoginWindow::loggedIn);
        pick(rig.sets, "甲账套");
        pick(rig.users, "超级管理员");
        {
            Database db = Database::open(rig.home.path() + "/a.mdb", Database::Kind::AccountSet);
            // The write happens in its own scope, so this Database is gone before 登录 reads the
            // file.
            db.execute("update 用户 set 密码=? where 编号='001'", {PasswordHash::hash("new")});
        }
        rig.loginButton->click();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(rig.services.messages.lastText(), QStringLiteral("密码错误"));
        rig.password->setText("new");
        rig.loginButton->click();
        QCOMPARE(spy.count(), 1);
    }

    // From the login window to the main window, as the program does it.
    void loginOpensMainWindow() {
        LoginRig rig;
        TaskRegistry tasks;
        std::unique_ptr<AppContext> context;
        std::unique_ptr<MainWindow> main;
        // Builds the application context over the opened set and the main window from the login's
        // context, as the program does after loggedIn.
        QObject::connect(rig.window.get(), &LoginWindow::loggedIn, [&](const LoginContext& login) {
            context = std::make_unique<AppContext>(rig.services.services(), rig.home.registry(),
                                                   openLoggedInSet(login), login);
            main = std::make_unique<MainWindow>(*context, tasks);
        });
        pick(rig.sets, "甲账套");
        pick(rig.users, "李四");
        rig.password->setText("one");
        rig.loginButton->click();
        QVERIFY(main);
        // The caption joins set, company, year with 年, and user; the period label shows the set's
        // start period 3.
        QCOMPARE(main->windowTitle(), QStringLiteral("甲账套 - 甲公司 - 2024年 - 李四"));
        auto label = [&](const char* name) { return main->findChild<QLabel*>(name)->text(); };
        QCOMPARE(label("单位透明标签"), QStringLiteral("甲公司"));
        QCOMPARE(label("年份透明标签"), QStringLiteral("2024"));
        QCOMPARE(label("期间透明标签"), QStringLiteral("3"));
        QCOMPARE(label("操作员透明标签"), QStringLiteral("李四"));
        QCOMPARE(label("操作员权限透明标签"), QStringLiteral("记账"));
        QCOMPARE(label("操作员编号透明标签"), QStringLiteral("002"));
        QCOMPARE(context->login.companyName, QStringLiteral("甲公司"));
        QCOMPARE(context->login.currentPeriod, 3);
        // TAVRIN_SCREENSHOTS=DIR keeps pictures of both windows for a look by eye.
        const QString shots = qEnvironmentVariable("TAVRIN_SCREENSHOTS");
        // Pictures are saved only when TAVRIN_SCREENSHOTS names a folder. The short waits let the
        // window and the 期末 menu paint before they are grabbed.
        if (!shots.isEmpty()) {
            rig.window->grab().save(shots + "/login.png");
            main->resize(1280, 800);
            main->show();
            QTest::qWait(50);
            main->grab().save(shots + "/main.png");
            for (auto* menu : main->findChildren<QMenu*>()) {
                if (menu->objectName() != "期末") continue;
                menu->popup(main->mapToGlobal(QPoint(100, 30)));
                QTest::qWait(50);
                menu->grab().save(shots + "/menu.png");
                menu->hide();
            }
        }
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because this .cpp file declares a
// Q_OBJECT class.
QTEST_MAIN(LoginTest)
#include "LoginTest.moc"
