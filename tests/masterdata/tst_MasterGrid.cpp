// The master-data grid convention, driven through the real windows offscreen.
#include "exchange/GridExchange.h"
#include "masterdata/MasterDataWindows.h"
#include "platform/Spreadsheet.h"
#include "support/Fixture.h"
#include "support/StoredLines.h"
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// What the user does to a cell: the model reports it as a user edit, which moves the marker.
void type(GridModel& m, int r, int c, const QString& text) {
    m.setData(m.index(r, c), text, Qt::EditRole);
}
void tick(GridModel& m, int r, int c, bool on) {
    m.setData(m.index(r, c), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}
void select(GridView* v, int first, int last) {
    v->selectionModel()->select(QItemSelection(v->model()->index(first, 1), v->model()->index(last, 1)),
                                QItemSelectionModel::ClearAndSelect);
}
// The first filler row; the template chart fills more than a screen, so there may be none yet.
int firstBlankRow(GridModel& m) {
    for (int r = 1; r < m.rows(); ++r)
        if (m.text(r, 0).isEmpty()) return r;
    m.appendRow();
    return m.rows() - 1;
}
int count(Database& db, const QString& sql, const Params& p = {}) {
    return db.scalar(sql, p).toInt();
}
void addVoucherLine(Database& db, const QString& account, const QString& field = QString(),
                    const QString& code = QString()) {
    StoredLine l(account);
    if (field == QStringLiteral("流量编码")) l.cashFlow(code);
    if (field == QStringLiteral("次项目编码")) l.secondary(code);
    if (field == QStringLiteral("主项目编码")) l.primary(code);
    if (field == QStringLiteral("资产编码")) l.asset(code);
    insertLines(db, {l});
}

} // namespace

class TestMasterGrid : public QObject {
    Q_OBJECT
private slots:
    void checkBoxTexts_data();
    void checkBoxTexts();
    void emptyTableShowsOnlyFillerRows();
    void chartShowsPinyinInitials();
    void searchMatchesCodeOrNameInCodeOrder();
    void newRowIsStoredAndSecondSaveReportsDuplicate();
    void nameOnlyRowBlocksSaveAndEmptyRowIsDropped();
    void invalidCategoryOrDisplayBlocksSave_data();
    void invalidCategoryOrDisplayBlocksSave();
    void changedCheckBoxUpdatesFlags();
    void retypedKeyOfStoredRowIsRefused();
    void deleteRangeStopsAtFirstAccountInUse();
    void deletingNewRowsLeavesStoredRecords();
    void closingWithUnsavedRowsAsks_data();
    void closingWithUnsavedRowsAsks();
    void rowKeys();
    void insertMenuAddsBlankRowBeforeCurrent();
    void cashFlowItemsReloadAfterSaveAndDelete();
    void projectUsedAsSecondaryCannotBeDeleted();
    void compoundKeyWithinScope();
    void importedProjectsAreStoredBySave();
    void importedCheckTextsStoreAsFlags();
    void accountsExportOnlyTheirFirstFourColumns();
    void nameColumnsShowLongNamesAndKeepTheirWidth();
};

void TestMasterGrid::checkBoxTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ticked");
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"是", true},     {"√", true},  {"true", true}, {"TRUE", true},
        {"y", true}, {" Y ", true},    {"-1", true}, {"0", false},   {"否", false},
        {"", false}, {"false", false}, {"n", false}, {"  ", false},  {"abc", false}};
    for (const auto& [text, ticked] : cases)
        QTest::newRow(text[0] ? text : "empty") << QString::fromUtf8(text) << ticked;
}

void TestMasterGrid::checkBoxTexts() {
    QFETCH(QString, text);
    QFETCH(bool, ticked);
    QCOMPARE(checkBoxValue(text), ticked);
}

void TestMasterGrid::emptyTableShowsOnlyFillerRows() {
    AccountSetFixture f;
    f.db().execute(QStringLiteral("delete from 科目"));
    AccountsWindow w(f.ctx());
    const GridModel& m = w.grid().model();
    QCOMPARE(m.headerText(1), QStringLiteral("科目编码"));
    QCOMPARE(m.rows() - 1, f.ctx().taskGridSize().height() / 24);
    for (int r = 1; r < m.rows(); ++r)
        QVERIFY(m.text(r, 0).isEmpty() && m.text(r, 1).isEmpty());
}

