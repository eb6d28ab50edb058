#include "Books.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "store/Dialect.h"

namespace tavrin {

namespace B = BalanceColumn;
namespace A = AccountSummaryColumn;

namespace {
ReportRows balanceTableFrame() {
    using namespace BookColumns;
    return ReportRows({text("序号"), code("科目编码"), text("科目名称"), text("方向"), amount("期初余额", false),
                       amount("借方合计"), amount("贷方合计"), text("方向"), amount("期末余额", false), text("科目类别")});
}

BalanceRequest balanceRequest(const BalanceQuery& q) {
    BalanceRequest r;
    r.fromPeriod = q.fromPeriod;
    r.toPeriod = q.toPeriod;
    return r;
}
} // namespace

ReportRows balanceTable(const QVector<BookAccountRow>& listed, const BalanceSnapshot& snapshot, const BalanceQuery& q) {
    ReportRows rows = balanceTableFrame();
    if (q.fromPeriod > q.toPeriod || listed.isEmpty()) return rows;

    // Each stored code adds its sums to every listed account that is a prefix of it (itself included):
    // codes are short, so this is a handful of look-ups per code, not a scan of the chart per code.
    QHash<QString, int> byCode;
    for (int i = 0; i < listed.size(); ++i) byCode.insert(listed.at(i).code, i);
    QVector<AccountSpan> spans(listed.size());
    const QHash<QString, AccountSpan> stored = spansByAccount(snapshot, q.fromPeriod);
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        const QString& code = it.key();
        for (int len = 1; len <= code.size(); ++len) {
            const auto at = byCode.constFind(code.left(len));
            if (at == byCode.constEnd()) continue;
            AccountSpan& s = spans[*at];
            s.before += it->before;
            s.range += it->range;
            s.moved = s.moved || it->moved;
        }
    }

    // The 合计 row adds the top rows of the list (the first-level accounts, or the typed account) that keep a
    // balance, each balance as debit − credit: a chart in balance nets to 平 at the opening and the closing,
    // and its movement has equal sides. Accounts without a side (memorandum accounts) stay out of it.
    LedgerSums opening, movement;
    rows.reserve(int(listed.size()) + 2);
    for (int i = 0; i < listed.size(); ++i) {
        const BookAccountRow& a = listed.at(i);
        const AccountSpan& s = spans.at(i);
        const int r = rows.addRow(RowKind::Line);
        rows.set(r, B::Index, r + 1);
        rows.set(r, B::Account, a.code);
        rows.set(r, B::AccountName, a.name);
        rows.set(r, B::Category, a.category);
        if (s.moved) {
            rows.set(r, B::Debit, s.range.debit.toStored());
            rows.set(r, B::Credit, s.range.credit.toStored());
        }
        const BalanceSide side = a.side();
        if (side == BalanceSide::None) continue;
        const Money start = s.before.balance(side);
        setLedgerBalance(rows, r, B::OpeningMark, B::Opening, side, start);
        setLedgerBalance(rows, r, B::ClosingMark, B::Closing, side, start + s.range.balance(side));
        bool top = true;
        for (int len = 1; len < a.code.size() && top; ++len) top = !byCode.contains(a.code.left(len));
        if (!top) continue;
        opening += s.before;
        movement += s.range;
    }

    const Money openingNet = opening.balance(BalanceSide::Debit);
    const Money closingNet = openingNet + movement.balance(BalanceSide::Debit);
    const int t = rows.addRow(RowKind::Total);
    rows.set(t, B::AccountName, QStringLiteral("合计"));
    setLedgerBalance(rows, t, B::OpeningMark, B::Opening, BalanceSide::Debit, openingNet);
    rows.set(t, B::Debit, movement.debit.toStored());
    rows.set(t, B::Credit, movement.credit.toStored());
    setLedgerBalance(rows, t, B::ClosingMark, B::Closing, BalanceSide::Debit, closingNet);
    rows.setBackground(t, totalColor());
    // A part of the chart need not balance: the trial is said for the whole chart only.
    if (q.prefix.isEmpty()) {
        auto verdict = [](bool balanced) { return balanced ? QStringLiteral("试算平衡") : QStringLiteral("试算不平衡"); };
        const int v = rows.addRow(RowKind::Total);
        rows.setText(v, B::AccountName, QStringLiteral("试算结果"));
        rows.setText(v, B::Opening, verdict(openingNet.isZero()));
        rows.setText(v, B::Debit, verdict(movement.debit == movement.credit));
        rows.setText(v, B::Closing, verdict(closingNet.isZero()));
        const bool all = openingNet.isZero() && movement.debit == movement.credit && closingNet.isZero();
        rows.setBackground(v, all ? totalColor() : warningColor());
    }
    return rows;
}

ReportRows balanceTable(const Database& db, const BalanceQuery& q) {
    if (q.fromPeriod > q.toPeriod) return balanceTableFrame();
    const QVector<BookAccountRow> listed = loadChart(db, q.prefix.isEmpty() && !q.allLevels ? q.codeLength : 0, q.prefix);
    if (listed.isEmpty()) return balanceTableFrame();
    return balanceTable(listed, readBalances(db, balanceRequest(q)), q);
}

Outcome checkAccountSummary(const AccountSummaryQuery& q) {
    const QString title = QStringLiteral("系统消息");
    if (!q.from.isValid() || !q.to.isValid() || q.from > q.to)
        return Outcome::refusal(QStringLiteral("起始日期不能大于结束日期"), title, Messages::Icon::Warning);
    if (!q.fromNumber.trimmed().isEmpty() && !q.toNumber.trimmed().isEmpty()) {
        bool a = false, b = false;
        q.fromNumber.trimmed().toInt(&a);
        q.toNumber.trimmed().toInt(&b);
        if (!a || !b) return Outcome::refusal(QStringLiteral("凭证号应为数字"), title, Messages::Icon::Warning);
    }
    return Outcome::success();
}

