#include "VoucherBrowser.h"
#include "VoucherBook.h"
#include "books/QueryBuilder.h"
#include "store/Dialect.h"
#include <algorithm>

namespace tavrin {

namespace {
// Conditions on the date, its month and the number alone are answered from the index on (month, number,
// date), already in order. Any other field decides the plan itself: its own index, or one pass over the
// table. Offering the month there (or ordering by it) made the planner walk the month index and fetch
// every line from the table, twice the cost of that pass.
bool onlyDateAndNumber(const QString& conditionSql, const QVector<QueryField>& fields) {
    for (const QueryField& f : fields)
        if (f.name != QStringLiteral("入账日期") && f.name != QStringLiteral("凭证编号") &&
            conditionSql.contains(f.name))
            return false;
    return true;
}
} // namespace

QString VoucherBrowser::querySql(const Dialect& dialect, const QString& conditionSql, bool byMonthIndex) {
    // The month form is read in the order of the index on month and number, which its ORDER BY names so
    // the planner walks that index (another month index, on month and date, covers the same columns in an
    // order that would have to be sorted here); the other form is sorted here.
    if (byMonthIndex)
        return QStringLiteral("select distinct %1, 凭证编号, 入账日期 from 凭证 where %2 order by 1, 2")
            .arg(voucherMonth(dialect), conditionSql);
    return QStringLiteral("select distinct 凭证编号, 入账日期 from 凭证 where %1").arg(conditionSql);
}

QVector<VoucherKey> VoucherBrowser::find(const Database& db, const QueryCondition& c,
                                         const std::function<void(int)>& progress) {
    QVector<VoucherKey> found;
    if (c.isEmpty()) return found;
    const bool byMonth = onlyDateAndNumber(c.sql, voucherQueryFields(db));
    const int numberColumn = byMonth ? 1 : 0, dateColumn = numberColumn + 1;
    // A year of one-line vouchers finds a million keys: read without a value object per field.
    db.forEachFast(querySql(db.dialect(), c.sql, byMonth), c.params, [&](const FastRow& row) {
        VoucherKey k;
        k.number = int(row.integer(numberColumn));
        k.date = row.date(dateColumn);
        k.month = byMonth ? int(row.integer(0)) : k.date.month();
        // Lines of one voucher share their date; should an old file hold two dates, the first stands.
        if (found.isEmpty() || !(found.last() == k)) found.append(k);
        if (progress && found.size() % 65536 == 0) progress(int(found.size()));
        return true;
    });
    const auto before = [](const VoucherKey& a, const VoucherKey& b) {
        return a.month != b.month ? a.month < b.month : a.number < b.number;
    };
    if (!std::is_sorted(found.begin(), found.end(), before)) {
        std::stable_sort(found.begin(), found.end(), before);
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    return found;
}

bool VoucherBrowser::startQuery(QVector<VoucherKey> result) {
    if (result.isEmpty()) return false;
    m_result = std::move(result);
    m_position = 0;
    m_inQuery = true;
    return true;
}

void VoucherBrowser::endQuery() {
    m_inQuery = false;
    m_result.clear();
    m_position = 0;
}

std::optional<VoucherKey> VoucherBrowser::current() const {
    if (!m_inQuery || m_result.isEmpty()) return std::nullopt;
    return m_result.at(qBound(0, m_position, int(m_result.size()) - 1));
}

std::optional<VoucherKey> VoucherBrowser::move(Move m, const VoucherKey& shown) {
    if (m_inQuery) {
        if (m_result.isEmpty()) return std::nullopt;
        const int last = int(m_result.size()) - 1;
        switch (m) {
        case Move::First: m_position = 0; break;
        case Move::Previous: m_position = std::max(0, m_position - 1); break;
        case Move::Next: m_position = std::min(last, m_position + 1); break;
        case Move::Last: m_position = last; break;
        }
        return current();
    }
    const int month = shown.month;
    std::optional<int> n;
    switch (m) {
    case Move::First:
        n = firstVoucherNumber(m_db, month).value_or(1);
        break;
    case Move::Previous:
        n = previousStoredNumber(m_db, month, shown.number).value_or(shown.number);
        break;
    case Move::Next:
        n = nextStoredNumber(m_db, month, shown.number).value_or(shown.number);
        break;
    case Move::Last:
        n = lastVoucherNumber(m_db, month);
        break;
    }
    if (!n) return std::nullopt;
    return VoucherKey{*n, month, {}};
}

std::optional<VoucherKey> VoucherBrowser::removeCurrent() {
    if (!m_inQuery || m_result.isEmpty()) return std::nullopt;
    m_result.removeAt(qBound(0, m_position, int(m_result.size()) - 1));
    if (m_position > 0) --m_position;
    return current();
}

} // namespace tavrin
