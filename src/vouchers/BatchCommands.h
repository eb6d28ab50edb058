#pragma once
// The main window's "期末" commands over the current period, with the progress bar and the messages.
#include "VoucherPosting.h"
#include "shell/AppContext.h"

namespace tavrin {

void runBatchFromMainWindow(AppContext& ctx, BatchCommand command);

} // namespace tavrin
