#include "MultiColumnBook.h"

namespace tavrin {

namespace M = MultiColumn;

namespace {
ReportRows frameFor(const MultiColumnData& data) {
    using namespace BookColumns;
    QVector<ReportColumn> columns = {date("日期"), text("凭证号"), text("摘要"), amount("借方"), amount("贷方"),
                                     text("方向"), amount("余额", false)};
    for (const BookAccountRow& c : data.columns) columns.append({c.name, ColumnKind::Amount, true});
    return ReportRows(columns);
}

// The column of a line's account: the sub-account it is, or is below.
int columnOf(const MultiColumnData& data, const QString& account) {
    for (int i = 0; i < data.columns.size(); ++i)
        if (account.startsWith(data.columns.at(i).code)) return M::FirstSub + i;
    return -1;
}
} // namespace

ReportRows multiColumnBook(const MultiColumnData& data) {
    ReportRows rows = frameFor(data);
    const BalanceSide side = data.account.side();
    // Expense-like accounts are analysed on the debit side, the others on the credit side.
    const bool debitColumns = side != BalanceSide::Credit;
    Money balance = data.opening.before.balance(side);
    const int o = rows.addRow(RowKind::Opening);
    rows.setText(o, M::Summary, QStringLiteral("上期余额"));
    setLedgerBalance(rows, o, M::Mark, M::Balance, side, balance);

    const int subs = int(data.columns.size());
    QVector<Money> monthColumns(subs), yearColumns(subs);
    LedgerSums month, year = data.opening.yearBefore;
    auto total = [&](const QString& caption, RowKind kind, const LedgerSums& s, const QVector<Money>& columns) {
        const int t = rows.addRow(kind);
        rows.setText(t, M::Summary, caption);
        rows.set(t, M::Debit, s.debit.toStored());
        rows.set(t, M::Credit, s.credit.toStored());
        setLedgerBalance(rows, t, M::Mark, M::Balance, side, balance);
        for (int i = 0; i < subs; ++i) rows.set(t, M::FirstSub + i, columns.at(i).toStored());
        rows.setBackground(t, totalColor());
    };
    for (int i = 0; i < data.lines.size(); ++i) {
        const DayBookLine& l = data.lines.at(i);
        const LedgerSums sums{l.debit, l.credit, 0, 0};
        balance += sums.balance(side);
        month += sums;
        const int r = rows.addRow(RowKind::Line);
        rows.set(r, M::Date, l.date);
        rows.set(r, M::Number, l.number);
        rows.set(r, M::Summary, l.summary);
        rows.set(r, M::Debit, l.debit.toStored());
        rows.set(r, M::Credit, l.credit.toStored());
        setLedgerBalance(rows, r, M::Mark, M::Balance, side, balance);
        // The analysed side adds to its column, the other side takes away from it (a refund of an expense).
        const Money analysed = debitColumns ? l.debit - l.credit : l.credit - l.debit;
        const int c = columnOf(data, l.account);
        if (c >= 0) {
            rows.set(r, c, analysed.toStored());
            monthColumns[c - M::FirstSub] += analysed;
        }
        const bool last = i + 1 == data.lines.size();
        if (last || data.lines.at(i + 1).date.month() != l.date.month()) {
            year += month;
            for (int k = 0; k < subs; ++k) yearColumns[k] += monthColumns.at(k);
            total(QStringLiteral("本月合计"), RowKind::MonthTotal, month, monthColumns);
            total(QStringLiteral("本年累计"), RowKind::YearTotal, year, yearColumns);
            month = {};
            monthColumns.fill(Money());
        }
    }
    return rows;
}

QVector<BookAccountRow> multiColumnAccounts(const Database& db) {
    const QVector<BookAccountRow> chart = loadChart(db);
    QVector<BookAccountRow> out;
    // In code order a parent comes right before its first sub-account.
    for (int i = 0; i + 1 < chart.size(); ++i)
        if (chart.at(i + 1).code.startsWith(chart.at(i).code) && chart.at(i + 1).code != chart.at(i).code)
            out.append(chart.at(i));
    return out;
}

MultiColumnData readMultiColumnBook(const Database& db, const MultiColumnQuery& q) {
    MultiColumnData data;
    int subLength = 0;
    for (const BookAccountRow& a : loadChart(db, 0, q.account)) {
        if (a.code == q.account) {
            data.account = a;
            continue;
        }
        // One level below: the shortest codes under the account.
        if (subLength == 0 || a.code.size() < subLength) {
            subLength = int(a.code.size());
            data.columns.clear();
        }
        if (a.code.size() == subLength) data.columns.append(a);
    }
    if (data.account.code.isEmpty()) data.account.code = q.account;
    static_cast<AccountLines&>(data) = readAccountLines(db, q.account, q.fromPeriod, q.toPeriod);
    return data;
}

ReportRows multiColumnBook(const Database& db, const MultiColumnQuery& q) {
    if (q.account.isEmpty() || q.fromPeriod > q.toPeriod) return frameFor({});
    return multiColumnBook(readMultiColumnBook(db, q));
}

} // namespace tavrin
