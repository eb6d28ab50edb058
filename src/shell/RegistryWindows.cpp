/*
 * Dialogs that maintain the set registry: creating a set in a file or on a server, deleting a set,
 * changing its delete password and changing the company name of a set. Each dialog reads its
 * fields, calls one Registry method inside guarded and shows the returned Outcome through
 * Messages. Creation on a server first checks the name and address, then asks the server password.
 * It then either registers a set the database already holds, after showing that set's settings
 * read-only, or checks the input and creates a new set. Deletion asks the server password through
 * withServerPassword only when the server refuses the one known so far.
 */
#include "RegistryWindows.h"
#include "Guard.h"
#include "ServerPasswordDialog.h"
#include "platform/Ui.h"
#include "store/ServerAdmin.h"
#include <QDate>
#include <QFormLayout>
#include <QIntValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// The background shared by every dialog in this file.
const QColor kWhite(255, 255, 255);
} // namespace

CreateAccountSetWindow::CreateAccountSetWindow(Registry& registry, Messages& messages, Navigator& navigator,
                                               QWidget* parent)
    : QDialog(parent), m_registry(registry), m_messages(messages), m_navigator(navigator) {
    setupWindow(this, QStringLiteral("创建账套"), QStringLiteral("创建账套"), {360, 420}, Placement::Centred, false, kWhite);
    m_name = makeEdit(this, QStringLiteral("账套编辑框"));
    m_database = makeEdit(this, QStringLiteral("数据库编辑框"));
    m_company = makeEdit(this, QStringLiteral("单位编辑框"));
    m_year = makeEdit(this, QStringLiteral("启用年份编辑框"));
    m_year->setText(QString::number(QDate::currentDate().year()));
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("启用期间组合框"));
    for (int i = 1; i <= 12; ++i) m_period->addItem(QString::number(i));
    m_codeLength = new QComboBox(this);
    m_codeLength->setObjectName(QStringLiteral("科目长度组合框"));
    for (int i = 3; i <= 12; ++i) m_codeLength->addItem(QString::number(i));
    // setCurrentText only selects an existing item, so this default has to lie in the 3 to 12
    // added above.
    m_codeLength->setCurrentText(QStringLiteral("4"));
    auto* createButton = makeButton(this, QStringLiteral("创建按钮"), QStringLiteral("创建"));

    // Where the set lives: a file in the program folder, or a database on a server shared by several machines.
    m_onFile = new QRadioButton(QStringLiteral("本机文件"), this);
    m_onFile->setObjectName(QStringLiteral("本机文件按钮"));
    m_onServer = new QRadioButton(QStringLiteral("数据库服务器"), this);
    m_onServer->setObjectName(QStringLiteral("数据库服务器按钮"));
    m_onFile->setChecked(true);
    m_serverBox = new QGroupBox(QStringLiteral("数据库服务器"), this);
    m_serverBox->setObjectName(QStringLiteral("服务器框"));
    m_host = makeEdit(m_serverBox, QStringLiteral("主机编辑框"));
    m_port = makeEdit(m_serverBox, QStringLiteral("端口编辑框"));
    m_port->setText(QStringLiteral("5432"));
    // Typing is limited to whole numbers up to 65535; typedServer reads the text with toInt, which
    // gives 0 for an empty field.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_serverDatabase = makeEdit(m_serverBox, QStringLiteral("服务器数据库编辑框"));
    m_user = makeEdit(m_serverBox, QStringLiteral("用户编辑框"));
    // The server user defaults to the USER environment variable, which is empty where that
    // variable is not set.
    m_user->setText(qEnvironmentVariable("USER"));
    auto* serverForm = new QFormLayout(m_serverBox);
    serverForm->addRow(QStringLiteral("主机"), m_host);
    serverForm->addRow(QStringLiteral("端口"), m_port);
    serverForm->addRow(QStringLiteral("数据库"), m_serverDatabase);
    serverForm->addRow(QStringLiteral("用户"), m_user);
    m_security = std::make_unique<ServerSecurityFields>(m_serverBox, serverForm);
    serverForm->addRow(makeLabel(QStringLiteral("密码在创建和登录时询问，不会保存"), m_serverBox));
    // Disabled to match the checked file button; the toggled connection below keeps the box
    // enabled exactly while the server button is checked.
    m_serverBox->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("账套"), m_name);
    form->addRow(QStringLiteral("数据库"), m_database);
    form->addRow(QStringLiteral("单位名"), m_company);
    auto* periodRow = new QWidget(this);
    auto* pr = new QHBoxLayout(periodRow);
    pr->setContentsMargins(0, 0, 0, 0);
    pr->addWidget(m_year, 1);
    pr->addWidget(new QLabel(QStringLiteral("年"), periodRow));
    pr->addWidget(m_period);
    pr->addWidget(new QLabel(QStringLiteral("月"), periodRow));
    form->addRow(QStringLiteral("启用期间"), periodRow);
    form->addRow(QStringLiteral("一级科目编码长度"), m_codeLength);
    auto* placeRow = new QHBoxLayout;
    placeRow->addWidget(m_onFile);
    placeRow->addWidget(m_onServer);
    placeRow->addStretch();
    form->addRow(QStringLiteral("存放位置"), placeRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_serverBox);
    layout->addStretch();
    layout->addWidget(createButton, 0, Qt::AlignHCenter);
    connect(createButton, &QPushButton::clicked, this, &CreateAccountSetWindow::create);
    connect(m_onServer, &QRadioButton::toggled, m_serverBox, &QWidget::setEnabled);
    // The server's database is usually named as the set's database: it follows 数据库 until typed itself.
    connect(m_database, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_serverDatabaseTyped) m_serverDatabase->setText(text.trimmed());
    });
    // textChanged also fires for setText, while textEdited fires only on the user's own typing:
    // copying 数据库 into the server field never marks it typed, and only typing in that field stops
    // the copying.
    connect(m_serverDatabase, &QLineEdit::textEdited, this, [this] { m_serverDatabaseTyped = true; });
    // Settings shown read-only belong to the set found at the address typed before; another address or a
    // set in a file has them typed again.
    for (QLineEdit* e : {m_host, m_port, m_serverDatabase, m_user})
        connect(e, &QLineEdit::textEdited, this, [this] { setSettingsReadOnly(false); });
    connect(m_onFile, &QRadioButton::toggled, this, [this](bool onFile) {
        if (onFile) setSettingsReadOnly(false);
    });
}

