#include "vouchers/VoucherWindow.h"
#include "platform/Amount.h"
#include "platform/GridView.h"
#include "support/Fixture.h"
#include "support/VoucherBuilder.h"
#include "vouchers/VoucherBook.h"
#include "vouchers/DraftVoucher.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
template <typename T> T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromUtf8(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// What the user does in a cell: move there, type, leave.
void type(VoucherWindow& w, int r, int c, const QString& text) {
    w.lineView()->setCurrentCell(r, c);
    w.lineGrid().setData(w.lineGrid().index(r, c), text, Qt::EditRole);
}

void storeVoucher(Database& db, int number, const QDate& date, int lines = 2) {
    QVERIFY(balancedVoucher(number, date, lines).save(db).ok);
}

// Real keys go to whatever has the focus, as they do for the user.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) qFatal("nothing has the focus");
    QTest::keyClick(target, Qt::Key(key), mods);
}

// ASCII text key by key; the first key opens the cell editor, which then has the focus.
void typeKeys(const char* text) {
    for (const char* c = text; *c; ++c)
        QTest::keyClick(QApplication::focusWidget(), *c);
}

// Chinese text arrives from the input method as a commit string.
void commitText(const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(QApplication::focusWidget(), &e);
}

QPair<int, int> cursor(VoucherWindow& w) {
    return {w.lineView()->currentRow(), w.lineView()->currentColumn()};
}
} // namespace

class VoucherWindowTest : public QObject {
    Q_OBJECT
private slots:
    void typeSavePostAudit();
    void loadedVoucherGrowsAndRowsStayPaired();
    void deleteAndNavigateWithinTheMonth();
    void queryWalksTwoMonthsAndToolbarFollows();
    void rightsDecideToolbar_data();
    void rightsDecideToolbar();
    void projectLookupWithF3AndExport();
    void saveResolvesCurrentRowAndKeepsLinesOnDuplicate();
    void unreadableAmountsAreRefused_data();
    void unreadableAmountsAreRefused();
    void pickListKeepsThePickedOfEqualNames();
    void longTextRowsAndPostedByDeletedUser();
    void emptyMonthAndEmptyVoucher();
    void toolbarTakesTheCellBeingEdited();
    void keyboardAloneEntersAndSavesAVoucher();
    void f3InsideTheOpenAccountEditorPicksWithoutCrash();
    void enterNeverPressesAButton();
    void unsavedLinesAskBeforeClosingOrMoving_data();
    void unsavedLinesAskBeforeClosingOrMoving();
    void amountsBalanceNamesAndRows();
    void monthClosedMeanwhileRefusesTheSave();
    void draftOpensUnsavedAndSaves();
    void keysWalkTheBinder();
    void formLooksLikeThePaper();
    void focusComesBackToTheLines();
    void dateBoxTakesTypedDays_data();
    void dateBoxTakesTypedDays();
    void keysReachFlowItemAndProject();
};

void VoucherWindowTest::typeSavePostAudit() {
    AccountSetFixture f;
    f.db().execute("insert into 流量 (流量编码, 流量名称) values ('F01', '销售收款')");
    VoucherWindow w(f.ctx());
    w.show();
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("1"));
    QCOMPARE(child<QDateEdit>(w, "日期框1")->date(), QDate(2024, 1, 1));
    QCOMPARE(child<QLabel>(w, "制单透明标签")->text(), QStringLiteral("超级管理员"));
    QCOMPARE(w.lineGrid().rows(), 8);
    QVERIFY(w.toolbarAction(QStringLiteral("打印"))->isEnabled());

    // Line 1: summary, then the account picked from the list after typing part of its code.
    type(w, 1, LineSummary, QStringLiteral("收货款"));
    type(w, 1, LineAccount, QStringLiteral("现金"));
    auto* pickEdit = child<QLineEdit>(w, "查询编辑框");
    auto* pickList = child<QTreeWidget>(w, "查询超级列表框");
    QVERIFY(pickList->isVisible());
    QVERIFY(!w.lineGrid().isEditable());
    // The typed text stays as the list's filter.
    QCOMPARE(pickEdit->text(), QStringLiteral("现金"));
    QCOMPARE(pickList->currentItem()->text(0), QStringLiteral("1001"));
    QTest::keyClick(pickEdit, Qt::Key_Down);
    QTest::keyClick(pickList, Qt::Key_Return);
    QVERIFY(!pickList->isVisible());
    QCOMPARE(w.lineGrid().text(1, LineAccount), QStringLiteral("库存现金"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxAccountCode), QStringLiteral("1001"));
    // 库存现金 carries a cash-flow item: its input shows, and a typed code finds its name.
    QVERIFY(child<QLineEdit>(w, "流量编辑框")->isVisible());
    QVERIFY(!child<QLineEdit>(w, "资产编辑框")->isVisible());
    child<QLineEdit>(w, "流量编辑框")->setText(QStringLiteral("F01"));
    QCOMPARE(child<QLabel>(w, "流量名称透明标签")->text(), QStringLiteral("销售收款"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxFlowName), QStringLiteral("销售收款"));
    type(w, 1, LineDebit, QStringLiteral("1200000.5"));

    // Line 2: the summary is copied from above when the cursor reaches the account column.
    w.lineView()->setCurrentCell(2, LineAccount);
    QTest::keyRelease(w.lineView(), Qt::Key_Right);
    QCOMPARE(w.lineGrid().text(2, LineSummary), QStringLiteral("收货款"));
    type(w, 2, LineAccount, QStringLiteral("1002")); // by code, resolved when the cursor moves on
    type(w, 2, LineCredit, QStringLiteral("1,200,000.50"));
    w.lineView()->setCurrentCell(3, LineSummary);
    QCOMPARE(w.lineGrid().text(2, LineAccount), QStringLiteral("银行存款"));
    QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("1,200,000.50"));
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("1,200,000.50"));
    QCOMPARE(child<QLabel>(w, "合计透明标签2")->text(), QStringLiteral("1,200,000.50"));
    // A picture of the filled window for a human look, when asked for.
    if (qEnvironmentVariableIsSet("TAVRIN_SCREENSHOTS"))
        w.grab().save(qEnvironmentVariable("TAVRIN_SCREENSHOTS") + QStringLiteral("/凭证.png"));

    w.dispatch(QStringLiteral("保存"));
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=1 and 流量编码='F01'").toInt(), 1);
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("2"));
    QCOMPARE(w.lineGrid().text(1, LineSummary), QString());

    // Reload it, post and audit.
    w.dispatch(QStringLiteral("新增"));
    w.goFirst();
    QCOMPARE(w.loadedVoucherNumber(), 1);
    QCOMPARE(w.lineGrid().text(2, LineCredit), QStringLiteral("1,200,000.50"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxFlowCode), QStringLiteral("F01"));
    QVERIFY(!w.isLocked());
    w.dispatch(QStringLiteral("记账"));
    QCOMPARE(child<QLabel>(w, "记账透明标签")->text(), QStringLiteral("超级管理员"));
    QVERIFY(w.isLocked());
    // 打印 previews the stored voucher shown.
    RecordingPrintService printer;
    f.ctx().printService = &printer;
    w.dispatch(QStringLiteral("打印"));
    QCOMPARE(printer.calls().size(), 1);
    QCOMPARE(printer.calls().first().document.title, QStringLiteral("记账凭证 1"));
    QCOMPARE(printer.calls().first().document.pageCount, 1);
    f.ctx().printService = nullptr;
    QVERIFY(!w.lineGrid().isEditable());
    QVERIFY(!child<QLineEdit>(w, "附件编辑框")->isEnabled());
    // A posted voucher is not rewritten: the user is told to unpost first.
    w.dispatch(QStringLiteral("保存"));
    QVERIFY(f.messages().lastText().contains(QStringLiteral("请先取消记账")));
    w.dispatch(QStringLiteral("审核"));
    QCOMPARE(child<QLabel>(w, "审核透明标签")->text(), QStringLiteral("超级管理员"));
    w.dispatch(QStringLiteral("消记"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("凭证已审核,取消记账失败,请先取消审核"));
    QVERIFY(w.isLocked());
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 记账编号='001' and 审核编号='001'").toInt(), 2);

    // Reopened, the state is read back from the database.
    w.dispatch(QStringLiteral("新增"));
    QVERIFY(!w.isLocked());
    w.goLast();
    QVERIFY(w.isLocked());
    QCOMPARE(child<QLabel>(w, "审核透明标签")->text(), QStringLiteral("超级管理员"));
}

