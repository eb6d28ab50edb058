// The books as data: each stage and each book against small account sets whose figures are worked out by
// hand, and a cross-check of four books against the closing rows on a generated year.
#include "BookLines.h"
#include "books/Books.h"
#include "books/DayBook.h"
#include "books/MultiColumnBook.h"
#include "books/StockBook.h"
#include "books/DetailLedger.h"
#include "books/JournalReader.h"
#include "books/QueryBuilder.h"
#include "ledger/MonthClosing.h"
#include "support/Fixture.h"
#include <QtTest>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;
// Registering the vector type lets QTest use it as a data column; addColumn and QFETCH both need a
// known metatype.
Q_DECLARE_METATYPE(QVector<tavrin::BalanceRow>)

namespace {
// The first member is the condition's text with the code written into it; the second is the same
// test with a ? mark, and the third holds the code bound to that mark.
QueryCondition accountIs(const QString& code) {
    return {QStringLiteral("科目编码='%1'").arg(code), QStringLiteral("科目编码=?"), {code}, {}};
}
// The kinds of a report's rows as letters: O opening, L line, M month total, Y year total, T total, H header.
QString shape(const ReportRows& rows) {
    QString s;
    for (int r = 0; r < rows.rowCount(); ++r) s += QStringLiteral("OLMYTH").at(int(rows.kind(r)));
    return s;
}
// Returns the first matching row, or -1 when no row matches. balanceTableSumsLevels checks for -1
// before it uses the result.
int rowOf(const ReportRows& rows, int column, const QString& text) {
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.text(r, column) == text) return r;
    return -1;
}
const QStringList kChart = {
    QStringLiteral("1001|库存现金|资产|流量"), QStringLiteral("1002|银行存款|资产|流量"),
    QStringLiteral("1122|应收账款|资产"),      QStringLiteral("112201|甲公司|资产"),
    QStringLiteral("112202|乙公司|资产"),      QStringLiteral("2202|应付账款|负债"),
    QStringLiteral("6001|主营业务收入|收入"),  QStringLiteral("9999|备查|其他")};
} // namespace

// Each private slot is one test run by QTEST_MAIN. A slot whose name ends in _data fills the table
// of rows that the slot of the same name without the suffix reads through QFETCH.
class BooksTest : public QObject {
    Q_OBJECT
private slots:
    void balanceMarks_data();
    void balanceMarks();
    void detailLedgerOpeningAndRunningBalance_data();
    void detailLedgerOpeningAndRunningBalance();
    void detailLedgerSubtotalsOncePerMonth();
    void detailLedgerOneBlockPerAccount();
    void emptyConditionGivesEmptyBooks();
    void summaryTableGroupsAndSecondPass();
    void summaryGroupOpeningFromItsOwnRows();
    void summaryRowConditionIsBound();
    void balanceTableSidesAndTrial_data();
    void balanceTableSidesAndTrial();
    void generalLedgerFromSnapshot();
    void dayBookDailyAndMonthlyTotals();
    void multiColumnBookBySubAccount();
    void stockBookQuantitiesAndPrices();
    void balanceTableSumsLevels_data();
    void balanceTableSumsLevels();
    void accountSummaryDatesInclusive_data();
    void accountSummaryDatesInclusive();
    void cashFlowDetailUnassignedAndColours();
    void journalNamesAndBlanks();
    void journalInBlocks_data();
    void journalInBlocks();
    void journalBlocksReadThroughTheIndex();
    void periodRangeRefused();
    void heavyStatementsUseCoveringIndexes();
    void booksAgreeWithClosingRows();

private:
    // One account set for the table-driven cases of the balance table and the account summary: February
    // holds the balance-table lines, March and April the account-summary lines, so neither sees the other's.
    Database& tablesSet();
    // Built on the first call to tablesSet() and kept for the test object's lifetime, so every
    // data row of both table-driven tests reads the same database.
    std::unique_ptr<AccountSetFixture> m_tables;
};

// Worked figures: 112201 opens at debit 100 and 112202 at 50, so parent 1122 opens at 150.
// February adds 80 to 112201, giving 1122 a closing of 230 over periods 1–2. In March 1122 moves
// 10 + 20 = 30 and 6001 is credited 30. The April line of 99 lies outside every date range used.
Database& BooksTest::tablesSet() {
    if (m_tables) return m_tables->db();
    m_tables = std::make_unique<AccountSetFixture>();
    Database& db = m_tables->db();
    setChart(db, kChart);
    // The arguments are account, period, debit, credit, with period 0 as the opening.
    addClosing(db, QStringLiteral("112201"), 0, 100, 0);
    addClosing(db, QStringLiteral("112202"), 0, 50, 0);
    // Lines are date, voucher number, account, debit, credit. February balances 2202 against
    // 112201, and the 5 on 9999 has no counterpart.
    addLines(db, {{day(2, 1), 1, "2202", 0, 80}, {day(2, 1), 1, "112201", 80, 0}, {day(2, 1), 2, "9999", 5, 0},
                  {day(3, 1), 1, "112201", 10, 0}, {day(3, 31), 2, "112202", 20, 0}, {day(3, 31), 2, "6001", 0, 30},
                  {day(4, 1), 3, "112201", 99, 0}});
    return db;
}

// The mark names the side the balance stands on. A positive balance is on the account's own side
// and a negative one on the other side. A value within a small tolerance of zero reads 平, and an
// account with no side gets no mark.
void BooksTest::balanceMarks_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("mark");
    QTest::newRow("debit account, debit balance") << int(BalanceSide::Debit) << 5.0 << QStringLiteral("借");
    QTest::newRow("debit account, overdrawn") << int(BalanceSide::Debit) << -5.0 << QStringLiteral("贷");
    QTest::newRow("credit account, credit balance") << int(BalanceSide::Credit) << 5.0 << QStringLiteral("贷");
    QTest::newRow("credit account, negative") << int(BalanceSide::Credit) << -5.0 << QStringLiteral("借");
    QTest::newRow("nil within tolerance") << int(BalanceSide::Credit) << 0.00000001 << QStringLiteral("平");
    QTest::newRow("no side") << int(BalanceSide::None) << 5.0 << QString();
}

void BooksTest::balanceMarks() {
    QFETCH(int, side);
    QFETCH(double, balance);
    QFETCH(QString, mark);
    // The side travels as an int so the data table needs no registered enum type; it is cast back
    // here.
    QCOMPARE(balanceMark(BalanceSide(side), balance), mark);
}

void BooksTest::detailLedgerOpeningAndRunningBalance_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("balances"); // opening, then after each line
    QTest::addColumn<QStringList>("marks");
    // Opening debit 100; +50 then −30: a debit account carries 150, 120.
    QTest::newRow("asset") << QStringLiteral("1001") << QStringList{"100.00", "150.00", "120.00"}
                           << QStringList{"借", "借", "借"};
    // Opening credit 50, a credit of 100 and a debit of 200: 150, then overdrawn to the debit side, where
    // the ledger shows 借 50.00, not 贷 -50.00.
    QTest::newRow("liability") << QStringLiteral("2202") << QStringList{"50.00", "150.00", "50.00"}
                               << QStringList{"贷", "贷", "借"};
}

