// The 期初 window: new opening rows, the duplicate rule on filled-in codes, which stored rows an update or
// a delete addresses, amounts, and the workbook exchange.
#include "ClosingRows.h"
#include "periods/OpeningBalancesWindow.h"
#include "platform/Spreadsheet.h"
#include "platform/Ui.h"
#include "support/Fixture.h"
#include "support/GridKeys.h"
#include <QApplication>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A user edit: the model reports it, which moves the row marker.
void type(GridModel& m, int r, int c, const QString& text) {
    // Going through setData with EditRole lets the model's own edit handling run, which is what
    // turns a blank row's marker into "*" and a loaded row's "1#" into "#", as the tests below
    // check.
    m.setData(m.index(r, c), text, Qt::EditRole);
}

// Scans from row 1 for the first row whose marker column is empty, so typed rows ("*") and loaded
// rows ("n#") are never reused; with none free, a row is appended and its index returned.
int firstBlankRow(GridModel& m) {
    for (int r = 1; r < m.rows(); ++r)
        if (m.text(r, 0).isEmpty()) return r;
    m.appendRow();
    return m.rows() - 1;
}

// Types the cells of columns 1.. into a fresh row.
int typeNewRow(GridModel& m, const QStringList& cells) {
    const int r = firstBlankRow(m);
    // Cell i goes to column i+1 and empty strings are skipped, so {"1001","","","","500"} types
    // only column 1 (account) and column 5 (debit); the returned row is the number the refusal
    // messages quote.
    for (int i = 0; i < cells.size(); ++i)
        if (!cells.at(i).isEmpty()) type(m, r, i + 1, cells.at(i));
    return r;
}

// The grid row loaded with these four codes.
int loadedRow(const GridModel& m, const QStringList& key) {
    // Only rows whose marker ends in '#' are candidates, so a new "*" row with the same codes is
    // never returned; key.value(i) yields an empty string past the key's end, so a short key
    // matches blank codes, and -1 means no loaded row matched.
    for (int r = 1; r < m.rows(); ++r) {
        if (!m.text(r, 0).endsWith(QLatin1Char('#'))) continue;
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && m.text(r, i + 1) == key.value(i);
        if (same) return r;
    }
    return -1;
}

void selectRow(OpeningBalancesWindow& w, int r) {
    // One cell in column 1 stands for the whole row; ClearAndSelect drops any earlier selection,
    // so row r is the only one selected when 删除 runs.
    QAbstractItemModel* model = w.view()->model();
    w.view()->selectionModel()->select(QItemSelection(model->index(r, 1), model->index(r, 1)),
                                       QItemSelectionModel::ClearAndSelect);
}

// The codes the rows below use, so the save's code check lets them through; 9999 is an extra account.
void addMasterCodes(Database& db) {
    db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('9999','测试','资产')"));
    // A1 and A3 are the only assets and P01, P02 and S1 the only projects; secondary projects such
    // as S1 live in the same 项目 table. Codes like A9, P09 and X1 stay absent for the refusal
    // tests.
    db.execute(QStringLiteral("insert into 资产 (资产编码,资产名称) values ('A1','车'),('A3','床')"));
    db.execute(
        QStringLiteral("insert into 项目 (项目编码,项目名称) values ('P01','甲'),('P02','乙'),('S1','丙')"));
}

// What the save itself said; the unbalanced-totals warning that may follow is tested on its own.
QStringList saveTexts(const RecordingMessages& messages) {
    // Order is kept and only texts with the warning's prefix are dropped, so the last entry is the
    // save's own final word.
    QStringList out;
    for (const QString& t : messages.texts())
        if (!t.startsWith(QStringLiteral("期初借方合计"))) out << t;
    return out;
}

int openingCount(Database& db) {
    // Opening rows are 结账 rows of period 0; a month's closing rows (period 1 and later) are left
    // out of this count.
    return db.scalar(QStringLiteral("select count(*) from 结账 where 结账期间=0")).toInt();
}

} // namespace

