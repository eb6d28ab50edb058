#include "Tasks.h"
#include "books/BookWindows.h"
#include "demo/DemoCompany.h"
#include "platform/ProgramFolder.h"
#include "platform/Ui.h"
#include "platform/WindowPlaces.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/ServerPasswordDialog.h"
#include "shell/Guard.h"
#include "store/PasswordHash.h"
#include "vouchers/VoucherWindow.h"
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QTimer>
#include <memory>

using namespace tavrin;

int main(int argc, char** argv) {
    // Only the test suite may hash cheaply; what users store always has the full cost.
    qunsetenv(PasswordHash::cheapHashVariable);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrin"));
    applyApplicationFont(app);
    installChineseTranslations(app);
    keepDateBoxesWhole(app);

    DialogMessages messages;
    DialogNavigator navigator;
    SystemDesktop desktop;
    SystemFileDialogs fileDialogs;
    SettingsMemory memory;
    Services services{messages, navigator, desktop, fileDialogs, memory};

    const QString folder = resolveProgramFolder(QCoreApplication::arguments());
    std::unique_ptr<Registry> registry;
    if (!guarded(messages, [&] { registry = std::make_unique<Registry>(Registry::open(folder)); })) return 1;

    // Windows open where each user left them; the file sits beside the registry.
    WindowPlaces places(QDir(folder).filePath(QStringLiteral("窗口位置.ini")));
    places.watch(app);

    TaskRegistry tasks;
    registerAllTasks(tasks);

    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> mainWindow;
    auto* login = new LoginWindow(services, *registry);
    login->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(login, &LoginWindow::loggedIn, [&](const LoginContext& loginContext) {
        guarded(messages, [&] {
            Database db = openLoggedInSet(loginContext);
            context = std::make_unique<AppContext>(services, *registry, std::move(db), loginContext);
            context->voucherOpener = [ctx = context.get()](QWidget* parent, const VoucherKey& key) {
                openVoucherWindow(*ctx, parent, key);
            };
            context->ledgerOpener = [ctx = context.get()](QWidget* parent, const QString& account, int from, int to) {
                openAccountLedger(*ctx, parent, account, from, to);
            };
            mainWindow = std::make_unique<MainWindow>(*context, tasks);
            askServerPasswordOnReconnect(*context, mainWindow.get());
            places.setUser(loginContext.accountSetName + QLatin1Char('/') + loginContext.userNumber);
            // Maximised the first time; where this user left it after that.
            if (places.hasPlace(mainWindow.get())) mainWindow->show();
            else mainWindow->showMaximized();
            login->close();
        });
    });
    login->setDemoMaker([login](Registry& r) { return Demo::createDemoCompany(r, QDate::currentDate().year(), login->progress()); },
                        Demo::setName(), Demo::loginHint());
    login->show();
    QTimer::singleShot(0, login, &LoginWindow::offerDemoWhenEmpty);
    const int rc = app.exec();
    // Everything committed goes into the account-set file itself before the program ends, so the file alone
    // is a complete copy even while another copy of the program keeps it open.
    if (context) {
        try {
            context->db().checkpoint();
        } catch (const DbError&) {
        }
    }
    mainWindow.reset();
    context.reset();
    return rc;
}