// Each data row builds its own fixture. 1001 opens at debit 100 and 2202 at credit 50, and each
// account has its own two March lines.
void BooksTest::detailLedgerOpeningAndRunningBalance() {
    QFETCH(QString, account);
    QFETCH(QStringList, balances);
    QFETCH(QStringList, marks);
    AccountSetFixture f;
    setChart(f.db(), kChart);
    addClosing(f.db(), QStringLiteral("1001"), 0, 100, 0);
    addClosing(f.db(), QStringLiteral("2202"), 0, 0, 50);
    addLines(f.db(), {{day(3, 2), 1, "1001", 50, 0}, {day(3, 9), 2, "1001", 0, 30},
                      {day(3, 2), 1, "2202", 0, 100}, {day(3, 9), 2, "2202", 200, 0}});
    // The condition admits a single account, so the other account's lines and opening never reach
    // the rows. Periods 1 to 3 cover both March dates.
    const DetailLedger book = detailLedger(f.db(), {accountIs(account), 1, 3, {QStringLiteral("科目编码")}});
    const ReportRows& rows = book.rows;
    // One opening row, then the account's two lines, with no totals; subtotals come only from
    // withSubtotals.
    QCOMPARE(shape(rows), QStringLiteral("OLL"));
    QCOMPARE(rows.text(0, DetailColumn::Date), QStringLiteral("上期余额"));
    for (int r = 0; r < 3; ++r) {
        // Balances are compared as two-decimal text, so 150 and 150.00 agree and any stray
        // fraction would show.
        QCOMPARE(QString::number(rows.number(r, DetailColumn::Balance), 'f', 2), balances.at(r));
        QCOMPARE(rows.text(r, DetailColumn::Mark), marks.at(r));
    }
    // A zero amount leaves its cell empty, and the balance reads it as 0.
    QVERIFY(rows.text(1, DetailColumn::Debit).isEmpty() != rows.text(1, DetailColumn::Credit).isEmpty());
    QCOMPARE(rows.text(1, DetailColumn::Date), QStringLiteral("2024-03-02"));
    // Chart index 0 is 1001 and index 5 is 2202; section 1 of the entry is the account name.
    QCOMPARE(rows.text(1, DetailColumn::AccountName), kChart.at(account == "1001" ? 0 : 5).section('|', 1, 1));
}

// Months 3 and 4 are shown. Periods 0–2 are already closed, so they feed the opening and the
// year-to-date figures but add no line rows.
void BooksTest::detailLedgerSubtotalsOncePerMonth() {
    AccountSetFixture f;
    setChart(f.db(), kChart);
    addClosing(f.db(), QStringLiteral("1001"), 0, 1000, 0); // opening: not part of the year's movement
    // Period 1 closes with a debit of 10 and a credit of 1; period 2 with 20 and 2.
    addClosing(f.db(), QStringLiteral("1001"), 1, 10, 1);
    addClosing(f.db(), QStringLiteral("1001"), 2, 20, 2);
    addLines(f.db(), {{day(3, 2), 1, "1001", 5, 0, {}, {}, 2, 0},
                      {day(3, 20), 4, "1001", 0, 3},
                      {day(4, 1), 1, "1001", 7, 0}});
    // withSubtotals takes the plain rows plus the openings the ledger returned beside them, which
    // are needed for the year-to-date rows.
    const DetailLedger book = detailLedger(f.db(), {accountIs(QStringLiteral("1001")), 3, 4, {}});
    const ReportRows totals = withSubtotals(book.rows, book.openings);
    QCOMPARE(shape(totals), QStringLiteral("OLLMYLMY"));
    QCOMPARE(totals.text(3, DetailColumn::Date), QStringLiteral("本月合计"));
    QCOMPARE(totals.number(3, DetailColumn::Debit), 5.0);
    QCOMPARE(totals.number(3, DetailColumn::Credit), 3.0);
    QCOMPARE(totals.number(3, DetailColumn::StockIn), 2.0);
    // The month total carries the balance after the month's last line: 1000 + 9 + 18 = 1027, then
    // + 5 − 3 = 1029.
    QCOMPARE(totals.number(3, DetailColumn::Balance), totals.number(2, DetailColumn::Balance));
    // Year to date: the closed months 1 and 2 (not the opening) plus each month so far.
    QCOMPARE(totals.number(4, DetailColumn::Debit), 35.0);
    QCOMPARE(totals.number(7, DetailColumn::Debit), 42.0);
    QCOMPARE(totals.number(7, DetailColumn::Credit), 6.0);
    // Opening 1000 + 10 − 1 + 20 − 2, then +5 −3 +7.
    QCOMPARE(totals.number(7, DetailColumn::Balance), 1036.0);
    QCOMPARE(totals.background(3), QColor(128, 224, 0));
    // Pressing 小计 again changes nothing.
    QCOMPARE(shape(withSubtotals(totals, book.openings)), shape(totals));
}

// Lines are added out of code order, with 112202 first, yet the ledger shows the accounts by code.
// 1122 has neither an opening nor lines, so it gets no block.
void BooksTest::detailLedgerOneBlockPerAccount() {
    AccountSetFixture f;
    setChart(f.db(), kChart);
    addClosing(f.db(), QStringLiteral("112201"), 0, 100, 0);
    addClosing(f.db(), QStringLiteral("112202"), 0, 40, 0);
    addLines(f.db(), {{day(1, 5), 1, "112202", 10, 0}, {day(1, 3), 2, "112201", 0, 30}});
    // The second text selects the first four characters of the code; the prefix is bound as a
    // value rather than written into the SQL.
    const QueryCondition under{QStringLiteral("left(科目编码,4)='1122'"), QStringLiteral("substr(科目编码,1,4)=?"), {"1122"}, {}};
    const ReportRows rows = detailLedger(f.db(), {under, 1, 1, {QStringLiteral("科目编码")}}).rows;
    QCOMPARE(shape(rows), QStringLiteral("OLOL"));
    QCOMPARE(rows.text(0, DetailColumn::Account), QStringLiteral("112201"));
    // 112201: opening 100 less a credit of 30 is 70. 112202: 40 plus 10 is 50.
    QCOMPARE(rows.number(1, DetailColumn::Balance), 70.0);
    QCOMPARE(rows.text(2, DetailColumn::Account), QStringLiteral("112202"));
    QCOMPARE(rows.number(3, DetailColumn::Balance), 50.0);
}

// The database does hold a line, so the empty results come from the default condition, not from
// missing data.
void BooksTest::emptyConditionGivesEmptyBooks() {
    AccountSetFixture f;
    addLines(f.db(), {{day(1, 5), 1, "1001", 10, 0}});
    QVERIFY(detailLedger(f.db(), {}).rows.isEmpty());
    QVERIFY(summaryTable(f.db(), {}).isEmpty());
    QVERIFY(journal(f.db(), {}).isEmpty());
    // An empty ledger still keeps its full set of columns, so a view built on it still has its
    // headers.
    QCOMPARE(detailLedger(f.db(), {}).rows.columnCount(), int(DetailColumn::Count));
}

