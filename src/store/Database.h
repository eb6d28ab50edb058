#pragma once
// One connection to one SQLite file or to one database on a PostgreSQL server. Every value goes in as a bound
// parameter; SQL text is built only from fixed fragments and whitelisted names. A failing statement throws DbError.
#include "Dialect.h"
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavrin {

class InUseLock;

class DbError : public std::runtime_error {
public:
    // What went wrong, as far as the user can do something about it.
    // ConnectionLost: the server connection went away (restart, killed session, network); the next command
    // connects again. Insecure: the server would be reached without the encryption the set requires.
    enum class Cause {
        Other, Missing, NotOurs, Damaged, ReadOnly, DiskFull, Busy, CannotOpen, InUse, Password, ConnectionLost, Insecure
    };
    explicit DbError(const QString& message, Cause cause = Cause::Other)
        : std::runtime_error(message.toStdString()), m_message(message), m_cause(cause) {}
    QString message() const { return m_message; }
    Cause cause() const { return m_cause; }

private:
    QString m_message;
    Cause m_cause = Cause::Other;
};

// The user's message for a failure of the engine on the file at path: a Chinese text that names the cause
// and what to do. The engine's own (English) text only follows as a detail for faults the user cannot mend.
DbError engineError(const Dialect& dialect, const QSqlError& error, const QString& path);

// A row of a result, readable by field name or by 0-based position.
class DbRow {
public:
    DbRow() = default;
    DbRow(QStringList names, QVector<QVariant> values) : m_names(std::move(names)), m_values(std::move(values)) {}
    QVariant value(int i) const { return i >= 0 && i < m_values.size() ? m_values.at(i) : QVariant(); }
    QVariant value(const QString& name) const { return value(int(m_names.indexOf(name))); }
    // NULL reads as the empty text and as 0.
    QString text(const QString& name) const { return value(name).toString(); }
    QString text(int i) const { return value(i).toString(); }
    double number(const QString& name) const { return value(name).toDouble(); }
    double number(int i) const { return value(i).toDouble(); }
    int integer(const QString& name) const { return value(name).toInt(); }
    int integer(int i) const { return value(i).toInt(); }
    bool isNull(const QString& name) const { return value(name).isNull(); }
    int size() const { return int(m_values.size()); }
    const QStringList& names() const { return m_names; }

private:
    QStringList m_names;
    QVector<QVariant> m_values;
};

using Params = QVector<QVariant>;

// Where a set on a database server lives. The password is not part of it: it is asked at login or found
// by the client library in the user's own password file (~/.pgpass), never stored by us.
struct ServerAddress {
    // One host, or several separated by commas, each with its own port as "host:port" ("[::1]:5433" for an
    // IPv6 address): a primary and its standbys, of which the one that accepts writes is used.
    QString host;
    int port = 5432;
    QString database;
    QString user;
    // A CA certificate file: the server's certificate must be signed by it and name the host (verify-full).
    QString caFile;
    // The office has chosen to reach this set without encryption (a server without TLS). Off this machine
    // a connection is otherwise encrypted or refused, so the password never travels in clear.
    bool allowUnencrypted = false;

    bool isValid() const { return !host.isEmpty() && !database.isEmpty() && !user.isEmpty() && port > 0 && port < 65536; }
    // "host=...;port=...;dbname=...;user=..." (with sslrootcert=... and unencrypted=allow when set) as kept
    // in the registry and in TAVRIN_PG.
    QString toText() const;
    static ServerAddress fromText(const QString& text);
    // For messages: user@host:port/database.
    QString display() const;
    // The hosts with their ports, in the order they are tried.
    QVector<QPair<QString, int>> hosts() const;
    // Whether every host is this machine: a local socket (a folder) or a loopback address.
    bool isLocal() const;
    bool operator==(const ServerAddress& o) const {
        return host == o.host && port == o.port && database == o.database && user == o.user && caFile == o.caFile &&
               allowUnencrypted == o.allowUnencrypted;
    }
};

// One row of a long read (Database::forEachFast), read without a QVariant for every value.
class FastRow {
public:
    virtual ~FastRow() = default;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    // The value as text, empty for NULL. On the file engine it points into the statement's own buffer: copy
    // what is kept beyond the call (QStringView::toString), never keep the string itself.
    virtual QString text(int column) const = 0;
    // The stored "YYYY-MM-DD" (a time after it is ignored); invalid when the value is no date.
    virtual QDate date(int column) const = 0;
    virtual int columnCount() const = 0;
};

// The client library's connection options for `address` (";"-separated): TLS is required for any host off
// this machine, verified against the CA file when one is named, and only an explicit allowance lets a
// server without TLS in; a list of hosts asks for the one that accepts writes.
QString serverConnectOptions(const ServerAddress& address);
// The user's message for a connection the client library could not make (its own text in `reason`).
DbError serverConnectError(const ServerAddress& address, const QString& reason);

class Database {
public:
    enum class Kind { Registry, AccountSet };

    // Opens an existing file of the given kind; refuses (DbError) a missing file, a file that is not ours
    // (no application id: an empty, foreign or legacy file) or one of a newer schema. Exclusive: no other
    // copy of the program may have the set open, nor open it while this connection lasts (moving a set);
    // refused with Cause::InUse otherwise.
    enum class Sharing { Shared, Exclusive };
    static Database open(const QString& path, Kind kind, Sharing sharing = Sharing::Shared);
    // Creates a new file of the given kind with its schema; the file must not exist.
    static Database create(const QString& path, Kind kind);
    // The same on a PostgreSQL server: opens the stamped database at `address`, or creates the schema in
    // an existing database that holds none of our tables yet. TLS is used when the server offers it.
    static Database openServer(const ServerAddress& address, const QString& password, Kind kind);
    // With `unfinishedFor` the set is made unstamped, marked as being built by that source (Schema::finish
    // stamps it once complete); a half-made set of the same source, or one never compared, is cleared first.
    static Database createServer(const ServerAddress& address, const QString& password, Kind kind,
                                 const QString& unfinishedFor = {});
    // A bare connection to a database on a server, without looking for our stamp: for administering the
    // server's databases and for seeing what one holds before a set is created in it.
    static Database connectServer(const ServerAddress& address, const QString& password, Kind kind = Kind::AccountSet);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Asks the server password when connecting again is refused for it; nothing when the user cancels. The
    // prompt belongs to the place the object serves: it stays when another connection is moved into it.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& reason)>;
    void setPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }
    // Whether the connection to a server is gone (a restart, a killed session, the network); false for a file.
    // The next statement outside a transaction connects again first.
    bool connectionLost() const;
    // Whether what travels to the server is encrypted (true for a file: nothing travels).
    bool isEncrypted() const;

    // A second connection to the same set (file or server, with the same password), as another copy of the
    // program would hold it.
    Database openAgain() const;

    // The file, or for a server set the display form of its address.
    QString path() const { return m_path; }
    bool isServer() const { return m_server.isValid(); }
    // Opened from read-only media or a folder the user may not write: every read works, every write is
    // refused by the engine and told as such.
    bool isReadOnly() const { return m_readOnly; }
    const ServerAddress& server() const { return m_server; }
    Kind kind() const { return m_kind; }
    bool isOpen() const;
    void close();

    QVector<DbRow> query(const QString& sql, const Params& params = {}) const;
    // Streams the rows forward-only; the callback returns false to stop early.
    void forEach(const QString& sql, const Params& params, const std::function<bool(const QSqlQuery&)>& fn) const;
    // The same for the few reads that return up to a million rows of whole numbers and dates (the vouchers
    // a query finds): the embedded engine steps the statement itself, where the Qt driver would make a
    // QVariant of every value and more than double the time of the read. A server's rows are taken from
    // the client library one by one as they arrive (the whole result is never held), values bound as text
    // typed by where their mark stands, as the driver's prepared statements do. The callback must not run
    // other statements on this connection while a server read is going on.
    void forEachFast(const QString& sql, const Params& params, const std::function<bool(const FastRow&)>& fn) const;
    // A forward-only result read row by row as it arrives, also from a server: for walking whole tables
    // (a copy, a comparison) without holding them in memory. Nothing else may run on this connection until
    // the result is done with; a failure while reading shows in the query's lastError().
    QSqlQuery cursor(const QString& sql) const;
    QVariant scalar(const QString& sql, const Params& params = {}) const;
    // Returns the number of rows affected.
    int execute(const QString& sql, const Params& params = {}) const;

    QSqlDatabase& connection() { return m_db; }
    // The engine's failure of a statement run on connection(), as the user should read it.
    DbError failure(const QSqlError& error) const { return engineError(*m_dialect, error, m_path); }
    // What this engine writes differently; the only place that knows the engine.
    const Dialect& dialect() const { return *m_dialect; }
    // A consistent copy of the whole file (taken inside SQLite, so a half-written page is never copied).
    // The copy is checked before it replaces targetPath; a failed copy leaves no partial file behind.
    void copyTo(const QString& targetPath) const;

    // Other connections to the same set than this one (other copies of the program, other machines); the
    // embedded engine tells them by the in-use lock instead and answers 0.
    int otherSessions() const;

    // The engine's own check of every page and index; empty when the file is sound, else what it found.
    QStringList integrityProblems() const;
    // The same check on a file that is not open, read-only (a backup copy, say).
    static QStringList checkFile(const QString& path);
    // Moves everything committed from the write-ahead file into the database file, so that the file alone
    // (what a user copies) holds it. Another copy busy reading keeps the rest for its own checkpoint.
    void checkpoint() const;
    // How long a statement waits for another copy's write lock before it gives up (milliseconds).
    void setBusyTimeout(int milliseconds) const;

private:
    Database(QString path, Kind kind);
    Database(const ServerAddress& address, const QString& password, Kind kind);
    void connectToServer();
    void forEachOnServer(const QString& sql, const Params& params, const std::function<bool(const FastRow&)>& fn) const;
    void reconnect() const;
    // Runs the statement; on a server connection found lost, connects again and runs it once more when that
    // cannot do anything twice (a read or the start of a transaction, outside any transaction).
    bool run(QSqlQuery& q, const QString& sql, bool prepared) const;
    void checkStamp();
    QSqlQuery prepare(const QString& sql, const Params& params) const;
    void configure();

    QString m_path;
    QString m_connectionName;
    Kind m_kind = Kind::AccountSet;
    ServerAddress m_server;
    mutable QSqlDatabase m_db;
    std::shared_ptr<const Dialect> m_dialect;
    // Held while an account-set file is open, so no other copy deletes it under us.
    std::shared_ptr<InUseLock> m_inUse;
    bool m_readOnly = false;
    PasswordPrompt m_passwordPrompt;
    // Between a BEGIN and its COMMIT or ROLLBACK: a statement lost there is not run again on a new connection.
    mutable bool m_inTransaction = false;
    // A server read is taking its rows: the connection can run nothing else until it ends.
    mutable bool m_serverReading = false;
    void refuseWhileServerReads() const;
};

// Rolls back unless commit() is called, so an early return or an exception can never leave half a change.
class Transaction {
public:
    enum class Mode { Deferred, Immediate };
    explicit Transaction(Database& db, Mode mode = Mode::Deferred);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace tavrin
