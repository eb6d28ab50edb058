#include "Registry.h"
#include "InUseLock.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "ServerAdmin.h"
#include "SetMove.h"
#include "SetTransfer.h"
#include "Template.h"
#include "platform/ProgramFolder.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cctype>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {
const QString kError = QStringLiteral("错误");
// The builder named in the mark of a set being created on a server (a move names its file instead).
const QString kCreation = QStringLiteral("创建账套");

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

std::optional<SetSettings> readSetSettings(const Database& set) {
    const auto rows = set.query(QStringLiteral("select 单位名称, 启用年份, 启用期间, 科目长度 from 账套信息 order by %1")
                                    .arg(set.dialect().rowOrder()));
    if (rows.isEmpty()) return std::nullopt;
    const DbRow& r = rows.first();
    return SetSettings{r.text(0), r.integer(1), r.integer(2), r.integer(3)};
}

void writeSetSettings(const Database& set, const SetSettings& s) {
    set.execute(QStringLiteral("delete from 账套信息"));
    set.execute(QStringLiteral("insert into 账套信息 (单位名称, 启用年份, 启用期间, 科目长度) values (?,?,?,?)"),
                {s.companyName, s.startYear, s.startPeriod, s.codeLength});
}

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
    // A program folder on read-only media lists its sets; no set is created there, so no template is needed
    // and no interrupted creation is swept away.
    if (db.isReadOnly()) return Registry(folder, std::move(db));
    ensureTemplate(folder);
    Registry registry(folder, std::move(db));
    registry.sweepCreations();
    return registry;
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
    if (entry.onServer()) {
        finishInterruptedMove(entry, password);
        return Database::openServer(entry.server, password, Database::Kind::AccountSet);
    }
    const QString problem = setFileProblem(entry.databaseName);
    if (!problem.isEmpty()) throw DbError(problem);
    return Database::open(accountSetPath(entry.databaseName), Database::Kind::AccountSet);
}

void Registry::finishInterruptedMove(const AccountSetEntry& entry, const QString& password) const {
    // Only a move or a creation whose copy was complete and compared switched this row over (or wrote it)
    // before it was stopped: what is left is to set a moved set's old file aside and stamp the copy.
    Database set = Database::connectServer(entry.server, password);
    qint64 id = 0;
    int version = 0;
    if (set.dialect().readStamp(set, &id, &version)) return;
    const auto half = Schema::unfinished(set);
    if (!half || !half->compared) return;
    const QString file = accountSetPath(entry.databaseName);
    if (half->source == file && QFileInfo::exists(file)) {
        const QString kept = SetMove::keptFileName(file, QDateTime::currentDateTime());
        if (!QFile::rename(file, kept))
            throw DbError(QStringLiteral("无法把原来的账套文件改名为 %1，请确认程序文件夹可以写入").arg(QDir::toNativeSeparators(kept)));
        removeDatabaseFiles(file);
        QFile::remove(InUseLock::lockPath(file));
    }
    Schema::finish(set);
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
    if (address.caFile.contains(QLatin1Char(';')) || address.caFile.contains(QLatin1Char('='))) {
        refusal = Outcome::refusal(QStringLiteral("CA证书文件的路径不能含有 ; 或 ="), kError);
        return std::nullopt;
    }
    if (!address.caFile.isEmpty() && !QFileInfo(address.caFile).isFile()) {
        refusal = Outcome::refusal(QStringLiteral("CA证书文件不存在：%1").arg(QDir::toNativeSeparators(address.caFile)), kError);
        return std::nullopt;
    }
    if (const QString problem = ServerAdmin::databaseNameProblem(c->databaseName); !problem.isEmpty()) {
        refusal = Outcome::refusal(problem, kError);
        return std::nullopt;
    }
    return c;
}

void Registry::addRow(const CheckedInput& c, const ServerAddress& server, const QString& deleteHash) {
    m_db.execute(QStringLiteral("insert into 账套 (账套名称,数据库名称,单位名称,启用年份,启用期间,科目长度,删除密码,服务器) "
                                "values (?,?,?,?,?,?,?,?)"),
                 {c.name, c.databaseName, c.company, c.year, c.period, c.codeLength,
                  deleteHash.isEmpty() ? PasswordHash::hash(QString()) : deleteHash,
                  server.isValid() ? QVariant(server.toText()) : QVariant()});
}