void BooksTest::summaryTableGroupsAndSecondPass() {
    AccountSetFixture f;
    setChart(f.db(), kChart);
    // 1002 has an opening but no line in period 2, so it forms a group only through the opening.
    addClosing(f.db(), QStringLiteral("1002"), 0, 500, 0); // opening only
    addLines(f.db(), {{day(2, 1), 1, "6001", 0, 300}, {day(2, 3), 2, "1001", 80, 0}, {day(2, 4), 3, "1001", 20, 5}});
    // Every code starting with a digit sorts above '0', so this condition admits all accounts.
    const QueryCondition any{QStringLiteral("科目编码>'0'"), QStringLiteral("科目编码>?"), {QStringLiteral("0")}, {}};
    const ReportRows rows = summaryTable(f.db(), {any, QStringLiteral("科目编码"), 2, 2});
    QCOMPARE(rows.rowCount(), 3);
    const int cash = rowOf(rows, SummaryColumn::Account, "1001"), bank = rowOf(rows, SummaryColumn::Account, "1002"),
              income = rowOf(rows, SummaryColumn::Account, "6001");
    // The debits of 1001 are 80 + 20 = 100. Less the credit of 5, it closes at 95 with no opening.
    QCOMPARE(rows.number(cash, SummaryColumn::Debit), 100.0);
    QCOMPARE(rows.number(cash, SummaryColumn::Closing), 95.0);
    // Groups with movement come first; the opening-only group follows, its closing equal to its opening.
    QCOMPARE(bank, 2);
    QCOMPARE(rows.number(bank, SummaryColumn::Opening), 500.0);
    QCOMPARE(rows.number(bank, SummaryColumn::Closing), 500.0);
    QVERIFY(rows.text(bank, SummaryColumn::Debit).isEmpty());
    // 6001's credit of 300 closes at 300 on the credit side, marked 贷.
    QCOMPARE(rows.number(income, SummaryColumn::Closing), 300.0);
    QCOMPARE(rows.text(income, SummaryColumn::ClosingMark), QStringLiteral("贷"));
}

void BooksTest::summaryGroupOpeningFromItsOwnRows() {
    // A group without a project must not take the project group's opening (and the other way round).
    AccountSetFixture f;
    setChart(f.db(), kChart);
    f.db().execute(QStringLiteral("insert into 项目 (项目编码,项目名称) values ('P1','一号工程')"));
    // The sixth argument is the project. 1122 opens at 200 under P1 and at 70 with no project.
    addClosing(f.db(), QStringLiteral("1122"), 0, 200, 0, QStringLiteral("P1"));
    addClosing(f.db(), QStringLiteral("1122"), 0, 70, 0);
    addLines(f.db(), {{day(1, 1), 1, "1122", 10, 0, QStringLiteral("P1")}, {day(1, 2), 2, "1122", 1, 0}});
    const QueryCondition c = accountIs(QStringLiteral("1122"));
    // The grouping lists the account field and then the project field twice; the two groups are P1
    // and no project.
    const ReportRows rows = summaryTable(f.db(), {c, QStringLiteral("科目编码,主项目编码,主项目编码"), 1, 1});
    QCOMPARE(rows.rowCount(), 2);
    const int p1 = rowOf(rows, SummaryColumn::Primary, "P1");
    // Fault: the server sorted the lines without a project last, the file set first.
    QCOMPARE(p1, 1);
    const int none = 0;
    QCOMPARE(rows.text(p1, SummaryColumn::PrimaryName), QStringLiteral("一号工程"));
    // P1: 200 + 10 = 210. No project: 70 + 1 = 71. Each opening comes from the closing rows of its
    // own group.
    QCOMPARE(rows.number(p1, SummaryColumn::Opening), 200.0);
    QCOMPARE(rows.number(p1, SummaryColumn::Closing), 210.0);
    QCOMPARE(rows.number(none, SummaryColumn::Opening), 70.0);
    QCOMPARE(rows.number(none, SummaryColumn::Closing), 71.0);
}

void BooksTest::summaryRowConditionIsBound() {
    AccountSetFixture f;
    setChart(f.db(), kChart);
    addLines(f.db(), {{day(1, 1), 1, "1122", 10, 0, QStringLiteral("P'1")}, {day(1, 2), 2, "1122", 1, 0}});
    const QStringList fields{QStringLiteral("科目编码"), QStringLiteral("主项目编码")};
    // A code with a quote is a value like any other; an empty grouped code means "no project".
    QueryCondition c = groupCondition(fields, {{QStringLiteral("科目编码"), "1122"}, {QStringLiteral("主项目编码"), "P'1"}});
    QCOMPARE(c.params, Params({QStringLiteral("1122"), QStringLiteral("P'1")}));
    // Two rows are the opening and the single P'1 line; the line with no project is left out.
    QCOMPARE(detailLedger(f.db(), {c, 1, 1, fields}).rows.rowCount(), 2);
    c = groupCondition(fields, {{QStringLiteral("科目编码"), "1122"}});
    // Dropping the project from the grouped values selects only the line without a project: the
    // debit of 1 on 2 January.
    const ReportRows rows = detailLedger(f.db(), {c, 1, 1, fields}).rows;
    QCOMPARE(shape(rows), QStringLiteral("OL"));
    QCOMPARE(rows.number(1, DetailColumn::Debit), 1.0);
}

namespace {
// Builds one snapshot row, holding one account's debit and credit sums for one period.
BalanceRow snapshotRow(const char* account, int period, double debit, double credit) {
    BalanceRow r;
    r.account = QString::fromUtf8(account);
    r.period = period;
    r.sums.debit = Money::fromStored(debit);
    r.sums.credit = Money::fromStored(credit);
    return r;
}
// "mark amount" of a balance cell pair, as the user reads it.
QString shown(const ReportRows& rows, int r, int markColumn, int amountColumn) {
    return (rows.text(r, markColumn) + QLatin1Char(' ') + rows.text(r, amountColumn)).trimmed();
}
// These are the accounts the snapshot table lists, in this order. 1122 appears with its child
// 112201, and 1002, 112202 and 6001 are absent.
const QVector<BookAccountRow> kListed = {{"1001", "库存现金", "资产"},  {"1122", "应收账款", "资产"},
                                       {"112201", "甲公司", "资产"}, {"2202", "应付账款", "负债"},
                                       {"9999", "备查", "其他"}};
} // namespace

void BooksTest::balanceTableSidesAndTrial_data() {
    QTest::addColumn<QVector<BalanceRow>>("snapshot"); // folded at period 2: 0 opening, 1 before, 2 range
    QTest::addColumn<QStringList>("balances");         // code: opening | closing
    QTest::addColumn<QStringList>("trial");            // opening, movement, closing
    // Cash overdrawn to the credit side and a payable run into the debit side: each shows the side it
    // stands on and the amount without sign.
    QTest::newRow("balanced, sides turned")
        << QVector<BalanceRow>{snapshotRow("1001", 0, 100, 0), snapshotRow("2202", 0, 0, 100),
                               snapshotRow("1001", 2, 0, 150), snapshotRow("2202", 2, 150, 0),
                               snapshotRow("112201", 1, 30, 0), snapshotRow("2202", 1, 0, 30),
                               snapshotRow("9999", 2, 5, 0)}
        << QStringList{"1001: 借 100.00 | 贷 50.00", "1122: 借 30.00 | 借 30.00", "112201: 借 30.00 | 借 30.00",
                       "2202: 贷 130.00 | 借 20.00", "9999:  | ", "合计: 平 0.00 | 平 0.00"}
        << QStringList{"试算平衡", "试算平衡", "试算平衡"};
    // An opening typed on one side only: the opening and the closing say so, the movement balances.
    QTest::newRow("one-sided opening")
        << QVector<BalanceRow>{snapshotRow("1001", 0, 1044647069.94, 0), snapshotRow("2202", 0, 0, 1044647069.93),
                               snapshotRow("1001", 2, 0.01, 0), snapshotRow("2202", 2, 0, 0.01)}
        << QStringList{"1001: 借 1,044,647,069.94 | 借 1,044,647,069.95", "1122: 平 0.00 | 平 0.00",
                       "112201: 平 0.00 | 平 0.00", "2202: 贷 1,044,647,069.93 | 贷 1,044,647,069.94",
                       "9999:  | ", "合计: 借 0.01 | 借 0.01"}
        << QStringList{"试算不平衡", "试算平衡", "试算不平衡"};
}

