#include "Database.h"
#include "Dialect.h"
#include "SetTransfer.h"

namespace tavrin {

namespace {

// The advisory lock every writer of one account set takes first: the whole set is written by one
// transaction at a time, as with the embedded engine, so a check made inside the lock stays true until
// the commit on every machine.
constexpr qint64 kWriteLockKey = 0x54415657; // "TAVW"

class PostgresDialect final : public Dialect {
public:
    QString engineName() const override { return QStringLiteral("PostgreSQL"); }
    // substr and the cast of a text are immutable, so the voucher indexes are built on this expression.
    QString monthOf(const QString& field) const override {
        return QStringLiteral("CAST(substr(%1,6,2) AS integer)").arg(field);
    }
    QString yearOf(const QString& field) const override {
        return QStringLiteral("CAST(substr(%1,1,4) AS integer)").arg(field);
    }
    QString leftOf(const QString& field, int n) const override { return QStringLiteral("left(%1,%2)").arg(field).arg(n); }
    QString rightOf(const QString& field, int n) const override {
        return QStringLiteral("right(%1,%2)").arg(field).arg(n);
    }
    QString lengthOf(const QString& field) const override { return QStringLiteral("char_length(%1)").arg(field); }
    QString sumOrZero(const QString& expression) const override {
        return QStringLiteral("coalesce(sum(%1),0)").arg(expression);
    }
    // like is case-sensitive here; the cast lets a number column be searched as its text, as it is shown.
    QString containsCondition(const QString& field) const override {
        return QStringLiteral("CAST(%1 AS text) ILIKE ? ESCAPE '\\'").arg(field);
    }
    // ctid moves when a row is updated or the table vacuumed, so every table carries its own counter.
    QString rowOrder() const override { return QStringLiteral("tavrin_row"); }
    QString rowOrderColumn() const override { return QStringLiteral("tavrin_row bigint GENERATED ALWAYS AS IDENTITY"); }
    // Read committed for writers: after the lock each statement sees what the previous writer committed.
    QString beginWrite() const override { return QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"); }
    QString writeLock() const override { return QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kWriteLockKey); }
    // A report reads one snapshot; a plain write that meets a newer change of another user fails (and says
    // so) instead of overwriting it.
    QString beginRead() const override { return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"); }
    bool streamsResults() const override { return false; }
    QString explainFailure(const QString& code) const override {
        if (code == QLatin1String("55P03"))
            return QStringLiteral("账套正被其他用户修改（如结账或保存凭证），请稍后再试");
        if (code == QLatin1String("40001") || code == QLatin1String("40P01"))
            return QStringLiteral("数据刚被其他用户修改，本次操作未保存，请重新打开后再试");
        // 57P01..57P03: the server was shut down, restarted or ended this session.
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
            return QStringLiteral("与数据库服务器的连接已断开，刚才的操作没有保存。再做一次时程序会自动重新连接。");
        if (code == QLatin1String("53100"))
            return QStringLiteral("数据库服务器磁盘已满，刚才的操作没有保存。请联系服务器管理员清理磁盘空间。");
        if (code == QLatin1String("42501")) return QStringLiteral("数据库用户没有权限执行此操作");
        if (code == QLatin1String("25006")) return QStringLiteral("数据库服务器处于只读状态，刚才的操作没有保存");
        if (code == QLatin1String("XX001") || code == QLatin1String("XX002"))
            return QStringLiteral("数据库服务器上的数据已损坏，刚才的操作没有保存。请联系服务器管理员从备份恢复。");
        return {};
    }
    QString listColumnsSql() const override {
        return QStringLiteral("select column_name, data_type from information_schema.columns "
                              "where table_schema=current_schema() and table_name=? and column_name<>'tavrin_row' "
                              "order by ordinal_position");
    }
    QString listTablesSql() const override {
        return QStringLiteral("select table_name from information_schema.tables "
                              "where table_schema=current_schema() and table_type='BASE TABLE'");
    }
    // Codes are compared and ordered byte by byte, as the embedded engine does, whatever locale the server's
    // databases were made with: a range of codes in a query, the order of a book and of its groups stay
    // the same on both engines (a server locale would order "b1" before "C1").
    QString textType() const override { return QStringLiteral("text COLLATE \"C\""); }
    QString integerType() const override { return QStringLiteral("integer"); }
    // numeric without a scale: a decimal exactly as typed (quantities and rates have more than two
    // places), and sums over any number of lines exact to the cent.
    QString amountType() const override { return QStringLiteral("numeric"); }
    QString indexKey(const QString& expression) const override { return QLatin1Char('(') + expression + QLatin1Char(')'); }

    void writeStamp(const Database& db, qint64 applicationId, int version) const override {
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS tavrin_stamp (application_id bigint, version integer)"));
        db.execute(QStringLiteral("DELETE FROM tavrin_stamp"));
        db.execute(QStringLiteral("INSERT INTO tavrin_stamp (application_id, version) VALUES (?, ?)"), {applicationId, version});
    }
    void removeStamp(const Database& db) const override { db.execute(QStringLiteral("DROP TABLE IF EXISTS tavrin_stamp")); }
    // Every backend on this database but our own: other copies of the program, other machines, any other client.
    int otherSessions(const Database& db) const override {
        return db.scalar(QStringLiteral("select count(*) from pg_stat_activity "
                                        "where datname=current_database() and pid<>pg_backend_pid()"))
            .toInt();
    }
    bool readStamp(const Database& db, qint64* applicationId, int* version) const override {
        // Asked without a failing statement, so an open transaction is never spoilt.
        if (db.scalar(QStringLiteral("select to_regclass('tavrin_stamp') is not null")).toBool() == false) return false;
        const auto rows = db.query(QStringLiteral("select application_id, version from tavrin_stamp"));
        if (rows.isEmpty()) return false;
        *applicationId = rows.first().value(0).toLongLong();
        *version = rows.first().integer(1);
        return true;
    }
    void configure(const Database& db) const override {
        // A writer waits this long for another machine's lock, then is told the set is busy.
        setLockWait(db, 5000);
        db.execute(QStringLiteral("SET client_min_messages = warning"));
        // The server's default prices a random page read at four sequential ones (spinning disks); on the
        // solid-state disks of today's servers that keeps the planner from the month and number indexes
        // where a range of account codes is estimated high (the profit-transfer vouchers of the income
        // statement were read by scanning every line: 0.8 s instead of 0.2 s on 1,000,000 lines).
        db.execute(QStringLiteral("SET random_page_cost = 1.1"));
    }
    void setLockWait(const Database& db, int milliseconds) const override {
        // SET takes no bound value; the number is ours, not the user's. 0 would mean "wait for ever" here,
        // while a caller asking for no wait wants to be refused at once.
        db.execute(QStringLiteral("SET lock_timeout = %1").arg(qMax(1, milliseconds)));
    }
    Failure failureOf(const QSqlError& error) const override {
        // SQLSTATE classes: 55P03 lock not available, 40xxx a concurrent change, 08xxx the connection,
        // 53xxx resources, 58xxx the server's own files, XX001/XX002 damaged data pages or indexes.
        const QString code = error.nativeErrorCode();
        if (code == QLatin1String("55P03") || code.startsWith(QLatin1String("40"))) return Failure::Busy;
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P"))) return Failure::CannotOpen;
        if (code == QLatin1String("53100")) return Failure::DiskFull;
        if (code.startsWith(QLatin1String("58"))) return Failure::InputOutput;
        if (code == QLatin1String("XX001") || code == QLatin1String("XX002")) return Failure::Damaged;
        if (code == QLatin1String("25006")) return Failure::ReadOnly;
        return Failure::Other;
    }
    // A server set is not a file: nothing is read from a file's first bytes, and the server checks its own
    // pages (data checksums) as it reads them.
    FileStamp fileStamp(const QString&, qint64) const override { return FileStamp::Unreadable; }
    QStringList integrityProblems(const Database& db) const override {
        // Reading every table through once makes the server report any page it cannot read.
        QStringList problems;
        try {
            for (const DbRow& r : db.query(listTablesSql()))
                db.scalar(QStringLiteral("select count(*) from \"%1\"").arg(r.text(0).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
        } catch (const DbError& e) {
            // A server that cannot be reached says nothing about the state of the books.
            using C = DbError::Cause;
            if (e.cause() == C::ConnectionLost || e.cause() == C::CannotOpen || e.cause() == C::Password ||
                e.cause() == C::Busy || e.cause() == C::Insecure)
                throw;
            problems << e.message();
        }
        return problems;
    }
    QString readOnlyOptions() const override { return {}; }
    QString integrityCheckSql() const override { return QStringLiteral("select 'ok'"); }
    void backupTo(const Database& db, const QString& targetPath) const override {
        // A portable copy: a file set of the embedded engine, written from one snapshot.
        Database target = Database::create(targetPath, db.kind());
        SetTransfer::copyTables(db, target);
        target.dialect().makeSelfContained(target);
    }
    // Without statistics the planner guesses how many lines a month holds and how many groups they make;
    // the vacuum also marks the pages all-visible, so the covering indexes answer without reading the table
    // until the next writes (autovacuum would come to both only a minute or more later).
    void refreshStatistics(const Database& db, const QStringList& tables) const override {
        // The names are the schema's own tables, never a user's text.
        QStringList quoted;
        for (QString t : tables) quoted << QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        if (quoted.isEmpty()) return;
        // Only speed depends on it: the rows are committed, and autovacuum comes to them later anyway.
        try {
            db.execute(QStringLiteral("VACUUM (ANALYZE) ") + quoted.join(QStringLiteral(", ")));
        } catch (const DbError&) {
        }
    }
    // The server keeps its own log; there is no side file to fold in.
    void checkpoint(const Database&) const override {}
    void makeSelfContained(const Database&) const override {}
};

} // namespace

std::shared_ptr<const Dialect> postgresDialect() {
    static const std::shared_ptr<const Dialect> dialect = std::make_shared<PostgresDialect>();
    return dialect;
}

} // namespace tavrin
