// Moving a set with a year of books between its file and a database server and back: every table and the
// balance sheet must come out the same, the old place must be kept, and every refusal or failure must leave
// the set working where it was with nothing half-made behind. A backup of a server set is a file set that
// holds the same books.
#include "demo/DemoCompany.h"
#include "shell/MainWindow.h"
#include "shell/MoveSetWindow.h"
#include "statements/StatementEngine.h"
#include "store/Schema.h"
#include "store/ServerAdmin.h"
#include "store/SetMove.h"
#include "store/SetTransfer.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace tavrin;

namespace {

const QString kMovedPattern = QStringLiteral("*.mdb.moved-*");

// Statements the tests run on the server's maintenance side (roles, owners): our own names only.
void admin(const ServerAddress& server, const QString& sql) {
    const QString name = QStringLiteral("set-move-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.database);
        db.setUserName(server.user);
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql)) throw std::runtime_error(q.lastError().text().toStdString());
    }
    QSqlDatabase::removeDatabase(name);
}

// Whether the server refuses `user` with a wrong password (the test cluster trusts every login unless it has
// the password rule for that user).
bool serverChecksPassword(ServerAddress address, const QString& user) {
    address.user = user;
    const QString name = QStringLiteral("set-move-probe");
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setDatabaseName(address.database);
        db.setUserName(address.user);
        db.setPassword(QStringLiteral("certainly-wrong"));
        opened = db.open();
    }
    QSqlDatabase::removeDatabase(name);
    return !opened;
}

// An empty database on the test server, dropped at the end of the test.
struct ServerTarget {
    ServerAddress address;
    explicit ServerTarget(const ServerAddress& server) : address(test::createServerDatabase(server)) {}
    ~ServerTarget() {
        try {
            test::dropServerDatabase(address);
        } catch (const std::exception&) {
        }
    }
    // Our tables in the database (none after a refused or failed move).
    QStringList ourTables() const {
        QStringList found;
        const QString name = QStringLiteral("set-move-tables");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(address.host);
            db.setPort(address.port);
            db.setDatabaseName(address.database);
            db.setUserName(address.user);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("select table_name from information_schema.tables where table_schema='public'"));
                while (q.next()) {
                    const QString t = q.value(0).toString();
                    if (SetTransfer::tablesOf(Database::Kind::AccountSet).contains(t) || t == QLatin1String("tavrin_stamp")) found << t;
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return found;
    }
};

// The demo company's year of books (vouchers, closed months, opening balances, users and rights, assets),
// logged in as the super administrator, in a program folder of its own.
class DemoSession {
public:
    DemoSession()
        : m_home(QStringLiteral("demo"), [](Registry& r) {
              if (!Demo::createDemoCompany(r, 2024, noProgress()).ok) throw std::runtime_error("demo company");
          }) {
        const AccountSetEntry e = *m_home.registry().find(Demo::setName());
        LoginContext login;
        login.accountSetName = e.name;
        login.databaseFile = QStringLiteral("/") + e.databaseName + QStringLiteral(".mdb");
        login.accountSetPath = m_home.registry().accountSetPath(e.databaseName);
        login.startYear = e.startYear;
        login.startPeriod = e.startPeriod;
        login.accountCodeLength = e.codeLength;
        login.companyName = e.companyName;
        login.userNumber = QStringLiteral("001");
        login.userName = QStringLiteral("超级管理员");
        login.userRight = QStringLiteral("审核");
        Database db = Database::open(login.accountSetPath, Database::Kind::AccountSet);
        login.currentPeriod = computeCurrentPeriod(db, e.startPeriod);
        m_ctx = std::make_unique<AppContext>(m_services.services(), m_home.registry(), std::move(db), login);
    }
    AppContext& ctx() { return *m_ctx; }
    Database& db() { return m_ctx->db(); }
    Registry& registry() { return m_home.registry(); }
    RecordingMessages& messages() { return m_services.messages; }
    TestNavigator& navigator() { return m_services.navigator; }
    QString folder() const { return m_home.path(); }
    QString filePath() { return registry().accountSetPath(Demo::databaseName()); }
    AccountSetEntry entry() { return *registry().find(Demo::setName()); }
    QStringList movedFiles() const { return QDir(m_home.path()).entryList({kMovedPattern}, QDir::Files); }

