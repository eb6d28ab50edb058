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

namespace {
// Rows per table, read in the snapshot already taken, for telling progress by rows rather than by tables
// (the voucher lines are nearly all of a set).
QVector<qint64> rowCounts(const Database& db, const QStringList& tables, qint64* total) {
    QVector<qint64> counts;
    *total = 0;
    for (const QString& table : tables) {
        counts << db.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
        *total += counts.last();
    }
    return counts;
}

class RowProgress {
public:
    RowProgress(Progress& progress, qint64 total) : m_progress(progress), m_total(qMax<qint64>(1, total)) {}
    void advance(qint64 rows) {
        m_done += rows;
        const int percent = int(qMin<qint64>(100, m_done * 100 / m_total));
        if (percent != m_shown) m_progress.setValue(m_shown = percent);
    }

private:
    Progress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    int m_shown = -1;
};

void throwIfFailed(const Database& db, const QSqlQuery& q) {
    if (q.lastError().isValid()) throw db.failure(q.lastError());
}
} // namespace

void copyTables(const Database& from, Database& to, Progress& progress) {
    Snapshot snapshot(from);
    const QStringList tables = tablesOf(from.kind());
    qint64 total = 0;
    rowCounts(from, tables, &total);
    RowProgress rowProgress(progress, total);
    progress.setValue(0);
    Transaction tx(to, Transaction::Mode::Immediate);
    qint64 copied = 0;
    for (const QString& table : tables) {
        const QStringList columns = columnsOf(from, table);
        if (to.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong() != 0)
            throw DbError(QStringLiteral("目标账套的表 %1 不是空的，未复制").arg(table));
        // Many rows per statement: one round trip to a server per row would make a large set take minutes.
        const int perStatement = qMax(1, 2000 / int(columns.size()));
        const QString oneRow = QLatin1Char('(') + QStringLiteral("?,").repeated(int(columns.size()) - 1) + QStringLiteral("?)");
        const QString head = QStringLiteral("insert into %1 (%2) values ").arg(table, columns.join(QLatin1Char(',')));
        const auto statementOf = [&](int rows) {
            QStringList tuples;
            for (int i = 0; i < rows; ++i) tuples << oneRow;
            return head + tuples.join(QLatin1Char(','));
        };
        // Every full batch runs the one statement prepared once: preparing it again for each batch doubled
        // the cost of moving a large set onto a server.
        QSqlQuery fullBatch(to.connection());
        bool prepared = false;
        Params pending;
        int rows = 0;
        auto flush = [&] {
            if (rows == 0) return;
            if (rows == perStatement) {
                if (!prepared && !fullBatch.prepare(statementOf(perStatement))) throw to.failure(fullBatch.lastError());
                prepared = true;
                for (int i = 0; i < pending.size(); ++i) fullBatch.bindValue(i, pending.at(i));
                if (!fullBatch.exec()) throw to.failure(fullBatch.lastError());
            } else {
                to.execute(statementOf(rows), pending);
            }
            pending.clear();
            rowProgress.advance(rows);
            rows = 0;
        };
        // Read as it arrives (the writes go to the other connection), so a large set is never held whole.
        QSqlQuery q = from.cursor(selectAll(from, table, columns));
        while (q.next()) {
            ++copied;
            for (int i = 0; i < columns.size(); ++i) pending << q.value(i);
            if (++rows == perStatement) flush();
        }
        throwIfFailed(from, q);
        flush();
    }
    tx.commit();
    // A set of a few hundred rows (a fresh template) is planned well enough without.
    if (copied >= 1000) to.dialect().refreshStatistics(to, tablesOf(to.kind()));
    progress.setValue(100);
}

QStringList differingTables(const Database& a, const Database& b, Progress& progress) {
    Snapshot snapA(a);
    Snapshot snapB(b);
    const QStringList tables = tablesOf(a.kind());
    qint64 total = 0;
    rowCounts(a, tables, &total);
    RowProgress rowProgress(progress, total);
    progress.setValue(0);
    QStringList differing;
    for (const QString& table : tables) {
        const QStringList columns = columnsOf(a, table);
        if (columnsOf(b, table) != columns) {
            differing << table;
            continue;
        }
        QSqlQuery left = a.cursor(selectAll(a, table, columns));
        QSqlQuery right = b.cursor(selectAll(b, table, columns));
        bool same = true;
        qint64 rows = 0;
        for (;;) {
            const bool hasLeft = left.next(), hasRight = right.next();
            if (hasLeft != hasRight) same = false;
            if (!hasLeft || !hasRight) break;
            for (int c = 0; same && c < columns.size(); ++c) same = sameValue(left.value(c), right.value(c));
            if (!same) break;
            if (++rows % 1000 == 0) rowProgress.advance(1000);
        }
        throwIfFailed(a, left);
        throwIfFailed(b, right);
        rowProgress.advance(rows % 1000);
        if (!same) differing << table;
    }
    progress.setValue(100);
    return differing;
}

} // namespace tavrin::SetTransfer
