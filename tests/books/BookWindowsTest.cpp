// The book windows as a user meets them: a double-click on a ledger, journal or cash-flow line opens its
// voucher and the book refreshes after it closes; a summary row and a general-ledger row open the detail
// ledger of that group or month; a reversed period range is refused. With TAVRIN_GRAB_DIR set, each window
// is saved as a picture there.
#include "BookLines.h"
#include "books/BookWindows.h"
#include "support/Fixture.h"
#include "platform/Spreadsheet.h"
#include "vouchers/VoucherWindow.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QHeaderView>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// Does nothing unless TAVRIN_GRAB_DIR is set. The fixed size and processEvents() let the layout
// settle before the picture is taken.
void grab(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("TAVRIN_GRAB_DIR");
    if (dir.isEmpty()) return;
    w.resize(1280, 760);
    QApplication::processEvents();
    w.grab().save(dir + "/" + name + ".png");
}

// A real double-click on the cell of a report row.
void doubleClick(BookWindow& w, int reportRow, int column) {
    // The view has one more row than the report, so report row r is view row r + 1. Scrolling
    // first makes the cell's visualRect valid, and the plain click before the double-click makes
    // the cell current.
    GridView* v = w.view();
    v->scrollTo(v->model()->index(reportRow + 1, column));
    const QRect rect = v->visualRect(v->model()->index(reportRow + 1, column));
    QVERIFY(rect.isValid());
    QVERIFY(QTest::qWaitForWindowExposed(v->window()));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, rect.center());
}

// Returns the first report row whose text in the column matches, or −1 if none does.
int findRow(const ReportRows& rows, int column, const QString& text) {
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.text(r, column) == text) return r;
    return -1;
}

// The query dialog answered with one comparison, as the user fills it in.
void answerQuery(TestNavigator& navigator, const QString& field, const QString& op, const QString& value) {
    // Fills the dialog in the user's order: field, operator and value, then 添加条件 to add the
    // condition, then 查询 to run it.
    navigator.onNextOpen([=](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("字段名组合框"))->setCurrentText(field);
        d.findChild<QComboBox*>(QStringLiteral("比较符组合框"))->setCurrentText(op);
        d.findChild<QLineEdit*>(QStringLiteral("字段值编辑框"))->setText(value);
        d.findChild<QPushButton*>(QStringLiteral("添加条件按钮"))->click();
        d.findChild<QPushButton*>(QStringLiteral("查询按钮"))->click();
        return 1;
    });
}

// The voucher window as it opened: its number and date.
QString voucherShown(QDialog& w) {
    // Gives "number@ISO date", for example "1@2024-03-02".
    return w.findChild<QLineEdit*>(QStringLiteral("凭证号编辑框"))->text() + "@" +
           w.findChild<QDateEdit*>(QStringLiteral("日期框1"))->date().toString(Qt::ISODate);
}
} // namespace

// init() builds a fresh account set before every test slot and cleanup() drops it, so no case sees
// another's vouchers.
class BookWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_set.reset(); }
    void lineOpensItsVoucher_data();
    void lineOpensItsVoucher();
    void summaryRowOpensItsLedger();
    void generalLedgerRowOpensMonthLedger();
    void reversedPeriodsRefused();
    void otherWindowsFill();
    void enterOnSearchSearches_data();
    void enterOnSearchSearches();
    void printPreviewsTheShownRows();
    void journalGrowsWhileIdle();

private:
    std::unique_ptr<AccountSetFixture> m_set;
};