    Outcome toServer(const ServerAddress& target, const QString& password = {}, Progress& progress = noProgress()) {
        return SetMove::moveToServer(registry(), Demo::setName(), db(), m_ctx->login.userNumber, target, password, progress);
    }
    Outcome toFile(Progress& progress = noProgress()) {
        return SetMove::moveToFile(registry(), Demo::setName(), db(), m_ctx->login.userNumber, progress);
    }

private:
    test::TempHome m_home;
    test::TestServices m_services;
    std::unique_ptr<AppContext> m_ctx;
};

// The balance sheet of November (the last closed month) as the user reads it, every cell.
QStringList balanceSheet(Database& db) {
    const auto kind = Statements::Kind::BalanceSheet;
    const Statements::Computed c = Statements::compute(db, kind, 4, 11, Statements::loadLayout(db, kind));
    QStringList cells;
    for (int r = 0; r < c.sheet.rowCount(); ++r)
        for (int col = 0; col < c.sheet.columnCount(); ++col) cells << c.sheet.text(r, col);
    return cells;
}

// Makes every read of 现金流量表 (the last table copied) fail on the server, as a damaged page would.
void breakLastTable(const Database& db) {
    db.execute(QStringLiteral("create function tavrin_unreadable() returns boolean language plpgsql as "
                              "$f$ begin raise exception 'injected fault' using errcode = 'data_corrupted'; end $f$"));
    db.execute(QStringLiteral("alter table 现金流量表 rename to 现金流量表_原"));
    db.execute(QStringLiteral("create view 现金流量表 as select * from 现金流量表_原 where tavrin_unreadable()"));
}

std::optional<ServerAddress> serverOrSkip() { return test::testServer(); }

} // namespace

class SetMoveTest : public QObject {
    Q_OBJECT
private slots:
    void movesOntoTheServerAndBack() {
        const auto server = serverOrSkip();
        if (!server) QSKIP("needs the test PostgreSQL server (runs under the postgres label)");
        DemoSession s;
        ServerTarget target(*server);
        const QString file = s.filePath();
        const QStringList sheet = balanceSheet(s.db());
        QVERIFY(sheet.join(QString()).contains(QLatin1Char('.')));
        QVector<int> steps;
        FunctionProgress progress([&](int p) { steps << p; });

        Outcome o = s.toServer(target.address, QString(), progress);
        QVERIFY2(o.ok, qPrintable(o.text));
        QVERIFY(s.db().isServer());
        QCOMPARE(s.db().server(), target.address);
        QCOMPARE(s.entry().server, target.address);
        // The old file is kept under a new name that the message tells; nothing answers to the old one.
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-inuse")));
        QCOMPARE(s.movedFiles().size(), 1);
        const QString kept = s.folder() + QLatin1Char('/') + s.movedFiles().first();
        QVERIFY2(o.text.contains(QDir::toNativeSeparators(kept)), qPrintable(o.text));
        {
            Database old = Database::open(kept, Database::Kind::AccountSet);
            QCOMPARE(SetTransfer::differingTables(old, s.db()), QStringList());
        }
        QCOMPARE(balanceSheet(s.db()), sheet);
        QVERIFY(s.db().scalar(QStringLiteral("select count(*) from 凭证")).toInt() > 100);
        // Progress went forward only and reached the end before the bar was cleared.
        QVERIFY(steps.contains(100));
        const int end = int(steps.lastIndexOf(100));
        for (int i = 1; i <= end; ++i) QVERIFY2(steps[i] >= steps[i - 1], "progress went back");

        // A voucher line saved on the server travels back with the rest.
        s.db().execute(QStringLiteral("update 凭证 set 凭证摘要=? where 凭证编号=1 and 入账日期 like '2024-12-%'"), {QStringLiteral("服务器上改的摘要")});
        o = s.toFile();
        QVERIFY2(o.ok, qPrintable(o.text));
        QVERIFY(o.text.contains(target.address.display()));
        QVERIFY(!s.db().isServer());
        QCOMPARE(s.db().path(), file);
        QVERIFY(!s.entry().onServer());
        QCOMPARE(s.db().scalar(QStringLiteral("select count(*) from 凭证 where 凭证摘要=?"), {QStringLiteral("服务器上改的摘要")}).toInt() > 0,
                 true);
        QCOMPARE(balanceSheet(s.db()), sheet);
        // The server's database is left as it was.
        Database left = Database::openServer(target.address, QString(), Database::Kind::AccountSet);
        QCOMPARE(SetTransfer::differingTables(left, s.db()), QStringList());
    }

