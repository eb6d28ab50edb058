// A server set survives a lost connection: after the session was ended by the server (a killed backend, a
// restart) the next command connects again by itself, asking the password only when the one it has no longer
// works; a lost connection is never reported as damage; a list of hosts reaches the one that accepts writes.
// The restart and the failover need a cluster of the test's own (scripts/pg-cluster.sh), so the shared test
// server is never restarted under the other tests.
#include "store/Registry.h"
#include "store/SetTransfer.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include "support/VoucherBuilder.h"
#include <QProcess>
#include <QtTest>

using namespace tavrin;

namespace {
const QString kClusterScript = QStringLiteral(TAVRIN_SOURCE_DIR "/scripts/pg-cluster.sh");

// The server's maintenance database, reached as the test server's own user.
ServerAddress maintenance(ServerAddress a) {
    a.database = QStringLiteral("postgres");
    a.user = test::testServer()->user;
    a.caFile.clear();
    return a;
}

// Ends every session of the database but the caller's, as an administrator or a crashed network would.
void endSessions(const ServerAddress& a) {
    Database admin = Database::connectServer(maintenance(a), {});
    admin.query(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname=? and pid<>pg_backend_pid()"),
                {a.database});
}

// A DbError escaping a test is shown with its message.
#define REPORTING(body)                                                                                            \
    try {                                                                                                          \
        body;                                                                                                      \
    } catch (const DbError& e) {                                                                                   \
        QFAIL(qPrintable(e.message()));                                                                            \
    }

int lines(Database& db) { return db.scalar(QStringLiteral("select count(*) from 凭证")).toInt(); }

Outcome saveOne(Database& db, int number) {
    return test::VoucherBuilder(number, QDate(2024, 1, 5))
        .debit(QStringLiteral("1001"), QStringLiteral("100"), QStringLiteral("提现"))
        .credit(QStringLiteral("1002"), QStringLiteral("100"), QStringLiteral("提现"))
        .save(db);
}

// A cluster of this test's own, for restarting it.
class OwnCluster {
public:
    OwnCluster() {
        m_dir.setAutoRemove(false);
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther);
        QProcess p;
        p.start(kClusterScript, {QStringLiteral("start"), folder()});
        if (p.waitForFinished(120000) && p.exitCode() == 0)
            m_address = ServerAddress::fromText(QString::fromUtf8(p.readAllStandardOutput()).trimmed());
        else
            m_error = QString::fromUtf8(p.readAllStandardError());
    }
    ~OwnCluster() {
        QProcess::execute(kClusterScript, {QStringLiteral("stop"), folder()});
        QDir(m_dir.path()).removeRecursively();
    }
    bool started() const { return m_address.isValid(); }
    QString error() const { return m_error; }
    const ServerAddress& address() const { return m_address; }
    bool restart() { return QProcess::execute(kClusterScript, {QStringLiteral("restart"), folder()}) == 0; }

private:
    QString folder() const { return m_dir.filePath(QStringLiteral("pg")); }
    QTemporaryDir m_dir;
    ServerAddress m_address;
    QString m_error;
};
} // namespace

class ReconnectTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_server = test::testServer();
        if (!m_server) QSKIP("needs the test PostgreSQL server (runs under the postgres label)");
        QVERIFY(m_home.registry().createSet({"模板", "tmpl", "公司", "1", "2024", "4"}).ok);
    }

    // The session was ended by the server: a read, a long read and a save go through on a new connection by
    // themselves.
    void killedSessionIsConnectedAgain() {
        REPORTING([&] {
            const ServerAddress a = test::createServerSet(*m_server, m_home.path() + "/tmpl.mdb");
            Database db = Database::openServer(a, {}, Database::Kind::AccountSet);
            QVERIFY(saveOne(db, 1).ok);
            endSessions(a);
            QCOMPARE(db.scalar("select count(*) from 科目").toInt(), 66);
            endSessions(a);
            int accounts = 0;
            db.forEachFast(QStringLiteral("select 科目编码 from 科目"), {}, [&](const FastRow&) { return ++accounts, true; });
            QCOMPARE(accounts, 66);
            endSessions(a);
            const Outcome o = saveOne(db, 2);
            QVERIFY2(o.ok, qPrintable(o.text));
            QCOMPARE(lines(db), 4);
            test::dropServerDatabase(a);
        }())
    }

    // Lost inside a write transaction: that command fails and says it was a lost connection (nothing half
    // stored); the next one connects again and stores the voucher.
    void lostInsideATransaction() {
        REPORTING([&] {
            const ServerAddress a = test::createServerSet(*m_server, m_home.path() + "/tmpl.mdb");
            Database db = Database::openServer(a, {}, Database::Kind::AccountSet);
            try {
                Transaction tx(db, Transaction::Mode::Immediate);
                db.execute("insert into 项目 (项目编码, 项目名称) values ('P1', '半个')");
                endSessions(a);
                db.execute("insert into 项目 (项目编码, 项目名称) values ('P2', '半个')");
                tx.commit();
                QFAIL("a statement on a lost connection went through");
            } catch (const DbError& e) {
                QCOMPARE(e.cause(), DbError::Cause::ConnectionLost);
                QVERIFY2(e.message().contains("连接已断开") && e.message().contains("自动重新连接"), qPrintable(e.message()));
                QVERIFY(!e.message().contains("损坏"));
            }
            const Outcome o = saveOne(db, 1);
            QVERIFY2(o.ok, qPrintable(o.text));
            QCOMPARE(db.scalar("select count(*) from 项目").toInt(), 0);
            QCOMPARE(lines(db), 2);
            test::dropServerDatabase(a);
        }())
    }

    // The password kept from the login serves the new connection; only when the server no longer takes it is
    // the user asked, once.
    void passwordAskedOnlyWhenNeeded() {
        REPORTING([&] {
            Database admin = Database::connectServer(maintenance(*m_server), {});
            admin.execute("DO $$ begin if not exists (select from pg_roles where rolname='tavrin_pw') then "
                          "create role tavrin_pw login createdb password 'geheim'; end if; end $$");
            admin.execute("alter role tavrin_pw password 'geheim'");
            ServerAddress a = test::createServerSet(*m_server, m_home.path() + "/tmpl.mdb");
            Database::connectServer(a, {}).execute(QStringLiteral("grant select on all tables in schema public to tavrin_pw"));
            a.user = "tavrin_pw";
            try {
                Database::connectServer(a, {});
                QSKIP("this server lets tavrin_pw in without a password");
            } catch (const DbError&) {
            }
            Database db = Database::openServer(a, "geheim", Database::Kind::AccountSet);
            QStringList asked;
            db.setPasswordPrompt([&](const QString& reason) -> std::optional<QString> {
                asked << reason;
                return QStringLiteral("neu");
            });
            endSessions(a);
            QCOMPARE(db.scalar("select count(*) from 科目").toInt(), 66);
            QVERIFY(asked.isEmpty());
            admin.execute("alter role tavrin_pw password 'neu'");
            endSessions(a);
            QCOMPARE(db.scalar("select count(*) from 科目").toInt(), 66);
            QCOMPARE(asked.size(), 1);
            QVERIFY(asked.first().contains("密码"));
            admin.execute("alter role tavrin_pw password 'geheim'");
            db.close();
            ServerAddress drop = a;
            drop.user = m_server->user;
            test::dropServerDatabase(drop);
        }())
    }

    // 检查数据库 on a server that cannot be reached reports the connection, not damaged books (it once
    // advised restoring a backup).
    void lostConnectionIsNotDamage() {
        REPORTING([&] {
            const ServerAddress a = test::createServerSet(*m_server, m_home.path() + "/tmpl.mdb");
            Database db = Database::openServer(a, {}, Database::Kind::AccountSet);
            QVERIFY(db.integrityProblems().isEmpty());
            Database admin = Database::connectServer(maintenance(a), {});
            admin.execute(QStringLiteral("alter database %1 allow_connections false").arg(a.database));
            endSessions(a);
            try {
                const QStringList problems = db.integrityProblems();
                QFAIL(qPrintable("reported as damage: " + problems.join(' ')));
            } catch (const DbError& e) {
                QCOMPARE(e.cause(), DbError::Cause::ConnectionLost);
                QVERIFY(!e.message().contains("损坏"));
            }
            admin.execute(QStringLiteral("alter database %1 allow_connections true").arg(a.database));
            QVERIFY(db.integrityProblems().isEmpty());
            db.close();
            test::dropServerDatabase(a);
        }())
    }

    // A restart of the server between two saves, and a failover to the other host of the list: the list
    // reaches the one that accepts writes, and after the switch the next save reaches the new one.
    void restartAndFailover() {
        REPORTING([&] {
            OwnCluster own;
            if (!own.started()) QSKIP(qPrintable("no cluster of the test's own: " + own.error()));
            ServerAddress a = own.address();
            a.database = "failover";
            ServerAddress b = *m_server;
            b.database = QStringLiteral("failover_%1").arg(QCoreApplication::applicationPid());
            // The same set under one name on both servers, the shared one read-only (a standby, as it answers).
            for (ServerAddress* s : {&a, &b}) {
                Database admin = Database::connectServer(maintenance(*s), {});
                admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(b.database));
                admin.execute(QStringLiteral("create database %1").arg(b.database));
                s->database = b.database;
                Database set = Database::createServer(*s, {}, Database::Kind::AccountSet);
                SetTransfer::copyTables(Database::open(m_home.path() + "/tmpl.mdb", Database::Kind::AccountSet), set);
            }
            const auto readOnly = [&](const ServerAddress& s, bool on) {
                Database admin = Database::connectServer(maintenance(s), {});
                admin.execute(QStringLiteral("alter database %1 set default_transaction_read_only = %2").arg(s.database, on ? "on" : "off"));
            };
            readOnly(b, true);
            ServerAddress list = a;
            list.host = QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(b.port).arg(a.port);
            Database db = Database::openServer(list, {}, Database::Kind::AccountSet);
            QVERIFY(saveOne(db, 1).ok);
            QCOMPARE(Database::openServer(a, {}, Database::Kind::AccountSet).scalar("select count(*) from 凭证").toInt(), 2);

            QVERIFY(own.restart());
            const Outcome afterRestart = saveOne(db, 2);
            QVERIFY2(afterRestart.ok, qPrintable(afterRestart.text));
            QCOMPARE(lines(db), 4);

            // The switch: the other host takes writes, this one stops.
            readOnly(b, false);
            readOnly(a, true);
            endSessions(a);
            const Outcome afterFailover = saveOne(db, 3);
            QVERIFY2(afterFailover.ok, qPrintable(afterFailover.text));
            QCOMPARE(Database::openServer(b, {}, Database::Kind::AccountSet).scalar("select count(*) from 凭证").toInt(), 2);
            db.close();
            test::dropServerDatabase(b);
        }())
    }

private:
    std::optional<ServerAddress> m_server;
    test::TempHome m_home;
};

QTEST_GUILESS_MAIN(ReconnectTest)
#include "ReconnectTest.moc"
