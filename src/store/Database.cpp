#include "Database.h"
#include <QUrl>
#include "EnginePulse.h"
#include "InUseLock.h"
#include "Schema.h"
#include "SetTransfer.h"
#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <charconv>
#include <filesystem>
#include <libpq-fe.h>
#include <sqlite3.h>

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

// Whether the file, or the folder it lies in (where the engine keeps its side files), refuses writes.
bool readOnlyPlace(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    return (file.exists() && !file.isWritable()) || (folder.exists() && !folder.isWritable());
}

DbError readOnlyError(const QString& path) {
    return DbError(QStringLiteral("数据库文件或它所在的文件夹是只读的，无法写入：%1\n请取消文件的只读属性，"
                                  "或把账套放到有写入权限的文件夹中。刚才的操作没有保存。")
                       .arg(shown(path)),
                   DbError::Cause::ReadOnly);
}
// Values of the address text may not carry the separators; libpq's own quoting is not needed then.
QString clean(const QString& v) {
    QString out = v.trimmed();
    out.remove(QLatin1Char(';'));
    out.remove(QLatin1Char('='));
    return out;
}
} // namespace

DbError engineError(const Dialect& dialect, const QSqlError& e, const QString& path) {
    using F = Dialect::Failure;
    using C = DbError::Cause;
    // A server's failures the user can act on are told in its own words, not as a file's.
    const QString known = dialect.explainFailure(e.nativeErrorCode());
    const F failure = dialect.failureOf(e);
    if (!known.isEmpty()) {
        static const QHash<F, C> causes = {{F::Busy, C::Busy},         {F::Damaged, C::Damaged},
                                           {F::ReadOnly, C::ReadOnly}, {F::DiskFull, C::DiskFull},
                                           {F::CannotOpen, C::CannotOpen}, {F::InputOutput, C::CannotOpen}};
        return DbError(known, causes.value(failure, C::Other));
    }
    switch (failure) {
    case F::Busy:
        return DbError(QStringLiteral("其他用户正在写入,请稍后再试"), C::Busy);
    case F::Damaged:
        return DbError(QStringLiteral("数据库文件已损坏：%1\n请退出程序，用备份（mybake 文件夹中的副本）替换这个文件后再打开。"
                                      "刚才的操作没有保存。")
                           .arg(shown(path)),
                       C::Damaged);
    case F::ReadOnly:
        return readOnlyError(path);
    case F::DiskFull:
        return DbError(QStringLiteral("磁盘已满，无法写入数据库文件：%1\n请清理磁盘空间后再试。刚才的操作没有保存，"
                                      "已保存的数据完好。")
                           .arg(shown(path)),
                       C::DiskFull);
    case F::CannotOpen:
        if (readOnlyPlace(path)) return readOnlyError(path);
        return DbError(QStringLiteral("无法打开数据库文件：%1\n请确认文件存在、所在的磁盘或网络文件夹可以访问。")
                           .arg(shown(path)),
                       C::CannotOpen);
    case F::InputOutput:
        if (readOnlyPlace(path)) return readOnlyError(path);
        return DbError(QStringLiteral("读写数据库文件时出错：%1\n可能是磁盘已满、磁盘故障或网络文件夹断开。请检查磁盘后再试，"
                                      "刚才的操作没有保存。")
                           .arg(shown(path)),
                       C::CannotOpen);
    case F::Other:
        break;
    }
    // A statement the engine refuses is a fault of the program, not of the user's file.
    return DbError(QStringLiteral("数据库操作失败（%1）。请记下这条消息并联系技术支持。\n技术信息：%2")
                       .arg(shown(path), errorText(e)));
}

QString ServerAddress::toText() const {
    QString t = QStringLiteral("host=%1;port=%2;dbname=%3;user=%4").arg(clean(host)).arg(port).arg(clean(database), clean(user));
    if (!caFile.isEmpty()) t += QStringLiteral(";sslrootcert=") + clean(caFile);
    if (allowUnencrypted) t += QStringLiteral(";unencrypted=allow");
    return t;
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
        else if (key == QLatin1String("sslrootcert")) a.caFile = value;
        else if (key == QLatin1String("unencrypted")) a.allowUnencrypted = value == QLatin1String("allow");
    }
    if (a.port == 0) a.port = 5432;
    return a;
}

