// The statements computed from vouchers and closing rows, the profit transfer, and the windows' save,
// import and export.
#include "exchange/GridExchange.h"
#include "ledger/MonthClosing.h"
#include "support/StoredLines.h"
#include "platform/Amount.h"
#include "platform/Spreadsheet.h"
#include "platform/Toolbar.h"
#include "statements/ProfitTransfer.h"
#include "statements/FigurePartsWindow.h"
#include "statements/StatementWindow.h"
#include "store/Registry.h"
#include "support/Fixture.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QRandomGenerator>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::Statements;
using Line = test::StoredLine;

namespace {

// Adds a closing row for period 0 with both stock totals at zero. The statements read such rows as
// balances brought in before the first month, so a debit of 100 on 1001 shows as a year-start
// figure of 100.00.
void addOpening(Database& db, const QString& code, double debit, double credit) {
    db.execute(QStringLiteral("insert into 结账 (科目编码,借方合计,贷方合计,入库合计,出库合计,结账期间) "
                              "values (?,?,?,0,0,0)"),
               {code, debit, credit});
}

// Writes a proposed transfer as a stored voucher, as the voucher window's save would.
void storeDraft(Database& db, const QVector<DraftLine>& lines, int month, int number) {
    // Each draft line becomes a stored line of the given month and voucher number, with the same
    // account, debit and credit. A primary code is set only when the draft line has one.
    QVector<Line> stored;
    for (const DraftLine& l : lines) {
        Line v(l.accountCode);
        v.inMonth(month).number(number).debit(l.debit).credit(l.credit);
        if (!l.primaryCode.isEmpty()) v.primary(l.primaryCode);
        stored << v;
    }
    test::insertLines(db, stored);
}

// One computed cell as the user reads it.
QString cell(const Computed& c, int row, int column) { return c.sheet.text(row, column); }

// Returns the first layout row whose given field equals the text, or -1 when no row does. Callers
// pass field 0 for a left-half item name, field 1 for a line number and field 4 for a right-half
// item name.
int rowOf(const Layout& layout, int field, const QString& text) {
    for (int r = 0; r < layout.size(); ++r)
        if (layout.at(r).value(field) == text) return r;
    return -1;
}

} // namespace

// Each private slot is one Qt Test case. A slot ending in _data supplies the rows that QFETCH
// reads in the slot of the same name. The window, printing and profit-transfer cases build a
// fixture of their own; the others reuse the shared set through emptySet.
class StatementsTest : public QObject {
    Q_OBJECT
    // Creating an account set takes far longer than any case here, so the domain cases share one set and
    // start from empty vouchers, closing rows and sub-accounts.
    std::unique_ptr<test::AccountSetFixture> m_set;
    // Creates the shared set on first use. It then clears every voucher and closing row and
    // removes each account whose code is longer than four characters. Without that, a sub-account
    // one case inserts, such as 112201, would still exist in the next case. The four-character
    // first-level chart stays.
    Database& emptySet() {
        if (!m_set) m_set = std::make_unique<test::AccountSetFixture>();
        Database& db = m_set->db();
        db.execute(QStringLiteral("delete from 凭证"));
        db.execute(QStringLiteral("delete from 结账"));
        db.execute(QStringLiteral("delete from 科目 where length(科目编码)>4"));
        return db;
    }

private slots:
    void balanceSheetFormulas_data();
    void balanceSheetFormulas();
    void balanceSheetMonthAfterClosedMonths();
    void balanceTest_data();
    void balanceTest();
    void balanceSheetNearBillionBalancesToTheCent();
    void reclassificationBySubAccount_data();
    void reclassificationBySubAccount();
    void incomeStatementLines_data();
    void incomeStatementLines();
    void incomeStatementYearToDate();
    void incomeStatementSubItems();
    void cashFlowStatement();
    void cashFlowTemplateOutflowsAndCashBalances();
    void generatedYearBalancesEveryMonth();
    void profitTransferRunTwice();
    void profitTransferRefusals();
    void windowSaveImportExportRoundTrip();
    void windowComputeShowsAmountsAndDisablesSave();
    void heavyQueriesUseCoveringIndexes();
    void figurePartsMakeTheFigure();
    void figureOpensItsPartsAndLedger();
    void printComputesAndPrintsTheSheet();
};

// Each row pairs a formula with the period-end text it must show. With the vouchers below, 1001
// holds 500, 1002 holds 1,200, 1601 holds 1,000, 1602 has a credit of 300 and 112201 holds 80.
void StatementsTest::balanceSheetFormulas_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two accounts add") << "1001+1002" << "1,700.00";
    // A formula with blanks computes to 0.00 instead of 1,700.00, so terms are matched exactly as
    // written.
    QTest::newRow("blanks around the plus match nothing") << "1001 + 1002" << "0.00";
    QTest::newRow("liability shows its credit balance") << "2001" << "1,200.00";
    QTest::newRow("unknown code computes to zero") << "9999" << "0.00";
    QTest::newRow("empty cell stays empty") << "" << "";
    QTest::newRow("sub-account lines gather under the first level") << "1122" << "80.00";
    // 1602 stands on the asset side with a credit balance, so adding it takes 300 off: 1,000 +
    // (-300) = 700.00. Subtracting it in the next row gives 1,000 - (-300) = 1,300.00, and
    // negating it alone gives 300.00.
    QTest::newRow("contra account subtracts by its sign") << "1601+1602" << "700.00";
    QTest::newRow("minus term subtracts") << "1601-1602" << "1,300.00";
    QTest::newRow("minus on a contra account shows it positive") << "-1602" << "300.00";
    QTest::newRow("a sub-account code is a term of its own") << "112201" << "80.00";
    // A 借 or 贷 suffix sums only the debit or only the credit balances of the accounts under the
    // code. 112201's debit of 80 counts for 借, and nothing is left for 贷.
    QTest::newRow("debit balances of the accounts under one") << "1122借" << "80.00";
    QTest::newRow("credit balances of the accounts under one") << "1122贷" << "0.00";
}

// There are two balanced vouchers. Voucher 1 is 500 + 1,200 against 1,200 + 500, and voucher 2 is
// 1,000 + 80 against 300 + 780. The formula goes into both formula fields of a single left-half
// row.
void StatementsTest::balanceSheetFormulas() {
    QFETCH(QString, formula);
    QFETCH(QString, shown);
    Database& db = emptySet();
    // The sub-account must exist in the chart for its line to gather under 1122. emptySet deletes
    // it again before the next row.
    db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('112201','甲公司','资产')"));
    test::insertLines(db, {Line("1001").number(1).debit(500), Line("1002").number(1).debit(1200),
                               Line("2001").number(1).credit(1200), Line("3001").number(1).credit(500),
                               Line("1601").number(2).debit(1000), Line("1602").number(2).credit(300),
                               Line("112201").number(2).debit(80), Line("3001").number(2).credit(780)});
    // Layout field i shows in sheet column i+1. Fields 2 and 3 are therefore computed into column
    // 3 (year start) and column 4 (period end), and the right half of the row stays empty.
    const Layout layout{{QStringLiteral("行"), QStringLiteral("1"), formula, formula, {}, {}, {}, {}}};
    const Computed c = compute(db, Kind::BalanceSheet, 4, 1, layout);
    QCOMPARE(cell(c, 0, 4), shown);
    // No opening rows: the year-start column of a formula is 0, of an empty cell empty.
    QCOMPARE(cell(c, 0, 3), formula.isEmpty() ? QString() : QStringLiteral("0.00"));
}

