#include "BatchCommands.h"
#include "shell/YearState.h"
#include "store/Guard.h"

namespace tavrin {

void runBatchFromMainWindow(AppContext& ctx, BatchCommand command) {
    if (const Outcome open = refuseIfYearClosed(ctx.login.currentPeriod); !open.ok) return open.showWith(ctx.messages);
    Progress& progress = ctx.progress();
    progress.setValue(1);
    BatchResult result;
    const bool ran = guarded(ctx.messages, [&] {
        result = runBatchCommand(ctx.db(), command, ctx.login.currentPeriod, ctx.login);
        progress.setValue(100);
    });
    progress.finish();
    if (ran) result.outcome.showWith(ctx.messages);
}

} // namespace tavrin