void VoucherWindowTest::loadedVoucherGrowsAndRowsStayPaired() {
    AccountSetFixture f;
    storeVoucher(f.db(), 1, QDate(2024, 1, 3), 9);
    VoucherWindow w(f.ctx());
    w.show();
    w.goFirst();
    QCOMPARE(w.lineGrid().rows(), 10);
    QCOMPARE(w.auxiliaryGrid().rows(), 10);
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("80.00"));
    // Enter past the last row's amount adds a row to both grids (the bank asks no cash-flow item: every
    // line of this voucher is on a cash account); Down in the last row too.
    w.lineView()->setCurrentCell(9, LineCredit);
    w.lineView()->handleKey(Qt::Key_Return);
    QVERIFY(!child<QLineEdit>(w, "流量编辑框")->isVisible());
    QCOMPARE(w.lineGrid().rows(), 11);
    w.lineView()->setCurrentCell(10, LineSummary);
    w.lineView()->handleKey(Qt::Key_Down);
    QCOMPARE(w.lineGrid().rows(), 12);
    QVERIFY(w.lineView()->handleKey(Qt::Key_V, Qt::ControlModifier)); // no paste
    // Insert before row 2 and delete row 1: the auxiliary grid follows row for row.
    w.lineView()->setCurrentCell(2, LineSummary);
    w.insertRow();
    QCOMPARE(w.auxiliaryGrid().rows(), w.lineGrid().rows());
    QCOMPARE(w.auxiliaryGrid().text(3, AuxAccountCode), QStringLiteral("1001"));
    QCOMPARE(w.auxiliaryGrid().text(2, AuxAccountCode), QString());
    w.lineView()->setCurrentCell(1, LineSummary);
    w.deleteRow();
    QCOMPARE(w.auxiliaryGrid().rows(), w.lineGrid().rows());
    QCOMPARE(w.lineGrid().text(9, LineAccount), QStringLiteral("银行存款"));
    QCOMPARE(w.auxiliaryGrid().text(9, AuxAccountCode), QStringLiteral("1002"));
    // New keeps the row count but empties every cell (the changed lines are given up).
    const int rows = w.lineGrid().rows();
    f.messages().answerSaveNext(SaveChoice::Discard);
    w.dispatch(QStringLiteral("新增"));
    QCOMPARE(w.lineGrid().rows(), rows);
    QCOMPARE(w.auxiliaryGrid().text(9, AuxAccountCode), QString());
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("2"));
}

void VoucherWindowTest::deleteAndNavigateWithinTheMonth() {
    AccountSetFixture f;
    for (int n = 1; n <= 3; ++n)
        storeVoucher(f.db(), n, QDate(2024, 1, n));
    VoucherWindow w(f.ctx());
    w.show();
    auto* number = child<QLineEdit>(w, "凭证号编辑框");
    w.goFirst();
    w.goPrevious(); // on voucher 1: reloads it
    QCOMPARE(number->text(), QStringLiteral("1"));
    w.goLast();
    QCOMPARE(number->text(), QStringLiteral("3"));
    w.goNext(); // on the last: reloads it
    QCOMPARE(number->text(), QStringLiteral("3"));
    QCOMPARE(w.loadedVoucherNumber(), 3);
    w.goPrevious();
    f.messages().answerNext(false);
    w.dispatch(QStringLiteral("删除")); // Cancel changes nothing
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=2").toInt(), 2);
    w.dispatch(QStringLiteral("删除"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("删除凭证成功"));
    QCOMPARE(number->text(), QStringLiteral("1"));
    w.goNext(); // skips the gap
    QCOMPARE(number->text(), QStringLiteral("3"));
    // A posted voucher is refused before the question.
    w.dispatch(QStringLiteral("记账"));
    const int asked = int(f.messages().shown().size());
    w.dispatch(QStringLiteral("删除"));
    QCOMPARE(f.messages().shown().size(), asked + 1);
    QVERIFY(f.messages().lastText().contains(QStringLiteral("请先取消记账")));
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=3").toInt(), 2);
}

void VoucherWindowTest::queryWalksTwoMonthsAndToolbarFollows() {
    AccountSetFixture f;
    storeVoucher(f.db(), 1, QDate(2024, 1, 10));
    storeVoucher(f.db(), 2, QDate(2024, 1, 11));
    storeVoucher(f.db(), 1, QDate(2024, 2, 3));
    f.db().execute("update 凭证 set 凭证摘要='O''Brien' where 凭证编号=1");
    VoucherWindow w(f.ctx());
    f.navigator().keepAlive(&w); // the 查询 dialog offers the voucher fields while 凭证 is open
    w.show();
    f.navigator().onNextOpen([](QDialog& d) {
        auto* field = d.findChild<QComboBox*>(QStringLiteral("字段名组合框"));
        field->setCurrentText(QStringLiteral("凭证摘要"));
        auto* op = d.findChild<QComboBox*>(QStringLiteral("比较符组合框"));
        op->setCurrentText(QStringLiteral("="));
        d.findChild<QLineEdit*>(QStringLiteral("字段值编辑框"))->setText(QStringLiteral("O'Brien"));
        d.findChild<QPushButton*>(QStringLiteral("添加条件按钮"))->click();
        if (qEnvironmentVariableIsSet("TAVRIN_SCREENSHOTS")) {
            d.show();
            d.grab().save(qEnvironmentVariable("TAVRIN_SCREENSHOTS") + QStringLiteral("/查询.png"));
        }
        d.findChild<QPushButton*>(QStringLiteral("查询按钮"))->click();
        return int(QDialog::Accepted);
    });
    w.dispatch(QStringLiteral("查询"));
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    QVERIFY(w.inQueryMode());
    QCOMPARE(child<QLabel>(w, "条件透明标签")->text(), QStringLiteral("查询条件：凭证摘要='O'Brien'"));
    auto* date = child<QDateEdit>(w, "日期框1");
    QCOMPARE(date->date(), QDate(2024, 1, 10));
    QVERIFY(w.toolbarAction(QStringLiteral("保存"))->isEnabled());
    QVERIFY(w.toolbarAction(QStringLiteral("记账"))->isEnabled());
    w.goNext();
    QCOMPARE(date->date(), QDate(2024, 2, 3));
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("1"));
    QCOMPARE(w.lineGrid().text(1, LineSummary), QStringLiteral("O'Brien"));
    for (const char* c : {"新增", "删除", "保存", "记账", "消记", "审核", "消审"})
        QVERIFY2(!w.toolbarAction(QString::fromUtf8(c))->isEnabled(), c);
    QVERIFY(w.toolbarAction(QStringLiteral("查询"))->isEnabled());
    w.goNext(); // the last record reloads
    QCOMPARE(date->date(), QDate(2024, 2, 3));
    w.goFirst();
    QCOMPARE(date->date(), QDate(2024, 1, 10));
    QVERIFY(w.toolbarAction(QStringLiteral("删除"))->isEnabled());
    w.dispatch(QStringLiteral("新增"));
    QVERIFY(!w.inQueryMode());
    QCOMPARE(child<QLabel>(w, "条件透明标签")->text(), QString());
    f.navigator().forget(&w);
}

