/*
 * Checks the registry of account sets from outside: creating local sets from trimmed input,
 * refusing bad or duplicate names without touching any file, two registries racing on one set,
 * clearing a killed creation at the next start, password-guarded deletion, company renames,
 * backups into several folders, server sets made in a new or empty database or registered from a
 * second home, and the current period computed from closing rows. Each slot builds its own
 * TempHome, so no registry state passes between slots. Server slots skip when test::testServer()
 * gives nothing, and each database they make is dropped by a DropAtEnd.
 */
#include "store/Registry.h"
#include "store/ServerAdmin.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QDir>
#include <QFile>
#include <QtTest>
#include <atomic>
#include <thread>
#include <unistd.h>

using namespace tavrin;

namespace {
// Fields go in the order name, database, company, start period, start year, code length (see
// createTrimsAndRegisters), so every set made here starts in period 1 of 2024 with code length 4.
NewAccountSet input(const QString& name, const QString& db, const QString& company = "公司") {
    return {name, db, company, "1", "2024", "4"};
}

// A database name on the test server that no other test uses; Chinese, as a bookkeeper would type it.
ServerAddress freshAddress(const ServerAddress& server, const QString& tag) {
    // The counter keeps two calls with the same tag in one run apart, and the process id keeps
    // parallel test runs apart: tag "新", pid 4242, first call gives "账套新_4242_1".
    static int counter = 0;
    ServerAddress a = server;
    a.database = QStringLiteral("账套%1_%2_%3").arg(tag).arg(QCoreApplication::applicationPid()).arg(++counter);
    return a;
}

// Drops the database when the test ends, however it ends.
struct DropAtEnd {
    // The database to drop; the test must declare this right after it has the address, so that a
    // failing QVERIFY, which returns from the slot, still runs the destructor.
    ServerAddress address;
    // Connects to the "postgres" maintenance database, because a database cannot be dropped from a
    // session inside it. WITH (FORCE) also ends any session the test left open.
    ~DropAtEnd() {
        try {
            ServerAddress m = address;
            // m is a copy, so address keeps its own database name for the DROP below.
            Database maint = Database::connectServer([&] { m.database = "postgres"; return m; }(), {});
            QString name = address.database;
            // The name is quoted as an identifier, and an embedded double quote is doubled, so a
            // name such as a"b becomes "a""b". replace() changes the local copy only.
            maint.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name.replace('"', "\"\"")));
        } catch (const std::exception&) {
        }
    }
};

// Asks with an empty password, which is how every server slot here connects.
ServerAdmin::State stateOf(const ServerAddress& a) { return ServerAdmin::stateOf(a, {}); }
} // namespace

// Each slot is independent. A slot that needs the PostgreSQL test server skips itself when none is
// configured.
class RegistryTest : public QObject {
    Q_OBJECT
private slots:
    void createTrimsAndRegisters() {
        test::TempHome home;
        // Every field carries spaces. The test below shows that all six are trimmed and the three
        // numbers parsed: " 3 " becomes startPeriod, " 2025 " startYear and " 5 " codeLength.
        const Outcome o = home.registry().createSet({"  甲账套 ", " abc ", " 甲公司 ", " 3 ", " 2025 ", " 5 "});
        QVERIFY2(o.ok, qPrintable(o.text));
        // "^_^" is the title of a successful creation.
        QCOMPARE(o.text, QStringLiteral("账套创建完毕"));
        QCOMPARE(o.title, QStringLiteral("^_^"));
        QVERIFY(QFileInfo::exists(home.path() + "/abc.mdb"));
        // The file takes the trimmed database name; a name kept with its space would have made
        // "abc .mdb".
        QVERIFY(!QFileInfo::exists(home.path() + "/abc .mdb"));
        const auto e = home.registry().find("甲账套");
        QVERIFY(e.has_value());
        QCOMPARE(e->databaseName, QStringLiteral("abc"));
        QCOMPARE(e->companyName, QStringLiteral("甲公司"));
        QCOMPARE(e->startYear, 2025);
        QCOMPARE(e->startPeriod, 3);
        QCOMPARE(e->codeLength, 5);
        Database set = Database::open(home.path() + "/abc.mdb", Database::Kind::AccountSet);
        // 66 accounts is what the template gives a new set; later slots count against the same
        // number.
        QCOMPARE(set.scalar("select count(*) from 科目").toInt(), 66);
        QCOMPARE(home.registry().setNames(), QStringList({"甲账套"}));
    }

