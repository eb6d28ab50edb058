#pragma once
// Rows of 结账 as comparable text: "account|asset|primary|secondary|debit|credit|in|out|period", a NULL
// code shown as "-" (an empty text stays empty), amounts with two decimals, sorted.
#include "store/Database.h"
#include <QStringList>

namespace tavrin::test {

inline QStringList closingRows(const Database& db, const QString& where = QStringLiteral("结账期间>0")) {
    auto code = [](const DbRow& r, const char* field) {
        const QString f = QString::fromUtf8(field);
        return r.isNull(f) ? QStringLiteral("-") : r.text(f);
    };
    QStringList out;
    for (const DbRow& r : db.query(QStringLiteral("select * from 结账 where ") + where)) {
        QStringList cells{code(r, "科目编码"), code(r, "资产编码"), code(r, "主项目编码"),
                          code(r, "次项目编码")};
        for (const char* f : {"借方合计", "贷方合计", "入库合计", "出库合计"})
            cells << QString::number(r.number(QString::fromUtf8(f)), 'f', 2);
        cells << r.text(QStringLiteral("结账期间"));
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// A row of 结账 with the codes of "account|asset|primary|secondary" (an empty part stored as NULL).
inline void addClosingRow(Database& db, const QString& codes, int period, double debit = 1) {
    const QStringList parts = codes.split(QLatin1Char('|'));
    Params p;
    for (int i = 0; i < 4; ++i) {
        const QString c = parts.value(i);
        p << (c.isEmpty() ? QVariant() : QVariant(c));
    }
    p << debit << period;
    db.execute(QStringLiteral("insert into 结账 (科目编码,资产编码,主项目编码,次项目编码,借方合计,结账期间) "
                              "values (?,?,?,?,?,?)"),
               p);
}

} // namespace tavrin::test
