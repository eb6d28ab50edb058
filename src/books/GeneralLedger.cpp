/*
 * Builds the general ledger: for each chart account at the chosen code length, an opening-balance
 * row at the from-period, then for each month up to the last one a month-total row and a
 * year-to-date row, each carrying the running balance on the account's own side. The database
 * overload reads the chart and a by-month balance snapshot and passes them to the pure overload.
 * The pure overload first folds every snapshot row into per-account sums, then walks the accounts
 * in chart order to emit rows.
 */
#include "Books.h"
#include <algorithm>
#include <map>

namespace tavrin {

namespace G = GeneralColumn;

namespace {
ReportRows generalFrame() {
    using namespace BookColumns;
    return ReportRows({code("科目编码"), text("科目名称"), text("期间"), text("摘要"), amount("借方"), amount("贷方"),
                       text("方向"), amount("余额", false)});
}

// A year has twelve months: the period after the year end is no month of the ledger.
int lastMonth(int toPeriod) { return std::min(toPeriod, 12); }
} // namespace

ReportRows generalLedger(const QVector<BookAccountRow>& accounts, const BalanceSnapshot& snapshot,
                         const GeneralLedgerQuery& q) {
    ReportRows rows = generalFrame();
    const int to = lastMonth(q.toPeriod);
    // A from-period after the last month gives just the empty frame.
    if (q.fromPeriod > to) return rows;
    struct Sums {
        LedgerSums before, yearBefore;
        std::map<int, LedgerSums> months;
    };
    QHash<QString, Sums> byAccount;
    // Rows before the from-period make the opening; period 0 counts there but not in the
    // year-to-date start. With from-period 4, periods 0 to 3 go to before, 1 to 3 to yearBefore,
    // and 4 onward to months.
    for (const BalanceRow& r : snapshot.rows) {
        Sums& s = byAccount[r.account];
        if (r.period < q.fromPeriod) {
            s.before += r.sums;
            if (r.period > 0) s.yearBefore += r.sums;
        } else {
            s.months[r.period] += r.sums;
        }
    }

    for (const BookAccountRow& a : accounts) {
        // An account with no snapshot rows gets zero sums, so it is still listed with a zero
        // opening and zero months.
        const Sums s = byAccount.value(a.code);
        const BalanceSide side = a.side();
        auto line = [&](RowKind kind, int period, const QString& summary) {
            const int r = rows.addRow(kind);
            rows.set(r, G::Account, a.code);
            rows.set(r, G::AccountName, a.name);
            rows.set(r, G::Period, QString::number(period));
            rows.setText(r, G::Summary, summary);
            return r;
        };
        Money balance = s.before.balance(side);
        setLedgerBalance(rows, line(RowKind::Opening, q.fromPeriod, QStringLiteral("期初余额")), G::Mark, G::Balance,
                         side, balance);
        LedgerSums year = s.yearBefore;
        // A month without sums still gets both rows, with zero amounts and the balance carried
        // unchanged.
        for (int m = q.fromPeriod; m <= to; ++m) {
            const auto it = s.months.find(m);
            const LedgerSums month = it == s.months.end() ? LedgerSums{} : it->second;
            year += month;
            balance += month.balance(side);
            const int mr = line(RowKind::MonthTotal, m, QStringLiteral("本月合计"));
            rows.set(mr, G::Debit, month.debit.toStored());
            rows.set(mr, G::Credit, month.credit.toStored());
            setLedgerBalance(rows, mr, G::Mark, G::Balance, side, balance);
            const int yr = line(RowKind::YearTotal, m, QStringLiteral("本年累计"));
            rows.set(yr, G::Debit, year.debit.toStored());
            rows.set(yr, G::Credit, year.credit.toStored());
            setLedgerBalance(rows, yr, G::Mark, G::Balance, side, balance);
            rows.setBackground(yr, totalColor());
        }
    }
    return rows;
}

ReportRows generalLedger(const Database& db, const GeneralLedgerQuery& q, Progress& progress) {
    // Checked before any read, so an empty range costs no query.
    if (q.fromPeriod > lastMonth(q.toPeriod)) return generalFrame();
    progress.setValue(0);
    const QVector<BookAccountRow> accounts = loadChart(db, q.codeLength);
    BalanceRequest request;
    request.fromPeriod = q.fromPeriod;
    request.toPeriod = lastMonth(q.toPeriod);
    request.byMonth = true;
    request.accountLength = q.codeLength;
    const BalanceSnapshot snapshot = readBalances(db, request);
    // The snapshot read is counted as most of the work; building rows from it is the last step.
    progress.setValue(70);
    ReportRows rows = generalLedger(accounts, snapshot, q);
    progress.finish();
    return rows;
}

} // namespace tavrin