// Each slot builds its own AccountSetFixture and window, so nothing passes from one test to the
// next; every _data slot feeds rows to the test of the same name.
class OpeningsTest : public QObject {
    Q_OBJECT
private slots:
    void newRowIsStored_data();
    void newRowIsStored();
    void duplicateByFilledInCodes_data();
    void duplicateByFilledInCodes();
    void updateAndDeleteAddressOneRow_data();
    void updateAndDeleteAddressOneRow();
    void unreadableAmountAndMissingAccountAreRefused();
    void typedAmountsAreReadAsMoney_data();
    void typedAmountsAreReadAsMoney();
    void openingBalancesGoOnLeafAccounts();
    void unknownCodesAreRefusedWithTheLine_data();
    void unknownCodesAreRefusedWithTheLine();
    void namesBesideCodesAndAmountsRightAligned();
    void unbalancedTotalsWarnButStore();
    void exportAndImport();
};

void OpeningsTest::newRowIsStored_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("stored");
    // Cells fill columns 1 to 8 in order: account, asset, primary project, secondary project,
    // debit, credit, stock in, stock out; the stored form lists the same eight, "-" for an empty
    // code, then the period.
    QTest::newRow("account and debit only")
        << QStringList{"1001", "", "", "", "500"} << QStringLiteral("1001|-|-|-|500.00|0.00|0.00|0.00|0");
    QTest::newRow("debit left empty") << QStringList{"1002", "", "P01", "", "", "20"}
                                      << QStringLiteral("1002|-|P01|-|0.00|20.00|0.00|0.00|0");
    // Blanks around codes and amounts are trimmed, and "1,200.5" with a thousands separator is
    // stored as 1200.50.
    QTest::newRow("blanks around codes and amounts")
        << QStringList{" 1601 ", " A1 ", "", "S1", " 1,200.5 ", "", "3", "1"}
        << QStringLiteral("1601|A1|-|S1|1200.50|0.00|3.00|1.00|0");
}

void OpeningsTest::newRowIsStored() {
    QFETCH(QStringList, cells);
    QFETCH(QString, stored);
    AccountSetFixture f;
    addMasterCodes(f.db());
    // A stored 1122 opening puts a loaded row "1#" in row 1, so the typed row lands in the next
    // blank row and the save has to keep the old row as well.
    addClosingRow(f.db(), QStringLiteral("1122"), 0, 10);
    OpeningBalancesWindow w(f.ctx());
    GridModel& m = w.grid().model();
    // Nine columns: the row marker in column 0 plus the eight value columns.
    QCOMPARE(m.columns(), 9);
    QCOMPARE(m.text(1, 0), QStringLiteral("1#"));
    const int r = typeNewRow(m, cells);
    QCOMPARE(m.text(r, 0), QStringLiteral("*"));

    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(saveTexts(f.messages()), QStringList{QStringLiteral("操作完毕")});
    QStringList expected{QStringLiteral("1122|-|-|-|10.00|0.00|0.00|0.00|0"), stored};
    expected.sort();
    QCOMPARE(closingRows(f.db(), QStringLiteral("结账期间=0")), expected);
    // The grid shows the stored rows again, numbered afresh.
    QCOMPARE(m.text(1, 0), QStringLiteral("1#"));
    QCOMPARE(m.text(2, 0), QStringLiteral("2#"));
    QVERIFY(m.text(3, 0).isEmpty());
    // Which of the two rows comes first is not fixed here, so only the account's presence is
    // checked.
    QVERIFY((QStringList{m.text(1, 1), m.text(2, 1)}).contains(stored.section(QLatin1Char('|'), 0, 0)));
}

void OpeningsTest::duplicateByFilledInCodes_data() {
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QStringList>("newKey");
    QTest::addColumn<bool>("refused");
    // The rule these cases pin down: a new row is refused when every code it fills in equals the
    // stored row's code in that position; codes the new row leaves blank are not compared. For
    // example, {1001} against 1001||P01 matches on 1001 and is refused, while {1001,,P01} against
    // 1001 differs on the project and is stored.
    QTest::newRow("account only, the account has a project row")
        << "1001||P01" << QStringList{"1001"} << true;
    QTest::newRow("project row beside an account-only row")
        << "1001" << QStringList{"1001", "", "P01"} << false;
    QTest::newRow("same account and project") << "1001||P01" << QStringList{"1001", "", "P01"} << true;
    QTest::newRow("same account, other project") << "1001||P01" << QStringList{"1001", "", "P02"} << false;
    QTest::newRow("fewer codes than a stored row") << "1001|A1|P01" << QStringList{"1001", "A1"} << true;
    QTest::newRow("other account") << "1001" << QStringList{"1002"} << false;
}

