#include "Fixture.h"
#include "platform/ProgramFolder.h"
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
    login.currentPeriod = computeCurrentPeriod(db, o.startPeriod);
    m_ctx = std::make_unique<AppContext>(m_services.services(), m_home.registry(), std::move(db), login);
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
