#include "Database.h"
#include "InUseLock.h"
#include "Schema.h"
#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QtEndian>
#include <filesystem>

namespace tavrin {

namespace {
QAtomicInt g_connectionCounter;

QString newConnectionName() { return QStringLiteral("tavrin-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)); }

QString errorText(const QSqlError& e) {
    QString t = e.databaseText();
    if (t.isEmpty()) t = e.text();
    return t;
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Whether the file, or the folder it lies in (where the engine keeps its -wal and -shm files), refuses writes.
bool readOnlyPlace(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    return (file.exists() && !file.isWritable()) || (folder.exists() && !folder.isWritable());
}

// What the first bytes of a file say about it: a database of ours (of this kind), another file, or nothing
// readable at all. The application id sits in the file header, so this holds even when later pages are
// damaged.
enum class FileKind { Ours, Foreign, Unreadable };
FileKind fileKind(const QString& path, Database::Kind kind) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return FileKind::Unreadable;
    const QByteArray header = f.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return FileKind::Foreign;
    const qint64 appId = qFromBigEndian<qint32>(header.constData() + 68);
    return appId == Schema::applicationId(kind) ? FileKind::Ours : FileKind::Foreign;
}

constexpr int kDefaultBusyMs = 3000;
} // namespace

DbError engineError(const QSqlError& e, const QString& path) {
    // The driver hands on the engine's result code; the low byte is the primary code.
    const int code = e.nativeErrorCode().toInt() & 0xff;
    using C = DbError::Cause;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return DbError(QStringLiteral("其他用户正在写入,请稍后再试"), C::Busy);
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return DbError(QStringLiteral("数据库文件已损坏：%1\n请退出程序，用备份（mybake 文件夹中的副本）替换这个文件后再打开。"
                                      "刚才的操作没有保存。")
                           .arg(shown(path)),
                       C::Damaged);
    case 8: // SQLITE_READONLY
        return DbError(QStringLiteral("数据库文件或它所在的文件夹是只读的，无法写入：%1\n请取消文件的只读属性，"
                                      "或把账套放到有写入权限的文件夹中。刚才的操作没有保存。")
                           .arg(shown(path)),
                       C::ReadOnly);
    case 13: // SQLITE_FULL
        return DbError(QStringLiteral("磁盘已满，无法写入数据库文件：%1\n请清理磁盘空间后再试。刚才的操作没有保存，"
                                      "已保存的数据完好。")
                           .arg(shown(path)),
                       C::DiskFull);
    case 14: // SQLITE_CANTOPEN
        if (readOnlyPlace(path))
            return DbError(QStringLiteral("数据库文件或它所在的文件夹是只读的，无法打开：%1\n请取消文件的只读属性，"
                                          "或把账套放到有写入权限的文件夹中。")
                               .arg(shown(path)),
                           C::ReadOnly);
        return DbError(QStringLiteral("无法打开数据库文件：%1\n请确认文件存在、所在的磁盘或网络文件夹可以访问。")
                           .arg(shown(path)),
                       C::CannotOpen);
    case 10: // SQLITE_IOERR
        if (readOnlyPlace(path))
            return DbError(QStringLiteral("数据库文件或它所在的文件夹是只读的，无法写入：%1\n请取消文件的只读属性，"
                                          "或把账套放到有写入权限的文件夹中。刚才的操作没有保存。")
                               .arg(shown(path)),
                           C::ReadOnly);
        return DbError(QStringLiteral("读写数据库文件时出错：%1\n可能是磁盘已满、磁盘故障或网络文件夹断开。请检查磁盘后再试，"
                                      "刚才的操作没有保存。")
                           .arg(shown(path)),
                       C::CannotOpen);
    default:
        // A statement the engine refuses is a fault of the program, not of the user's file.
        return DbError(QStringLiteral("数据库操作失败（%1）。请记下这条消息并联系技术支持。\n技术信息：%2")
                           .arg(shown(path), errorText(e)));
    }
}

Database::Database(QString path, Kind kind) : m_path(std::move(path)), m_connectionName(newConnectionName()), m_kind(kind) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_path);
}

