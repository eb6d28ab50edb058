#pragma once
// Numbering, validation, saving, loading and deleting of vouchers, apart from the window. A voucher is all
// lines of 凭证 sharing a number and the month of 入账日期.
#include "platform/Outcome.h"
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
    QDate date;
    int attachments = 0;
    QVector<VoucherLine> lines;
};

// The number offered for a new voucher of the period: one more than the highest, 1 for an empty month.
int nextVoucherNumber(const Database& db, int period);
// The highest number of the month, none for a month without vouchers.
std::optional<int> lastVoucherNumber(const Database& db, int month);
std::optional<int> firstVoucherNumber(const Database& db, int month);
// The nearest stored number after / before n in the month, skipping the gaps deletions leave.
std::optional<int> nextStoredNumber(const Database& db, int month, int n);
std::optional<int> previousStoredNumber(const Database& db, int month, int n);

// The text shown in the account column: the account name, followed by "-" and the auxiliary value the
// account's 凭证显示 names. An unknown 凭证显示 shows the name alone rather than an empty cell.
QString voucherDisplayText(const QString& accountName, const QString& display, const QVector<QString>& aux);

// The totals as the window shows them, as amount text (rounded to the cent, so equal sums give equal text).
struct VoucherTotals {
    QString debit;
    QString credit;
};
VoucherTotals voucherTotals(const QVector<VoucherLine>& lines);

// Checks a voucher before it is stored; the first failing line decides the message (error icon, "错误").
// setYear is the account set's year: a date outside it could never be found by its month again.
Outcome validateVoucher(const Database& db, const VoucherDraft& draft, int setYear);

// Stores a new voucher: duplicate test and inserts in one transaction.
Outcome saveNewVoucher(Database& db, const VoucherDraft& draft, const QString& preparer);
// Replaces the stored voucher of the draft's number and month (delete + insert in one transaction). A posted
// or audited voucher is refused; on any failure the old voucher stays as it was.
Outcome changeVoucher(Database& db, const VoucherDraft& draft, const QString& preparer);
// Deletes a voucher; a posted or audited voucher is refused.
Outcome deleteVoucher(Database& db, int number, int month);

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

struct LoadedVoucher {
    bool found = false;
    QDate date;
    int attachments = 0;
    QString preparerName, posterName, auditorName;
    QVector<VoucherLine> lines;
};
// One statement for the lines with their account, auxiliary and user names.
LoadedVoucher loadVoucher(const Database& db, int number, int month);

// An account of the chart, with the flags that decide which auxiliary inputs a line shows.
struct AccountInfo {
    QString code;
    QString name;
    bool flow = false, asset = false, quantity = false, invoice = false, primary = false, secondary = false;
    QString display;
};

// The chart held in memory while the voucher window is open (it is modal, so the chart cannot change
// meanwhile): resolving a typed text and filtering the pick list then need no query per keystroke.
class Chart {
public:
    static Chart load(const Database& db);
    // The account whose code or name equals the text; the first in table order wins when names repeat.
    const AccountInfo* resolve(const QString& text) const;
    const AccountInfo* byCode(const QString& code) const;
    // Accounts whose code or name contains the text (all of them for an empty text), in table order.
    QVector<const AccountInfo*> matching(const QString& text) const;
    const QVector<AccountInfo>& accounts() const { return m_accounts; }

private:
    QVector<AccountInfo> m_accounts;
};

// Name lookups for the auxiliary code inputs (资产, 流量, 项目); a code that matches nothing gives "".
enum class AuxKind { Asset, Flow, Project };
QString auxiliaryName(const Database& db, AuxKind kind, const QString& code);

} // namespace tavrin