namespace {
ServerAddress trimmed(const ServerAddress& a) {
    ServerAddress t = a;
    t.host = a.host.trimmed();
    t.user = a.user.trimmed();
    t.database = a.database.trimmed();
    t.caFile = a.caFile.trimmed();
    return t;
}
} // namespace

Outcome Registry::checkServerSet(const NewAccountSet& in, const ServerAddress& address) const {
    Outcome refusal;
    if (!checkServerInput(in, trimmed(address), refusal)) return refusal;
    return Outcome::success();
}

Outcome Registry::checkServerPlace(const QString& setName, const ServerAddress& address) const {
    // Stand-ins for the fields a joining machine takes from the set itself.
    const NewAccountSet placeOnly{setName, {}, QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("2000"), QStringLiteral("4")};
    return checkServerSet(placeOnly, address);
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
    const bool createdHere = state == ServerAdmin::State::NoDatabase && ServerAdmin::createDatabase(address, password);
    bool schemaWritten = false;
    std::optional<Database> set;
    try {
        ensureTemplate(m_folder);
        // Made unstamped and marked as a creation: a kill half-way leaves nothing another machine could
        // register, and the next try clears it.
        set.emplace(Database::createServer(address, password, Database::Kind::AccountSet, kCreation));
        schemaWritten = true;
        SetTransfer::copyTables(Database::open(templatePath(m_folder), Database::Kind::AccountSet), *set);
        writeSetSettings(*set, {c->company, c->year, c->period, c->codeLength});
        Schema::markCompared(*set);
        addRow(*c, address);
    } catch (...) {
        // Nothing half-made stays on the server: a retry must find the database as it was before.
        set.reset();
        try {
            if (createdHere) {
                ServerAdmin::dropDatabase(address, password);
            } else if (schemaWritten) {
                Database half = Database::connectServer(address, password);
                Schema::drop(half);
            }
        } catch (const DbError&) {
        }
        throw;
    }
    // Listed here: from now on the set is this machine's, and a stamp the server did not take is written when
    // the set is next opened.
    try {
        Schema::finish(*set);
    } catch (const DbError& e) {
        return Outcome::refusal(QStringLiteral("账套已经登记，但与数据库服务器的连接中断了：%1\n第一次登录这个账套时程序会完成创建。").arg(e.message()),
                                kError);
    }
    return Outcome::success(QStringLiteral("账套创建完毕"), QStringLiteral("^_^"));
}

Outcome Registry::registerServerSet(const NewAccountSet& in, const ServerAddress& typed, const QString& password) {
    const ServerAddress address = trimmed(typed);
    Outcome refusal;
    if (Outcome place = checkServerPlace(in.name, address); !place.ok) return place;
    // Only a database that opens as an account set of ours is listed.
    Database set = Database::openServer(address, password, Database::Kind::AccountSet);
    const std::optional<SetSettings> own = readSetSettings(set);
    NewAccountSet effective = in;
    if (own) {
        effective.companyName = own->companyName;
        effective.startYear = QString::number(own->startYear);
        effective.startPeriod = QString::number(own->startPeriod);
        effective.codeLength = QString::number(own->codeLength);
    }
    const auto c = checkServerInput(effective, address, refusal);
    if (!c) return refusal;
    if (!own) {
        // The typed year must be the year the set's vouchers are dated in; then it becomes the set's own.
        const QString first = set.scalar(QStringLiteral("select min(入账日期) from 凭证")).toString();
        const int year = first.left(4).toInt();
        if (!first.isEmpty() && year != c->year)
            return Outcome::refusal(QStringLiteral("服务器上的账套记的是 %1 年的账，与输入的启用年份 %2 不符").arg(year).arg(c->year),
                                    kError);
        writeSetSettings(set, {c->company, c->year, c->period, c->codeLength});
    }
    addRow(*c, address);
    return Outcome::success(QStringLiteral("账套登记完毕"), QStringLiteral("^_^"));
}

namespace {
// A set file being created is built as "<file>.creating-<random>", locked by its builder while it lives, and
// linked to its own name inside the registry's write transaction; the next start clears what a killed
// creation left (see sweepCreations).
const QString kCreating = QStringLiteral(".creating-");

// Held by the copy that builds the file (a lock of its own: opening the file takes the file's in-use lock).
QString buildLock(const QString& pending) { return pending + QStringLiteral(".build"); }

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
} // namespace