    // A database that is not there yet is created, as 创建账套 creates it.
    void moveCreatesTheMissingDatabase() {
        const auto server = serverOrSkip();
        if (!server) QSKIP("needs the test PostgreSQL server (runs under the postgres label)");
        DemoSession s;
        ServerTarget target(*server);
        test::dropServerDatabase(target.address);
        QCOMPARE(ServerAdmin::stateOf(target.address, {}), ServerAdmin::State::NoDatabase);
        const Outcome o = s.toServer(target.address);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(ServerAdmin::stateOf(target.address, {}), ServerAdmin::State::HoldsSet);
        QVERIFY(s.db().isServer());
    }

    // A move killed before its copy was compared left a database that no machine may take for a set (it
    // once held a whole stamped copy that another machine registered); the next try recognises it as a half
    // copy, clears it and moves.
    void halfCopyIsNoSetAndARetryClearsIt() {
        const auto server = serverOrSkip();
        if (!server) QSKIP("needs the test PostgreSQL server (runs under the postgres label)");
        DemoSession s;
        ServerTarget target(*server);
        {
            Database half = Database::createServer(target.address, {}, Database::Kind::AccountSet, s.filePath());
            SetTransfer::copyTables(Database::open(Registry::templatePath(s.folder()), Database::Kind::AccountSet), half);
        }
        QCOMPARE(ServerAdmin::stateOf(target.address, {}), ServerAdmin::State::HalfMade);
        test::TempHome other;
        QVERIFY_THROWS_EXCEPTION(DbError, other.registry().registerServerSet({"偷", "", "公司", "1", "2024", "4"}, target.address, {}));
        QVERIFY(other.registry().setNames().isEmpty());
        const Outcome o = s.toServer(target.address);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(ServerAdmin::stateOf(target.address, {}), ServerAdmin::State::HoldsSet);
    }

    // Killed after the registry row was switched but before the copy was stamped: the next opening of the set
    // sets the old file aside and stamps the compared copy; another set's move cannot clear that copy.
    void moveStoppedAfterTheSwitchIsFinishedAtNextOpening() {
        const auto server = serverOrSkip();
        if (!server) QSKIP("needs the test PostgreSQL server (runs under the postgres label)");
        DemoSession s;
        ServerTarget target(*server);
        {
            Database copy = Database::createServer(target.address, {}, Database::Kind::AccountSet, s.filePath());
            SetTransfer::copyTables(s.db(), copy);
            Schema::markCompared(copy);
        }
        s.registry().setServer(Demo::setName(), target.address);
        s.db().close();
        QVERIFY_THROWS_EXCEPTION(DbError, Database::createServer(target.address, {}, Database::Kind::AccountSet, "/elsewhere/b.mdb"));
        Database opened = s.registry().openSet(s.entry());
        QVERIFY(opened.isServer());
        QVERIFY(!QFileInfo::exists(s.filePath()));
        QCOMPARE(s.movedFiles().size(), 1);
        QCOMPARE(ServerAdmin::stateOf(target.address, {}), ServerAdmin::State::HoldsSet);
        QVERIFY(opened.scalar(QStringLiteral("select count(*) from 凭证")).toInt() > 100);
    }

