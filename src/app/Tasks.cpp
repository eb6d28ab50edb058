#include "Tasks.h"

namespace tavrin {

void registerAllTasks(TaskRegistry& tasks) {
    (void)tasks;
}

} // namespace tavrin
