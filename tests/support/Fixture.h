#pragma once
// Fresh account sets in temporary folders, with recording stand-ins for message boxes, the navigator,
// the desktop and the file dialog.
#include "shell/AppContext.h"
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace tavrin::test {

struct TestServices {
    RecordingMessages messages;
    TestNavigator navigator;
    RecordingDesktop desktop;
    ScriptedFileDialogs fileDialogs;
    InMemoryMemory memory;
    Services services() { return {messages, navigator, desktop, fileDialogs, memory}; }
};

// A temporary program folder with its registry and template. Building them costs a password hash and the
// template's content, so they are built once per test binary and copied for every folder.
class TempHome {
public:
    TempHome();
    // A folder whose registry and files were made by build(registry) once per test binary under `key`, and are
    // copied for every later folder of that key.
    TempHome(const QString& key, const std::function<void(Registry&)>& build);
    QString path() const { return m_dir.path(); }
    Registry& registry() { return *m_registry; }

private:
    void copyFrom(const QString& folder);
    QTemporaryDir m_dir;
    std::unique_ptr<Registry> m_registry;
};

struct AccountSetOptions {
    QString name = QStringLiteral("测试账套");
    QString databaseName = QStringLiteral("test");
    QString company = QStringLiteral("测试公司");
    int startYear = 2024;
    int startPeriod = 1;
    int codeLength = 4;
};

// One account set created from the template and logged in as its super administrator (number "001",
// right "审核"), ready for domain and window tests.
class AccountSetFixture {
public:
    // On the test server when the test runs under the postgres label (TAVRIN_PG_TESTS=1), else a file.
    explicit AccountSetFixture(const AccountSetOptions& options = {});
    ~AccountSetFixture();
    AccountSetFixture(const AccountSetFixture&) = delete;
    AccountSetFixture& operator=(const AccountSetFixture&) = delete;
    bool onServer() const { return m_server.isValid(); }
    const ServerAddress& server() const { return m_server; }

    AppContext& ctx() { return *m_ctx; }
    Database& db() { return m_ctx->db(); }
    LoginContext& login() { return m_ctx->login; }
    RecordingMessages& messages() { return m_services.messages; }
    TestNavigator& navigator() { return m_services.navigator; }
    RecordingDesktop& desktop() { return m_services.desktop; }
    ScriptedFileDialogs& fileDialogs() { return m_services.fileDialogs; }
    InMemoryMemory& memory() { return m_services.memory; }
    TempHome& home() { return m_home; }

    // Logs in as another user (the row need not exist).
    void actAs(const QString& number, const QString& name, const QString& right);

private:
    TempHome m_home;
    ServerAddress m_server;
    TestServices m_services;
    std::unique_ptr<AppContext> m_ctx;
};

// The folder of committed test files (workbooks and the like).
QString testDataPath(const QString& name);

} // namespace tavrin::test