// voucherOpener is wired to the real openVoucherWindow, so a double-click in a book goes through
// the navigator and its onNextOpen callbacks. The books then start from the openings and the six
// March lines below.
void BookWindowsTest::init() {
    m_set = std::make_unique<AccountSetFixture>();
    m_set->ctx().voucherOpener = [this](QWidget* parent, const VoucherKey& key) {
        openVoucherWindow(m_set->ctx(), parent, key);
    };
    Database& db = m_set->db();
    // Period 3 is the month of all the voucher lines.
    m_set->login().currentPeriod = 3;
    m_set->ctx().mainSize = QSize(1280, 800);
    setChart(db, {QStringLiteral("1001|库存现金|资产|流量"), QStringLiteral("1002|银行存款|资产|流量"),
                  QStringLiteral("2202|应付账款|负债"), QStringLiteral("6001|主营业务收入|收入")});
    db.execute(QStringLiteral("delete from 流量"));
    db.execute(QStringLiteral("insert into 流量 (流量编码,流量名称) values ('01','销售商品收到的现金')"));
    db.execute(QStringLiteral("insert into 项目 (项目编码,项目名称) values ('P1','华东区')"));
    // Period 0 holds the openings: cash 5,000 on the debit side and payables 1,200 on the credit
    // side.
    addClosing(db, QStringLiteral("1001"), 0, 5000, 0);
    addClosing(db, QStringLiteral("2202"), 0, 0, 1200);
    // Three March vouchers follow. Voucher 1 is an 800 sale in cash, tagged with project P1 and
    // cash item 01. Voucher 2 pays 450 of payables from cash. Voucher 3 settles 120 from the bank.
    addLines(db, {{day(3, 2), 1, "1001", 800, 0, QStringLiteral("P1"), QStringLiteral("01")},
                  {day(3, 2), 1, "6001", 0, 800, QStringLiteral("P1")},
                  {day(3, 5), 2, "2202", 450, 0},
                  {day(3, 5), 2, "1001", 0, 450},
                  {day(3, 9), 3, "1002", 0, 120},
                  {day(3, 9), 3, "2202", 120, 0}});
}

void BookWindowsTest::lineOpensItsVoucher_data() {
    QTest::addColumn<QString>("book");
    QTest::newRow("detail ledger") << QStringLiteral("明细账");
    QTest::newRow("journal") << QStringLiteral("流水账");
    QTest::newRow("cash-flow detail") << QStringLiteral("流量明细表");
}

// Each book is filled its own way. The detail ledger is shown for account 1001 over periods 3 to 3
// with subtotals. The journal is filled by a query for period 3. The cash-flow detail is filled by
// its search button.
void BookWindowsTest::lineOpensItsVoucher() {
    QFETCH(QString, book);
    AppContext& ctx = m_set->ctx();
    std::unique_ptr<BookWindow> w;
    int dateColumn = 0;
    if (book == QStringLiteral("明细账")) {
        auto* l = new DetailLedgerWindow(ctx);
        w.reset(l);
        l->showFor({QStringLiteral("科目编码='1001'"), QStringLiteral("科目编码=?"), {QStringLiteral("1001")}, {}},
                   {QStringLiteral("科目编码")}, 3, 3);
        l->addSubtotals();
        dateColumn = DetailColumn::Date;
    } else if (book == QStringLiteral("流水账")) {
        auto* j = new JournalWindow(ctx);
        w.reset(j);
        m_set->navigator().keepAlive(j);
        m_set->navigator().onNextOpen([](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("字段名组合框"))->setCurrentText(QStringLiteral("期间"));
            d.findChild<QComboBox*>(QStringLiteral("比较符组合框"))->setCurrentText(QStringLiteral("="));
            d.findChild<QLineEdit*>(QStringLiteral("字段值编辑框"))->setText(QStringLiteral("3"));
            d.findChild<QPushButton*>(QStringLiteral("添加条件按钮"))->click();
            d.findChild<QPushButton*>(QStringLiteral("查询按钮"))->click();
            return 1;
        });
        w->show();
        j->toolbar()->run(QStringLiteral("查询"));
        dateColumn = JournalColumn::Date;
    } else {
        w.reset(new CashFlowDetailWindow(ctx));
        w->findChild<QPushButton*>(QStringLiteral("流量搜索"))->click();
        dateColumn = CashFlowColumn::Date;
    }
    w->show();
    m_set->navigator().keepAlive(w.get());
    grab(*w, book);
    const ReportRows* rows = w->rows();
    QVERIFY(rows && rows->rowCount() > 1);
    // The 2 March line belongs to voucher 1.
    const int line = findRow(*rows, dateColumn, QStringLiteral("2024-03-02"));
    QVERIFY(line >= 0);
    // The count before the double-click. A smaller count afterwards proves the book re-read its
    // rows once the voucher dialog closed.
    const int before = rows->rowCount();
    QString shown;
    // The callback runs while the voucher dialog is open, so the deletions happen before the
    // book's refresh.
    m_set->navigator().onNextOpen([&](QDialog& d) {
        shown = d.objectName() + ":" + voucherShown(d);
        // Meanwhile the voucher of 9 March goes away; the book shows that when it comes back.
        m_set->db().execute(QStringLiteral("delete from 凭证 where 凭证编号=3"));
        m_set->db().execute(QStringLiteral("delete from 凭证 where 凭证编号=2"));
        return 0;
    });
    doubleClick(*w, line, 3);
    QCOMPARE(shown, QStringLiteral("凭证:1@2024-03-02"));
    QVERIFY(w->rows()->rowCount() < before);
    // Only voucher lines open a voucher: an opening or total row does nothing.
    const int opened = int(m_set->navigator().openedNames().size());
    if (book == QStringLiteral("明细账")) {
        // Report row 0 of the detail ledger is its opening row.
        doubleClick(*w, 0, 3);
        QCOMPARE(int(m_set->navigator().openedNames().size()), opened);
        QCOMPARE(w->rows()->kind(w->rows()->rowCount() - 1), RowKind::YearTotal); // 小计 kept after the refresh
    }
}

