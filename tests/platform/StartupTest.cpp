// Where the books live and the language of Qt's own buttons: both decided once at start-up.
#include "platform/ProgramFolder.h"
#include "platform/Ui.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrin;

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void programFolder_data();
    void programFolder();
    void qtButtonsAndDatesSpeakChinese();
};

// Each row names the start-up arguments, whether the portable marker file is put in the program's
// folder, whether that folder stays writable, and which of the three temporary folders must be
// chosen.
void StartupTest::programFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("expected"); // "exe", "user" or "home"
    // A writable build folder used to be taken: a clean rebuild then deleted the books.
    QTest::newRow("writable folder without marker") << QStringList{"tavrin"} << false << true << "user";
    QTest::newRow("portable install") << QStringList{"tavrin"} << true << true << "exe";
    QTest::newRow("marked but read-only") << QStringList{"tavrin"} << true << false << "user";
    // The marker and the writable folder would choose "exe" here, so the row shows that --home
    // takes precedence over both.
    QTest::newRow("--home wins") << QStringList{"tavrin", "--home", "HOME"} << true << true << "home";
    QTest::newRow("--home=DIR") << QStringList{"tavrin", "--home=HOME"} << false << true << "home";
}

void StartupTest::programFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, marker);
    QFETCH(bool, writable);
    QFETCH(QString, expected);
    // Three separate temporary folders stand in for the program's folder, the per-user folder and
    // a --home folder, so the expected path tells which rule won.
    QTemporaryDir exe, user, home;
    if (marker) {
        // The marker is created empty: only its presence is arranged, not its contents.
        QFile f(QDir(exe.path()).filePath(portableMarkerName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    if (!writable) {
        // Only the owner's write bit is cleared; a process that can still write, such as the
        // superuser, cannot set up this row, so the row is skipped rather than failed.
        QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(exe.path()).isWritable()) QSKIP("the superuser writes into any folder");
    }
    // The real --home path is only known once the folder exists, so the "HOME" placeholder is
    // swapped in here; "--home=HOME" becomes "--home=" plus the temporary path.
    for (QString& a : arguments)
        a.replace(QStringLiteral("HOME"), home.path());
    const QString folder = resolveProgramFolder(arguments, exe.path(), user.path());
    // Write permission comes back before any comparison, so a failing QCOMPARE cannot leave a
    // folder that the temporary directory is unable to delete.
    QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString want = expected == QLatin1String("exe")    ? exe.path()
                         : expected == QLatin1String("user") ? user.path()
                                                             : home.path();
    // The expected path is normalised with cleanPath, so the resolver's result must be in that
    // same normalised form.
    QCOMPARE(folder, QDir::cleanPath(want));
}

// "OK" and "Cancel" were English in every message box and dialog.
void StartupTest::qtButtonsAndDatesSpeakChinese() {
    // The Qt catalogue is loaded into the running application first; every button text checked
    // below is produced after this call.
    QVERIFY2(installChineseTranslations(*qApp),
             "qtbase_zh_CN.qm not found (Debian package qt6-translations-l10n)");
    QMessageBox box(QMessageBox::Question, QStringLiteral("注意"), QStringLiteral("确定要删除?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Close);
    QCOMPARE(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));
    // QLocale() is the default locale, so this checks that month names follow Chinese too, not
    // only the translated strings.
    QCOMPARE(QLocale().monthName(3), QStringLiteral("三月"));
    // TAVRIN_SCREENSHOTS=DIR keeps pictures of a translated box and date picker for a look by eye.
    const QString shots = qEnvironmentVariable("TAVRIN_SCREENSHOTS");
    // Without TAVRIN_SCREENSHOTS nothing is shown, so a normal run opens no windows.
    if (!shots.isEmpty()) {
        applyApplicationFont(*qApp);
        box.show();
        QCalendarWidget calendar;
        calendar.setSelectedDate(QDate(2024, 3, 15));
        calendar.show();
        // The 50 ms wait lets the shown widgets lay out and paint before they are grabbed into
        // images.
        QTest::qWait(50);
        box.grab().save(shots + QStringLiteral("/messagebox.png"));
        calendar.grab().save(shots + QStringLiteral("/calendar.png"));
    }
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
