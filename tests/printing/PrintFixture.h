/*
 * Writes test vouchers straight into the 凭证 table, one row per printed line, with the columns a
 * printed form reads. Every line of one call shares the voucher number, entry date, attachment
 * count and the preparer, poster and auditor codes, so a multi-line voucher is inserted in one
 * call.
 */
#pragma once
// Vouchers for print tests, written straight into 凭证 with the columns a printed form shows.
#include "store/Database.h"
#include "store/Dialect.h"
#include <QDate>

namespace tavrin::test {

struct PrintedLine {
    QString summary;
    QString account;
    double debit = 0;
    double credit = 0;
    // A null QVariant stores no main project code, which is how the lines below say "no project".
    QVariant mainProject = QVariant();
};

inline void insertVoucher(Database& db, int number, const QDate& date, const QVector<PrintedLine>& lines,
                          int attachments = 0, const QVariant& preparer = QStringLiteral("001"),
                          const QVariant& poster = QVariant(), const QVariant& auditor = QVariant()) {
    // An empty line list inserts nothing; there is no separate voucher header row to write.
    for (const PrintedLine& l : lines)
        db.execute(QStringLiteral("insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,主项目编码,附件,"
                                  "制单编号,记账编号,审核编号) values (?,?,?,?,?,?,?,?,?,?,?)"),
                   {number, Dialect::dateValue(date), l.summary, l.account, l.debit, l.credit, l.mainProject,
                    attachments, preparer, poster, auditor});
}

} // namespace tavrin::test
