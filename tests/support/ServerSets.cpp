#include "ServerSets.h"
#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace tavrin::test {

namespace {
QAtomicInt g_counter;

// Runs one administrative statement (no values: the names are our own) on the server's maintenance database.
void admin(const ServerAddress& server, const QString& sql) {
    const QString name = QStringLiteral("tavrin-admin-%1").arg(g_counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.database);
        db.setUserName(server.user);
        if (!db.open()) throw std::runtime_error(("test server: " + db.lastError().text()).toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql)) throw std::runtime_error(("test server: " + q.lastError().text()).toStdString());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

std::optional<ServerAddress> testServer() {
    if (qEnvironmentVariable("TAVRIN_PG_TESTS") != QLatin1String("1")) return std::nullopt;
    const QString text = qEnvironmentVariable("TAVRIN_PG");
    if (text.isEmpty()) throw std::runtime_error("TAVRIN_PG_TESTS=1 but TAVRIN_PG names no server");
    return ServerAddress::fromText(text);
}

ServerAddress createServerDatabase(const ServerAddress& server) {
    ServerAddress a = server;
    a.database = QStringLiteral("tavrin_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_counter.fetchAndAddRelaxed(1));
    admin(server, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(a.database));
    admin(server, QStringLiteral("CREATE DATABASE %1").arg(a.database));
    return a;
}

void dropServerDatabase(const ServerAddress& address) {
    ServerAddress maintenance = address;
    maintenance.database = QStringLiteral("postgres");
    admin(maintenance, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(address.database));
}

void failInsertsWhen(const Database& db, const QString& table, const QString& condition, const QString& name) {
    if (db.isServer()) {
        db.execute(QStringLiteral("create function %1() returns trigger language plpgsql as "
                                  "$f$ begin raise exception 'injected fault'; end $f$").arg(name));
        db.execute(QStringLiteral("create trigger %1 before insert on %2 for each row when (%3) execute function %1()")
                       .arg(name, table, condition));
    } else {
        db.execute(QStringLiteral("create trigger %1 before insert on %2 when %3 begin select raise(abort, 'injected fault'); end")
                       .arg(name, table, condition));
    }
}

void stopFailingInserts(const Database& db, const QString& table, const QString& name) {
    if (db.isServer()) {
        db.execute(QStringLiteral("drop trigger %1 on %2").arg(name, table));
        db.execute(QStringLiteral("drop function %1()").arg(name));
    } else {
        db.execute(QStringLiteral("drop trigger %1").arg(name));
    }
}

} // namespace tavrin::test
