/*
 * Checks that TestNavigator keeps a stack of the dialogs opened through openModal, findable by
 * type or by object name while they are open. Each dialog leaves the stack when its run ends, and
 * every name is recorded in opening order. onNextOpen installs a callback that takes the dialog's
 * place and returns its result; the inner callback is registered from inside the outer one, so the
 * inner dialog opens while the outer is still on the stack.
 */
#include "platform/Navigator.h"
#include <QtTest>

using namespace tavrin;

class OuterWindow : public QDialog {
    Q_OBJECT
};
class InnerWindow : public QDialog {
    Q_OBJECT
};

class NavigatorTest : public QObject {
    Q_OBJECT
private slots:
    // A window opened from a modal window sees both on the stack; both leave it when closed.
    void stackOfOpenWindows() {
        TestNavigator nav;
        OuterWindow outer;
        outer.setObjectName("明细账");
        InnerWindow inner;
        inner.setObjectName("凭证");
        bool innerSawOuter = false, outerAlone = false;
        nav.onNextOpen([&](QDialog&) -> int {
            outerAlone = nav.find<OuterWindow>() == &outer && nav.find<InnerWindow>() == nullptr;
            nav.onNextOpen([&](QDialog&) -> int {
                innerSawOuter = nav.findByName("明细账") == &outer && nav.find<InnerWindow>() == &inner;
                return int(QDialog::Accepted);
            });
            return nav.openModal(&inner);
        });
        QCOMPARE(nav.openModal(&outer), int(QDialog::Accepted));
        QVERIFY(outerAlone);
        QVERIFY(innerSawOuter);
        QVERIFY(nav.openWindows().isEmpty());
        QCOMPARE(nav.openedNames(), QStringList({"明细账", "凭证"}));
    }
};

QTEST_MAIN(NavigatorTest)
#include "NavigatorTest.moc"
