#include "Registry.h"
#include "PasswordHash.h"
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
    // Built under a temporary name so a crash never leaves a half-filled template behind.
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    {
        Database db = Database::create(temp, Database::Kind::AccountSet);
        Template::fill(db);
        db.dialect().makeSelfContained(db);
    }
    removeDatabaseFiles(temp);
    if (!QFile::rename(temp, path)) throw DbError(QStringLiteral("无法创建模板 %1").arg(path));
}

Registry Registry::open(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = registryPath(folder);
    Database db = QFileInfo::exists(path) ? Database::open(path, Database::Kind::Registry)
                                          : Database::create(path, Database::Kind::Registry);
    ensureTemplate(folder);
    return Registry(folder, std::move(db));
}

QStringList Registry::setNames() const {
    QStringList names;
    for (const DbRow& r : m_db.query(QStringLiteral("select 账套名称 from 账套 order by %1").arg(m_db.dialect().rowOrder()))) names << r.text(0);
    return names;
}

std::optional<AccountSetEntry> Registry::find(const QString& name) const {
    const auto rows = m_db.query(QStringLiteral("select * from 账套 where 账套名称=? order by %1").arg(m_db.dialect().rowOrder()), {name});
    if (rows.isEmpty()) return std::nullopt;
    const DbRow& r = rows.first();
    AccountSetEntry e;
    e.name = r.text(QStringLiteral("账套名称"));
    e.databaseName = r.text(QStringLiteral("数据库名称"));
    e.companyName = r.text(QStringLiteral("单位名称"));
    e.startYear = r.integer(QStringLiteral("启用年份"));
    e.startPeriod = r.integer(QStringLiteral("启用期间"));
    e.codeLength = r.integer(QStringLiteral("科目长度"));
    return e;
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

Outcome Registry::createSet(const NewAccountSet& in) {
    const QString name = in.name.trimmed(), dbName = in.databaseName.trimmed(), company = in.companyName.trimmed();
    const QString period = in.startPeriod.trimmed(), year = in.startYear.trimmed(), length = in.codeLength.trimmed();
    if (name.isEmpty() || dbName.isEmpty() || company.isEmpty() || period.isEmpty() || year.isEmpty() || length.isEmpty())
        return Outcome::refusal(QStringLiteral("未添全"), kError);
    bool okYear = false, okPeriod = false, okLength = false;
    const int y = year.toInt(&okYear), p = period.toInt(&okPeriod), l = length.toInt(&okLength);
    if (!okYear || y < 1900 || y > 9999) return Outcome::refusal(QStringLiteral("启用年份应为四位数字年份"), kError);
    if (!okPeriod || p < 1 || p > 12 || !okLength || l < 3 || l > 12) return Outcome::refusal(QStringLiteral("未添全"), kError);
    const QString problem = databaseNameProblem(dbName);
    if (!problem.isEmpty()) return Outcome::refusal(problem, kError);

    const int sameDb = m_db.scalar(QStringLiteral("select count(*) from 账套 where 数据库名称=?"), {dbName}).toInt();
    const int sameName = m_db.scalar(QStringLiteral("select count(*) from 账套 where 账套名称=?"), {name}).toInt();
    if (sameDb != 0 || sameName != 0) return Outcome::refusal(QStringLiteral("账套或数据库名称重复"), kError);

    const QString target = accountSetPath(dbName);
    const QString root = QDir(m_folder).canonicalPath();
    if (QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath() != root)
        return Outcome::refusal(databaseNameProblem(QStringLiteral("..")), kError);
    // A file of that name that the registry does not list may still hold someone's books: never overwrite it.
    if (QFileInfo::exists(target))
        return Outcome::refusal(QStringLiteral("文件 %1 已存在，请换一个数据库名称").arg(QFileInfo(target).fileName()), kError);

    ensureTemplate(m_folder);
    {
        Database tmpl = Database::open(templatePath(m_folder), Database::Kind::AccountSet);
        tmpl.copyTo(target);
    }
    try {
        m_db.execute(QStringLiteral("insert into 账套 (账套名称,数据库名称,单位名称,启用年份,启用期间,科目长度,删除密码) "
                                    "values (?,?,?,?,?,?,?)"),
                     {name, dbName, company, y, p, l, PasswordHash::hash(QString())});
    } catch (const DbError&) {
        QFile::remove(target);
        removeDatabaseFiles(target);
        throw;
    }
    return Outcome::success(QStringLiteral("账套创建完毕"), QStringLiteral("^_^"));
}

Outcome Registry::deleteSet(const QString& name, const QString& password) {
    const auto rows = m_db.query(QStringLiteral("select 数据库名称, 删除密码 from 账套 where 账套名称=? order by %1").arg(m_db.dialect().rowOrder()), {name});
    if (rows.isEmpty()) return Outcome::refusal(QStringLiteral("请选择账套"), QStringLiteral("提示"), Messages::Icon::Information);
    if (!PasswordHash::verify(password, rows.first().text(1)))
        return Outcome::refusal(QStringLiteral("密码错误"), kError);
    const QString dbName = rows.first().text(0);
    if (databaseNameProblem(dbName).isEmpty()) {
        const QString path = accountSetPath(dbName);
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return Outcome::refusal(QStringLiteral("无法删除数据库文件 %1，账套未删除").arg(path), kError);
        removeDatabaseFiles(path);
    }
    m_db.execute(QStringLiteral("delete from 账套 where 账套名称=?"), {name});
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
                failed << target;
            }
        }
    }
    if (!failed.isEmpty())
        return Outcome::refusal(QStringLiteral("备份失败，以下文件未能写入：\n%1").arg(failed.join(QLatin1Char('\n'))), kError);
    return Outcome::success(QStringLiteral("备份数据成功"), QStringLiteral("^_^"));
}

int computeCurrentPeriod(const Database& db, int startPeriod) {
    const int count = db.scalar(QStringLiteral("select count(*) from 结账")).toInt();
    if (count == 0) return startPeriod;
    const int m = db.scalar(QStringLiteral("select max(结账期间) AS 最大值 from 结账")).toInt();
    return m < startPeriod ? startPeriod : m + 1;
}

} // namespace tavrin