// Cash opens at 100 against capital, then gains 10 in month 1, loses 4 in month 2 and gains 1,000
// in month 3. Months 1 and 2 are closed and month 3 is computed. The year start stays 100.00, and
// the end is 100 + 10 - 4 + 1,000 = 1,106.00.
void StatementsTest::balanceSheetMonthAfterClosedMonths() {
    Database& db = emptySet();
    addOpening(db, QStringLiteral("1001"), 100, 0);
    addOpening(db, QStringLiteral("3001"), 0, 100);
    test::insertLines(db, {Line("1001").inMonth(1).debit(10), Line("3001").inMonth(1).credit(10),
                               Line("1001").inMonth(2).credit(4), Line("3001").inMonth(2).debit(4),
                               Line("1001").inMonth(3).debit(1000), Line("3001").inMonth(3).credit(1000)});
    QVERIFY(Closing::closeMonth(db, 1, 1).ok);
    QVERIFY(Closing::closeMonth(db, 2, 1).ok);
    const Layout layout{{QStringLiteral("现金"), QStringLiteral("1"), QStringLiteral("1001"), QStringLiteral("1001"),
                         QStringLiteral("资本"), QStringLiteral("2"), QStringLiteral("3001"), QStringLiteral("3001")}};
    const Computed c = compute(db, Kind::BalanceSheet, 4, 3, layout);
    QCOMPARE(cell(c, 0, 3), QStringLiteral("100.00"));
    QCOMPARE(cell(c, 0, 4), QStringLiteral("1,106.00"));
    QCOMPARE(c.working.text(0, 3), QStringLiteral("106.00")); // 期初余额: opening plus months 1 and 2
    // The capital half reaches the same 1,106.00, so the balance test passes.
    QCOMPARE(cell(c, 0, 8), QStringLiteral("1,106.00"));
    QCOMPARE(c.outcome.text, QStringLiteral("试算平衡"));
}

// In "text against a number" the right formula is empty, so its cell stays empty text and cannot
// equal the left total of 5. An empty layout has nothing to compare and still passes as 试算平衡.
void StatementsTest::balanceTest_data() {
    QTest::addColumn<bool>("emptyLayout");
    QTest::addColumn<QString>("rightFormula");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::newRow("halves agree") << false << "3001" << "试算平衡" << "系统消息";
    QTest::newRow("halves differ") << false << "2001" << "试算不平衡" << "错误";
    QTest::newRow("text against a number") << false << "" << "试算不平衡" << "错误";
    QTest::newRow("empty layout") << true << "" << "试算平衡" << "系统消息";
}

// One voucher posts 5 to both 1001 and 3001. The left total reads 1001 and the right total reads
// the given formula. 3001 carries the same 5, while 2001 has no lines and comes to 0, so only the
// first data row agrees.
void StatementsTest::balanceTest() {
    QFETCH(bool, emptyLayout);
    QFETCH(QString, rightFormula);
    QFETCH(QString, message);
    QFETCH(QString, title);
    Database& db = emptySet();
    test::insertLines(db, {Line("1001").debit(5), Line("3001").credit(5)});
    Layout layout;
    // For the empty-layout case the row is not added at all, so compute sees zero rows.
    if (!emptyLayout)
        layout << QStringList{QStringLiteral("资产总计"), {}, QStringLiteral("1001"), QStringLiteral("1001"),
                              QStringLiteral("总计"), {}, rightFormula, rightFormula};
    const Computed c = compute(db, Kind::BalanceSheet, 4, 1, layout);
    QCOMPARE(c.outcome.text, message);
    QCOMPARE(c.outcome.title, title);
}

void StatementsTest::balanceSheetNearBillionBalancesToTheCent() {
    // Totals near 1e9 made of several accounts on each side; they agree to the cent, so the sheet must say
    // 试算平衡 every time (compared as unrounded doubles at 1e-7, about a third of such sheets did not).
    const QVector<Account> accounts = {{"1001", "库存现金", "资产"}, {"1002", "银行存款", "资产"},
                                       {"1122", "应收账款", "资产"}, {"2202", "应付账款", "负债"},
                                       {"3001", "实收资本", "权益"}, {"3103", "本年利润", "权益"}};
    const Layout layout = {{QStringLiteral("资产总计"), {}, QStringLiteral("1001+1002+1122"), QStringLiteral("1001+1002+1122"),
                            QStringLiteral("负债和所有者权益总计"), {}, QStringLiteral("2202+3001+3103"),
                            QStringLiteral("2202+3001+3103")}};
    // A fixed seed draws the same 300 sheets on every run, so a failing sheet comes back each
    // time.
    QRandomGenerator random(20240615);
    for (int trial = 0; trial < 300; ++trial) {
        // Each amount is a count of cents below 4e10, built from two draws so the last three
        // digits vary as well. Three such amounts on one side reach about 1.2e9 in money.
        auto cents = [&] { return qint64(random.bounded(1, 40000000)) * 1000 + random.bounded(0, 1000); };
        const qint64 a = cents(), b = cents(), c = cents(), d = cents();
        // The capital makes the opening agree, the profit the month's movement.
        auto row = [](const char* code, int period, qint64 debit, qint64 credit) {
            BalanceRow r;
            r.account = QString::fromUtf8(code);
            r.period = period;
            r.sums.debit = Money::fromCents(debit);
            r.sums.credit = Money::fromCents(credit);
            return r;
        };
        BalanceSnapshot s;
        // Period 0 is the opening: a on the debit side against d + (a - d). Periods 1 and 3 add b
        // and c to the assets and b + c to the profit, so both halves total a + b + c at period 3.
        s.rows = {row("1001", 0, a, 0), row("2202", 0, 0, d), row("3001", 0, 0, a - d),
                  row("1002", 1, b, 0), row("1122", 3, c, 0), row("3103", 3, 0, b + c)};
        // This overload takes the chart and the snapshot directly, without a database.
        const Computed computed = compute(Kind::BalanceSheet, accounts, s, 3, layout);
        QVERIFY2(computed.outcome.text == QStringLiteral("试算平衡"), qPrintable(computed.sheet.text(0, 4)));
        // Both totals must also print as the same text, not only pass the balance test.
        QCOMPARE(computed.sheet.text(0, 4), computed.sheet.text(0, 8));
    }
}