QString ServerAddress::display() const {
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

QVector<QPair<QString, int>> ServerAddress::hosts() const {
    QVector<QPair<QString, int>> list;
    for (QString entry : host.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        int entryPort = port;
        QString name = entry;
        if (entry.startsWith(QLatin1Char('['))) {
            // [v6]:port, the only way to give an IPv6 address a port of its own.
            const qsizetype close = entry.indexOf(QLatin1Char(']'));
            name = entry.mid(1, close < 0 ? -1 : close - 1);
            if (close >= 0 && entry.mid(close + 1).startsWith(QLatin1Char(':'))) entryPort = entry.mid(close + 2).toInt();
        } else if (entry.count(QLatin1Char(':')) == 1 && !entry.startsWith(QLatin1Char('/'))) {
            name = entry.section(QLatin1Char(':'), 0, 0);
            entryPort = entry.section(QLatin1Char(':'), 1).toInt();
        }
        list.append({name, entryPort});
    }
    return list;
}

namespace {
bool isLoopback(const QString& host) {
    if (host.isEmpty() || host.startsWith(QLatin1Char('/'))) return true; // the server's socket in a folder here
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (host == QLatin1String("::1") || host == QLatin1String("0:0:0:0:0:0:0:1")) return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.first() != QLatin1String("127")) return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0 || v > 255) return false;
    }
    return true;
}

// A value of the client library's connection text, quoted as it reads quotes.
QString connectValue(QString v) {
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

const QString kManualSection = QStringLiteral("操作手册“数据库服务器的加密连接”");
} // namespace

bool ServerAddress::isLocal() const {
    const auto list = hosts();
    if (list.isEmpty()) return true;
    for (const auto& h : list)
        if (!isLoopback(h.first)) return false;
    return true;
}

QString serverConnectOptions(const ServerAddress& a) {
    QStringList o;
    if (!a.caFile.isEmpty())
        o << QStringLiteral("sslmode=verify-full") << QStringLiteral("sslrootcert=") + connectValue(a.caFile);
    else if (a.isLocal() || a.allowUnencrypted)
        o << QStringLiteral("sslmode=prefer");
    else
        o << QStringLiteral("sslmode=require");
    const auto hosts = a.hosts();
    if (hosts.size() > 1) {
        QStringList ports;
        for (const auto& h : hosts) ports << QString::number(h.second);
        o << QStringLiteral("port=") + ports.join(QLatin1Char(',')) << QStringLiteral("target_session_attrs=read-write");
    }
    o << QStringLiteral("connect_timeout=10") << QStringLiteral("application_name=tavrin");
    return o.join(QLatin1Char(';'));
}

DbError serverConnectError(const ServerAddress& a, const QString& text) {
    const QString where = a.display();
    // The client library tells these only in its text.
    if (text.contains(QLatin1String("SSL was required")) || text.contains(QLatin1String("does not support SSL")))
        return DbError(QStringLiteral("数据库服务器 %1 不支持加密连接（SSL/TLS），程序没有连接它：不加密时密码和账目会以明文"
                                      "经过网络。\n请服务器管理员为服务器配置证书并打开 ssl（做法见%2一节）。"
                                      "只在确认网络可信时，才在这个账套的服务器设置中勾选“允许不加密的连接”。")
                           .arg(where, kManualSection),
                       DbError::Cause::Insecure);
    if (!a.caFile.isEmpty() && (text.contains(QLatin1String("certificate")) || text.contains(QLatin1String("SSL"))))
        return DbError(QStringLiteral("无法验证数据库服务器 %1 的证书，程序没有连接它。\n请确认 CA 证书文件 %2 存在、服务器证书由它签发，"
                                      "并且证书中的名称与所填的主机一致（做法见%3一节）。\n技术信息：%4")
                           .arg(where, QDir::toNativeSeparators(a.caFile), kManualSection, text.trimmed()),
                       DbError::Cause::Insecure);
    // libpq tells a missing or wrong password only in its text ("no password supplied", "password
    // authentication failed"); the login asks for the password again on this cause.
    if (text.contains(QLatin1String("password")))
        return DbError(QStringLiteral("无法登录数据库服务器 %1：密码错误或未提供密码").arg(where), DbError::Cause::Password);
    if (text.contains(QLatin1String("does not exist")) && text.contains(QLatin1String("database")))
        return DbError(QStringLiteral("数据库服务器上没有数据库 %1（%2）").arg(a.database, where), DbError::Cause::Missing);
    return DbError(QStringLiteral("无法连接数据库服务器 %1：%2").arg(where, text.trimmed()), DbError::Cause::CannotOpen);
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
    const auto hosts = a.hosts();
    if (hosts.size() == 1) {
        m_db.setHostName(hosts.first().first);
        m_db.setPort(hosts.first().second);
    } else {
        // Several hosts: the client library takes the list, and their ports as an option.
        QStringList names;
        for (const auto& h : hosts) names << h.first;
        m_db.setHostName(names.join(QLatin1Char(',')));
    }
    m_db.setDatabaseName(a.database);
    m_db.setUserName(a.user);
    // An empty password leaves libpq to look in the user's ~/.pgpass.
    if (!password.isEmpty()) m_db.setPassword(password);
    m_db.setConnectOptions(serverConnectOptions(a));
}

