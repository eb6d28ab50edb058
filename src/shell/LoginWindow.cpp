/*
 * Lets a user pick an account set from the registry, pick one of its users and log in with that
 * user's password. Picking a set (readPickedSet) keeps a snapshot of its registry row in m_picked
 * and copies its settings into m_context; the user list is read only when it drops down
 * (fillUsers), by opening the set through openPicked. logIn reads the registry row again through
 * currentEntry, reopens the set, reads its users again and checks the password before it fills the
 * user fields of m_context and emits loggedIn. remember and restoreLastPick keep the recent set
 * names and the last user in m_services.memory. A demo maker, when given, adds a button that
 * builds a demo set and then picks it.
 */
#include "LoginWindow.h"
#include "platform/ProgramFolder.h"
#include "shell/Guard.h"
#include "store/PasswordHash.h"
#include "shell/RegistryWindows.h"
#include "shell/ServerPasswordDialog.h"
#include <QApplication>
#include <QProgressBar>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrin {

// Builds the widgets and connects them, disables the create and delete commands on a read-only
// registry, centres the window, and ends by restoring the last pick once every widget and
// connection exists.
LoginWindow::LoginWindow(Services services, Registry& registry, QWidget* parent)
    : QWidget(parent), m_services(services), m_registry(registry) {
    setObjectName(QStringLiteral("登录"));
    setWindowTitle(QStringLiteral("Tavrin财务软件-登录"));
    setFixedSize(400, 300);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    // The set list and the user list are DropDownLists so that their contents are read just before
    // they open (the aboutToDropDown connections below), not once at construction.
    m_sets = new DropDownList(this);
    m_sets->setObjectName(QStringLiteral("账套组合框"));
    m_userList = new DropDownList(this);
    m_userList->setObjectName(QStringLiteral("用户组合框"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("密码编辑框"));
    m_password->setEchoMode(QLineEdit::Password);
    // Typed characters show as "*", whatever the style would draw (a dot in most of them).
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_login = new QPushButton(QStringLiteral("登录"), this);
    m_login->setObjectName(QStringLiteral("登录按钮"));
    auto* create = new QPushButton(QStringLiteral("创建账套"), this);
    create->setObjectName(QStringLiteral("创建按钮"));
    auto* remove = new QPushButton(QStringLiteral("删除账套"), this);
    remove->setObjectName(QStringLiteral("删除按钮"));
    m_demo = new QPushButton(QStringLiteral("创建演示账套"), this);
    m_demo->setObjectName(QStringLiteral("演示按钮"));
    m_demo->setAutoDefault(false);
    // Stays hidden until setDemoMaker supplies a maker.
    m_demo->hide();
    auto* hint = new QLabel(
        QStringLiteral(
            "提示:因本软件是免安装版因此会被一些杀毒软件误报毒,请在报毒时将此软件设为信任软件即可放心使用\n"
            "超级管理员密码为空"),
        this);
    hint->setObjectName(QStringLiteral("透明标签4"));
    // Kept so that setDemoMaker can append the demo users' hint to this text.
    m_hint = hint;
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #a04000;"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("账套"), this), 0, 0);
    grid->addWidget(m_sets, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("用户"), this), 1, 0);
    grid->addWidget(m_userList, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("密码"), this), 2, 0);
    grid->addWidget(m_password, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_login);
    buttons->addWidget(create);
    buttons->addWidget(remove);
    buttons->addWidget(m_demo);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 12);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("登录进度条"));
    m_bar->setTextVisible(false);
    m_bar->hide();
    // The hidden bar is wrapped here and handed out through progress() for long work started from
    // this window, such as building the demo.
    m_progress = std::make_unique<BarProgress>(m_bar, true);
    layout->addWidget(m_bar);
    layout->addWidget(hint);

    // Refilled each time it drops down, so sets created or deleted through the buttons below, or
    // by another copy of the program, show up.
    connect(m_sets, &DropDownList::aboutToDropDown, this, &LoginWindow::fillAccountSets);
    // textActivated is emitted only on the user's choice, not on setCurrentIndex, which is why
    // restoreLastPick and createDemo call readPickedSet themselves.
    connect(m_sets, &QComboBox::textActivated, this, &LoginWindow::readPickedSet);
    connect(m_userList, &DropDownList::aboutToDropDown, this, &LoginWindow::fillUsers);
    // Enter in the password box logs in: the set and the user are picked by then, usually remembered.
    connect(m_password, &QLineEdit::returnPressed, this, &LoginWindow::logIn);
    connect(m_login, &QPushButton::clicked, this, &LoginWindow::logIn);
    // With this filter, Return or Enter on the focused login button logs in (see eventFilter), not
    // only a click.
    m_login->installEventFilter(this);
    // The create and delete windows run modally on the stack; the set list shows their changes the
    // next time it drops down.
    connect(create, &QPushButton::clicked, this, [this] {
        CreateAccountSetWindow w(m_registry, m_services.messages, m_services.navigator, this);
        m_services.navigator.openModal(&w);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        DeleteAccountSetWindow w(m_registry, m_services.messages, m_services.navigator, this);
        m_services.navigator.openModal(&w);
    });
    connect(m_demo, &QPushButton::clicked, this, &LoginWindow::createDemo);
    if (m_registry.database().isReadOnly()) {
        // Sets on read-only media are opened for reading; none is created or deleted there.
        for (QPushButton* b : {create, remove, m_demo}) {
            b->setEnabled(false);
            b->setToolTip(QStringLiteral("程序文件夹是只读的（只读介质，或您没有写入权限的文件夹），不能创建或删除账套。"));
        }
    }
    m_sets->setFocus();
    // Centres the window in the screen's available area; on a 1920×1040 area the 400×300 window
    // lands at about (760, 370).
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    restoreLastPick();
}

