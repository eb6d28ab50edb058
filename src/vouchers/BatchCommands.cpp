#include "BatchCommands.h"
#include "shell/Guard.h"
#include "shell/YearState.h"
#include "store/EnginePulse.h"
#include <algorithm>

namespace tavrin {

void runBatchFromMainWindow(AppContext& ctx, BatchCommand command) {
    if (const Outcome open = refuseIfYearClosed(ctx.login.currentPeriod); !open.ok) return open.showWith(ctx.messages);
    Progress& progress = ctx.progress();
    int shown = 1;
    progress.setValue(shown);
    BatchResult result;
    const bool ran = guarded(ctx.messages, [&] {
        {
            // The batch is one UPDATE over the month: while the engine works through a big month the bar
            // creeps on and the windows stay painted. Gone before any message box shows.
            EnginePulse pulse(ctx.db(), [&] { progress.setValue(shown = std::min(95, shown + 4)); });
            result = runBatchCommand(ctx.db(), command, ctx.login.currentPeriod, ctx.login);
        }
        progress.setValue(100);
    });
    progress.finish();
    if (ran) result.outcome.showWith(ctx.messages);
}

} // namespace tavrin
