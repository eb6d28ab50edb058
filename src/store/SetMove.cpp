#include "SetMove.h"
#include "InUseLock.h"
#include "Rights.h"
#include "Schema.h"
#include "ServerAdmin.h"
#include "SetTransfer.h"
#include "platform/Titles.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace tavrin::SetMove {

namespace {

// One stage of the move shown as its share of the whole bar.
class PartProgress final : public Progress {
public:
    PartProgress(Progress& whole, int from, int to) : m_whole(whole), m_from(from), m_to(to) {}
    void setValue(int percent) override { m_whole.setValue(m_from + (m_to - m_from) * qBound(0, percent, 100) / 100); }
    void finish() override { setValue(100); }

private:
    Progress& m_whole;
    int m_from, m_to;
};

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

void removeDatabaseFiles(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + QString::fromLatin1(suffix));
}

Outcome failed(const QString& text) { return Outcome::refusal(text, Title::Error); }

// The two stages both moves share: copy every table, then read both sides through once more and compare.
// Returns the tables that came out different (empty: the copy holds the same books).
QStringList copyAndCompare(const Database& from, Database& to, Progress& progress) {
    PartProgress copying(progress, 0, 60);
    SetTransfer::copyTables(from, to, copying);
    PartProgress comparing(progress, 60, 100);
    return SetTransfer::differingTables(from, to, comparing);
}

QString differingText(const QStringList& tables) {
    return QStringLiteral("复制后核对不一致（表 %1 的内容与原账套不同），账套没有移动。").arg(tables.join(QStringLiteral("、")));
}

} // namespace

QString commandCaption(const Database& session) { return session.isServer() ? kToFileCaption : kToServerCaption; }

Outcome mayMove(const Database& session, const QString& userNumber) {
    if (!userMay(session, userNumber, QStringLiteral("审核")))
        return Outcome::refusal(QStringLiteral("权限不够"), Title::System, Messages::Icon::Warning);
    return Outcome::success();
}