void BooksTest::balanceTableSidesAndTrial() {
    QFETCH(QVector<BalanceRow>, snapshot);
    QFETCH(QStringList, balances);
    QFETCH(QStringList, trial);
    BalanceSnapshot s;
    s.rows = snapshot;
    // Periods 2 to 3 are requested, which matches the folding described in the column comment
    // above.
    const ReportRows rows = balanceTable(kListed, s, {2, 3, true, QString(), 4});
    namespace B = BalanceColumn;
    QStringList got;
    // The loop stops before the last row, which holds the trial verdict. The total row is named by
    // its AccountName cell, every other row by its code.
    for (int r = 0; r + 1 < rows.rowCount(); ++r) {
        const QString name = rows.kind(r) == RowKind::Total ? rows.text(r, B::AccountName) : rows.text(r, B::Account);
        got << QStringLiteral("%1: %2 | %3").arg(name, shown(rows, r, B::OpeningMark, B::Opening),
                                                 shown(rows, r, B::ClosingMark, B::Closing));
    }
    QCOMPARE(got, balances);
    // In the verdict row the Opening, Debit and Closing cells hold text: the opening, movement and
    // closing verdicts in turn.
    const int verdict = rows.rowCount() - 1;
    QCOMPARE(rows.text(verdict, B::AccountName), QStringLiteral("试算结果"));
    QCOMPARE((QStringList{rows.text(verdict, B::Opening), rows.text(verdict, B::Debit), rows.text(verdict, B::Closing)}),
             trial);
    // The amounts stay numbers without sign; the side is a column of its own.
    QVERIFY(rows.number(0, B::Closing) > 0);
}

// Periods 2 to 13 are requested. The opening is 100 + 10 = 借 110. The credit of 200 in period 2
// leaves 贷 90, and the debit of 20 in period 3 leaves 贷 70.
void BooksTest::generalLedgerFromSnapshot() {
    BalanceSnapshot s;
    s.rows = {snapshotRow("1001", 0, 100, 0), snapshotRow("1001", 1, 10, 0), snapshotRow("1001", 2, 0, 200),
              snapshotRow("1001", 3, 20, 0)};
    const ReportRows rows = generalLedger({{"1001", "库存现金", "资产"}}, s, {2, 13, 4});
    namespace G = GeneralColumn;
    QStringList got;
    for (int r = 0; r < rows.rowCount(); ++r)
        got << QStringLiteral("%1 %2 %3 %4 %5").arg(rows.text(r, G::Period), rows.text(r, G::Summary),
                                                    rows.text(r, G::Debit), rows.text(r, G::Credit),
                                                    shown(rows, r, G::Mark, G::Balance));
    // The opening holds month 1; the period after the year end is no month of the ledger.
    QCOMPARE(got.mid(0, 5), (QStringList{"2 期初余额   借 110.00", "2 本月合计  200.00 贷 90.00",
                                         "2 本年累计 10.00 200.00 贷 90.00", "3 本月合计 20.00  贷 70.00",
                                         "3 本年累计 30.00 200.00 贷 70.00"}));
    // Months 2 to 12 each give a month-total and a year-total row: 11 × 2 = 22, plus the opening
    // row. Months 4–12 have no movement and repeat 贷 70.
    QCOMPARE(got.size(), 1 + 2 * 11);
    QCOMPARE(got.last(), QStringLiteral("12 本年累计 30.00 200.00 贷 70.00"));
}

void BooksTest::dayBookDailyAndMonthlyTotals() {
    DayBookData data;
    data.account = {"1001", "库存现金", "资产"};
    // Amounts are in cents: 10000 is an opening of 100.00. The 20.00 in yearBefore appears only in
    // the year totals.
    data.opening.before.debit = Money::fromCents(10000);
    data.opening.yearBefore.debit = Money::fromCents(2000);
    auto line = [](int month, int d, const char* number, qint64 debit, qint64 credit) {
        return DayBookLine{day(month, d), QString::fromUtf8(number), QStringLiteral("摘要"), QStringLiteral("1001"),
                           Money::fromCents(debit), Money::fromCents(credit)};
    };
    // March 1 holds two lines and March 5 one, so there are two day totals in March. April's
    // credit of 200 takes 130 down to 贷 70.
    data.lines = {line(3, 1, "1", 5000, 0), line(3, 1, "2", 0, 3000), line(3, 5, "3", 1000, 0), line(4, 2, "1", 0, 20000)};
    const ReportRows rows = dayBook(data, 3);
    namespace D = DayBookColumn;
    QStringList got;
    for (int r = 0; r < rows.rowCount(); ++r)
        got << QStringLiteral("%1|%2|%3|%4|%5").arg(rows.text(r, D::Date), rows.text(r, D::Summary), rows.text(r, D::Debit),
                                                  rows.text(r, D::Credit), shown(rows, r, D::Mark, D::Balance));
    // March's year total is 20 (yearBefore) + 60 = 80. April's year total adds its credit of 200
    // to the 30 already credited.
    QCOMPARE(got, (QStringList{"|上期余额|||借 100.00",
                               "2024-03-01|摘要|50.00||借 150.00",
                               "2024-03-01|摘要||30.00|借 120.00",
                               "|本日合计|50.00|30.00|借 120.00",
                               "2024-03-05|摘要|10.00||借 130.00",
                               "|本日合计|10.00||借 130.00",
                               "|本月合计|60.00|30.00|借 130.00",
                               "|本年累计|80.00|30.00|借 130.00",
                               "2024-04-02|摘要||200.00|贷 70.00",
                               "|本日合计||200.00|贷 70.00",
                               "|本月合计||200.00|贷 70.00",
                               "|本年累计|80.00|230.00|贷 70.00"}));
}

void BooksTest::multiColumnBookBySubAccount() {
    MultiColumnData data;
    data.account = {"5601", "销售费用", "损益"};
    // Each entry of columns becomes one amount column after FirstSub, in order and titled by its
    // name.
    data.columns = {{"560101", "工资", "损益"}, {"560103", "广告费", "损益"}};
    auto line = [](int month, int d, const char* account, qint64 debit, qint64 credit) {
        return DayBookLine{day(month, d), QStringLiteral("1"), QStringLiteral("摘要"), QString::fromUtf8(account),
                           Money::fromCents(debit), Money::fromCents(credit)};
    };
    // In cents: 10000 is 100.00 and 5300 is 53.00. March's 广告费 column nets 53 − 3 = 50.
    data.lines = {line(3, 1, "560101", 10000, 0), line(3, 9, "560103", 5300, 0), line(3, 20, "560103", 0, 300),
                  line(4, 2, "560101", 20000, 0)};
    const ReportRows rows = multiColumnBook(data);
    namespace M = MultiColumn;
    // Two sub-accounts give two columns past FirstSub.
    QCOMPARE(rows.columnCount(), M::FirstSub + 2);
    QCOMPARE(rows.columns().at(M::FirstSub + 1).title, QStringLiteral("广告费"));
    QStringList got;
    for (int r = 0; r < rows.rowCount(); ++r)
        got << QStringLiteral("%1|%2|%3").arg(rows.text(r, M::Summary), rows.text(r, M::FirstSub), rows.text(r, M::FirstSub + 1));
    // A credit on an expense (a refund) takes away from its column.
    QCOMPARE(got, (QStringList{"上期余额||", "摘要|100.00|", "摘要||53.00", "摘要||-3.00", "本月合计|100.00|50.00",
                               "本年累计|100.00|50.00", "摘要|200.00|", "本月合计|200.00|", "本年累计|300.00|50.00"}));
}

