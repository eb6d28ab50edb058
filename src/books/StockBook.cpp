/*
 * Builds the 数量金额账 for one account over a range of periods. stockBook(data) starts from the
 * debit-side balance and stock before the range and writes an opening row. It then writes one row
 * per line, carrying a running amount and quantity, and after the last line of each month a 本月合计
 * and a 本年累计 row. stockAccounts lists the accounts flagged 数量=1. The database overload reads the
 * lines for a query and returns the empty frame when the query cannot give rows.
 */
#include "StockBook.h"
#include "platform/Amount.h"

namespace tavrin {

namespace S = StockColumn;

ReportRows stockBookFrame() {
    using namespace BookColumns;
    return ReportRows({date("日期"), text("凭证号"), text("摘要"), quantity("收入数量"), amount("收入单价"),
                       amount("收入金额"), quantity("发出数量"), amount("发出单价"), amount("发出金额"),
                       quantity("结存数量", false), amount("结存单价"), amount("结存金额", false)});
}

namespace {
// A unit price shown to the cent; none without a quantity.
QVariant priceOf(Money amount, double quantity) {
    // A zero quantity leaves the price blank instead of dividing by it: a stored amount of 5400
    // over quantity 3 gives 1800, over 0 gives nothing.
    if (!isNonZero(quantity)) return QVariant();
    return round2(amount.toStored() / quantity);
}
} // namespace

ReportRows stockBook(const StockBookData& data) {
    ReportRows rows = stockBookFrame();
    // Stock is counted on the debit side: what came in less what went out.
    Money amount = data.opening.before.balance(BalanceSide::Debit);
    double quantity = round2(data.opening.before.stock(BalanceSide::Debit));
    // Captures amount and quantity by reference, so each row gets the running balance as it stands
    // when the row is written.
    auto balance = [&](int r) {
        rows.set(r, S::Quantity, quantity);
        rows.set(r, S::Price, priceOf(amount, quantity));
        rows.set(r, S::Amount, amount.toStored());
    };
    const int o = rows.addRow(RowKind::Opening);
    rows.setText(o, S::Summary, QStringLiteral("上期结存"));
    balance(o);
    // The year total starts from the sums before the range, so 本年累计 includes months before
    // fromPeriod.
    LedgerSums month, year = data.opening.yearBefore;
    auto total = [&](const QString& caption, RowKind kind, const LedgerSums& s) {
        const int t = rows.addRow(kind);
        rows.setText(t, S::Summary, caption);
        rows.set(t, S::InQuantity, s.in);
        rows.set(t, S::InAmount, s.debit.toStored());
        rows.set(t, S::OutQuantity, s.out);
        rows.set(t, S::OutAmount, s.credit.toStored());
        balance(t);
        rows.setBackground(t, totalColor());
    };
    for (int i = 0; i < data.lines.size(); ++i) {
        const DayBookLine& l = data.lines.at(i);
        const LedgerSums sums{l.debit, l.credit, l.in, l.out};
        month += sums;
        amount += sums.balance(BalanceSide::Debit);
        // Rounded at each step so repeated in and out quantities leave no floating tail: 90 + 25 −
        // 10 gives 105.
        quantity = round2(quantity + l.in - l.out);
        const int r = rows.addRow(RowKind::Line);
        rows.set(r, S::Date, l.date);
        rows.set(r, S::Number, l.number);
        rows.set(r, S::Summary, l.summary);
        rows.set(r, S::InQuantity, l.in);
        rows.set(r, S::InPrice, priceOf(l.debit, l.in));
        rows.set(r, S::InAmount, l.debit.toStored());
        rows.set(r, S::OutQuantity, l.out);
        rows.set(r, S::OutPrice, priceOf(l.credit, l.out));
        rows.set(r, S::OutAmount, l.credit.toStored());
        balance(r);
        // A month ends at the last line or where the next line's month differs. Lines of month 1
        // followed by one of month 2 get both total rows after the last month-1 line.
        if (i + 1 == data.lines.size() || data.lines.at(i + 1).date.month() != l.date.month()) {
            // Added before the totals are written, so 本年累计 already contains this month.
            year += month;
            total(QStringLiteral("本月合计"), RowKind::MonthTotal, month);
            total(QStringLiteral("本年累计"), RowKind::YearTotal, year);
            month = {};
        }
    }
    return rows;
}

QVector<BookAccountRow> stockAccounts(const Database& db) {
    QVector<BookAccountRow> out;
    db.forEach(QStringLiteral("select 科目编码, 科目名称, 科目类别 from 科目 where 数量=1 order by 科目编码"), {},
               [&](const QSqlQuery& q) {
                   out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
                   return true;
               });
    return out;
}

ReportRows stockBook(const Database& db, const DayBookQuery& q) {
    // An empty account or a reversed period range gives the column frame with no rows.
    if (q.account.isEmpty() || q.fromPeriod > q.toPeriod) return stockBookFrame();
    StockBookData data;
    // Assigns only the AccountLines base; the account code is set after and the rest of the
    // account row stays default.
    static_cast<AccountLines&>(data) = readAccountLines(db, q.account, q.fromPeriod, q.toPeriod);
    data.account.code = q.account;
    return stockBook(data);
}

} // namespace tavrin
