#include "Fixture.h"
#include "ServerSets.h"
#include "platform/ProgramFolder.h"
#include "store/SetTransfer.h"
#include <QDir>
#include <stdexcept>

namespace tavrin::test {

TempHome::TempHome() {
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
    m_registry = std::make_unique<Registry>(Registry::open(m_dir.path()));
}

AccountSetFixture::AccountSetFixture(const AccountSetOptions& o) {
    const Outcome created = m_home.registry().createSet({o.name, o.databaseName, o.company, QString::number(o.startPeriod),
                                                         QString::number(o.startYear), QString::number(o.codeLength)});
    if (!created.ok) throw std::runtime_error(created.text.toStdString());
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
        m_server = createServerDatabase(*server);
        Database onServer = Database::createServer(m_server, QString(), Database::Kind::AccountSet);
        SetTransfer::copyTables(Database::open(Registry::templatePath(m_home.path()), Database::Kind::AccountSet), onServer);
        db = std::move(onServer);
    }
    login.currentPeriod = computeCurrentPeriod(db, o.startPeriod);
    m_ctx = std::make_unique<AppContext>(m_services.services(), m_home.registry(), std::move(db), login);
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