ServerAddress CreateAccountSetWindow::typedServer() const {
    ServerAddress a;
    a.host = m_host->text().trimmed();
    // No ok flag here: toInt returns 0 for empty or non-numeric text.
    a.port = m_port->text().trimmed().toInt();
    a.database = m_serverDatabase->text().trimmed();
    a.user = m_user->text().trimmed();
    m_security->applyTo(a);
    return a;
}

CreateAccountSetWindow::~CreateAccountSetWindow() = default;

void CreateAccountSetWindow::create() {
    guarded(m_messages, [&] {
        // The period and code length are passed as the combo boxes' texts, e.g. "3" and "4",
        // together with the untrimmed texts of the line edits.
        const NewAccountSet input{m_name->text(),   m_database->text(), m_company->text(),
                                  m_period->currentText(), m_year->text(), m_codeLength->currentText()};
        // createOnServer shows its own outcome and closes the window itself; returning here skips
        // the file path below.
        if (m_onServer->isChecked()) return createOnServer(input);
        Outcome o;
        // A file of ours that no registry row lists has lost its row (an edited or restored index.mdb): it is
        // offered for registering again instead of being refused for ever as an existing file.
        if (m_registry.isUnregisteredSetFile(input.databaseName)) {
            // The name shown is the trimmed database name plus .mdb, e.g. " books " gives
            // books.mdb.
            const QString file = input.databaseName.trimmed() + QStringLiteral(".mdb");
            if (!m_messages.question(QStringLiteral("数据库文件 %1 已存在，但不在账套列表中（它的登记可能已丢失）。\n"
                                                    "要把它重新登记为账套吗？文件中的数据保持不变。")
                                         .arg(file),
                                     QStringLiteral("注意")))
                return;
            o = m_registry.registerExistingSet(input);
        } else {
            o = m_registry.createSet(input);
        }
        o.showWith(m_messages);
        if (o.ok) accept();
    });
}

