/*
 * Builds the detail ledger. It reads each account's sums from before the range out of the balance
 * snapshot, then every line that meets the query's condition in account, date, number and entry
 * order. These lines are held in a typed row source, LedgerLines, that answers cells on demand.
 * readLedger opens each account block with an opening row and merges in accounts that have an
 * opening but no lines. It carries the running balance and stock only when balancesKnown holds.
 * withSubtotals copies such rows into a plain table with month and year totals, while
 * groupCondition and accountPrefixCondition build the conditions a query runs on.
 */
#include "DetailLedger.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "store/Dialect.h"
#include "TypedLines.h"
#include <algorithm>
#include <climits>

namespace tavrin {

namespace C = DetailColumn;

namespace {
// This caption fills the date column of opening rows.
QString opening() { return QStringLiteral("上期余额"); }

// The condition's own SQL, or "1=1" when it has none, so the statement stays whole.
QString conditionSql(const QueryCondition& c) { return c.isEmpty() ? QStringLiteral("1=1") : QStringLiteral("(%1)").arg(c.sql); }

int monthOfRow(const ReportRows& rows, int r) {
    const QVariant v = rows.value(r, C::Date);
    // Opening and total rows hold text in the date column and so give 0, which no real month
    // equals.
    return v.typeId() == QMetaType::QDate ? v.toDate().month() : 0;
}
} // namespace

ReportRows detailLedgerFrame() {
    using namespace BookColumns;
    return ReportRows({text("序号"), date("入账日期"), text("凭证号"), text("摘要"), amount("借方"), amount("贷方"),
                       text("方向"), amount("余额", false), code("科目编码"), text("科目名称"), code("资产编码"),
                       text("资产名称"), code("主项目编码"), text("主项目名称"), code("次项目编码"), text("次项目名称"),
                       text("发票"), quantity("入库"), quantity("出库"), quantity("库存", false)});
}

OpeningByAccount ledgerOpenings(const Database& db, const DetailLedgerQuery& q) {
    OpeningByAccount out;
    BalanceRequest request;
    request.fromPeriod = q.fromPeriod;
    // A to-period one below the from-period reads only what lies before the range.
    request.toPeriod = q.fromPeriod - 1; // nothing of the range itself: its lines are listed
    request.conditionSql = q.condition.sql;
    request.conditionParams = q.condition.params;
    for (const BalanceRow& r : readBalances(db, request).rows) {
        AccountOpening& o = out[r.account];
        o.beforeFrom += r.sums;
        // Rows of period 0 count in the opening before the range but not in the year's sums before
        // it.
        if (r.period > 0) o.yearBeforeFrom += r.sums;
    }
    return out;
}

namespace {
// The ledger as read: each account's opening row and its lines, typed, the running balance and stock kept
// beside each line (in cents and as the quantity shown).
class LedgerLines final : public RowSource {
public:
    struct Line : LineFields {
        RowKind kind = RowKind::Line; // Opening or Line
        bool balanced = false;        // the row shows a balance (the account has a side)
        qint32 index = 0;             // the line's number in the ledger
        qint64 balance = 0;           // cents, signed by the account's side
        double stock = 0;
        BalanceSide side = BalanceSide::None;
    };
    LineBlocks<Line> lines;
    LinePools pools;

    int rowCount() const override { return lines.size(); }
    RowKind kind(int row) const override { return lines.at(row).kind; }