Database::Database(Database&& o) noexcept
    : m_path(std::move(o.m_path)), m_connectionName(std::move(o.m_connectionName)), m_kind(o.m_kind),
      m_db(std::move(o.m_db)), m_inUse(std::move(o.m_inUse)) {
    o.m_connectionName.clear();
    o.m_db = QSqlDatabase();
}

Database& Database::operator=(Database&& o) noexcept {
    if (this != &o) {
        close();
        m_path = std::move(o.m_path);
        m_connectionName = std::move(o.m_connectionName);
        m_kind = o.m_kind;
        m_db = std::move(o.m_db);
        m_inUse = std::move(o.m_inUse);
        o.m_connectionName.clear();
        o.m_db = QSqlDatabase();
    }
    return *this;
}

Database::~Database() { close(); }

bool Database::isOpen() const { return m_db.isValid() && m_db.isOpen(); }

void Database::close() {
    if (m_connectionName.isEmpty()) return;
    if (m_db.isValid()) m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_inUse.reset();
}

void Database::configure() {
    // WAL keeps readers and the writer apart; FULL sync because a saved voucher must survive a power cut.
    execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
    query(QStringLiteral("PRAGMA journal_mode=WAL"));
    execute(QStringLiteral("PRAGMA synchronous=FULL"));
    setBusyTimeout(kDefaultBusyMs);
}

void Database::setBusyTimeout(int milliseconds) const {
    execute(QStringLiteral("PRAGMA busy_timeout=%1").arg(milliseconds));
}

Database Database::open(const QString& path, Kind kind) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw DbError(QStringLiteral("数据库文件不存在：%1").arg(shown(path)), DbError::Cause::Missing);
    std::unique_ptr<InUseLock> lock;
    if (kind == Kind::AccountSet &&
        InUseLock::tryAcquire(path, InUseLock::Mode::Shared, lock) == InUseLock::Result::HeldByOthers)
        throw DbError(QStringLiteral("账套正在被删除，无法打开：%1").arg(shown(path)), DbError::Cause::InUse);
    switch (fileKind(path, kind)) {
    case FileKind::Unreadable:
        throw DbError(QStringLiteral("无法读取数据库文件：%1\n请确认您有读取这个文件的权限。").arg(shown(path)),
                      DbError::Cause::CannotOpen);
    case FileKind::Foreign:
        throw DbError(QStringLiteral("%1 不是本软件的%2文件")
                          .arg(shown(path), kind == Kind::Registry ? QStringLiteral("账套登记") : QStringLiteral("账套数据库")),
                      DbError::Cause::NotOurs);
    case FileKind::Ours:
        break;
    }
    Database db(path, kind);
    if (!db.m_db.open()) throw engineError(db.m_db.lastError(), path);
    // From here on the file is ours: whatever fails is damage, a full disk or a locked or read-only file,
    // and is told as such.
    const qint64 version = db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    if (version > Schema::currentVersion(kind))
        throw DbError(QStringLiteral("%1 由更新版本的软件创建，请升级软件后再打开").arg(shown(path)));
    db.configure();
    Schema::migrate(db, int(version));
    db.m_inUse = std::move(lock);
    return db;
}

Database Database::create(const QString& path, Kind kind) {
    if (QFileInfo::exists(path)) throw DbError(QStringLiteral("文件已存在：%1").arg(shown(path)));
    Database db(path, kind);
    if (!db.m_db.open()) throw engineError(db.m_db.lastError(), path);
    db.configure();
    Schema::create(db);
    return db;
}

QSqlQuery Database::prepare(const QString& sql, const Params& params) const {
    if (!isOpen()) throw DbError(QStringLiteral("数据库未打开"));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw failure(q.lastError());
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params.at(i));
    if (!q.exec()) throw failure(q.lastError());
    return q;
}

QVector<DbRow> Database::query(const QString& sql, const Params& params) const {
    QSqlQuery q = prepare(sql, params);
    QVector<DbRow> rows;
    const QSqlRecord rec = q.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    while (q.next()) {
        QVector<QVariant> values(rec.count());
        for (int i = 0; i < rec.count(); ++i) values[i] = q.value(i);
        rows.append(DbRow(names, std::move(values)));
    }
    return rows;
}