// Balances of the rows below: 甲 (112201) has a debit of 400 + 100 = 500 and 乙 (112202) a credit of
// 200. 1122 itself has a debit of 70, 丁 (220301) a debit of 50 and 丙 (220201) a debit of 30.
void StatementsTest::reclassificationBySubAccount_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("amount");
    // 甲 owes 500, 乙 paid 200 in advance; an advance account run into the debit by 50; a supplier paid 30
    // before its invoice; lines posted on 1122 itself count as one more customer.
    QTest::newRow("应收账款") << "1122借+2203借" << "620.00";
    // Only 乙's credit of 200 counts; nothing under 2203 has a credit balance.
    QTest::newRow("预收账款") << "2203贷+1122贷" << "200.00";
    QTest::newRow("应付账款") << "2202贷+1123贷" << "0.00";
    QTest::newRow("预付账款") << "1123借+2202借" << "30.00";
    // The net of everything under 1122 is 500 - 200 + 70 = 370.00, with no split by side.
    QTest::newRow("first-level balance") << "1122" << "370.00";
    QTest::newRow("sub-account code") << "112201" << "500.00";
    // A liability shows its credit balance, so 丙's debit of 30 appears as -30.00.
    QTest::newRow("sub-account of a liability") << "220201" << "-30.00";
    QTest::newRow("unknown code") << "9999借" << "0.00";
}

// Both halves get the same formula and must show the same amount, so the side a term stands on
// does not change its sign.
void StatementsTest::reclassificationBySubAccount() {
    QFETCH(QString, formula);
    QFETCH(QString, amount);
    const QVector<Account> chart = {{"1122", "应收账款", "资产"},  {"112201", "甲", "资产"},  {"112202", "乙", "资产"},
                                    {"1123", "预付账款", "资产"},  {"2202", "应付账款", "负债"}, {"220201", "丙", "负债"},
                                    {"2203", "预收账款", "负债"}, {"220301", "丁", "负债"}};
    auto row = [](const char* code, int period, double debit, double credit) {
        BalanceRow r;
        r.account = QString::fromUtf8(code);
        r.period = period;
        r.sums.debit = Money::fromStored(debit);
        r.sums.credit = Money::fromStored(credit);
        return r;
    };
    BalanceSnapshot s;
    // The rows fall in periods 0 to 3 and the sheet is computed for period 3, so every row counts
    // toward the period-end balance.
    s.rows = {row("112201", 0, 400, 0), row("112201", 3, 100, 0), row("112202", 1, 0, 200), row("1122", 3, 70, 0),
              row("220301", 3, 50, 0), row("220201", 2, 30, 0)};
    const Layout layout = {{QStringLiteral("项目"), {}, formula, formula, QStringLiteral("对方"), {}, formula, formula}};
    const Computed c = compute(Kind::BalanceSheet, chart, s, 3, layout);
    QCOMPARE(cell(c, 0, 4), amount);
    QCOMPARE(cell(c, 0, 8), amount);
}

// Revenue is a credit of 10,000 on 5001 and the expense a debit of 3,000 on 5401. A sales return
// adds a debit of 2,000 on 5001. The transferred rows also store the month's profit transfer
// before computing.
void StatementsTest::incomeStatementLines_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("transferred");
    QTest::addColumn<bool>("salesReturn");
    QTest::addColumn<QString>("shown");
    QTest::newRow("revenue") << "5001" << false << false << "10,000.00";
    QTest::newRow("revenue after the month's transfer") << "5001" << true << false << "10,000.00";
    // 10,000 - 2,000 = 8,000.00.
    QTest::newRow("revenue net of a sales return") << "5001" << false << true << "8,000.00";
    QTest::newRow("returned sale after the transfer") << "5001" << true << true << "8,000.00";
    QTest::newRow("expense shows positive") << "5401" << false << false << "3,000.00";
    // With revenue in the formula the row is a profit line, so the expense is taken away: 10,000 -
    // 3,000 = 7,000.00.
    QTest::newRow("revenue and expense both present") << "5001+5401" << false << false << "7,000.00";
    // A line of several expense sub-accounts (four taxes) is an item line however long its formula.
    QTest::newRow("long expense-only formula stays positive")
        << "5401+5402+5403+5601+5602" << false << false << "3,000.00";
    QTest::newRow("20 characters read as an item line") << "5401+5402+5403+5601" << false << false << "3,000.00";
    // 5051 has no lines, yet with it the row is a profit line, so the 3,000 expense shows as
    // -3,000.00.
    QTest::newRow("profit line without revenue is a loss") << "5051+5401" << false << false << "-3,000.00";
    // Balance-sheet accounts are not computed on the income statement; the cell keeps its formula
    // text.
    QTest::newRow("balance-sheet accounts keep the text") << "1001+1002" << false << false << "1001+1002";
    QTest::newRow("minus term subtracts") << "5001-5401" << false << false << "7,000.00";
    // After both the return and the transfer: 10,000 - 2,000 - 3,000 = 5,000.00, the same as
    // without the transfer.
    QTest::newRow("profit line after the transfer") << "5001+5051+5111+5301+5401+5402" << true << true
                                                    << "5,000.00";
}

// Vouchers 1 and 2 post the revenue and the expense, and voucher 3 posts the return. The transfer
// takes voucher number 4 of month 1.
void StatementsTest::incomeStatementLines() {
    QFETCH(QString, formula);
    QFETCH(bool, transferred);
    QFETCH(bool, salesReturn);
    QFETCH(QString, shown);
    Database& db = emptySet();
    test::insertLines(db, {Line("1002").number(1).debit(10000), Line("5001").number(1).credit(10000),
                           Line("5401").number(2).debit(3000), Line("1405").number(2).credit(3000)});
    if (salesReturn)
        test::insertLines(db,
                          {Line("5001").number(3).debit(2000), Line("1002").number(3).credit(2000)});
    // The stored transfer offsets the month's revenue and expense balances. Every expected figure
    // is the same with or without it, so the statement must leave the transfer's lines out.
    if (transferred) {
        const ProfitTransfer t = buildProfitTransfer(db, QStringLiteral("001"), 4, 1);
        QVERIFY(t.refusal.ok);
        storeDraft(db, t.lines, 1, 4);
    }
    QCOMPARE(formula.size() == 19 ? 19 : storedLength(formula), storedLength(formula));
    const Layout layout{{QStringLiteral("行"), QStringLiteral("1"), formula, formula, {}}};
    const Computed c = compute(db, Kind::IncomeStatement, 4, 1, layout);
    QCOMPARE(cell(c, 0, 3), shown);
    QCOMPARE(cell(c, 0, 4), shown); // month 1: the year is the month
    QCOMPARE(c.outcome.text, QStringLiteral("计算完毕"));
}

