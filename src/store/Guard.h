#pragma once
#include "Database.h"
#include "platform/Messages.h"
#include <exception>

namespace tavrin {

// The edge of every event handler: a database failure becomes an "错误" box with the engine's message and
// the command stops; nothing is reported as done that did not happen.
template <typename Fn> bool guarded(Messages& messages, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const DbError& e) {
        messages.error(e.message(), QStringLiteral("错误"));
    } catch (const std::exception& e) {
        messages.error(QString::fromUtf8(e.what()), QStringLiteral("错误"));
    }
    return false;
}

} // namespace tavrin
