#include "Registry.h"
#include "InUseLock.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "ServerAdmin.h"
#include "SetTransfer.h"
#include "Template.h"
#include "platform/ProgramFolder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrin {

namespace {
const QString kError = QStringLiteral("错误");

void removeDatabaseFiles(const QString& path) {
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

// Builds a new database file under a temporary name and gives it its real name only once complete, so a
// kill or a full disk half-way leaves no file that would stop the next start.
template <typename Fill> void createComplete(const QString& path, Database::Kind kind, Fill&& fill) {
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    removeDatabaseFiles(temp);
    try {
        Database db = Database::create(temp, kind);
        fill(db);
        db.dialect().checkpoint(db);
    } catch (...) {
        QFile::remove(temp);
        removeDatabaseFiles(temp);
        throw;
    }
    removeDatabaseFiles(temp);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("无法创建文件 %1，请确认程序文件夹可以写入").arg(QDir::toNativeSeparators(path)),
                      DbError::Cause::ReadOnly);
    }
}
} // namespace

QString Registry::registryPath(const QString& folder) { return joinPath(folder, QStringLiteral("index.mdb")); }
QString Registry::templatePath(const QString& folder) { return joinPath(folder, QStringLiteral("modle/modle.mdb")); }
QString Registry::accountSetPath(const QString& databaseName) const {
    return joinPath(m_folder, databaseName + QStringLiteral(".mdb"));
}

void Registry::ensureTemplate(const QString& folder) {
    const QString path = templatePath(folder);
    if (QFileInfo::exists(path)) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    createComplete(path, Database::Kind::AccountSet, [](Database& db) {
        Template::fill(db);
        db.dialect().makeSelfContained(db);
    });
}

Registry Registry::open(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = registryPath(folder);
    if (!QFileInfo::exists(path)) createComplete(path, Database::Kind::Registry, [](Database&) {});
    Database db = Database::open(path, Database::Kind::Registry);
    // A program folder on read-only media lists its sets; no set is created there, so no template is needed.
    if (!db.isReadOnly()) ensureTemplate(folder);
    return Registry(folder, std::move(db));
}

QStringList Registry::setNames() const {
    QStringList names;
    for (const DbRow& r : m_db.query(QStringLiteral("select 账套名称 from 账套 order by %1").arg(m_db.dialect().rowOrder()))) names << r.text(0);
    return names;
}

std::optional<AccountSetEntry> Registry::find(const QString& name) const {
    const QString order = m_db.dialect().rowOrder();
    const auto rows = m_db.query(QStringLiteral("select %1 as 行号, * from 账套 where 账套名称=? order by %1").arg(order), {name});
    if (rows.isEmpty()) return std::nullopt;
    const DbRow& r = rows.first();
    AccountSetEntry e;
    e.key = r.value(QStringLiteral("行号")).toLongLong();
    e.name = r.text(QStringLiteral("账套名称"));
    e.databaseName = r.text(QStringLiteral("数据库名称"));
    e.companyName = r.text(QStringLiteral("单位名称"));
    e.startYear = r.integer(QStringLiteral("启用年份"));
    e.startPeriod = r.integer(QStringLiteral("启用期间"));
    e.codeLength = r.integer(QStringLiteral("科目长度"));
    const QString server = r.text(QStringLiteral("服务器")).trimmed();
    if (!server.isEmpty()) e.server = ServerAddress::fromText(server);
    return e;
}

void Registry::setServer(const QString& name, const ServerAddress& server) {
    m_db.execute(QStringLiteral("update 账套 set 服务器=? where 账套名称=?"),
                 {server.isValid() ? QVariant(server.toText()) : QVariant(), name});
}

Database Registry::openSet(const AccountSetEntry& entry, const QString& password) const {
    if (entry.onServer()) return Database::openServer(entry.server, password, Database::Kind::AccountSet);
    const QString problem = setFileProblem(entry.databaseName);
    if (!problem.isEmpty()) throw DbError(problem);
    return Database::open(accountSetPath(entry.databaseName), Database::Kind::AccountSet);
}

QString Registry::databaseNameProblem(const QString& name) {
    static const QString kPlain = QStringLiteral("数据库名称只能是一个普通文件名（不能含有 / \\ : 或 ..，不超过100个字符）");
    if (name.size() > 100) return kPlain;
    if (name == QLatin1String(".") || name.contains(QLatin1String(".."))) return kPlain;
    for (const QChar ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.category() == QChar::Other_Control)
            return kPlain;
    }
    if (name.startsWith(QLatin1String("file"), Qt::CaseInsensitive) && name.contains(QLatin1Char(':'))) return kPlain;
    if (name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('.'))) return kPlain;
    return {};
}