void Database::forEach(const QString& sql, const Params& params,
                       const std::function<bool(const QSqlQuery&)>& fn) const {
    QSqlQuery q = prepare(sql, params);
    while (q.next())
        if (!fn(q)) break;
}

QVariant Database::scalar(const QString& sql, const Params& params) const {
    QSqlQuery q = prepare(sql, params);
    if (q.next()) return q.value(0);
    return {};
}

int Database::execute(const QString& sql, const Params& params) const {
    QSqlQuery q = prepare(sql, params);
    return q.numRowsAffected();
}

void Database::copyTo(const QString& targetPath) const {
    // VACUUM INTO writes a fresh, consistent file; it refuses an existing target, so the copy goes to a
    // temporary name beside the target, is checked there, and replaces the target in one rename only when it
    // is sound. A copy that fails on the way (a full disk, a damaged page) leaves nothing but the old target.
    const QString temp = targetPath + QStringLiteral(".partial");
    const auto removeTemp = [&] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(temp + QString::fromLatin1(suffix));
    };
    removeTemp();
    try {
        execute(QStringLiteral("VACUUM INTO ?"), {temp});
    } catch (const DbError& e) {
        removeTemp();
        // The engine blames the file it reads from; what failed is the copy being written.
        switch (e.cause()) {
        case DbError::Cause::Damaged:
        case DbError::Cause::Busy:
            throw;
        case DbError::Cause::DiskFull:
            throw DbError(QStringLiteral("磁盘已满，无法写入文件：%1\n请清理磁盘空间后再试。原有的文件保持不变。").arg(shown(targetPath)),
                          DbError::Cause::DiskFull);
        default:
            throw DbError(QStringLiteral("无法写入文件：%1\n请确认磁盘有剩余空间、文件夹存在并且可以写入。原有的文件保持不变。")
                              .arg(shown(targetPath)),
                          DbError::Cause::CannotOpen);
        }
    }
    const QStringList problems = checkFile(temp);
    if (!problems.isEmpty()) {
        removeTemp();
        throw DbError(QStringLiteral("备份文件检查未通过，已删除：%1\n%2").arg(shown(targetPath), problems.first()),
                      DbError::Cause::Damaged);
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(targetPath).toStdString(), ec);
    if (ec) {
        removeTemp();
        throw DbError(QStringLiteral("无法写入备份文件：%1").arg(shown(targetPath)));
    }
}

namespace {
QStringList integrityRows(const Database& db) {
    QStringList problems;
    for (const DbRow& r : db.query(QStringLiteral("PRAGMA integrity_check(20)"))) {
        const QString t = r.text(0);
        if (t != QLatin1String("ok")) problems << t;
    }
    return problems;
}
} // namespace

QStringList Database::integrityProblems() const {
    try {
        return integrityRows(*this);
    } catch (const DbError& e) {
        if (e.cause() == DbError::Cause::Damaged) return {e.message()};
        throw;
    }
}

QStringList Database::checkFile(const QString& path) {
    // Read-only and without our settings: checking a copy must not give it a -wal file of its own.
    const QString name = newConnectionName();
    QStringList problems;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(path);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!c.open()) {
            problems << engineError(c.lastError(), path).message();
        } else {
            QSqlQuery q(c);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check(20)"))) {
                problems << engineError(q.lastError(), path).message();
            } else {
                while (q.next())
                    if (q.value(0).toString() != QLatin1String("ok")) problems << q.value(0).toString();
            }
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problems;
}

void Database::checkpoint() const {
    if (!isOpen()) return;
    // A checkpoint that meets another copy's reader stops there and says so in its result row; that is not
    // an error, the other copy's own checkpoint takes the rest.
    query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

Transaction::Transaction(Database& db, Mode mode) : m_db(db) {
    m_db.execute(mode == Mode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.execute(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
    }
}

void Transaction::commit() {
    m_db.execute(QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace tavrin