QString BookSql::accountSummary(const Dialect& d, const AccountSummaryQuery& q) {
    const QString key = q.allLevels ? QStringLiteral("科目编码") : d.leftOf(QStringLiteral("科目编码"), q.codeLength);
    QString where = QStringLiteral("入账日期>=? and 入账日期<=?");
    // Within one year the dates fall in a range of months: saying so lets the month index serve the sums.
    if (q.from.year() == q.to.year()) where += QStringLiteral(" and %1>=? and %1<=?").arg(voucherMonth(d));
    if (!q.fromNumber.trimmed().isEmpty() && !q.toNumber.trimmed().isEmpty())
        where += QStringLiteral(" and 凭证编号>=? and 凭证编号<=?");
    return QStringLiteral("select %1, %2, %3 from 凭证 where %4 group by %1 order by %1")
        .arg(key, d.sumOrZero(QStringLiteral("cast(round(借方金额*100) as bigint)")),
             d.sumOrZero(QStringLiteral("cast(round(贷方金额*100) as bigint)")), where);
}

AccountSummarySpan accountSummarySpan(const AccountSummaryQuery& q, int lastClosed) {
    AccountSummarySpan s;
    // Voucher numbers pick single vouchers, which closing rows do not keep; dates of another year are not
    // this set's months.
    const bool numbered = !q.fromNumber.trimmed().isEmpty() && !q.toNumber.trimmed().isEmpty();
    if (numbered || q.year <= 0 || q.from.year() != q.year || q.to.year() != q.year) return s;
    // The whole months inside the dates.
    int first = q.from.day() == 1 ? q.from.month() : q.from.month() + 1;
    int last = q.to.day() == q.to.daysInMonth() ? q.to.month() : q.to.month() - 1;
    last = std::min(last, lastClosed);
    if (first > last) return s;
    s.firstClosed = first;
    s.lastClosed = last;
    return s;
}

namespace {
// The same query over a part of the dates.
AccountSummaryQuery between(const AccountSummaryQuery& q, const QDate& from, const QDate& to) {
    AccountSummaryQuery part = q;
    part.from = from;
    part.to = to;
    return part;
}
qint64 centsOf(const QVariant& v) {
    return v.typeId() == QMetaType::QString ? v.toString().toLongLong() : v.toLongLong();
}
} // namespace

ReportRows accountSummaryFrame() {
    using namespace BookColumns;
    return ReportRows({text("序号"), code("科目编码"), text("科目名称"), amount("借方合计", false), amount("贷方合计", false)});
}

ReportRows accountSummary(const QMap<QString, LedgerSums>& sums, const QHash<QString, BookAccount>& names) {
    ReportRows rows = accountSummaryFrame();
    LedgerSums total;
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
        const int row = rows.addRow(RowKind::Line);
        rows.set(row, A::Index, row + 1);
        rows.set(row, A::Account, it.key());
        rows.set(row, A::AccountName, names.value(it.key()).name);
        rows.set(row, A::Debit, it->debit.toStored());
        rows.set(row, A::Credit, it->credit.toStored());
        total += *it;
    }
    if (!rows.isEmpty()) {
        const int t = rows.addRow(RowKind::Total);
        rows.set(t, A::AccountName, QStringLiteral("合计"));
        rows.set(t, A::Debit, total.debit.toStored());
        rows.set(t, A::Credit, total.credit.toStored());
        rows.setBackground(t, totalColor());
    }
    return rows;
}

ReportRows accountSummary(const Database& db, const AccountSummaryQuery& q) {
    if (!checkAccountSummary(q).ok) return accountSummaryFrame();
    const Dialect& d = db.dialect();
    QMap<QString, LedgerSums> sums;
    // Lines of the dates outside the closed whole months, one grouped read per part.
    auto lines = [&](const AccountSummaryQuery& part) {
        if (part.from > part.to) return;
        Params params{Dialect::dateValue(part.from), Dialect::dateValue(part.to)};
        if (part.from.year() == part.to.year()) params << part.from.month() << part.to.month();
        if (!part.fromNumber.trimmed().isEmpty() && !part.toNumber.trimmed().isEmpty())
            params << part.fromNumber.trimmed().toInt() << part.toNumber.trimmed().toInt();
        db.forEach(BookSql::accountSummary(d, part), params, [&](const QSqlQuery& r) {
            LedgerSums& s = sums[r.value(0).toString()];
            s.debit += Money::fromCents(centsOf(r.value(1)));
            s.credit += Money::fromCents(centsOf(r.value(2)));
            return true;
        });
    };
    const AccountSummarySpan span = accountSummarySpan(q, lastClosedPeriod(db));
    if (!span.any()) {
        lines(q);
    } else {
        // The closed whole months from their closing rows, the dates before and after them from the lines.
        BalanceRequest request;
        request.fromPeriod = span.firstClosed;
        request.toPeriod = span.lastClosed;
        request.accountLength = q.allLevels ? 0 : q.codeLength;
        for (const BalanceRow& r : readBalances(db, request).rows)
            if (r.period >= span.firstClosed) sums[r.account] += r.sums;
        lines(between(q, q.from, QDate(q.year, span.firstClosed, 1).addDays(-1)));
        lines(between(q, QDate(q.year, span.lastClosed, 1).addMonths(1), q.to));
    }
    return accountSummary(sums, NameMaps::load(db, NameMaps::Accounts).accounts);
}

} // namespace tavrin