Database::Database(Database&& o) noexcept
    : m_path(std::move(o.m_path)), m_connectionName(std::move(o.m_connectionName)), m_kind(o.m_kind),
      m_server(std::move(o.m_server)), m_db(std::move(o.m_db)), m_dialect(o.m_dialect), m_inUse(std::move(o.m_inUse)),
      m_readOnly(o.m_readOnly),
      m_passwordPrompt(std::move(o.m_passwordPrompt)), m_inTransaction(o.m_inTransaction) {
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
        m_inUse = std::move(o.m_inUse);
        m_readOnly = o.m_readOnly;
        if (o.m_passwordPrompt) m_passwordPrompt = std::move(o.m_passwordPrompt);
        m_inTransaction = o.m_inTransaction;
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
    m_dialect->configure(*this);
}

void Database::connectToServer() {
    if (m_db.open()) return;
    throw serverConnectError(m_server, errorText(m_db.lastError()));
}

namespace {
// The client library's connection under the driver: false when the driver gives none of that kind; `conn`
// is null while the driver holds no connection (closed, or not opened again).
bool serverHandle(const QSqlDatabase& db, PGconn*& conn) {
    conn = nullptr;
    if (!db.isValid() || !db.driver()) return false;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0)) return false;
    conn = *static_cast<PGconn* const*>(h.constData());
    return true;
}

QString firstWord(const QString& sql) {
    const QString t = sql.trimmed();
    qsizetype end = 0;
    while (end < t.size() && t.at(end).isLetter()) ++end;
    return t.left(end).toUpper();
}
} // namespace

bool Database::connectionLost() const {
    // The driver answers "not open" as soon as the connection is bad; only close() ends a server set's
    // connection for good.
    if (!isServer() || m_connectionName.isEmpty() || !m_db.isValid()) return false;
    PGconn* conn = nullptr;
    if (!serverHandle(m_db, conn)) return false;
    return !conn || PQstatus(conn) != CONNECTION_OK;
}

namespace {
// Whether the failure of a statement means the server connection is gone.
bool lostBy(const Database& db, const QSqlError& error) {
    if (!db.isServer()) return false;
    // The server's last word before it closes the session (shut down, restarted, ended by an administrator)
    // arrives before the client library has seen the connection close.
    const QString code = error.nativeErrorCode();
    return db.connectionLost() || code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
           code == QLatin1String("57P02") || code == QLatin1String("57P03");
}
} // namespace

bool Database::isEncrypted() const {
    if (!isServer()) return true;
    PGconn* conn = nullptr;
    return serverHandle(m_db, conn) && conn && PQsslInUse(conn) == 1;
}

namespace {
DbError lostError(const QString& where, const QString& detail = {}) {
    return DbError(QStringLiteral("与数据库服务器 %1 的连接已断开（服务器重启、网络中断或连接被结束），刚才的操作没有保存，"
                                  "已保存的数据完好。\n再做一次（例如再按一次“保存”）时程序会自动重新连接。%2")
                       .arg(where, detail.isEmpty() ? QString() : QLatin1Char('\n') + detail),
                   DbError::Cause::ConnectionLost);
}
} // namespace