void OpeningsTest::duplicateByFilledInCodes() {
    QFETCH(QString, existing);
    QFETCH(QStringList, newKey);
    QFETCH(bool, refused);
    AccountSetFixture f;
    addMasterCodes(f.db());
    addClosingRow(f.db(), existing, 0);
    // A month's closing rows are not opening rows: they never make a duplicate.
    addClosingRow(f.db(), QStringLiteral("9999"), 1);
    OpeningBalancesWindow w(f.ctx());
    GridModel& m = w.grid().model();
    // A good row first: it stays stored whatever happens to the row after it.
    typeNewRow(m, {QStringLiteral("9999"), QString(), QString(), QString(), QStringLiteral("1")});
    // Pads the key to four codes so the amount "5" lands in column 5, the debit.
    QStringList cells = newKey;
    while (cells.size() < 4)
        cells << QString();
    typeNewRow(m, cells << QStringLiteral("5"));

    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(saveTexts(f.messages()).last(),
             refused ? QStringLiteral("此期初重复，保存失败") : QStringLiteral("操作完毕"));
    // Reads the title of the shown message at the same index as the save's last text, which works
    // while the dropped totals warning can only come after it.
    QCOMPARE(f.messages().shown().at(saveTexts(f.messages()).size() - 1).title,
             refused ? QStringLiteral("错误") : QStringLiteral("系统消息"));
    // Refused leaves the existing row plus the good 9999 row, which is stored even though the row
    // after it is refused; accepted adds the new row, giving 3.
    QCOMPARE(openingCount(f.db()), refused ? 2 : 3);
    QCOMPARE(f.db()
                 .scalar(QStringLiteral("select count(*) from 结账 where 科目编码='9999' and 结账期间=0"))
                 .toInt(),
             1);
}

void OpeningsTest::updateAndDeleteAddressOneRow_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("key");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QStringList>("expected");

    // Every stored row after the setup, sorted, including the period-1 row at 600, because the
    // check at the end reads all periods.
    const QStringList all = {"1001|-|-|-|100.00|0.00|0.00|0.00|0", "1001|-|-|-|600.00|0.00|0.00|0.00|1",
                             "1001|-|P01|-|400.00|0.00|0.00|0.00|0", "1001|A1|-|-|200.00|0.00|0.00|0.00|0",
                             "1001|A1|P01|-|300.00|0.00|0.00|0.00|0"};
    // with(i, row) replaces entry i, or removes it when row is empty, then sorts again so the
    // result matches the sorted expectation.
    auto with = [&](int i, const QString& row) {
        QStringList out = all;
        if (row.isEmpty())
            out.removeAt(i);
        else
            out[i] = row;
        out.sort();
        return out;
    };
    QTest::newRow("update of the account-only row") << "update" << QStringList{"1001", "", "", ""} << "999"
                                                    << with(0, "1001|-|-|-|999.00|0.00|0.00|0.00|0");
    QTest::newRow("emptied amount stored as 0") << "update" << QStringList{"1001", "A1", "", ""} << ""
                                                << with(3, "1001|A1|-|-|0.00|0.00|0.00|0.00|0");
    QTest::newRow("delete of the account-only row")
        << "delete" << QStringList{"1001", "", "", ""} << "" << with(0, {});
    // Only the row with exactly 1001 and A1 goes; 1001|A1|P01 and 1001||P01 stay.
    QTest::newRow("delete of the asset row keeps asset and project")
        << "delete" << QStringList{"1001", "A1", "", ""} << "" << with(3, {});
    // Deleting a blank grid row touches no stored row, yet the command still ends with 操作完毕.
    QTest::newRow("delete of a row with no codes") << "delete" << QStringList{"", "", "", ""} << "" << all;
}

