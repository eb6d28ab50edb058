// Opens windows of an account set offscreen and saves a picture of each, so the layout and the Chinese
// text can be checked by eye, and the manual shows the real windows:
//   tavrin_screens [--demo] [--size=WxH] OUTDIR [caption ...]
// --demo fills the set with the demo company's year first; --size sets the screen's working area the main
// window fills (1366x768, a common laptop screen, without it). "登录" and "主窗口" picture those two windows.
#include "app/Tasks.h"
#include "books/BookWindows.h"
#include "demo/DemoCompany.h"
#include "platform/Ui.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "support/Fixture.h"
#include "vouchers/VoucherTemplates.h"
#include "vouchers/VoucherWindow.h"
#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>

using namespace tavrin;

namespace {
// The size asked for, before QApplication exists: the offscreen screen is made that size, so windows that fit
// themselves to the screen size themselves as they would on it.
QSize screenSize(int argc, char** argv) {
    QSize screen(1366, 768);
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (!a.startsWith(QStringLiteral("--size="))) continue;
        const QStringList wh = a.mid(7).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) screen = QSize(wh[0].toInt(), wh[1].toInt());
    }
    return screen;
}
} // namespace

int main(int argc, char** argv) {
    // A common laptop screen by default: the pictures show whole windows at the size a user sees them.
    const QSize screen = screenSize(argc, argv);
    QTemporaryFile screenConfig(QDir::tempPath() + QStringLiteral("/tavrin-screen-XXXXXX.json"));
    if (screenConfig.open()) {
        screenConfig.write(QStringLiteral(R"({"screens":[{"name":"screen","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96}]})")
                               .arg(screen.width())
                               .arg(screen.height())
                               .toUtf8());
        screenConfig.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screenConfig.fileName().toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    applyApplicationFont(app);
    installChineseTranslations(app);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    args.erase(std::remove_if(args.begin(), args.end(), [](const QString& a) { return a.startsWith(QStringLiteral("--size=")); }),
               args.end());
    if (args.isEmpty()) {
        qWarning("usage: tavrin_screens [--demo] OUTDIR [caption ...]");
        return 2;
    }
    const QString out = args.takeFirst();
    QDir().mkpath(out);
    QStringList captions = args;
    if (captions.isEmpty()) captions = {"科目", "项目", "流量", "用户", "期初", "凭证", "结账"};

    test::AccountSetOptions options;
    if (demo) {
        options.name = Demo::setName();
        options.company = QStringLiteral("华新商贸有限公司");
        options.startYear = 2026;
    }
    test::AccountSetFixture fixture(options);
    if (demo) {
        Demo::fillDemoBooks(fixture.db(), options.startYear, noProgress());
        fixture.login().currentPeriod = computeCurrentPeriod(fixture.db(), 1);
    }
    fixture.ctx().mainSize = screen;
    TaskRegistry tasks;
    registerAllTasks(tasks);
    MainWindow main(fixture.ctx(), tasks);
    // The offscreen screen is small; windows size themselves from the working area pictured instead.
    fixture.ctx().mainSize = screen;
    main.resize(screen);
    main.startUp();
    main.show();
    for (const QString& caption : captions) {
        if (caption == QStringLiteral("主窗口")) {
            QApplication::processEvents();
            main.grab().save(out + "/" + caption + ".png");
            continue;
        }
        if (caption == QStringLiteral("登录")) {
            LoginWindow login(test::TestServices().services(), fixture.home().registry());
            if (demo) login.setDemoMaker([](Registry&) { return Outcome::success(); }, Demo::setName(), Demo::loginHint());
            login.fillAccountSets();
            login.show();
            QApplication::processEvents();
            login.grab().save(out + "/" + caption + ".png");
            continue;
        }
        // The lists the voucher window opens: 常用凭证 (with two of the demo's vouchers kept as templates) and
        // 常用摘要 (F3 in the first summary).
        if (caption == QStringLiteral("常用凭证") || caption == QStringLiteral("常用摘要")) {
            fixture.navigator().onNextOpen([&](QDialog& d) -> int {
                auto* voucher = qobject_cast<VoucherWindow*>(&d);
                if (!voucher) return QDialog::Rejected;
                fixture.navigator().onNextOpen([&](QDialog& list) -> int {
                    QApplication::processEvents();
                    list.grab().save(out + "/" + caption + ".png");
                    return QDialog::Rejected;
                });
                if (caption == QStringLiteral("常用摘要")) {
                    voucher->lineView()->setCurrentCell(1, LineSummary);
                    voucher->lineView()->handleKey(Qt::Key_F3);
                    return QDialog::Rejected;
                }
                for (int n = 1, kept = 0; n <= 24 && kept < 4; ++n) {
                    voucher->showVoucher(n, QDate(options.startYear, 12, 1));
                    const QVector<VoucherLine> lines = voucher->lines();
                    if (lines.isEmpty() || templateExists(fixture.db(), lines.first().summary)) continue;
                    saveTemplate(fixture.db(), lines.first().summary, lines, kept % 2 == 0);
                    ++kept;
                }
                voucher->newVoucher();
                voucher->dispatch(QStringLiteral("常用"));
                return QDialog::Rejected;
            });
            (*tasks.find(QStringLiteral("凭证")))(fixture.ctx(), &main);
            continue;
        }
        // "明细账-打印": the window's printout instead of the window (its first page as a picture, all as a PDF).
        const bool printed = caption.endsWith(QStringLiteral("-打印"));
        const QString window = printed ? caption.chopped(3) : caption;
        // Windows a command opens on its way: the checks before closing are what 结账 shows first.
        const QString command = window == QStringLiteral("结账检查") ? QStringLiteral("结账") : window;
        const TaskCommand* cmd = tasks.find(command);
        if (!cmd && main.action(caption)) {
            // A command of the main window itself that opens a window (moving the set).
            fixture.navigator().onNextOpen([&](QDialog& w) -> int {
                QApplication::processEvents();
                w.grab().save(out + "/" + caption + ".png");
                return QDialog::Rejected;
            });
            main.trigger(caption);
            continue;
        }
        if (!cmd) {
            qWarning("no window %s", qPrintable(caption));
            continue;
        }
        fixture.navigator().onNextOpen([&](QDialog& w) -> int {
            if (w.windowState() & Qt::WindowMaximized) w.resize(screen);
            // The detail ledger opens empty until an account is asked for: it is shown for the bank's December.
            if (auto* ledger = qobject_cast<DetailLedgerWindow*>(&w))
                ledger->showFor({QStringLiteral("科目编码='100201'"), QStringLiteral("科目编码=?"), {QStringLiteral("100201")}, {QStringLiteral("科目编码")}},
                                {QStringLiteral("科目编码")}, 12, 12);
            // The journal opens empty until a condition is asked for: it is shown for December.
            if (auto* journal = qobject_cast<JournalWindow*>(&w)) {
                fixture.navigator().onNextOpen([](QDialog& d) {
                    d.findChild<QComboBox*>(QStringLiteral("字段名组合框"))->setCurrentText(QStringLiteral("期间"));
                    d.findChild<QComboBox*>(QStringLiteral("比较符组合框"))->setCurrentText(QStringLiteral("="));
                    d.findChild<QLineEdit*>(QStringLiteral("字段值编辑框"))->setText(QStringLiteral("12"));
                    d.findChild<QPushButton*>(QStringLiteral("添加条件按钮"))->click();
                    d.findChild<QPushButton*>(QStringLiteral("查询按钮"))->click();
                    return 1;
                });
                journal->toolbar()->run(QStringLiteral("查询"));
            }
            // Books with a search row are shown searched (the whole chart, every item).
            for (QPushButton* b : w.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("搜索")) {
                    b->click();
                    break;
                }
            // Statements and the depreciation table are shown computed, as a user sees them at month end.
            for (QAction* a : w.findChildren<QAction*>())
                if (a->text() == QStringLiteral("计算") && a->isEnabled()) {
                    a->trigger();
                    break;
                }
            QApplication::processEvents();
            if (!printed) {
                w.grab().save(out + "/" + caption + ".png");
                return QDialog::Rejected;
            }
            RecordingPrintService printer;
            fixture.ctx().printService = &printer;
            for (QAction* a : w.findChildren<QAction*>())
                if (a->text() == QStringLiteral("打印")) {
                    a->trigger();
                    break;
                }
            fixture.ctx().printService = nullptr;
            if (printer.calls().isEmpty()) {
                qWarning("%s printed nothing", qPrintable(window));
                return QDialog::Rejected;
            }
            const PrintDocument& doc = printer.calls().first().document;
            renderPageImage(doc, 0, 110).save(out + "/" + caption + ".png");
            QtPrintService().writePdf(doc, out + "/" + caption + ".pdf");
            return QDialog::Rejected;
        });
        (*cmd)(fixture.ctx(), &main);
    }
    for (const auto& m : fixture.messages().shown()) qInfo("%s: %s", qPrintable(m.title), qPrintable(m.text));
    return 0;
}