void VoucherWindowTest::rightsDecideToolbar_data() {
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("audit");
    QTest::newRow("制单") << "制单" << false << false;
    QTest::newRow("记账") << "记账" << true << false;
    QTest::newRow("审核") << "审核" << true << true;
}

void VoucherWindowTest::rightsDecideToolbar() {
    QFETCH(QString, right);
    QFETCH(bool, post);
    QFETCH(bool, audit);
    AccountSetFixture f;
    f.actAs("005", "王五", right);
    VoucherWindow w(f.ctx());
    QCOMPARE(w.toolbarAction(QStringLiteral("记账"))->isEnabled(), post);
    QCOMPARE(w.toolbarAction(QStringLiteral("消记"))->isEnabled(), post);
    QCOMPARE(w.toolbarAction(QStringLiteral("审核"))->isEnabled(), audit);
    QCOMPARE(w.toolbarAction(QStringLiteral("消审"))->isEnabled(), audit);
    QVERIFY(w.toolbarAction(QStringLiteral("保存"))->isEnabled());
    // Another month than the period being worked: nothing that writes.
    child<QDateEdit>(w, "日期框1")->setDate(QDate(2024, 2, 1));
    QVERIFY(!w.toolbarAction(QStringLiteral("保存"))->isEnabled());
    QVERIFY(!w.toolbarAction(QStringLiteral("记账"))->isEnabled());
}

void VoucherWindowTest::projectLookupWithF3AndExport() {
    AccountSetFixture f;
    f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '总部'), ('P02', '分部')");
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别, 主项目, 凭证显示) "
                   "values ('560201', '办公费', '损益', 1, '主项目名称')");
    VoucherWindow w(f.ctx());
    w.show();
    type(w, 1, LineAccount, QStringLiteral("560201"));
    w.lineView()->setCurrentCell(1, LineDebit);
    auto* primary = child<QLineEdit>(w, "主项目编辑框");
    QVERIFY(primary->isVisible());
    QVERIFY(!child<QLineEdit>(w, "次项目编辑框")->isVisible());
    f.navigator().onNextOpen([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("模糊查询编辑框"))->setText(QStringLiteral("P0"));
        auto* list = d.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
        list->setCurrentItem(list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key_Return);
        return d.result();
    });
    QTest::keyClick(primary, Qt::Key_F3);
    QCOMPARE(f.navigator().openedNames(), QStringList{QStringLiteral("模糊查询")});
    QCOMPARE(f.login().lookupKind, 3);
    QCOMPARE(primary->text(), QStringLiteral("P01"));
    QCOMPARE(child<QLabel>(w, "主项目名称透明标签")->text(), QStringLiteral("总部"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxPrimaryCode), QStringLiteral("P01"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxPrimaryName), QStringLiteral("总部"));
    // F3 in the account column picking the same account again keeps the project given.
    w.lineView()->setCurrentCell(1, LineAccount);
    f.navigator().onNextOpen([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("模糊查询编辑框"))->setText(QStringLiteral("560201"));
        auto* list = d.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
        list->setCurrentItem(list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key_Return);
        return d.result();
    });
    QVERIFY(w.lineView()->handleKey(Qt::Key_F3));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxAccountCode), QStringLiteral("560201"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxPrimaryCode), QStringLiteral("P01"));

    type(w, 1, LineDebit, QStringLiteral("50"));
    type(w, 2, LineAccount, QStringLiteral("库存现金"));
    type(w, 2, LineCredit, QStringLiteral("50"));
    w.dispatch(QStringLiteral("保存"));
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    w.goFirst();
    QCOMPARE(w.lineGrid().text(1, LineAccount), QStringLiteral("办公费-总部"));
    w.lineView()->setCurrentCell(1, LineDebit);
    if (qEnvironmentVariableIsSet("TAVRIN_SCREENSHOTS"))
        w.grab().save(qEnvironmentVariable("TAVRIN_SCREENSHOTS") + QStringLiteral("/凭证-载入.png"));
    // Moving through a loaded line keeps its display text and its code.
    w.lineView()->setCurrentCell(1, LineAccount);
    w.lineView()->setCurrentCell(2, LineSummary);
    QCOMPARE(w.lineGrid().text(1, LineAccount), QStringLiteral("办公费-总部"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxAccountCode), QStringLiteral("560201"));

    w.dispatch(QStringLiteral("导出"));
    QCOMPARE(f.desktop().opened.size(), 1);
    QVERIFY2(f.desktop().opened.first().endsWith(QStringLiteral("凭证2024-01-01.xlsx")),
             qPrintable(f.desktop().opened.first()));

    // F3 in the account column picks an account through the same popup.
    w.dispatch(QStringLiteral("新增"));
    w.lineView()->setCurrentCell(1, LineAccount);
    f.navigator().onNextOpen([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("模糊查询编辑框"))->setText(QStringLiteral("银行"));
        auto* list = d.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
        list->setCurrentItem(list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key_Return);
        return d.result();
    });
    QVERIFY(w.lineView()->handleKey(Qt::Key_F3));
    QCOMPARE(w.lineGrid().text(1, LineAccount), QStringLiteral("银行存款"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxAccountCode), QStringLiteral("1002"));
    QVERIFY(child<QLineEdit>(w, "流量编辑框")->isVisible());
}

void VoucherWindowTest::saveResolvesCurrentRowAndKeepsLinesOnDuplicate() {
    AccountSetFixture f;
    VoucherWindow w(f.ctx());
    w.show();
    auto typeVoucher = [&] {
        type(w, 1, LineAccount, QStringLiteral("库存现金"));
        type(w, 1, LineDebit, QStringLiteral("1000.00"));
        type(w, 2, LineCredit, QStringLiteral("1000"));
        type(w, 2, LineAccount, QStringLiteral("银行存款"));
    };
    auto* number = child<QLineEdit>(w, "凭证号编辑框");
    // The offered number 1 was taken by someone else meanwhile: the save takes the next free one and says so.
    typeVoucher();
    storeVoucher(f.db(), 1, QDate(2024, 1, 20));
    w.dispatch(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("凭证已保存为 2 号"));
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=2 and 科目编码='1002'").toInt(), 1);
    QCOMPARE(number->text(), QStringLiteral("3"));
    // A number the user typed is his: when it is in use the save is refused, and the lines stay.
    typeVoucher();
    number->setText(QStringLiteral("1"));
    w.dispatch(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("凭证号重复"));
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Warning);
    // The typed lines stay and the next free number is offered.
    QCOMPARE(w.lineGrid().text(2, LineAccount), QStringLiteral("银行存款"));
    QCOMPARE(number->text(), QStringLiteral("3"));
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("1,000.00"));
    QCOMPARE(child<QLabel>(w, "合计透明标签2")->text(), QStringLiteral("1,000.00"));
}

