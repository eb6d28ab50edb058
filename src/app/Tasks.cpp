#include "Tasks.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/UsersWindow.h"

namespace tavrin {

void registerAllTasks(TaskRegistry& tasks) {
    tasks.add(QStringLiteral("科目"), TaskRegistry::window<AccountsWindow>());
    tasks.add(QStringLiteral("项目"), TaskRegistry::window<ProjectsWindow>());
    tasks.add(QStringLiteral("流量"), TaskRegistry::window<CashFlowItemsWindow>());
    tasks.add(QStringLiteral("用户"), TaskRegistry::window<UsersWindow>());
}

} // namespace tavrin
