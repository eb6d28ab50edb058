#pragma once
// The voucher as the window holds it (text in two grids) and its edge to the ledger kernel: toVoucher() reads
// the text into a typed Voucher or refuses with the line named; the storing itself is the LedgerStore's. The
// rules of a line as the user types it (accounts from the chart, the balancing amount) live here too.
#include "StoredVoucher.h"
#include "ledger/LedgerStore.h"
#include "ledger/AccountChart.h"
#include "platform/Outcome.h"
#include "shell/LoginContext.h"
#include "store/Database.h"
#include <QDate>
#include <QStringList>
#include <QVector>
#include <optional>

namespace tavrin {

// Columns of the line grid (高级表格1).
enum LineColumn { LineSummary = 1, LineAccount = 2, LineDebit = 3, LineCredit = 4, LineColumnCount = 5 };

// Columns of the auxiliary grid (高级表格2); its headers are also what 科目.凭证显示 names.
enum AuxColumn {
    AuxAccountCode = 1,
    AuxAccountName,
    AuxStockIn,
    AuxStockOut,
    AuxInvoice,
    AuxAssetCode,
    AuxAssetName,
    AuxFlowCode,
    AuxFlowName,
    AuxPrimaryCode,
    AuxPrimaryName,
    AuxSecondaryCode,
    AuxSecondaryName,
    AuxColumnCount
};
QStringList lineHeaders();      // 5 captions, column 0 empty
QStringList auxiliaryHeaders(); // 14 captions, column 0 empty

// One row of the two grids as the window holds it: the visible texts and the auxiliary values.
struct VoucherLine {
    QString summary;
    QString account; // the visible account text (name, or name + "-" + auxiliary name)
    QString debit;   // amount text
    QString credit;
    QVector<QString> aux = QVector<QString>(AuxColumnCount);

    // A row counts as a line when any of the four visible cells holds something.
    bool isFilled() const;
    QString auxText(AuxColumn c) const { return aux.value(c); }
};

struct VoucherDraft {
    int number = 0;
    // The user typed the number (or it names a stored voucher): taken as it is, refused when in use. A number
    // the window only proposed gives way to the next free one at the save.
    bool numberTyped = true;
    QDate date;
    int attachments = 0;
    VoucherKey reverses; // the voucher this one reverses; number 0: none
    QVector<VoucherLine> lines;
};

// The totals as the window shows them, as amount text with two decimals (equal sums give equal text), and
// the 合计 in capitals: the amount when the sides balance, the difference named when they do not.
struct VoucherTotals {
    QString debit;
    QString credit;
    QString capitals;
};
VoucherTotals voucherTotals(const QVector<VoucherLine>& lines);

// The writer as the kernel knows it: the user's number, the set's year and periods.
LedgerUser ledgerUser(const LoginContext& login);

// The typed voucher of the draft, or the refusal for the first line that cannot be read ("第3行...", error
// icon, "错误"): both amounts or neither, no account, an amount the parser refuses, a quantity that is no
// number. Lines that hold nothing are left out; the others keep their grid row for later messages.
struct DraftReading {
    Voucher voucher;
    Outcome refusal = Outcome::success();
    bool ok() const { return refusal.ok; }
};
DraftReading toVoucher(const VoucherDraft& draft);

// toVoucher, then the kernel's read-only check (number, year, codes, balance).
Outcome validateVoucher(const Database& db, const VoucherDraft& draft, int setYear);
Outcome checkMonthOpen(const Database& db, int month, const LoginContext& user, const QString& verb);
// The kernel's writers for a draft; each refuses an unreadable draft first.
Outcome saveNewVoucher(Database& db, const VoucherDraft& draft, const LoginContext& user);
Outcome changeVoucher(Database& db, const VoucherDraft& draft, const LoginContext& user);
Outcome deleteVoucher(Database& db, int number, int month, const LoginContext& user);

// A stored voucher in the form the window shows: amounts and quantities as text, the account as its
// display text.
struct LoadedVoucher {
    bool found = false;
    QDate date;
    int attachments = 0;
    QString preparerName, posterName, auditorName;
    QVector<VoucherLine> lines;
};
LoadedVoucher shownVoucher(const std::optional<StoredVoucher>& stored);
inline LoadedVoucher loadVoucher(const Database& db, int number, int month) {
    return shownVoucher(loadStoredVoucher(db, number, month));
}

// The chart the window holds while it is open (it is modal, so the chart cannot change meanwhile) is the
// ledger's AccountChart: resolving a typed text and filtering the pick list then need no query per keystroke.

// ---- line rules -------------------------------------------------------------------------------------------

// Writes an account into a line: the name as its text, code and name into the auxiliary values. The
// quantities, invoice, asset, cash-flow item and projects stay when the same account is taken again; on
// another account each stays where that account asks for it too (a bank line corrected to another bank
// keeps its cash-flow item) and is cleared where it does not.
// Every way of choosing an account (typing, the pick list, the F3 lookup) goes through here.
void applyAccount(VoucherLine& line, const ChartAccount& account);

// Settles the account of a line from its text. A line that already carries an account its text shows (by
// name, or name + "-" + auxiliary name on a loaded voucher) keeps it, so of two accounts with one name the
// one picked stays; a text that names an account takes it; a text that names none is cleared with its code.
// Returns whether the line changed.
bool resolveLineAccount(VoucherLine& line, const AccountChart& chart);

// The amount that balances the voucher on line `index` when the other lines stay as they are: on the
// debit side when the others hold more credit, on the credit side when they hold more debit; none when
// they already balance.
struct BalancingAmount {
    LineColumn side;
    double amount;
};
std::optional<BalancingAmount> balancingAmount(const QVector<VoucherLine>& lines, int index);

// A line's amount as the form shows it: separators and two decimals, an empty cell for zero.
QString lineAmountText(double stored);

// The date a bookkeeper types into the date box, in the year of `shown`: "1225" and "12-25" (also "12/25",
// "12.25"), "20241225" and "2024-12-25"; when `complete` (Enter), also a lone day "25" in the shown month and
// "125" for 1-25. Invalid for anything else or a day that does not exist.
QDate typedDate(const QString& typed, const QDate& shown, bool complete);

// Name lookups for the auxiliary code inputs (资产, 流量, 项目); a code that matches nothing gives "".
enum class AuxKind { Asset, Flow, Project };
QString auxiliaryName(const Database& db, AuxKind kind, const QString& code);

} // namespace tavrin