void Database::reconnect() const {
    m_db.close();
    m_inTransaction = false;
    for (;;) {
        if (m_db.open()) break;
        const DbError e = serverConnectError(m_server, errorText(m_db.lastError()));
        if (e.cause() == DbError::Cause::Password && m_passwordPrompt) {
            const std::optional<QString> typed = m_passwordPrompt(e.message());
            if (typed) {
                m_db.setPassword(*typed);
                continue;
            }
        }
        throw lostError(m_path, QStringLiteral("重新连接未成功：") + e.message());
    }
    m_dialect->configure(*this);
}

bool Database::run(QSqlQuery& q, const QString& sql, bool prepared) const {
    const bool ok = prepared ? q.exec() : q.exec(sql);
    const QString word = firstWord(sql);
    if (word == QLatin1String("BEGIN")) m_inTransaction = ok;
    else if (word == QLatin1String("COMMIT") || word == QLatin1String("ROLLBACK") || word == QLatin1String("END"))
        m_inTransaction = false;
    return ok;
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

Database Database::open(const QString& path, Kind kind, Sharing sharing) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw DbError(QStringLiteral("数据库文件不存在：%1").arg(shown(path)), DbError::Cause::Missing);
    std::unique_ptr<InUseLock> lock;
    // Books archived on read-only media (or in a folder the user may not write) open for reading: no lock
    // file can be made there and nobody can write them, so there is nothing to lock against.
    const bool readOnly = readOnlyPlace(path);
    if (!readOnly && kind == Kind::AccountSet && sharing == Sharing::Exclusive) {
        // Without the lock another copy could open the set half-way through and write where nobody reads.
        switch (InUseLock::tryAcquire(path, InUseLock::Mode::Exclusive, lock)) {
        case InUseLock::Result::Acquired:
            break;
        case InUseLock::Result::HeldByOthers:
            throw DbError(QStringLiteral("账套正在被其他用户使用（本机或其他电脑上的程序打开了它）：%1\n请其他用户退出这个账套后再试。")
                              .arg(shown(path)),
                          DbError::Cause::InUse);
        case InUseLock::Result::Unavailable:
            throw readOnlyError(path);
        }
    } else if (!readOnly && kind == Kind::AccountSet &&
               InUseLock::tryAcquire(path, InUseLock::Mode::Shared, lock) == InUseLock::Result::HeldByOthers) {
        throw DbError(QStringLiteral("账套正在被删除或移动，无法打开：%1").arg(shown(path)), DbError::Cause::InUse);
    }
    const QString kindName = kind == Kind::Registry ? QStringLiteral("账套登记") : QStringLiteral("账套数据库");
    // The stamp is read from the file's first bytes, so a damaged file of ours is told apart from a file of
    // another program before any page is read.
    switch (sqliteDialect()->fileStamp(path, Schema::applicationId(kind))) {
    case Dialect::FileStamp::Unreadable:
        throw DbError(QStringLiteral("无法读取数据库文件：%1\n请确认您有读取这个文件的权限。").arg(shown(path)),
                      DbError::Cause::CannotOpen);
    case Dialect::FileStamp::Foreign:
        throw DbError(QStringLiteral("%1 不是本软件的%2文件").arg(shown(path), kindName), DbError::Cause::NotOurs);
    case Dialect::FileStamp::Ours:
        break;
    }
    Database db(path, kind);
    if (readOnly) {
        // Immutable: the engine makes no journal or shared-memory file beside it (it could not).
        db.m_db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                                QStringLiteral("?mode=ro&immutable=1"));
        db.m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.m_readOnly = true;
    }
    if (!db.m_db.open()) throw db.failure(db.m_db.lastError());
    // From here on the file is ours: whatever fails is damage, a full disk or a locked or read-only file, and
    // is told as such.
    qint64 appId = 0;
    int version = 0;
    if (!db.dialect().readStamp(db, &appId, &version)) {
        // The stamp was in the file's header a moment ago: reading the file once more throws the engine's
        // reason (damage, a full disk, a lock), told as such.
        db.scalar(db.dialect().integrityCheckSql());
        throw DbError(QStringLiteral("数据库文件已损坏：%1").arg(shown(path)), DbError::Cause::Damaged);
    }
    if (appId != Schema::applicationId(kind))
        throw DbError(QStringLiteral("%1 不是本软件的%2文件").arg(shown(path), kindName), DbError::Cause::NotOurs);
    if (version > Schema::currentVersion(kind))
        throw DbError(QStringLiteral("%1 由更新版本的软件创建，请升级软件后再打开").arg(shown(path)));
    if (readOnly) {
        if (version < Schema::currentVersion(kind))
            throw DbError(QStringLiteral("%1 由旧版本的软件创建，需要升级后才能打开，但它所在的位置是只读的。\n"
                                         "请把它复制到有写入权限的文件夹后再打开。")
                              .arg(shown(path)),
                          DbError::Cause::ReadOnly);
        return db;
    }
    db.configure();
    Schema::migrate(db, int(version));
    db.m_inUse = std::move(lock);
    return db;
}