namespace {
// Keys under which the recent set names (newest first) and the last user's name are kept; at most
// kRecentKept names are stored.
const QString kRecentSets = QStringLiteral("login/recentSets");
const QString kLastUser = QStringLiteral("login/lastUser");
constexpr int kRecentKept = 8;
} // namespace

// Only the newest recent set is tried; if it no longer appears in the filled list, nothing is
// picked and the user starts from an empty choice.
void LoginWindow::restoreLastPick() {
    const QStringList recent = m_services.memory.list(kRecentSets);
    if (recent.isEmpty()) return;
    // The list must be filled before findText can find the name; fillAccountSets leaves no current
    // index.
    fillAccountSets();
    const int i = m_sets->findText(recent.first());
    if (i < 0) return;
    m_sets->setCurrentIndex(i);
    // setCurrentIndex emits no textActivated, so the set is read here directly, just as a user's
    // choice would read it.
    readPickedSet(recent.first());
    // A server set would ask for the server's password before the user has done anything: its users are read
    // when the user list drops down, as for a set picked by hand.
    if (!m_picked || m_picked->onServer()) return;
    // For a file set the users are read at once and the last user is selected when still present;
    // otherwise the focus waits on the user list.
    fillUsers();
    const int u = m_userList->findText(m_services.memory.text(kLastUser));
    if (u < 0) {
        m_userList->setFocus();
        return;
    }
    m_userList->setCurrentIndex(u);
    m_password->setFocus();
}

// Moves the set to the front without duplicates and trims the tail: recent [A, B, C] and a login
// to B gives [B, A, C]; a ninth distinct name drops the oldest.
void LoginWindow::remember(const QString& setName, const QString& userName) {
    QStringList recent = m_services.memory.list(kRecentSets);
    recent.removeAll(setName);
    recent.prepend(setName);
    while (recent.size() > kRecentKept) recent.removeLast();
    m_services.memory.setValue(kRecentSets, recent);
    m_services.memory.setValue(kLastUser, userName);
}

// Return and Enter on the login button are consumed after logging in, so nothing else handles the
// same key press.
bool LoginWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_login && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            logIn();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Orders the list: recent names still in the registry, then the rest. Registry [X, Y, Z] with
// recent [Z, Q, X] gives [Z, X, Y]; Q is gone and dropped.
void LoginWindow::fillAccountSets() {
    guarded(m_services.messages, [&] {
        // The sets used on this machine lately come first, the latest on top; then the others in registry order.
        const QStringList all = m_registry.setNames();
        QStringList names;
        for (const QString& r : m_services.memory.list(kRecentSets))
            if (all.contains(r) && !names.contains(r)) names << r;
        for (const QString& n : all)
            if (!names.contains(n)) names << n;
        m_sets->clear();
        m_sets->addItems(names);
        // No set and no user is current after a refill, so the user chooses again.
        m_sets->setCurrentIndex(-1);
        m_userList->setCurrentIndex(-1);
    });
}