void OpeningsTest::updateAndDeleteAddressOneRow() {
    QFETCH(QString, action);
    QFETCH(QStringList, key);
    QFETCH(QString, debit);
    QFETCH(QStringList, expected);
    AccountSetFixture f;
    addMasterCodes(f.db());
    addClosingRow(f.db(), QStringLiteral("1001"), 0, 100);
    addClosingRow(f.db(), QStringLiteral("1001|A1"), 0, 200);
    addClosingRow(f.db(), QStringLiteral("1001|A1|P01"), 0, 300);
    addClosingRow(f.db(), QStringLiteral("1001||P01"), 0, 400);
    addClosingRow(f.db(), QStringLiteral("1001"), 1, 600);
    OpeningBalancesWindow w(f.ctx());
    GridModel& m = w.grid().model();

    // An all-empty key means a blank grid row; any other key finds its loaded row, and -1 from
    // loadedRow fails the check below.
    const int r = key.join(QString()).isEmpty() ? firstBlankRow(m) : loadedRow(m, key);
    QVERIFY(r > 0);
    if (action == QLatin1String("update")) {
        type(m, r, 5, debit);
        // An edited loaded row loses its number and keeps only "#".
        QCOMPARE(m.text(r, 0), QStringLiteral("#"));
        w.runCommand(QStringLiteral("保存"));
    } else {
        selectRow(w, r);
        w.runCommand(QStringLiteral("删除"));
        // The confirmation is the first message shown; the delete's own result comes after it.
        QCOMPARE(f.messages().shown().first().text, QStringLiteral("确定要删除?"));
    }
    QCOMPARE(saveTexts(f.messages()).last(), QStringLiteral("操作完毕"));
    // The "1=1" filter reads every period, so it also proves the period-1 row of the same account
    // is untouched.
    QCOMPARE(closingRows(f.db(), QStringLiteral("1=1")), expected);
}

void OpeningsTest::unreadableAmountAndMissingAccountAreRefused() {
    AccountSetFixture f;
    OpeningBalancesWindow w(f.ctx());
    GridModel& m = w.grid().model();
    // A good row above the bad one is not stored either: the save refuses before it stores anything.
    typeNewRow(m, {QStringLiteral("1002"), QString(), QString(), QString(), QStringLiteral("9")});
    const int r =
        typeNewRow(m, {QStringLiteral("1001"), QString(), QString(), QString(), QStringLiteral("5元")});
    w.runCommand(QStringLiteral("保存"));
    // The row number in the message is the grid row index r, and the valid 1002 row above it is
    // not stored either.
    QCOMPARE(f.messages().lastText(), QStringLiteral("第%1行的借方合计“5元”不是数字,保存失败").arg(r));
    QCOMPARE(openingCount(f.db()), 0);

    // A row with codes but no account blocks the whole save.
    type(m, r, 5, QStringLiteral("5"));
    typeNewRow(m, {QString(), QStringLiteral("A1"), QString(), QString(), QStringLiteral("7")});
    // Clearing leaves only this save's messages to compare.
    f.messages().clear();
    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("未添全保存失败")});
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Warning);
    QCOMPARE(openingCount(f.db()), 0);
}

void OpeningsTest::typedAmountsAreReadAsMoney_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    // The commit key travels as an int and is turned back into Qt::Key when typed.
    QTest::addColumn<int>("commit");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("third decimal, Enter")
        << 5 << "1.005" << int(Qt::Key_Return) << "第%1行的借方合计“1.005”有误:金额最多两位小数,保存失败";
    QTest::newRow("letters, Tab") << 6 << "abc" << int(Qt::Key_Tab) << "第%1行的贷方合计“abc”不是数字,保存失败";
    // The limit is strict: 10000000000000 (10 trillion) itself is refused.
    QTest::newRow("1e13 and over")
        << 5 << "10000000000000" << int(Qt::Key_Return) << "第%1行的借方合计“10000000000000”有误:金额须小于10万亿,保存失败";
    QTest::newRow("bad grouping")
        << 6 << "1,20.5" << int(Qt::Key_Tab) << "第%1行的贷方合计“1,20.5”有误:千位分隔符“,”须每三位一组,保存失败";
}

