#include "Tasks.h"
#include "periods/ClosingWindow.h"

namespace tavrin {

void registerAllTasks(TaskRegistry& tasks) {
    tasks.add(QStringLiteral("结账"), &closeCurrentMonth);
    tasks.add(QStringLiteral("取消结账"), &reopenLastMonth);
}

} // namespace tavrin
