#pragma once
#include "shell/TaskRegistry.h"

namespace tavrin {
// Every subsystem's menu items and buttons, registered in one place.
void registerAllTasks(TaskRegistry& tasks);
} // namespace tavrin
