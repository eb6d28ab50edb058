#include "BatchCommands.h"
#include "shell/Guard.h"
#include <QProgressBar>

namespace tavrin {

void runBatchFromMainWindow(AppContext& ctx, BatchCommand command) {
    QProgressBar* bar = ctx.progressBar;
    if (bar) {
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->show();
    }
    BatchResult result;
    const bool ran = guarded(ctx.messages, [&] {
        const int candidates = batchCandidates(ctx.db(), command, ctx.login.currentPeriod);
        if (bar) bar->setRange(0, qMax(1, candidates));
        result = runBatchCommand(ctx.db(), command, ctx.login.currentPeriod, ctx.login);
        if (bar) bar->setValue(bar->maximum());
    });
    if (bar) bar->hide();
    if (ran) result.outcome.showWith(ctx.messages);
}

} // namespace tavrin
