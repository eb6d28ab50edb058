#include "Books.h"
#include "platform/Amount.h"
#include "TypedLines.h"
#include <algorithm>
#include <unordered_map>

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

// One row of the table, typed: the account and the grouped codes as pooled indexes, the sums before the
// range and within it.
struct Group {
    qint32 account = 0;
    qint32 codes[3] = {0, 0, 0}; // one per grouping field, in the order of the fields
    LedgerSums opening, movement;
    bool moved = false;
    BalanceSide side = BalanceSide::None;
};

// The groups as rows, made into cells only when shown, exported or printed.
class SummaryLines final : public RowSource {
public:
    QVector<Group> groups; // in the order shown
    LinePools pools; // its accounts, and the codes of each field's kind
    QVector<int> fieldColumns;   // per grouping field: the code column it fills (its name beside it)

    int rowCount() const override { return int(groups.size()); }

    QVariant value(int row, int column) const override {
        const Group& g = groups.at(row);
        for (int i = 0; i < fieldColumns.size(); ++i) {
            const NamedCodes& pool = fieldColumns.at(i) == S::Asset ? pools.assets : pools.projects;
            if (column == fieldColumns.at(i)) return pool.codes.at(g.codes[i]);
            if (column == fieldColumns.at(i) + 1) return pool.names.at(g.codes[i]);
        }
        switch (column) {
        case S::Index: return QString::number(row + 1);
        case S::Account: return pools.accounts.codes.at(g.account);
        case S::AccountName: return pools.accounts.names.at(g.account);
        case S::Debit: return g.moved ? QVariant(g.movement.debit.toStored()) : QVariant();
        case S::Credit: return g.moved ? QVariant(g.movement.credit.toStored()) : QVariant();
        case S::StockIn: return g.moved ? QVariant(g.movement.in) : QVariant();
        case S::StockOut: return g.moved ? QVariant(g.movement.out) : QVariant();
        default: break;
        }
        if (g.side == BalanceSide::None) return {};
        const Money opening = g.opening.balance(g.side);
        const double openingStock = round2(g.opening.stock(g.side));
        switch (column) {
        case S::OpeningMark: return opening.ledgerText(g.side).mark;
        case S::Opening: return opening.abs().toStored();
        case S::ClosingMark: return (opening + g.movement.balance(g.side)).ledgerText(g.side).mark;
        case S::Closing: return (opening + g.movement.balance(g.side)).abs().toStored();
        case S::OpeningStock: return openingStock;
        case S::ClosingStock: return round2(openingStock + g.movement.stock(g.side));
        default: return {};
        }
    }
};

struct GroupKey {
    qint32 parts[4];
    bool operator==(const GroupKey& o) const { return std::equal(parts, parts + 4, o.parts); }
};
struct GroupKeyHash {
    size_t operator()(const GroupKey& k) const {
        return qHashMulti(0, k.parts[0], k.parts[1], k.parts[2], k.parts[3]);
    }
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

namespace {
// Folds the rows of a balance read into the table's groups as they come, then makes the rows.
class SummaryGrouper {
public:
    explicit SummaryGrouper(const SummaryQuery& q) : m_fields(summaryGroupFields(q.fieldList)), m_from(q.fromPeriod) {
        for (const QString& f : m_fields)
            m_lines->fieldColumns << (f == QStringLiteral("资产编码") ? S::Asset : f == QStringLiteral("主项目编码") ? S::Primary : S::Secondary);
    }

    // NULL and the empty text are the same "no code" to a bookkeeper: the read gives both as "".
    void add(const BalanceRow& r) {
        SummaryLines& t = *m_lines;
        GroupKey key{{t.pools.accounts.codes.add(r.account), 0, 0, 0}};
        for (int i = 0; i < m_fields.size() && i < r.codes.size(); ++i)
            key.parts[i + 1] = poolOf(i).codes.add(r.codes.at(i));
        const auto found = m_index.try_emplace(key, int(m_groups.size()));
        if (found.second) {
            Group g;
            g.account = key.parts[0];
            std::copy(key.parts + 1, key.parts + 4, g.codes);
            m_groups.append(g);
        }
        Group& g = m_groups[found.first->second];
        if (r.period < m_from) {
            g.opening += r.sums;
        } else {
            g.movement += r.sums;
            g.moved = true;
        }
    }

    ReportRows finish(const NameMaps& names) {
        SummaryLines& t = *m_lines;
        t.pools.nameAll(names);
        // Groups with movement first, then those with an opening alone; each part in code order ("no code" first).
        std::sort(m_groups.begin(), m_groups.end(), [&](const Group& a, const Group& b) {
            if (a.moved != b.moved) return a.moved;
            if (a.account != b.account) return t.pools.accounts.codes.at(a.account) < t.pools.accounts.codes.at(b.account);
            for (int i = 0; i < m_fields.size(); ++i)
                if (a.codes[i] != b.codes[i]) return poolOf(i).codes.at(a.codes[i]) < poolOf(i).codes.at(b.codes[i]);
            return false;
        });
        for (Group& g : m_groups) g.side = names.sideOf(t.pools.accounts.codes.at(g.account));
        t.groups = std::move(m_groups);
        return ReportRows(summaryFrame().columns(), std::move(m_lines));
    }

private:
    NamedCodes& poolOf(int field) { return m_lines->fieldColumns.at(field) == S::Asset ? m_lines->pools.assets : m_lines->pools.projects; }

    QStringList m_fields;
    int m_from;
    std::shared_ptr<SummaryLines> m_lines = std::make_shared<SummaryLines>();
    std::unordered_map<GroupKey, int, GroupKeyHash> m_index;
    QVector<Group> m_groups;
};
} // namespace

ReportRows summaryTable(const BalanceSnapshot& snapshot, const SummaryQuery& q, const NameMaps& names) {
    SummaryGrouper groups(q);
    for (const BalanceRow& r : snapshot.rows) groups.add(r);
    return groups.finish(names);
}

ReportRows summaryTable(const Database& db, const SummaryQuery& q, Progress& progress) {
    if (q.condition.isEmpty()) return summaryFrame();
    progress.setValue(0);
    // Folded as read: the closing rows of a table kept apart by project come nearly one per group.
    SummaryGrouper groups(q);
    forEachBalance(db, summaryRequest(q), [&](const BalanceRow& r, bool) { groups.add(r); });
    progress.setValue(80);
    ReportRows rows = groups.finish(NameMaps::load(db, NameMaps::Accounts | NameMaps::Assets | NameMaps::Projects));
    progress.finish();
    return rows;
}

} // namespace tavrin
