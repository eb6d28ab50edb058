#include "Database.h"
#include "Schema.h"
#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace tavrin {

namespace {
QAtomicInt g_connectionCounter;

QString newConnectionName() { return QStringLiteral("tavrin-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)); }

QString errorText(const QSqlError& e) {
    QString t = e.databaseText();
    if (t.isEmpty()) t = e.text();
    return t;
}
} // namespace

Database::Database(QString path, Kind kind)
    : m_path(std::move(path)), m_connectionName(newConnectionName()), m_kind(kind), m_dialect(sqliteDialect()) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_path);
}

Database::Database(Database&& o) noexcept
    : m_path(std::move(o.m_path)), m_connectionName(std::move(o.m_connectionName)), m_kind(o.m_kind),
      m_db(std::move(o.m_db)), m_dialect(o.m_dialect) {
    o.m_connectionName.clear();
    o.m_db = QSqlDatabase();
}

Database& Database::operator=(Database&& o) noexcept {
    if (this != &o) {
        close();
        m_path = std::move(o.m_path);
        m_connectionName = std::move(o.m_connectionName);
        m_kind = o.m_kind;
        m_dialect = o.m_dialect;
        m_db = std::move(o.m_db);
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
}

void Database::configure() {
    m_dialect->configure(*this);
}

Database Database::open(const QString& path, Kind kind) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) throw DbError(QStringLiteral("数据库文件不存在：%1").arg(path));
    Database db(path, kind);
    if (!db.m_db.open()) throw DbError(QStringLiteral("无法打开数据库 %1：%2").arg(path, errorText(db.m_db.lastError())));
    qint64 appId = 0;
    int version = 0;
    if (!db.dialect().readStamp(db, &appId, &version))
        throw DbError(QStringLiteral("%1 不是本软件的数据库文件").arg(path));
    if (appId != Schema::applicationId(kind))
        throw DbError(QStringLiteral("%1 不是本软件的%2文件").arg(path, kind == Kind::Registry ? QStringLiteral("账套登记")
                                                                                       : QStringLiteral("账套数据库")));
    if (version > Schema::currentVersion(kind))
        throw DbError(QStringLiteral("%1 由更新版本的软件创建，请升级软件后再打开").arg(path));
    db.configure();
    Schema::migrate(db, int(version));
    return db;
}

Database Database::create(const QString& path, Kind kind) {
    if (QFileInfo::exists(path)) throw DbError(QStringLiteral("文件已存在：%1").arg(path));
    Database db(path, kind);
    if (!db.m_db.open()) throw DbError(QStringLiteral("无法创建数据库 %1：%2").arg(path, errorText(db.m_db.lastError())));
    db.configure();
    Schema::create(db);
    return db;
}

QSqlQuery Database::prepare(const QString& sql, const Params& params) const {
    if (!isOpen()) throw DbError(QStringLiteral("数据库未打开"));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw DbError(errorText(q.lastError()) + QStringLiteral("\n") + sql);
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params.at(i));
    if (!q.exec()) throw DbError(errorText(q.lastError()) + QStringLiteral("\n") + sql);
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
    // The engine writes a fresh, consistent file to a new name; the copy goes to a temporary name beside the
    // target and replaces it only once complete.
    const QString temp = targetPath + QStringLiteral(".partial");
    QFile::remove(temp);
    m_dialect->backupTo(*this, temp);
    if (QFileInfo::exists(targetPath) && !QFile::remove(targetPath)) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("无法覆盖 %1").arg(targetPath));
    }
    if (!QFile::rename(temp, targetPath)) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("无法写入 %1").arg(targetPath));
    }
}

Transaction::Transaction(Database& db, Mode mode) : m_db(db) {
    m_db.execute(mode == Mode::Immediate ? m_db.dialect().beginWrite() : m_db.dialect().beginRead());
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
