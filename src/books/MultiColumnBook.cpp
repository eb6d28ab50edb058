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
    const int subs = int(data.columns.size());
    QVector<Money> monthColumns(subs), yearColumns(subs);
    DatedBookShape shape;
    shape.openingCaption = QStringLiteral("上期余额");
    shape.onLine = [&](int r, const DayBookLine& l) {
        // The analysed side adds to its column, the other side takes away from it (a refund of an expense).
        const Money analysed = debitColumns ? l.debit - l.credit : l.credit - l.debit;
        const int c = columnOf(data, l.account);
        if (c < 0) return;
        rows.set(r, c, analysed.toStored());
        monthColumns[c - M::FirstSub] += analysed;
    };
    shape.onTotal = [&](int t, RowKind kind) {
        // The month's row comes first, then the year's, which takes the month in.
        if (kind == RowKind::YearTotal)
            for (int k = 0; k < subs; ++k) yearColumns[k] += monthColumns.at(k);
        const QVector<Money>& columns = kind == RowKind::YearTotal ? yearColumns : monthColumns;
        for (int i = 0; i < subs; ++i) rows.set(t, M::FirstSub + i, columns.at(i).toStored());
        if (kind == RowKind::YearTotal) monthColumns.fill(Money());
    };
    appendDatedLines(rows, data, side, shape);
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