    // The account, mark, balance and stock columns are answered for both row kinds. Besides those,
    // an opening row shows only its caption, and a line maps every other column through the pools.
    QVariant value(int row, int column) const override {
        const Line& l = lines.at(row);
        switch (column) {
        case C::Account: return pools.accounts.codes.at(l.account);
        case C::AccountName: return pools.accounts.names.at(l.account);
        // The balance is kept signed. The column shows its absolute value, for example -12345
        // cents as 123.45, and the mark carries the side.
        case C::Mark: return l.balanced ? QVariant(Money::fromCents(l.balance).ledgerText(l.side).mark) : QVariant();
        case C::Balance: return l.balanced ? QVariant(Money::fromCents(l.balance).abs().toStored()) : QVariant();
        case C::Stock: return l.balanced ? QVariant(l.stock) : QVariant();
        default: break;
        }
        if (l.kind == RowKind::Opening) return column == C::Date ? QVariant(opening()) : QVariant();
        switch (column) {
        case C::Index: return QString::number(l.index);
        case C::Date: return LinePools::dayValue(l.day);
        case C::Number: return pools.texts.at(l.number);
        case C::Summary: return pools.texts.at(l.summary);
        case C::Debit: return l.debit;
        case C::Credit: return l.credit;
        case C::Asset: return pools.assets.codes.at(l.asset);
        case C::AssetName: return pools.assets.names.at(l.asset);
        case C::Primary: return pools.projects.codes.at(l.primary);
        case C::PrimaryName: return pools.projects.names.at(l.primary);
        case C::Secondary: return pools.projects.codes.at(l.secondary);
        case C::SecondaryName: return pools.projects.names.at(l.secondary);
        case C::Invoice: return pools.texts.at(l.invoice);
        case C::StockIn: return l.stockIn;
        case C::StockOut: return l.stockOut;
        default: return {};
        }
    }
};
} // namespace

namespace {
// Reads the lines a ledger lists, ordered by account, date and number, each account block led by its opening
// row (accounts with an opening but no line in the range get their opening row alone), and carries the
// balance and stock from each block's opening when the balances are known.
std::shared_ptr<LedgerLines> readLedger(const Database& db, const DetailLedgerQuery& q, const NameMaps& names,
                                        const OpeningByAccount& openings, Progress& progress) {
    const Dialect& d = db.dialect();
    const QString month = voucherMonth(d);
    // Without known balances, lines keep balanced false and show no balance or stock.
    const bool carry = q.balancesKnown();
    auto out = std::make_shared<LedgerLines>();
    LedgerLines& ledger = *out;
    // A voucher's lines in the order they were entered, on every engine.
    const QString sql =
        QStringLiteral("select %1 from 凭证 where %2 and %3>=? and %3<=? order by 科目编码, 入账日期, 凭证编号, %4")
            .arg(LinePools::lineColumns(), conditionSql(q.condition), month, d.rowOrder());
    Params params = q.condition.params;
    params << q.fromPeriod << q.toPeriod;

    // The running balance of the block being read.
    BalanceSide side = BalanceSide::None;
    Money balance;
    double stock = 0;
    auto openBlock = [&](const QString& account) {
        LedgerLines::Line o;
        o.kind = RowKind::Opening;
        o.account = ledger.pools.accounts.codes.add(account);
        side = names.sideOf(account);
        const LedgerSums before = openings.value(account).beforeFrom;
        balance = before.balance(side);
        // Stock is rounded to two decimals at each step, both here and for every line.
        stock = round2(before.stock(side));
        o.side = side;
        o.balanced = side != BalanceSide::None;
        o.balance = balance.cents();
        o.stock = stock;
        ledger.lines.append(o);
    };

    // Accounts that only have an opening, in code order, led into the stream where their code falls.
    QStringList openingOnly = openings.keys();
    // Sorting lets these accounts merge into the stream, which the SQL orders by account code.
    std::sort(openingOnly.begin(), openingOnly.end());
    int nextOpening = 0;
    auto flushOpeningsBefore = [&](const QString* code) {
        // A null code flushes every remaining opening-only account.
        while (nextOpening < openingOnly.size() && (!code || openingOnly.at(nextOpening) < *code))
            openBlock(openingOnly.at(nextOpening++));
    };

    QString current;
    bool first = true;
    int n = 0;
    db.forEachFast(sql, params, [&](const FastRow& r) {
        const QString account = r.text(5);
        if (first || account != current) {
            flushOpeningsBefore(&account);
            // An account that has both an opening and lines is skipped in the list, since
            // openBlock runs for it just below. Without this step it would get two opening rows.
            if (nextOpening < openingOnly.size() && openingOnly.at(nextOpening) == account) ++nextOpening;
            openBlock(account);
            current = QStringView(account).toString(); // the row's text lives only until the next row
            first = false;
        }
        LedgerLines::Line l;
        static_cast<LineFields&>(l) = ledger.pools.fields(r);
        // n runs across the whole ledger and does not restart for each account.
        l.index = ++n;
        if (carry && side != BalanceSide::None) {
            const LedgerSums sums{Money::fromStored(l.debit), Money::fromStored(l.credit), l.stockIn, l.stockOut};
            balance += sums.balance(side);
            stock = round2(stock + sums.stock(side));
            l.side = side;
            l.balanced = true;
            l.balance = balance.cents();
            l.stock = stock;
        }
        ledger.lines.append(l);
        // Progress is updated every 4096 lines as 10 + n/2000, capped at 95. For example, n =
        // 40960 gives 30, and n = 200704 gives 110, which is shown as 95.
        if (n % 4096 == 0) progress.setValue(std::min(95, 10 + n / 2000));
        return true;
    });
    // Opening-only accounts with codes after the last line's account get their blocks here.
    flushOpeningsBefore(nullptr);
    // Codes are collected during the read, and their names are filled in once afterwards.
    ledger.pools.nameAll(names);
    return out;
}
} // namespace

int copyRow(const ReportRows& from, int row, ReportRows& to) {
    const int r = to.addRow(from.kind(row));
    for (int c = 0; c < from.columnCount(); ++c) {
        const QVariant v = from.value(row, c);
        // Null cells are left unset in the copy.
        if (v.isNull()) continue;
        // A string in a column that is neither text nor code, such as the 上期余额 caption in the date
        // column, is copied with setText.
        if (v.typeId() == QMetaType::QString && from.columns().at(c).kind != ColumnKind::Text &&
            from.columns().at(c).kind != ColumnKind::Code)
            to.setText(r, c, v.toString());
        else
            to.set(r, c, v);
    }
    to.setBackground(r, from.background(row));
    return r;
}

ReportRows withSubtotals(const ReportRows& rows, const OpeningByAccount& openings) {
    // A table that already has month totals is returned unchanged, so applying this twice adds no
    // second set.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.kind(r) == RowKind::MonthTotal) return rows;
    ReportRows out(rows.columns());
    // This leaves room for about one added total per four rows.
    out.reserve(rows.rowCount() + rows.rowCount() / 4);
    LedgerSums month, year;
    auto totalRow = [&](int last, const QString& caption, RowKind kind, const LedgerSums& s) {
        const int t = out.addRow(kind);
        out.setText(t, C::Date, caption);
        out.set(t, C::Debit, s.debit.toStored());
        out.set(t, C::Credit, s.credit.toStored());
        out.set(t, C::StockIn, s.in);
        out.set(t, C::StockOut, s.out);
        // Totals take the account, balance, mark and stock of the month's last line, which is the
        // position at month end.
        out.set(t, C::Account, rows.value(last, C::Account));
        out.set(t, C::Balance, rows.value(last, C::Balance));
        out.setText(t, C::Mark, rows.text(last, C::Mark));
        out.set(t, C::Stock, rows.value(last, C::Stock));
        out.setBackground(t, totalColor());
    };
    for (int r = 0; r < rows.rowCount(); ++r) {
        copyRow(rows, r, out);
        if (rows.kind(r) == RowKind::Opening) {
            month = {};
            // The year sum restarts at each account's opening from its sums before the range.
            year = openings.value(rows.text(r, C::Account)).yearBeforeFrom;
            continue;
        }
        if (rows.kind(r) != RowKind::Line) continue;
        month += LedgerSums{Money::fromStored(rows.number(r, C::Debit)), Money::fromStored(rows.number(r, C::Credit)),
                            rows.number(r, C::StockIn), rows.number(r, C::StockOut)};
        // For example, with account A lines in March, March and April, then account B's opening,
        // totals follow the second March line and the April line. The April line closes its month
        // because the next row is not a line.
        const bool lastOfMonth = r + 1 >= rows.rowCount() || rows.kind(r + 1) != RowKind::Line ||
                                 monthOfRow(rows, r + 1) != monthOfRow(rows, r);
        if (!lastOfMonth) continue;
        year += month;
        totalRow(r, QStringLiteral("本月合计"), RowKind::MonthTotal, month);
        totalRow(r, QStringLiteral("本年累计"), RowKind::YearTotal, year);
        month = {};
    }
    return out;
}

DetailLedger detailLedger(const Database& db, const DetailLedgerQuery& q, Progress& progress) {
    DetailLedger out{detailLedgerFrame(), {}};
    // With no condition nothing is queried, and the frame comes back with empty openings.
    if (q.condition.isEmpty()) return out;
    progress.setValue(0);
    const NameMaps names = NameMaps::load(db, NameMaps::Accounts | NameMaps::Assets | NameMaps::Projects);
    const bool balances = q.balancesKnown();
    if (balances) out.openings = ledgerOpenings(db, q);
    progress.setValue(10);
    // The rows are served from the LedgerLines source rather than copied into the table.
    out.rows = ReportRows(out.rows.columns(), readLedger(db, q, names, out.openings, progress));
    progress.finish();
    return out;
}

QueryCondition groupCondition(const QStringList& groupFields, const QHash<QString, QString>& codes) {
    QueryCondition c;
    QStringList sql, text;
    // Fields are visited in codeFields order. A field with a code becomes an equality test. A
    // grouping field without a code becomes a test for null or empty.
    for (const QString& f : codeFields()) {
        const QString v = codes.value(f);
        if (!v.isEmpty()) {
            sql << f + QStringLiteral("=?");
            // The readable text has the value written in, while the SQL holds only a placeholder
            // bound through params.
            text << f + QStringLiteral("='") + v + QLatin1Char('\'');
            c.params << v;
        } else if (groupFields.contains(f)) {
            sql << QStringLiteral("(%1 is null or %1='')").arg(f);
            text << f + QStringLiteral("为空");
        }
    }
    // With no codes and no matching grouping fields, both the SQL and the text come out empty.
    c.sql = sql.join(QStringLiteral(" and "));
    c.text = text.join(QStringLiteral(" and "));
    return c;
}

QueryCondition accountPrefixCondition(const Dialect& dialect, const QString& prefix) {
    // For a prefix of 1002, the readable form is left(科目编码,4)='1002'. The SQL compares the
    // dialect's leftOf over 4 characters with a placeholder bound to 1002.
    return {QStringLiteral("left(科目编码,%1)='%2'").arg(prefix.size()).arg(prefix),
            dialect.leftOf(QStringLiteral("科目编码"), int(prefix.size())) + QStringLiteral("=?"), {prefix}, {QStringLiteral("科目编码")}};
}

bool DetailLedgerQuery::balancesKnown() const {
    // A query with no fields counts as having known balances.
    for (const QString& f : fields)
        if (!codeFields().contains(f)) return false;
    return true;
}

} // namespace tavrin