// The initials are what a voucher line takes for the account; they follow the name as it is typed and are
// never stored.
void TestMasterGrid::chartShowsPinyinInitials() {
    AccountSetFixture f;
    AccountsWindow w(f.ctx());
    GridModel& m = w.grid().model();
    const int initials = w.grid().description().columns.size() - 1;
    QCOMPARE(m.headerText(initials), QStringLiteral("助记码"));
    QVERIFY(!(m.flags(m.index(1, initials)) & Qt::ItemIsEditable));
    QHash<QString, QString> shown;
    for (int r = 1; r < m.rows(); ++r)
        shown.insert(m.text(r, 1), m.text(r, initials));
    QCOMPARE(shown.value(QStringLiteral("1002")), QStringLiteral("yhck"));
    QCOMPARE(shown.value(QStringLiteral("2501")), QStringLiteral("cqjk"));
    QCOMPARE(shown.value(QStringLiteral("5602")), QStringLiteral("glfy"));

    const int r = firstBlankRow(m);
    type(m, r, 1, QStringLiteral("560299"));
    type(m, r, 2, QStringLiteral("差旅费"));
    QCOMPARE(m.text(r, initials), QStringLiteral("clf"));
    type(m, r, 3, QStringLiteral("损益"));
    w.save();
    QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕,请重新查询"));
}

void TestMasterGrid::searchMatchesCodeOrNameInCodeOrder() {
    AccountSetFixture f;
    f.db().execute(QStringLiteral("delete from 科目"));
    f.db().execute(
        QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('2010','应付10号','负债'),"
                       "('1001','现金','资产'),('5101','主营收入','收入'),('1100','其他','资产'),"
                       "('3001','100%资本','权益')"));
    AccountsWindow w(f.ctx());
    w.findChild<QLineEdit*>(QStringLiteral("科目编辑框"))->setText(QStringLiteral("10"));
    w.search();
    const GridModel& m = w.grid().model();
    QStringList codes;
    for (int r = 1; r < m.rows() && !m.text(r, 1).isEmpty(); ++r)
        codes << m.text(r, 1);
    QCOMPARE(codes, (QStringList{"1001", "1100", "2010", "3001", "5101"}));
    QCOMPARE(m.text(1, 0), QStringLiteral("1#"));
    QCOMPARE(m.text(5, 0), QStringLiteral("5#"));

    // Enter on the search button searches as a click does.
    w.findChild<QLineEdit*>(QStringLiteral("科目编辑框"))->setText(QStringLiteral("现金"));
    QTest::keyClick(w.findChild<QPushButton*>(QStringLiteral("科目搜索按钮")), Qt::Key_Return);
    QCOMPARE(m.text(1, 1), QStringLiteral("1001"));
    QVERIFY(m.text(2, 1).isEmpty());

    // A typed % is a character, not a wildcard; quotes are plain text too.
    for (const auto& [text, expected] : {std::pair{"0%资", 1}, std::pair{"1'0", 0}}) {
        w.findChild<QLineEdit*>(QStringLiteral("科目编辑框"))->setText(QString::fromUtf8(text));
        w.search();
        int found = 0;
        for (int r = 1; r < m.rows(); ++r)
            found += !m.text(r, 1).isEmpty();
        QCOMPARE(found, expected);
    }
}

void TestMasterGrid::newRowIsStoredAndSecondSaveReportsDuplicate() {
    AccountSetFixture f;
    AccountsWindow w(f.ctx());
    GridModel& m = w.grid().model();
    const int r = firstBlankRow(m);
    type(m, r, 1, QStringLiteral(" 9901 "));
    QCOMPARE(m.text(r, 0), QStringLiteral("*"));
    type(m, r, 2, QStringLiteral("测试科目"));
    type(m, r, 3, QStringLiteral("资产"));
    tick(m, r, 6, true);
    type(m, r, 10, QStringLiteral("主项目名称"));
    QCOMPARE(m.text(r, 0), QStringLiteral("*"));

    w.save();
    QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕,请重新查询"));
    const auto rows = f.db().query(QStringLiteral("select * from 科目 where 科目编码='9901'"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].text("科目名称"), QStringLiteral("测试科目"));
    QCOMPARE(rows[0].integer("数量"), 1);
    QCOMPARE(rows[0].integer("流量"), 0);
    QCOMPARE(rows[0].text("凭证显示"), QStringLiteral("主项目名称"));

    // The marker is still "*": the second press reports the row as a duplicate and stores nothing more.
    f.messages().clear();
    w.save();
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("此科目编码重复，保存失败")});
    QCOMPARE(f.messages().last()->title, QStringLiteral("错误"));
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 科目 where 科目编码='9901'")), 1);
}