QString keptFileName(const QString& setFile, const QDateTime& when) {
    return setFile + QStringLiteral(".moved-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

Outcome moveToServer(Registry& registry, const QString& setName, Database& session, const QString& userNumber,
                     const ServerAddress& target, const QString& password, Progress& progress) {
    const auto entry = registry.find(setName);
    if (!entry) return failed(QStringLiteral("账套 %1 没有登记").arg(setName));
    if (entry->onServer() || session.isServer())
        return Outcome::refusal(QStringLiteral("账套已经在数据库服务器上"), Title::System, Messages::Icon::Information);
    if (Outcome may = mayMove(session, userNumber); !may.ok) return may;
    if (!target.isValid()) return failed(QStringLiteral("请填写数据库服务器的主机、端口、数据库和用户"));
    if (const QString problem = registry.setFileProblem(entry->databaseName); !problem.isEmpty()) return failed(problem);
    const QString path = registry.accountSetPath(entry->databaseName);

    // Our own connection holds the shared in-use lock; only once it is closed does the exclusive one tell
    // whether another copy of the program has the set open. Held to the end, it keeps them out meanwhile.
    session.close();
    const auto reopen = [&] { session = Database::open(path, Database::Kind::AccountSet); };
    std::optional<Database> source;
    try {
        source.emplace(Database::open(path, Database::Kind::AccountSet, Database::Sharing::Exclusive));
    } catch (const DbError& e) {
        reopen();
        return failed(e.message());
    }
    // A machine that joins the set on the server reads its year and code length from the set itself.
    try {
        if (!readSetSettings(*source))
            writeSetSettings(*source, {entry->companyName, entry->startYear, entry->startPeriod, entry->codeLength});
    } catch (const DbError& e) {
        source.reset();
        reopen();
        return failed(e.message());
    }
    // A database that is not there yet is made, as 创建账套 makes it; a failure later drops it again.
    bool createdHere = false;
    std::optional<Database> server;
    try {
        if (ServerAdmin::stateOf(target, password) == ServerAdmin::State::NoDatabase) {
            ServerAdmin::createDatabase(target, password);
            createdHere = true;
        }
        // Unstamped and marked with this file until the copy is complete and compared: a kill meanwhile leaves
        // nothing another machine could register, and the next try clears it.
        server.emplace(Database::createServer(target, password, Database::Kind::AccountSet, path));
    } catch (const DbError& e) {
        // Wrong password, no server, a database that holds something already: nothing was written there.
        if (createdHere) {
            try {
                ServerAdmin::dropDatabase(target, password);
            } catch (const DbError&) {
            }
        }
        source.reset();
        reopen();
        progress.finish();
        return failed(e.message() + QStringLiteral("\n账套没有移动。"));
    }

    // From here on the server database holds our tables; whatever fails before the registry row is switched
    // takes them away again, so the database is as it was given and the move can simply be tried again.
    QString kept;
    bool switched = false;
    try {
        const QStringList differing = copyAndCompare(*source, *server, progress);
        if (!differing.isEmpty()) throw DbError(differingText(differing));
        Schema::markCompared(*server);
        // The file alone must hold everything before it is set aside.
        source->dialect().makeSelfContained(*source);
        kept = keptFileName(path, QDateTime::currentDateTime());
        if (QFileInfo::exists(kept)) throw DbError(QStringLiteral("文件 %1 已存在，账套没有移动，请稍后再试。").arg(shown(kept)));
        // The switch: from here a kill leaves a compared copy that the next opening of the set finishes.
        registry.setServer(setName, target);
        switched = true;
        if (!QFile::rename(path, kept))
            throw DbError(QStringLiteral("无法把原来的账套文件改名为 %1，账套没有移动。请确认程序文件夹可以写入。").arg(shown(kept)));
        Schema::finish(*server);
    } catch (const DbError& e) {
        if (switched) {
            try {
                if (QFileInfo::exists(kept) && !QFileInfo::exists(path)) QFile::rename(kept, path);
                registry.setServer(setName, {});
            } catch (const DbError&) {
            }
        }
        try {
            if (createdHere) {
                server.reset();
                ServerAdmin::dropDatabase(target, password);
            } else {
                Schema::drop(*server);
            }
        } catch (const DbError&) {
            // The server went away: what it holds of the copy is unstamped, and the next try clears it.
        }
        server.reset();
        source.reset();
        reopen();
        progress.finish();
        return failed(e.message());
    }
    source.reset();
    // The lock file belonged to the file that is now kept under another name.
    QFile::remove(InUseLock::lockPath(path));
    session = std::move(*server);
    progress.finish();
    return Outcome::success(QStringLiteral("账套已移到数据库服务器 %1，每张表都已核对一致。\n原来的账套文件已改名保留为 %2。")
                                .arg(target.display(), shown(kept)),
                            Title::Smile);
}

Outcome moveToFile(Registry& registry, const QString& setName, Database& session, const QString& userNumber,
                   Progress& progress) {
    const auto entry = registry.find(setName);
    if (!entry) return failed(QStringLiteral("账套 %1 没有登记").arg(setName));
    if (!entry->onServer() || !session.isServer())
        return Outcome::refusal(QStringLiteral("账套已经在本机文件中"), Title::System, Messages::Icon::Information);
    if (Outcome may = mayMove(session, userNumber); !may.ok) return may;
    if (const QString problem = registry.setFileProblem(entry->databaseName); !problem.isEmpty()) return failed(problem);
    const QString target = registry.accountSetPath(entry->databaseName);
    if (QFileInfo::exists(target))
        return failed(QStringLiteral("文件 %1 已经存在，账套没有移动。请先把这个文件移走或改名后再试。").arg(shown(target)));
    if (session.otherSessions() > 0)
        return failed(QStringLiteral("账套正在被其他用户使用（其他程序连接着服务器上的数据库 %1），账套没有移动。"
                                     "请其他用户退出这个账套后再试。")
                          .arg(session.server().display()));

    // Writers on other machines wait for this lock while the books are copied (and are then told the set is
    // busy), so nothing saved meanwhile is left behind on the server.
    Database guard = session.openAgain();
    Transaction writeLock(guard, Transaction::Mode::Immediate);

    // Built under a temporary name and given its own only when complete and checked.
    const QString temp = target + QStringLiteral(".new");
    removeDatabaseFiles(temp);
    try {
        Database file = Database::create(temp, Database::Kind::AccountSet);
        const QStringList differing = copyAndCompare(session, file, progress);
        if (!differing.isEmpty()) throw DbError(differingText(differing));
        file.dialect().makeSelfContained(file);
    } catch (const DbError& e) {
        removeDatabaseFiles(temp);
        progress.finish();
        return failed(e.message());
    }
    if (!QFile::rename(temp, target)) {
        removeDatabaseFiles(temp);
        progress.finish();
        return failed(QStringLiteral("无法写入文件 %1，账套没有移动。请确认程序文件夹可以写入。").arg(shown(target)));
    }
    const ServerAddress server = session.server();
    try {
        registry.setServer(setName, {});
        session = Database::open(target, Database::Kind::AccountSet);
    } catch (const DbError&) {
        // The row may already point at the file: put it back on the server, whose books are untouched.
        try {
            registry.setServer(setName, server);
        } catch (const DbError&) {
        }
        removeDatabaseFiles(target);
        progress.finish();
        throw;
    }
    progress.finish();
    return Outcome::success(QStringLiteral("账套已移回本机文件 %1，每张表都已核对一致。\n数据库服务器上的数据库 %2 保持原样，"
                                           "没有删除；不再需要时请服务器管理员删除它。")
                                .arg(shown(target), server.display()),
                            Title::Smile);
}

} // namespace tavrin::SetMove