void CreateAccountSetWindow::createOnServer(const NewAccountSet& input) {
    const ServerAddress address = typedServer();
    // The name and the address are checked before anything is asked of the user or the server; the rest
    // only once it is known whether the database holds a set already, whose own settings a joining
    // machine takes.
    if (const Outcome refusal = m_registry.checkServerPlace(input.name, address); !refusal.ok) {
        refusal.showWith(m_messages);
        return;
    }
    // Cancelling the password dialog gives nullopt and ends creation with nothing changed; an
    // empty typed password is passed on as empty.
    const std::optional<QString> password = askServerPassword(
        m_navigator, this, address, QStringLiteral("请输入数据库服务器用户 %1 的密码").arg(address.user));
    if (!password) return;
    Outcome o;
    // A database that holds a set already is one another machine created: listing it here is how a second
    // machine joins the shared books.
    if (ServerAdmin::stateOf(address, *password) == ServerAdmin::State::HoldsSet) {
        std::optional<SetSettings> own;
        {
            // The set's Database lives only in this block, so it is destroyed once its settings
            // are read, before the question below waits on the user.
            const Database set = Database::openServer(address, *password, Database::Kind::AccountSet);
            own = readSetSettings(set);
        }
        QString described;
        // readSetSettings may give nothing; then the fields keep what was typed and the question
        // carries no settings line.
        if (own) {
            showSetSettings(*own);
            // %2 receives the whole settings line or an empty string, so the question reads the
            // same either way apart from that line.
            described = QStringLiteral("\n单位：%1，启用期间：%2年%3月，一级科目编码长度：%4。")
                            .arg(own->companyName)
                            .arg(own->startYear)
                            .arg(own->startPeriod)
                            .arg(own->codeLength);
        }
        if (!m_messages.question(QStringLiteral("服务器上的数据库 %1 已经存有账套。%2\n要把这个已有的账套登记到本机的账套列表吗？"
                                                "账套中的数据保持不变。")
                                     .arg(address.database, described),
                                 QStringLiteral("注意")))
            return;
        o = m_registry.registerServerSet(input, address, *password);
    } else {
        if (const Outcome refusal = m_registry.checkServerSet(input, address); !refusal.ok) {
            refusal.showWith(m_messages);
            return;
        }
        o = m_registry.createServerSet(input, address, *password);
    }
    o.showWith(m_messages);
    if (o.ok) accept();
}

// setCurrentText selects an item only if it exists: a start period outside 1 to 12 or a code
// length outside 3 to 12 leaves that combo box on its earlier choice.
void CreateAccountSetWindow::showSetSettings(const SetSettings& own) {
    m_company->setText(own.companyName);
    m_year->setText(QString::number(own.startYear));
    m_period->setCurrentText(QString::number(own.startPeriod));
    m_codeLength->setCurrentText(QString::number(own.codeLength));
    setSettingsReadOnly(true);
}

// Line edits become read-only, while combo boxes have no read-only state and are disabled instead;
// the server fields are left editable so that another address can be typed.
void CreateAccountSetWindow::setSettingsReadOnly(bool readOnly) {
    m_company->setReadOnly(readOnly);
    m_year->setReadOnly(readOnly);
    m_period->setEnabled(!readOnly);
    m_codeLength->setEnabled(!readOnly);
}

DeleteAccountSetWindow::DeleteAccountSetWindow(Registry& registry, Messages& messages, Navigator& navigator,
                                               QWidget* parent)
    : QDialog(parent), m_registry(registry), m_messages(messages), m_navigator(navigator) {
    setupWindow(this, QStringLiteral("删除账套"), QStringLiteral("删除账套"), {242, 213}, Placement::Centred, false, kWhite);
    m_sets = new DropDownList(this);
    m_sets->setObjectName(QStringLiteral("账套组合框"));
    m_password = makeEdit(this, QStringLiteral("密码编辑框"), true);
    auto* deleteButton = makeButton(this, QStringLiteral("删除按钮"), QStringLiteral("删除账套"));
    m_change = makeButton(this, QStringLiteral("修改按钮"), QStringLiteral("修改密码"));
    // Hidden until a set is chosen from the list (textActivated below) and hidden again whenever
    // the list is refilled.
    m_change->hide();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("账套"), m_sets);
    form->addRow(QStringLiteral("密码"), m_password);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteButton);
    buttons->addWidget(m_change);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(makeLabel(QStringLiteral("删除账套初始密码为空"), this, QStringLiteral("透明标签3")));
    layout->addStretch();
    layout->addLayout(buttons);
    // The names are read from the registry each time the list is about to drop down, so sets
    // created or deleted meanwhile appear.
    connect(m_sets, &DropDownList::aboutToDropDown, this, &DeleteAccountSetWindow::fillSets);
    connect(m_sets, &QComboBox::textActivated, this, [this] { m_change->show(); });
    connect(deleteButton, &QPushButton::clicked, this, &DeleteAccountSetWindow::deleteSet);
    connect(m_change, &QPushButton::clicked, this, &DeleteAccountSetWindow::openChangePassword);
}

