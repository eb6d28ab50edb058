/*
 * Posting and auditing for the voucher windows. Each single-voucher call turns the login context
 * into a ledger user and hands one mark with the voucher's number and month to markVoucher. The
 * batch calls pass the command and period straight to markCandidates and markPeriod.
 */
#include "VoucherPosting.h"
#include "VoucherBook.h"

namespace tavrin {

Outcome postVoucher(Database& db, int number, int m, const LoginContext& user) {
    return markVoucher(db, Mark::Post, number, m, ledgerUser(user));
}

Outcome unpostVoucher(Database& db, int number, int m, const LoginContext& user) {
    return markVoucher(db, Mark::Unpost, number, m, ledgerUser(user));
}

Outcome auditVoucher(Database& db, int number, int m, const LoginContext& user) {
    return markVoucher(db, Mark::Audit, number, m, ledgerUser(user));
}

Outcome unauditVoucher(Database& db, int number, int m, const LoginContext& user) {
    return markVoucher(db, Mark::Unaudit, number, m, ledgerUser(user));
}

// The count comes from markCandidates for the same command and period that runBatchCommand would
// later apply.
int batchCandidates(const Database& db, BatchCommand command, int period) {
    return markCandidates(db, command, period);
}

BatchResult runBatchCommand(Database& db, BatchCommand command, int period, const LoginContext& user,
                            const BatchProgress& progress) {
    return markPeriod(db, command, period, ledgerUser(user), progress);
}

} // namespace tavrin