// Unit price is amount over quantity. The opening is 1000 / 10 = 100. After the March 1 purchase,
// 1550 / 15 = 103.33. After the issue, 670 / 7 = 95.71.
void BooksTest::stockBookQuantitiesAndPrices() {
    StockBookData data;
    data.account = {"1403", "原材料", "资产"};
    // Ten units worth 1,000.00 in stock before March, all of them bought in January and February.
    data.opening.before = {Money::fromCents(100000), Money(), 10, 0};
    // Because yearBefore equals before, the year totals count the opening as stock in: 10 + 5 = 15
    // units and 1000 + 550 = 1550 in March.
    data.opening.yearBefore = data.opening.before;
    auto line = [](int month, int d, qint64 debit, qint64 credit, double in, double out) {
        DayBookLine l{day(month, d), QStringLiteral("1"), QStringLiteral("摘要"), QStringLiteral("1403"),
                      Money::fromCents(debit), Money::fromCents(credit)};
        l.in = in;
        l.out = out;
        return l;
    };
    // Quantities in and out follow the amounts: 5 in for 550.00, 8 out for 880.00, 2 in for
    // 200.00, and 9 out for 870.00, which empties the stock.
    data.lines = {line(3, 1, 55000, 0, 5, 0), line(3, 15, 0, 88000, 0, 8), line(4, 2, 20000, 0, 2, 0),
                  line(4, 30, 0, 87000, 0, 9)};
    const ReportRows rows = stockBook(data);
    namespace S = StockColumn;
    QStringList got;
    // An empty cell becomes an empty string rather than 0, so an absent price is told apart from a
    // quantity of 0.
    auto n = [&](int r, int c) { return rows.text(r, c).isEmpty() ? QString() : QString::number(rows.number(r, c)); };
    for (int r = 0; r < rows.rowCount(); ++r)
        got << QStringList{rows.text(r, S::Summary), n(r, S::InQuantity), n(r, S::InPrice), n(r, S::InAmount),
                           n(r, S::OutQuantity), n(r, S::OutPrice), n(r, S::OutAmount), n(r, S::Quantity),
                           n(r, S::Price), n(r, S::Amount)}
                   .join(QLatin1Char('|'));
    // Unit prices to the cent from amount over quantity; none once the stock is gone, never a division by 0.
    QCOMPARE(got, (QStringList{
                      "上期结存|||||||10|100|1000",
                      "摘要|5|110|550||||15|103.33|1550",
                      "摘要||||8|110|880|7|95.71|670",
                      "本月合计|5||550|8||880|7|95.71|670",
                      "本年累计|15||1550|8||880|7|95.71|670",
                      "摘要|2|100|200||||9|96.67|870",
                      "摘要||||9|96.67|870|0||0",
                      "本月合计|2||200|9||870|0||0",
                      "本年累计|17||1750|17||1750|0||0",
                  }));
}

void BooksTest::balanceTableSumsLevels_data() {
    QTest::addColumn<bool>("allLevels");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("codes");
    // Without all levels only the four-digit codes of kChart are listed. With a typed code the
    // list holds that code and its sub-accounts.
    QTest::newRow("first level") << false << QString() << QStringList{"1001", "1002", "1122", "2202", "6001", "9999"};
    QTest::newRow("all levels") << true << QString()
                                << QStringList{"1001", "1002", "1122", "112201", "112202", "2202", "6001", "9999"};
    QTest::newRow("typed code") << false << QStringLiteral("1122") << QStringList{"1122", "112201", "112202"};
}

void BooksTest::balanceTableSumsLevels() {
    QFETCH(bool, allLevels);
    QFETCH(QString, prefix);
    QFETCH(QStringList, codes);
    // Periods 1 to 2 take in only February's lines, so 1122 closes at 150 + 80 = 230 in every row
    // of the table.
    const ReportRows rows = balanceTable(tablesSet(), {1, 2, allLevels, prefix, 4});
    QStringList listed;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.kind(r) == RowKind::Line) listed << rows.text(r, BalanceColumn::Account);
    QCOMPARE(listed, codes);
    const int parent = rowOf(rows, BalanceColumn::Account, "1122");
    QCOMPARE(rows.number(parent, BalanceColumn::Opening), 150.0);
    QCOMPARE(rows.number(parent, BalanceColumn::Closing), 230.0);
    const int payable = rowOf(rows, BalanceColumn::Account, "2202");
    // 2202 and 9999 are absent when a code is typed, so their checks run only when rowOf finds
    // them.
    if (payable >= 0) {
        QCOMPARE(rows.number(payable, BalanceColumn::Closing), 80.0);
        QCOMPARE(rows.text(payable, BalanceColumn::ClosingMark), QStringLiteral("贷"));
        QVERIFY(rows.text(payable, BalanceColumn::Debit).isEmpty());
    }
    const int other = rowOf(rows, BalanceColumn::Account, "9999");
    if (other >= 0) {
        QCOMPARE(rows.number(other, BalanceColumn::Debit), 5.0);
        // 9999 shows its debit of 5, but with no side it gets no closing balance.
        QVERIFY(rows.text(other, BalanceColumn::Closing).isEmpty());
    }
}

void BooksTest::accountSummaryDatesInclusive_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("fromNumber");
    QTest::addColumn<QString>("toNumber");
    QTest::addColumn<bool>("allLevels");
    QTest::addColumn<QStringList>("expected"); // code:debit
    // 3/1 to 3/31 covers 112201's 10 and 112202's 20. 6001 has only a credit, so its debit is 0.
    QTest::newRow("both ends") << day(3, 1) << day(3, 31) << "" << "" << false << QStringList{"1122:30", "6001:0"};
    // Starting on 3/2 drops the 3/1 line of 10 in voucher 1.
    QTest::newRow("one end") << day(3, 2) << day(3, 31) << "" << "" << false << QStringList{"1122:20", "6001:0"};
    QTest::newRow("one number ignored") << day(3, 1) << day(3, 31) << "2" << "" << false
                                        << QStringList{"1122:30", "6001:0"};
    // Vouchers 2 to 3 drop voucher 1 (3/1, 10) and keep voucher 2 (3/31, 20). Voucher 3 is dated
    // April and falls outside the dates.
    QTest::newRow("numbers") << day(3, 1) << day(3, 31) << "2" << "3" << false << QStringList{"1122:20", "6001:0"};
    QTest::newRow("all levels") << day(3, 1) << day(3, 31) << "" << "" << true
                                << QStringList{"112201:10", "112202:20", "6001:0"};
}

