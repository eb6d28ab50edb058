#include "Tasks.h"
#include "vouchers/BatchCommands.h"
#include "vouchers/VoucherWindow.h"

namespace tavrin {

void registerAllTasks(TaskRegistry& tasks) {
    tasks.add(QStringLiteral("凭证"), TaskRegistry::window<VoucherWindow>());
    tasks.add(QStringLiteral("批量记账"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Post); });
    tasks.add(QStringLiteral("批量取消记账"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Unpost); });
    tasks.add(QStringLiteral("批量审核"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Audit); });
    tasks.add(QStringLiteral("批量取消审核"),
              [](AppContext& c, QWidget*) { runBatchFromMainWindow(c, BatchCommand::Unaudit); });
}

} // namespace tavrin
