#pragma once
// The trail of changes (操作日志): who did what to which voucher or month, and when.
//
// What it guarantees: a row is written only by the writer of the change it records, inside that change's
// transaction, so a change that fails or is rolled back leaves no row and a stored change always has one.
// The program never changes or deletes a row; the year end copies none into the next year's set.
#include "Money.h"
#include "store/Database.h"
#include <QDateTime>
#include <optional>

namespace tavrin {

namespace LogAction {
inline const QString Create = QStringLiteral("新增");
inline const QString Change = QStringLiteral("修改");
inline const QString Delete = QStringLiteral("删除");
inline const QString Reverse = QStringLiteral("冲销");
inline const QString Close = QStringLiteral("结账");
inline const QString Reopen = QStringLiteral("取消结账");
inline const QString Renumber = QStringLiteral("凭证整理");
inline const QString Option = QStringLiteral("修改选项");
} // namespace LogAction

struct LogEntry {
    QString action;
    int month = 0;  // 0: not about a month
    int number = 0; // 0: not about one voucher
    std::optional<Money> oldDebit, oldCredit; // totals before the change, when there was a voucher
    std::optional<Money> newDebit, newCredit; // totals after it, when there is one
    QString note;
};

// The note of the row that records a reversal of voucher `number` of `month`.
QString reversalNote(int number, int month);

// Writes one row inside the caller's transaction, stamped with the time now.
void writeLog(Database& db, const QString& userNumber, const LogEntry& entry);

// The debit and credit totals of a stored voucher, read exactly (to the cent); zero for a missing one.
std::pair<Money, Money> storedTotals(const Database& db, int number, int month);

// One row per voucher of the month that `condition` picks (a condition on the columns of 凭证, with its
// values after the month), written with one statement: the batch commands log every voucher they touch.
void writeLogPerVoucher(Database& db, const QString& userNumber, const QString& action, int month,
                        const QString& condition, const Params& conditionParams);

// Switches an option of the set (账套选项) and records it, in one transaction; needs the right "审核".
struct Outcome;
Outcome changeOption(Database& db, const QString& userNumber, const QString& option, bool on);

struct LogRow {
    QString time;
    QString userNumber;
    QString userName; // the user of the number now; the number itself when the user was deleted since
    QString action;
    int month = 0;
    int number = 0;
    std::optional<Money> oldDebit, oldCredit, newDebit, newCredit;
    QString note;
};

struct LogFilter {
    int month = 0;       // 0: every month
    QString userNumber;  // empty: everybody
    QString action;      // empty: every action
    QString text;        // contained in the note, the action or the user's name; empty: no filter
};

// The rows that pass the filter, newest first.
QVector<LogRow> readLog(const Database& db, const LogFilter& filter);

} // namespace tavrin
