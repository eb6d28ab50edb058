#include "Books.h"
#include "platform/Amount.h"
#include <QMap>
#include <algorithm>

namespace tavrin {

namespace S = SummaryColumn;

QStringList summaryGroupFields(const QString& fieldList) {
    const QStringList named = fieldList.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& f : codeFields())
        if (f != QStringLiteral("科目编码") && named.contains(f)) out << f;
    return out;
}

QStringList nonCodeFields(const QString& fieldList) {
    QStringList out;
    for (const QString& f : fieldList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!codeFields().contains(f) && !out.contains(f)) out << f;
    return out;
}

namespace {
ReportRows summaryFrame() {
    using namespace BookColumns;
    return ReportRows({text("序号"), code("科目编码"), text("科目名称"), code("资产编码"), text("资产名称"),
                       code("主项目编码"), text("主项目名称"), code("次项目编码"), text("次项目名称"), text("方向"),
                       amount("期初余额", false), amount("借方合计"), amount("贷方合计"), text("方向"),
                       amount("期末余额", false), quantity("期初库存", false), quantity("入库合计"), quantity("出库合计"),
                       quantity("期末库存", false)});
}

struct Group {
    QString account;
    QStringList codes; // one per grouping field
    LedgerSums opening, movement;
    bool moved = false;
};
} // namespace

BalanceRequest summaryRequest(const SummaryQuery& q) {
    BalanceRequest r;
    r.fromPeriod = q.fromPeriod;
    r.toPeriod = std::min(q.toPeriod, 12);
    r.groupFields = summaryGroupFields(q.fieldList);
    r.conditionSql = q.condition.sql;
    r.conditionParams = q.condition.params;
    return r;
}

ReportRows summaryTable(const BalanceSnapshot& snapshot, const SummaryQuery& q, const NameMaps& names) {
    ReportRows rows = summaryFrame();
    const QStringList fields = summaryGroupFields(q.fieldList);
    // NULL and the empty text are the same "no code" to a bookkeeper: the snapshot gives both as "".
    QMap<QStringList, Group> groups;
    for (const BalanceRow& r : snapshot.rows) {
        Group& g = groups[QStringList{r.account} + r.codes];
        g.account = r.account;
        g.codes = r.codes;
        if (r.period < q.fromPeriod) {
            g.opening += r.sums;
        } else {
            g.movement += r.sums;
            g.moved = true;
        }
    }
    rows.reserve(int(groups.size()));
    auto writeGroup = [&](const Group& g) {
        const int r = rows.addRow(RowKind::Line);
        rows.set(r, S::Index, r + 1);
        rows.set(r, S::Account, g.account);
        rows.set(r, S::AccountName, names.accountName(g.account));
        for (int i = 0; i < fields.size(); ++i) {
            const QString& f = fields.at(i);
            const QString& c = g.codes.at(i);
            if (f == QStringLiteral("资产编码")) {
                rows.set(r, S::Asset, c);
                rows.set(r, S::AssetName, names.assets.value(c));
            } else if (f == QStringLiteral("主项目编码")) {
                rows.set(r, S::Primary, c);
                rows.set(r, S::PrimaryName, names.projects.value(c));
            } else {
                rows.set(r, S::Secondary, c);
                rows.set(r, S::SecondaryName, names.projects.value(c));
            }
        }
        if (g.moved) {
            rows.set(r, S::Debit, g.movement.debit.toStored());
            rows.set(r, S::Credit, g.movement.credit.toStored());
            rows.set(r, S::StockIn, g.movement.in);
            rows.set(r, S::StockOut, g.movement.out);
        }
        const BalanceSide side = names.sideOf(g.account);
        if (side == BalanceSide::None) return;
        const Money opening = g.opening.balance(side);
        setLedgerBalance(rows, r, S::OpeningMark, S::Opening, side, opening);
        setLedgerBalance(rows, r, S::ClosingMark, S::Closing, side, opening + g.movement.balance(side));
        const double openingStock = round2(g.opening.stock(side));
        rows.set(r, S::OpeningStock, openingStock);
        rows.set(r, S::ClosingStock, round2(openingStock + g.movement.stock(side)));
    };
    // Groups with movement first, then those with an opening alone; each part in code order ("no code" first).
    for (const Group& g : groups)
        if (g.moved) writeGroup(g);
    for (const Group& g : groups)
        if (!g.moved) writeGroup(g);
    return rows;
}

ReportRows summaryTable(const Database& db, const SummaryQuery& q, Progress& progress) {
    if (q.condition.isEmpty()) return summaryFrame();
    progress.setValue(0);
    const BalanceSnapshot snapshot = readBalances(db, summaryRequest(q));
    progress.setValue(80);
    ReportRows rows = summaryTable(snapshot, q, NameMaps::load(db, NameMaps::Accounts | NameMaps::Assets | NameMaps::Projects));
    progress.finish();
    return rows;
}

} // namespace tavrin