// The template's 其中 lines name sub-accounts: one the set keeps fills its line, one it lacks shows 0.00 (not
// its code), and the four taxes of line 9 stay a positive item line.
void StatementsTest::incomeStatementSubItems() {
    // Adds three sub-accounts. One voucher books 5,300 on 560102, and another books 1,200 + 50 on
    // the two tax sub-accounts, both paid from 1002.
    Database& db = emptySet();
    db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('560102','广告费和业务宣传费','损益'),"
                              "('540307','房产税','损益'),('540309','印花税','损益')"));
    test::insertLines(db, {Line("560102").number(1).debit(5300), Line("1002").number(1).credit(5300),
                           Line("540307").number(2).debit(1200), Line("540309").number(2).debit(50),
                           Line("1002").number(2).credit(1250)});
    // The stored template layout is used, so the line numbers below are the template's own.
    const Layout layout = loadLayout(db, Kind::IncomeStatement);
    const Computed c = compute(db, Kind::IncomeStatement, 4, 1, layout);
    // Finds the row whose line number field matches, then reads its month column 3.
    auto line = [&](int n) { return cell(c, rowOf(layout, 1, QString::number(n)), 3); };
    QCOMPARE(line(13), QStringLiteral("5,300.00")); // 广告费和业务宣传费
    QCOMPARE(line(11), QStringLiteral("5,300.00")); // 销售费用 with the accounts below it
    QCOMPARE(line(12), QStringLiteral("0.00"));     // 商品维修费: no such sub-account here
    QCOMPARE(line(9), QStringLiteral("1,250.00"));  // 城镇土地使用税、房产税、车船税、印花税
    QCOMPARE(line(3), QStringLiteral("1,250.00"));
    // The line numbered 21 takes both expenses away: -(5,300 + 1,250) = -6,550.00.
    QCOMPARE(line(21), QStringLiteral("-6,550.00"));
}

// Month 3 is computed after months 1 and 2 are closed. Revenue is 100, 200 and 400 by month. The
// expense has 50 in the opening rows and 30 in month 2.
void StatementsTest::incomeStatementYearToDate() {
    Database& db = emptySet();
    // Opening rows of an expense (a set started mid-year carries the earlier months there).
    addOpening(db, QStringLiteral("5602"), 50, 0);
    addOpening(db, QStringLiteral("1002"), 0, 50);
    test::insertLines(db, {Line("1002").inMonth(1).debit(100), Line("5001").inMonth(1).credit(100),
                           Line("1002").inMonth(2).debit(200), Line("5001").inMonth(2).credit(200),
                           Line("5602").inMonth(2).debit(30), Line("1002").inMonth(2).credit(30),
                           Line("1002").inMonth(3).debit(400), Line("5001").inMonth(3).credit(400)});
    QVERIFY(Closing::closeMonth(db, 1, 1).ok);
    QVERIFY(Closing::closeMonth(db, 2, 1).ok);
    const QString profit = QStringLiteral("5001+5051+5111+5301+5401+5602");
    const Layout layout{{QStringLiteral("收入"), {}, QStringLiteral("5001"), QStringLiteral("5001"), QStringLiteral("9")},
                        {QStringLiteral("管理费用"), {}, QStringLiteral("5602"), QStringLiteral("5602"), {}},
                        {QStringLiteral("利润"), {}, profit, profit, {}},
                        // No term of the month's formula matches: the year still takes the month.
                        {QStringLiteral("文字"), {}, QStringLiteral("备注"), QStringLiteral("5001"), {}}};
    const Computed c = compute(db, Kind::IncomeStatement, 4, 3, layout);
    QCOMPARE(cell(c, 0, 3), QStringLiteral("400.00"));
    // The year's revenue is 100 + 200 + 400 = 700.00.
    QCOMPARE(cell(c, 0, 4), QStringLiteral("700.00"));
    // The 9 in field 4 shows as 9.00 in column 5.
    QCOMPARE(cell(c, 0, 5), QStringLiteral("9.00"));
    QCOMPARE(cell(c, 1, 3), QStringLiteral("0.00"));
    // The year's expense is 50 from the opening rows plus 30 in month 2, so 80.00, with nothing in
    // month 3.
    QCOMPARE(cell(c, 1, 4), QStringLiteral("80.00"));
    QCOMPARE(cell(c, 2, 3), QStringLiteral("400.00"));
    // The year's profit is 700 - 80 = 620.00.
    QCOMPARE(cell(c, 2, 4), QStringLiteral("620.00"));
    QCOMPARE(cell(c, 3, 3), QStringLiteral("备注"));
    QCOMPARE(cell(c, 3, 4), QStringLiteral("700.00"));
}

// Each flowLine call writes one voucher row on 1002, dated the 10th of its month and carrying a
// cash-flow code. Month 2 is computed: code 01 nets 800 - 300 = 500, code 02 is 40, and month 1
// adds 1,000 of code 01 to the year.
void StatementsTest::cashFlowStatement() {
    Database& db = emptySet();
    auto flowLine = [&](int month, const QString& code, double debit, double credit) {
        db.execute(QStringLiteral("insert into 凭证 (凭证编号,入账日期,科目编码,借方金额,贷方金额,流量编码) "
                                  "values (1,?,'1002',?,?,?)"),
                   {Dialect::dateValue(QDate(2024, month, 10)), debit, credit, code});
    };
    flowLine(2, QStringLiteral("01"), 800, 0);
    flowLine(2, QStringLiteral("01"), 0, 300);
    flowLine(2, QStringLiteral("02"), 40, 0);
    flowLine(1, QStringLiteral("01"), 1000, 0);
    flowLine(3, QStringLiteral("01"), 5, 0); // after the chosen month
    flowLine(2, QStringLiteral("99"), 7, 0); // not an item of the table
    const Layout layout{{QStringLiteral("销售收到"), QStringLiteral("1"), QStringLiteral("01"), {}, {}},
                        {QStringLiteral("其他收到"), QStringLiteral("2"), QStringLiteral("02"), {}, {}},
                        {QStringLiteral("经营小计"), QStringLiteral("3"), QStringLiteral("01+02"), {}, {}},
                        {QStringLiteral("经营合计"), QStringLiteral("4"), QStringLiteral("01+02"), {}, {}},
                        {QStringLiteral("无此项目"), QStringLiteral("5"), QStringLiteral("99"), {}, {}},
                        {QStringLiteral("手填"), QStringLiteral("6"), {}, QStringLiteral("12.5"), QStringLiteral("3")},
                        {QStringLiteral("总计"), QStringLiteral("7"), {}, {}, {}}};
    const Computed c = compute(db, Kind::CashFlow, 4, 2, layout);
    QCOMPARE(cell(c, 0, 3), QStringLiteral("500.00"));
    QCOMPARE(cell(c, 0, 4), QStringLiteral("1,500.00")); // the year up to month 2
    // The 小计 row adds both items: 500 + 40 = 540.00.
    QCOMPARE(cell(c, 2, 3), QStringLiteral("540.00"));
    // Code 99 has a line of 7, yet its row shows 0.00.
    QCOMPARE(cell(c, 4, 3), QStringLiteral("0.00"));
    // A row without a formula keeps its figures as numbers: 12.5 shows as 12.50 and 3 as 3.00.
    QCOMPARE(cell(c, 5, 4), QStringLiteral("12.50"));
    QCOMPARE(cell(c, 5, 5), QStringLiteral("3.00"));
    // A last line without a formula (a layout of before) takes the grand total: every line but the one
    // ending in 合计 (the 小计 line counts beside its items).
    QCOMPARE(cell(c, 6, 3), QStringLiteral("1,080.00"));
    // Year: 1,500 + 40 + 1,540 + 0 + 12.50 = 3,092.50. The month above is 500 + 40 + 540 + 0 =
    // 1,080.00.
    QCOMPARE(cell(c, 6, 4), QStringLiteral("3,092.50"));
}

