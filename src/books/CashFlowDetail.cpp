/*
 * Builds the cash flow detail report as a list of rows. The first group lists the period's lines
 * on cash-flow accounts that have no flow item although their voucher asks for one, and each of
 * those lines is painted in the warning color. When the query sets itemsToo, one pass reads every
 * line of the period that has an item into a hash keyed by item code. Each flow item, narrowed by
 * the search text when one is given, then gets a header row, its lines and a total row.
 */
#include "Books.h"
#include "ledger/CashFlowRule.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "store/Dialect.h"

namespace tavrin {

namespace F = CashFlowColumn;

namespace {
// The amount of a line row: its debit when it has one, else its credit.
void setLineAmount(ReportRows& rows, int r, double debit, double credit) {
    // A line with both amounts nonzero shows only its debit. With both amounts zero, neither cell
    // is set.
    if (isNonZero(debit))
        rows.set(r, F::Debit, debit);
    else if (isNonZero(credit))
        rows.set(r, F::Credit, credit);
}
} // namespace

ReportRows cashFlowDetail(const Database& db, const CashFlowQuery& q) {
    auto text = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Text}; };
    auto code = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Code}; };
    auto amount = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Amount}; };
    ReportRows rows({text("序号"), code("编码"), text("流量名称"), {QStringLiteral("入账日期"), ColumnKind::Date},
                     text("凭证号"), text("摘要"), amount("借方金额"), amount("贷方金额")});
    const Dialect& d = db.dialect();
    const QString month = voucherMonth(d);

    // Lines on cash accounts that still lack an item they are asked for, each with its account code where
    // the item would be.
    const int head = rows.addRow(RowKind::GroupHeader);
    rows.set(head, F::Name, QStringLiteral("未分配流量"));
    db.forEach(QStringLiteral("select v.科目编码, v.入账日期, v.凭证编号, v.凭证摘要, v.借方金额, v.贷方金额 from 凭证 v "
                              "where %1=? and (v.流量编码 is null or v.流量编码='') and v.科目编码 in "
                              "(select 科目编码 from 科目 where 流量=1) and %3 "
                              "order by v.入账日期, v.凭证编号, v.%2")
                   .arg(voucherMonth(d, QStringLiteral("v")), d.rowOrder(),
                        voucherAsksFlowItemsSql(d, QStringLiteral("v"))),
               {q.period}, [&](const QSqlQuery& r) {
                   const int row = rows.addRow(RowKind::Line);
                   // The number is the row's position plus one, so it counts the group header as
                   // well.
                   rows.set(row, F::Index, row + 1);
                   rows.set(row, F::Name, r.value(0).toString());
                   rows.set(row, F::Date, storedDate(r.value(1)));
                   rows.set(row, F::Number, r.value(2).toString());
                   rows.set(row, F::Summary, r.value(3).toString());
                   setLineAmount(rows, row, r.value(4).toDouble(), r.value(5).toDouble());
                   // Every unassigned line is painted, so the whole group stands out from the item
                   // groups below it.
                   rows.setBackground(row, warningColor());
                   return true;
               });
    // Without itemsToo the report ends after the unassigned group.
    if (!q.itemsToo) return rows;

    // The period's lines with an item, read once and handed to their items.
    struct Line {
        QDate date;
        QString number, summary;
        double debit, credit;
    };
    QHash<QString, QVector<Line>> lines;
    // Comparing with '' also leaves out lines whose item code is null, because a comparison with
    // null is never true in SQL.
    db.forEach(QStringLiteral("select 流量编码, 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额 from 凭证 where %1=? and "
                              "流量编码<>'' order by 入账日期, 凭证编号, %2")
                   .arg(month, d.rowOrder()),
               {q.period}, [&](const QSqlQuery& r) {
                   // Lines are appended in the query's order, so each item's vector stays in date,
                   // number and entry order.
                   lines[r.value(0).toString()].append({storedDate(r.value(1)), r.value(2).toString(),
                                                        r.value(3).toString(), r.value(4).toDouble(),
                                                        r.value(5).toDouble()});
                   return true;
               });
    QString itemSql = QStringLiteral("select 流量编码, 流量名称 from 流量");
    Params itemParams;
    if (!q.search.isEmpty()) {
        itemSql += QStringLiteral(" where %1 or %2").arg(d.containsCondition(QStringLiteral("流量编码")),
                                                        d.containsCondition(QStringLiteral("流量名称")));
        // The same contains pattern fills both placeholders, so an item is kept when either its
        // code or its name matches.
        itemParams << Dialect::containsPattern(q.search) << Dialect::containsPattern(q.search);
    }
    itemSql += QStringLiteral(" order by 流量编码");
    db.forEach(itemSql, itemParams, [&](const QSqlQuery& r) {
        const QString item = r.value(0).toString();
        const int h = rows.addRow(RowKind::GroupHeader);
        rows.set(h, F::Index, h + 1);
        rows.set(h, F::Code, item);
        rows.set(h, F::Name, r.value(1).toString());
        double debit = 0, credit = 0;
        // An item with no lines in the period still gets a header and a zero total. Lines whose
        // item code is not in 流量, or whose item the search filtered out, appear nowhere in this
        // part.
        for (const Line& l : lines.value(item)) {
            const int row = rows.addRow(RowKind::Line);
            rows.set(row, F::Date, l.date);
            rows.set(row, F::Number, l.number);
            rows.set(row, F::Summary, l.summary);
            setLineAmount(rows, row, l.debit, l.credit);
            // This reads back the cell that setLineAmount set, so a line that has both a debit and
            // a credit adds only its debit.
            debit += rows.number(row, F::Debit);
            credit += rows.number(row, F::Credit);
        }
        const int t = rows.addRow(RowKind::Total);
        rows.set(t, F::Code, QStringLiteral("合计"));
        rows.set(t, F::Debit, debit);
        rows.set(t, F::Credit, credit);
        // For example, totals of debit 300 and credit 120 get the warning color, while debit 300
        // and credit 0 get the total color.
        rows.setBackground(t, isNonZero(debit) && isNonZero(credit) ? warningColor() : totalColor());
        return true;
    });
    return rows;
}

} // namespace tavrin
