#pragma once
// The main window's menu items and buttons by caption. Each subsystem registers what its items do; an
// item with nothing registered stays disabled.
#include "AppContext.h"
#include "MonthDesk.h"
#include "ReadOnly.h"
#include "platform/Toolbar.h"
#include <QMap>

namespace tavrin {

class TaskRegistry {
public:
    void add(const QString& caption, TaskCommand command) { m_commands.insert(caption, std::move(command)); }
    const TaskCommand* find(const QString& caption) const {
        auto it = m_commands.constFind(caption);
        return it == m_commands.constEnd() ? nullptr : &it.value();
    }
    bool has(const QString& caption) const { return m_commands.contains(caption); }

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
    std::function<void(AppContext& ctx, MonthDesk& desk)> deskFigures;

private:
    QMap<QString, TaskCommand> m_commands;
};

} // namespace tavrin
