#include "Tasks.h"
#include "masterdata/MasterDataWindows.h"

namespace tavrin {

void registerAllTasks(TaskRegistry& tasks) {
    tasks.add(QStringLiteral("科目"), TaskRegistry::window<AccountsWindow>());
    tasks.add(QStringLiteral("项目"), TaskRegistry::window<ProjectsWindow>());
    tasks.add(QStringLiteral("流量"), TaskRegistry::window<CashFlowItemsWindow>());
}

} // namespace tavrin
