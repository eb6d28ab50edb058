#include "Dialect.h"
#include "Database.h"
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QThread>
#include <QtEndian>
#include <sqlite3.h>
#include <unordered_map>

namespace tavrin {

QString Dialect::containsPattern(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

namespace {

// How a connection waits for another copy's write lock. The engine's own wait sleeps longer and longer
// (up to 100 ms a time), so among many writers one that has waited long keeps missing the moments the lock is
// free while newcomers get it; here every waiter looks again after a short random pause, so each has the same
// chance at every release, and only after the whole wait is the command refused.
struct BusyWait {
    int limitMs = 0;
    QElapsedTimer waited;
};

int waitForLock(void* state, int attempts) {
    auto* wait = static_cast<BusyWait*>(state);
    if (attempts == 0) wait->waited.start();
    if (wait->waited.elapsed() >= wait->limitMs) return 0;
    // 0.2 to 2 ms at first (a voucher is saved in about that), up to 8 ms while the wait goes on.
    const int capUs = qMin(2000 + attempts * 100, 8000);
    QThread::usleep(QRandomGenerator::global()->bounded(200, capUs));
    return 1;
}

// One wait state per connection handle, for as long as the program runs (a handle freed and reused by
// another connection takes its state over).
BusyWait& busyWaitOf(sqlite3* handle) {
    static QMutex mutex;
    static std::unordered_map<sqlite3*, BusyWait> states;
    QMutexLocker lock(&mutex);
    return states[handle];
}

sqlite3* sqliteHandle(const Database& db) {
    const QVariant h = const_cast<Database&>(db).connection().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

class SqliteDialect final : public Dialect {
public:
    QString engineName() const override { return QStringLiteral("SQLite"); }
    QString monthOf(const QString& field) const override {
        return QStringLiteral("CAST(substr(%1,6,2) AS INTEGER)").arg(field);
    }
    QString yearOf(const QString& field) const override {
        return QStringLiteral("CAST(substr(%1,1,4) AS INTEGER)").arg(field);
    }
    QString leftOf(const QString& field, int n) const override {
        return QStringLiteral("substr(%1,1,%2)").arg(field).arg(n);
    }
    QString rightOf(const QString& field, int n) const override {
        return QStringLiteral("substr(%1,-%2)").arg(field).arg(n);
    }
    QString lengthOf(const QString& field) const override { return QStringLiteral("length(%1)").arg(field); }
    // total() is SQLite's sum that answers 0.0 over no rows.
    QString sumOrZero(const QString& expression) const override {
        return QStringLiteral("total(%1)").arg(expression);
    }
    // like is case-insensitive for Latin letters in SQLite already.
    QString containsCondition(const QString& field) const override {
        return field + QStringLiteral(" like ? escape '\\'");
    }
    QString rowOrder() const override { return QStringLiteral("rowid"); }
    QString beginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString beginRead() const override { return QStringLiteral("BEGIN"); }
    QString listColumnsSql() const override {
        return QStringLiteral("select name, type from pragma_table_info(?) order by cid");
    }
    QString listTablesSql() const override {
        return QStringLiteral("select name from sqlite_schema where type='table' and name not like 'sqlite_%'");
    }
    QString textType() const override { return QStringLiteral("TEXT"); }
    QString integerType() const override { return QStringLiteral("INTEGER"); }
    // SQLite's REAL is an 8-byte IEEE double.
    QString amountType() const override { return QStringLiteral("REAL"); }

    void writeStamp(const Database& db, qint64 applicationId, int version) const override {
        // PRAGMA takes no bound values; both are numbers of our own.
        db.execute(QStringLiteral("PRAGMA application_id=%1").arg(applicationId));
        db.execute(QStringLiteral("PRAGMA user_version=%1").arg(version));
    }
    void removeStamp(const Database& db) const override {
        db.execute(QStringLiteral("PRAGMA application_id=0"));
        db.execute(QStringLiteral("PRAGMA user_version=0"));
    }
    bool readStamp(const Database& db, qint64* applicationId, int* version) const override {
        try {
            *applicationId = db.scalar(QStringLiteral("PRAGMA application_id")).toLongLong();
            *version = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
            return true;
        } catch (const DbError&) {
            return false;
        }
    }
    void configure(const Database& db) const override {
        // WAL keeps readers and the writer apart; FULL sync because a saved voucher must survive a power cut.
        db.execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
        db.query(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.execute(QStringLiteral("PRAGMA synchronous=FULL"));
        // Writers queue for the lock (see waitForLock); one still blocked after this long is told
        // "其他用户正在写入" instead of freezing.
        setLockWait(db, 10000);
    }
    void setLockWait(const Database& db, int milliseconds) const override {
        sqlite3* handle = sqliteHandle(db);
        if (!handle) {
            db.execute(QStringLiteral("PRAGMA busy_timeout=%1").arg(milliseconds));
            return;
        }
        BusyWait& wait = busyWaitOf(handle);
        wait.limitMs = qMax(0, milliseconds);
        sqlite3_busy_handler(handle, &waitForLock, &wait);
    }
    Failure failureOf(const QSqlError& error) const override {
        // The driver hands on the engine's result code; its low byte is the primary code.
        switch (error.nativeErrorCode().toInt() & 0xff) {
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            return Failure::Busy;
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return Failure::Damaged;
        case 8:  // SQLITE_READONLY
            return Failure::ReadOnly;
        case 13: // SQLITE_FULL
            return Failure::DiskFull;
        case 14: // SQLITE_CANTOPEN
            return Failure::CannotOpen;
        case 10: // SQLITE_IOERR
            return Failure::InputOutput;
        default:
            return Failure::Other;
        }
    }
    FileStamp fileStamp(const QString& path, qint64 applicationId) const override {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return FileStamp::Unreadable;
        const QByteArray header = f.read(100);
        if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return FileStamp::Foreign;
        // The application id is a big-endian number at offset 68 of the header.
        return qFromBigEndian<qint32>(header.constData() + 68) == applicationId ? FileStamp::Ours : FileStamp::Foreign;
    }
    QStringList integrityProblems(const Database& db) const override {
        QStringList problems;
        for (const DbRow& r : db.query(integrityCheckSql()))
            if (r.text(0) != QLatin1String("ok")) problems << r.text(0);
        return problems;
    }
    QString readOnlyOptions() const override { return QStringLiteral("QSQLITE_OPEN_READONLY"); }
    QString integrityCheckSql() const override { return QStringLiteral("PRAGMA integrity_check(20)"); }
    void backupTo(const Database& db, const QString& targetPath) const override {
        // VACUUM INTO writes a fresh, consistent file from one snapshot.
        db.execute(QStringLiteral("VACUUM INTO ?"), {targetPath});
    }
    void checkpoint(const Database& db) const override {
        // A checkpoint that meets a reader simply stops short; it must not keep the user waiting the writers'
        // long wait for the readers to go.
        sqlite3* handle = sqliteHandle(db);
        BusyWait* wait = handle ? &busyWaitOf(handle) : nullptr;
        const int limit = wait ? wait->limitMs : 0;
        if (wait) wait->limitMs = qMin(limit, 200);
        try {
            db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (...) {
            if (wait) wait->limitMs = limit;
            throw;
        }
        if (wait) wait->limitMs = limit;
    }
    void makeSelfContained(const Database& db) const override {
        checkpoint(db);
        db.query(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
};

} // namespace

std::shared_ptr<const Dialect> sqliteDialect() {
    static const std::shared_ptr<const Dialect> dialect = std::make_shared<SqliteDialect>();
    return dialect;
}

} // namespace tavrin
