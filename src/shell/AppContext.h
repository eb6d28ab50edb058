#pragma once
// Everything a window needs, handed to its constructor: the login context, the open account set, the
// registry and the services through which windows talk to the user and the desktop. No other globals.
#include "LoginContext.h"
#include "ledger/Voucher.h"
#include "platform/Desktop.h"
#include "platform/SaveLocation.h"
#include "platform/Messages.h"
#include "platform/Navigator.h"
#include "platform/PrintService.h"
#include "platform/Progress.h"
#include "store/Database.h"
#include "store/Registry.h"
#include <QSize>
#include <functional>
#include <memory>

namespace tavrin {

struct Services {
    Messages& messages;
    Navigator& navigator;
    Desktop& desktop;
    FileDialogs& fileDialogs;
    MachineMemory& memory;
};

class AppContext {
public:
    AppContext(Services services, Registry& registry, Database accountSet, LoginContext login)
        : messages(services.messages), navigator(services.navigator), desktop(services.desktop),
          fileDialogs(services.fileDialogs), memory(services.memory), registry(registry), m_db(std::move(accountSet)), login(std::move(login)) {}

    Messages& messages;
    Navigator& navigator;
    Desktop& desktop;
    FileDialogs& fileDialogs;
    MachineMemory& memory;
    Registry& registry;

    Database& db() { return m_db; }
    const QString& programFolder() const { return registry.programFolder(); }

    // The main window's size (the screen's working area while maximised); task grids are sized from it.
    QSize mainSize{1024, 768};
    QSize taskGridSize() const { return {mainSize.width() - 30, mainSize.height() - 200}; }

    // The main window's progress bar, for batch work started from its menus; shows nothing without one.
    Progress* mainProgress = nullptr;
    Progress& progress() { return mainProgress ? *mainProgress : noProgress(); }
    // Preview, printer and PDF; Qt's dialogs unless the application or a test sets another service.
    PrintService* printService = nullptr;
    PrintService& printer() {
        if (printService) return *printService;
        QtPrintService& service = defaultPrintService();
        service.useSaveSeams(saveSeams());
        return service;
    }
    // Re-runs the main window's start-up (after a month is closed or reopened, or the company renamed).
    std::function<void()> refreshMain;
    // Shows a stored voucher in the voucher window, modal (a book's drill-down). The application sets it, as
    // it knows the window; a book only knows the key, so no subsystem includes another's window.
    std::function<void(QWidget* parent, const VoucherKey& key)> voucherOpener;
    void openVoucher(QWidget* parent, const VoucherKey& key) {
        if (voucherOpener) voucherOpener(parent, key);
    }
    // Shows the detail ledger of an account (and the accounts below it) for a range of periods, modal (a
    // statement figure's drill-down); set by the application for the same reason.
    std::function<void(QWidget* parent, const QString& account, int fromPeriod, int toPeriod)> ledgerOpener;
    void openLedger(QWidget* parent, const QString& account, int fromPeriod, int toPeriod) {
        if (ledgerOpener) ledgerOpener(parent, account, fromPeriod, toPeriod);
    }

    // The save dialog, the desktop and the questions of an export or a PDF, with the open month for the name.
    SaveSeams saveSeams() {
        const QString period = login.currentPeriod > 12
                                   ? QStringLiteral("%1年").arg(login.startYear)
                                   : QStringLiteral("%1年%2月").arg(login.startYear).arg(login.currentPeriod);
        return {fileDialogs, desktop, messages, memory, period};
    }

private:
    Database m_db;

public:
    LoginContext login;
};

// What a menu item or button of the main window does: opens a task window or runs a command.
using TaskCommand = std::function<void(AppContext&, QWidget* mainWindow)>;

} // namespace tavrin