QString Registry::setFileProblem(const QString& dbName) const {
    const QString problem = databaseNameProblem(dbName);
    if (!problem.isEmpty()) return problem;
    if (dbName.trimmed().isEmpty()) return databaseNameProblem(QStringLiteral(".."));
    const QString target = accountSetPath(dbName);
    const QString root = QDir(m_folder).canonicalPath();
    if (QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath() != root)
        return databaseNameProblem(QStringLiteral(".."));
    return {};
}

std::optional<Registry::CheckedInput> Registry::checkInput(const NewAccountSet& in, Outcome& refusal) const {
    CheckedInput c;
    c.name = in.name.trimmed();
    c.databaseName = in.databaseName.trimmed();
    c.company = in.companyName.trimmed();
    const QString period = in.startPeriod.trimmed(), year = in.startYear.trimmed(), length = in.codeLength.trimmed();
    if (c.name.isEmpty() || c.databaseName.isEmpty() || c.company.isEmpty() || period.isEmpty() || year.isEmpty() ||
        length.isEmpty()) {
        refusal = Outcome::refusal(QStringLiteral("未添全"), kError);
        return std::nullopt;
    }
    bool okYear = false, okPeriod = false, okLength = false;
    c.year = year.toInt(&okYear);
    c.period = period.toInt(&okPeriod);
    c.codeLength = length.toInt(&okLength);
    if (!okYear || c.year < 1900 || c.year > 9999) {
        refusal = Outcome::refusal(QStringLiteral("启用年份应为四位数字年份"), kError);
        return std::nullopt;
    }
    if (!okPeriod || c.period < 1 || c.period > 12 || !okLength || c.codeLength < 3 || c.codeLength > 12) {
        refusal = Outcome::refusal(QStringLiteral("未添全"), kError);
        return std::nullopt;
    }
    const QString problem = databaseNameProblem(c.databaseName);
    if (!problem.isEmpty()) {
        refusal = Outcome::refusal(problem, kError);
        return std::nullopt;
    }
    const int sameDb = m_db.scalar(QStringLiteral("select count(*) from 账套 where 数据库名称=?"), {c.databaseName}).toInt();
    const int sameName = m_db.scalar(QStringLiteral("select count(*) from 账套 where 账套名称=?"), {c.name}).toInt();
    if (sameDb != 0 || sameName != 0) {
        refusal = Outcome::refusal(QStringLiteral("账套或数据库名称重复"), kError);
        return std::nullopt;
    }
    const QString where = setFileProblem(c.databaseName);
    if (!where.isEmpty()) {
        refusal = Outcome::refusal(where, kError);
        return std::nullopt;
    }
    return c;
}

std::optional<Registry::CheckedInput> Registry::checkServerInput(const NewAccountSet& in, const ServerAddress& address,
                                                                 Outcome& refusal) const {
    NewAccountSet onServer = in;
    onServer.databaseName = address.database;
    if (address.host.trimmed().isEmpty() || address.user.trimmed().isEmpty()) onServer.databaseName.clear();
    auto c = checkInput(onServer, refusal);
    if (!c) return std::nullopt;
    if (address.port <= 0 || address.port > 65535) {
        refusal = Outcome::refusal(QStringLiteral("端口应为1到65535之间的数字"), kError);
        return std::nullopt;
    }
    for (const QString& part : {address.host, address.user}) {
        if (part.contains(QLatin1Char(';')) || part.contains(QLatin1Char('=')) || part.contains(QLatin1Char(' '))) {
            refusal = Outcome::refusal(QStringLiteral("主机和用户名不能含有空格、; 或 ="), kError);
            return std::nullopt;
        }
    }
    if (const QString problem = ServerAdmin::databaseNameProblem(c->databaseName); !problem.isEmpty()) {
        refusal = Outcome::refusal(problem, kError);
        return std::nullopt;
    }
    return c;
}

void Registry::addRow(const CheckedInput& c, const ServerAddress& server) {
    m_db.execute(QStringLiteral("insert into 账套 (账套名称,数据库名称,单位名称,启用年份,启用期间,科目长度,删除密码,服务器) "
                                "values (?,?,?,?,?,?,?,?)"),
                 {c.name, c.databaseName, c.company, c.year, c.period, c.codeLength, PasswordHash::hash(QString()),
                  server.isValid() ? QVariant(server.toText()) : QVariant()});
}

namespace {
ServerAddress trimmed(const ServerAddress& a) {
    ServerAddress t = a;
    t.host = a.host.trimmed();
    t.user = a.user.trimmed();
    t.database = a.database.trimmed();
    return t;
}
} // namespace

Outcome Registry::checkServerSet(const NewAccountSet& in, const ServerAddress& address) const {
    Outcome refusal;
    if (!checkServerInput(in, trimmed(address), refusal)) return refusal;
    return Outcome::success();
}