Database Database::create(const QString& path, Kind kind) {
    if (QFileInfo::exists(path)) throw DbError(QStringLiteral("文件已存在：%1").arg(shown(path)));
    Database db(path, kind);
    if (!db.m_db.open()) throw db.failure(db.m_db.lastError());
    db.configure();
    Schema::create(db);
    return db;
}

Database Database::openServer(const ServerAddress& address, const QString& password, Kind kind) {
    Database db = connectServer(address, password, kind);
    db.checkStamp();
    return db;
}

Database Database::createServer(const ServerAddress& address, const QString& password, Kind kind,
                                const QString& unfinishedFor) {
    Database db = connectServer(address, password, kind);
    qint64 appId = 0;
    int version = 0;
    // A database that holds books already is never written over.
    if (db.dialect().readStamp(db, &appId, &version))
        throw DbError(QStringLiteral("服务器上的数据库 %1 已经存有账套，请换一个数据库").arg(db.m_path));
    // Half a set left by a killed move or creation is cleared, unless another set's move is complete there and
    // waits only for its own machine to switch over.
    if (const auto half = Schema::unfinished(db)) {
        if (half->compared && half->source != unfinishedFor)
            throw DbError(QStringLiteral("服务器上的数据库 %1 中有另一个账套尚未完成的移动（来自 %2）。\n请在那台电脑上登录该账套完成移动，"
                                         "或请服务器管理员删除这个数据库后再试。")
                              .arg(db.m_path, half->source));
        Schema::drop(db);
    }
    // Nor one that holds a table of a set's name: whatever it holds is someone's, and would be mixed in.
    const QStringList ours = SetTransfer::tablesOf(kind);
    for (const DbRow& r : db.query(db.dialect().listTablesSql()))
        if (ours.contains(r.text(0)))
            throw DbError(QStringLiteral("服务器上的数据库 %1 已有表 %2，不是空的数据库，请换一个数据库").arg(db.m_path, r.text(0)));
    db.configure();
    if (unfinishedFor.isEmpty()) Schema::create(db);
    else Schema::createUnfinished(db, unfinishedFor);
    return db;
}

Database Database::connectServer(const ServerAddress& address, const QString& password, Kind kind) {
    if (!address.isValid()) throw DbError(QStringLiteral("服务器地址不完整（主机、端口、数据库、用户）"));
    Database db(address, password, kind);
    db.connectToServer();
    return db;
}

Database Database::openAgain() const {
    if (!isServer()) return open(m_path, m_kind);
    Database db = openServer(m_server, m_db.password(), m_kind);
    db.m_passwordPrompt = m_passwordPrompt;
    return db;
}

namespace {
// The engine forbids a statement from inside its own callback; a pulse that reached for the books would
// otherwise corrupt the statement it interrupted.
void refuseInsidePulse() {
    if (EnginePulse::running())
        throw DbError(QStringLiteral("正在处理上一个命令，请稍候再试"), DbError::Cause::Busy);
}
} // namespace

