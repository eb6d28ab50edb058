#include "ServerAdmin.h"
#include "Schema.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace tavrin::ServerAdmin {

namespace {

// SQLSTATEs the user can act on.
const QString kNoRight = QStringLiteral("42501");
const QString kInUse = QStringLiteral("55006");
const QString kExists = QStringLiteral("42P04");
// Two creations of one name at the same moment: the later one trips over the catalogue's unique index.
const QString kDuplicate = QStringLiteral("23505");

// A database name as an identifier: names cannot be bound as values, so it is quoted, and the quote
// character itself doubled. The name was checked before (no control characters).
QString quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

Database maintenance(const ServerAddress& address, const QString& password) {
    ServerAddress m = address;
    m.database = QStringLiteral("postgres");
    return Database::connectServer(m, password);
}

// Runs one administrative statement; returns the SQLSTATE of a failure (empty on success), or throws for a
// failure the caller does not handle itself.
QString run(Database& db, const QString& sql, const QStringList& handled) {
    QSqlQuery q(db.connection());
    if (q.exec(sql)) return {};
    const QString code = q.lastError().nativeErrorCode();
    if (handled.contains(code)) return code;
    throw db.failure(q.lastError());
}

bool exists(Database& maint, const QString& name) {
    return maint.scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {name}).toInt() > 0;
}

} // namespace

QString databaseNameProblem(const QString& name) {
    if (name.toUtf8().size() > 63)
        return QStringLiteral("服务器上的数据库名称不能超过63个字节（约21个汉字）");
    if (name.contains(QLatin1Char(';')) || name.contains(QLatin1Char('=')))
        return QStringLiteral("服务器上的数据库名称不能含有 ; 或 =");
    return {};
}

State stateOf(const ServerAddress& address, const QString& password) {
    {
        Database maint = maintenance(address, password);
        if (!exists(maint, address.database)) return State::NoDatabase;
    }
    Database db = Database::connectServer(address, password);
    qint64 appId = 0;
    int version = 0;
    if (db.dialect().readStamp(db, &appId, &version))
        return appId == Schema::applicationId(Database::Kind::AccountSet) ? State::HoldsSet : State::HoldsOther;
    if (Schema::unfinished(db)) return State::HalfMade;
    const int tables = db.scalar(QStringLiteral("select count(*) from information_schema.tables "
                                                "where table_schema=current_schema()"))
                           .toInt();
    return tables == 0 ? State::Empty : State::HoldsOther;
}

bool createDatabase(const ServerAddress& address, const QString& password) {
    QString code;
    {
        Database maint = maintenance(address, password);
        code = run(maint, QStringLiteral("CREATE DATABASE %1").arg(quoted(address.database)), {kNoRight, kExists, kDuplicate});
    }
    if (code == kNoRight)
        throw DbError(QStringLiteral("数据库用户 %1 没有创建数据库的权限。\n请服务器管理员创建数据库 %2 "
                                     "（或授予该用户创建数据库的权限）后再试。")
                          .arg(address.user, address.database),
                      DbError::Cause::ReadOnly);
    if (code == kExists || code == kDuplicate) {
        const State found = stateOf(address, password);
        if (found == State::Empty || found == State::HalfMade) return false;
        throw DbError(QStringLiteral("服务器上已有数据库 %1，请换一个数据库名称").arg(address.database));
    }
    return true;
}

namespace {
int otherSessions(Database& maint, const QString& database) {
    // A connection just closed stays listed until its server process has ended: a moment's grace, so a set
    // closed a second ago is not taken for one in use.
    int count = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        count = maint.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=? and pid<>pg_backend_pid()"),
                             {database})
                    .toInt();
        if (count == 0) break;
        QThread::msleep(200);
    }
    return count;
}
} // namespace

int otherSessions(const ServerAddress& address, const QString& password) {
    Database maint = maintenance(address, password);
    return otherSessions(maint, address.database);
}

bool dropDatabase(const ServerAddress& address, const QString& password) {
    Database maint = maintenance(address, password);
    const QString inUse = QStringLiteral("账套正在使用,不能删除");
    if (otherSessions(maint, address.database) > 0) throw DbError(inUse, DbError::Cause::InUse);
    // The server itself refuses while anyone is connected (someone may log in between the look and the drop).
    const QString code =
        run(maint, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted(address.database)), {kNoRight, kInUse});
    if (code == kInUse) throw DbError(inUse, DbError::Cause::InUse);
    return code.isEmpty();
}

} // namespace tavrin::ServerAdmin