void LoginWindow::readPickedSet(const QString& name) {
    // Everything from the previous pick is reset first, so a lookup that fails or finds a file
    // problem leaves no set picked.
    m_picked.reset();
    // A server password belongs to the set it was typed for.
    m_context.server = ServerAddress();
    m_context.serverPassword.clear();
    guarded(m_services.messages, [&] {
        const auto entry = m_registry.find(name);
        // A name missing from the registry leaves m_picked empty without a message.
        if (!entry) return;
        const QString problem = m_registry.setFileProblem(entry->databaseName);
        if (!problem.isEmpty()) {
            m_services.messages.error(problem, QStringLiteral("错误"));
            return;
        }
        m_picked = entry;
        m_context.server = entry->server;
        m_context.databaseFile = QStringLiteral("/") + entry->databaseName + QStringLiteral(".mdb");
        m_context.accountSetName = entry->name;
        m_context.startYear = entry->startYear;
        m_context.startPeriod = entry->startPeriod;
        m_context.accountCodeLength = entry->codeLength;
    });
    // An empty databaseFile is one of the conditions fillUsers checks before it opens anything.
    if (!m_picked) m_context.databaseFile.clear();
    // The users shown belong to the set picked before; logging in with them would open one set's books under
    // another set's name. The list is read again when it next drops down.
    m_userList->clear();
    m_users.clear();
}

// File sets open directly. Server sets go through withServerPassword, seeded with the password
// already held for this set (empty after a new pick); the password that worked is kept in
// m_context, so the user list and the login do not ask again. Empty only when the password prompt
// is cancelled; open failures reach the caller's guarded as exceptions.
std::optional<Database> LoginWindow::openPicked(const AccountSetEntry& entry) {
    if (!entry.onServer()) return m_registry.openSet(entry);
    std::optional<Database> db;
    QString password = m_context.serverPassword;
    if (!withServerPassword(m_services.navigator, this, entry.server, password,
                            [&](const QString& pw) { db = m_registry.openSet(entry, pw); }))
        return std::nullopt;
    m_context.serverPassword = password;
    return db;
}

void LoginWindow::fillUsers() {
    // Cleared first so that a failed or cancelled open leaves an empty list rather than the
    // previous set's users.
    m_userList->clear();
    m_users.clear();
    // Needs a chosen set whose registry row was read without problems.
    if (m_sets->currentIndex() < 0 || m_context.databaseFile.isEmpty() || !m_picked) return;
    guarded(m_services.messages, [&] {
        QString refusal;
        const auto now = currentEntry(refusal);
        if (!now) {
            m_services.messages.error(refusal, QStringLiteral("错误"));
            return;
        }
        const std::optional<Database> db = openPicked(*now);
        if (!db) return;
        // The path as the open database reports it, which becomes the shown path in the context.
        m_context.accountSetPath = db->path();
        m_users = loginUsers(*db);
    });
    for (const LoginUser& u : m_users)
        m_userList->addItem(u.name);
    // No user is preselected here; restoreLastPick selects one itself.
    m_userList->setCurrentIndex(-1);
}

// Callers check m_picked before calling, since it is dereferenced here. Every registry field kept
// at pick time is compared except the company name, so a set deleted and created again under the
// same name is refused even when only its key or server differs.
std::optional<AccountSetEntry> LoginWindow::currentEntry(QString& refusal) const {
    const auto now = m_registry.find(m_picked->name);
    if (!now) {
        refusal = QStringLiteral("账套“%1”已被删除，请重新选择账套").arg(m_picked->name);
        return std::nullopt;
    }
    if (now->key != m_picked->key || now->databaseName != m_picked->databaseName ||
        now->startYear != m_picked->startYear || now->startPeriod != m_picked->startPeriod ||
        now->codeLength != m_picked->codeLength || !(now->server == m_picked->server)) {
        refusal = QStringLiteral("账套“%1”已被删除后重新创建，请重新选择账套").arg(m_picked->name);
        return std::nullopt;
    }
    const QString problem = m_registry.setFileProblem(now->databaseName);
    if (!problem.isEmpty()) {
        refusal = problem;
        return std::nullopt;
    }
    return now;
}

