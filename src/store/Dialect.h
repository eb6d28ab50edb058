#pragma once
// Everything that differs between database engines, in one object that each Database owns. The SQL of the
// windows is written once against this; a second engine is a second subclass, and nothing outside this
// header and its implementations may name an engine's own words (rowid, PRAGMA, VACUUM, BEGIN IMMEDIATE).
#include <QDate>
#include <QSqlError>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <memory>

namespace tavrin {

class Database;

class Dialect {
public:
    virtual ~Dialect() = default;

    virtual QString engineName() const = 0;

    // The month (period) and year of a stored date, as integer expressions. The voucher indexes are built
    // on the month expression itself, so queries must use it unchanged to be served by them.
    virtual QString monthOf(const QString& field) const = 0;
    virtual QString yearOf(const QString& field) const = 0;
    // The first / last n characters of a text (the first-level account of a code is its left part).
    virtual QString leftOf(const QString& field, int n) const = 0;
    virtual QString rightOf(const QString& field, int n) const = 0;
    virtual QString lengthOf(const QString& field) const = 0;
    // A sum that is 0, not NULL, over no rows.
    virtual QString sumOrZero(const QString& expression) const = 0;

    // "field contains text", case-insensitive: the condition takes containsPattern(text) as its one
    // parameter, and "%" and "_" typed by the user are matched as themselves.
    virtual QString containsCondition(const QString& field) const = 0;
    static QString containsPattern(const QString& text);

    // The column that gives rows in the order they were written (for tables without a key of their own).
    virtual QString rowOrder() const = 0;

    // Starting a transaction: a write takes the engine's write lock at once, so the checks made inside it
    // see what the write will change; a read starts a consistent snapshot.
    virtual QString beginWrite() const = 0;
    virtual QString beginRead() const = 0;
    // Run right after beginWrite() when the engine's BEGIN alone takes no lock (empty: nothing to run).
    virtual QString writeLock() const { return {}; }
    // Whether a forward-only query may stream its rows. A server driver that streams discards the rest of
    // a result when another statement runs on the connection, so there whole results are fetched.
    virtual bool streamsResults() const { return true; }
    // The Chinese text for an engine failure a user can act on (locked by another user, changed under us),
    // or empty when the engine's own text is all we know.
    virtual QString explainFailure(const QString& nativeCode) const {
        Q_UNUSED(nativeCode);
        return {};
    }

    // Names and declared types of a table's columns in their own order; the table name is bound.
    virtual QString listColumnsSql() const = 0;
    // Names of the tables the database holds (in its working schema), one per row.
    virtual QString listTablesSql() const = 0;

    // Column types of the stored format. Amounts need at least 8-byte floats: 1234567.89 must come back
    // exactly as typed.
    virtual QString textType() const = 0;
    virtual QString integerType() const = 0;
    virtual QString amountType() const = 0;
    // An expression as an index key (some engines want it in parentheses).
    virtual QString indexKey(const QString& expression) const { return expression; }
    // The definition of the row-order column that the schema adds to every table when the engine has no
    // stable one of its own (empty: the engine keeps one).
    virtual QString rowOrderColumn() const { return {}; }

    // The mark that tells our files from any other, and the schema version.
    virtual void writeStamp(const Database& db, qint64 applicationId, int version) const = 0;
    // Returns false when the file has no readable stamp (not a database of any kind we know).
    virtual bool readStamp(const Database& db, qint64* applicationId, int* version) const = 0;
    // Takes the stamp away again (a half-made copy being undone), so the database is no longer taken for ours.
    virtual void removeStamp(const Database& db) const = 0;
    // How many other connections have the same database open (0 where the engine cannot tell).
    virtual int otherSessions(const Database& db) const {
        Q_UNUSED(db);
        return 0;
    }
    // Per-connection settings (journal, durability, lock waits).
    virtual void configure(const Database& db) const = 0;
    // Writes a consistent copy of the whole database to a new file (which must not exist yet).
    virtual void backupTo(const Database& db, const QString& targetPath) const = 0;
    // Brings the planner's statistics of our own tables up to date after many rows were written at once (a
    // set moved in, a large import), outside any transaction. SQLite's plans are chosen without
    // statistics: nothing to do.
    virtual void refreshStatistics(const Database& db, const QStringList& tables) const {
        Q_UNUSED(db);
        Q_UNUSED(tables);
    }
    // Folds recent commits into the main file, so a copy of that file alone holds them.
    virtual void checkpoint(const Database& db) const = 0;
    // Leaves the file whole by itself, without side files, before it is renamed or copied as a file.
    virtual void makeSelfContained(const Database& db) const = 0;

    // How long a statement waits for another connection's write lock before it fails as Failure::Busy.
    virtual void setLockWait(const Database& db, int milliseconds) const = 0;
    // What kind of failure an error of this engine's driver is, for the message the user reads.
    enum class Failure { Other, Busy, Damaged, ReadOnly, DiskFull, CannotOpen, InputOutput };
    virtual Failure failureOf(const QSqlError& error) const = 0;
    // What a file's first bytes say, read without opening it as a database: one of our files with this
    // application id (even when later pages are damaged), another file, or nothing readable.
    enum class FileStamp { Ours, Foreign, Unreadable };
    virtual FileStamp fileStamp(const QString& path, qint64 applicationId) const = 0;
    // The engine's own check of every page and index: empty when sound, else what it found (at most 20).
    virtual QStringList integrityProblems(const Database& db) const = 0;
    // Opens a file that is not open (a fresh backup copy), read-only and without side files, for the check.
    virtual QString readOnlyOptions() const = 0;
    virtual QString integrityCheckSql() const = 0;

    // Dates are stored as ISO text by every engine.
    static QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); }
    static QDate dateFrom(const QVariant& v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }
};

std::shared_ptr<const Dialect> sqliteDialect();
std::shared_ptr<const Dialect> postgresDialect();

} // namespace tavrin