// A 包含 "P" query groups by project. The double-click on the cash row must open the detail ledger
// for that account and project: two rows, the line tagged P1, periods 3 to 3, and its own 查询
// command disabled.
void BookWindowsTest::summaryRowOpensItsLedger() {
    SummaryTableWindow w(m_set->ctx());
    w.show();
    m_set->navigator().keepAlive(&w);
    m_set->navigator().onNextOpen([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("字段名组合框"))->setCurrentText(QStringLiteral("主项目编码"));
        d.findChild<QComboBox*>(QStringLiteral("比较符组合框"))->setCurrentText(QStringLiteral("包含"));
        d.findChild<QLineEdit*>(QStringLiteral("字段值编辑框"))->setText(QStringLiteral("P"));
        d.findChild<QPushButton*>(QStringLiteral("添加条件按钮"))->click();
        d.findChild<QPushButton*>(QStringLiteral("查询按钮"))->click();
        return 1;
    });
    w.toolbar()->run(QStringLiteral("查询"));
    grab(w, QStringLiteral("汇总表"));
    const ReportRows* rows = w.rows();
    QVERIFY(rows);
    const int cash = findRow(*rows, SummaryColumn::Account, QStringLiteral("1001"));
    QVERIFY(cash >= 0);
    QCOMPARE(rows->text(cash, SummaryColumn::Primary), QStringLiteral("P1"));
    QCOMPARE(rows->text(cash, SummaryColumn::PrimaryName), QStringLiteral("华东区"));
    QString ledger;
    m_set->navigator().onNextOpen([&](QDialog& d) {
        auto* l = qobject_cast<DetailLedgerWindow*>(&d);
        // Any other dialog returns at once and leaves ledger empty, so the comparison below fails.
        if (!l) return 0;
        const ReportRows* lr = l->rows();
        ledger = d.objectName() + QString::number(lr->rowCount()) + ":" + lr->text(1, DetailColumn::Primary) + ":" +
                 QString::number(l->fromPeriod()) + "-" + QString::number(l->toPeriod()) + ":" +
                 (l->toolbar()->command(QStringLiteral("查询"))->isEnabled() ? "on" : "off");
        return 0;
    });
    doubleClick(w, cash, 1);
    QCOMPARE(ledger, QStringLiteral("明细账2:P1:3-3:off"));
}

