#pragma once
// Typing into a grid as a bookkeeper does: the cell editor opens on the first key, the rest goes into the
// open editor, and Enter (or Tab) commits it.
#include "platform/GridView.h"
#include <QApplication>
#include <QtTest>

namespace tavrin::test {

inline void typeKeys(GridView* v, int r, int c, const QString& text, Qt::Key commit = Qt::Key_Return) {
    if (!v->window()->isVisible()) {
        v->window()->show();
        QApplication::setActiveWindow(v->window());
        QVERIFY(QTest::qWaitForWindowActive(v->window()));
    }
    v->setFocus();
    v->setCurrentCell(r, c);
    QTest::keyClick(v, text.at(0).toLatin1());
    QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    QTest::keyClick(QApplication::focusWidget(), commit);
    // The item delegate commits a key queued.
    QCoreApplication::processEvents();
}

} // namespace tavrin::test