QSqlQuery Database::prepare(const QString& sql, const Params& params) const {
    if (!isOpen() && !connectionLost()) throw DbError(QStringLiteral("数据库未打开"));
    refuseInsidePulse();
    refuseWhileServerReads();
    const QString word = firstWord(sql);
    if (isServer() && !m_inTransaction && connectionLost()) {
        // What the server held of the transaction went with the connection: nothing to roll back.
        if (word == QLatin1String("ROLLBACK")) return QSqlQuery(m_db);
        reconnect();
    }
    // Run once more on a new connection only what cannot do anything twice.
    const bool repeatable = word == QLatin1String("SELECT") || word == QLatin1String("BEGIN") ||
                            word == QLatin1String("SET") || word == QLatin1String("SHOW");
    for (int attempt = 0;; ++attempt) {
        const bool inTransaction = m_inTransaction;
        QSqlQuery q(m_db);
        q.setForwardOnly(m_dialect->streamsResults());
        bool ok = false;
        // A statement without values runs as it stands: a server cannot prepare BEGIN, SET or CREATE.
        if (params.isEmpty()) {
            ok = run(q, sql, false);
        } else if (q.prepare(sql)) {
            for (int i = 0; i < params.size(); ++i) q.bindValue(i, params.at(i));
            ok = run(q, sql, true);
        }
        if (ok) return q;
        if (!lostBy(*this, q.lastError())) throw failure(q.lastError());
        m_inTransaction = false;
        if (word == QLatin1String("ROLLBACK")) return q;
        if (attempt > 0 || inTransaction || !repeatable) throw lostError(m_path);
        reconnect();
    }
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

namespace {
// "YYYY-MM-DD", perhaps followed by a time.
QDate isoDate(const char* t, int length) {
    if (length < 10 || t[4] != '-' || t[7] != '-') return {};
    int v[3] = {0, 0, 0};
    const int at[3][2] = {{0, 4}, {5, 7}, {8, 10}};
    for (int k = 0; k < 3; ++k)
        for (int i = at[k][0]; i < at[k][1]; ++i) {
            if (t[i] < '0' || t[i] > '9') return {};
            v[k] = v[k] * 10 + (t[i] - '0');
        }
    return QDate(v[0], v[1], v[2]);
}

class NativeRow final : public FastRow {
public:
    explicit NativeRow(sqlite3_stmt* st) : m_st(st) {}
    qint64 integer(int c) const override { return sqlite3_column_int64(m_st, c); }
    double real(int c) const override { return sqlite3_column_double(m_st, c); }
    QString text(int c) const override {
        const auto* t = static_cast<const QChar*>(sqlite3_column_text16(m_st, c));
        return t ? QString::fromRawData(t, sqlite3_column_bytes16(m_st, c) / 2) : QString();
    }
    QDate date(int c) const override {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
        return t ? isoDate(t, sqlite3_column_bytes(m_st, c)) : QDate();
    }
    int columnCount() const override { return sqlite3_column_count(m_st); }

private:
    sqlite3_stmt* m_st;
};

class QtRow final : public FastRow {
public:
    explicit QtRow(const QSqlQuery& q) : m_q(q) {}
    qint64 integer(int c) const override { return m_q.value(c).toLongLong(); }
    double real(int c) const override { return m_q.value(c).toDouble(); }
    QString text(int c) const override { return m_q.value(c).toString(); }
    QDate date(int c) const override {
        const QByteArray t = m_q.value(c).toString().toLatin1();
        return isoDate(t.constData(), int(t.size()));
    }
    int columnCount() const override { return m_q.record().count(); }

private:
    const QSqlQuery& m_q;
};

// A server row in the client library's own text: numbers are parsed where they are asked for, and no
// QVariant is made of any value. Numbers are read in the C locale whatever the user's is.
class ServerRow final : public FastRow {
public:
    explicit ServerRow(const PGresult* r) : m_r(r) {}
    qint64 integer(int c) const override {
        if (PQgetisnull(m_r, 0, c)) return 0;
        const char* t = PQgetvalue(m_r, 0, c);
        const char* end = t + PQgetlength(m_r, 0, c);
        qint64 v = 0;
        const auto [at, ec] = std::from_chars(t, end, v);
        // A numeric with decimals gives its whole part, as the file engine does.
        if (ec == std::errc() && (at == end || *at == '.')) return v;
        return qint64(real(c));
    }
    double real(int c) const override {
        if (PQgetisnull(m_r, 0, c)) return 0;
        const char* t = PQgetvalue(m_r, 0, c);
        double v = 0;
        const auto [at, ec] = std::from_chars(t, t + PQgetlength(m_r, 0, c), v);
        return ec == std::errc() ? v : 0;
    }
    QString text(int c) const override {
        if (PQgetisnull(m_r, 0, c)) return QString();
        return QString::fromUtf8(PQgetvalue(m_r, 0, c), PQgetlength(m_r, 0, c));
    }
    QDate date(int c) const override {
        return PQgetisnull(m_r, 0, c) ? QDate() : isoDate(PQgetvalue(m_r, 0, c), PQgetlength(m_r, 0, c));
    }
    int columnCount() const override { return PQnfields(m_r); }

private:
    const PGresult* m_r;
};

// The statement with its "?" marks numbered as the server wants them ($1, $2, ...); a mark inside a quoted
// text or name is part of it.
QByteArray numberedMarks(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 8);
    QChar quote;
    int n = 0;
    for (const QChar ch : sql) {
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += ch;
    }
    return out.toUtf8();
}

// A value as the server reads a parameter of unknown type: the context of its mark gives the type, as it does
// for the driver's prepared statements. Truth values as 1 and 0, which both integer and boolean columns take.
QByteArray serverText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? "1" : "0";
    case QMetaType::Double: return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODate).toUtf8();
    default: return v.toString().toUtf8();
    }
}