// The bank opens at 1,000. January takes in 100 under item 01. February takes in 800 under 01,
// pays 300 of expense under 04 and moves 200 from the bank to cash. Month 2 of the template
// cash-flow layout is computed.
void StatementsTest::cashFlowTemplateOutflowsAndCashBalances() {
    Database& db = emptySet();
    addOpening(db, QStringLiteral("1002"), 1000, 0);
    addOpening(db, QStringLiteral("3001"), 0, 1000);
    test::insertLines(db, {Line("1002").inMonth(1).number(1).debit(100).cashFlow("01"), Line("5001").inMonth(1).number(1).credit(100),
                           Line("1002").inMonth(2).number(1).debit(800).cashFlow("01"), Line("5001").inMonth(2).number(1).credit(800),
                           Line("5602").inMonth(2).number(2).debit(300), Line("1002").inMonth(2).number(2).credit(300).cashFlow("04"),
                           // Cash drawn from the bank: between two cash accounts, no item.
                           Line("1001").inMonth(2).number(3).debit(200), Line("1002").inMonth(2).number(3).credit(200)});
    const Layout layout = loadLayout(db, Kind::CashFlow);
    const Computed c = compute(db, Kind::CashFlow, 4, 2, layout);
    // Finds a row by the line number shown in sheet column 2. It returns "?" when the template has
    // no such line, so the comparison fails and shows the missing line.
    auto line = [&](const char* number, int column) {
        for (int r = 0; r < c.sheet.rowCount(); ++r)
            if (c.sheet.text(r, 2) == QString::fromUtf8(number)) return cell(c, r, column);
        return QStringLiteral("?");
    };
    // Outflows are positive and subtracted in the subtotals, as the standard prints them.
    QCOMPARE(line("1", 3), QStringLiteral("800.00"));
    QCOMPARE(line("4", 3), QStringLiteral("300.00"));
    // The February subtotal is 800 - 300 = 500.00.
    QCOMPARE(line("7", 3), QStringLiteral("500.00"));
    QCOMPARE(line("20", 3), QStringLiteral("500.00"));
    // 1,000 plus January's 100. The 200 moved from 1002 to 1001 leaves the sum of the two cash
    // accounts unchanged.
    QCOMPARE(line("21", 3), QStringLiteral("1,100.00")); // at the start of February
    // 1,100 + 500 = 1,600.00.
    QCOMPARE(line("22", 3), QStringLiteral("1,600.00"));
    // The year so far is 100 + 800 - 300 = 600.00.
    QCOMPARE(line("20", 4), QStringLiteral("600.00"));
    QCOMPARE(line("21", 4), QStringLiteral("1,000.00")); // at the start of the year
    QCOMPARE(line("22", 4), QStringLiteral("1,600.00"));
}

// Books a random but balanced year, transfers profit several times and closes each month. After
// every step it checks that the balance sheet balances. It also checks that the change in
// undistributed profit since the year start equals the income statement's year-to-date net profit.
void StatementsTest::generatedYearBalancesEveryMonth() {
    Database& db = emptySet();
    // A sub-account under 5602 with 主项目 set to 1; random lines on it get a primary code from P0 to
    // P2.
    db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别,主项目) values ('560201','办公费','损益',1)"));
    // Opening balances of balance-sheet accounts only: the year-start profit is what 3104 carries.
    addOpening(db, QStringLiteral("1002"), 100000, 0);
    addOpening(db, QStringLiteral("1601"), 50000, 0);
    addOpening(db, QStringLiteral("1602"), 0, 10000);
    addOpening(db, QStringLiteral("2202"), 0, 40000);
    addOpening(db, QStringLiteral("3001"), 0, 90000);
    // The debits 100,000 + 50,000 equal the credits 10,000 + 40,000 + 90,000 + 10,000, so the year
    // opens balanced.
    addOpening(db, QStringLiteral("3104"), 0, 10000);

    QStringList accounts;
    // Random lines may land on any account except 3103 and 3104. Every 3103 line counted at the
    // end therefore comes from a transfer.
    db.forEach(QStringLiteral("select 科目编码 from 科目 where 科目编码 not in ('3103','3104')"), {},
               [&](const QSqlQuery& q) {
                   accounts << q.value(0).toString();
                   return true;
               });
    QVERIFY(accounts.size() > 60);
    QRandomGenerator rng(20240101);
    const Layout balance = loadLayout(db, Kind::BalanceSheet);
    const Layout income = loadLayout(db, Kind::IncomeStatement);
    const int lastRow = int(balance.size()) - 1;
    // The profit row is found by its right-half name in field 4. The income statement's net profit
    // row is found by its line number, 32.
    const int profitRow = rowOf(balance, 4, QStringLiteral("未分配利润"));
    const int netRow = rowOf(income, 1, QStringLiteral("32"));
    QVERIFY(profitRow >= 0 && netRow >= 0);

    // Each voucher has 2 to 4 lines. The first n - 1 are random amounts from 0.01 to 49,999.99 on
    // random accounts, each a debit or a credit. A last line on 1002 takes the opposite of their
    // net, so the voucher balances: for debits of 10 and 4 and a credit of 3, the net is 11 and
    // the 1002 line is a credit of 11.
    auto addMonth = [&](int month, int firstNumber, int vouchers) {
        QVector<Line> lines;
        for (int v = 0; v < vouchers; ++v) {
            const int n = 2 + int(rng.bounded(3));
            double debit = 0;
            for (int i = 0; i < n - 1; ++i) {
                const double amount = double(rng.bounded(1, 5000000)) / 100;
                const QString code = accounts.at(int(rng.bounded(int(accounts.size()))));
                Line l(code);
                l.inMonth(month).number(firstNumber + v);
                if (code == QStringLiteral("560201")) l.primary(QStringLiteral("P%1").arg(rng.bounded(3)));
                if (rng.bounded(2)) {
                    l.debit(amount);
                    debit += amount;
                } else {
                    l.credit(amount);
                    debit -= amount;
                }
                lines << l;
            }
            Line last(QStringLiteral("1002"));
            last.inMonth(month).number(firstNumber + v);
            if (debit > 0)
                last.credit(debit);
            else
                last.debit(-debit);
            lines << last;
        }
        test::insertLines(db, lines);
    };
    // The balance sheet must pass its balance test, and its last row must show equal year-start
    // totals in both halves. The change in 未分配利润 from column 7 to column 8 must then match the
    // year column of the net profit line.
    auto check = [&](int month) {
        const Computed b = compute(db, Kind::BalanceSheet, 4, month, balance);
        QVERIFY2(b.outcome.ok, qPrintable(QStringLiteral("month %1: %2 vs %3").arg(month).arg(
                                   b.sheet.text(lastRow, 4), b.sheet.text(lastRow, 8))));
        QCOMPARE(b.sheet.text(lastRow, 3), b.sheet.text(lastRow, 7));
        const Computed i = compute(db, Kind::IncomeStatement, 4, month, income);
        const double change = b.sheet.number(profitRow, 8) - b.sheet.number(profitRow, 7);
        // Both sides are rounded to two places before comparing, because the change is a
        // difference of two doubles.
        QVERIFY2(nearlyEqual(round2(change), round2(i.sheet.number(netRow, 4))),
                 qPrintable(QStringLiteral("month %1: change %2, net profit %3")
                                .arg(month)
                                .arg(change, 0, 'f', 2)
                                .arg(i.sheet.number(netRow, 4), 0, 'f', 2)));
    };
    auto transfer = [&](int month, int number) {
        const ProfitTransfer t = buildProfitTransfer(db, QStringLiteral("001"), 4, month);
        QVERIFY(t.refusal.ok);
        storeDraft(db, t.lines, month, number);
    };

    // Each month gets 25 vouchers numbered 1 to 25, and April also gets a sales return numbered
    // 90. The check runs before and after each transfer in months 3, 5, 6, 9 and 12. Then the
    // month is closed, and the following month, still empty, is checked.
    for (int month = 1; month <= 12; ++month) {
        addMonth(month, 1, 25);
        if (month == 4) // a sales return
            test::insertLines(db, {Line("5001").inMonth(4).number(90).debit(1234.56),
                                   Line("1002").inMonth(4).number(90).credit(1234.56)});
        check(month);
        if (month % 3 == 0 || month == 5) {
            transfer(month, 100);
            check(month);
        }
        QVERIFY(Closing::closeMonth(db, month, 1).ok);
        // June is closed first, then gets vouchers 200 to 204 and a second transfer numbered 300
        // before it is closed again.
        if (month == 6) {
            // Reopen June, book more, transfer what remains, close again.
            QVERIFY(Closing::reopenMonth(db, 7, 1).ok);
            addMonth(6, 200, 5);
            check(6);
            transfer(6, 300);
            check(6);
            QVERIFY(Closing::closeMonth(db, 6, 1).ok);
        }
        if (month < 12) check(month + 1); // a month with nothing booked yet
    }
    // The figures compared were real ones: a year of profit, transferred in part.
    const Computed year = compute(db, Kind::IncomeStatement, 4, 12, income);
    // A year's net profit above 1,000 in size shows that the checks compared real figures, not
    // zeros.
    QVERIFY(std::fabs(year.sheet.number(netRow, 4)) > 1000);
    // At least five 3103 lines, all of them written by the transfers.
    QVERIFY(db.scalar(QStringLiteral("select count(*) from 凭证 where 科目编码='3103'")).toInt() >= 5);
}

