#pragma once
// Voucher lines written straight into 凭证, one fluent line at a time, for tests that need stored lines in a
// given state rather than the voucher save itself (closing, queries, codes in use):
//   StoredLine("1002").inMonth(3).debit(100).primary("P01")
// An absent code stays NULL, as the voucher save stores it. Lines are audited unless notAudited() says so.
// Vouchers saved through the voucher rules are built with VoucherBuilder.h.
#include "store/Database.h"
#include "store/Dialect.h"
#include <QDate>

namespace tavrin::test {

struct StoredLine {
    explicit StoredLine(QString account) : m_account(std::move(account)) {}
    StoredLine& inMonth(int m) {
        m_month = m;
        return *this;
    }
    StoredLine& number(int n) {
        m_number = n;
        return *this;
    }
    StoredLine& debit(double v) {
        m_debit = v;
        return *this;
    }
    StoredLine& credit(double v) {
        m_credit = v;
        return *this;
    }
    StoredLine& stockIn(double v) {
        m_in = v;
        return *this;
    }
    StoredLine& stockOut(double v) {
        m_out = v;
        return *this;
    }
    StoredLine& asset(const QString& c) {
        m_asset = c;
        return *this;
    }
    StoredLine& primary(const QString& c) {
        m_primary = c;
        return *this;
    }
    StoredLine& secondary(const QString& c) {
        m_secondary = c;
        return *this;
    }
    StoredLine& cashFlow(const QString& c) {
        m_cashFlow = c;
        return *this;
    }
    StoredLine& summary(const QVariant& s) {
        m_summary = s;
        return *this;
    }
    StoredLine& onDay(int day) {
        m_day = day;
        return *this;
    }
    StoredLine& notAudited() {
        m_auditor = QVariant();
        return *this;
    }
    StoredLine& notPosted() {
        m_poster = QVariant();
        m_auditor = QVariant();
        return *this;
    }

    Params params(int year) const {
        return {m_number,
                Dialect::dateValue(QDate(year, m_month, m_day)),
                m_summary,
                m_account,
                m_debit,
                m_credit,
                m_in,
                m_out,
                m_asset,
                m_cashFlow,
                m_primary,
                m_secondary,
                QStringLiteral("001"),
                m_poster,
                m_auditor};
    }

private:
    QString m_account;
    int m_month = 1;
    int m_number = 1;
    int m_day = 15;
    double m_debit = 0, m_credit = 0, m_in = 0, m_out = 0;
    QVariant m_summary = QStringLiteral("摘要");
    QVariant m_asset, m_cashFlow, m_primary, m_secondary;
    QVariant m_poster = QStringLiteral("001");
    QVariant m_auditor = QStringLiteral("001");
};

inline void insertLines(Database& db, const QVector<StoredLine>& lines, int year = 2024) {
    Transaction tx(db);
    for (const StoredLine& l : lines)
        db.execute(QStringLiteral(
                       "insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,入库,出库,"
                       "资产编码,流量编码,主项目编码,次项目编码,制单编号,记账编号,审核编号) "
                       "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   l.params(year));
    tx.commit();
}

} // namespace tavrin::test
