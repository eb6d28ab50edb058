/*
 * Builds rows of 凭证 for period tests. A VoucherLine holds one line's fields with defaults, and
 * each chainable setter changes one field. params() lays the fields out in the column order of
 * insertLines' insert statement. insertLines writes a whole vector inside one transaction,
 * committed after the last insert.
 */
#pragma once
// Voucher lines written straight into 凭证 for period tests, one fluent line at a time:
//   VoucherLine("1002").inMonth(3).debit(100).primary("P01")
// An absent code stays NULL, as the voucher save stores it; emptyText() stores a zero-length text instead.
#include "store/Database.h"
#include "store/Dialect.h"
#include <QDate>

namespace tavrin::test {

struct VoucherLine {
    explicit VoucherLine(QString account) : m_account(std::move(account)) {}
    VoucherLine& inMonth(int m) {
        m_month = m;
        return *this;
    }
    VoucherLine& number(int n) {
        m_number = n;
        return *this;
    }
    VoucherLine& debit(double v) {
        m_debit = v;
        return *this;
    }
    VoucherLine& credit(double v) {
        m_credit = v;
        return *this;
    }
    VoucherLine& stockIn(double v) {
        m_in = v;
        return *this;
    }
    VoucherLine& stockOut(double v) {
        m_out = v;
        return *this;
    }
    VoucherLine& asset(const QString& c) {
        m_asset = c;
        return *this;
    }
    VoucherLine& primary(const QString& c) {
        m_primary = c;
        return *this;
    }
    VoucherLine& secondary(const QString& c) {
        m_secondary = c;
        return *this;
    }
    VoucherLine& notAudited() {
        m_auditor = QVariant();
        return *this;
    }

    // The order must match the column list in insertLines. After the eleven line fields come the
    // maker, poster and auditor numbers. The first two are always 001; only the auditor can be
    // changed. Each line is dated day 15 of its month in the given year, so inMonth(3) gives day
    // 15 of month 3.
    Params params(int year) const {
        return {m_number,
                Dialect::dateValue(QDate(year, m_month, 15)),
                QStringLiteral("摘要"),
                m_account,
                m_debit,
                m_credit,
                m_in,
                m_out,
                m_asset,
                m_primary,
                m_secondary,
                QStringLiteral("001"),
                QStringLiteral("001"),
                m_auditor};
    }

private:
    QString m_account;
    // Used as a QDate month, so it must lie between 1 and 12 for a valid date.
    int m_month = 1;
    int m_number = 1;
    double m_debit = 0, m_credit = 0, m_in = 0, m_out = 0;
    QVariant m_asset, m_primary, m_secondary;
    // Lines count as audited by 001 unless notAudited() clears this to an invalid QVariant.
    QVariant m_auditor = QStringLiteral("001");
};

inline void insertLines(Database& db, const QVector<VoucherLine>& lines, int year = 2024) {
    // Every line goes in within one transaction, which is committed only after the loop has
    // inserted them all.
    Transaction tx(db);
    for (const VoucherLine& l : lines)
        db.execute(QStringLiteral(
                       "insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,入库,出库,"
                       "资产编码,主项目编码,次项目编码,制单编号,记账编号,审核编号) "
                       "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   l.params(year));
    tx.commit();
}

} // namespace tavrin::test