void BooksTest::accountSummaryDatesInclusive() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, fromNumber);
    QFETCH(QString, toNumber);
    QFETCH(bool, allLevels);
    QFETCH(QStringList, expected);
    const ReportRows rows = accountSummary(tablesSet(), {from, to, fromNumber, toNumber, allLevels, 4});
    QStringList got;
    // The last row is the total and is checked on its own below.
    for (int r = 0; r < rows.rowCount() - 1; ++r)
        got << rows.text(r, AccountSummaryColumn::Account) + ":" + QString::number(rows.number(r, AccountSummaryColumn::Debit));
    QCOMPARE(got, expected);
    QCOMPARE(rows.kind(rows.rowCount() - 1), RowKind::Total);
    // A start date after the end date is refused, and so is a start number that is not a number.
    // These checks need no database.
    QVERIFY(!checkAccountSummary({day(3, 2), day(3, 1), {}, {}, false, 4}).ok);
    QVERIFY(!checkAccountSummary({day(3, 1), day(3, 2), QStringLiteral("x"), QStringLiteral("2"), false, 4}).ok);
}

void BooksTest::cashFlowDetailUnassignedAndColours() {
    AccountSetFixture f;
    setChart(f.db(), kChart);
    // The 流量 table is emptied first so that only the three items inserted next appear as item
    // groups.
    f.db().execute(QStringLiteral("delete from 流量"));
    f.db().execute(QStringLiteral("insert into 流量 (流量编码,流量名称) values ('01','销售收款'),('02','采购付款'),('03','其他')"));
    addLines(f.db(), {{day(5, 1), 1, "1001", 100, 0, {}, QStringLiteral("01")},
                      {day(5, 2), 2, "1001", 0, 40, {}, QStringLiteral("01")},
                      {day(5, 3), 3, "1002", 60, 25, {}, QStringLiteral("02")},
                      {day(5, 4), 4, "1002", 0, 9},                        // cash account, no item
                      {day(5, 4), 4, "1122", 9, 0},                        // not a cash account
                      {day(6, 4), 5, "1001", 0, 1}});                      // another period
    // Only period 5 is read. In this call the only line is the item-less 1002 credit of 9, under
    // the 未分配流量 header. The 1122 line without an item is left out because 1122 is not a cash
    // account.
    ReportRows rows = cashFlowDetail(f.db(), {5, QString(), false});
    QCOMPARE(shape(rows), QStringLiteral("HL"));
    QCOMPARE(rows.text(0, CashFlowColumn::Name), QStringLiteral("未分配流量"));
    QCOMPARE(rows.text(1, CashFlowColumn::Name), QStringLiteral("1002"));
    QCOMPARE(rows.number(1, CashFlowColumn::Credit), 9.0);
    QCOMPARE(rows.background(1), QColor(255, 128, 0));

    // With the last flag set, each item is listed as well: 01 has two lines and a total, 02 one
    // line and a total, and 03 only a header and a total.
    rows = cashFlowDetail(f.db(), {5, QString(), true});
    QCOMPARE(shape(rows), QStringLiteral("HLHLLTHLTHT"));
    // Row 5 is item 01's total: 100 in and 40 out.
    QCOMPARE(rows.number(5, CashFlowColumn::Debit), 100.0);
    QCOMPARE(rows.number(5, CashFlowColumn::Credit), 40.0);
    QCOMPARE(rows.background(5), QColor(255, 128, 0));
    // A line with both amounts shows the debit only.
    QCOMPARE(rows.number(7, CashFlowColumn::Debit), 60.0);
    QVERIFY(rows.text(7, CashFlowColumn::Credit).isEmpty());
    QCOMPARE(rows.background(8), QColor(128, 224, 0));
    QCOMPARE(rows.background(10), QColor(128, 224, 0)); // an item without lines
    // The search matches code or name.
    rows = cashFlowDetail(f.db(), {5, QStringLiteral("采购"), true});
    // The unassigned block is still shown beside item 02, which matches 采购 in its name.
    QCOMPARE(shape(rows), QStringLiteral("HLHLT"));
}

void BooksTest::journalNamesAndBlanks() {
    AccountSetFixture f;
    setChart(f.db(), kChart);
    // The user table is reset to a single user, 001, whose name fills the preparer and auditor
    // cells checked below.
    f.db().execute(QStringLiteral("delete from 用户"));
    f.db().execute(QStringLiteral("insert into 用户 (编号,用户) values ('001','王会计')"));
    // Voucher 7 is dated 3/1 and voucher 2 is dated 3/9. The journal orders by date first, so 7
    // comes before 2, and the April line falls outside the month.
    addLines(f.db(), {{day(3, 9), 2, "1001", 0, 10}, {day(3, 1), 7, "1001", 10, 0}, {day(4, 1), 1, "1001", 5, 0}});
    // The shown text uses month(). The bound SQL takes the month expression from the database's
    // dialect, so the same test runs on either engine.
    const QueryCondition march{QStringLiteral("month(入账日期)=3"), f.db().dialect().monthOf(QStringLiteral("入账日期")) + "=?", {3}, {}};
    const ReportRows rows = journal(f.db(), march);
    QCOMPARE(rows.rowCount(), 2);
    QCOMPARE(rows.text(0, JournalColumn::Number), QStringLiteral("7"));
    QCOMPARE(rows.text(1, JournalColumn::Number), QStringLiteral("2"));
    QVERIFY(rows.text(1, JournalColumn::Debit).isEmpty());
    QVERIFY(rows.text(1, JournalColumn::Attachments).isEmpty());
    QCOMPARE(rows.text(0, JournalColumn::AccountName), QStringLiteral("库存现金"));
    QCOMPARE(rows.text(0, JournalColumn::Preparer), QStringLiteral("王会计"));
    QVERIFY(rows.text(0, JournalColumn::Poster).isEmpty());
    QCOMPARE(rows.text(0, JournalColumn::Auditor), QStringLiteral("王会计"));
    // Values stay typed for the export and for opening a line's voucher.
    QCOMPARE(rows.text(1, JournalColumn::Index), QStringLiteral("2"));
    QCOMPARE(rows.value(0, JournalColumn::Date), QVariant(day(3, 1)));
    QVERIFY(rows.isNumber(0, JournalColumn::Debit));
    QCOMPARE(rows.number(0, JournalColumn::Debit), 10.0);
    QCOMPARE(rows.text(1, JournalColumn::Credit), QStringLiteral("10.00"));
    QVERIFY(rows.isNumber(1, JournalColumn::Debit));
}

namespace {
// Journal lines named by their summaries, written in this order (the row order breaks ties of date and
// number). Voucher 3 of 5 March has seven lines, so blocks of every size end inside one voucher. Lines without
// a number or a date are faults an older file may hold; on the file engine also a fraction and a text where
// the number belongs.
void addJournalLines(Database& db, bool oddNumbers) {
    struct Line {
        QString tag;
        QVariant date, number;
    };
    const QVariant none;
    QVector<Line> lines = {{"a", "2024-03-05", 2}, {"b", "2024-03-01", 9}, {"c", "2024-03-05", 1}};
    for (int i = 1; i <= 7; ++i) lines.append({QStringLiteral("v%1").arg(i), "2024-03-05", 3});
    lines << Line{"d", "2024-03-05", 2} << Line{"n1", "2024-03-02", none} << Line{"n0", "2024-03-01", none}
          << Line{"f", "2024-02-28", 1} << Line{"g", "2024-04-01", 1} << Line{"z", none, 4};
    // The expected lists put 2.5 between numbers 2 and 3, and the text A7 after every numeric
    // number.
    if (oddNumbers) lines << Line{"t", "2024-03-05", "A7"} << Line{"r", "2024-03-05", 2.5};
    Transaction tx(db);
    for (const Line& l : lines)
        db.execute(QStringLiteral("insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额) values (?,?,?,'1001',1)"),
                   {l.number, l.date, l.tag});
    tx.commit();
}

QStringList summaries(const ReportRows& rows) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) out << rows.text(r, JournalColumn::Summary);
    return out;
}
} // namespace

