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

// Values of the address text may not carry the separators; libpq's own quoting is not needed then.
QString clean(const QString& v) {
    QString out = v.trimmed();
    out.remove(QLatin1Char(';'));
    out.remove(QLatin1Char('='));
    return out;
}
} // namespace

QString ServerAddress::toText() const {
    return QStringLiteral("host=%1;port=%2;dbname=%3;user=%4").arg(clean(host)).arg(port).arg(clean(database), clean(user));
}

ServerAddress ServerAddress::fromText(const QString& text) {
    ServerAddress a;
    a.port = 0;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = part.left(eq).trimmed(), value = part.mid(eq + 1).trimmed();
        if (key == QLatin1String("host")) a.host = value;
        else if (key == QLatin1String("port")) a.port = value.toInt();
        else if (key == QLatin1String("dbname")) a.database = value;
        else if (key == QLatin1String("user")) a.user = value;
    }
    if (a.port == 0) a.port = 5432;
    return a;
}

QString ServerAddress::display() const {
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

Database::Database(QString path, Kind kind)
    : m_path(std::move(path)), m_connectionName(newConnectionName()), m_kind(kind), m_dialect(sqliteDialect()) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_path);
}

Database::Database(const ServerAddress& a, const QString& password, Kind kind)
    : m_path(a.display()), m_connectionName(newConnectionName()), m_kind(kind), m_server(a),
      m_dialect(postgresDialect()) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    if (!m_db.isValid()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        m_connectionName.clear();
        throw DbError(QStringLiteral("未安装 PostgreSQL 数据库驱动（libqt6sql6-psql）"));
    }
    m_db.setHostName(a.host);
    m_db.setPort(a.port);
    m_db.setDatabaseName(a.database);
    m_db.setUserName(a.user);
    // An empty password leaves libpq to look in the user's ~/.pgpass.
    if (!password.isEmpty()) m_db.setPassword(password);
    m_db.setConnectOptions(QStringLiteral("sslmode=prefer;connect_timeout=10;application_name=tavrin"));
}

Database::Database(Database&& o) noexcept
    : m_path(std::move(o.m_path)), m_connectionName(std::move(o.m_connectionName)), m_kind(o.m_kind),
      m_server(std::move(o.m_server)), m_db(std::move(o.m_db)), m_dialect(o.m_dialect) {
    o.m_connectionName.clear();
    o.m_db = QSqlDatabase();
}

Database& Database::operator=(Database&& o) noexcept {
    if (this != &o) {
        close();
        m_path = std::move(o.m_path);
        m_connectionName = std::move(o.m_connectionName);
        m_kind = o.m_kind;
        m_server = std::move(o.m_server);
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

void Database::openOrThrow(const QString& what) {
    if (m_db.open()) return;
    const QString text = errorText(m_db.lastError());
    if (isServer()) {
        if (text.contains(QLatin1String("password")))
            throw DbError(QStringLiteral("无法登录数据库服务器 %1：密码错误或未提供密码").arg(m_path));
        throw DbError(QStringLiteral("无法连接数据库服务器 %1：%2").arg(m_path, text));
    }
    throw DbError(QStringLiteral("%1 %2：%3").arg(what, m_path, text));
}

void Database::checkStamp() {
    qint64 appId = 0;
    int version = 0;
    if (!dialect().readStamp(*this, &appId, &version))
        throw DbError(QStringLiteral("%1 不是本软件的数据库%2").arg(m_path, isServer() ? QString() : QStringLiteral("文件")));
    if (appId != Schema::applicationId(m_kind))
        throw DbError(QStringLiteral("%1 不是本软件的%2").arg(m_path, m_kind == Kind::Registry ? QStringLiteral("账套登记文件")
                                                                                      : QStringLiteral("账套数据库")));
    if (version > Schema::currentVersion(m_kind))
        throw DbError(QStringLiteral("%1 由更新版本的软件创建，请升级软件后再打开").arg(m_path));
    configure();
    Schema::migrate(*this, int(version));
}

Database Database::open(const QString& path, Kind kind) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) throw DbError(QStringLiteral("数据库文件不存在：%1").arg(path));
    Database db(path, kind);
    db.openOrThrow(QStringLiteral("无法打开数据库"));
    db.checkStamp();
    return db;
}

Database Database::create(const QString& path, Kind kind) {
    if (QFileInfo::exists(path)) throw DbError(QStringLiteral("文件已存在：%1").arg(path));
    Database db(path, kind);
    db.openOrThrow(QStringLiteral("无法创建数据库"));
    db.configure();
    Schema::create(db);
    return db;
}

Database Database::openServer(const ServerAddress& address, const QString& password, Kind kind) {
    if (!address.isValid()) throw DbError(QStringLiteral("服务器地址不完整（主机、端口、数据库、用户）"));
    Database db(address, password, kind);
    db.openOrThrow(QString());
    db.checkStamp();
    return db;
}

Database Database::createServer(const ServerAddress& address, const QString& password, Kind kind) {
    if (!address.isValid()) throw DbError(QStringLiteral("服务器地址不完整（主机、端口、数据库、用户）"));
    Database db(address, password, kind);
    db.openOrThrow(QString());
    qint64 appId = 0;
    int version = 0;
    // A database that holds books already is never written over.
    if (db.dialect().readStamp(db, &appId, &version))
        throw DbError(QStringLiteral("服务器上的数据库 %1 已经存有账套，请换一个数据库").arg(db.m_path));
    db.configure();
    Schema::create(db);
    return db;
}

QSqlQuery Database::prepare(const QString& sql, const Params& params) const {
    if (!isOpen()) throw DbError(QStringLiteral("数据库未打开"));
    QSqlQuery q(m_db);
    q.setForwardOnly(m_dialect->streamsResults());
    auto fail = [&](const QSqlError& e) {
        const QString known = m_dialect->explainFailure(e.nativeErrorCode());
        if (!known.isEmpty()) return DbError(known);
        return DbError(errorText(e) + QStringLiteral("\n") + sql);
    };
    // A statement without values runs as it stands: a server cannot prepare BEGIN, SET or CREATE.
    if (params.isEmpty()) {
        if (!q.exec(sql)) throw fail(q.lastError());
        return q;
    }
    if (!q.prepare(sql)) throw fail(q.lastError());
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params.at(i));
    if (!q.exec()) throw fail(q.lastError());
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
    if (mode == Mode::Immediate && !m_db.dialect().writeLock().isEmpty()) {
        try {
            m_db.execute(m_db.dialect().writeLock());
        } catch (const DbError&) {
            m_db.execute(QStringLiteral("ROLLBACK"));
            m_done = true;
            throw;
        }
    }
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