    // Two copies of the program creating the same set at once: one set, one registry row, one file that
    // opens, and no file of the other left behind (they once shared one temporary name and both wrote a row).
    void twoCopiesCreateTheSameSet() {
        test::TempHome home;
        // A race may not show in one try, so six rounds, each with its own set and file names,
        // give it more chances.
        for (int round = 0; round < 6; ++round) {
            const QString name = QStringLiteral("同%1").arg(round);
            const QString file = QStringLiteral("same%1").arg(round);
            // A spin barrier: each thread opens its own Registry (its own connection, as a second
            // program copy would have), then waits until both are ready, so the two createSet
            // calls start together.
            std::atomic<int> ready{0};
            QVector<Outcome> outcomes(2);
            auto create = [&](int i) {
                try {
                    Registry reg = Registry::open(home.path());
                    ++ready;
                    while (ready < 2) std::this_thread::yield();
                    // Each thread writes only its own element, so the vector needs no lock.
                    outcomes[i] = reg.createSet({name, file, "公司", "1", "2025", "4"});
                } catch (const DbError& e) {
                    // A thrown error becomes a failed Outcome. An exception leaving a std::thread
                    // function would call std::terminate and end the whole test run.
                    outcomes[i] = Outcome::refusal(e.message(), "错误");
                }
            };
            std::thread a(create, 0), b(create, 1);
            a.join();
            b.join();
            // Exactly one creation wins: the sum of the two ok flags is 1, not 0 or 2.
            QCOMPARE(int(outcomes[0].ok) + int(outcomes[1].ok), 1);
            const Outcome& refused = outcomes[0].ok ? outcomes[1] : outcomes[0];
            // The loser may get the registry's duplicate message or a message saying the file
            // already exists; either is accepted.
            QVERIFY2(refused.text == "账套或数据库名称重复" || refused.text.contains("已存在"), qPrintable(refused.text));
            QCOMPARE(home.registry().database().scalar("select count(*) from 账套 where 账套名称=?", {name}).toInt(), 1);
            Database set = Database::open(home.path() + "/" + file + ".mdb", Database::Kind::AccountSet);
            QCOMPARE(set.scalar("select count(*) from 科目").toInt(), 66);
            QCOMPARE(QDir(home.path()).entryList({file + ".mdb.*"}, QDir::Files), QStringList());
        }
    }

    // A creation killed after its file got its name but before its row was committed leaves that file
    // beside its own build name: the next start takes both away, and the set can be created again.
    void nextStartClearsAKilledCreation() {
        test::TempHome home;
        QVERIFY(home.registry().createSet({"甲", "a", "公司", "1", "2025", "4"}).ok);
        const QString target = home.path() + "/b.mdb";
        // A build name in the form the registry cleans up: the target name followed by
        // ".creating-" and a tag.
        const QString pending = target + ".creating-1f2e";
        QVERIFY(QFile::copy(home.path() + "/a.mdb", pending));
        // The hard link gives the target its name while the build name still exists, which is the
        // state a creation killed between naming its file and committing its row leaves behind.
        QCOMPARE(::link(QFile::encodeName(pending).constData(), QFile::encodeName(target).constData()), 0);
        // A half-written copy of another creation, and the registered set's file, which must stay.
        QFile partial(home.path() + "/c.mdb.creating-77.partial");
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.close();
        // Opening the registry again stands for the next program start, which does the cleanup.
        Registry again = Registry::open(home.path());
        // The pattern "?.mdb*" matches every file here with a one-letter stem: a.mdb, b.mdb,
        // b.mdb.creating-1f2e and c.mdb.creating-77.partial. Only the registered a.mdb may remain.
        // index.mdb does not match, since its stem has five letters.
        QCOMPARE(QDir(home.path()).entryList({"?.mdb*"}, QDir::Files), QStringList({"a.mdb"}));
        // The set can be created again, so neither the stray b.mdb nor its build name blocks the
        // name.
        QVERIFY(again.createSet({"乙", "b", "公司", "1", "2025", "4"}).ok);
    }