void BooksTest::journalInBlocks_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("account"); // compared as well, when given
    // Each month's numbered lines by date, number and row order, then its lines without a number.
    const QStringList march = {"b", "c", "a", "d", "r", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "t", "n0", "n1"};
    QTest::newRow("one month, by its blocks") << "期间" << "=" << "3" << march << QString();
    QTest::newRow("a list of months, one after the other")
        << "期间" << "包含" << "4,2-3" << QStringList{"f"} + march + QStringList{"g"} << QString();
    QTest::newRow("months and an account: a first block, then each month's rest")
        << "期间" << "包含" << "4,2-3" << QStringList{"f"} + march + QStringList{"g"} << "1001";
    // A condition the month index cannot serve: the first block, then the rest in one read. Unnumbered lines
    // follow their day's others, undated lines come last.
    QTest::newRow("any other condition")
        << "科目编码" << "=" << "1001"
        << QStringList{"f", "b", "n0", "n1", "c", "a", "d", "r", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "t", "g", "z"}
        << QString();
}

// Whatever the size of the blocks, they add up to the whole journal in its order: no line lost or repeated at
// a block's edge, inside a voucher, or at lines whose keys are missing or odd.
void BooksTest::journalInBlocks() {
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    QFETCH(QString, account);
    AccountSetFixture f;
    Database& db = f.db();
    addJournalLines(db, !f.onServer());
    // On the server the odd-number lines are never written, so they are taken out of the
    // expectation as well.
    if (f.onServer()) expected.removeAll(QStringLiteral("t")), expected.removeAll(QStringLiteral("r"));
    const QVector<QueryField> fields = voucherQueryFields(db);
    QVector<QueryFragment> fragments;
    // Up to two fragments are built: the data row's own condition, and an account equality when
    // the row gives an account. An empty value skips its fragment.
    for (const QStringList& c : {QStringList{field, op, value}, QStringList{"科目编码", "=", account}}) {
        if (c.at(2).isEmpty()) continue;
        const FragmentResult built = buildFragment(c.at(0), c.at(1), c.at(2), fields, db.dialect());
        QVERIFY(built.fragment);
        fragments << *built.fragment;
    }
    const QueryCondition condition = joinFragments(fragments);
    // A single full read sets the reference order that every block size has to reproduce.
    QCOMPARE(summaries(journal(db, condition)), expected);
    // Sizes 1 to 6 are smaller than the seven-line voucher 3 and so split it; 1000 reads the whole
    // journal in one block.
    for (int block : {1, 2, 3, 6, 1000}) {
        JournalReader reader(db, condition);
        int shown = 0, rounds = 0;
        while (!reader.atEnd()) {
            // A block that read again what an earlier one read would never end.
            QVERIFY2(++rounds <= 100, "the blocks do not move on");
            // readMore only stages rows: they are counted by pending() and do not appear in rows()
            // until publish() is called.
            const int n = reader.readMore(block);
            // A block may come back empty only once the reader has reached its end.
            QVERIFY(n > 0 || reader.atEnd());
            QCOMPARE(reader.pending(), n);
            QCOMPARE(reader.rows().rowCount(), shown);
            reader.publish();
            shown += n;
            QCOMPARE(reader.rows().rowCount(), shown);
        }
        QCOMPARE(summaries(reader.rows()), expected);
        // The last row's index equals the number of rows, so numbering runs on across blocks
        // instead of restarting in each one.
        QCOMPARE(reader.rows().text(shown - 1, JournalColumn::Index), QString::number(shown));
    }
}

// A month's blocks are read through the index on month, date and number: no block sorts the month.
void BooksTest::journalBlocksReadThroughTheIndex() {
    AccountSetFixture f;
    if (f.onServer()) QSKIP("query plans of the embedded engine; the server's are checked with its own EXPLAIN");
    Database& db = f.db();
    QVector<BookLine> lines;
    // There are 3000 lines spread over 12 months and 28 days, four to a voucher, on accounts
    // 1001–1009. That is enough rows for the planner to pick between an index and a sort.
    for (int i = 0; i < 3000; ++i) lines.append({day(1 + i % 12, 1 + i % 28), i / 4 + 1, QString::number(1001 + i % 9), 1, 0});
    addLines(db, lines);
    const QString month = QStringLiteral("(%1=?)").arg(db.dialect().monthOf(QStringLiteral("入账日期")));
    // Plans are checked both before and after statistics are gathered, so the index is chosen with
    // or without them.
    for (bool analysed : {false, true}) {
        if (analysed) db.execute(QStringLiteral("analyze"));
        for (bool afterKey : {false, true}) {
            const QString sql = JournalReader::monthBlockSql(db.dialect(), month, afterKey, 1000);
            Params params{3, 3};
            // The resuming form takes a date, a number and 100 after the two month values, as the
            // key the next block starts after.
            if (afterKey) params << QStringLiteral("2024-03-05") << 7 << 100;
            QStringList plan;
            // Column 3 of each plan row is its detail text, such as a SEARCH or SCAN step.
            for (const DbRow& r : db.query(QStringLiteral("explain query plan ") + sql, params)) plan << r.text(3);
            const QString text = plan.join(QStringLiteral(" / "));
            QVERIFY2(text.contains(QStringLiteral("凭证_期间日期")) && !text.contains(QStringLiteral("TEMP B-TREE")),
                     qPrintable(sql + "\n  " + text));
        }
    }
}

void BooksTest::periodRangeRefused() {
    // Equal periods are allowed; only a start after the end is refused, with the message checked
    // below.
    QVERIFY(checkPeriodRange(3, 3).ok);
    const Outcome o = checkPeriodRange(4, 3);
    QVERIFY(!o.ok);
    QCOMPARE(o.text, QStringLiteral("起始期间不能大于结束期间"));
}

