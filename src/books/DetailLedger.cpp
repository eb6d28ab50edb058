#include "DetailLedger.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "store/Dialect.h"
#include <algorithm>

namespace tavrin {

namespace C = DetailColumn;

namespace {
QString opening() { return QStringLiteral("上期余额"); }

// The condition's own SQL, or "1=1" when it has none, so the statement stays whole.
QString conditionSql(const QueryCondition& c) { return c.isEmpty() ? QStringLiteral("1=1") : QStringLiteral("(%1)").arg(c.sql); }

int monthOfRow(const ReportRows& rows, int r) {
    const QVariant v = rows.value(r, C::Date);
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
    request.toPeriod = q.fromPeriod - 1; // nothing of the range itself: its lines are listed
    request.conditionSql = q.condition.sql;
    request.conditionParams = q.condition.params;
    for (const BalanceRow& r : readBalances(db, request).rows) {
        AccountOpening& o = out[r.account];
        o.beforeFrom += r.sums;
        if (r.period > 0) o.yearBeforeFrom += r.sums;
    }
    return out;
}

void appendOpeningRow(ReportRows& rows, const QString& account, const NameMaps& names, const LedgerSums& sums) {
    const int r = rows.addRow(RowKind::Opening);
    rows.setText(r, C::Date, opening());
    rows.set(r, C::Account, account);
    rows.set(r, C::AccountName, names.accountName(account));
    const BalanceSide side = names.sideOf(account);
    if (side == BalanceSide::None) return;
    setLedgerBalance(rows, r, C::Mark, C::Balance, side, sums.balance(side));
    rows.set(r, C::Stock, round2(sums.stock(side)));
}

void appendLedgerLines(ReportRows& rows, const Database& db, const DetailLedgerQuery& q, const NameMaps& names,
                       const OpeningByAccount& openings, Progress& progress) {
    const Dialect& d = db.dialect();
    const QString month = voucherMonth(d);
    // A voucher's lines in the order they were entered, on every engine.
    const QString sql =
        QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, 主项目编码, 次项目编码, "
                       "发票, 入库, 出库 from 凭证 where %1 and %2>=? and %2<=? order by 科目编码, 入账日期, 凭证编号, %3")
            .arg(conditionSql(q.condition), month, d.rowOrder());
    Params params = q.condition.params;
    params << q.fromPeriod << q.toPeriod;

    // Accounts that only have an opening, in code order, led into the stream where their code falls.
    QStringList openingOnly = openings.keys();
    std::sort(openingOnly.begin(), openingOnly.end());
    int nextOpening = 0;
    auto flushOpeningsBefore = [&](const QString* code) {
        while (nextOpening < openingOnly.size() && (!code || openingOnly.at(nextOpening) < *code)) {
            const QString& a = openingOnly.at(nextOpening++);
            appendOpeningRow(rows, a, names, openings.value(a).beforeFrom);
        }
    };

    QString current;
    bool first = true;
    int n = 0;
    db.forEach(sql, params, [&](const QSqlQuery& r) {
        const QString account = r.value(5).toString();
        if (first || account != current) {
            flushOpeningsBefore(&account);
            if (nextOpening < openingOnly.size() && openingOnly.at(nextOpening) == account) ++nextOpening;
            appendOpeningRow(rows, account, names, openings.value(account).beforeFrom);
            current = account;
            first = false;
        }
        const int row = rows.addRow(RowKind::Line);
        rows.set(row, C::Index, ++n);
        rows.set(row, C::Date, storedDate(r.value(0)));
        rows.set(row, C::Number, r.value(1).toString());
        rows.set(row, C::Summary, r.value(2).toString());
        rows.set(row, C::Debit, r.value(3).toDouble());
        rows.set(row, C::Credit, r.value(4).toDouble());
        rows.set(row, C::Account, account);
        rows.set(row, C::AccountName, names.accountName(account));
        const QString asset = r.value(6).toString(), primary = r.value(7).toString(), secondary = r.value(8).toString();
        rows.set(row, C::Asset, asset);
        rows.set(row, C::AssetName, names.assets.value(asset));
        rows.set(row, C::Primary, primary);
        rows.set(row, C::PrimaryName, names.projects.value(primary));
        rows.set(row, C::Secondary, secondary);
        rows.set(row, C::SecondaryName, names.projects.value(secondary));
        rows.set(row, C::Invoice, r.value(9).toString());
        rows.set(row, C::StockIn, r.value(10).toDouble());
        rows.set(row, C::StockOut, r.value(11).toDouble());
        if (n % 4096 == 0) progress.setValue(std::min(95, 10 + n / 2000));
        return true;
    });
    flushOpeningsBefore(nullptr);
}

void runBalances(ReportRows& rows, const NameMaps& names, const OpeningByAccount& openings) {
    BalanceSide side = BalanceSide::None;
    Money balance;
    double stock = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.kind(r) == RowKind::Opening) {
            const QString account = rows.text(r, C::Account);
            side = names.sideOf(account);
            const LedgerSums before = openings.value(account).beforeFrom;
            balance = before.balance(side);
            stock = round2(before.stock(side));
            continue;
        }
        if (rows.kind(r) != RowKind::Line || side == BalanceSide::None) continue;
        const LedgerSums line{Money::fromStored(rows.number(r, C::Debit)), Money::fromStored(rows.number(r, C::Credit)),
                              rows.number(r, C::StockIn), rows.number(r, C::StockOut)};
        balance += line.balance(side);
        stock = round2(stock + line.stock(side));
        setLedgerBalance(rows, r, C::Mark, C::Balance, side, balance);
        rows.set(r, C::Stock, stock);
    }
}