// Amounts the parser cannot read exactly are refused with the line named, never rounded or read as 0.
void VoucherWindowTest::unreadableAmountsAreRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("third decimal") << "1.005" << "第2行的金额“1.005”有误:金额最多两位小数,保存失败";
    QTest::newRow("european grouping") << "1.234,56" << "第2行的金额“1.234,56”有误:千位分隔符“,”须每三位一组,保存失败";
    QTest::newRow("groups of one") << "1,2,3" << "第2行的金额“1,2,3”有误:千位分隔符“,”须每三位一组,保存失败";
    QTest::newRow("too large") << "10000000000000" << "第2行的金额“10000000000000”有误:金额须小于10万亿,保存失败";
    QTest::newRow("not a number") << "nan" << "第2行的金额“nan”不是数字,保存失败";
}
void VoucherWindowTest::unreadableAmountsAreRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    AccountSetFixture f;
    VoucherWindow w(f.ctx());
    w.show();
    type(w, 1, LineAccount, QStringLiteral("库存现金"));
    type(w, 1, LineDebit, QStringLiteral("1"));
    type(w, 2, LineAccount, QStringLiteral("银行存款"));
    type(w, 2, LineCredit, typed);
    w.lineView()->setCurrentCell(3, LineSummary);
    // Shown as typed, so the user sees what the save will refuse.
    QCOMPARE(w.lineGrid().text(2, LineCredit), typed);
    w.dispatch(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(), message);
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 0);
}

void VoucherWindowTest::pickListKeepsThePickedOfEqualNames() {
    AccountSetFixture f;
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别) values ('9001', '其他', '资产'), "
                   "('9002', '其他', '资产')");
    VoucherWindow w(f.ctx());
    w.show();
    type(w, 1, LineAccount, QStringLiteral("其"));
    auto* list = child<QTreeWidget>(w, "查询超级列表框");
    child<QLineEdit>(w, "查询编辑框")->setText(QStringLiteral("其他"));
    QTest::keyClicks(child<QLineEdit>(w, "查询编辑框"), "0"); // "其他0": nothing
    QCOMPARE(list->topLevelItemCount(), 0);
    QTest::keyClick(child<QLineEdit>(w, "查询编辑框"), Qt::Key_Backspace);
    const auto second = list->findItems(QStringLiteral("9002"), Qt::MatchExactly, 0);
    QCOMPARE(second.size(), 1);
    list->setCurrentItem(second.first());
    QTest::keyClick(list, Qt::Key_Return);
    w.lineView()->setCurrentCell(1, LineDebit); // leaving the cell does not re-resolve to the first 其他
    w.lineView()->setCurrentCell(2, LineSummary);
    QCOMPARE(w.lineGrid().text(1, LineAccount), QStringLiteral("其他"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxAccountCode), QStringLiteral("9002"));
    // A text that names no account is cleared with its code when the cursor leaves the row.
    type(w, 3, LineAccount, QStringLiteral("没有这个科目"));
    w.lineView()->setCurrentCell(4, LineSummary);
    QCOMPARE(w.lineGrid().text(3, LineAccount), QString());
}

void VoucherWindowTest::longTextRowsAndPostedByDeletedUser() {
    AccountSetFixture f;
    const QString longName = QStringLiteral("其他应付款某某市某某区某某某某某某有限公司");
    f.db().execute(
        QStringLiteral("insert into 科目 (科目编码, 科目名称, 科目类别) values ('224101', ?, '负债')"),
        {longName});
    VoucherDraft d;
    d.number = 1;
    d.date = QDate(2024, 1, 8);
    VoucherLine a, b;
    a.account = QStringLiteral("库存现金");
    a.aux[AuxAccountCode] = QStringLiteral("1001");
    a.debit = QStringLiteral("5");
    b.account = longName;
    b.aux[AuxAccountCode] = QStringLiteral("224101");
    b.credit = QStringLiteral("5");
    d.lines = {a, b};
    QVERIFY(saveNewVoucher(f.db(), d, f.login()).ok);
    f.db().execute("update 凭证 set 记账编号='099'"); // posted by a user deleted since
    VoucherWindow w(f.ctx());
    w.show();
    w.goFirst();
    // The long account text wraps and its row is tall enough for every line of it; a short row stays 24.
    const QFont font = w.lineGrid().data(w.lineGrid().index(2, LineAccount), Qt::FontRole).value<QFont>();
    const QFontMetrics metrics(font);
    const QString shown = w.lineGrid().data(w.lineGrid().index(2, LineAccount), Qt::DisplayRole).toString();
    QCOMPARE(shown, QStringLiteral("224101 其他应付款-") + longName);
    QVERIFY(metrics.horizontalAdvance(shown) > w.lineView()->columnWidth(LineAccount));
    QVERIFY2(w.lineView()->rowHeight(2) >= 2 * metrics.lineSpacing(),
             qPrintable(QString::number(w.lineView()->rowHeight(2))));
    QCOMPARE(w.lineView()->rowHeight(1), 24);
    // The poster's number stands in for the deleted user's name, and the voucher stays locked.
    QCOMPARE(child<QLabel>(w, "记账透明标签")->text(), QStringLiteral("099"));
    QVERIFY(w.isLocked());

    // Long texts in the labels never make the window wider than designed.
    child<QLabel>(w, "单位透明标签1")->setText(longName + longName);
    child<QLabel>(w, "条件透明标签")->setText(QStringLiteral("查询条件：") + longName.repeated(4));
    child<QLabel>(w, "主项目名称透明标签")->setText(longName.repeated(2));
    child<QLabel>(w, "主项目名称透明标签")->show();
    QVERIFY2(w.minimumSizeHint().width() <= 697, qPrintable(QString::number(w.minimumSizeHint().width())));
    if (qEnvironmentVariableIsSet("TAVRIN_SCREENSHOTS"))
        w.grab().save(qEnvironmentVariable("TAVRIN_SCREENSHOTS") + QStringLiteral("/凭证-长科目.png"));
}

