// How a server is reached: the client library's options built from the set's server entry (TLS required off
// this machine, verified with a CA file, an explicit allowance for a server without TLS, a list of hosts), the
// refusals as the user reads them, and a fake server on this machine that declines TLS and asks for the
// password in clear: it must never receive it.
#include "store/Database.h"
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <thread>

using namespace tavrin;

namespace {
ServerAddress at(const QString& host) {
    ServerAddress a;
    a.host = host;
    a.database = QStringLiteral("books");
    a.user = QStringLiteral("clerk");
    return a;
}

// Listens on 127.0.0.1, answers a TLS request with "no" and then asks for the password in clear, and
// records every byte it is sent after its "no".
class DecliningServer {
public:
    DecliningServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listener, 4);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~DecliningServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    int port() const { return m_port; }
    QByteArray afterDecline() const { return m_after; }
    bool asked() const { return m_asked; }

private:
    void serve() {
        const int c = ::accept(m_listener, nullptr, nullptr);
        if (c < 0) return;
        timeval tv{2, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[4096];
        // SSLRequest: length 8, code 80877103.
        if (::recv(c, buf, 8, MSG_WAITALL) == 8) {
            m_asked = true;
            ::send(c, "N", 1, MSG_NOSIGNAL);
            // A client that goes on sends its startup message; then it is asked for the password in clear
            // (AuthenticationCleartextPassword) and would answer with it.
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n > 0) {
                m_after.append(buf, int(n));
                const char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
                ::send(c, ask, sizeof ask, MSG_NOSIGNAL);
                for (ssize_t m; (m = ::recv(c, buf, sizeof buf, 0)) > 0;) m_after.append(buf, int(m));
            }
        }
        ::close(c);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    QByteArray m_after;
    std::atomic<bool> m_asked{false};
};
} // namespace

class ServerConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void options_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<bool>("allowUnencrypted");
        QTest::addColumn<QString>("sslmode");
        QTest::newRow("loopback") << "127.0.0.1" << "" << false << "prefer";
        QTest::newRow("loopback range") << "127.0.0.2" << "" << false << "prefer";
        QTest::newRow("localhost") << "localhost" << "" << false << "prefer";
        QTest::newRow("IPv6 loopback") << "::1" << "" << false << "prefer";
        QTest::newRow("local socket") << "/var/run/postgresql" << "" << false << "prefer";
        QTest::newRow("office server") << "db.office.lan" << "" << false << "require";
        QTest::newRow("private address") << "192.168.1.10" << "" << false << "require";
        QTest::newRow("not loopback, looks like it") << "127.0.0.1.example.com" << "" << false << "require";
        QTest::newRow("one host of a list off this machine") << "127.0.0.1,db2.office.lan" << "" << false << "require";
        QTest::newRow("allowed in clear") << "db.office.lan" << "" << true << "prefer";
        QTest::newRow("verified") << "db.office.lan" << "/etc/tavrin/office-ca.crt" << false << "verify-full";
        QTest::newRow("verified beats allowance") << "db.office.lan" << "/etc/tavrin/office-ca.crt" << true << "verify-full";
        QTest::newRow("verified on loopback too") << "127.0.0.1" << "/tmp/ca.crt" << false << "verify-full";
    }
    void options() {
        QFETCH(QString, host);
        QFETCH(QString, caFile);
        QFETCH(bool, allowUnencrypted);
        QFETCH(QString, sslmode);
        ServerAddress a = at(host);
        a.caFile = caFile;
        a.allowUnencrypted = allowUnencrypted;
        const QStringList o = serverConnectOptions(a).split(';');
        QVERIFY2(o.contains("sslmode=" + sslmode), qPrintable(o.join(' ')));
        QCOMPARE(o.filter("sslmode=").size(), 1);
        if (sslmode == "verify-full") QVERIFY(o.contains("sslrootcert='" + caFile + "'"));
        else QVERIFY(o.filter("sslrootcert").isEmpty());
        // The entry survives the registry as text.
        QCOMPARE(ServerAddress::fromText(a.toText()), a);
    }

    // A primary and its standby: every host with its own port, the one that takes writes chosen.
    void hostList() {
        ServerAddress a = at("db1.office.lan:5433,[::1]:5434,db3.office.lan");
        a.port = 5432;
        const auto hosts = a.hosts();
        QCOMPARE(hosts.size(), 3);
        QCOMPARE(hosts[0], qMakePair(QString("db1.office.lan"), 5433));
        QCOMPARE(hosts[1], qMakePair(QString("::1"), 5434));
        QCOMPARE(hosts[2], qMakePair(QString("db3.office.lan"), 5432));
        const QStringList o = serverConnectOptions(a).split(';');
        QVERIFY(o.contains("port=5433,5434,5432"));
        QVERIFY(o.contains("target_session_attrs=read-write"));
        QVERIFY(o.filter("target_session_attrs").isEmpty() == false);
        QVERIFY(serverConnectOptions(at("db1.office.lan")).split(';').filter("target_session_attrs").isEmpty());
        QCOMPARE(ServerAddress::fromText(a.toText()), a);
    }

    // The refusals say why and what to do, and are told apart from a wrong password or a missing database.
    void refusals_data() {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("server without TLS") << "" << "server does not support SSL, but SSL was required" << int(DbError::Cause::Insecure)
                                            << QStringList{"不支持加密连接", "明文", "操作手册", "允许不加密的连接"};
        QTest::newRow("certificate not trusted") << "/etc/ca.crt"
                                                 << "SSL error: certificate verify failed" << int(DbError::Cause::Insecure)
                                                 << QStringList{"无法验证", "证书", "/etc/ca.crt", "操作手册"};
        QTest::newRow("name not in certificate") << "/etc/ca.crt"
                                                 << "server certificate for \"db\" does not match host name \"x\""
                                                 << int(DbError::Cause::Insecure) << QStringList{"证书中的名称"};
        QTest::newRow("wrong password") << "" << "FATAL:  password authentication failed for user \"clerk\""
                                        << int(DbError::Cause::Password) << QStringList{"密码错误"};
        QTest::newRow("no database") << "" << "FATAL:  database \"books\" does not exist" << int(DbError::Cause::Missing)
                                     << QStringList{"没有数据库 books"};
        QTest::newRow("no server") << "" << "Connection refused" << int(DbError::Cause::CannotOpen) << QStringList{"无法连接"};
    }
    void refusals() {
        QFETCH(QString, caFile);
        QFETCH(QString, reason);
        QFETCH(int, cause);
        QFETCH(QStringList, says);
        ServerAddress a = at("db.office.lan");
        a.caFile = caFile;
        const DbError e = serverConnectError(a, reason);
        QCOMPARE(int(e.cause()), cause);
        for (const QString& part : says) QVERIFY2(e.message().contains(part), qPrintable(e.message()));
    }

    // The fake server that declined TLS and asked for the password in clear received it once; a set that
    // requires TLS (here: verified with a CA file, since on this machine a host is always a loopback one)
    // never sends anything after the "no".
    void passwordNeverSentInClear() {
        DecliningServer fake;
        ServerAddress a = at("127.0.0.1");
        a.port = fake.port();
        a.caFile = QStringLiteral("/nonexistent/ca.crt");
        try {
            Database::connectServer(a, QStringLiteral("geheimes-passwort"));
            QFAIL("connected to a server without TLS");
        } catch (const DbError& e) {
            QCOMPARE(e.cause(), DbError::Cause::Insecure);
        }
        QVERIFY(fake.asked());
        QVERIFY(!fake.afterDecline().contains("geheimes-passwort"));
        QVERIFY(fake.afterDecline().isEmpty());
    }

    // Without the requirement the same fake receives the password: what the test above guards against.
    void theFakeDoesReceiveAPlainPassword() {
        DecliningServer fake;
        ServerAddress a = at("127.0.0.1");
        a.port = fake.port();
        QVERIFY_THROWS_EXCEPTION(DbError, Database::connectServer(a, QStringLiteral("geheimes-passwort")));
        QVERIFY(fake.afterDecline().contains("geheimes-passwort"));
    }
};

QTEST_GUILESS_MAIN(ServerConnectionTest)
#include "ServerConnectionTest.moc"