void TestMasterGrid::nameOnlyRowBlocksSaveAndEmptyRowIsDropped() {
    AccountSetFixture f;
    AccountsWindow w(f.ctx());
    GridModel& m = w.grid().model();
    const int before = count(f.db(), QStringLiteral("select count(*) from 科目"));
    const int r = firstBlankRow(m);
    while (m.rows() < r + 3)
        m.appendRow();
    // A complete new row, then a row with a name only, then one whose cells were typed and emptied again.
    type(m, r, 1, QStringLiteral("9902"));
    type(m, r, 2, QStringLiteral("完整"));
    type(m, r, 3, QStringLiteral("资产"));
    type(m, r + 1, 2, QStringLiteral("只有名称"));
    type(m, r + 2, 1, QStringLiteral("x"));
    type(m, r + 2, 1, QString());
    w.save();
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("未添全保存失败")});
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Warning);
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 科目")), before);

    // Without the name-only row the save goes through; the emptied row was dropped, not refused.
    type(m, r + 1, 2, QString());
    f.messages().clear();
    w.save();
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("操作完毕,请重新查询")});
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 科目")), before + 1);
    QCOMPARE(m.rows(), before + 2); // header + loaded rows + the new one; blank rows dropped
}

void TestMasterGrid::invalidCategoryOrDisplayBlocksSave_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("stored");
    QTest::newRow("valid, trimmed") << " 损益 "
                                    << "" << true;
    QTest::newRow("valid display") << "资产"
                                   << "资产名称" << true;
    QTest::newRow("unknown category") << "资产类"
                                      << "" << false;
    QTest::newRow("unknown display") << "资产"
                                     << "项目名称" << false;
}

// Imported sheets can carry any text in the list columns.
void TestMasterGrid::invalidCategoryOrDisplayBlocksSave() {
    QFETCH(QString, category);
    QFETCH(QString, display);
    QFETCH(bool, stored);
    AccountSetFixture f;
    AccountsWindow w(f.ctx());
    GridModel& m = w.grid().model();
    const int r = firstBlankRow(m);
    type(m, r, 1, QStringLiteral("9903"));
    type(m, r, 2, QStringLiteral("新科目"));
    type(m, r, 3, category);
    type(m, r, 10, display);
    w.save();
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 科目 where 科目编码='9903'")),
             stored ? 1 : 0);
    QCOMPARE(f.messages().last()->icon, stored ? Messages::Icon::Information : Messages::Icon::Warning);
}

void TestMasterGrid::changedCheckBoxUpdatesFlags() {
    AccountSetFixture f;
    f.db().execute(QStringLiteral("delete from 科目"));
    f.db().execute(
        QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别,流量,资产) values "
                       "('1001','现金','资产',1,0),('1002','银行','资产',1,0),('1122','应收','资产',0,0)"));
    AccountsWindow w(f.ctx());
    GridModel& m = w.grid().model();
    QCOMPARE(m.text(3, 0), QStringLiteral("3#"));
    QCOMPARE(m.text(3, 4), QStringLiteral("0"));
    tick(m, 3, 5, true);
    QCOMPARE(m.text(3, 0), QStringLiteral("#"));
    QCOMPARE(m.text(2, 0), QStringLiteral("2#"));
    tick(m, 1, 4, false); // a second changed row, with a flag turned off
    type(m, 1, 2, QStringLiteral(" 库存现金 "));
    w.save();
    QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕,请重新查询"));
    const auto rows =
        f.db().query(QStringLiteral("select 科目编码,科目名称,流量,资产 from 科目 order by 科目编码"));
    QCOMPARE(rows[0].text(1), QStringLiteral("库存现金"));
    QCOMPARE(rows[0].integer("流量"), 0);
    QCOMPARE(rows[1].integer("流量"), 1);
    QCOMPARE(rows[2].integer("资产"), 1);
    QCOMPARE(rows[2].integer("流量"), 0);
}