void VoucherWindowTest::emptyMonthAndEmptyVoucher() {
    AccountSetFixture f;
    VoucherWindow w(f.ctx());
    w.show();
    auto* number = child<QLineEdit>(w, "凭证号编辑框");
    // A month without vouchers: the buttons walk nowhere and nothing breaks.
    w.goLast();
    w.goNext();
    w.goPrevious();
    w.goFirst();
    QCOMPARE(number->text(), QStringLiteral("1"));
    QCOMPARE(w.loadedVoucherNumber(), 0);
    QVERIFY(f.messages().shown().isEmpty());
    // Nothing to delete, post or audit on a voucher that was never saved; it stays open for typing.
    w.dispatch(QStringLiteral("删除"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("凭证未保存,没有可删除的凭证"));
    w.dispatch(QStringLiteral("记账"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("凭证未保存,记账失败,请先保存凭证"));
    QVERIFY(!w.isLocked());
    QCOMPARE(child<QLabel>(w, "记账透明标签")->text(), QString());
    // Deleting every line keeps one to type into, in both grids.
    for (int i = 0; i < 10; ++i) {
        w.lineView()->setCurrentCell(1, LineSummary);
        w.deleteRow();
    }
    QCOMPARE(w.lineGrid().rows(), 2);
    QCOMPARE(w.auxiliaryGrid().rows(), 2);
    // A voucher without lines: saving it does nothing, says nothing and uses up no number.
    f.messages().clear();
    w.dispatch(QStringLiteral("保存"));
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 0);
    QCOMPARE(number->text(), QStringLiteral("1"));
}

void VoucherWindowTest::toolbarTakesTheCellBeingEdited() {
    AccountSetFixture f;
    VoucherWindow w(f.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    type(w, 1, LineAccount, QStringLiteral("库存现金"));
    type(w, 1, LineDebit, QStringLiteral("300"));
    type(w, 2, LineAccount, QStringLiteral("银行存款"));
    // The credit is typed and the toolbar clicked while the cell editor is still open: a toolbar button
    // takes no focus, so nothing has left the cell.
    w.lineView()->setCurrentCell(2, LineCredit);
    w.lineView()->edit(w.lineGrid().index(2, LineCredit));
    auto* editor = w.lineView()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("300"));
    w.toolbarAction(QStringLiteral("保存"))->trigger();
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    QCOMPARE(f.db().scalar("select sum(贷方金额) from 凭证 where 凭证编号=1").toDouble(), 300.0);
}

void VoucherWindowTest::keyboardAloneEntersAndSavesAVoucher() {
    AccountSetFixture f;
    VoucherWindow w(f.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The window opens with the cursor in the first line's summary.
    QCOMPARE(cursor(w), qMakePair(1, int(LineSummary)));
    QCOMPARE(QApplication::focusWidget(), w.lineView());

    commitText(QStringLiteral("提现"));
    press(Qt::Key_Return); // 摘要 -> 会计科目
    QCOMPARE(cursor(w), qMakePair(1, int(LineAccount)));
    typeKeys("1001");
    press(Qt::Key_Return); // an exact code is taken at once -> 借方
    QCOMPARE(w.lineGrid().text(1, LineAccount), QStringLiteral("库存现金"));
    QCOMPARE(cursor(w), qMakePair(1, int(LineDebit)));
    typeKeys("500");
    press(Qt::Key_Return); // a debit given: 贷方 is skipped -> the cash-flow item cash asks for
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "流量编辑框"));
    press(Qt::Key_Return); // none given -> next line's 摘要
    QCOMPARE(cursor(w), qMakePair(2, int(LineSummary)));
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("500.00"));

    press(Qt::Key_Return); // an empty summary: on to the account, which copies the summary above
    QCOMPARE(cursor(w), qMakePair(2, int(LineAccount)));
    QCOMPARE(w.lineGrid().text(2, LineSummary), QStringLiteral("提现"));
    commitText(QStringLiteral("银行"));
    press(Qt::Key_Return); // part of a name: the pick list opens with it as the filter
    auto* pickEdit = child<QLineEdit>(w, "查询编辑框");
    QCOMPARE(QApplication::focusWidget(), pickEdit);
    QCOMPARE(pickEdit->text(), QStringLiteral("银行"));
    press(Qt::Key_Return); // Enter in the search box takes the first match
    QVERIFY(!child<QTreeWidget>(w, "查询超级列表框")->isVisible());
    QCOMPARE(w.lineGrid().text(2, LineAccount), QStringLiteral("银行存款"));
    QCOMPARE(w.auxiliaryGrid().text(2, AuxAccountCode), QStringLiteral("1002"));
    QCOMPARE(cursor(w), qMakePair(2, int(LineDebit)));
    press(Qt::Key_Return); // no debit -> 贷方
    QCOMPARE(cursor(w), qMakePair(2, int(LineCredit)));
    typeKeys("=");
    press(Qt::Key_Return); // "=" fills the balancing amount
    QCOMPARE(w.lineGrid().text(2, LineCredit), QStringLiteral("500.00"));
    QCOMPARE(child<QLabel>(w, "合计透明标签2")->text(), QStringLiteral("500.00"));
    // Cash taken from the bank moves money between cash accounts: the bank's line asks no cash-flow item
    // and Enter goes on to the next line.
    QCOMPARE(cursor(w), qMakePair(3, int(LineSummary)));
    w.lineView()->setCurrentCell(2, LineAccount);
    QVERIFY(!child<QLineEdit>(w, "流量编辑框")->isVisible());
    w.lineView()->setCurrentCell(3, LineSummary);

    press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    const auto rows = f.db().query("select 凭证摘要, 科目编码, 借方金额, 贷方金额 from 凭证 where 凭证编号=1 "
                                   "order by 凭证编号, 借方金额 desc");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].text(1), QStringLiteral("1001"));
    QCOMPARE(rows[0].number(2), 500.0);
    QCOMPARE(rows[1].text(0), QStringLiteral("提现"));
    QCOMPARE(rows[1].number(3), 500.0);
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("2"));
    QCOMPARE(cursor(w), qMakePair(1, int(LineSummary)));

    // Enter at the last line adds one.
    w.lineView()->setCurrentCell(w.lineGrid().rows() - 1, LineCredit);
    const int rowsBefore = w.lineGrid().rows();
    press(Qt::Key_Return);
    QCOMPARE(w.lineGrid().rows(), rowsBefore + 1);
    QCOMPARE(w.auxiliaryGrid().rows(), rowsBefore + 1);
    QCOMPARE(cursor(w), qMakePair(rowsBefore, int(LineSummary)));
}

void VoucherWindowTest::f3InsideTheOpenAccountEditorPicksWithoutCrash() {
    // Fault: F3 from the open account editor and a pick with Down and Enter closed a destroyed editor again.
    AccountSetFixture f;
    VoucherWindow w(f.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    commitText(QStringLiteral("付货款"));
    press(Qt::Key_Tab); // into 会计科目 with its editor open
    QCOMPARE(cursor(w), qMakePair(1, int(LineAccount)));
    QPointer<QWidget> editor = QApplication::focusWidget();
    QVERIFY(editor && editor != w.lineView());
    f.navigator().onNextOpen([](QDialog& d) {
        // The popup takes the focus as a modal window does; what was closed meanwhile is destroyed.
        d.activateWindow();
        if (!QTest::qWaitForWindowActive(&d)) qWarning("the popup did not become active");
        QTest::qWait(20);
        auto* search = d.findChild<QLineEdit*>(QStringLiteral("模糊查询编辑框"));
        search->setFocus();
        commitText(QStringLiteral("银行"));
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(d.findChild<QTreeWidget*>(QStringLiteral("超级列表框1")), Qt::Key_Return);
        return d.result();
    });
    press(Qt::Key_F3);
    QTest::qWait(20);
    QVERIFY(!editor);
    QCOMPARE(f.navigator().openedNames(), QStringList{QStringLiteral("模糊查询")});
    QCOMPARE(w.lineGrid().text(1, LineAccount), QStringLiteral("银行存款"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxAccountCode), QStringLiteral("1002"));
    QCOMPARE(w.lineGrid().text(1, LineSummary), QStringLiteral("付货款"));
    // The window goes on taking keys.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.lineView()->setFocus();
    w.lineView()->setCurrentCell(1, LineDebit);
    typeKeys("8");
    press(Qt::Key_Return);
    QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("8.00"));
}

