#pragma once
// The windows that maintain the registry: create and delete an account set, change its delete password,
// change the company name of the open set.
#include "ServerSecurityFields.h"
#include "store/Registry.h"
#include "platform/DropDownList.h"
#include "platform/Messages.h"
#include "platform/Navigator.h"
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

namespace tavrin {

class CreateAccountSetWindow : public QDialog {
    Q_OBJECT
public:
    CreateAccountSetWindow(Registry& registry, Messages& messages, Navigator& navigator, QWidget* parent = nullptr);
    ~CreateAccountSetWindow() override;
    void create();

private:
    void createOnServer(const NewAccountSet& input);
    // A set found on the server brings its own company, year, start period and code length: shown read-only.
    void showSetSettings(const SetSettings& own);
    void setSettingsReadOnly(bool readOnly);
    ServerAddress typedServer() const;

    Registry& m_registry;
    Messages& m_messages;
    Navigator& m_navigator;
    QRadioButton* m_onFile;
    QRadioButton* m_onServer;
    QGroupBox* m_serverBox;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_serverDatabase;
    QLineEdit* m_user;
    std::unique_ptr<ServerSecurityFields> m_security;
    bool m_serverDatabaseTyped = false; // the server's database name was typed itself, not taken from 数据库
    QLineEdit* m_name;
    QLineEdit* m_database;
    QLineEdit* m_company;
    QLineEdit* m_year;
    QComboBox* m_period;
    QComboBox* m_codeLength;
};

class DeleteAccountSetWindow : public QDialog {
    Q_OBJECT
public:
    DeleteAccountSetWindow(Registry& registry, Messages& messages, Navigator& navigator, QWidget* parent = nullptr);
    void fillSets();
    void deleteSet();
    void openChangePassword();

private:
    Registry& m_registry;
    Messages& m_messages;
    Navigator& m_navigator;
    DropDownList* m_sets;
    QLineEdit* m_password;
    QPushButton* m_change;
};

class ChangeDeletePasswordWindow : public QDialog {
    Q_OBJECT
public:
    ChangeDeletePasswordWindow(Registry& registry, Messages& messages, QString setName, QWidget* parent = nullptr);
    void change();

private:
    Registry& m_registry;
    Messages& m_messages;
    QString m_setName;
    QLineEdit* m_old;
    QLineEdit* m_new;
};

class ChangeCompanyWindow : public QDialog {
    Q_OBJECT
public:
    ChangeCompanyWindow(Registry& registry, Messages& messages, QString setName, std::function<void()> refreshMain,
                        QWidget* parent = nullptr);
    void change();

private:
    Registry& m_registry;
    Messages& m_messages;
    QString m_setName;
    std::function<void()> m_refreshMain;
    QLineEdit* m_company;
};

} // namespace tavrin