// A stored row whose code was retyped would otherwise overwrite whichever account bears the new code.
void TestMasterGrid::retypedKeyOfStoredRowIsRefused() {
    AccountSetFixture f;
    f.db().execute(QStringLiteral("delete from 科目"));
    f.db().execute(
        QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('1001','现金','资产'),"
                       "('1002','银行','资产')"));
    AccountsWindow w(f.ctx());
    GridModel& m = w.grid().model();
    type(m, 1, 1, QStringLiteral("1002"));
    w.save();
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Warning);
    QCOMPARE(f.db().scalar(QStringLiteral("select 科目名称 from 科目 where 科目编码='1002'")).toString(),
             QStringLiteral("银行"));
    // Deleting that row would have removed 1002, the account it was retyped to; nothing is deleted.
    select(w.view(), 1, 2);
    w.deleteSelection();
    QVERIFY(f.messages().lastText().endsWith(QStringLiteral("请改回原编码或重新查询后再删除")));
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 科目")), 2);
}

void TestMasterGrid::deleteRangeStopsAtFirstAccountInUse() {
    AccountSetFixture f;
    f.db().execute(QStringLiteral("delete from 科目"));
    f.db().execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('1001','a','资产'),"
                                  "('1002','b','资产'),('1003','c','资产'),('100201','b1','资产')"));
    addVoucherLine(f.db(), QStringLiteral("1002"));
    f.db().execute(QStringLiteral("insert into 结账 (科目编码,结账期间) values ('100201',0)"));
    AccountsWindow w(f.ctx());
    select(w.view(), 1, 3); // 1001, 1002, 100201
    f.messages().answerNext(false);
    w.deleteSelection();
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 科目")), 4);

    w.deleteSelection();
    QCOMPARE(f.messages().texts().last(), QStringLiteral("此科目有数据，删除失败"));
    QStringList left;
    for (const DbRow& r : f.db().query(QStringLiteral("select 科目编码 from 科目 order by 科目编码")))
        left << r.text(0);
    QCOMPARE(left, (QStringList{"1002", "100201", "1003"}));
    QCOMPARE(w.grid().model().text(1, 1), QStringLiteral("1001")); // the grid waits for a new search

    // A closing row counts as use; an account whose sub-account is in use is not itself in use.
    f.messages().clear();
    select(w.view(), 3, 3);
    w.deleteSelection();
    QCOMPARE(f.messages().lastText(), QStringLiteral("此科目有数据，删除失败"));
    select(w.view(), 4, 4);
    w.deleteSelection();
    QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕,请重新查询"));
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 科目 where 科目编码='1003'")), 0);
}

// Importing the chart and deleting the imported rows used to delete the stored accounts of the same codes,
// emptying table 科目.
void TestMasterGrid::deletingNewRowsLeavesStoredRecords() {
    AccountSetFixture f;
    const int stored = count(f.db(), QStringLiteral("select count(*) from 科目"));
    AccountsWindow w(f.ctx());
    GridModel& m = w.grid().model();
    fillGridFromSheet(m,
                      {{"科目编码", "科目名称", "科目类别"},
                       {"1001", "库存现金", "资产"},
                       {"1002", "银行存款", "资产"},
                       {"9101", "新的", "资产"}},
                      ImportForm::Marker);
    w.grid().markImported();
    select(w.view(), 1, 2);
    w.deleteSelection();
    QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕,请重新查询"));
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 科目")), stored);
    QCOMPARE(m.rows(), 2); // header + the imported row not deleted
    QCOMPARE(m.text(1, 1), QStringLiteral("9101"));

    // In a window that reloads after a delete, a stored row and a typed one go together; a row still
    // being typed elsewhere is kept, not lost to the reload.
    f.db().execute(QStringLiteral("delete from 流量")); // the template's own cash-flow items
    f.db().execute(QStringLiteral("insert into 流量 (流量编码,流量名称) values ('01','销售'),('02','采购')"));
    CashFlowItemsWindow items(f.ctx());
    GridModel& im = items.grid().model();
    type(im, 3, 1, QStringLiteral("01"));
    type(im, 3, 2, QStringLiteral("重复的新行"));
    type(im, 4, 1, QStringLiteral("03"));
    select(items.view(), 2, 3);
    items.deleteSelection();
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 流量")), 1);
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 流量 where 流量编码='01'")), 1);
    QCOMPARE(im.text(1, 1), QStringLiteral("01"));
    QCOMPARE(im.text(2, 1), QStringLiteral("03"));
    QCOMPARE(im.text(2, 0), QStringLiteral("*"));
}