void VoucherWindowTest::enterNeverPressesAButton() {
    // Fault: the navigation buttons were default buttons, so an Enter no cell took showed voucher 1 and
    // dropped the typed lines.
    AccountSetFixture f;
    storeVoucher(f.db(), 1, QDate(2024, 1, 3));
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别, 主项目) values ('560201', '办公费', '损益', 1)");
    VoucherWindow w(f.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    for (QPushButton* b : w.findChildren<QPushButton*>())
        QVERIFY2(!b->autoDefault() && !b->isDefault(), qPrintable(b->objectName()));
    w.lineView()->setCurrentCell(1, LineAccount);
    typeKeys("560201");
    press(Qt::Key_Return);
    typeKeys("12");
    press(Qt::Key_Return);
    w.lineView()->setCurrentCell(1, LineDebit);
    for (const char* box : {"凭证号编辑框", "附件编辑框", "主项目编辑框"}) {
        auto* e = child<QLineEdit>(w, box);
        QVERIFY2(e->isVisible(), box);
        e->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.lineView()); // back to the lines
    }
    // The pick list's search box: Enter takes the match, never a button.
    w.lineView()->setCurrentCell(2, LineAccount);
    commitText(QStringLiteral("没有这样的科目"));
    press(Qt::Key_Return); // the text becomes the list's filter
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "查询编辑框"));
    press(Qt::Key_Return); // nothing matches: nothing happens
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "查询编辑框"));
    press(Qt::Key_Escape); // closes the list only
    QVERIFY(w.isVisible());
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("2"));
    QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("12.00"));
    QCOMPARE(w.loadedVoucherNumber(), 0);
    QVERIFY(f.messages().shown().isEmpty());
}

void VoucherWindowTest::unsavedLinesAskBeforeClosingOrMoving_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    const std::pair<const char*, SaveChoice> cases[] = {
        {"×", SaveChoice::Cancel},          {"×", SaveChoice::Save},
        {"Esc", SaveChoice::Discard},       {"Esc", SaveChoice::Cancel},
        {"上一记录按钮", SaveChoice::Save}, {"上一记录按钮", SaveChoice::Cancel},
        {"新增", SaveChoice::Discard}};
    const char* answers[] = {"保存", "不保存", "取消"};
    for (const auto& [how, answer] : cases)
        QTest::newRow(qPrintable(QString::fromUtf8(how) + QLatin1Char(' ') + QString::fromUtf8(answers[int(answer)])))
            << QString::fromUtf8(how) << int(answer);
}

void VoucherWindowTest::unsavedLinesAskBeforeClosingOrMoving() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    AccountSetFixture f;
    storeVoucher(f.db(), 1, QDate(2024, 1, 3));
    VoucherWindow w(f.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Nothing typed: closing and moving ask nothing.
    w.goFirst();
    w.goLast();
    QVERIFY(f.messages().shown().isEmpty());
    w.dispatch(QStringLiteral("新增"));
    type(w, 1, LineAccount, QStringLiteral("库存现金"));
    type(w, 1, LineDebit, QStringLiteral("70"));
    type(w, 2, LineAccount, QStringLiteral("银行存款"));
    type(w, 2, LineCredit, QStringLiteral("70"));
    QVERIFY(w.isModified());
    f.messages().answerSaveNext(SaveChoice(answer));
    if (how == QStringLiteral("×"))
        child<QToolButton>(w, "关闭按钮")->click();
    else if (how == QStringLiteral("Esc"))
        press(Qt::Key_Escape);
    else if (how == QStringLiteral("新增"))
        w.dispatch(how);
    else
        child<QPushButton>(w, "上一记录按钮")->click();
    QCOMPARE(f.messages().lastText(), QStringLiteral("凭证已修改但尚未保存,是否保存?"));
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Question);
    const bool closing = how == QStringLiteral("×") || how == QStringLiteral("Esc");
    const int stored = f.db().scalar("select count(*) from 凭证 where 凭证编号=2").toInt();
    switch (SaveChoice(answer)) {
    case SaveChoice::Cancel:
        QVERIFY(w.isVisible());
        QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("70.00"));
        QCOMPARE(stored, 0);
        break;
    case SaveChoice::Discard:
        QCOMPARE(w.isVisible(), !closing);
        QCOMPARE(stored, 0);
        if (!closing) QVERIFY(!w.isModified());
        break;
    case SaveChoice::Save:
        QCOMPARE(w.isVisible(), !closing);
        QCOMPARE(stored, 2);
        break;
    }
}

void VoucherWindowTest::amountsBalanceNamesAndRows() {
    AccountSetFixture f;
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别, 主项目) values ('560201', '办公费', '损益', 1)");
    VoucherWindow w(f.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Totals follow each committed cell; full-width digits read as amounts.
    type(w, 1, LineAccount, QStringLiteral("库存现金"));
    type(w, 1, LineDebit, QStringLiteral("１，２００．５"));
    QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("1,200.50"));
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("1,200.50"));
    type(w, 2, LineAccount, QStringLiteral("560201"));
    type(w, 2, LineDebit, QStringLiteral("100"));
    type(w, 3, LineAccount, QStringLiteral("银行存款"));
    type(w, 3, LineDebit, QStringLiteral("＝")); // "=" on the debit side moves the balance to the credit
    QCOMPARE(w.lineGrid().text(3, LineDebit), QString());
    QCOMPARE(w.lineGrid().text(3, LineCredit), QStringLiteral("1,300.50"));
    QCOMPARE(child<QLabel>(w, "合计透明标签2")->text(), QStringLiteral("1,300.50"));

    // An unknown project code on line 2 is refused with the line named.
    w.lineView()->setCurrentCell(2, LineDebit);
    child<QLineEdit>(w, "主项目编辑框")->setText(QStringLiteral("P99"));
    w.dispatch(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("第2行的主项目编码“P99”不存在,保存失败"));
    child<QLineEdit>(w, "主项目编辑框")->clear();
    // An unreadable amount names its line.
    type(w, 2, LineDebit, QStringLiteral("1OO"));
    w.dispatch(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("第2行的金额“1OO”不是数字,保存失败"));
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 0);

    // After 插入行 the cursor is on the new line.
    w.lineView()->setCurrentCell(2, LineDebit);
    w.findChild<QAction*>(QStringLiteral("插入行"))->trigger();
    QCOMPARE(cursor(w), qMakePair(2, int(LineSummary)));
    QCOMPARE(w.lineGrid().text(3, LineAccount), QStringLiteral("办公费"));
    QCOMPARE(w.auxiliaryGrid().text(2, AuxAccountCode), QString());

    // A query that finds nothing leaves the window as it was.
    f.messages().clear();
    f.navigator().keepAlive(&w);
    f.navigator().onNextOpen([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("字段名组合框"))->setCurrentText(QStringLiteral("凭证摘要"));
        d.findChild<QComboBox*>(QStringLiteral("比较符组合框"))->setCurrentText(QStringLiteral("="));
        d.findChild<QLineEdit*>(QStringLiteral("字段值编辑框"))->setText(QStringLiteral("没有"));
        d.findChild<QPushButton*>(QStringLiteral("添加条件按钮"))->click();
        d.findChild<QPushButton*>(QStringLiteral("查询按钮"))->click();
        return int(QDialog::Accepted);
    });
    w.dispatch(QStringLiteral("查询"));
    f.navigator().forget(&w);
    QCOMPARE(f.messages().lastText(), QStringLiteral("没有符合条件的凭证"));
    QVERIFY(!w.inQueryMode());
    QCOMPARE(child<QLabel>(w, "条件透明标签")->text(), QString());
    QCOMPARE(w.lineGrid().text(4, LineCredit), QStringLiteral("1,300.50"));
    QVERIFY(w.isModified());
}

