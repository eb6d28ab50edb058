#include "SetTransfer.h"
#include "Schema.h"
#include <QSqlRecord>

namespace tavrin::SetTransfer {

namespace {

// Columns as the table declares them (the row-order counter of a server table is not one of them).
QStringList columnsOf(const Database& db, const QString& table) {
    QStringList names;
    for (const DbRow& r : db.query(db.dialect().listColumnsSql(), {table})) names << r.text(0);
    if (names.isEmpty()) throw DbError(QStringLiteral("表 %1 不存在").arg(table));
    return names;
}

QString selectAll(const Database& db, const QString& table, const QStringList& columns) {
    return QStringLiteral("select %1 from %2 order by %3").arg(columns.join(QLatin1Char(',')), table, db.dialect().rowOrder());
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (isNumber(a) || isNumber(b)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        return okA && okB && x == y;
    }
    return a.toString() == b.toString();
}

// Reads `db` inside one snapshot: a copy or a comparison never sees half of another user's save.
class Snapshot {
public:
    explicit Snapshot(const Database& db) : m_db(db) { m_db.execute(m_db.dialect().beginRead()); }
    ~Snapshot() {
        try {
            m_db.execute(QStringLiteral("COMMIT"));
        } catch (const DbError&) {
        }
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

private:
    const Database& m_db;
};

} // namespace

QStringList tablesOf(Database::Kind kind) {
    return kind == Database::Kind::Registry ? QStringList{QStringLiteral("账套")} : Schema::accountSetTables();
}

void copyTables(const Database& from, Database& to) {
    Snapshot snapshot(from);
    Transaction tx(to, Transaction::Mode::Immediate);
    qint64 copied = 0;
    for (const QString& table : tablesOf(from.kind())) {
        const QStringList columns = columnsOf(from, table);
        if (to.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong() != 0)
            throw DbError(QStringLiteral("目标账套的表 %1 不是空的，未复制").arg(table));
        // Many rows per statement: one round trip to a server per row would make a large set take minutes.
        const int perStatement = qMax(1, 2000 / int(columns.size()));
        const QString oneRow = QLatin1Char('(') + QStringLiteral("?,").repeated(int(columns.size()) - 1) + QStringLiteral("?)");
        const QString head = QStringLiteral("insert into %1 (%2) values ").arg(table, columns.join(QLatin1Char(',')));
        Params pending;
        int rows = 0;
        auto flush = [&] {
            if (rows == 0) return;
            QStringList tuples;
            for (int i = 0; i < rows; ++i) tuples << oneRow;
            to.execute(head + tuples.join(QLatin1Char(',')), pending);
            pending.clear();
            rows = 0;
        };
        from.forEach(selectAll(from, table, columns), {}, [&](const QSqlQuery& q) {
            ++copied;
            for (int i = 0; i < columns.size(); ++i) pending << q.value(i);
            if (++rows == perStatement) flush();
            return true;
        });
        flush();
    }
    tx.commit();
    // A set of a few hundred rows (a fresh template) is planned well enough without.
    if (copied >= 1000) to.dialect().refreshStatistics(to, tablesOf(to.kind()));
}

QStringList differingTables(const Database& a, const Database& b) {
    Snapshot snapA(a);
    Snapshot snapB(b);
    QStringList differing;
    for (const QString& table : tablesOf(a.kind())) {
        const QStringList columns = columnsOf(a, table);
        if (columnsOf(b, table) != columns) {
            differing << table;
            continue;
        }
        const QVector<DbRow> left = a.query(selectAll(a, table, columns));
        const QVector<DbRow> right = b.query(selectAll(b, table, columns));
        bool same = left.size() == right.size();
        for (int r = 0; same && r < left.size(); ++r)
            for (int c = 0; same && c < columns.size(); ++c) same = sameValue(left[r].value(c), right[r].value(c));
        if (!same) differing << table;
    }
    return differing;
}

} // namespace tavrin::SetTransfer
