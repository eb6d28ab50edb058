// Opens every registered window of a fresh account set offscreen and saves a picture of each, so the
// layout and the Chinese text can be checked by eye: tavrin_screens OUTDIR [caption ...]
#include "app/Tasks.h"
#include "platform/Ui.h"
#include "shell/MainWindow.h"
#include "support/Fixture.h"
#include <QApplication>
#include <QDir>
#include <QTimer>

using namespace tavrin;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyApplicationFont(app);
    installChineseTranslations(app);
    if (argc < 2) {
        qWarning("usage: tavrin_screens OUTDIR [caption ...]");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QStringList captions;
    for (int i = 2; i < argc; ++i) captions << QString::fromLocal8Bit(argv[i]);
    if (captions.isEmpty())
        captions = {"科目", "项目", "流量", "用户", "期初", "凭证", "结账"};

    test::AccountSetFixture fixture;
    fixture.ctx().mainSize = QSize(1280, 800);
    TaskRegistry tasks;
    registerAllTasks(tasks);
    MainWindow main(fixture.ctx(), tasks);
    main.resize(1280, 800);
    main.show();
    for (const QString& caption : captions) {
        const TaskCommand* cmd = tasks.find(caption);
        if (!cmd) continue;
        fixture.navigator().onNextOpen([&](QDialog& w) -> int {
            if (w.windowState() & Qt::WindowMaximized) w.resize(1280, 800);
            QApplication::processEvents();
            w.grab().save(out + "/" + caption + ".png");
            return QDialog::Rejected;
        });
        (*cmd)(fixture.ctx(), &main);
    }
    for (const auto& m : fixture.messages().shown()) qInfo("%s: %s", qPrintable(m.title), qPrintable(m.text));
    return 0;
}