// An opening amount used to be read as any number: "1.005" was stored as typed while every sheet showed 1.01,
// and the cents of very large figures were lost. Typed into the open cell editor, a refused amount names its
// row and column, nothing is stored, and the cell keeps the typed text for the correction.
void OpeningsTest::typedAmountsAreReadAsMoney() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, commit);
    QFETCH(QString, refusal);
    AccountSetFixture f;
    OpeningBalancesWindow w(f.ctx());
    GridModel& m = w.grid().model();
    GridView* v = w.view();
    const int r = firstBlankRow(m);
    // Typed key by key through the view's cell editor, so the editor's commit path runs, not
    // setData directly.
    typeKeys(v, r, 1, QStringLiteral("1001"));
    typeKeys(v, r, column, typed, Qt::Key(commit));
    QCOMPARE(m.text(r, 0), QStringLiteral("*"));
    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(f.messages().texts(), QStringList{refusal.arg(r)});
    QCOMPARE(openingCount(f.db()), 0);
    // On refusal both the stored text and what is shown stay exactly as typed, not reformatted as
    // money.
    QCOMPARE(m.text(r, column), typed);
    QCOMPARE(m.data(m.index(r, column), Qt::DisplayRole).toString(), typed);

    // Corrected in the same cell, the amount is stored to the cent and shown as money.
    typeKeys(v, r, column, QStringLiteral("1,200.01"), Qt::Key(commit));
    f.messages().clear();
    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(saveTexts(f.messages()), QStringList{QStringLiteral("操作完毕")});
    QCOMPARE(closingRows(f.db(), QStringLiteral("结账期间=0")),
             QStringList{column == 5 ? "1001|-|-|-|1200.01|0.00|0.00|0.00|0" : "1001|-|-|-|0.00|1200.01|0.00|0.00|0"});
    const int stored = loadedRow(m, {QStringLiteral("1001"), QString(), QString(), QString()});
    // Stored as 1200.01 but shown with a thousands separator.
    QCOMPARE(m.data(m.index(stored, column), Qt::DisplayRole).toString(), QStringLiteral("1,200.01"));
}

// A figure typed on 1122 beside figures on its customers was counted twice in the parent's balance.
void OpeningsTest::openingBalancesGoOnLeafAccounts() {
    AccountSetFixture f;
    // Two child accounts under 1122 make it a parent account.
    f.db().execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values "
                                  "('112201','宏达','资产'),('112202','天成','资产')"));
    addClosingRow(f.db(), QStringLiteral("1122"), 0, 50); // stored before: stays and is shown
    OpeningBalancesWindow w(f.ctx());
    GridModel& m = w.grid().model();
    const int stored = loadedRow(m, {QStringLiteral("1122"), QString(), QString(), QString()});
    QVERIFY(stored > 0);
    // The model's text holds the raw amount "50"; only the display is formatted.
    QCOMPARE(m.text(stored, 5), QStringLiteral("50"));

    typeNewRow(m, {QStringLiteral("112201"), QString(), QString(), QString(), QStringLiteral("300")});
    typeNewRow(m, {QStringLiteral("112202"), QString(), QString(), QString(), QStringLiteral("200")});
    // The note on the parent row sums the children's typed, not yet saved, amounts: 300 + 200
    // gives debit 500, credit 0.
    QCOMPARE(m.cellNote(stored, 1), QStringLiteral("应收账款（有下级科目，在下级录入；下级合计 借500 贷0）"));
    const int r = typeNewRow(m, {QStringLiteral("1122"), QString(), QString(), QString(), QString(),
                                 QStringLiteral("7")});
    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(),
             QStringLiteral("第%1行的科目“1122 应收账款”有下级科目，期初余额请录入在末级科目上，保存失败").arg(r));
    // Still only the old 1122 row: the refusal also keeps the two leaf rows out of the table.
    QCOMPARE(openingCount(f.db()), 1);

    // Without the parent's row the leaves are stored.
    type(m, r, 1, QString());
    type(m, r, 6, QString());
    w.runCommand(QStringLiteral("保存"));
    // The old 1122 row plus the two leaves.
    QCOMPARE(openingCount(f.db()), 3);
    QCOMPARE(m.cellNote(loadedRow(m, {QStringLiteral("112201"), QString(), QString(), QString()}), 1),
             QStringLiteral("应收账款-宏达"));
}