void TestMasterGrid::closingWithUnsavedRowsAsks_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("name"); // typed into the new row; empty: a save is refused
    for (const char* how : {"Esc", "close"}) {
        QTest::addRow("%s, cancel", how) << how << int(SaveChoice::Cancel) << false << 0 << "甲";
        QTest::addRow("%s, discard", how) << how << int(SaveChoice::Discard) << true << 0 << "甲";
        QTest::addRow("%s, save", how) << how << int(SaveChoice::Save) << true << 1 << "甲";
    }
    // The refusal is told and the window stays with the work.
    QTest::newRow("save refused") << "close" << int(SaveChoice::Save) << false << 0 << "";
}

// × or Esc used to close the grid at once, and the typed rows were gone.
void TestMasterGrid::closingWithUnsavedRowsAsks() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, stored);
    QFETCH(QString, name);
    AccountSetFixture f;
    ProjectsWindow w(f.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto close = [&] {
        if (how == QLatin1String("Esc"))
            QTest::keyClick(w.view(), Qt::Key_Escape);
        else
            w.close();
    };
    // Nothing typed: closes without a question.
    close();
    QVERIFY(!w.isVisible());
    QVERIFY(f.messages().shown().isEmpty());

    w.show();
    GridModel& m = w.grid().model();
    type(m, 1, 1, QStringLiteral("P1"));
    if (!name.isEmpty()) type(m, 1, 2, name);
    f.messages().answerSaveNext(SaveChoice(answer));
    close();
    QCOMPARE(f.messages().shown().first().text, QStringLiteral("表格中有未保存的修改，是否保存？"));
    QCOMPARE(f.messages().shown().first().icon, Messages::Icon::Question);
    QCOMPARE(w.isVisible(), !closed);
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 项目")), stored);
    if (name.isEmpty()) QCOMPARE(f.messages().lastText(), QStringLiteral("未添全保存失败"));

    // Once saved, closing asks no more, though the rows keep their "*" until a search.
    if (stored) {
        w.show();
        f.messages().clear();
        close();
        QVERIFY(!w.isVisible());
        QVERIFY(f.messages().shown().isEmpty());
    }
}

