#pragma once
// The main window's menu items and buttons by caption. Each subsystem registers what its items do; an
// item with nothing registered stays disabled.
#include "AppContext.h"
#include "MonthDesk.h"
#include "ReadOnly.h"
#include "platform/Toolbar.h"
#include <QMap>
#include <QVector>
#include <functional>

namespace tavrin {

class TaskRegistry {
public:
    void add(const QString& caption, TaskCommand command) { m_commands.insert(caption, std::move(command)); }
    const TaskCommand* find(const QString& caption) const {
        auto it = m_commands.constFind(caption);
        return it == m_commands.constEnd() ? nullptr : &it.value();
    }
    bool has(const QString& caption) const { return m_commands.contains(caption); }

    // A finding of 检查数据库 that a subsystem knows how to look for in a sound file: the lines it finds
    // (none when all is well) and the warning that lists them ("%1" the count shown, "%2" the lines).
    struct DatabaseCheck {
        QString warning;
        std::function<QStringList(const Database&)> find;
    };
    void addDatabaseCheck(DatabaseCheck check) { m_checks.append(std::move(check)); }
    const QVector<DatabaseCheck>& databaseChecks() const { return m_checks; }

    // Opens a task window of type W modal through the navigator, constructed as W(AppContext&, QWidget*).
    template <typename W> static TaskCommand window() {
        return [](AppContext& ctx, QWidget* parent) {
            W w(ctx, parent);
            applyStandardKeys(&w);
            if (ctx.db().isReadOnly()) disableWritingCommands(&w);
            ctx.navigator.openModal(&w);
        };
    }

    // Fills the desk's balance-sheet figures at the end of its month; the statements set it, as they own
    // the sheet's formulas.
    DeskFigures deskFigures;

private:
    QMap<QString, TaskCommand> m_commands;
    QVector<DatabaseCheck> m_checks;
};

} // namespace tavrin