void Registry::sweepCreations() {
    const QDir folder(m_folder);
    // Every file of one creation starts with its own name: the file, its copy's ".partial", side files, locks.
    QSet<QString> creations;
    for (const QString& name : folder.entryList({QStringLiteral("*") + kCreating + QStringLiteral("*")}, QDir::Files)) {
        const qsizetype at = name.indexOf(kCreating) + kCreating.size();
        qsizetype end = at;
        while (end < name.size() && isxdigit(name.at(end).toLatin1())) ++end;
        creations.insert(folder.filePath(name.left(end)));
    }
    for (const QString& pending : creations) {
        std::unique_ptr<InUseLock> lock;
        // Held: another copy is creating that set right now.
        if (InUseLock::tryAcquire(buildLock(pending), InUseLock::Mode::Exclusive, lock) != InUseLock::Result::Acquired) continue;
        const QString target = pending.left(pending.indexOf(kCreating));
        const QString databaseName = QFileInfo(target).completeBaseName();
        const bool listed =
            m_db.scalar(QStringLiteral("select count(*) from 账套 where 数据库名称=?"), {databaseName}).toInt() > 0;
        // Linked in place but never registered: the creation was killed between the two, and takes its file along.
        if (!listed && sameFile(pending, target)) {
            QFile::remove(target);
            removeDatabaseFiles(target);
        }
        for (const QString& file : {pending, pending + QStringLiteral(".partial")}) {
            QFile::remove(file);
            removeDatabaseFiles(file);
            QFile::remove(InUseLock::lockPath(file));
        }
        lock->removeFile();
    }
}

Outcome Registry::createSet(const NewAccountSet& in) {
    Outcome refusal;
    const auto c = checkInput(in, refusal);
    if (!c) return refusal;
    const QString target = accountSetPath(c->databaseName);
    // A file of that name that the registry does not list may still hold someone's books: never overwrite it.
    const auto fileExists = [&] {
        return Outcome::refusal(QStringLiteral("文件 %1 已存在，请换一个数据库名称").arg(QFileInfo(target).fileName()), kError);
    };
    if (QFileInfo::exists(target)) return fileExists();

    // Everything slow comes before the file is put in place: the hash of the empty delete password, and the
    // whole new file under a name of this creation's own, so two copies creating the same set never share
    // one and a kill leaves nothing the next start cannot clear.
    const QString deleteHash = PasswordHash::hash(QString());
    ensureTemplate(m_folder);
    const QString pending = target + kCreating + QString::number(QRandomGenerator::global()->generate64(), 16);
    std::unique_ptr<InUseLock> building;
    if (InUseLock::tryAcquire(buildLock(pending), InUseLock::Mode::Exclusive, building) != InUseLock::Result::Acquired)
        throw DbError(QStringLiteral("无法创建文件 %1，请确认程序文件夹可以写入").arg(QDir::toNativeSeparators(target)),
                      DbError::Cause::ReadOnly);
    const auto removePending = [&] {
        QFile::remove(pending);
        removeDatabaseFiles(pending);
        QFile::remove(InUseLock::lockPath(pending));
        building->removeFile();
    };
    try {
        {
            Database tmpl = Database::open(templatePath(m_folder), Database::Kind::AccountSet);
            tmpl.copyTo(pending);
        }
        {
            Database set = Database::open(pending, Database::Kind::AccountSet);
            writeSetSettings(set, {c->company, c->year, c->period, c->codeLength});
            set.dialect().makeSelfContained(set);
        }
        // The check, the row and the file's own name in one write transaction of the registry: a second copy
        // creating the same set waits here and then finds the name taken.
        Transaction tx(m_db, Transaction::Mode::Immediate);
        if (m_db.scalar(QStringLiteral("select count(*) from 账套 where 数据库名称=? or 账套名称=?"), {c->databaseName, c->name})
                .toInt() != 0) {
            removePending();
            return Outcome::refusal(QStringLiteral("账套或数据库名称重复"), kError);
        }
        addRow(*c, {}, deleteHash);
        if (::link(QFile::encodeName(pending).constData(), QFile::encodeName(target).constData()) != 0) {
            const bool taken = errno == EEXIST;
            removePending();
            if (taken) return fileExists();
            throw DbError(QStringLiteral("无法创建文件 %1，请确认程序文件夹可以写入").arg(QDir::toNativeSeparators(target)),
                          DbError::Cause::ReadOnly);
        }
        try {
            tx.commit();
        } catch (const DbError&) {
            QFile::remove(target);
            throw;
        }
    } catch (...) {
        removePending();
        throw;
    }
    removePending();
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
