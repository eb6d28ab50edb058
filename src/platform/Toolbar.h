#pragma once
// A task window's toolbar: commands by caption, dispatched in one place. Before any command runs, the text
// still open in a cell editor is committed, so "保存" saves the amount just typed; a disabled command does
// nothing even when its key is pressed.
#include <QKeySequence>
#include <QMap>
#include <QToolBar>
#include <functional>

class QAbstractItemView;

namespace tavrin {

// Gives the commands every task window shares their keys, wherever their toolbar was made: 保存 Ctrl+S,
// 新增 Ctrl+N, 查询 Ctrl+F, 打印 Ctrl+P, 导出 Ctrl+E, 计算 F9. The key is shown in the command's tool tip. A
// command that has a key already keeps it.
void applyStandardKeys(QWidget* window);

// Commits and closes the cell editor open in a view, if any.
void commitOpenEditor(QAbstractItemView* view);

class Toolbar : public QToolBar {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    // Runs a handler; windows pass one that shows an error instead of letting it escape the event loop.
    using Guard = std::function<void(const Handler&)>;

    explicit Toolbar(const QString& objectName, QWidget* parent = nullptr);

    // Adds a command; its caption is its text and tool tip (with the key, when it has one). The key works
    // anywhere in the toolbar's window.
    QAction* addCommand(const QString& caption, Handler handler, const QKeySequence& key = {});
    QAction* command(const QString& caption) const { return m_actions.value(caption); }
    void setCommandEnabled(const QString& caption, bool on);

    // Views whose open editor every command commits first.
    void commitEditorsOf(QAbstractItemView* view) { m_views.append(view); }
    void setGuard(Guard guard) { m_guard = std::move(guard); }

    // Runs the command of a caption as a click would (tests and menu items use it too).
    void run(const QString& caption);

private:
    QMap<QString, QAction*> m_actions;
    QMap<QString, Handler> m_handlers;
    QList<QAbstractItemView*> m_views;
    Guard m_guard;
};

} // namespace tavrin
