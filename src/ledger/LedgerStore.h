#pragma once
// LedgerStore: the one writer of voucher lines (凭证) and of the marks on them. Nothing else inserts,
// changes or deletes a voucher line.
//
// What it guarantees: every change runs in one write transaction that takes the write lock first and then
// checks, inside it, what could have changed since the window looked: the month is still open, the voucher is
// not posted or audited, every code names an existing row, the voucher balances to the cent and its number
// is free. A refusal leaves the stored voucher exactly as it was. The month of a voucher line is written here
// once (voucherMonth); every other statement that needs it asks for it.
#include "Voucher.h"
#include "platform/Outcome.h"
#include "store/Database.h"
#include <functional>
#include <optional>

namespace tavrin {

class Dialect;

// The month of a line's 入账日期 in the engine's SQL, optionally of a table alias ("v" gives v.入账日期).
// The indexes of 凭证 are built on this expression, so every statement must write it exactly so.
QString voucherMonth(const Dialect& dialect, const QString& alias = QString());

// Who writes and what the writer's window believed; the right itself is read by the number when needed.
struct LedgerUser {
    QString userNumber;
    int setYear = 0;       // the account set's year: a voucher dated outside it could never be found again
    int startPeriod = 1;   // the set's first period, to compute the current period inside the transaction
    int windowPeriod = 1;  // the period the user's window was opened in, to tell "closed meanwhile"
};

// ---- numbers ----------------------------------------------------------------------------------------------
// The number offered for a new voucher of the month: one more than the highest, 1 for an empty month.
int nextVoucherNumber(const Database& db, int month);
std::optional<int> lastVoucherNumber(const Database& db, int month);
std::optional<int> firstVoucherNumber(const Database& db, int month);
// The nearest stored number after / before n in the month, skipping the gaps deletions leave.
std::optional<int> nextStoredNumber(const Database& db, int month, int n);
std::optional<int> previousStoredNumber(const Database& db, int month, int n);

// ---- state ------------------------------------------------------------------------------------------------
struct VoucherState {
    bool exists = false;
    QString poster;  // 记账编号, empty while not posted
    QString auditor; // 审核编号, empty while not audited
    bool isPosted() const { return !poster.isEmpty(); }
    bool isAudited() const { return !auditor.isEmpty(); }
};
VoucherState voucherState(const Database& db, int number, int month);

// The refusal for changing or deleting a voucher in this state; a success when it may be changed.
Outcome editableState(const VoucherState& state, const QString& verb);

// Whether the month still takes changes: refused when it is closed (a 结账 row of the month, or a month
// before the current period of the set). `verb` is what was tried ("保存", "记账", ...). When the user's
// window still believed the month open, the message says that it was closed meanwhile.
Outcome checkMonthOpen(const Database& db, int month, const LedgerUser& user, const QString& verb);

// What a voucher must be before it is stored, apart from the month and the marks: a positive number, a date
// in the set's year, lines that each carry one side only, codes of existing accounts, projects, cash-flow
// items and assets (the line named as the user sees it), and equal totals. Read-only; the writers run it
// again inside their transaction.
Outcome checkVoucher(const Database& db, const Voucher& voucher, int setYear);

// ---- writers ----------------------------------------------------------------------------------------------
struct SaveResult {
    Outcome outcome;
    int number = 0; // the number the voucher was stored under
};
// Stores a new voucher; lines whose amounts are both zero are left out, and a voucher without any other
// line is not stored (it uses no number). A proposed number that another machine took meanwhile gives way
// to the next free number, and the outcome says so; a typed number in use is refused as a duplicate.
SaveResult saveVoucher(Database& db, const Voucher& voucher, const LedgerUser& user);
// Replaces the stored voucher of the number and month (delete + insert). A posted or audited voucher is
// refused; on any failure the old voucher stays as it was.
Outcome changeVoucher(Database& db, const Voucher& voucher, const LedgerUser& user);
// Deletes a voucher; a posted or audited voucher is refused.
Outcome deleteVoucher(Database& db, int number, int month, const LedgerUser& user);

// ---- marks ------------------------------------------------------------------------------------------------
// Posting and auditing and their reversals, one rule table for the four (right, order, column, messages),
// for one voucher or for every line of a period at once (one UPDATE). The stored right of the user's number
// is checked inside the same transaction as the change.
enum class Mark { Post, Unpost, Audit, Unaudit };
Outcome markVoucher(Database& db, Mark mark, int number, int month, const LedgerUser& user);

struct BatchResult {
    Outcome outcome;
    int rows = 0; // lines changed
};
// With the set option 制单与审核分离 on, auditing refuses a voucher the user prepared himself, and the
// batch audit leaves such vouchers unaudited and says how many.
// A batch commits in chunks of whole vouchers of about `chunkLines` lines, so the write lock is never held
// for a whole big month; `progress` is told the lines done and the lines to do after each chunk (and 0 first).
using BatchProgress = std::function<void(int done, int total)>;
constexpr int kBatchChunkLines = 1000;
BatchResult markPeriod(Database& db, Mark mark, int period, const LedgerUser& user, const BatchProgress& progress = {},
                       int chunkLines = kBatchChunkLines);
// Lines the batch would change now (the progress bar's maximum).
int markCandidates(const Database& db, Mark mark, int period);

// ---- renumbering ------------------------------------------------------------------------------------------
struct Renumbering {
    int oldNumber = 0;
    int newNumber = 0;
    QDate date;
};
// What closing the gaps of the month would do: every voucher in the order of its date, then of its old
// number, numbered from 1. Vouchers that keep their number are listed too.
QVector<Renumbering> renumberingPlan(const Database& db, int month);
bool hasGaps(const QVector<Renumbering>& plan);
// Closes the gaps of an open month as `previewed` showed (all renumbered or none). Refused when the month is
// closed, when any voucher of it is posted, when the month changed since the preview, and without the right
// "审核".
Outcome renumberMonth(Database& db, int month, const LedgerUser& user, const QVector<Renumbering>& previewed);

} // namespace tavrin
