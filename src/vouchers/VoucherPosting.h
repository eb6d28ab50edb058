#pragma once
// Posting and auditing as the windows call them, with the login context: the kernel's marks (LedgerStore) for
// one voucher or for every line of the current period at once.
#include "ledger/LedgerStore.h"
#include "shell/LoginContext.h"

namespace tavrin {

// Single vouchers, by number and month. The right stored for the user's number is checked here as well as
// by the toolbar.
Outcome postVoucher(Database& db, int number, int month, const LoginContext& user);
Outcome unpostVoucher(Database& db, int number, int month, const LoginContext& user);
Outcome auditVoucher(Database& db, int number, int month, const LoginContext& user);
Outcome unauditVoucher(Database& db, int number, int month, const LoginContext& user);

using BatchCommand = Mark;

// The four batch commands over the lines of the period. Rights and order are tested inside the same
// transaction as the update, so nothing can slip in between the test and the change.
BatchResult runBatchCommand(Database& db, BatchCommand command, int period, const LoginContext& user,
                            const BatchProgress& progress = {});
// Lines the command would change now (the progress bar's maximum).
int batchCandidates(const Database& db, BatchCommand command, int period);

} // namespace tavrin
