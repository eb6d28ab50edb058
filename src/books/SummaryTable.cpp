#include "Books.h"
#include "platform/Amount.h"
#include "store/Dialect.h"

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
QString keyListOf(const QStringList& fields) {
    return (QStringList{QStringLiteral("科目编码")} + fields).join(QStringLiteral(", "));
}

QString orderListOf(const Dialect& d, const QStringList& fields) {
    QStringList keys;
    for (const QString& f : QStringList{QStringLiteral("科目编码")} + fields) keys << d.nullsFirst(f);
    return keys.join(QStringLiteral(", "));
}
} // namespace

QString BookSql::summaryMovement(const Dialect& d, const QString& conditionSql, const QStringList& fields) {
    return QStringLiteral("select %1, %2, %3, %4, %5 from 凭证 where (%6) and %7>=? and %7<=? group by %1 order by %8")
        .arg(keyListOf(fields), d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额")),
             d.sumOrZero(QStringLiteral("入库")), d.sumOrZero(QStringLiteral("出库")), conditionSql,
             d.monthOf(QStringLiteral("入账日期")), orderListOf(d, fields));
}

QString BookSql::summaryOpening(const Dialect& d, const QString& conditionSql, const QStringList& fields) {
    return QStringLiteral("select %1, %2, %3, %4, %5 from 结账 where (%6) and 结账期间<? group by %1 order by %7")
        .arg(keyListOf(fields), d.sumOrZero(QStringLiteral("借方合计")), d.sumOrZero(QStringLiteral("贷方合计")),
             d.sumOrZero(QStringLiteral("入库合计")), d.sumOrZero(QStringLiteral("出库合计")), conditionSql,
             orderListOf(d, fields));
}

namespace {
struct Group {
    QString account;
    QStringList codes; // one per grouping field
    LedgerSums opening, movement;
    bool moved = false;
};

ReportRows summaryFrame() {
    auto text = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Text}; };
    auto code = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Code}; };
    auto amount = [](const char* t, bool blank = true) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Amount, blank}; };
    auto qty = [](const char* t, bool blank = true) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Quantity, blank}; };
    return ReportRows({text("序号"), code("科目编码"), text("科目名称"), code("资产编码"), text("资产名称"),
                       code("主项目编码"), text("主项目名称"), code("次项目编码"), text("次项目名称"), text("方向"),
                       amount("期初余额", false), amount("借方合计"), amount("贷方合计"), text("方向"),
                       amount("期末余额", false), qty("期初库存", false), qty("入库合计"), qty("出库合计"),
                       qty("期末库存", false)});
}
} // namespace

ReportRows summaryTable(const Database& db, const SummaryQuery& q, Progress& progress) {
    ReportRows rows = summaryFrame();
    if (q.condition.isEmpty()) return rows;
    const Dialect& d = db.dialect();
    const QStringList fields = summaryGroupFields(q.fieldList);
    progress.setValue(0);

    QVector<Group> groups;
    QHash<QString, int> byKey;
    // NULL and the empty text are the same "no code" to a bookkeeper; both land in one group.
    auto groupOf = [&](const QSqlQuery& r) -> Group& {
        Group g;
        g.account = r.value(0).toString();
        for (int i = 0; i < fields.size(); ++i) g.codes << r.value(1 + i).toString();
        const QString key = g.account + QChar(0x1f) + g.codes.join(QChar(0x1f));
        auto it = byKey.constFind(key);
        if (it != byKey.constEnd()) return groups[*it];
        byKey.insert(key, int(groups.size()));
        groups.append(g);
        return groups.last();
    };
    const int n = int(fields.size());
    auto sumsAt = [n](const QSqlQuery& r) {
        return LedgerSums{r.value(n + 1).toDouble(), r.value(n + 2).toDouble(), r.value(n + 3).toDouble(),
                          r.value(n + 4).toDouble()};
    };

    // First pass: the groups with movement in the range.
    Params moveParams = q.condition.params;
    moveParams << q.fromPeriod << q.toPeriod;
    db.forEach(BookSql::summaryMovement(d, q.condition.sql, fields), moveParams, [&](const QSqlQuery& r) {
                   Group& g = groupOf(r);
                   g.movement += sumsAt(r);
                   g.moved = true;
                   return true;
               });
    progress.setValue(50);
    // Second pass: every group's own closing rows before the range; groups without movement join at the end.
    Params openParams = q.condition.params;
    openParams << q.fromPeriod;
    db.forEach(BookSql::summaryOpening(d, q.condition.sql, fields), openParams, [&](const QSqlQuery& r) {
                   groupOf(r).opening += sumsAt(r);
                   return true;
               });
    progress.setValue(80);

    const NameMaps names = NameMaps::load(db, NameMaps::Accounts | NameMaps::Assets | NameMaps::Projects);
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
            rows.set(r, S::Debit, g.movement.debit);
            rows.set(r, S::Credit, g.movement.credit);
            rows.set(r, S::StockIn, g.movement.in);
            rows.set(r, S::StockOut, g.movement.out);
        }
        const BalanceSide side = names.sideOf(g.account);
        if (side == BalanceSide::None) return;
        const double opening = round2(signedMovement(side, g.opening.debit, g.opening.credit));
        const double openingStock = round2(signedMovement(side, g.opening.in, g.opening.out));
        const double closing = round2(opening + signedMovement(side, g.movement.debit, g.movement.credit));
        const double closingStock = round2(openingStock + signedMovement(side, g.movement.in, g.movement.out));
        rows.setText(r, S::OpeningMark, balanceMark(side, opening));
        rows.set(r, S::Opening, opening);
        rows.setText(r, S::ClosingMark, balanceMark(side, closing));
        rows.set(r, S::Closing, closing);
        rows.set(r, S::OpeningStock, openingStock);
        rows.set(r, S::ClosingStock, closingStock);
    };
    for (const Group& g : groups)
        if (g.moved) writeGroup(g);
    for (const Group& g : groups)
        if (!g.moved) writeGroup(g);
    progress.finish();
    return rows;
}

} // namespace tavrin