void OpeningsTest::exportAndImport() {
    AccountSetFixture f;
    addMasterCodes(f.db());
    addClosingRow(f.db(), QStringLiteral("1001|A1"), 0, 100);
    OpeningBalancesWindow w(f.ctx());

    w.runCommand(QStringLiteral("导出"));
    QCOMPARE(f.desktop().opened.size(), 1);
    QVERIFY(f.desktop().opened.first().endsWith(QStringLiteral("期初余额表_2024年1月.xlsx")));
    const QVector<QStringList> sheet = readFirstSheet(f.desktop().opened.first());
    // The header begins with the marker column, so the sheet has nine columns with 出库合计 last, and
    // the first data row keeps its marker "1#".
    QCOMPARE(sheet.value(0).value(0), QStringLiteral("序号"));
    QCOMPARE(sheet.value(0).value(8), QStringLiteral("出库合计"));
    QCOMPARE(sheet.value(1).mid(0, 3), (QStringList{"1#", "1001", "A1"}));

    // Sheet columns a to h fill grid columns 1 to 8; the rows come in as new rows, stored by 保存.
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("期初.xlsx"));
    writeWorkbook(
        book, QStringLiteral("期初"),
        {{"科目编码", "资产编码", "主项目编码", "次项目编码", "借方合计", "贷方合计", "入库合计", "出库合计"},
         {"1002", "", "P01", "", "", "250", "", ""},
         {"1403", "", "", "", "80", "", "4", ""}});
    // The queued answer is the path the open-file dialog returns to 导入.
    f.fileDialogs().answers << book;
    w.runCommand(QStringLiteral("导入"));
    const GridModel& m = w.grid().model();
    // Row 1 now holds the book's first data row as a new row and row 2 its second; the book's
    // header line does not become a row. The stored 1001|A1 row is not among them, yet it stays in
    // the table after 保存, as the last check shows.
    QCOMPARE(m.text(1, 0), QStringLiteral("*"));
    QCOMPARE(m.text(2, 1), QStringLiteral("1403"));
    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(saveTexts(f.messages()).last(), QStringLiteral("操作完毕"));
    // TAVRIN_SCREENSHOTS=DIR keeps a picture of the window for a look by eye.
    const QString shots = qEnvironmentVariable("TAVRIN_SCREENSHOTS");
    if (!shots.isEmpty()) {
        // The application font is set so the picture shows the window as it looks when running.
        applyApplicationFont(*qApp);
        w.show();
        // The short wait lets the shown window paint before it is grabbed.
        QTest::qWait(50);
        w.grab().save(shots + QStringLiteral("/openings.png"));
    }
    QCOMPARE(closingRows(f.db(), QStringLiteral("结账期间=0")),
             (QStringList{"1001|A1|-|-|100.00|0.00|0.00|0.00|0", "1002|-|P01|-|0.00|250.00|0.00|0.00|0",
                          "1403|-|-|-|80.00|0.00|4.00|0.00|0"}));
}

void OpeningsTest::unknownCodesAreRefusedWithTheLine_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("message");
    QTest::newRow("account not in the chart")
        << QStringList{"9998"} << QStringLiteral("第%1行的科目编码“9998”不在科目表中，保存失败");
    QTest::newRow("unknown asset") << QStringList{"1601", "A9"}
                                   << QStringLiteral("第%1行的资产编码“A9”不存在，保存失败");
    QTest::newRow("unknown primary project")
        << QStringList{"1001", "", "P09"} << QStringLiteral("第%1行的主项目编码“P09”不存在，保存失败");
    // The blanks around " X1 " are trimmed before the code is looked up and named in the message.
    QTest::newRow("unknown secondary project")
        << QStringList{"1001", "", "P01", " X1 "} << QStringLiteral("第%1行的次项目编码“X1”不存在，保存失败");
}

