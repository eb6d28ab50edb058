#pragma once
// Small account sets for the book tests: a chart of our own, voucher lines and closing rows written
// straight into the tables.
#include "store/Database.h"
#include "store/Dialect.h"
#include <QDate>

namespace tavrin::test {

// Replaces the template's chart: "code|name|category" each, cash accounts marked with a trailing "|流量".
inline void setChart(Database& db, const QStringList& accounts) {
    db.execute(QStringLiteral("delete from 科目"));
    for (const QString& a : accounts) {
        const QStringList p = a.split(QLatin1Char('|'));
        db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别,流量) values (?,?,?,?)"),
                   {p.at(0), p.at(1), p.at(2), p.value(3) == QStringLiteral("流量") ? 1 : 0});
    }
}

struct BookLine {
    QDate date;
    int number = 1;
    QString account;
    double debit = 0, credit = 0;
    QVariant primary = QVariant();
    QVariant cashItem = QVariant();
    double in = 0, out = 0;
};

inline void addLines(Database& db, const QVector<BookLine>& lines) {
    Transaction tx(db);
    for (const BookLine& l : lines)
        db.execute(QStringLiteral("insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,入库,出库,主项目编码,"
                                  "流量编码,附件,制单编号,记账编号,审核编号) values (?,?,?,?,?,?,?,?,?,?,0,'001',NULL,'001')"),
                   {l.number, Dialect::dateValue(l.date), QStringLiteral("摘要"), l.account, l.debit, l.credit, l.in,
                    l.out, l.primary, l.cashItem});
    tx.commit();
}

inline void addClosing(Database& db, const QString& account, int period, double debit, double credit,
                       const QVariant& primary = QVariant()) {
    db.execute(QStringLiteral("insert into 结账 (科目编码,主项目编码,借方合计,贷方合计,结账期间) values (?,?,?,?,?)"),
               {account, primary, debit, credit, period});
}

inline QDate day(int month, int d) { return QDate(2024, month, d); }

} // namespace tavrin::test