Outcome Registry::createServerSet(const NewAccountSet& in, const ServerAddress& typed, const QString& password) {
    const ServerAddress address = trimmed(typed);
    Outcome refusal;
    const auto c = checkServerInput(in, address, refusal);
    if (!c) return refusal;
    const ServerAdmin::State state = ServerAdmin::stateOf(address, password);
    if (state == ServerAdmin::State::HoldsSet)
        return Outcome::refusal(QStringLiteral("服务器上的数据库 %1 已经存有账套").arg(address.database), kError);
    if (state == ServerAdmin::State::HoldsOther)
        return Outcome::refusal(QStringLiteral("服务器上的数据库 %1 已存有其他数据，请换一个数据库名称").arg(address.database),
                                kError);
    const bool createdHere = state == ServerAdmin::State::NoDatabase;
    if (createdHere) ServerAdmin::createDatabase(address, password);
    bool schemaWritten = false;
    try {
        ensureTemplate(m_folder);
        {
            Database set = Database::createServer(address, password, Database::Kind::AccountSet);
            schemaWritten = true;
            SetTransfer::copyTables(Database::open(templatePath(m_folder), Database::Kind::AccountSet), set);
        }
        addRow(*c, address);
    } catch (...) {
        // Nothing half-made stays on the server: a retry must find the database as it was before.
        try {
            if (createdHere) {
                ServerAdmin::dropDatabase(address, password);
            } else if (schemaWritten) {
                Database set = Database::connectServer(address, password);
                Schema::drop(set);
            }
        } catch (const DbError&) {
        }
        throw;
    }
    return Outcome::success(QStringLiteral("账套创建完毕"), QStringLiteral("^_^"));
}

Outcome Registry::registerServerSet(const NewAccountSet& in, const ServerAddress& typed, const QString& password) {
    const ServerAddress address = trimmed(typed);
    Outcome refusal;
    const auto c = checkServerInput(in, address, refusal);
    if (!c) return refusal;
    // Only a database that opens as an account set of ours is listed.
    { Database check = Database::openServer(address, password, Database::Kind::AccountSet); }
    addRow(*c, address);
    return Outcome::success(QStringLiteral("账套登记完毕"), QStringLiteral("^_^"));
}

Outcome Registry::createSet(const NewAccountSet& in) {
    Outcome refusal;
    const auto c = checkInput(in, refusal);
    if (!c) return refusal;
    const QString target = accountSetPath(c->databaseName);
    // A file of that name that the registry does not list may still hold someone's books: never overwrite it.
    if (QFileInfo::exists(target))
        return Outcome::refusal(QStringLiteral("文件 %1 已存在，请换一个数据库名称").arg(QFileInfo(target).fileName()), kError);

    ensureTemplate(m_folder);
    {
        Database tmpl = Database::open(templatePath(m_folder), Database::Kind::AccountSet);
        tmpl.copyTo(target);
    }
    try {
        addRow(*c);
    } catch (const DbError&) {
        QFile::remove(target);
        removeDatabaseFiles(target);
        throw;
    }
    return Outcome::success(QStringLiteral("账套创建完毕"), QStringLiteral("^_^"));
}