void DeleteAccountSetWindow::fillSets() {
    guarded(m_messages, [&] {
        m_sets->clear();
        m_sets->addItems(m_registry.setNames());
        // Index -1 leaves no set chosen; deleteSet then asks the user to choose one.
        m_sets->setCurrentIndex(-1);
        m_change->hide();
    });
}

void DeleteAccountSetWindow::deleteSet() {
    if (!m_messages.question(QStringLiteral("真的要删除账套吗"), QStringLiteral("注意"))) return;
    if (m_sets->currentIndex() < 0) {
        m_messages.information(QStringLiteral("请选择账套"), QStringLiteral("提示"));
        return;
    }
    guarded(m_messages, [&] {
        const QString name = m_sets->currentText();
        // find may give nothing; then an empty ServerAddress is passed on.
        const auto entry = m_registry.find(name);
        // A set on a server is dropped there: the server's own password is asked when the user's password
        // file does not give it.
        QString serverPassword;
        Outcome o;
        // Starts with an empty server password; while the server refuses the password, one is
        // asked and the delete is run again. Cancelling returns false, shows nothing and leaves
        // the dialog open.
        if (!withServerPassword(m_navigator, this, entry ? entry->server : ServerAddress(), serverPassword,
                                [&](const QString& pw) { o = m_registry.deleteSet(name, m_password->text(), pw); }))
            return;
        o.showWith(m_messages);
        if (o.ok) accept();
    });
}

void DeleteAccountSetWindow::openChangePassword() {
    // A local child of this dialog for the set shown in the list; the button that opens it is only
    // visible once a set has been activated.
    ChangeDeletePasswordWindow w(m_registry, m_messages, m_sets->currentText(), this);
    m_navigator.openModal(&w);
}

ChangeDeletePasswordWindow::ChangeDeletePasswordWindow(Registry& registry, Messages& messages, QString setName,
                                                       QWidget* parent)
    : QDialog(parent), m_registry(registry), m_messages(messages), m_setName(std::move(setName)) {
    setupWindow(this, QStringLiteral("修改删除账套密码"), QStringLiteral("修改删除账套密码"), {198, 167}, Placement::Centred,
                false, kWhite);
    m_old = makeEdit(this, QStringLiteral("旧密码编辑框"), true);
    m_new = makeEdit(this, QStringLiteral("新密码编辑框"), true);
    auto* button = makeButton(this, QStringLiteral("修改按钮"), QStringLiteral("修改"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("旧密码"), m_old);
    form->addRow(QStringLiteral("新密码"), m_new);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(button, 0, Qt::AlignHCenter);
    connect(button, &QPushButton::clicked, this, &ChangeDeletePasswordWindow::change);
}

void ChangeDeletePasswordWindow::change() {
    guarded(m_messages, [&] {
        const Outcome o = m_registry.changeDeletePassword(m_setName, m_old->text(), m_new->text());
        o.showWith(m_messages);
        // Closes only on an ok outcome; otherwise both fields stay for another try.
        if (o.ok) accept();
    });
}

ChangeCompanyWindow::ChangeCompanyWindow(Registry& registry, Messages& messages, QString setName,
                                         std::function<void()> refreshMain, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_messages(messages), m_setName(std::move(setName)),
      m_refreshMain(std::move(refreshMain)) {
    setupWindow(this, QStringLiteral("修改单位"), QStringLiteral("修改单位"), {375, 104}, Placement::Centred, false, kWhite);
    m_company = makeEdit(this, QStringLiteral("单位编辑框"));
    auto* button = makeButton(this, QStringLiteral("修改按钮"), QStringLiteral("修改"));
    auto* row = new QHBoxLayout(this);
    row->addWidget(new QLabel(QStringLiteral("单位名称"), this));
    row->addWidget(m_company, 1);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, &ChangeCompanyWindow::change);
}

void ChangeCompanyWindow::change() {
    guarded(m_messages, [&] {
        const Outcome o = m_registry.changeCompany(m_setName, m_company->text());
        o.showWith(m_messages);
        // The main window is refreshed after the attempt whatever the outcome, before this window
        // closes.
        if (m_refreshMain) m_refreshMain();
        accept();
    });
}

} // namespace tavrin