// Revenue of 1,000 on 5001 under primary code P01 and an expense of 400 on 5602. The first
// transfer reverses each balance, keeping the primary code, and posts both sides against 3103: a
// credit of 1,000 and a debit of 400.
void StatementsTest::profitTransferRunTwice() {
    test::AccountSetFixture f;
    Database& db = f.db();
    test::insertLines(db, {Line("1002").number(1).debit(1000),
                           Line("5001").number(1).credit(1000).primary(QStringLiteral("P01")),
                           Line("5602").number(1).debit(400), Line("1002").number(1).credit(400)});
    ProfitTransfer first = buildProfitTransfer(db, QStringLiteral("001"), 4, 1);
    QVERIFY(first.refusal.ok);
    QCOMPARE(first.lines.size(), 4);
    QCOMPARE(first.lines.at(0).accountCode, QStringLiteral("5001"));
    QCOMPARE(first.lines.at(0).primaryCode, QStringLiteral("P01"));
    QCOMPARE(first.lines.at(0).debit, 1000.0);
    QCOMPARE(first.lines.at(1).accountCode, QStringLiteral("5602"));
    QCOMPARE(first.lines.at(1).credit, 400.0);
    QCOMPARE(first.lines.at(2).accountCode, QStringLiteral("3103"));
    QCOMPARE(first.lines.at(2).credit, 1000.0);
    QCOMPARE(first.lines.at(3).debit, 400.0);
    for (const DraftLine& l : first.lines)
        QCOMPARE(l.summary, QStringLiteral("结转本期损益"));
    storeDraft(db, first.lines, 1, 2);

    // A new expense of 50 after the first transfer. The second draft covers only this expense,
    // because 5001 and 5602 already net to zero.
    test::insertLines(db, {Line("5601").number(3).debit(50), Line("1001").number(3).credit(50)});
    const ProfitTransfer second = buildProfitTransfer(db, QStringLiteral("001"), 4, 1);
    QVERIFY(second.refusal.ok);
    QCOMPARE(second.lines.size(), 2);
    QCOMPARE(second.lines.at(0).accountCode, QStringLiteral("5601"));
    QCOMPARE(second.lines.at(0).credit, 50.0);
    QCOMPARE(second.lines.at(1).accountCode, QStringLiteral("3103"));
    QCOMPARE(second.lines.at(1).debit, 50.0);
    storeDraft(db, second.lines, 1, 4);

    const ProfitTransfer third = buildProfitTransfer(db, QStringLiteral("001"), 4, 1);
    // With nothing left to transfer, the third build is refused.
    QVERIFY(!third.refusal.ok);
    QCOMPARE(third.refusal.text, QStringLiteral("本期损益已全部结转,没有需要结转的余额"));

    // From the menu the transfer opens in the voucher window, unsaved, dated the month's last day so that
    // in the books it stands after the month's sales (the 1st put it before them).
    test::insertLines(db, {Line("5603").number(5).debit(7), Line("1001").number(5).credit(7)});
    f.ctx().login.currentPeriod = 1;
    QDate shown;
    // The hook runs on the next dialog the navigator opens and reads that dialog's first date box.
    f.navigator().onNextOpen([&](QDialog& w) {
        shown = w.findChild<QDateEdit*>(QStringLiteral("日期框1"))->date();
        return 0;
    });
    transferProfit(f.ctx(), nullptr);
    QCOMPARE(f.navigator().openedNames(), QStringList{QStringLiteral("凭证")});
    QCOMPARE(shown, QDate(f.ctx().login.startYear, 1, 31));
    // There is still only one 5603 line: the voucher window was left unsaved, so the draft's
    // credit of 7 was never written.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from 凭证 where 科目编码='5603'")).toInt(), 1);
}

// A user with only the 制单 right is refused. A closed January cannot be transferred, while
// February's build takes January's untransferred expense of 10 as its first line. From the menu,
// the refusal appears as a message and no window opens.
void StatementsTest::profitTransferRefusals() {
    test::AccountSetFixture f;
    Database& db = f.db();
    test::insertLines(db, {Line("5602").inMonth(1).debit(10), Line("1001").inMonth(1).credit(10)});
    db.execute(QStringLiteral("insert into 用户 (编号,用户,密码,权限) values ('002','制单员','','制单')"));
    QCOMPARE(buildProfitTransfer(db, QStringLiteral("002"), 4, 1).refusal.text, QStringLiteral("权限不够"));
    QVERIFY(Closing::closeMonth(db, 1, 1).ok);
    QCOMPARE(buildProfitTransfer(db, QStringLiteral("001"), 4, 1).refusal.text,
             QStringLiteral("1月已结账,不能结转损益"));
    // The next month carries the untransferred balance of January forward.
    const ProfitTransfer next = buildProfitTransfer(db, QStringLiteral("001"), 4, 2);
    QVERIFY(next.refusal.ok);
    QCOMPARE(next.lines.first().credit, 10.0);
    f.ctx().login.currentPeriod = 1;
    f.actAs(QStringLiteral("002"), QStringLiteral("制单员"), QStringLiteral("制单"));
    transferProfit(f.ctx(), nullptr);
    QCOMPARE(f.messages().lastText(), QStringLiteral("权限不够"));
    QVERIFY(f.navigator().openedNames().isEmpty());
}