// Takes every result of the statement sent, whatever ends the read (the last row, a failure, an exception
// from the caller): the connection is free for the next statement only once they are all taken.
struct ServerReadGuard {
    PGconn* conn;
    bool& reading;
    ~ServerReadGuard() {
        while (PGresult* r = PQgetResult(conn)) PQclear(r);
        reading = false;
    }
};

// Frees the statement however the read ends.
struct StatementGuard {
    sqlite3_stmt* st = nullptr;
    ~StatementGuard() { sqlite3_finalize(st); }
};
} // namespace

void Database::forEachFast(const QString& sql, const Params& params,
                           const std::function<bool(const FastRow&)>& fn) const {
    if (!isOpen() && !connectionLost()) throw DbError(QStringLiteral("数据库未打开"));
    refuseInsidePulse();
    refuseWhileServerReads();
    if (isServer()) return forEachOnServer(sql, params, fn);
    const QVariant handle = m_db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        forEach(sql, params, [&](const QSqlQuery& q) { return fn(QtRow(q)); });
        return;
    }
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    const auto fail = [&](int code) {
        throw failure(QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(h)),
                                QSqlError::StatementError, QString::number(code)));
    };
    StatementGuard g;
    const QByteArray text = sql.toUtf8();
    if (const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &g.st, nullptr); rc != SQLITE_OK)
        fail(rc);
    // Bound as the Qt driver binds them: numbers as numbers, everything else as its text.
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        int rc = SQLITE_OK;
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType: rc = sqlite3_bind_null(g.st, i + 1); break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: rc = sqlite3_bind_int64(g.st, i + 1, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(g.st, i + 1, v.toDouble()); break;
        default: {
            const QByteArray value = v.toString().toUtf8();
            rc = sqlite3_bind_text(g.st, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK) fail(rc);
    }
    const NativeRow row(g.st);
    for (;;) {
        const int rc = sqlite3_step(g.st);
        if (rc == SQLITE_DONE) return;
        if (rc != SQLITE_ROW) fail(rc);
        if (!fn(row)) return;
    }
}

void Database::refuseWhileServerReads() const {
    // Something woken while the rows arrive (a timer, a bar's repaint) must not talk over them.
    if (m_serverReading) throw DbError(QStringLiteral("正在处理上一个命令，请稍候再试"), DbError::Cause::Busy);
}