// Checks run in order: a picked set, a picked user, the registry row as it stands now, the
// reopened set, then the password against the users read from that very file. A failure inside
// guarded has already shown its box, so the method just returns.
void LoginWindow::logIn() {
    Messages& messages = m_services.messages;
    if (m_sets->currentIndex() < 0 || !m_picked) {
        messages.information(QStringLiteral("请选择账套"), QStringLiteral("提示"));
        return;
    }
    if (m_userList->currentIndex() < 0) {
        messages.information(QStringLiteral("请选择用户"), QStringLiteral("提示"));
        return;
    }
    // The user is matched by name in the list read again below, not by the index picked from
    // m_users, which may be out of date.
    const QString picked = m_userList->currentText();
    // Another copy of the program may have deleted or replaced the set, or changed its users, since the
    // lists were filled: the registry row and the users are read again now, and the password is checked
    // against the file that will be opened.
    QVector<LoginUser> users;
    QString refusal;
    bool current = false;
    bool opened = false;
    bool plainOverNetwork = false;
    QString shownPath;
    if (!guarded(messages, [&] {
            const auto now = currentEntry(refusal);
            current = now.has_value();
            if (!current) return;
            const std::optional<Database> db = openPicked(*now);
            if (!db) return;
            opened = true;
            shownPath = db->path();
            // Set for an unencrypted connection to a server that is not local; used for the
            // warning after a correct password.
            plainOverNetwork = !db->isEncrypted() && !now->server.isLocal();
            users = loginUsers(*db);
        }))
        return;
    if (!current) {
        messages.error(refusal, QStringLiteral("错误"));
        return;
    }
    // The server password was asked for and cancelled: no login, nothing more to say.
    if (!opened) return;
    // The first user of that name in table order decides; a second user of the same name cannot log in.
    for (const LoginUser& u : users) {
        if (u.name != picked) continue;
        bool ok = false;
        guarded(messages, [&] { ok = PasswordHash::verify(m_password->text(), u.passwordHash); });
        if (!ok) {
            messages.error(QStringLiteral("密码错误"), QStringLiteral("错误"));
            return;
        }
        // Only a set whose entry allows it gets here without encryption; the user is told every time.
        if (plainOverNetwork)
            messages.warning(QStringLiteral("与数据库服务器的连接没有加密：密码和账目以明文经过网络。\n这个账套的服务器设置允许这样做；"
                                            "请服务器管理员尽快为服务器配置证书（见操作手册）。"),
                             QStringLiteral("注意"));
        // The context gets its user fields only after the password is accepted.
        m_context.accountSetPath = shownPath;
        m_context.userNumber = u.number;
        m_context.userRight = u.right;
        m_context.userName = u.name;
        // Stored so that the next start preselects this set and user through restoreLastPick.
        remember(m_context.accountSetName, u.name);
        emit loggedIn(m_context);
        return;
    }
}

// The demo button shows exactly when a maker is present, and the demo hint is appended below the
// existing hint text.
void LoginWindow::setDemoMaker(DemoMaker maker, const QString& demoSetName, const QString& demoHint) {
    m_demoMaker = std::move(maker);
    m_demoSetName = demoSetName;
    m_demoHint = demoHint;
    m_demo->setVisible(bool(m_demoMaker));
    if (m_demoMaker) m_hint->setText(m_hint->text() + QLatin1Char('\n') + m_demoHint);
}

void LoginWindow::createDemo() {
    if (!m_demoMaker) return;
    Outcome outcome;
    // The override cursor is restored whether or not the maker throws, because guarded catches its
    // exceptions before returning.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ran = guarded(m_services.messages, [&] { outcome = m_demoMaker(m_registry); });
    QApplication::restoreOverrideCursor();
    // After a failure the error box has been shown and the list is left as it was.
    if (!ran) return;
    outcome.showWith(m_services.messages);
    // The list is refilled so the new set appears, then picked directly, since setCurrentIndex
    // emits no textActivated.
    fillAccountSets();
    const int i = m_sets->findText(m_demoSetName);
    if (i < 0) return;
    m_sets->setCurrentIndex(i);
    readPickedSet(m_demoSetName);
}

// Offers the demo only with a maker and a writable registry; if reading the set names fails, empty
// stays false and nothing is offered.
void LoginWindow::offerDemoWhenEmpty() {
    if (!m_demoMaker || m_registry.database().isReadOnly()) return;
    bool empty = false;
    guarded(m_services.messages, [&] { empty = m_registry.setNames().isEmpty(); });
    if (empty && m_services.messages.question(QStringLiteral("还没有任何账套。是否先创建一个演示账套，看看一家商贸公司一年的账？\n"
                                                             "(也可以点“创建账套”建立自己的账套。)"),
                                              QStringLiteral("提示")))
        createDemo();
}

} // namespace tavrin