void BookWindowsTest::generalLedgerRowOpensMonthLedger() {
    GeneralLedgerWindow w(m_set->ctx());
    w.show();
    grab(w, QStringLiteral("总账"));
    const ReportRows* rows = w.rows();
    QVERIFY(rows);
    int march = -1;
    // The scan keeps the last row that is cash, a month total and period 3.
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->text(r, GeneralColumn::Account) == QStringLiteral("1001") && rows->kind(r) == RowKind::MonthTotal &&
            rows->text(r, GeneralColumn::Period) == QStringLiteral("3"))
            march = r;
    QVERIFY(march >= 0);
    // Opening 5000, March +800 −450.
    QCOMPARE(rows->number(march, GeneralColumn::Balance), 5350.0);
    QCOMPARE(rows->number(march + 1, GeneralColumn::Debit), 800.0);
    QString ledger;
    m_set->navigator().onNextOpen([&](QDialog& d) {
        auto* l = qobject_cast<DetailLedgerWindow*>(&d);
        if (!l) return 0;
        const ReportRows* lr = l->rows();
        ledger = QString::number(l->fromPeriod()) + "-" + QString::number(l->toPeriod()) + ":" +
                 QString::number(lr->number(0, DetailColumn::Balance)) + ":" +
                 QString::number(lr->number(lr->rowCount() - 1, DetailColumn::Balance));
        return 0;
    });
    // The month's ledger opens for period 3 alone. Its first row carries the 5,000 brought forward
    // and its last row the 5,350 closing.
    doubleClick(w, march, 1);
    QCOMPARE(ledger, QStringLiteral("3-3:5000:5350"));
}

// The range runs from period 3 down to period 1. The search must be refused with a message and
// leave the table empty.
void BookWindowsTest::reversedPeriodsRefused() {
    BalanceTableWindow w(m_set->ctx());
    w.show();
    w.findChild<QComboBox*>(QStringLiteral("组合框1"))->setCurrentText(QStringLiteral("3"));
    w.findChild<QComboBox*>(QStringLiteral("组合框2"))->setCurrentText(QStringLiteral("1"));
    w.findChild<QPushButton*>(QStringLiteral("搜索科目余额表"))->click();
    QCOMPARE(m_set->messages().lastText(), QStringLiteral("起始期间不能大于结束期间"));
    QCOMPARE(w.rows()->rowCount(), 0);
}

// The balance table holds the four accounts, then 合计, then the trial row. The account summary's
// end date defaults to the last day of the current period, 31 March. An empty detail ledger shows
// a hint instead of rows.
void BookWindowsTest::otherWindowsFill() {
    BalanceTableWindow balance(m_set->ctx());
    balance.show();
    balance.findChild<QPushButton*>(QStringLiteral("搜索科目余额表"))->click();
    grab(balance, QStringLiteral("科目余额表"));
    // The accounts, then 合计 and the trial under the opening, the movement and the closing.
    QCOMPARE(balance.rows()->rowCount(), 4 + 2);
    QCOMPARE(balance.rows()->text(4, BalanceColumn::AccountName), QStringLiteral("合计"));
    QVERIFY(balance.rows()->text(5, BalanceColumn::Closing).startsWith(QStringLiteral("试算")));
    AccountSummaryWindow summary(m_set->ctx());
    summary.show();
    QCOMPARE(summary.findChild<QDateEdit*>(QStringLiteral("日期框2"))->date(), QDate(2024, 3, 31));
    summary.findChild<QPushButton*>(QStringLiteral("搜索科目汇总表"))->click();
    grab(summary, QStringLiteral("科目汇总表"));
    QCOMPARE(summary.rows()->rowCount(), 5);
    // 导出 writes the shown rows to a workbook and hands it to the desktop.
    summary.toolbar()->run(QStringLiteral("导出"));
    QCOMPARE(m_set->desktop().opened.size(), 1);
    DetailLedgerWindow empty(m_set->ctx());
    QVERIFY(!empty.hint().isEmpty());
    grab(empty, QStringLiteral("明细账-空"));
}

void BookWindowsTest::enterOnSearchSearches_data() {
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("found");
    QTest::newRow("balance table") << QStringLiteral("科目余额表") << QStringLiteral("科目编辑框")
                                   << QStringLiteral("搜索科目余额表") << int(BalanceColumn::AccountName)
                                   << QStringLiteral("库存现金");
    QTest::newRow("cash-flow detail") << QStringLiteral("流量明细表") << QStringLiteral("流量选择编辑框")
                                      << QStringLiteral("流量搜索") << int(CashFlowColumn::Name)
                                      << QStringLiteral("销售商品收到的现金");
}

