#pragma once
#include "store/Database.h"
#include "platform/Messages.h"
#include <exception>
#include <new>

namespace tavrin {

// The edge of every event handler: a database failure becomes an "错误" box with its Chinese message (the
// cause and what to do) and the command stops; nothing is reported as done that did not happen.
template <typename Fn> bool guarded(Messages& messages, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const DbError& e) {
        messages.error(e.message(), QStringLiteral("错误"));
    } catch (const std::bad_alloc&) {
        messages.error(QStringLiteral("内存不足，操作没有完成。请关闭其他程序后再试。"), QStringLiteral("错误"));
    } catch (const std::exception& e) {
        messages.error(QString::fromUtf8(e.what()), QStringLiteral("错误"));
    }
    return false;
}

} // namespace tavrin