bool Registry::isUnregisteredSetFile(const QString& databaseName) const {
    const QString dbName = databaseName.trimmed();
    if (dbName.isEmpty() || !setFileProblem(dbName).isEmpty()) return false;
    if (!QFileInfo::exists(accountSetPath(dbName))) return false;
    if (m_db.scalar(QStringLiteral("select count(*) from 账套 where 数据库名称=?"), {dbName}).toInt() != 0) return false;
    try {
        Database::open(accountSetPath(dbName), Database::Kind::AccountSet);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

Outcome Registry::registerExistingSet(const NewAccountSet& in) {
    Outcome refusal;
    const auto c = checkInput(in, refusal);
    if (!c) return refusal;
    // Only a file that opens as an account set of ours is listed; anything else stays out of the registry.
    { Database check = Database::open(accountSetPath(c->databaseName), Database::Kind::AccountSet); }
    addRow(*c);
    return Outcome::success(QStringLiteral("账套登记完毕"), QStringLiteral("^_^"));
}

Outcome Registry::deleteSet(const QString& name, const QString& password, const QString& serverPassword) {
    const auto rows = m_db.query(QStringLiteral("select 数据库名称, 删除密码, 服务器 from 账套 where 账套名称=? order by %1").arg(m_db.dialect().rowOrder()), {name});
    if (rows.isEmpty()) return Outcome::refusal(QStringLiteral("请选择账套"), QStringLiteral("提示"), Messages::Icon::Information);
    if (!PasswordHash::verify(password, rows.first().text(1)))
        return Outcome::refusal(QStringLiteral("密码错误"), kError);
    const QString dbName = rows.first().text(0);
    if (const QString serverText = rows.first().text(2).trimmed(); !serverText.isEmpty()) {
        const ServerAddress address = ServerAddress::fromText(serverText);
        try {
            if (!ServerAdmin::dropDatabase(address, serverPassword)) {
                // A user who may not drop the database (it belongs to an administrator) removes the set's
                // tables instead; the database itself stays for the administrator.
                Database set = Database::openServer(address, serverPassword, Database::Kind::AccountSet);
                Schema::drop(set);
            }
        } catch (const DbError& e) {
            if (e.cause() == DbError::Cause::InUse)
                return Outcome::refusal(QStringLiteral("账套正在使用,不能删除"), kError);
            throw;
        }
        m_db.execute(QStringLiteral("delete from 账套 where 账套名称=?"), {name});
        return Outcome::success(QStringLiteral("删除账套成功"), QStringLiteral("信息"));
    }
    std::unique_ptr<InUseLock> lock;
    if (setFileProblem(dbName).isEmpty()) {
        const QString path = accountSetPath(dbName);
        // Another copy that has the set open would go on "saving" into a file that no longer exists and lose
        // all of it when it ends.
        if (QFileInfo::exists(path) &&
            InUseLock::tryAcquire(path, InUseLock::Mode::Exclusive, lock) == InUseLock::Result::HeldByOthers)
            return Outcome::refusal(QStringLiteral("账套正在使用,不能删除"), kError);
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return Outcome::refusal(QStringLiteral("无法删除数据库文件 %1，账套未删除").arg(path), kError);
        removeDatabaseFiles(path);
    }
    m_db.execute(QStringLiteral("delete from 账套 where 账套名称=?"), {name});
    if (lock) lock->removeFile();
    return Outcome::success(QStringLiteral("删除账套成功"), QStringLiteral("信息"));
}

Outcome Registry::changeDeletePassword(const QString& name, const QString& oldPassword, const QString& newPassword) {
    const auto rows = m_db.query(QStringLiteral("select 删除密码 from 账套 where 账套名称=? order by %1").arg(m_db.dialect().rowOrder()), {name});
    if (rows.isEmpty()) return Outcome::refusal(QStringLiteral("请选择账套"), QStringLiteral("提示"), Messages::Icon::Information);
    if (!PasswordHash::verify(oldPassword, rows.first().text(0))) return Outcome::refusal(QStringLiteral("密码错误"), kError);
    m_db.execute(QStringLiteral("update 账套 set 删除密码=? where 账套名称=?"), {PasswordHash::hash(newPassword), name});
    return Outcome::success(QStringLiteral("密码修改成功"), QStringLiteral("信息"));
}

Outcome Registry::changeCompany(const QString& name, const QString& company) {
    m_db.execute(QStringLiteral("update 账套 set 单位名称=? where 账套名称=?"), {company, name});
    return Outcome::success(QStringLiteral("单位名称更新成功"), QStringLiteral("信息"));
}

QStringList Registry::backupFolders(const QString& folder) {
    return {joinPath(QDir::homePath(), QStringLiteral("mybake")), joinPath(QDir::currentPath(), QStringLiteral("../mybake")),
            joinPath(folder, QStringLiteral("mybake"))};
}

Outcome Registry::backup(const Database& accountSet, const QString& databaseFile, const QStringList& folders) const {
    const QString setFileName = QFileInfo(databaseFile).fileName();
    QStringList failed;
    for (const QString& folder : folders) {
        if (!QDir().mkpath(folder)) {
            failed << folder;
            continue;
        }
        const std::pair<const Database*, QString> copies[] = {{&accountSet, joinPath(folder, setFileName)},
                                                              {&m_db, joinPath(folder, QStringLiteral("index.mdb"))}};
        for (const auto& [db, target] : copies) {
            try {
                db->copyTo(target);
            } catch (const DbError& e) {
                failed << e.message();
            }
        }
    }
    if (!failed.isEmpty())
        return Outcome::refusal(QStringLiteral("备份失败，以下副本未能写入（已有的副本保持不变）：\n%1").arg(failed.join(QLatin1Char('\n'))), kError);
    return Outcome::success(QStringLiteral("备份数据成功"), QStringLiteral("^_^"));
}

int computeCurrentPeriod(const Database& db, int startPeriod) {
    const int count = db.scalar(QStringLiteral("select count(*) from 结账")).toInt();
    if (count == 0) return startPeriod;
    const int m = db.scalar(QStringLiteral("select max(结账期间) AS 最大值 from 结账")).toInt();
    return m < startPeriod ? startPeriod : m + 1;
}

} // namespace tavrin
