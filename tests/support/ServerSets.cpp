/*
 * Creates and drops PostgreSQL databases for the server-backed tests, and makes inserts fail on
 * either engine. Every administrative statement goes through admin(), which opens a freshly named
 * QPSQL connection, runs the statements in order and removes the connection again. freshName and
 * withDatabase derive each new database's name and address. createServerSet fills one template
 * database per process from a set file, registers its drop to run when the application ends, and
 * then has the server clone it on every call. failInsertsWhen and stopFailingInserts must be
 * called with the same name, because on the server that name covers both a function and a trigger.
 */
#include "ServerSets.h"
#include "store/SetTransfer.h"
#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace tavrin::test {

namespace {
// Shared by admin's connection names and freshName's database names; the atomic increment gives
// each call a distinct value within the process.
QAtomicInt g_counter;

// Runs administrative statements (no values: the names are our own) on one connection to the server's
// maintenance database.
void admin(const ServerAddress& server, const QStringList& statements) {
    // Qt keys its connections by name process-wide, so each call takes a new name and never
    // collides with another open connection.
    const QString name = QStringLiteral("tavrin-admin-%1").arg(g_counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.database);
        db.setUserName(server.user);
        if (!db.open()) throw std::runtime_error(("test server: " + db.lastError().text()).toStdString());
        QSqlQuery q(db);
        // "does not exist, skipping" is no news in a test log.
        for (const QString& sql : QStringList{QStringLiteral("SET client_min_messages = warning")} + statements)
            if (!q.exec(sql)) throw std::runtime_error(("test server: " + q.lastError().text()).toStdString());
        db.close();
    }
    // This runs only after the block has destroyed the QSqlDatabase handle, because Qt refuses to
    // remove a connection that is still in use.
    QSqlDatabase::removeDatabase(name);
}
void admin(const ServerAddress& server, const QString& sql) { admin(server, QStringList{sql}); }

// A copy of the address with only the database changed; host, port and user are kept.
ServerAddress withDatabase(const ServerAddress& server, const QString& database) {
    ServerAddress a = server;
    a.database = database;
    return a;
}

QString freshName(const QString& prefix) {
    // Gives names such as "tavrin_t_4321_7". The process id keeps test binaries on one server
    // apart, and the counter keeps calls within one binary apart. The name goes into SQL unquoted,
    // so the prefix must be a plain lowercase identifier.
    return QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(g_counter.fetchAndAddRelaxed(1));
}

// The set template of this test binary on the server: its schema and content are written once, and every
// test set is then a copy the server makes of it in a few milliseconds.
struct ServerTemplate {
    ServerAddress address;
};
// Empty until the first createServerSet of this process fills it.
std::optional<ServerTemplate>& serverTemplate() {
    static std::optional<ServerTemplate> t;
    return t;
}

// Runs as a Qt post routine when the application object is destroyed, so no exception may leave
// it.
void dropServerTemplate() {
    auto& t = serverTemplate();
    if (!t) return;
    try {
        dropServerDatabase(t->address);
    } catch (const std::exception&) {
        // A template left behind goes with the throwaway cluster.
    }
    t.reset();
}
} // namespace

std::optional<ServerAddress> testServer() {
    // Only the exact value "1" turns the server on; unset, empty or any other value means the file
    // engine.
    if (qEnvironmentVariable("TAVRIN_PG_TESTS") != QLatin1String("1")) return std::nullopt;
    const QString text = qEnvironmentVariable("TAVRIN_PG");
    // Asking for server tests without an address is an error, not a quiet fallback to files.
    if (text.isEmpty()) throw std::runtime_error("TAVRIN_PG_TESTS=1 but TAVRIN_PG names no server");
    return ServerAddress::fromText(text);
}

ServerAddress createServerDatabase(const ServerAddress& server, const QString& options) {
    // The drop comes first, so a leftover database with the same name (for instance from a reused
    // process id) cannot make the CREATE fail. `options` is appended verbatim after the name.
    const ServerAddress a = withDatabase(server, freshName(QStringLiteral("tavrin_t")));
    admin(server, {QStringLiteral("DROP DATABASE IF EXISTS %1").arg(a.database),
                   QStringLiteral("CREATE DATABASE %1 %2").arg(a.database, options)});
    return a;
}

ServerAddress createServerSet(const ServerAddress& server, const QString& templateFile) {
    auto& t = serverTemplate();
    if (!t) {
        // The schema is created on the server, then the tables of the local set file are copied
        // into it.
        const ServerAddress tmpl = createServerDatabase(server);
        {
            Database target = Database::createServer(tmpl, QString(), Database::Kind::AccountSet);
            SetTransfer::copyTables(Database::open(templateFile, Database::Kind::AccountSet), target);
        } // the server copies a template only while nobody is connected to it
        // Recorded only after the fill succeeded; if it throws, the next call starts over under a
        // new name.
        t = ServerTemplate{tmpl};
        // Registered once, since this branch runs only while no template is recorded.
        qAddPostRoutine(dropServerTemplate);
    }
    const ServerAddress a = withDatabase(server, freshName(QStringLiteral("tavrin_t")));
    admin(server, {QStringLiteral("DROP DATABASE IF EXISTS %1").arg(a.database),
                   QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(a.database, t->address.database)});
    return a;
}

void dropServerDatabase(const ServerAddress& address) {
    // Connects to the "postgres" database, because no session can drop the database it is
    // connected to. WITH (FORCE) ends other sessions on the target first.
    admin(withDatabase(address, QStringLiteral("postgres")), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(address.database));
}

// On the server, `name` is used for both the function and the row trigger; on the file engine, a
// RAISE(ABORT) aborts the inserting statement.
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
        // The trigger is dropped before its function, which cannot go while the trigger depends on
        // it.
        db.execute(QStringLiteral("drop trigger %1 on %2").arg(name, table));
        db.execute(QStringLiteral("drop function %1()").arg(name));
    } else {
        db.execute(QStringLiteral("drop trigger %1").arg(name));
    }
}

} // namespace tavrin::test