void TestMasterGrid::rowKeys() {
    AccountSetFixture f;
    f.db().execute(QStringLiteral("delete from 科目"));
    f.db().execute(
        QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('1001','a','资产')"));
    AccountsWindow w(f.ctx());
    MasterGrid& g = w.grid();
    GridModel& m = g.model();
    int rows = m.rows();
    // The last column typed in is 凭证显示; the initials after it only show, and Enter there also ends the row.
    const int last = rows - 1, lastColumn = m.columns() - 2;
    QVERIFY(g.handleRowKey(Qt::Key_Return, last, lastColumn));
    QCOMPARE(m.rows(), ++rows);
    QVERIFY(g.handleRowKey(Qt::Key_Return, rows - 1, lastColumn + 1));
    QCOMPARE(m.rows(), ++rows);
    QVERIFY(!g.handleRowKey(Qt::Key_Return, rows - 1, 1)); // not the last column: nothing
    g.handleRowKey(Qt::Key_Down, rows - 1, 1);
    QCOMPARE(m.rows(), ++rows);
    g.handleRowKey(Qt::Key_Down, rows - 1, lastColumn); // last column: Down adds nothing
    QCOMPARE(m.rows(), rows);
    type(m, rows - 1, 2, QStringLiteral("只填了名称"));
    g.handleRowKey(Qt::Key_Up, 2, 1); // a name typed in the last row is kept, though its code is empty
    QCOMPARE(m.rows(), rows);
    QCOMPARE(m.text(rows - 1, 2), QStringLiteral("只填了名称"));
    m.setText(rows - 1, 2, QString());
    g.handleRowKey(Qt::Key_Up, 2, 1); // last row's code is empty: removed
    QCOMPARE(m.rows(), --rows);
    m.setText(rows - 1, 1, QStringLiteral("9999"));
    g.handleRowKey(Qt::Key_Up, 2, 1); // with a code in the last row nothing goes
    QCOMPARE(m.rows(), rows);
    g.handleRowKey(Qt::Key_Up, rows - 1, 1); // on the last row Up removes nothing
    QCOMPARE(m.rows(), rows);
}

void TestMasterGrid::insertMenuAddsBlankRowBeforeCurrent() {
    AccountSetFixture f;
    AccountsWindow w(f.ctx());
    GridModel& m = w.grid().model();
    const QString second = m.text(2, 1);
    w.view()->setCurrentCell(2, 1);
    w.findChild<QAction*>(QStringLiteral("插入"))->trigger();
    QVERIFY(m.text(2, 1).isEmpty() && m.text(2, 0).isEmpty());
    QCOMPARE(m.text(3, 1), second);
    // A new row typed there is stored; the loaded rows below it keep their keys.
    type(m, 2, 1, QStringLiteral("0001"));
    type(m, 2, 2, QStringLiteral("插入的"));
    type(m, 2, 3, QStringLiteral("资产"));
    type(m, 3, 2, QStringLiteral("改名"));
    w.save();
    QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕,请重新查询"));
    QCOMPARE(f.db().scalar(QStringLiteral("select 科目名称 from 科目 where 科目编码=?"), {second}).toString(),
             QStringLiteral("改名"));
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 科目 where 科目编码='0001'")), 1);
}

// The same convention through another window: the cash-flow window reloads after every change.
void TestMasterGrid::cashFlowItemsReloadAfterSaveAndDelete() {
    AccountSetFixture f;
    f.db().execute(QStringLiteral("delete from 流量")); // the template's own cash-flow items
    CashFlowItemsWindow w(f.ctx());
    QVERIFY(!w.findChild<QLineEdit*>());
    GridModel& m = w.grid().model();
    QCOMPARE(m.columns(), 3);
    type(m, 1, 1, QStringLiteral("02"));
    type(m, 1, 2, QStringLiteral("购买商品"));
    type(m, 2, 1, QStringLiteral("01"));
    type(m, 2, 2, QStringLiteral("销售商品"));
    w.save();
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("操作完毕")});
    QCOMPARE(m.text(1, 0), QStringLiteral("1#"));
    QCOMPARE(m.text(1, 1), QStringLiteral("01"));

    // Reloaded: a second save stores nothing and reports no duplicate.
    f.messages().clear();
    w.save();
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("操作完毕")});
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 流量")), 2);

    addVoucherLine(f.db(), QStringLiteral("1001"), QStringLiteral("流量编码"), QStringLiteral("01"));
    f.messages().clear();
    select(w.view(), 1, 1);
    w.deleteSelection();
    QCOMPARE(f.messages().lastText(), QStringLiteral("此流量有数据，删除失败"));
    select(w.view(), 2, 2);
    w.deleteSelection();
    QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕"));
    QCOMPARE(m.text(1, 1), QStringLiteral("01"));
    QVERIFY(m.text(2, 1).isEmpty());
}

void TestMasterGrid::projectUsedAsSecondaryCannotBeDeleted() {
    AccountSetFixture f;
    f.db().execute(
        QStringLiteral("insert into 项目 (项目编码,项目名称) values ('P1','甲'),('P2','乙'),('P3','丙')"));
    addVoucherLine(f.db(), QStringLiteral("1001"), QStringLiteral("次项目编码"), QStringLiteral("P2"));
    ProjectsWindow w(f.ctx());
    auto* progress = w.findChild<QProgressBar*>(QStringLiteral("进度条1"));
    QVERIFY(progress && progress->isHidden());
    QCOMPARE(progress->maximum(), 3);
    select(w.view(), 1, 3);
    w.deleteSelection();
    QCOMPARE(f.messages().lastText(), QStringLiteral("此项目有数据，删除失败"));
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 项目")), 2);

    GridModel& m = w.grid().model();
    type(m, 2, 2, QStringLiteral("乙二"));
    w.save();
    QCOMPARE(f.db().scalar(QStringLiteral("select 项目名称 from 项目 where 项目编码='P2'")).toString(),
             QStringLiteral("乙二"));
}