void VoucherWindowTest::monthClosedMeanwhileRefusesTheSave() {
    // Fault: a copy typing while another copy closed January saved its voucher into the closed month.
    AccountSetFixture f;
    VoucherWindow w(f.ctx());
    w.show();
    type(w, 1, LineAccount, QStringLiteral("库存现金"));
    type(w, 1, LineDebit, QStringLiteral("40"));
    type(w, 2, LineAccount, QStringLiteral("银行存款"));
    type(w, 2, LineCredit, QStringLiteral("40"));
    {
        Database other = f.db().openAgain();
        other.execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('1001', 0, 0, 1)");
    }
    w.dispatch(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(),
             QStringLiteral("1月已在本窗口打开后被结账(可能是其他电脑上的用户),不能再保存凭证。请关闭凭证窗口后重新打开。"));
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 0);
    QCOMPARE(w.lineGrid().text(2, LineCredit), QStringLiteral("40.00")); // the typed lines stay
}

// A proposed voucher (profit transfer, depreciation) is a new voucher of the current period that only the
// user's own save stores.
void VoucherWindowTest::draftOpensUnsavedAndSaves() {
    AccountSetFixture f;
    f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '北京分部')");
    const QVector<DraftLine> draft{{QStringLiteral("结转本期损益"), "5001", 1500.5, 0, {}, {}, "P01", {}},
                                   {QStringLiteral("结转本期损益"), "3103", 0, 1500.5, {}, {}, {}, {}}};
    VoucherWindow w(f.ctx());
    w.showDraft(draftToLines(f.db(), draft));
    QCOMPARE(w.loadedVoucherNumber(), 0);
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("1"));
    QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("1,500.50"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxPrimaryName), QStringLiteral("北京分部"));
    QCOMPARE(w.auxiliaryGrid().text(2, AuxAccountName), QStringLiteral("本年利润"));
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("1,500.50"));
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 0);
    w.dispatch(QStringLiteral("保存"));
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=1 and 主项目编码='P01'").toInt(), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("select %1 from 凭证 where 科目编码='3103'").arg(f.db().dialect().sumOrZero(QStringLiteral("贷方金额")))).toDouble(), 1500.5);
}

// PgUp/PgDn and Ctrl+Home/Ctrl+End walk the vouchers at once: the voucher is shown when the key press
// returns, with no event loop run after it (a button's own shortcut would click it a tenth of a second
// later). Ctrl+N starts a new one, and the keys show in tool tips.
void VoucherWindowTest::keysWalkTheBinder() {
    AccountSetFixture f;
    for (int n = 1; n <= 3; ++n) storeVoucher(f.db(), n, QDate(2024, 1, 5));
    VoucherWindow w(f.ctx());
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    press(Qt::Key_PageUp);
    QCOMPARE(w.loadedVoucherNumber(), 3);
    press(Qt::Key_PageUp);
    QCOMPARE(w.loadedVoucherNumber(), 2);
    press(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(w.loadedVoucherNumber(), 1);
    press(Qt::Key_PageDown);
    QCOMPARE(w.loadedVoucherNumber(), 2);
    press(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.loadedVoucherNumber(), 3);
    QVERIFY(child<QPushButton>(w, "下一记录按钮")->toolTip().contains(QStringLiteral("PgDown")));
    press(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w.loadedVoucherNumber(), 0);
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("4"));
    QVERIFY(w.toolbarAction(QStringLiteral("新增"))->toolTip().contains(QStringLiteral("Ctrl+N")));
}

void VoucherWindowTest::focusComesBackToTheLines() {
    AccountSetFixture f;
    storeVoucher(f.db(), 1, QDate(2024, 1, 5));
    VoucherWindow w(f.ctx());
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* number = child<QLineEdit>(w, "凭证号编辑框");
    auto* attachments = child<QLineEdit>(w, "附件编辑框");
    QCOMPARE(attachments->text(), QStringLiteral("0"));
    const auto inLines = [&] {
        QWidget* fw = QApplication::focusWidget();
        return fw == w.lineView() || (fw && w.lineView()->isAncestorOf(fw));
    };

    // A message box over an open cell: the typing goes on in the lines, never in the voucher number.
    typeKeys("27");
    QMessageBox box(QMessageBox::Information, QStringLiteral("系统消息"), QStringLiteral("x"), QMessageBox::Ok, &w);
    QTimer::singleShot(50, &box, &QDialog::accept);
    box.exec();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(inLines());
    typeKeys("500101");
    QCOMPARE(number->text(), QStringLiteral("2"));
    // The window given the focus back lands in the lines even when the number box was its last focus.
    number->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(inLines());
    number->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), number);
    press(Qt::Key_Return);
    QVERIFY(inLines());

    // Browsing and 新增 leave the keyboard in the lines; a new voucher has no attachments.
    attachments->setFocus(Qt::MouseFocusReason);
    attachments->setText(QStringLiteral("3"));
    f.messages().answerSaveNext(SaveChoice::Discard);
    press(Qt::Key_PageUp);
    QTRY_COMPARE(w.loadedVoucherNumber(), 1);
    QVERIFY(inLines());
    press(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(attachments->text(), QStringLiteral("0"));
    QVERIFY(inLines());
    QCOMPARE(cursor(w), qMakePair(1, int(LineSummary)));

    // Shift+Tab in the first cell goes up to the header, it does not wrap to the last line.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), attachments);
    QCOMPARE(cursor(w), qMakePair(1, int(LineSummary)));
    w.lineView()->setFocus(Qt::TabFocusReason);
    typeKeys("ab");
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), attachments);
    QCOMPARE(cursor(w), qMakePair(1, int(LineSummary)));
    QCOMPARE(w.lineGrid().text(1, LineSummary), QStringLiteral("ab"));
}

void VoucherWindowTest::dateBoxTakesTypedDays_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("date");
    QTest::newRow("month and day") << "1225" << QDate(2024, 12, 25);
    QTest::newRow("with a dash") << "1-20" << QDate(2024, 1, 20);
    QTest::newRow("full date") << "20240131" << QDate(2024, 1, 31);
    QTest::newRow("day alone") << "9" << QDate(2024, 1, 9);
    QTest::newRow("up steps a day") << "0131^" << QDate(2024, 2, 1);
    QTest::newRow("down steps back") << "0301vv" << QDate(2024, 2, 28);
    QTest::newRow("no such day") << "0230" << QDate(2024, 1, 1);
}