// Grid row r+1 and column c+1 show layout row r, field c. Row 0 holds the headings, so the 32
// stored rows fill a grid of 33.
void StatementsTest::windowSaveImportExportRoundTrip() {
    test::AccountSetFixture f;
    Database& db = f.db();
    const Layout stored = loadLayout(db, Kind::BalanceSheet);
    QCOMPARE(stored.size(), 32);
    BalanceSheetWindow w(f.ctx());
    QCOMPARE(w.grid().rows(), 33);
    // Export writes a workbook that the desktop service opens once; its path is kept for the
    // import below.
    w.runCommand(QStringLiteral("导出"));
    QCOMPARE(f.desktop().opened.size(), 1);
    const QString exported = f.desktop().opened.first();
    f.messages().clear(); // the export's offer to open the file

    // A changed grid saved replaces the stored layout in grid order...
    w.grid().setText(1, 3, QStringLiteral("1001"));
    w.runCommand(QStringLiteral("保存"));
    // Saving deletes the stored layout first, then writes the grid's rows.
    QCOMPARE(f.messages().texts(),
             (QStringList{QStringLiteral("原信息删除成功,请重新查询"), QStringLiteral("报表保存成功")}));
    QCOMPARE(loadLayout(db, Kind::BalanceSheet).at(0).at(2), QStringLiteral("1001"));
    // ...and importing the exported workbook then saving brings the template layout back whole.
    f.fileDialogs().answers << exported;
    w.runCommand(QStringLiteral("导入"));
    // After the import, the headings are back in grid row 0 and column 0 numbers the rows.
    QCOMPARE(w.grid().text(0, 0), QStringLiteral("序号"));
    QCOMPARE(w.grid().text(5, 0), QStringLiteral("5"));
    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(loadLayout(db, Kind::BalanceSheet), stored);

    // A workbook of our own: columns a to e fill the income statement's columns 1 to 5.
    IncomeStatementWindow income(f.ctx());
    // In the Numbering form the workbook's first row is taken as headings, so only the data row
    // below it is saved.
    fillGridFromSheet(income.grid(),
                      {{QStringLiteral("项目"), QStringLiteral("行次"), QStringLiteral("本期数"),
                        QStringLiteral("本年累计数"), QStringLiteral("上年累计数")},
                       {QStringLiteral("收入"), QStringLiteral("1"), QStringLiteral("5001"), QStringLiteral("5001"),
                        QStringLiteral("88")}},
                      ImportForm::Numbering);
    income.runCommand(QStringLiteral("保存"));
    QCOMPARE(loadLayout(db, Kind::IncomeStatement),
             (Layout{{QStringLiteral("收入"), QStringLiteral("1"), QStringLiteral("5001"), QStringLiteral("5001"),
                      QStringLiteral("88")}}));
}

void StatementsTest::windowComputeShowsAmountsAndDisablesSave() {
    test::AccountSetFixture f;
    // One balanced voucher puts 1,234,567.80 into 1002 against revenue.
    test::insertLines(f.db(), {Line("1002").debit(1234567.8), Line("5001").credit(1234567.8)});
    CashFlowStatementWindow cash(f.ctx());
    BalanceSheetWindow w(f.ctx());
    QCOMPARE(w.periodBox()->currentText(), QStringLiteral("1"));
    // An unsaved edit in grid row 2, column 3. Computing reloads the stored layout, so the edit
    // does not survive.
    w.grid().setText(2, 3, QStringLiteral("未保存的修改"));
    w.runCommand(QStringLiteral("计算"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("试算平衡"));
    QCOMPARE(w.grid().text(2, 4), QStringLiteral("1,234,567.80")); // 货币资金, the unsaved edit discarded
    QCOMPARE(w.grid().text(2, 3), QStringLiteral("0.00"));
    // Once the grid shows amounts instead of formulas, saving is disabled, and running 保存 anyway
    // adds no new message.
    QVERIFY(!w.toolbar()->command(QStringLiteral("保存"))->isEnabled());
    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("试算平衡"));
    w.runCommand(QStringLiteral("计算")); // computing again stays possible; saving does not come back
    QVERIFY(!w.toolbar()->command(QStringLiteral("保存"))->isEnabled());
}

// Each of four queries must be answered from a covering index by the embedded engine. This must
// hold both before and after ANALYZE writes statistics that can change the plan. Three queries
// group voucher rows by the first four characters of the account code or by cash-flow code, and by
// whether the month is the chosen month 3. The fourth sums closing rows before period 3.
void StatementsTest::heavyQueriesUseCoveringIndexes() {
    Database& db = emptySet();
    // The check reads the embedded engine's plans, so a server connection skips it.
    if (db.isServer()) QSKIP("query plans of the embedded engine");
    const Dialect& d = db.dialect();
    const QString m = d.monthOf(QStringLiteral("入账日期"));
    const QStringList queries = {
        QStringLiteral("select %1,case when %2=3 then 1 else 0 end,total(借方金额),total(贷方金额) from 凭证 "
                       "where %2 in (1,3) group by 1,2")
            .arg(d.leftOf(QStringLiteral("科目编码"), 4), m),
        QStringLiteral("select %1,case when %2=3 then 1 else 0 end,total(借方金额),total(贷方金额) from 凭证 "
                       "where %2<=3 group by 1,2")
            .arg(d.leftOf(QStringLiteral("科目编码"), 4), m),
        QStringLiteral("select 流量编码,case when %1=3 then 1 else 0 end,total(借方金额),total(贷方金额) from 凭证 "
                       "where 流量编码>'' and %1<=3 group by 1,2")
            .arg(m),
        QStringLiteral("select %1,total(借方合计),total(贷方合计) from 结账 where 结账期间<3 group by 1")
            .arg(d.leftOf(QStringLiteral("科目编码"), 4)),
    };
    for (bool analysed : {false, true}) {
        if (analysed) db.execute(QStringLiteral("ANALYZE"));
        for (const QString& sql : queries) {
            QString plan;
            // Column 3 of EXPLAIN QUERY PLAN holds SQLite's text for each plan step; the steps are
            // joined into one string for the search.
            for (const DbRow& r : db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
                plan += r.text(3) + QLatin1Char('\n');
            QVERIFY2(plan.contains(QStringLiteral("COVERING INDEX")), qPrintable(sql + QLatin1Char('\n') + plan));
        }
    }
}

namespace {
// A month with customers on both sides, cash moving, an expense and a sale.
void partsMonth(Database& db) {
    // Two customers under 1122, and cash opens at 500. 甲 buys on credit for 800. 乙 pays 300 into
    // the bank under cash-flow item 01 and is left with a credit of 300. An expense of 120 is paid
    // from cash, so cash and bank end at 380 + 300 = 680.
    db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('112201','客户甲','资产'),"
                              "('112202','客户乙','资产')"));
    addOpening(db, QStringLiteral("1001"), 500, 0);
    test::insertLines(db, {Line("112201").inMonth(1).number(1).debit(800), Line("5001").inMonth(1).number(1).credit(800),
                           Line("1002").inMonth(1).number(2).debit(300).cashFlow(QStringLiteral("01")),
                           Line("112202").inMonth(1).number(2).credit(300),
                           Line("5602").inMonth(1).number(3).debit(120), Line("1001").inMonth(1).number(3).credit(120)});
}
} // namespace