// The convention over a table with a four-part key, NULL codes, amounts and a fixed scope (opening balances
// in 结账 with period 0): what a window such as 期初 declares.
void TestMasterGrid::compoundKeyWithinScope() {
    AccountSetFixture f;
    Database& db = f.db();
    db.execute(QStringLiteral("insert into 结账 (科目编码,资产编码,主项目编码,借方合计,结账期间) values "
                              "('1001',NULL,NULL,100,0),('1001','A1',NULL,7,0),('1002',NULL,'P01',50,0),"
                              "('1001',NULL,NULL,999,1)"));
    MasterGridDescription d;
    d.windowName = QStringLiteral("期初");
    d.table = QStringLiteral("结账");
    d.columns = {{QStringLiteral("序号"), QString(), CellKind::Text, 35}};
    for (const char* code : {"科目编码", "资产编码", "主项目编码", "次项目编码"})
        d.columns.append({QString::fromUtf8(code), QString::fromUtf8(code), CellKind::Text, 0, {}, true});
    for (const char* total : {"借方合计", "贷方合计", "入库合计", "出库合计"})
        d.columns.append({QString::fromUtf8(total), QString::fromUtf8(total), CellKind::Number});
    d.keyColumns = {1, 2, 3, 4};
    d.scope = {QStringLiteral("结账期间=?"), {0}};
    d.fixedValues = {{QStringLiteral("结账期间"), 0}};
    d.emptyColumns = {1, 2, 3, 4, 5, 6, 7, 8};
    d.requiredColumns = {1};
    d.updateColumns = {5, 6, 7, 8};
    d.duplicateByFilledKeys = true;
    d.refillAfterChange = true;
    d.duplicateText = QStringLiteral("此期初重复，保存失败");
    d.saveDoneText = d.deleteDoneText = QStringLiteral("操作完毕");
    MasterGrid g(db, d);
    g.setFillerRows(6);
    QCOMPARE(g.fill(), 3);
    GridModel& m = g.model();
    auto rowOf = [&](const QString& account, const QString& asset) {
        for (int r = 1; r < m.rows(); ++r)
            if (m.text(r, 1) == account && m.text(r, 2) == asset) return r;
        return -1;
    };
    auto texts = [](const QVector<Outcome>& out) {
        QStringList t;
        for (const Outcome& o : out)
            t << o.text;
        return t;
    };

    // An account-only new row collides with any opening row of that account.
    type(m, 5, 1, QStringLiteral("1001"));
    type(m, 5, 5, QStringLiteral("1"));
    QCOMPARE(texts(g.save()), QStringList{QStringLiteral("此期初重复，保存失败")});

    // With a project no stored row has, it is new; an empty amount stores 0 and empty codes NULL.
    type(m, rowOf(QStringLiteral("1001"), QString()), 5, QStringLiteral("300"));
    for (int r = 1; r < m.rows(); ++r)
        if (m.text(r, 0) == QLatin1String("*")) type(m, r, 3, QStringLiteral("P02"));
    QCOMPARE(texts(g.save()), QStringList{QStringLiteral("操作完毕")});
    QCOMPARE(m.text(1, 0), QStringLiteral("1#")); // refilled
    const auto added =
        db.query(QStringLiteral("select 资产编码 is null, 次项目编码 is null, 借方合计, 贷方合计 from 结账 "
                                "where 主项目编码='P02'"));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0].value(0).toInt(), 1);
    QCOMPARE(added[0].value(1).toInt(), 1);
    QCOMPARE(added[0].number(2), 1.0);
    QCOMPARE(added[0].number(3), 0.0);
    // The update of the account-only row touched neither the asset row nor the closed month's row.
    QCOMPARE(
        db.scalar(QStringLiteral("select 借方合计 from 结账 where 科目编码='1001' and 资产编码 is null and "
                                 "主项目编码 is null and 结账期间=0"))
            .toDouble(),
        300.0);
    QCOMPARE(db.scalar(QStringLiteral("select 借方合计 from 结账 where 资产编码='A1'")).toDouble(), 7.0);
    QCOMPARE(db.scalar(QStringLiteral("select 借方合计 from 结账 where 结账期间=1")).toDouble(), 999.0);

    // Deleting the asset row leaves the account's other rows.
    const int asset = rowOf(QStringLiteral("1001"), QStringLiteral("A1"));
    QCOMPARE(texts(g.deleteRows(asset, asset)), QStringList{QStringLiteral("操作完毕")});
    QCOMPARE(count(db, QStringLiteral("select count(*) from 结账 where 科目编码='1001'")),
             3); // account-only, the new P02 row, the closed month's row
    QCOMPARE(count(db, QStringLiteral("select count(*) from 结账")), 4);
}

