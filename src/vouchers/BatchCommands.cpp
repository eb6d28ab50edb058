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
            // The batch commits a chunk of vouchers at a time: the bar moves with the chunks, and inside a
            // chunk the embedded engine's pulse keeps the windows painted. Gone before any message box shows.
            EnginePulse pulse(ctx.db(), [&] { progress.setValue(shown); });
            result = runBatchCommand(ctx.db(), command, ctx.login.currentPeriod, ctx.login, [&](int done, int total) {
                progress.setValue(shown = std::max(1, total > 0 ? int(qint64(done) * 99 / total) : 99));
            });
        }
        progress.setValue(100);
    });
    progress.finish();
    if (ran) result.outcome.showWith(ctx.messages);
}

} // namespace tavrin