void BooksTest::heavyStatementsUseCoveringIndexes() {
    AccountSetFixture f;
    if (f.onServer()) QSKIP("query plans of the embedded engine");
    const Dialect& d = f.db().dialect();
    // The statements over 凭证 (a million lines a year); the closing rows are a small table.
    BalanceRequest generalRequest;
    generalRequest.byMonth = true;
    generalRequest.accountLength = 4;
    // The four statements are three opening-month statements (summary by account and project,
    // default balance, monthly general ledger) and the account summary for the whole year.
    const QStringList covered = {
        BalanceSql::openMonths(d, summaryRequest({{QStringLiteral("科目编码<>''"), QStringLiteral("科目编码<>''"), {}, {}},
                                                  QStringLiteral("科目编码,主项目编码"), 1, 12})),
        BalanceSql::openMonths(d, BalanceRequest{}),
        BalanceSql::openMonths(d, generalRequest),
        BookSql::accountSummary(d, {day(1, 1), day(12, 31), {}, {}, false, 4}),
    };
    for (bool analysed : {false, true}) {
        if (analysed) f.db().execute(QStringLiteral("analyze"));
        for (const QString& sql : covered) {
            QStringList plan;
            const int marks = int(sql.count(QLatin1Char('?')));
            Params params;
            // Every ? is bound to 1, because only the shape of the plan is checked, not the rows.
            for (int i = 0; i < marks; ++i) params << 1;
            for (const DbRow& r : f.db().query(QStringLiteral("explain query plan ") + sql, params)) plan << r.text(3);
            const QString text = plan.join(QStringLiteral(" / "));
            // Any SCAN step over 凭证 fails the check. The trailing space catches it mid-plan or
            // before USING, and endsWith catches it as the last step, so each read of 凭证 has to be
            // an index SEARCH.
            QVERIFY2(text.contains(QStringLiteral("COVERING INDEX")) && !text.contains(QStringLiteral("SCAN 凭证 ")) &&
                         !text.endsWith(QStringLiteral("SCAN 凭证")),
                     qPrintable(sql + "\n  " + text));
        }
    }
}

void BooksTest::booksAgreeWithClosingRows() {
    AccountSetFixture f;
    setChart(f.db(), kChart);
    addClosing(f.db(), QStringLiteral("1001"), 0, 1000, 0);
    addClosing(f.db(), QStringLiteral("2202"), 0, 0, 400);
    // Three openings: 1001 at debit 1000, 2202 at credit 400, and 112201 at debit 250.5.
    addClosing(f.db(), QStringLiteral("112201"), 0, 250.5, 0);
    const QStringList leaves = {"1001", "1002", "112201", "112202", "2202", "6001"};
    QVector<BookLine> lines;
    for (int i = 0; i < 240; ++i) {
        // Since 7i + 3 ≡ i + 3 (mod 6), b is always the leaf three places after a, so a line never
        // pairs an account with itself. For i = 0 that is 1001 against 112202.
        const QString a = leaves.at(i % leaves.size()), b = leaves.at((i * 7 + 3) % leaves.size());
        // The amounts are in quarter steps: i = 1 gives 10 + 37 / 4 = 19.25. Sums of them stay
        // exact in a double, so 0.005 is a safe margin.
        const double amount = 10 + (i * 37 % 500) / 4.0;
        // Projects on two lines in three, so the summary by project folds several closing rows per group.
        const QVariant project = i % 3 == 2 ? QVariant() : QVariant(QStringLiteral("P%1").arg(i % 3));
        // Each pair debits a and credits b by the same amount, and two pairs share a voucher
        // number. Every voucher therefore balances.
        lines.append({day(1 + i % 3, 1 + i % 28), i / 2 + 1, a, amount, 0, project});
        lines.append({day(1 + i % 3, 1 + i % 28), i / 2 + 1, b, 0, amount, project});
    }
    addLines(f.db(), lines);
    // Months 1–3 are closed in order, so the closing table has rows for each month beside the
    // openings.
    for (int m = 1; m <= 3; ++m) QVERIFY(Closing::closeMonth(f.db(), m, 1).ok);

    const ReportRows balances = balanceTable(f.db(), {1, 3, true, QString(), 4});
    const ReportRows general = generalLedger(f.db(), {1, 3, 4});
    const QueryCondition any{QStringLiteral("科目编码>'0'"), QStringLiteral("科目编码>?"), {QStringLiteral("0")}, {}};
    // The summary covers periods 2–3. Its closings still include the openings and month 1, so it
    // can be compared with the table's closing over periods 1–3.
    const ReportRows summary = summaryTable(f.db(), {any, QStringLiteral("科目编码,主项目编码"), 2, 3});
    const NameMaps names = NameMaps::load(f.db());
    // A balance as a number signed by its account's side, from the amount and the mark beside it.
    auto signedBalance = [&](const ReportRows& rows, int r, int amount, int mark, const QString& account) {
        // A mark on the side opposite the account's counts as negative. For credit-side 2202, 借 20
        // becomes −20.
        const QString against = names.sideOf(account) == BalanceSide::Debit ? QStringLiteral("贷") : QStringLiteral("借");
        return rows.number(r, amount) * (rows.text(r, mark) == against ? -1 : 1);
    };
    for (int r = 0; r < balances.rowCount(); ++r) {
        if (balances.kind(r) != RowKind::Line) continue;
        const QString code = balances.text(r, BalanceColumn::Account);
        // 9999 has no side and no lines, so there is nothing to compare.
        if (code == QStringLiteral("9999")) continue;
        const double closing = signedBalance(balances, r, BalanceColumn::Closing, BalanceColumn::ClosingMark, code);
        // The closing rows of every period, signed by the account's side.
        double fromClosing = 0;
        // The prefix match takes the account and every sub-account, over all periods including the
        // opening period 0.
        for (const DbRow& c : f.db().query(QStringLiteral("select 借方合计, 贷方合计 from 结账 where substr(科目编码,1,?)=?"),
                                           {int(code.size()), code}))
            fromClosing += signedMovement(names.sideOf(code), c.number(0), c.number(1));
        QVERIFY2(qAbs(closing - fromClosing) < 0.005, qPrintable(code));
        // The detail ledger's last balance of the account and everything below it, per account block.
        const ReportRows ledger = detailLedger(f.db(), {accountPrefixCondition(f.db().dialect(), code), 1, 3, {}}).rows;
        double ledgerTotal = 0;
        // Balances show their side apart: 借 counts up on a debit-side account, 贷 down, and the reverse.
        const double debitSide = names.sideOf(code) == BalanceSide::Debit ? 1 : -1;
        for (int l = 0; l < ledger.rowCount(); ++l)
            if (l + 1 == ledger.rowCount() || ledger.kind(l + 1) == RowKind::Opening)
                ledgerTotal += ledger.number(l, DetailColumn::Balance) * debitSide *
                               (ledger.text(l, DetailColumn::Mark) == QStringLiteral("贷") ? -1 : 1);
        QVERIFY2(qAbs(closing - ledgerTotal) < 0.005, qPrintable(code));
        // The summary kept apart by project: its groups of the account and those below it add up to it.
        double bySummary = 0;
        for (int g = 0; g < summary.rowCount(); ++g) {
            const QString account = summary.text(g, SummaryColumn::Account);
            // startsWith takes in the account's own groups and those of its sub-accounts, across
            // every project.
            if (account.startsWith(code))
                bySummary += signedBalance(summary, g, SummaryColumn::Closing, SummaryColumn::ClosingMark, account);
        }
        QVERIFY2(qAbs(closing - bySummary) < 0.005, qPrintable(code));
        // The general ledger lists only four-digit codes. The last row found for the code is its
        // final year total, whose balance must match the table's closing and its mark.
        if (code.size() == 4) {
            int last = -1;
            for (int g = 0; g < general.rowCount(); ++g)
                if (general.text(g, GeneralColumn::Account) == code) last = g;
            QVERIFY(last >= 0);
            QCOMPARE(general.number(last, GeneralColumn::Balance), qAbs(closing));
            QCOMPARE(general.text(last, GeneralColumn::Mark), balances.text(r, BalanceColumn::ClosingMark));
        }
    }
}

// QTEST_MAIN supplies main() and runs every slot. The moc include that follows is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(BooksTest)
#include "BooksTest.moc"
