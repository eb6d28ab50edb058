#include "Fixture.h"
#include "ServerSets.h"
#include "platform/ProgramFolder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <stdexcept>

namespace tavrin::test {

namespace {
// Program folders built once per test binary, by key; each test gets copies of their files.
struct GoldenFolders {
    QTemporaryDir root;
    QHash<QString, QString> folders;
};
GoldenFolders& golden() {
    static GoldenFolders g;
    return g;
}

// Copies the database files of a program folder (not the engine's side files or the lock files of open sets).
void copyDatabaseFiles(const QString& from, const QString& to) {
    QDir().mkpath(to + QStringLiteral("/modle"));
    for (const QString& name : QDir(from).entryList({QStringLiteral("*.mdb")}, QDir::Files))
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            throw std::runtime_error(("cannot copy a prepared test file " + from + QLatin1Char('/') + name + " to " + to).toStdString());
    const QString tmpl = QStringLiteral("/modle/modle.mdb");
    if (QFileInfo::exists(from + tmpl) && !QFile::copy(from + tmpl, to + tmpl))
        throw std::runtime_error("cannot copy the prepared template");
}

// The folder of `key`, built on first use from the empty folder by build(). Every registry and set opened
// there is closed again before it is copied, so the files hold everything without their -wal files.
QString goldenFolder(const QString& key, const std::function<void(Registry&)>& build) {
    GoldenFolders& g = golden();
    if (!g.root.isValid()) throw std::runtime_error("no temporary folder");
    auto it = g.folders.constFind(key);
    if (it != g.folders.constEnd()) return it.value();
    const QString base = key.isEmpty() ? QString() : goldenFolder(QString(), {});
    const QString folder = g.root.filePath(QString::number(g.folders.size()));
    if (key.isEmpty()) {
        QDir().mkpath(folder);
        Registry::open(folder);
    } else {
        copyDatabaseFiles(base, folder);
        Registry reg = Registry::open(folder);
        build(reg);
    }
    g.folders.insert(key, folder);
    return folder;
}
} // namespace

TempHome::TempHome() { copyFrom(goldenFolder(QString(), {})); }

TempHome::TempHome(const QString& key, const std::function<void(Registry&)>& build) {
    copyFrom(goldenFolder(QStringLiteral("built:") + key, build));
}

void TempHome::copyFrom(const QString& folder) {
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
    copyDatabaseFiles(folder, m_dir.path());
    m_registry = std::make_unique<Registry>(Registry::open(m_dir.path()));
}

namespace {
QString setKey(const AccountSetOptions& o) {
    return QStringList{QStringLiteral("set"), o.name, o.databaseName, o.company, QString::number(o.startYear),
                       QString::number(o.startPeriod), QString::number(o.codeLength)}
        .join(QChar(0x1f));
}
} // namespace

AccountSetFixture::AccountSetFixture(const AccountSetOptions& o)
    : m_home(setKey(o), [&o](Registry& reg) {
          const Outcome created = reg.createSet({o.name, o.databaseName, o.company, QString::number(o.startPeriod),
                                                 QString::number(o.startYear), QString::number(o.codeLength)});
          if (!created.ok) throw std::runtime_error(created.text.toStdString());
      }) {
    LoginContext login;
    login.accountSetName = o.name;
    login.databaseFile = QStringLiteral("/") + o.databaseName + QStringLiteral(".mdb");
    login.accountSetPath = joinPath(m_home.path(), o.databaseName + QStringLiteral(".mdb"));
    login.startYear = o.startYear;
    login.startPeriod = o.startPeriod;
    login.accountCodeLength = o.codeLength;
    login.companyName = o.company;
    login.userNumber = QStringLiteral("001");
    login.userName = QStringLiteral("超级管理员");
    login.userRight = QStringLiteral("审核");
    Database db = Database::open(login.accountSetPath, Database::Kind::AccountSet);
    if (const auto server = testServer()) {
        // The same set, created on the server from the same template.
        m_server = createServerSet(*server, Registry::templatePath(m_home.path()));
        db = Database::openServer(m_server, QString(), Database::Kind::AccountSet);
    }
    login.currentPeriod = computeCurrentPeriod(db, o.startPeriod);
    m_ctx = std::make_unique<AppContext>(m_services.services(), m_home.registry(), std::move(db), login);
    // Exports go into the set's own temporary folder, never into the documents folder of whoever runs the tests.
    m_services.memory.setValue(QStringLiteral("export/folder"), m_home.path());
}

AccountSetFixture::~AccountSetFixture() {
    m_ctx.reset();
    if (m_server.isValid()) {
        try {
            dropServerDatabase(m_server);
        } catch (const std::exception&) {
            // A database left behind goes with the throwaway cluster.
        }
    }
}

void AccountSetFixture::actAs(const QString& number, const QString& name, const QString& right) {
    m_ctx->login.userNumber = number;
    m_ctx->login.userName = name;
    m_ctx->login.userRight = right;
}

QString testDataPath(const QString& name) {
    return QDir(qEnvironmentVariable("TAVRIN_TEST_DATA")).filePath(name);
}

} // namespace tavrin::test