int copyRow(const ReportRows& from, int row, ReportRows& to) {
    const int r = to.addRow(from.kind(row));
    for (int c = 0; c < from.columnCount(); ++c) {
        const QVariant v = from.value(row, c);
        if (v.isNull()) continue;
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
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.kind(r) == RowKind::MonthTotal) return rows;
    ReportRows out(rows.columns());
    out.reserve(rows.rowCount() + rows.rowCount() / 4);
    LedgerSums month, year;
    auto totalRow = [&](int last, const QString& caption, RowKind kind, const LedgerSums& s) {
        const int t = out.addRow(kind);
        out.setText(t, C::Date, caption);
        out.set(t, C::Debit, s.debit.toStored());
        out.set(t, C::Credit, s.credit.toStored());
        out.set(t, C::StockIn, s.in);
        out.set(t, C::StockOut, s.out);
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
            year = openings.value(rows.text(r, C::Account)).yearBeforeFrom;
            continue;
        }
        if (rows.kind(r) != RowKind::Line) continue;
        month += LedgerSums{Money::fromStored(rows.number(r, C::Debit)), Money::fromStored(rows.number(r, C::Credit)),
                            rows.number(r, C::StockIn), rows.number(r, C::StockOut)};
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
    if (q.condition.isEmpty()) return out;
    progress.setValue(0);
    const NameMaps names = NameMaps::load(db, NameMaps::Accounts | NameMaps::Assets | NameMaps::Projects);
    const bool balances = q.balancesKnown();
    if (balances) out.openings = ledgerOpenings(db, q);
    progress.setValue(10);
    appendLedgerLines(out.rows, db, q, names, out.openings, progress);
    if (balances) runBalances(out.rows, names, out.openings);
    progress.finish();
    return out;
}

QueryCondition groupCondition(const QStringList& groupFields, const QHash<QString, QString>& codes) {
    QueryCondition c;
    QStringList sql, text;
    for (const QString& f : codeFields()) {
        const QString v = codes.value(f);
        if (!v.isEmpty()) {
            sql << f + QStringLiteral("=?");
            text << f + QStringLiteral("='") + v + QLatin1Char('\'');
            c.params << v;
        } else if (groupFields.contains(f)) {
            sql << QStringLiteral("(%1 is null or %1='')").arg(f);
            text << f + QStringLiteral("为空");
        }
    }
    c.sql = sql.join(QStringLiteral(" and "));
    c.text = text.join(QStringLiteral(" and "));
    return c;
}

QueryCondition accountPrefixCondition(const Dialect& dialect, const QString& prefix) {
    return {QStringLiteral("left(科目编码,%1)='%2'").arg(prefix.size()).arg(prefix),
            dialect.leftOf(QStringLiteral("科目编码"), int(prefix.size())) + QStringLiteral("=?"), {prefix}, {QStringLiteral("科目编码")}};
}

bool DetailLedgerQuery::balancesKnown() const {
    for (const QString& f : fields)
        if (!codeFields().contains(f)) return false;
    return true;
}

} // namespace tavrin
