// Windows keep their place per user, stay on the screen, and show their whole title and dates.
#include "platform/Messages.h"
#include "platform/WindowPlaces.h"
#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrin;

namespace {
// The object name is what separates windows in the tests below: 凭证 gets its place back, while 明细账,
// never saved, gets none.
std::unique_ptr<QDialog> window(const QString& name, QSize size) {
    auto w = std::make_unique<QDialog>();
    w->setObjectName(name);
    w->resize(size);
    return w;
}
} // namespace

class WindowPlacesTest : public QObject {
    Q_OBJECT
private slots:
    void placesArePerUser() {
        QTemporaryDir dir;
        // The places file sits in a temporary folder, so no run reads places left by an earlier
        // one.
        WindowPlaces places(dir.filePath(QStringLiteral("窗口位置.ini")));
        places.setUser(QStringLiteral("演示账套/001"));
        auto first = window(QStringLiteral("凭证"), QSize(300, 200));
        // With nothing stored, restore reports false and leaves the window at its designed
        // 300×200.
        QVERIFY(!places.restore(first.get())); // nothing stored yet: as made
        QCOMPARE(first->size(), QSize(300, 200));
        first->setGeometry(40, 30, 520, 380);
        places.save(first.get());

        auto again = window(QStringLiteral("凭证"), QSize(300, 200));
        // Same user and same window name: the saved 520×380 at (40, 30) comes back whole, position
        // included.
        QVERIFY(places.restore(again.get()));
        QCOMPARE(again->size(), QSize(520, 380));
        QCOMPARE(again->pos(), QPoint(40, 30));
        // Another user, another window, or nobody logged in: not this place.
        auto other = window(QStringLiteral("明细账"), QSize(300, 200));
        QVERIFY(!places.restore(other.get()));
        // Switching user hides the first user's place, so 演示账套/002 sees the window as designed.
        places.setUser(QStringLiteral("演示账套/002"));
        auto colleague = window(QStringLiteral("凭证"), QSize(300, 200));
        QVERIFY(!places.restore(colleague.get()));
        QCOMPARE(colleague->size(), QSize(300, 200));
        // With no user set, the save stores nothing that a later restore can find.
        places.setUser(QString());
        places.save(colleague.get());
        QVERIFY(!places.restore(colleague.get()));
    }

    void windowsFitTheScreen() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Designed larger than the screen, fixed size included: shrunk and moved onto it.
        auto big = window(QStringLiteral("资产负债表"), area.size() + QSize(400, 300));
        // Fixing the size sets the minimum equal to the maximum, so fitToScreen must shrink the
        // window even against that constraint.
        big->setFixedSize(big->size());
        // Moved to 10 px from the bottom-right corner, nearly all of the window starts off the
        // screen, so it also has to be moved back.
        big->move(area.right() - 10, area.bottom() - 10);
        fitToScreen(big.get());
        QVERIFY(big->width() <= area.width());
        QVERIFY(big->height() <= area.height());
        QVERIFY(area.contains(QRect(big->pos(), big->size())));
    }

    void shownWindowsAreWatched() {
        QTemporaryDir dir;
        WindowPlaces places(dir.filePath(QStringLiteral("窗口位置.ini")));
        places.setUser(QStringLiteral("账套/001"));
        // watch makes the places object an event filter on the application, so shown windows are
        // handled without any explicit restore or save.
        places.watch(*qApp);
        {
            auto first = window(QStringLiteral("凭证打印"), QSize(400, 300));
            first->show();
            first->resize(610, 410); // the user makes it larger
            first->hide();
        }
        auto second = window(QStringLiteral("凭证打印"), QSize(400, 300));
        second->show();
        // The new window with the same name gets the stored size when it is shown.
        QCOMPARE(second->size(), QSize(610, 410));
        second->hide();
        // The filter is taken off so windows in the later tests are not placed by this local
        // object.
        qApp->removeEventFilter(&places);
    }

    void messageBoxTitleIsWhole() {
        QMessageBox box(QMessageBox::Information, QStringLiteral("系统消息"), QStringLiteral("好"));
        // fitTitle widens the box so the title is not cut off; the width is compared with
        // messageBoxTitleWidth for the same title.
        fitTitle(box);
        box.show();
        QVERIFY2(box.width() >= messageBoxTitleWidth(QStringLiteral("系统消息")), qPrintable(QString::number(box.width())));
        box.close();
    }

    void dateBoxShowsTheWholeDate() {
        // The date-box handling is installed before any QDateEdit is made, so every edit in the
        // row is created under it.
        keepDateBoxesWhole(*qApp);
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* date = new QDateEdit(QDate(2026, 12, 31), &row);
        date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
        date->setCalendarPopup(true);
        layout->addWidget(date);
        for (int i = 0; i < 6; ++i)
            layout->addWidget(new QDateEdit(&row), 10); // neighbours that want all the room
        row.resize(200, 40);
        row.show();
        // Waiting for exposure makes the layout settle, so the measured width is the shown one.
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // The text field alone must hold the widest date of the format.
        QVERIFY2(date->width() > date->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) + 20,
                 qPrintable(QString::number(date->width())));
    }
};

QTEST_MAIN(WindowPlacesTest)
#include "WindowPlacesTest.moc"
