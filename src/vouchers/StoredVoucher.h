#pragma once
// A voucher as it is stored, read as typed data: amounts and quantities are numbers, codes are codes, and
// every name comes with the code it belongs to. Nothing here is formatted for a screen or a sheet; the
// window, the print run and the books each make their own text from these values where they show them.
//
// How to read vouchers:
//   - one voucher:   if (auto v = loadStoredVoucher(db, number, month)) { ... v->lines ... }
//   - by condition:  loadStoredVouchers(db, QStringLiteral("科目编码=?"), {code})
//                    (the condition names columns of 凭证 without a table prefix and takes its values as
//                    bound parameters; only the lines it matches are returned)
//   - whole vouchers that have a matching line (printing a query result):
//                    loadStoredVouchers(db, wholeVouchersWhere(db, condition.sql), condition.params)
// Every loader is one statement; names come from joins, never from a query per line.
#include "store/Database.h"
#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace tavrin {

// One row of 凭证 with the names of its codes. An absent code or name is an empty text.
struct StoredLine {
    QString summary; // 凭证摘要
    QString accountCode;
    QString accountName;
    // 科目.凭证显示 of the account: the name of the auxiliary value shown after the account name, e.g.
    // "主项目名称"; empty when the account shows its name alone.
    QString accountDisplay;
    double debit = 0;  // 借方金额
    double credit = 0; // 贷方金额
    double stockIn = 0;  // 入库
    double stockOut = 0; // 出库
    QString invoice;     // 发票: "有", "无" or empty
    QString assetCode, assetName;
    QString flowCode, flowName; // 流量 (cash-flow item)
    QString primaryProjectCode, primaryProjectName;
    QString secondaryProjectCode, secondaryProjectName;

    // The auxiliary value that accountDisplay names (by the header names of the voucher window's hidden
    // grid: "资产名称", "主项目编码", ...); empty when it names nothing.
    QString displayedAuxiliary() const;
    // The account as the voucher shows it: the name, or name + "-" + the displayed auxiliary value.
    QString accountText() const;
};

struct StoredVoucher {
    int number = 0; // 凭证编号, counted within the month
    QDate date;     // 入账日期
    int month() const { return date.month(); }
    int attachments = 0;
    // User numbers as stored and the names of those users; a number whose user was deleted since keeps
    // the number as its name, so a posted voucher never looks unposted. Empty when not set.
    QString preparerNumber, preparerName;
    QString posterNumber, posterName;
    QString auditorNumber, auditorName;
    QVector<StoredLine> lines; // in the order they were entered

    bool isPosted() const { return !posterNumber.isEmpty(); }
    bool isAudited() const { return !auditorNumber.isEmpty(); }
    double debitTotal() const;
    double creditTotal() const;
};

// The voucher of the number in the month; none when no line is stored under them.
std::optional<StoredVoucher> loadStoredVoucher(const Database& db, int number, int month);

// The lines of 凭证 that match the condition, grouped into vouchers ordered by month, then number, then the
// order the lines were entered. An empty condition reads every line.
QVector<StoredVoucher> loadStoredVouchers(const Database& db, const QString& whereSql, const Params& params);

// A condition that matches every line of each voucher that has at least one line matching `whereSql`.
QString wholeVouchersWhere(const Database& db, const QString& whereSql);

} // namespace tavrin