// Every figure of the three statements is the sum of its parts, each added or taken away as the figure
// does, to the cent.
void StatementsTest::figurePartsMakeTheFigure() {
    // For each statement, the parts of every amount whose formula field is not empty are summed
    // with their signs. The sum must equal the computed figure exactly, not within a tolerance.
    // Column 5 is skipped for the income and cash-flow statements, and more than 10 figures per
    // statement must be checked.
    Database& db = emptySet();
    partsMonth(db);
    for (Kind kind : {Kind::BalanceSheet, Kind::IncomeStatement, Kind::CashFlow}) {
        const Description& desc = describe(kind);
        const Layout layout = loadLayout(db, kind);
        const Computed computed = compute(db, kind, 4, 1, layout);
        int checked = 0;
        for (int line = 0; line < layout.size(); ++line)
            for (int column : desc.amountColumns) {
                // Field column - 1 of the layout row is the formula behind sheet column column.
                if (layout.at(line).value(column - 1).isEmpty() || (kind != Kind::BalanceSheet && column == 5)) continue;
                Money sum;
                for (const FigurePart& p : figureParts(db, kind, 4, 1, layout, line, column))
                    sum += p.subtract ? -p.amount : p.amount;
                QVERIFY2(sum.toStored() == computed.sheet.number(line, column),
                         qPrintable(QStringLiteral("%1 line %2 column %3: %4 vs %5")
                                        .arg(desc.name).arg(line + 1).arg(column)
                                        .arg(sum.toStored()).arg(computed.sheet.number(line, column))));
                ++checked;
            }
        QVERIFY(checked > 10);
    }
    // 应收账款 is made of the debit balances of the customers, named as such.
    const Layout sheet = loadLayout(db, Kind::BalanceSheet);
    // Only 甲's debit of 800 counts here; 乙's credit of 300 is not part of this figure.
    const QVector<FigurePart> receivable =
        figureParts(db, Kind::BalanceSheet, 4, 1, sheet, rowOf(sheet, 0, QStringLiteral("应收账款")), 4);
    QVERIFY(!receivable.isEmpty());
    QCOMPARE(receivable.first().code, QStringLiteral("1122"));
    QCOMPARE(receivable.first().name, QStringLiteral("应收账款（借方余额）"));
    QCOMPARE(receivable.first().amount.toStored(), 800.0);
    QVERIFY(receivable.first().isAccount);
}

// Keys alone: Enter on a computed figure lists its parts, Enter on an account opens its ledger for the
// figure's months.
void StatementsTest::figureOpensItsPartsAndLedger() {
    // Enter on the computed 管理费用 month figure opens the parts window. The hook records that
    // window's rows, then presses Enter there, which asks the ledger opener for 5602 over months 1
    // to 1.
    test::AccountSetFixture f;
    partsMonth(f.db());
    f.ctx().login.currentPeriod = 1;
    QStringList opened;
    // Records each ledger request as account:from-to instead of opening a window.
    f.ctx().ledgerOpener = [&](QWidget*, const QString& account, int from, int to) {
        opened << QStringLiteral("%1:%2-%3").arg(account).arg(from).arg(to);
    };
    IncomeStatementWindow w(f.ctx());
    w.show();
    w.runCommand(QStringLiteral("计算"));
    // Layout row r is grid row r + 1, because the headings take row 0.
    const int line = rowOf(loadLayout(f.db(), Kind::IncomeStatement), 0, QStringLiteral("管理费用"));
    QStringList shown;
    f.navigator().onNextOpen([&](QDialog& d) {
        auto* parts = qobject_cast<FigurePartsWindow*>(&d);
        if (!parts) return 0;
        const ReportRows* rows = parts->view()->gridModel()->report();
        for (int r = 0; r < rows->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows->columnCount(); ++c) cells << rows->text(r, c);
            shown << cells.join(QLatin1Char('|'));
        }
        // Saves a picture of the parts window only when TAVRIN_GRAB_DIR is set.
        if (!qEnvironmentVariableIsEmpty("TAVRIN_GRAB_DIR"))
            parts->grab().save(qEnvironmentVariable("TAVRIN_GRAB_DIR") + QStringLiteral("/数据构成.png"));
        QTest::keyClick(parts->view(), Qt::Key_Return);
        return 0;
    });
    w.view()->setCurrentCell(line + 1, 3);
    QTest::keyClick(w.view(), Qt::Key_Return);
    // One part, 5602 added at 120.00, followed by a total row.
    QCOMPARE(shown, (QStringList{"5602|管理费用|120.00|加|120.00", "|合计|||120.00"}));
    QCOMPARE(opened, QStringList{"5602:1-1"});
    // Before 计算 the grid holds formulas: Enter is the grid's own.
    IncomeStatementWindow fresh(f.ctx());
    fresh.view()->setCurrentCell(line + 1, 3);
    // handleKey returns false: the uncomputed grid does not treat Return as a request for a
    // figure's parts.
    QVERIFY(!fresh.view()->handleKey(Qt::Key_Return));
}

void StatementsTest::printComputesAndPrintsTheSheet() {
    test::AccountSetFixture f;
    partsMonth(f.db());
    f.ctx().login.currentPeriod = 1;
    RecordingPrintService printer;
    f.ctx().printService = &printer;
    BalanceSheetWindow w(f.ctx());
    w.runCommand(QStringLiteral("打印"));
    QCOMPARE(printer.calls().size(), 1);
    const PrintDocument& doc = printer.calls().first().document;
    QCOMPARE(doc.title, QStringLiteral("资产负债表"));
    QCOMPARE(doc.pageCount, 1);
    QCOMPARE(w.grid().text(2, 4), QStringLiteral("680.00")); // 货币资金, computed for the print
    QVERIFY(!renderPageImage(doc, 0, 72).isNull());
    // As with the parts window, the page is saved as a picture only when TAVRIN_GRAB_DIR is set.
    if (!qEnvironmentVariableIsEmpty("TAVRIN_GRAB_DIR"))
        renderPageImage(doc, 0, 110).save(qEnvironmentVariable("TAVRIN_GRAB_DIR") + QStringLiteral("/资产负债表-打印.png"));
}

// QTEST_MAIN supplies main, which runs every private slot of StatementsTest; the moc include
// supplies the code Q_OBJECT needs.
QTEST_MAIN(StatementsTest)
#include "tst_statements.moc"