void TestMasterGrid::importedProjectsAreStoredBySave() {
    AccountSetFixture f;
    ProjectsWindow w(f.ctx());
    f.fileDialogs().answers << testDataPath(QStringLiteral("import_rows.xls"));
    w.findChild<QAction*>(QStringLiteral("导入"))->trigger();
    const GridModel& m = w.grid().model();
    QCOMPARE(m.text(0, 0), QStringLiteral("保存"));
    // Sheet columns a and b only: the third sheet row has nothing there, so the import ends before it.
    QCOMPARE(m.rows(), 3);
    QCOMPARE(m.text(1, 0), QStringLiteral("*"));
    QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 项目")), 0);
    w.save();
    QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕,请重新查询"));
    const auto rows = f.db().query(QStringLiteral("select 项目编码, 项目名称 from 项目 order by 项目编码"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].text(0), QStringLiteral("1001"));
    QCOMPARE(rows[1].text(1), QStringLiteral("电脑"));

    // Cancelling the dialog leaves the grid as it was.
    const int before = m.rows();
    w.findChild<QAction*>(QStringLiteral("导入"))->trigger();
    QCOMPARE(m.rows(), before);
}

void TestMasterGrid::importedCheckTextsStoreAsFlags() {
    AccountSetFixture f;
    AccountsWindow w(f.ctx());
    GridModel& m = w.grid().model();
    fillGridFromSheet(
        m,
        {{"科目编码", "科目名称", "科目类别", "流量", "资产", "数量", "发票", "主项目", "次项目", "凭证显示"},
         {"9101", "甲", "资产", "是", "否", "√", "", "true", "0", ""},
         {"9102", "乙", "负债", "y", "1", "FALSE", "x", "abc", " 1 ", "流量名称"}},
        ImportForm::Marker);
    w.grid().normaliseCheckCells();
    QCOMPARE(m.text(1, 4), QStringLiteral("1"));
    QCOMPARE(m.text(1, 5), QStringLiteral("0"));
    QVERIFY(m.isChecked(1, 6));
    QVERIFY(!m.isChecked(1, 7));
    w.save();
    QCOMPARE(f.messages().lastText(), QStringLiteral("操作完毕,请重新查询"));
    const auto rows = f.db().query(QStringLiteral(
        "select 流量,资产,数量,发票,主项目,次项目,凭证显示 from 科目 where 科目编码 in ('9101','9102') "
        "order by 科目编码"));
    QCOMPARE(rows.size(), 2);
    QStringList flags;
    for (const DbRow& r : rows) {
        QString t;
        for (int i = 0; i < 6; ++i)
            t += r.text(i);
        flags << t;
    }
    QCOMPARE(flags, (QStringList{"101010", "110101"}));
    QCOMPARE(rows[1].text(6), QStringLiteral("流量名称"));
}

void TestMasterGrid::accountsExportOnlyTheirFirstFourColumns() {
    AccountSetFixture f;
    AccountsWindow w(f.ctx());
    w.findChild<QAction*>(QStringLiteral("导出"))->trigger();
    QCOMPARE(f.desktop().opened.size(), 1);
    const QVector<QStringList> sheet = readFirstSheet(f.desktop().opened.first());
    QCOMPARE(sheet.first(), (QStringList{"序号", "科目编码", "科目名称", "科目类别"}));
    QCOMPARE(sheet.at(1).value(0), QStringLiteral("1#"));
    QCOMPARE(sheet.size(), w.grid().model().rows());
    QFile::remove(f.desktop().opened.first());
}

// A long account name was cut off at the designed width; the widening must not narrow a wider column.
void TestMasterGrid::nameColumnsShowLongNamesAndKeepTheirWidth() {
    AccountSetFixture f;
    const QString longName = QStringLiteral("生产性生物资产累计折旧和减值准备");
    f.db().execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('9901',?,'资产')"),
                   {longName});
    AccountsWindow accounts(f.ctx());
    QVERIFY(accounts.view()->columnWidth(2) > accounts.view()->fontMetrics().horizontalAdvance(longName));
    ProjectsWindow projects(f.ctx());
    QCOMPARE(projects.view()->columnWidth(2), 500);
}

QTEST_MAIN(TestMasterGrid)
#include "tst_MasterGrid.moc"