void Database::forEachOnServer(const QString& sql, const Params& params,
                               const std::function<bool(const FastRow&)>& fn) const {
    if (!m_inTransaction && connectionLost()) reconnect();
    const QByteArray text = numberedMarks(sql);
    QVector<QByteArray> values;
    QVector<const char*> pointers;
    for (const QVariant& v : params) {
        values.append(v.isNull() ? QByteArray() : serverText(v));
        pointers.append(v.isNull() ? nullptr : values.last().constData());
    }
    // The rows come one by one as the server sends them (single-row mode): the server computes the next while
    // this one is used, and a long read never holds the whole result in memory.
    for (int attempt = 0;; ++attempt) {
        PGconn* conn = nullptr;
        if (!serverHandle(m_db, conn) || !conn) throw DbError(QStringLiteral("数据库未打开"));
        const bool inTransaction = m_inTransaction;
        bool sent = PQsendQueryParams(conn, text.constData(), int(pointers.size()), nullptr, pointers.constData(),
                                      nullptr, nullptr, 0) == 1;
        QSqlError error;
        bool delivered = false;
        if (sent) {
            m_serverReading = true;
            ServerReadGuard guard{conn, m_serverReading};
            PQsetSingleRowMode(conn);
            bool wanted = true;
            while (PGresult* r = PQgetResult(conn)) {
                const ExecStatusType status = PQresultStatus(r);
                if (status == PGRES_SINGLE_TUPLE) {
                    // After the caller stopped, the rest is only taken off the connection.
                    if (wanted) {
                        delivered = true;
                        try {
                            wanted = fn(ServerRow(r));
                        } catch (...) {
                            PQclear(r);
                            throw;
                        }
                    }
                } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && !error.isValid()) {
                    error = QSqlError(QStringLiteral("Unable to read the result"),
                                      QString::fromUtf8(PQresultErrorMessage(r)).trimmed(), QSqlError::StatementError,
                                      QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)));
                }
                PQclear(r);
            }
            if (!error.isValid()) return;
        } else {
            error = QSqlError(QStringLiteral("Unable to send the statement"), QString::fromUtf8(PQerrorMessage(conn)).trimmed(),
                              QSqlError::ConnectionError);
        }
        if (!lostBy(*this, error)) throw failure(error);
        m_inTransaction = false;
        // Only a read that gave the caller nothing yet, outside a transaction, is read again on a new connection.
        if (attempt > 0 || inTransaction || delivered) throw lostError(m_path);
        reconnect();
    }
}

QSqlQuery Database::cursor(const QString& sql) const {
    if (!isOpen() && !connectionLost()) throw DbError(QStringLiteral("数据库未打开"));
    refuseInsidePulse();
    refuseWhileServerReads();
    if (isServer() && !m_inTransaction && connectionLost()) reconnect();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!run(q, sql, false)) {
        if (lostBy(*this, q.lastError())) {
            m_inTransaction = false;
            throw lostError(m_path);
        }
        throw failure(q.lastError());
    }
    return q;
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
    // The engine writes a fresh, consistent file; the copy goes to a temporary name beside the target, is
    // checked there, and replaces the target in one rename only when it is sound. A copy that fails on the
    // way (a full disk, a damaged page) leaves nothing but the old target.
    const QString temp = targetPath + QStringLiteral(".partial");
    const auto removeTemp = [&] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(temp + QString::fromLatin1(suffix));
    };
    removeTemp();
    try {
        m_dialect->backupTo(*this, temp);
    } catch (const DbError& e) {
        removeTemp();
        // A server that stopped answering half-way is what failed, not the file being written.
        if (isServer()) {
            bool answers = true;
            try {
                scalar(QStringLiteral("select 1"));
            } catch (const DbError&) {
                answers = false;
            }
            if (!answers) throw;
        }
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
        throw DbError(QStringLiteral("副本检查未通过，已删除：%1\n%2").arg(shown(targetPath), problems.first()),
                      DbError::Cause::Damaged);
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(targetPath).toStdString(), ec);
    if (ec) {
        removeTemp();
        throw DbError(QStringLiteral("无法写入文件：%1").arg(shown(targetPath)), DbError::Cause::CannotOpen);
    }
}

int Database::otherSessions() const { return m_dialect->otherSessions(*this); }

QStringList Database::integrityProblems() const {
    try {
        return m_dialect->integrityProblems(*this);
    } catch (const DbError& e) {
        if (e.cause() == DbError::Cause::Damaged) return {e.message()};
        throw;
    }
}

QStringList Database::checkFile(const QString& path) {
    // Read-only and without our settings: checking a copy must not give it side files of its own.
    const std::shared_ptr<const Dialect> dialect = sqliteDialect();
    const QString name = newConnectionName();
    QStringList problems;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(path);
        c.setConnectOptions(dialect->readOnlyOptions());
        if (!c.open()) {
            problems << engineError(*dialect, c.lastError(), path).message();
        } else {
            QSqlQuery q(c);
            if (!q.exec(dialect->integrityCheckSql())) {
                problems << engineError(*dialect, q.lastError(), path).message();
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
    // A checkpoint that meets another copy's reader stops there and says so in its result row; that is not an
    // error, the other copy's own checkpoint takes the rest.
    if (isOpen()) m_dialect->checkpoint(*this);
}

void Database::setBusyTimeout(int milliseconds) const { m_dialect->setLockWait(*this, milliseconds); }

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
