// The windows of sets kept on a database server: 创建账套 with the server choice, the password prompt, and
// logging in to a server set. Cases that need the test server skip without it (they run as the _pg test).
#include "shell/LoginWindow.h"
#include "shell/LoginContext.h"
#include "shell/RegistryWindows.h"
#include "shell/ServerPasswordDialog.h"
#include "store/ServerAdmin.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tavrin;

namespace {

// Chinese text arrives from an input method as a commit string.
void typeText(QWidget* w, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(w, &e);
}

QWidget* focused(QWidget* window) { return window->focusWidget(); }

// Drops the database when the test ends, however it ends.
struct DropAtEnd {
    ServerAddress address;
    ~DropAtEnd() {
        if (!address.isValid()) return;
        try {
            test::dropServerDatabase(address);
        } catch (const std::exception&) {
        }
    }
};

QString uniqueName(const QString& tag) {
    static int counter = 0;
    return QStringLiteral("%1_%2_%3").arg(tag).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Fills 创建账套 the way a bookkeeper does: Chinese names through the input method, the rest typed, Tab from
// field to field, the place chosen with the arrow key, 创建 pressed with the space bar.
void fillByKeys(CreateAccountSetWindow& w, const QString& setName, const QString& database, const ServerAddress& server) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* name = w.findChild<QLineEdit*>("账套编辑框");
    name->setFocus();
    typeText(focused(&w), setName);
    QTest::keyClick(focused(&w), Qt::Key_Tab);
    QCOMPARE(focused(&w)->objectName(), QStringLiteral("数据库编辑框"));
    QTest::keyClicks(focused(&w), database);
    QTest::keyClick(focused(&w), Qt::Key_Tab);
    typeText(focused(&w), QStringLiteral("华新商贸有限公司"));
    auto* onFile = w.findChild<QRadioButton*>("本机文件按钮");
    auto* box = w.findChild<QGroupBox*>("服务器框");
    QVERIFY(onFile->isChecked());
    QVERIFY(!box->isEnabled());
    onFile->setFocus();
    QTest::keyClick(onFile, Qt::Key_Right);
    QVERIFY(w.findChild<QRadioButton*>("数据库服务器按钮")->isChecked());
    QVERIFY(box->isEnabled());
    // The server's database follows 数据库 as typed.
    QCOMPARE(w.findChild<QLineEdit*>("服务器数据库编辑框")->text(), database);
    const auto retype = [&](const char* field, const QString& text) {
        auto* edit = w.findChild<QLineEdit*>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    };
    retype("主机编辑框", server.host);
    retype("端口编辑框", QString::number(server.port));
    retype("用户编辑框", server.user);
    auto* create = w.findChild<QPushButton*>("创建按钮");
    create->setFocus();
    QTest::keyClick(create, Qt::Key_Space);
}

// The password prompt, answered with keys: the typed text then Enter, or Esc.
TestNavigator::Driver answerPassword(const QString& typed, bool* asked = nullptr) {
    return [typed, asked](QDialog& d) {
        if (asked) *asked = true;
        auto* edit = d.findChild<QLineEdit*>("密码编辑框");
        if (!edit || edit->echoMode() != QLineEdit::Password || d.focusWidget() != edit) return int(QDialog::Rejected);
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        return d.result();
    };
}

TestNavigator::Driver cancelPassword() {
    return [](QDialog& d) {
        QTest::keyClick(d.focusWidget(), Qt::Key_Escape);
        return d.result();
    };
}

} // namespace

class ServerSetWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // The prompt asks while the server refuses, hands over what was typed, and Esc gives up cleanly.
    void passwordAskedUntilAccepted() {
        test::TestServices s;
        ServerAddress a;
        a.host = "db.example";
        a.database = "books";
        a.user = "clerk";
        QStringList tried;
        const auto open = [&](const QString& pw) {
            tried << pw;
            if (pw != "秘密" && pw != "right") throw DbError("无法登录数据库服务器：密码错误或未提供密码", DbError::Cause::Password);
        };
        QString password;
        s.navigator.onNextOpen(answerPassword("wrong"));
        s.navigator.onNextOpen(answerPassword("right"));
        QVERIFY(withServerPassword(s.navigator, nullptr, a, password, open));
        QCOMPARE(tried, QStringList({"", "wrong", "right"}));
        QCOMPARE(password, QStringLiteral("right"));
        QCOMPARE(s.navigator.openedNames(), QStringList({"服务器密码", "服务器密码"}));

        // Cancelled: false, and nothing else tried.
        tried.clear();
        QString none;
        s.navigator.onNextOpen(cancelPassword());
        QVERIFY(!withServerPassword(s.navigator, nullptr, a, none, open));
        QCOMPARE(tried, QStringList({""}));

        // Any other failure is not a password question.
        QString p;
        QVERIFY_THROWS_EXCEPTION(DbError, withServerPassword(s.navigator, nullptr, a, p, [](const QString&) {
            throw DbError("无法连接", DbError::Cause::CannotOpen);
        }));
    }

    // Keys only: the set is made on the server, the password prompt answered empty (the password file).
    void createOnServerByKeys() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        test::TempHome home;
        test::TestServices s;
        const QString database = uniqueName("win");
        ServerAddress a = *server;
        a.database = database;
        DropAtEnd drop{a};
        bool asked = false;
        s.navigator.onNextOpen(answerPassword("", &asked));
        CreateAccountSetWindow w(home.registry(), s.messages, s.navigator);
        fillByKeys(w, QStringLiteral("华新商贸"), database, *server);
        QVERIFY(asked);
        QCOMPARE(s.messages.texts(), QStringList({"账套创建完毕"}));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        const auto e = home.registry().find("华新商贸");
        QVERIFY(e && e->onServer());
        QCOMPARE(e->server, a);
        QCOMPARE(e->companyName, QStringLiteral("华新商贸有限公司"));
        QCOMPARE(ServerAdmin::stateOf(a, {}), ServerAdmin::State::HoldsSet);

        // A second machine typing the same: asked whether to list the existing set, and it is listed.
        test::TempHome second;
        test::TestServices s2;
        s2.navigator.onNextOpen(answerPassword(""));
        CreateAccountSetWindow w2(second.registry(), s2.messages, s2.navigator);
        fillByKeys(w2, QStringLiteral("华新商贸"), database, *server);
        QCOMPARE(s2.messages.shown().size(), 2);
        QVERIFY(s2.messages.shown()[0].text.contains("已经存有账套"));
        QCOMPARE(s2.messages.shown()[1].text, QStringLiteral("账套登记完毕"));
        QCOMPARE(second.registry().find("华新商贸")->server, a);
    }

    // A machine joining a set on the server works in the set's year with its code length, whatever was typed
    // (a joiner typing 2025 and 4 stored its vouchers in the 2025 books of a 2026 set); the window shows the
    // set's own settings read-only.
    void joiningTakesTheSetsOwnSettings() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        ServerAddress a = *server;
        a.database = uniqueName("join");
        DropAtEnd drop{a};
        test::TempHome first;
        QVERIFY(first.registry().createServerSet({"共享账套", "", "华新商贸有限公司", "3", "2026", "6"}, a, {}).ok);

        test::TempHome second;
        test::TestServices s;
        s.navigator.onNextOpen(answerPassword(""));
        CreateAccountSetWindow w(second.registry(), s.messages, s.navigator);
        auto* year = w.findChild<QLineEdit*>("启用年份编辑框");
        auto* length = w.findChild<QComboBox*>("科目长度组合框");
        year->setText("2025");
        length->setCurrentText("4");
        fillByKeys(w, QStringLiteral("共享账套"), a.database, *server);
        QCOMPARE(s.messages.texts().size(), 2);
        QVERIFY(s.messages.texts()[0].contains("启用期间：2026年3月"));
        QCOMPARE(s.messages.texts()[1], QStringLiteral("账套登记完毕"));
        const auto e = second.registry().find("共享账套");
        QVERIFY(e);
        QCOMPARE(e->startYear, 2026);
        QCOMPARE(e->startPeriod, 3);
        QCOMPARE(e->codeLength, 6);
        QCOMPARE(e->companyName, QStringLiteral("华新商贸有限公司"));
        QCOMPARE(year->text(), QStringLiteral("2026"));
        QVERIFY(year->isReadOnly());
        QVERIFY(w.findChild<QLineEdit*>("单位编辑框")->isReadOnly());
        QCOMPARE(length->currentText(), QStringLiteral("6"));
        QVERIFY(!length->isEnabled());
    }

    // A set made before sets kept their settings takes the typed ones only when its vouchers agree with the
    // year, and keeps them for the next machine.
    void joiningAnOlderSetChecksTheYear() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        ServerAddress a = *server;
        a.database = uniqueName("older");
        DropAtEnd drop{a};
        test::TempHome first;
        QVERIFY(first.registry().createServerSet({"旧账套", "", "甲公司", "1", "2026", "4"}, a, {}).ok);
        {
            Database set = first.registry().openSet(*first.registry().find("旧账套"));
            set.execute("delete from 账套信息");
            set.execute("insert into 凭证 (凭证编号, 入账日期, 科目编码, 借方金额) values (1, '2026-03-01', '1001', 5)");
        }
        test::TempHome second;
        Outcome o = second.registry().registerServerSet({"旧账套", "", "甲公司", "1", "2025", "4"}, a, {});
        QVERIFY(!o.ok);
        QVERIFY2(o.text.contains("2026"), qPrintable(o.text));
        QVERIFY(second.registry().setNames().isEmpty());
        QVERIFY(second.registry().registerServerSet({"旧账套", "", "甲公司", "1", "2026", "4"}, a, {}).ok);
        test::TempHome third;
        QVERIFY(third.registry().registerServerSet({"旧账套", "", "", "", "", ""}, a, {}).ok);
        QCOMPARE(third.registry().find("旧账套")->startYear, 2026);
    }

    // Esc on the password prompt creates nothing; a bad field is refused before anything is asked.
    void createOnServerCancelledOrRefused() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        test::TempHome home;
        test::TestServices s;
        ServerAddress a = *server;
        a.database = uniqueName("esc");
        DropAtEnd drop{a};
        s.navigator.onNextOpen(cancelPassword());
        CreateAccountSetWindow w(home.registry(), s.messages, s.navigator);
        fillByKeys(w, QStringLiteral("甲"), a.database, *server);
        QVERIFY(s.messages.shown().isEmpty());
        QVERIFY(w.isVisible());
        QVERIFY(home.registry().setNames().isEmpty());
        QCOMPARE(ServerAdmin::stateOf(a, {}), ServerAdmin::State::NoDatabase);

        auto* host = w.findChild<QLineEdit*>("主机编辑框");
        host->clear();
        w.findChild<QPushButton*>("创建按钮")->click();
        QCOMPARE(s.messages.texts(), QStringList({"未添全"}));
        QCOMPARE(s.navigator.openedNames(), QStringList({"服务器密码"}));
    }

    // Logging in to a server set: the users are the server set's, the context tells where the set lives, and
    // the main window's connection opens through the same function.
    void loginToServerSet() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        test::TempHome home;
        ServerAddress a = *server;
        a.database = uniqueName("login");
        DropAtEnd drop{a};
        QVERIFY(home.registry().createServerSet({"服务器账套", "", "乙公司", "2", "2025", "4"}, a, {}).ok);
        home.registry().openSet(*home.registry().find("服务器账套")).execute("update 用户 set 用户='王会计'");
        test::TestServices s;
        LoginWindow login(s.services(), home.registry());
        auto* sets = qobject_cast<DropDownList*>(login.findChild<QComboBox*>("账套组合框"));
        auto* users = qobject_cast<DropDownList*>(login.findChild<QComboBox*>("用户组合框"));
        sets->refill();
        sets->setCurrentIndex(sets->findText("服务器账套"));
        emit sets->textActivated("服务器账套");
        users->refill();
        QCOMPARE(users->count(), 1);
        QCOMPARE(users->itemText(0), QStringLiteral("王会计"));
        users->setCurrentIndex(0);
        QSignalSpy spy(&login, &LoginWindow::loggedIn);
        login.findChild<QPushButton*>("登录按钮")->click();
        QCOMPARE(spy.count(), 1);
        const auto ctx = spy.at(0).at(0).value<LoginContext>();
        QCOMPARE(ctx.server, a);
        QCOMPARE(ctx.accountSetPath, a.display());
        QCOMPARE(ctx.databaseFile, "/" + a.database + ".mdb");
        QCOMPARE(ctx.startPeriod, 2);
        QVERIFY(ctx.serverPassword.isEmpty());
        QVERIFY(s.messages.shown().isEmpty());
        QVERIFY(s.navigator.openedNames().isEmpty()); // the password file (here: trust) sufficed
        Database db = openLoggedInSet(ctx);
        QVERIFY(db.isServer());
        QCOMPARE(db.scalar("select 用户 from 用户").toString(), QStringLiteral("王会计"));
    }

    // On a server that wants a password (the test cluster asks one of role tavrin_pw): login asks for it
    // until it is right, keeps it for the session's connections, and 删除账套 asks for it too.
    void loginAsksTheServerPassword() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        ServerAddress maintenance = *server;
        maintenance.database = "postgres";
        Database admin = Database::connectServer(maintenance, {});
        admin.execute("DO $$ begin if not exists (select from pg_roles where rolname='tavrin_pw') then "
                      "create role tavrin_pw login createdb password 'geheim'; end if; end $$");
        ServerAddress a = *server;
        a.user = "tavrin_pw";
        a.database = "postgres";
        try {
            Database::connectServer(a, {});
            QSKIP("this server lets tavrin_pw in without a password");
        } catch (const DbError& e) {
            QCOMPARE(e.cause(), DbError::Cause::Password);
        }
        a.database = uniqueName("pw");
        DropAtEnd drop{[&] { ServerAddress d = a; d.user = server->user; return d; }()};
        test::TempHome home;
        QVERIFY(home.registry().createServerSet({"密码账套", "", "丙公司", "1", "2025", "4"}, a, "geheim").ok);

        test::TestServices s;
        LoginWindow login(s.services(), home.registry());
        auto* sets = qobject_cast<DropDownList*>(login.findChild<QComboBox*>("账套组合框"));
        auto* users = qobject_cast<DropDownList*>(login.findChild<QComboBox*>("用户组合框"));
        sets->refill();
        sets->setCurrentIndex(sets->findText("密码账套"));
        emit sets->textActivated("密码账套");
        // Cancelled: no users, no error box.
        s.navigator.onNextOpen(cancelPassword());
        users->refill();
        QCOMPARE(users->count(), 0);
        QVERIFY(s.messages.shown().isEmpty());
        // A wrong password is asked again; the right one fills the list.
        s.navigator.onNextOpen(answerPassword("falsch"));
        s.navigator.onNextOpen(answerPassword("geheim"));
        users->refill();
        QCOMPARE(users->count(), 1);
        QCOMPARE(s.navigator.openedNames().size(), 3);
        users->setCurrentIndex(0);
        QSignalSpy spy(&login, &LoginWindow::loggedIn);
        login.findChild<QPushButton*>("登录按钮")->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(s.navigator.openedNames().size(), 3); // the password of this session is not asked again
        const auto ctx = spy.at(0).at(0).value<LoginContext>();
        QCOMPARE(ctx.serverPassword, QStringLiteral("geheim"));
        QVERIFY(!ctx.accountSetPath.contains("geheim"));
        QCOMPARE(openLoggedInSet(ctx).scalar("select count(*) from 科目").toInt(), 66);
        // Nothing of the password reaches the registry.
        const QVector<DbRow> rows = home.registry().database().query("select * from 账套");
        for (const DbRow& r : rows)
            for (int i = 0; i < r.size(); ++i) QVERIFY(!r.text(i).contains("geheim"));

        // 删除账套 asks for the server password as well.
        DeleteAccountSetWindow del(home.registry(), s.messages, s.navigator);
        auto* list = qobject_cast<DropDownList*>(del.findChild<QComboBox*>("账套组合框"));
        list->refill();
        list->setCurrentIndex(list->findText("密码账套"));
        s.navigator.onNextOpen(answerPassword("geheim"));
        del.findChild<QPushButton*>("删除按钮")->click();
        QCOMPARE(s.messages.lastText(), QStringLiteral("删除账套成功"));
        QVERIFY(home.registry().setNames().isEmpty());
        ServerAddress check = a;
        check.user = server->user;
        QCOMPARE(ServerAdmin::stateOf(check, {}), ServerAdmin::State::NoDatabase);
    }
};

QTEST_MAIN(ServerSetWindowsTest)
#include "ServerSetWindowsTest.moc"