void VoucherWindowTest::dateBoxTakesTypedDays() {
    QFETCH(QString, keys);
    QFETCH(QDate, date);
    AccountSetFixture f;
    VoucherWindow w(f.ctx());
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* box = child<QDateEdit>(w, "日期框1");
    press(Qt::Key_Backtab, Qt::ShiftModifier); // 附件
    press(Qt::Key_Backtab, Qt::ShiftModifier); // 日期
    QCOMPARE(QApplication::focusWidget(), box);
    for (QChar c : keys) {
        if (c == '^') press(Qt::Key_Up);
        else if (c == 'v') press(Qt::Key_Down);
        else QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    press(Qt::Key_Return);
    QCOMPARE(box->date(), date);
    QCOMPARE(QApplication::focusWidget(), w.lineView());
}

void VoucherWindowTest::keysReachFlowItemAndProject() {
    // A sales voucher typed by keys alone: the bank line with its cash-flow item picked through F3, the
    // sales line with its project typed as a code.
    AccountSetFixture f;
    f.db().execute("insert into 流量 (流量编码, 流量名称) values ('F01', '销售商品收到的现金')");
    f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '华东')");
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别, 主项目) values ('500101', '甲产品', '收入', 1)");
    VoucherWindow w(f.ctx());
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* flow = child<QLineEdit>(w, "流量编辑框");
    auto* primary = child<QLineEdit>(w, "主项目编辑框");

    commitText(QStringLiteral("销售甲产品"));
    press(Qt::Key_Return);
    typeKeys("1002");
    press(Qt::Key_Return);
    typeKeys("1130");
    press(Qt::Key_Return); // the bank asks for a cash-flow item: the cursor goes there
    QCOMPARE(QApplication::focusWidget(), flow);
    f.navigator().onNextOpen([](QDialog& d) {
        QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("模糊查询编辑框")), QStringLiteral("F0"));
        auto* list = d.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
        list->setCurrentItem(list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key_Return);
        return d.result();
    });
    press(Qt::Key_F3);
    QCOMPARE(flow->text(), QStringLiteral("F01"));
    QCOMPARE(QApplication::focusWidget(), flow);
    press(Qt::Key_Return); // the line is done
    QCOMPARE(QApplication::focusWidget(), w.lineView());
    QCOMPARE(cursor(w), qMakePair(2, int(LineSummary)));

    press(Qt::Key_Return);
    typeKeys("500101");
    press(Qt::Key_Return);
    press(Qt::Key_Return); // no debit -> 贷方
    typeKeys("=");
    press(Qt::Key_Return);
    QCOMPARE(w.lineGrid().text(2, LineCredit), lineAmountText(1130));
    QCOMPARE(QApplication::focusWidget(), primary);
    QVERIFY(!flow->isVisible());
    typeKeys("P01");
    QCOMPARE(child<QLabel>(w, "主项目名称透明标签")->text(), QStringLiteral("华东"));
    press(Qt::Key_Return);
    QCOMPARE(cursor(w), qMakePair(3, int(LineSummary)));

    // Taking the account again on the bank line keeps its cash-flow item.
    w.lineView()->setCurrentCell(1, LineAccount);
    typeKeys("1002");
    press(Qt::Key_Return);
    QCOMPARE(w.auxiliaryGrid().text(1, AuxFlowCode), QStringLiteral("F01"));

    press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    const auto rows = f.db().query("select 科目编码, 流量编码, 主项目编码 from 凭证 where 凭证编号=1 order by 科目编码");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].text(0), QStringLiteral("1002"));
    QCOMPARE(rows[0].text(1), QStringLiteral("F01"));
    QCOMPARE(rows[1].text(0), QStringLiteral("500101"));
    QCOMPARE(rows[1].text(2), QStringLiteral("P01"));
}

void VoucherWindowTest::formLooksLikeThePaper() {
    AccountSetFixture f;
    f.db().execute(QStringLiteral(
        "insert into 科目 (科目编码, 科目名称, 科目类别, 流量) values ('100201', '工商银行', '资产', 1)"));
    // On a small working area the window fits it; on a laptop's it opens at least 1024×640.
    f.ctx().mainSize = QSize(800, 600);
    QVERIFY(VoucherWindow(f.ctx()).size().boundedTo(QSize(800, 600)) == VoucherWindow(f.ctx()).size());
    f.ctx().mainSize = QSize(1366, 768);
    VoucherWindow w(f.ctx());
    QVERIFY2(w.width() >= 1024 && w.height() >= 640 && w.width() <= 1366 && w.height() <= 768,
             qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
    w.show();
    QCOMPARE(child<QLabel>(w, "凭证标题标签")->text(), QStringLiteral("记账凭证"));

    type(w, 1, LineSummary, QStringLiteral("提现"));
    type(w, 1, LineAccount, QStringLiteral("1001"));
    type(w, 1, LineDebit, QStringLiteral("1234.5"));
    type(w, 2, LineAccount, QStringLiteral("100201"));
    type(w, 2, LineCredit, QStringLiteral("1000"));
    w.lineView()->setCurrentCell(3, LineSummary);
    // Amounts always with two decimals; the account as code and full path, while the cell keeps the name
    // that resolving and saving read.
    QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("1,234.50"));
    QCOMPARE(w.lineGrid().text(2, LineCredit), QStringLiteral("1,000.00"));
    QCOMPARE(w.lineGrid().data(w.lineGrid().index(2, LineAccount), Qt::DisplayRole).toString(),
             QStringLiteral("100201 银行存款-工商银行"));
    QCOMPARE(w.lineGrid().text(2, LineAccount), QStringLiteral("工商银行"));
    auto* capitals = child<QLabel>(w, "合计大写透明标签");
    QCOMPARE(capitals->text(), QStringLiteral("借贷不平,差额 234.50"));
    type(w, 2, LineCredit, QStringLiteral("1234.50"));
    w.lineView()->setCurrentCell(3, LineSummary);
    QCOMPARE(capitals->text(), QStringLiteral("壹仟贰佰叁拾肆元伍角"));
    QVERIFY(w.saveVoucher());
    w.goFirst();
    QCOMPARE(w.lineGrid().data(w.lineGrid().index(2, LineAccount), Qt::DisplayRole).toString(),
             QStringLiteral("100201 银行存款-工商银行"));
    QCOMPARE(capitals->text(), QStringLiteral("壹仟贰佰叁拾肆元伍角"));

    // The amount columns hold the largest amount whole and keep their width; 摘要 and 会计科目 take the rest.
    GridView* view = w.lineView();
    QVERIFY(view->fontMetrics().horizontalAdvance(QStringLiteral("9,999,999,999,999.99")) < view->columnWidth(LineDebit));
    const int debit = view->columnWidth(LineDebit), summary = view->columnWidth(LineSummary),
              account = view->columnWidth(LineAccount);
    w.resize(w.width() + 300, w.height());
    QCoreApplication::processEvents();
    QCOMPARE(view->columnWidth(LineDebit), debit);
    QCOMPARE(view->columnWidth(LineCredit), debit);
    QVERIFY2(view->columnWidth(LineSummary) >= summary + 100 && view->columnWidth(LineAccount) >= account + 100,
             qPrintable(QStringLiteral("%1 %2").arg(view->columnWidth(LineSummary)).arg(view->columnWidth(LineAccount))));
    QVERIFY(view->columnWidth(LineSummary) + view->columnWidth(LineAccount) + 2 * debit <= view->viewport()->width() + 2);
}

QTEST_MAIN(VoucherWindowTest)
#include "VoucherWindowTest.moc"
