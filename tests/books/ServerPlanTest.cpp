// On a database server the heavy month queries of the books and the closing must be answered from the
// month indexes, as they are in a file: the month expression of the queries must be the one the indexes
// are built on, and a set moved onto the server must come with the statistics that make the planner
// choose them. Checked on a small set moved in from a file, with the server's own EXPLAIN.
#include "books/Books.h"
#include "books/JournalReader.h"
#include "ledger/MonthClosing.h"
#include "store/Dialect.h"
#include "store/SetTransfer.h"
#include "support/Fixture.h"
#include "support/StoredLines.h"
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

class ServerPlanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void monthQueriesUseMonthIndex_data();
    void monthQueriesUseMonthIndex();
    void journalBlocksNeedNoSort();

private:
    std::unique_ptr<AccountSetFixture> m_set;
};

namespace {
// Three years' worth of a small office's lines spread over the twelve months of one year: few enough for
// a quick test, enough that reading the whole table for one month would be the wrong plan.
QVector<StoredLine> yearOfLines() {
    QVector<StoredLine> lines;
    for (int i = 0; i < 6000; ++i) {
        StoredLine line(QString::number(1001 + (i * 7) % 60));
        line.inMonth(1 + i % 12).number(1 + i / 48).onDay(1 + (i / 12) % 28);
        if (i % 2) line.credit(i % 997 + 0.25); else line.debit(i % 991 + 0.5);
        if (i % 3 == 0) line.primary(QStringLiteral("P%1").arg(i % 40));
        if (i % 5 == 0) line.cashFlow(QStringLiteral("%1").arg(1 + i % 16, 2, 10, QLatin1Char('0')));
        lines << line;
    }
    return lines;
}

// EXPLAIN takes no bound values: the test's own month numbers are written in.
QString withValues(QString sql, const QVector<int>& values) {
    for (int v : values) sql.replace(sql.indexOf(QLatin1Char('?')), 1, QString::number(v));
    return sql;
}
} // namespace

void ServerPlanTest::initTestCase() {
    m_set = std::make_unique<AccountSetFixture>();
    if (!m_set->onServer()) QSKIP("the server's planner; the file's plans are checked by the closing and book tests");
    // The lines are written to a file set and moved in, as a bookkeeper brings a set onto the server.
    QTemporaryDir dir;
    Database file = Database::create(dir.filePath(QStringLiteral("set.mdb")), Database::Kind::AccountSet);
    insertLines(file, yearOfLines());
    Database& server = m_set->db();
    for (const QString& table : SetTransfer::tablesOf(Database::Kind::AccountSet))
        server.execute(QStringLiteral("delete from %1").arg(table));
    SetTransfer::copyTables(file, server);
}

void ServerPlanTest::monthQueriesUseMonthIndex_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("closing reads the month") << 0;
    QTest::newRow("account balances of one month") << 1;
    QTest::newRow("general ledger of one month") << 2;
    QTest::newRow("journal of one month") << 3;
    QTest::newRow("account summary of one month") << 4;
}

void ServerPlanTest::monthQueriesUseMonthIndex() {
    QFETCH(int, which);
    Database& db = m_set->db();
    const Dialect& d = db.dialect();
    const QString month = d.monthOf(QStringLiteral("入账日期"));
    const AccountSummaryQuery march{QDate(2024, 3, 1), QDate(2024, 3, 31), {}, {}, false, 4};
    QString summary = BookSql::accountSummary(d, march);
    BalanceRequest balances;
    balances.fromPeriod = 3;
    balances.toPeriod = 3;
    BalanceRequest general = balances;
    general.byMonth = true;
    general.accountLength = 4;
    summary.replace(summary.indexOf(QLatin1Char('?')), 1, QStringLiteral("'2024-03-01'"));
    summary.replace(summary.indexOf(QLatin1Char('?')), 1, QStringLiteral("'2024-03-31'"));
    const QString sql = QStringList{
        withValues(Closing::monthPassSql(db), {3}),
        withValues(BalanceSql::openMonths(d, balances), {3, 3}),
        withValues(BalanceSql::openMonths(d, general), {3, 3}),
        withValues(QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码 from 凭证 where %1=? "
                                  "order by 入账日期, 凭证编号")
                       .arg(month),
                   {3}),
        withValues(summary, {3, 3}),
    }.at(which);
    QStringList plan;
    for (const DbRow& r : db.query(QStringLiteral("EXPLAIN ") + sql)) plan << r.text(0);
    const QString text = plan.join(QLatin1Char('\n'));
    // Either month index serves: the planner may read the narrow one and then the month's pages.
    QVERIFY2(text.contains(QStringLiteral("Index")) && text.contains(QStringLiteral("凭证_期间")),
             qPrintable(sql + "\n" + text));
    QVERIFY2(!text.contains(QStringLiteral("Seq Scan on 凭证")), qPrintable(text));
}

// A block of a month's journal, the first one and one after a key, is a range of the index on month, date,
// number and row order: the server never sorts the month for it.
void ServerPlanTest::journalBlocksNeedNoSort() {
    Database& db = m_set->db();
    const Dialect& d = db.dialect();
    const QString condition = QStringLiteral("(%1=?)").arg(d.monthOf(QStringLiteral("入账日期")));
    for (bool afterKey : {false, true}) {
        QString sql = JournalReader::monthBlockSql(d, condition, afterKey, 1000);
        // EXPLAIN takes no bound values: the test's own are written in.
        for (const QString& v : QStringList{"3", "3", "'2024-03-05'", "7", "100"})
            if (sql.contains(QLatin1Char('?'))) sql.replace(sql.indexOf(QLatin1Char('?')), 1, v);
        QStringList plan;
        for (const DbRow& r : db.query(QStringLiteral("EXPLAIN ") + sql)) plan << r.text(0);
        const QString text = plan.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("凭证_期间日期")) && !text.contains(QStringLiteral("Sort")),
                 qPrintable(sql + "\n" + text));
    }
}

QTEST_GUILESS_MAIN(ServerPlanTest)
#include "ServerPlanTest.moc"