// Keys alone: the code typed, Enter on to 搜索, Enter there searches.
void BookWindowsTest::enterOnSearchSearches() {
    QFETCH(QString, book);
    QFETCH(QString, edit);
    QFETCH(QString, button);
    QFETCH(int, column);
    QFETCH(QString, found);
    std::unique_ptr<BookWindow> w;
    if (book == QStringLiteral("科目余额表"))
        w.reset(new BalanceTableWindow(m_set->ctx()));
    else
        w.reset(new CashFlowDetailWindow(m_set->ctx()));
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Before the search the wanted name is not yet in the rows.
    QVERIFY(findRow(*w->rows(), column, found) < 0);
    auto* box = w->findChild<QLineEdit*>(edit);
    box->setFocus();
    QTest::keyClicks(box, book == QStringLiteral("科目余额表") ? QStringLiteral("1001") : QStringLiteral("01"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->findChild<QPushButton*>(button));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(findRow(*w->rows(), column, found) >= 0);
}

// Printing with nothing queried must only give the message and make no call. After the search, one
// preview call carries the titled one-page document, and page 0 must render to an image.
void BookWindowsTest::printPreviewsTheShownRows() {
    RecordingPrintService printer;
    m_set->ctx().printService = &printer;
    BalanceTableWindow w(m_set->ctx());
    w.show();
    w.toolbar()->run(QStringLiteral("打印"));
    QCOMPARE(m_set->messages().lastText(), QStringLiteral("没有可打印的数据，请先查询"));
    QVERIFY(printer.calls().isEmpty());
    w.findChild<QPushButton*>(QStringLiteral("搜索科目余额表"))->click();
    w.toolbar()->run(QStringLiteral("打印"));
    QCOMPARE(printer.calls().size(), 1);
    const PrintDocument& doc = printer.calls().first().document;
    QCOMPARE(printer.calls().first().kind, QStringLiteral("preview"));
    QCOMPARE(doc.title, QStringLiteral("科目余额表"));
    QCOMPARE(doc.pageCount, 1);
    const QImage page = renderPageImage(doc, 0, 72);
    QVERIFY(!page.isNull());
    if (!qEnvironmentVariableIsEmpty("TAVRIN_GRAB_DIR"))
        renderPageImage(doc, 0, 110).save(qEnvironmentVariable("TAVRIN_GRAB_DIR") + QStringLiteral("/科目余额表-打印.png"));
}

// A long month: the first block shows at once, the rest joins it while the window is idle, and the user
// moves through the grid meanwhile without losing the place. 导出 in the middle holds every line; a new
// 查询 or closing the window stops the reading.
void BookWindowsTest::journalGrowsWhileIdle() {
    // One full block beyond the first plus 300 lines more makes the reading go past the first
    // block before it ends.
    const int total = JournalReader::kFirstBlock + JournalReader::kBlock + 300;
    QVector<BookLine> february;
    // Line i falls on 1 + i × 28 / total February, on voucher i / 2 + 1, alternating 6001 for even
    // i and 1001 for odd i. The last line's number (total − 1) / 2 + 1 is checked below.
    for (int i = 0; i < total; ++i) february.append({day(2, 1 + i * 28 / total), i / 2 + 1, i % 2 ? "1001" : "6001", 5, 0});
    addLines(m_set->db(), february);
    JournalWindow w(m_set->ctx());
    m_set->navigator().keepAlive(&w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    answerQuery(m_set->navigator(), QStringLiteral("期间"), QStringLiteral("="), QStringLiteral("2"));
    w.toolbar()->run(QStringLiteral("查询"));
    // Straight after 查询 only the first block is shown, and reading goes on.
    QCOMPARE(w.rows()->rowCount(), JournalReader::kFirstBlock);
    QVERIFY(w.reading());
    grab(w, QStringLiteral("流水账-首屏"));

    GridView* v = w.view();
    // Room for the row numbers of a million lines while the grid grows, so the columns never shift; a
    // finished small result has its own narrow numbers again.
    QHeaderView* numbers = v->verticalHeader();
    // The row-number header is already as wide as seven digits, so growth never shifts the
    // columns.
    QVERIFY(numbers->width() >= numbers->fontMetrics().horizontalAdvance(QStringLiteral("1000000")));
    v->setFocus();
    // The cursor starts on view row 1 in the Summary column; three Down keys bring it to row 4
    // while rows are still arriving.
    v->setCurrentIndex(v->model()->index(1, JournalColumn::Summary));
    for (int i = 0; i < 3; ++i) QTest::keyClick(v, Qt::Key_Down);
    QCOMPARE(v->currentIndex().row(), 4);
    // QTRY_VERIFY keeps the event loop running until reading ends, which lets the idle reads
    // finish.
    QTRY_VERIFY(!w.reading());
    QCOMPARE(w.rows()->rowCount(), total);
    QCOMPARE(v->model()->rowCount(), total + 1);
    QCOMPARE(v->currentIndex().row(), 4); // grown in place, not reset
    // Ctrl+End goes to the last view row, which is total because the view is one row longer than
    // the report.
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(v->currentIndex().row(), total);
    QCOMPARE(w.rows()->text(total - 1, JournalColumn::Number), QString::number((total - 1) / 2 + 1));
    grab(w, QStringLiteral("流水账-末行"));

    // 导出 right after the first block: the rest is read first, and the workbook holds every line.
    answerQuery(m_set->navigator(), QStringLiteral("期间"), QStringLiteral("="), QStringLiteral("2"));
    // A fresh query restarts the reading. 导出 must then read the rest before writing, so reading
    // has stopped and the sheet has one row more than the lines.
    w.toolbar()->run(QStringLiteral("查询"));
    QVERIFY(w.reading());
    w.toolbar()->run(QStringLiteral("导出"));
    QVERIFY(!w.reading());
    QCOMPARE(m_set->desktop().opened.size(), 1);
    QCOMPARE(readFirstSheet(m_set->desktop().opened.first()).size(), total + 1);
    // 打印 likewise previews the whole month.
    RecordingPrintService printer;
    m_set->ctx().printService = &printer;
    answerQuery(m_set->navigator(), QStringLiteral("期间"), QStringLiteral("="), QStringLiteral("2"));
    w.toolbar()->run(QStringLiteral("查询"));
    QVERIFY(w.reading());
    // 打印 likewise finishes reading first, so the preview and the rows cover the whole month.
    w.toolbar()->run(QStringLiteral("打印"));
    QVERIFY(!w.reading());
    QCOMPARE(printer.calls().size(), 1);
    QCOMPARE(w.rows()->rowCount(), total);

    // A new 查询 in the middle stops the old reading: the March lines stay alone.
    answerQuery(m_set->navigator(), QStringLiteral("期间"), QStringLiteral("="), QStringLiteral("2"));
    // The second query replaces the first while it is still reading. The 50 ms wait lets any
    // leftover idle step run, and it must not add February lines to the six March lines from
    // init().
    w.toolbar()->run(QStringLiteral("查询"));
    answerQuery(m_set->navigator(), QStringLiteral("期间"), QStringLiteral("="), QStringLiteral("3"));
    w.toolbar()->run(QStringLiteral("查询"));
    QVERIFY(!w.reading());
    QTest::qWait(50);
    QCOMPARE(w.rows()->rowCount(), 6);
    // For a finished small result the header is narrower than seven digits again.
    QVERIFY(numbers->width() < numbers->fontMetrics().horizontalAdvance(QStringLiteral("1000000")));

    // Closing the window in the middle stops it too.
    answerQuery(m_set->navigator(), QStringLiteral("期间"), QStringLiteral("="), QStringLiteral("2"));
    w.toolbar()->run(QStringLiteral("查询"));
    QVERIFY(w.reading());
    // Escape closes the window. Reading stops at once, and the rows stay at the first block even
    // after the wait.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.reading());
    QTest::qWait(50);
    QCOMPARE(w.rows()->rowCount(), JournalReader::kFirstBlock);
}

QTEST_MAIN(BookWindowsTest)
#include "BookWindowsTest.moc"
