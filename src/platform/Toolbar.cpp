/*
 * Wraps QToolBar so every command goes through run(), which commits the open cell editors of
 * registered views, skips disabled or handler-less commands, and calls the handler through the
 * guard when one is set; free helpers commit one view's editor and give the shared commands their
 * standard keys.
 */
#include "Toolbar.h"
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QVector>

namespace tavrin {

void commitOpenEditor(QAbstractItemView* view) {
    if (!view) return;
    // A toolbar button takes no focus, so a click on it leaves the cell editor open; what is typed there
    // belongs to what the command works on.
    for (QWidget* w : view->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only visible line and combo editors are committed; other children of the viewport are
        // left alone.
        if (!w->isVisible() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) continue;
        emit view->itemDelegate()->commitData(w);
        emit view->itemDelegate()->closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

void applyStandardKeys(QWidget* window) {
    static const QVector<QPair<QString, QKeySequence>> keys = {
        {QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S)}, {QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N)},
        {QStringLiteral("查询"), QKeySequence(Qt::CTRL | Qt::Key_F)}, {QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P)},
        {QStringLiteral("导出"), QKeySequence(Qt::CTRL | Qt::Key_E)}, {QStringLiteral("计算"), QKeySequence(Qt::Key_F9)}};
    // Actions are matched by their text, so a command is found whichever toolbar or menu made it.
    for (QAction* a : window->findChildren<QAction*>()) {
        for (const auto& [caption, key] : keys) {
            if (a->text() != caption) continue;
            if (a->shortcut().isEmpty()) {
                a->setShortcut(key);
                a->setShortcutContext(Qt::WindowShortcut);
            }
            const QString shown = a->shortcut().toString(QKeySequence::NativeText);
            // The contains check keeps a second call from appending the key again; a tool tip 保存
            // with Ctrl+S becomes "保存 (Ctrl+S)".
            if (!a->toolTip().contains(shown)) a->setToolTip(QStringLiteral("%1 (%2)").arg(a->toolTip(), shown));
        }
    }
}

Toolbar::Toolbar(const QString& objectName, QWidget* parent) : QToolBar(parent) {
    setObjectName(objectName);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMovable(false);
    setFloatable(false);
    setFocusPolicy(Qt::NoFocus);
}

QAction* Toolbar::addCommand(const QString& caption, Handler handler, const QKeySequence& key) {
    QAction* a = addAction(caption);
    a->setObjectName(caption);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(caption, key.toString(QKeySequence::NativeText)));
    } else {
        a->setToolTip(caption);
    }
    m_actions.insert(caption, a);
    m_handlers.insert(caption, std::move(handler));
    // The lambda captures the caption, so a click passes the same enabled and editor checks as a
    // direct run().
    connect(a, &QAction::triggered, this, [this, caption] { run(caption); });
    return a;
}

void Toolbar::setCommandEnabled(const QString& caption, bool on) {
    if (QAction* a = m_actions.value(caption)) a->setEnabled(on);
}

void Toolbar::run(const QString& caption) {
    QAction* a = m_actions.value(caption);
    // run() is also called directly, so the enabled check is repeated here rather than left to the
    // action.
    if (!a || !a->isEnabled()) return;
    for (QAbstractItemView* v : m_views) commitOpenEditor(v);
    // addCommand inserts action and handler together, so a known caption finds its handler; an
    // empty one does nothing.
    const Handler& h = m_handlers[caption];
    if (!h) return;
    if (m_guard)
        m_guard(h);
    else
        h();
}

} // namespace tavrin
