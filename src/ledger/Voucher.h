#pragma once
// Voucher: a typed voucher as the books keep it (number within the month, date, attachments, lines with an
// account, auxiliary codes, Money debit and credit, quantities).
//
// What it guarantees: its totals are exact sums of Money, so balanced() is an exact comparison; a line holds
// amounts only as Money, never as text. It does not know whether its codes exist or its month is open: the
// LedgerStore checks that again inside the write transaction, where nobody can change it meanwhile.
#include "Money.h"
#include <QDate>
#include <QString>
#include <QVector>

namespace tavrin {

// Where a voucher is: its number within the month of its date.
struct VoucherKey {
    int number = 0;
    int month = 0;
    QDate date; // known where the key comes from a query; otherwise the voucher's own date comes with its lines
    bool operator==(const VoucherKey& o) const { return number == o.number && month == o.month; }
};

struct LedgerLine {
    int row = 0; // the line's number as the user sees it (grid row), for messages; 0: its place in the voucher
    QString summary;
    QString accountCode;
    Money debit;
    Money credit;
    double stockIn = 0; // quantities are counts, not money, and stay doubles
    double stockOut = 0;
    QString invoice; // "有", "无" or empty
    QString assetCode;
    QString flowCode;
    QString primaryCode;
    QString secondaryCode;
};

struct Voucher {
    int number = 0;
    QDate date;
    int attachments = 0;
    // The number was typed by the user, not proposed by the program: a proposed number that another machine
    // took meanwhile gives way to the next free one, a typed one is refused as a duplicate.
    bool numberTyped = false;
    // The voucher this one reverses (红字冲销), recorded in the trail of changes; number 0: none.
    VoucherKey reverses;
    QVector<LedgerLine> lines;

    int month() const { return date.month(); }
    Money debitTotal() const;
    Money creditTotal() const;
    bool balanced() const { return debitTotal() == creditTotal(); }
};

} // namespace tavrin