// Unknown codes used to be stored as typed: the opening balance then belonged to no account, asset or
// project, and silently dropped out of every book.
void OpeningsTest::unknownCodesAreRefusedWithTheLine() {
    QFETCH(QStringList, cells);
    QFETCH(QString, message);
    AccountSetFixture f;
    addMasterCodes(f.db());
    OpeningBalancesWindow w(f.ctx());
    GridModel& m = w.grid().model();
    // A valid row above the bad one, to show the refusal stores nothing at all.
    typeNewRow(m, {QStringLiteral("1002"), QString(), QStringLiteral("P01"), QString(), QStringLiteral("9")});
    QStringList row = cells;
    while (row.size() < 4)
        row << QString();
    const int r = typeNewRow(m, row << QStringLiteral("5"));
    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(f.messages().texts(), QStringList{message.arg(r)});
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Warning);
    QCOMPARE(openingCount(f.db()), 0); // the good row above is not stored either
}

void OpeningsTest::namesBesideCodesAndAmountsRightAligned() {
    AccountSetFixture f;
    addClosingRow(f.db(), QStringLiteral("1001"), 0, 1234567.5);
    OpeningBalancesWindow w(f.ctx());
    GridModel& m = w.grid().model();
    auto shown = [&m](int r, int c) { return m.data(m.index(r, c), Qt::DisplayRole).toString(); };
    // The display pairs the code with its account name, separated by two spaces.
    QCOMPARE(shown(1, 1), QStringLiteral("1001  库存现金"));
    QCOMPARE(m.text(1, 1), QStringLiteral("1001")); // what is stored and exported stays the code
    QCOMPARE(shown(1, 5), QStringLiteral("1,234,567.50"));
    QCOMPARE(m.data(m.index(1, 5), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // The edit role gives the raw stored text, so an editor opens on the unformatted amount.
    QCOMPARE(m.data(m.index(1, 5), Qt::EditRole).toString(), m.text(1, 5));

    // Typed codes are named at once, an unknown one says it is not in the chart.
    const int r = typeNewRow(m, {QStringLiteral("1002")});
    QCOMPARE(shown(r, 1), QStringLiteral("1002  银行存款"));
    // A code missing from the chart is shown with a note in place of a name.
    type(m, r, 1, QStringLiteral("9998"));
    QCOMPARE(shown(r, 1), QStringLiteral("9998  （科目表中没有此科目）"));
    type(m, r, 1, QString());
    QCOMPARE(shown(r, 1), QString());
    // Rows inserted above keep each name on its own row.
    w.view()->setCurrentCell(1, 1);
    w.insertRow();
    QCOMPARE(shown(2, 1), QStringLiteral("1001  库存现金"));
    QCOMPARE(shown(1, 1), QString());
}

void OpeningsTest::unbalancedTotalsWarnButStore() {
    AccountSetFixture f;
    OpeningBalancesWindow w(f.ctx());
    GridModel& m = w.grid().model();
    typeNewRow(m, {QStringLiteral("1001"), QString(), QString(), QString(), QStringLiteral("1000")});
    typeNewRow(m,
               {QStringLiteral("1002"), QString(), QString(), QString(), QString(), QStringLiteral("800.5")});
    w.runCommand(QStringLiteral("保存"));
    // 1000 debit against 800.5 credit differ by 199.5; the warning follows 操作完毕 and both rows are
    // still stored.
    QCOMPARE(
        f.messages().texts(),
        (QStringList{QStringLiteral("操作完毕"),
                     QStringLiteral("期初借方合计1,000与贷方合计800.5不相等，相差199.5，请检查期初余额")}));
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Warning);
    QCOMPARE(openingCount(f.db()), 2);

    // Balanced again: nothing more is said.
    typeNewRow(m,
               {QStringLiteral("1122"), QString(), QString(), QString(), QString(), QStringLiteral("199.5")});
    f.messages().clear();
    w.runCommand(QStringLiteral("保存"));
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("操作完毕")});
}

// QTEST_MAIN creates the application and runs each private slot, each _data slot before its test.
QTEST_MAIN(OpeningsTest)
#include "tst_openings.moc"