    void createRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("message");
        // The expected text comes from Registry::databaseNameProblem itself, so every path-like
        // row below must give the same message the function gives for "../x".
        const QString plain = Registry::databaseNameProblem("../x");
        // The database name is only spaces, so it is empty after trimming.
        QTest::newRow("empty input") << "乙" << "  " << "未添全";
        // "甲" and "first" are taken by the set that createRefusals makes before each row.
        QTest::newRow("same set name") << "甲" << "other" << "账套或数据库名称重复";
        QTest::newRow("same database name") << "乙" << "first" << "账套或数据库名称重复";
        QTest::newRow("parent folder") << "乙" << "../escape" << plain;
        QTest::newRow("slash") << "乙" << "a/b" << plain;
        QTest::newRow("backslash") << "乙" << "a\\b" << plain;
        QTest::newRow("dots") << "乙" << ".." << plain;
        // The special in-memory name and a URI form must be refused like any other name that is
        // not a plain file name.
        QTest::newRow("memory") << "乙" << ":memory:" << plain;
        QTest::newRow("uri") << "乙" << "file:x?mode=memory" << plain;
        QTest::newRow("control char") << "乙" << QString("a") + QChar(7) << plain;
        // 101 characters are refused; the rows do not pin the exact limit.
        QTest::newRow("too long") << "乙" << QString(101, 'x') << plain;
    }
    void createRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, db);
        QFETCH(QString, message);
        test::TempHome home;
        QVERIFY(home.registry().createSet(input("甲", "first")).ok);
        // A snapshot of the folder, compared after the refusal, so that no row may add or remove a
        // file.
        const QStringList before = QDir(home.path()).entryList(QDir::Files);
        const Outcome o = home.registry().createSet(input(name, db));
        QVERIFY(!o.ok);
        QCOMPARE(o.text, message);
        QCOMPARE(o.title, QStringLiteral("错误"));
        // A refusal carries the error title and the error icon as well as its text.
        QCOMPARE(o.icon, Messages::Icon::Error);
        QCOMPARE(home.registry().setNames(), QStringList({"甲"}));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), before);
        // This guards the "../escape" row: nothing was written beside the home folder.
        QVERIFY(!QFileInfo::exists(QDir(home.path()).absoluteFilePath("../escape.mdb")));
    }

    void chineseDatabaseNameIsFine() {
        test::TempHome home;
        // Non-ASCII names, 〇 included, are valid file names.
        QVERIFY(home.registry().createSet(input("中文", "二〇二五账")).ok);
        QVERIFY(QFileInfo::exists(home.path() + "/二〇二五账.mdb"));
    }

    // An account-set file the registry does not list may still hold someone's books.
    void existingFileIsNotOverwritten() {
        test::TempHome home;
        // A file the registry does not list, so the registry's duplicate check cannot catch it.
        // Only the file itself stops the creation.
        QFile f(home.path() + "/kept.mdb");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        const Outcome o = home.registry().createSet(input("新", "kept"));
        QVERIFY(!o.ok);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes are unchanged, so the refusal happened before the file was opened for writing.
        QCOMPARE(f.readAll(), QByteArray("precious"));
        QVERIFY(home.registry().setNames().isEmpty());
    }

    void deleteUnderPassword() {
        test::TempHome home;
        Registry& reg = home.registry();
        QVERIFY(reg.createSet(input("甲", "a")).ok);
        QVERIFY(reg.createSet(input("乙", "b")).ok);
        // The wrong password is refused and the set's file stays.
        Outcome wrong = reg.deleteSet("甲", "x");
        QVERIFY(!wrong.ok);
        QCOMPARE(wrong.text, QStringLiteral("密码错误"));
        QVERIFY(QFileInfo::exists(home.path() + "/a.mdb"));
        // A new set's delete password is empty.
        Outcome ok = reg.deleteSet("甲", "");
        QVERIFY(ok.ok);
        QCOMPARE(ok.text, QStringLiteral("删除账套成功"));
        // A successful deletion is titled 信息, not the 错误 of a refusal.
        QCOMPARE(ok.title, QStringLiteral("信息"));
        QVERIFY(!QFileInfo::exists(home.path() + "/a.mdb"));
        QCOMPARE(reg.setNames(), QStringList({"乙"}));
        QVERIFY(QFileInfo::exists(home.path() + "/b.mdb"));
    }

    void changeDeletePassword() {
        test::TempHome home;
        Registry& reg = home.registry();
        QVERIFY(reg.createSet(input("甲", "a")).ok);
        QCOMPARE(reg.changeDeletePassword("甲", "wrong", "新密码").text, QStringLiteral("密码错误"));
        const Outcome o = reg.changeDeletePassword("甲", "", "新密码");
        QVERIFY(o.ok);
        QCOMPARE(o.text, QStringLiteral("密码修改成功"));
        // The registry stores the delete password in a form that does not contain the plain text.
        const QString stored = reg.database().scalar("select 删除密码 from 账套").toString();
        QVERIFY(!stored.contains("新密码"));
        // The old empty password stops working as soon as the change is made.
        QVERIFY(!reg.deleteSet("甲", "").ok);
        QVERIFY(reg.deleteSet("甲", "新密码").ok);
    }

    void changeCompany() {
        test::TempHome home;
        QVERIFY(home.registry().createSet(input("甲", "a", "旧名")).ok);
        // The apostrophe checks that the name is stored exactly as given and read back the same.
        const Outcome o = home.registry().changeCompany("甲", "新名'有限公司");
        QCOMPARE(o.text, QStringLiteral("单位名称更新成功"));
        QCOMPARE(home.registry().find("甲")->companyName, QStringLiteral("新名'有限公司"));
    }

    void backupCopiesIntoEveryFolder() {
        test::AccountSetFixture f({"甲", "abc"});
        f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '工程')");
        QTemporaryDir target;
        // Three folders, none of which exists yet, so backup must create them.
        const QStringList folders = {target.filePath("home/mybake"), target.filePath("up/mybake"), target.filePath("prog/mybake")};
        const Outcome o = f.home().registry().backup(f.db(), "/abc.mdb", folders);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.text, QStringLiteral("备份数据成功"));
        for (const QString& folder : folders) {
            Database copy = Database::open(folder + "/abc.mdb", Database::Kind::AccountSet);
            QCOMPARE(copy.scalar("select 项目名称 from 项目").toString(), QStringLiteral("工程"));
            // Each folder also gets the registry file index.mdb, which lists the set.
            Database reg = Database::open(folder + "/index.mdb", Database::Kind::Registry);
            QCOMPARE(reg.scalar("select 账套名称 from 账套").toString(), QStringLiteral("甲"));
        }
        // Existing copies are replaced by the newer state.
        f.db().execute("delete from 项目");
        // The second backup writes over the copies made by the first.
        QVERIFY(f.home().registry().backup(f.db(), "/abc.mdb", folders).ok);
        Database copy = Database::open(folders[0] + "/abc.mdb", Database::Kind::AccountSet);
        QCOMPARE(copy.scalar("select count(*) from 项目").toInt(), 0);
    }

    void backupFailureIsReported() {
        test::AccountSetFixture f({"甲", "abc"});
        QTemporaryDir target;
        // A plain file named "file" makes the folder "file/mybake" impossible to create.
        QFile blocker(target.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The good folder comes first and the blocked one second.
        const Outcome o = f.home().registry().backup(f.db(), "/abc.mdb", {target.filePath("ok"), target.filePath("file/mybake")});
        QVERIFY(!o.ok);
        QCOMPARE(o.title, QStringLiteral("错误"));
        // The message names the folder that failed.
        QVERIFY(o.text.contains("file/mybake"));
        // A later failure does not undo a copy that was already made.
        QVERIFY(QFileInfo::exists(target.filePath("ok/abc.mdb")));
    }

    void backupFoldersFollowTheUsersHome() {
        // The three folders are the user's home, the parent of the working folder, and the given
        // program folder, each with "/mybake" added. cleanPath resolves the "..": a working folder
        // of /work/build gives /work/mybake.
        const QStringList folders = Registry::backupFolders("/prog");
        QCOMPARE(folders.size(), 3);
        QCOMPARE(folders[0], QDir::cleanPath(QDir::homePath() + "/mybake"));
        QCOMPARE(folders[1], QDir::cleanPath(QDir::currentPath() + "/../mybake"));
        QCOMPARE(folders[2], QStringLiteral("/prog/mybake"));
    }

    // A set on the server: the database is made for it, the row says where it lives, the books are the template's.
    void serverSetIsCreatedInANewDatabase() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        test::TempHome home;
        const ServerAddress a = freshAddress(*server, "新");
        // Declared at once, so the database is dropped however the slot ends.
        DropAtEnd drop{a};
        // The name must be unused before the test, otherwise the creation below would be testing
        // an existing database.
        QCOMPARE(stateOf(a), ServerAdmin::State::NoDatabase);
        // The database field of the input is "ignored", and the address gives the set's database
        // name. The two checks below show that no local file is made under either name.
        const Outcome o = home.registry().createServerSet({" 甲 ", "ignored", "甲公司", "3", "2025", "4"}, a, {});
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.text, QStringLiteral("账套创建完毕"));
        const auto e = home.registry().find("甲");
        QVERIFY(e && e->onServer());
        QCOMPARE(e->server, a);
        QCOMPARE(e->databaseName, a.database);
        QCOMPARE(e->startPeriod, 3);
        QVERIFY(!QFileInfo::exists(home.registry().accountSetPath(a.database)));
        QVERIFY(!QFileInfo::exists(home.registry().accountSetPath("ignored")));
        Database set = home.registry().openSet(*e);
        QVERIFY(set.isServer());
        QCOMPARE(set.scalar("select count(*) from 科目").toInt(), 66);
        // The template set holds one user row.
        QCOMPARE(set.scalar("select count(*) from 用户").toInt(), 1);
        // The stored row carries the address only, never a password.
        QCOMPARE(home.registry().database().scalar("select 服务器 from 账套").toString(), a.toText());
    }

    // A database the administrator made beforehand (empty) receives the set; one holding other data does not.
    void serverSetInAnExistingDatabase() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        test::TempHome home;
        // A database that already exists and is empty, as an administrator would make it.
        const ServerAddress empty = test::createServerDatabase(*server);
        DropAtEnd dropEmpty{empty};
        QCOMPARE(stateOf(empty), ServerAdmin::State::Empty);
        QVERIFY(home.registry().createServerSet(input("甲", ""), empty, {}).ok);
        QCOMPARE(stateOf(empty), ServerAdmin::State::HoldsSet);

        const ServerAddress other = test::createServerDatabase(*server);
        DropAtEnd dropOther{other};
        // One table that is not ours makes the database count as holding other data.
        Database::connectServer(other, {}).execute("create table 别的 (x integer)");
        const Outcome o = home.registry().createServerSet(input("乙", ""), other, {});
        QVERIFY(!o.ok);
        QVERIFY(o.text.contains("其他数据"));
        QCOMPARE(home.registry().setNames(), QStringList({"甲"}));
        // The refusal added no table: the foreign table is still the only one.
        QCOMPARE(Database::connectServer(other, {}).scalar("select count(*) from information_schema.tables where table_schema=current_schema()").toInt(), 1);
    }

    // A second machine lists the set the first one created; both then read and write the same books.
    void secondMachineRegistersTheSharedSet() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        // Two homes stand for two machines, each with its own registry, reaching one server
        // database.
        test::TempHome first, second;
        const ServerAddress a = freshAddress(*server, "共");
        DropAtEnd drop{a};
        QVERIFY(first.registry().createServerSet(input("共享", ""), a, {}).ok);
        // This row, written through the first machine, must later be read through the second.
        first.registry().openSet(*first.registry().find("共享")).execute("insert into 项目 (项目编码, 项目名称) values ('P1', '工程')");

        // Creating again over it is refused; registering lists it without touching the books.
        const Outcome again = second.registry().createServerSet(input("共享", ""), a, {});
        QVERIFY(!again.ok);
        QVERIFY(again.text.contains("已经存有账套"));
        const Outcome o = second.registry().registerServerSet(input("共享", ""), a, {});
        QVERIFY2(o.ok, qPrintable(o.text));
        Database set = second.registry().openSet(*second.registry().find("共享"));
        QCOMPARE(set.scalar("select 项目名称 from 项目").toString(), QStringLiteral("工程"));
        QCOMPARE(set.scalar("select count(*) from 科目").toInt(), 66);

        // Only a database holding a set of ours is registered.
        const ServerAddress empty = test::createServerDatabase(*server);
        DropAtEnd dropEmpty{empty};
        // Registering a database with no set of ours throws a DbError instead of returning a
        // refusal.
        QVERIFY_THROWS_EXCEPTION(DbError, second.registry().registerServerSet(input("空", ""), empty, {}));
        QCOMPARE(second.registry().setNames(), QStringList({"共享"}));
    }

    void serverSetRefusals_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::newRow("no host") << "" << 5432 << "x" << "u" << "未添全";
        QTest::newRow("no database") << "h" << 5432 << " " << "u" << "未添全";
        QTest::newRow("no user") << "h" << 5432 << "x" << "" << "未添全";
        // 70000 lies outside 1–65535.
        QTest::newRow("port") << "h" << 70000 << "x" << "u" << "端口应为1到65535之间的数字";
        // ";" and "=" are refused in the host and the user, which are placed into the connection
        // text.
        QTest::newRow("separator in host") << "h;sslmode=disable" << 5432 << "x" << "u" << "主机和用户名不能含有空格、; 或 =";
        QTest::newRow("separator in name") << "h" << 5432 << "x;y" << "u" << "服务器上的数据库名称不能含有 ; 或 =";
        // 22 copies of one character above U+07FF take three bytes each in UTF-8, 66 bytes, which
        // is over the 63 the message names. 21 copies, 63 bytes, would fit.
        QTest::newRow("name cut by the server") << "h" << 5432 << QString(22, QChar(0x8d26)) << "u"
                                                << "服务器上的数据库名称不能超过63个字节（约21个汉字）";
        // The rules for local file names apply to server database names as well.
        QTest::newRow("path in name") << "h" << 5432 << "../x" << "u" << Registry::databaseNameProblem("../x");
        // "first" is the database name of the local set made in serverSetRefusals, so a server set
        // cannot reuse a local set's name.
        QTest::newRow("same database name") << "h" << 5432 << "first" << "u" << "账套或数据库名称重复";
    }
    // Refused before the server is asked anything (the host "h" does not exist).
    void serverSetRefusals() {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, message);
        test::TempHome home;
        // The local set gives the "same database name" row a name to clash with.
        QVERIFY(home.registry().createSet(input("甲", "first")).ok);
        ServerAddress a;
        a.host = host;
        a.port = port;
        a.database = database;
        a.user = user;
        const Outcome o = home.registry().createServerSet(input("乙", ""), a, {});
        QVERIFY(!o.ok);
        QCOMPARE(o.text, message);
        QCOMPARE(home.registry().setNames(), QStringList({"甲"}));
    }

    // Nothing half-made: a failure after the database was made drops it again, and leaves no registry row.
    void failedServerCreateLeavesNothing() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        test::TempHome home;
        const ServerAddress a = freshAddress(*server, "败");
        DropAtEnd drop{a};
        // Makes every insert into the registry's 账套 table fail, so the creation fails after the
        // database was already made.
        test::failInsertsWhen(home.registry().database(), "账套", "1=1", "fail_row");
        QVERIFY_THROWS_EXCEPTION(DbError, home.registry().createServerSet(input("甲", ""), a, {}));
        // The database the creation made is gone again.
        QCOMPARE(stateOf(a), ServerAdmin::State::NoDatabase);
        // Inserts are allowed again before the registry is read and used once more.
        test::stopFailingInserts(home.registry().database(), "账套", "fail_row");
        QVERIFY(home.registry().setNames().isEmpty());

        // In a database that was there before, the set's tables go again and the database stays, empty.
        const ServerAddress empty = test::createServerDatabase(*server);
        DropAtEnd dropEmpty{empty};
        test::failInsertsWhen(home.registry().database(), "账套", "1=1", "fail_row");
        QVERIFY_THROWS_EXCEPTION(DbError, home.registry().createServerSet(input("甲", ""), empty, {}));
        test::stopFailingInserts(home.registry().database(), "账套", "fail_row");
        // An existing database loses only the set's tables; it stays, and stays empty.
        QCOMPARE(stateOf(empty), ServerAdmin::State::Empty);
        // Creating there again succeeds, so nothing left from the failed creation blocks it.
        QVERIFY(home.registry().createServerSet(input("甲", ""), empty, {}).ok);
    }

    // A user without the right to create databases is told so; nothing is written.
    void serverUserWithoutCreateRight() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        ServerAddress maintenance = *server;
        maintenance.database = "postgres";
        Database admin = Database::connectServer(maintenance, {});
        // The process id keeps role names of parallel runs apart. The DROP first removes any role
        // a failed earlier run left.
        const QString role = QStringLiteral("tavrin_clerk_%1").arg(QCoreApplication::applicationPid());
        admin.execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        // NOCREATEDB is the missing right. The role can log in, so the failure comes from creating
        // the database, not from the login.
        admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN NOCREATEDB").arg(role));
        test::TempHome home;
        ServerAddress a = freshAddress(*server, "权");
        a.user = role;
        try {
            home.registry().createServerSet(input("甲", ""), a, {});
            QFAIL("created without the right");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("没有创建数据库的权限"), qPrintable(e.message()));
            // The message names the database that could not be made.
            QVERIFY(e.message().contains(a.database));
        }
        QVERIFY(home.registry().setNames().isEmpty());
        // The state is read as the server's own user, because the new role may lack the rights
        // that reading it needs.
        QCOMPARE(stateOf([&] { ServerAddress s = a; s.user = server->user; return s; }()), ServerAdmin::State::NoDatabase);
        admin.execute(QStringLiteral("DROP ROLE %1").arg(role));
    }

    // A server set open on another machine is not deleted; once it is closed it is, database and row.
    void deleteServerSet() {
        const auto server = test::testServer();
        if (!server) QSKIP("no test server (TAVRIN_PG_TESTS)");
        test::TempHome home;
        Registry& reg = home.registry();
        const ServerAddress a = freshAddress(*server, "删");
        DropAtEnd drop{a};
        QVERIFY(reg.createServerSet(input("甲", ""), a, {}).ok);
        QCOMPARE(reg.deleteSet("甲", "x").text, QStringLiteral("密码错误"));
        {
            // An open connection in an inner scope stands for the set being in use on another
            // machine. The deletion is tried while it lives.
            Database elsewhere = reg.openSet(*reg.find("甲"));
            const Outcome busy = reg.deleteSet("甲", "");
            QVERIFY(!busy.ok);
            QCOMPARE(busy.text, QStringLiteral("账套正在使用,不能删除"));
            QCOMPARE(busy.title, QStringLiteral("错误"));
            QCOMPARE(reg.setNames(), QStringList({"甲"}));
            // The refused deletion left the open set usable.
            QCOMPARE(elsewhere.scalar("select count(*) from 科目").toInt(), 66);
        }
        // The scope has closed the connection, so the same call now succeeds.
        const Outcome o = reg.deleteSet("甲", "");
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.text, QStringLiteral("删除账套成功"));
        QVERIFY(reg.setNames().isEmpty());
        // Deleting a server set drops its database as well as its row.
        QCOMPARE(stateOf(a), ServerAdmin::State::NoDatabase);
    }

    void currentPeriod_data() {
        QTest::addColumn<int>("startPeriod");
        QTest::addColumn<QList<int>>("closed");
        QTest::addColumn<int>("expected");
        // Each row's expected value equals the larger of startPeriod and the highest closed period
        // plus one. For example, "3 and 4 closed" gives 4+1=5, "12 closed" gives 13 with no wrap
        // into a new year, and "max below start" gives max(6, 2+1)=6.
        QTest::newRow("nothing closed") << 4 << QList<int>{} << 4;
        QTest::newRow("only opening rows") << 3 << QList<int>{0, 0} << 3;
        QTest::newRow("3 and 4 closed") << 3 << QList<int>{0, 3, 4} << 5;
        QTest::newRow("12 closed") << 1 << QList<int>{12} << 13;
        QTest::newRow("max below start") << 6 << QList<int>{0, 2} << 6;
    }
    void currentPeriod() {
        QFETCH(int, startPeriod);
        QFETCH(QList<int>, closed);
        QFETCH(int, expected);
        test::AccountSetFixture f;
        // Each listed period becomes a 结账 row for account 1001. A period of 0 stands for an
        // opening row.
        for (int p : closed)
            f.db().execute("insert into 结账 (科目编码, 结账期间) values ('1001', ?)", {p});
        QCOMPARE(computeCurrentPeriod(f.db(), startPeriod), expected);
    }
};

// A Q_OBJECT class declared in a .cpp file needs the moc file included below it; GUILESS runs the
// slots without a GUI application.
QTEST_GUILESS_MAIN(RegistryTest)
#include "RegistryTest.moc"