    void refusalsKeepTheSetWhereItIs_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("needsServer");
        QTest::newRow("no right") << "no right" << "权限不够" << false;
        QTest::newRow("set open elsewhere") << "in use" << "账套正在被其他用户使用" << false;
        QTest::newRow("address incomplete") << "no address" << "请填写数据库服务器" << false;
        QTest::newRow("target holds a set") << "holds a set" << "已经存有账套" << true;
        QTest::newRow("target holds one of our tables") << "holds a table" << "已有表 凭证" << true;
        QTest::newRow("wrong password") << "wrong password" << "密码错误" << true;
        QTest::newRow("copy fails half-way") << "copy fails" << "" << true;
    }
    void refusalsKeepTheSetWhereItIs() {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        QFETCH(bool, needsServer);
        const auto server = serverOrSkip();
        if (needsServer && !server) QSKIP("needs the test PostgreSQL server (runs under the postgres label)");
        DemoSession s;
        std::unique_ptr<ServerTarget> target;
        // Without a server the refusals come before any connection is tried.
        ServerAddress address = ServerAddress::fromText(QStringLiteral("host=127.0.0.1;port=1;dbname=none;user=none"));
        if (server) {
            target = std::make_unique<ServerTarget>(*server);
            address = target->address;
        }
        QString password;
        std::optional<Database> other;
        if (situation == QLatin1String("no right")) {
            const auto users = Demo::users();
            const auto poster = std::find_if(users.begin(), users.end(), [](const Demo::DemoUser& u) { return u.right == QStringLiteral("记账"); });
            QVERIFY(poster != users.end());
            s.ctx().login.userNumber = poster->number;
        } else if (situation == QLatin1String("in use")) {
            other.emplace(Database::open(s.filePath(), Database::Kind::AccountSet));
        } else if (situation == QLatin1String("no address")) {
            address.database.clear();
        } else if (situation == QLatin1String("holds a set")) {
            Database::createServer(address, QString(), Database::Kind::AccountSet);
        } else if (situation == QLatin1String("holds a table")) {
            admin(address, QStringLiteral("create table 凭证 (说明 text)"));
        } else if (situation == QLatin1String("wrong password")) {
            admin(*server, QStringLiteral("do $$ begin if not exists (select 1 from pg_roles where rolname='tavrin_password') then "
                                          "create role tavrin_password login password 'richtig'; end if; end $$"));
            if (!serverChecksPassword(address, QStringLiteral("tavrin_password")))
                QSKIP("this test cluster lets every login in without a password");
            admin(*server, QStringLiteral("alter database %1 owner to tavrin_password").arg(address.database));
            address.user = QStringLiteral("tavrin_password");
            password = QStringLiteral("falsch");
        } else if (situation == QLatin1String("copy fails")) {
            // The copy is made inside the server database, so the fault is armed there: the lines' table,
            // as soon as the move creates it, refuses every row.
            admin(address, QStringLiteral(
                               "create function tavrin_refuse() returns trigger language plpgsql as $f$ begin raise exception "
                               "'injected fault' using errcode = 'disk_full'; end $f$;"
                               "create function tavrin_arm() returns event_trigger language plpgsql as $f$ begin "
                               "if to_regclass('凭证') is not null and not exists (select 1 from pg_trigger where tgname='tavrin_refuse') "
                               "then create trigger tavrin_refuse before insert on 凭证 for each row execute function tavrin_refuse(); "
                               "end if; end $f$;"
                               "create event trigger tavrin_arm on ddl_command_end execute function tavrin_arm()"));
            message = QStringLiteral("服务器磁盘已满");
        }
        const QStringList tablesBefore = server ? target->ourTables() : QStringList();

        const Outcome o = s.toServer(address, password);
        QVERIFY(!o.ok);
        QVERIFY2(o.text.contains(message), qPrintable(o.text));
        // Nothing switched, the file in place and open again, nothing left on the server.
        QVERIFY(!s.entry().onServer());
        QVERIFY(!s.db().isServer());
        QVERIFY(s.db().isOpen());
        QCOMPARE(s.db().path(), s.filePath());
        QVERIFY(s.db().scalar(QStringLiteral("select count(*) from 凭证")).toInt() > 100);
        QVERIFY(s.movedFiles().isEmpty());
        if (server) QCOMPARE(target->ourTables(), tablesBefore);
    }

    void movingBackIsRefusedWhileOthersWork_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("another copy is connected") << "connected" << "账套正在被其他用户使用";
        QTest::newRow("the file exists") << "file exists" << "已经存在";
        QTest::newRow("no right") << "no right" << "权限不够";
        QTest::newRow("copy fails half-way") << "copy fails" << "数据库服务器上的数据已损坏";
    }
    void movingBackIsRefusedWhileOthersWork() {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        const auto server = serverOrSkip();
        if (!server) QSKIP("needs the test PostgreSQL server (runs under the postgres label)");
        DemoSession s;
        ServerTarget target(*server);
        QVERIFY(s.toServer(target.address).ok);
        const QString file = s.filePath();
        std::optional<Database> other;
        if (situation == QLatin1String("connected")) {
            other.emplace(s.db().openAgain());
        } else if (situation == QLatin1String("file exists")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("someone's file");
        } else if (situation == QLatin1String("no right")) {
            s.ctx().login.userNumber = QStringLiteral("999");
        } else if (situation == QLatin1String("copy fails")) {
            breakLastTable(s.db());
        }
        const Outcome o = s.toFile();
        QVERIFY(!o.ok);
        QVERIFY2(o.text.contains(message), qPrintable(o.text));
        QVERIFY(s.entry().onServer());
        QVERIFY(s.db().isServer());
        QVERIFY(s.db().scalar(QStringLiteral("select count(*) from 凭证")).toInt() > 100);
        // No file of the move is left in the program folder (the one someone else put there is untouched).
        QStringList left = QDir(s.folder()).entryList({Demo::databaseName() + QStringLiteral(".mdb*")}, QDir::Files);
        for (const QString& kept : s.movedFiles()) left.removeOne(kept);
        QCOMPARE(left, situation == QLatin1String("file exists") ? QStringList{Demo::databaseName() + QStringLiteral(".mdb")}
                                                                 : QStringList());
    }

    void backupOfAServerSetIsAFileSet() {
        const auto server = serverOrSkip();
        if (!server) QSKIP("needs the test PostgreSQL server (runs under the postgres label)");
        DemoSession s;
        ServerTarget target(*server);
        QVERIFY(s.toServer(target.address).ok);
        QTemporaryDir backups;
        const QStringList folders = {backups.filePath("a/mybake"), backups.filePath("b/mybake")};
        const Outcome o = s.registry().backup(s.db(), s.ctx().login.databaseFile, folders);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.text, QStringLiteral("备份数据成功"));
        QCOMPARE(o.title, QStringLiteral("^_^"));
        for (const QString& folder : folders) {
            Database copy = Database::open(folder + s.ctx().login.databaseFile, Database::Kind::AccountSet);
            QVERIFY(!copy.isServer());
            QCOMPARE(SetTransfer::differingTables(copy, s.db()), QStringList());
            QCOMPARE(balanceSheet(copy), balanceSheet(s.db()));
            Database reg = Database::open(folder + QStringLiteral("/index.mdb"), Database::Kind::Registry);
            QCOMPARE(reg.scalar(QStringLiteral("select 服务器 from 账套")).toString(), target.address.toText());
        }

        // A copy that fails on the way replaces nothing and leaves no partial file.
        QFile older(folders[0] + s.ctx().login.databaseFile);
        QVERIFY(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
        older.write("an older backup");
        older.close();
        breakLastTable(s.db());
        const Outcome failed = s.registry().backup(s.db(), s.ctx().login.databaseFile, {folders[0]});
        QVERIFY(!failed.ok);
        QVERIFY2(failed.text.contains(QStringLiteral("已损坏")), qPrintable(failed.text));
        // (The lock files of the copies opened above mean nothing once they are closed.)
        const QStringList files = QDir(folders[0]).entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("\\.mdb$")));
        QVERIFY2(files == QStringList({Demo::databaseName() + QStringLiteral(".mdb"), QStringLiteral("index.mdb")}), qPrintable(files.join(' ')));
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("an older backup"));
        older.close();

        // A server gone half-way is told as such, not as a file that could not be written.
        admin(*server, QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname='%1'").arg(target.address.database));
        const Outcome lost = s.registry().backup(s.db(), s.ctx().login.databaseFile, {folders[0]});
        QVERIFY(!lost.ok);
        QVERIFY2(!lost.text.contains(QStringLiteral("无法写入文件")), qPrintable(lost.text));
        QVERIFY2(lost.text.contains(QStringLiteral("服务器")), qPrintable(lost.text));
        QCOMPARE(QDir(folders[0]).entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("\\.mdb$"))), files);
    }

    // The menu command, driven as a user: the caption tells the way, the window takes the address and the
    // password, the main window afterwards shows the set on the server and offers the way back.
    void menuCommandMovesTheLoggedInSet() {
        const auto server = serverOrSkip();
        DemoSession s;
        TaskRegistry tasks;
        MainWindow w(s.ctx(), tasks);
        QAction* move = w.action(SetMove::kToServerCaption);
        QVERIFY(move);
        QCOMPARE(move->text(), withAccessKey(SetMove::kToServerCaption, QLatin1Char('M')));

        // Without the top right nothing opens.
        s.ctx().login.userNumber = QStringLiteral("999");
        move->trigger();
        QCOMPARE(s.messages().lastText(), QStringLiteral("权限不够"));
        QVERIFY(s.navigator().openedNames().isEmpty());
        s.ctx().login.userNumber = QStringLiteral("001");

        if (!server) QSKIP("the move itself needs the test PostgreSQL server (runs under the postgres label)");
        ServerTarget target(*server);
        s.navigator().onNextOpen([&](QDialog& d) {
            const auto type = [&](const char* name, const QString& text) {
                auto* edit = d.findChild<QLineEdit*>(QString::fromUtf8(name));
                edit->setFocus();
                edit->setText(text);
            };
            type("主机编辑框", target.address.host);
            type("端口编辑框", QString::number(target.address.port));
            type("数据库编辑框", target.address.database);
            type("用户编辑框", target.address.user);
            auto* password = d.findChild<QLineEdit*>(QStringLiteral("密码编辑框"));
            if (password->echoMode() != QLineEdit::Password) return -1;
            // Enter in a field presses no button.
            const auto shownBefore = s.messages().shown().size();
            QTest::keyClick(password, Qt::Key_Return);
            if (s.messages().shown().size() != shownBefore || !d.isVisible()) return -2;
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("移动按钮")), Qt::LeftButton);
            return d.result();
        });
        move->trigger();
        QVERIFY2(s.messages().lastText().startsWith(QStringLiteral("账套已移到数据库服务器")), qPrintable(s.messages().lastText()));
        QCOMPARE(s.navigator().openedNames(), QStringList{QStringLiteral("移到数据库服务器")});
        QVERIFY(s.db().isServer());
        QCOMPARE(s.ctx().login.server, target.address);
        QCOMPARE(s.ctx().login.accountSetPath, target.address.display());
        QCOMPARE(move->text(), withAccessKey(SetMove::kToFileCaption, QLatin1Char('M')));

        // And back, after the question.
        s.messages().answerNext(true);
        w.action(SetMove::kToFileCaption)->trigger();
        QVERIFY2(s.messages().lastText().startsWith(QStringLiteral("账套已移回本机文件")), qPrintable(s.messages().lastText()));
        QVERIFY(!s.db().isServer());
        QVERIFY(!s.ctx().login.server.isValid());
        QCOMPARE(s.ctx().login.accountSetPath, s.filePath());
        QCOMPARE(move->text(), withAccessKey(SetMove::kToServerCaption, QLatin1Char('M')));
    }
};

QTEST_MAIN(SetMoveTest)
#include "SetMoveTest.moc"
