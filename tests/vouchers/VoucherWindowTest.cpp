#include "vouchers/VoucherWindow.h"
#include "platform/GridView.h"
#include "support/Fixture.h"
#include "vouchers/VoucherBook.h"
#include "vouchers/DraftVoucher.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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
    VoucherDraft d;
    d.number = number;
    d.date = date;
    for (int i = 0; i < lines; ++i) {
        VoucherLine l;
        l.summary = QStringLiteral("摘要%1").arg(i);
        const bool last = i == lines - 1;
        l.account = last ? QStringLiteral("银行存款") : QStringLiteral("库存现金");
        l.aux[AuxAccountCode] = last ? QStringLiteral("1002") : QStringLiteral("1001");
        (last ? l.credit : l.debit) = last ? QString::number(10 * (lines - 1)) : QStringLiteral("10");
        d.lines << l;
    }
    QVERIFY(saveNewVoucher(db, d, QStringLiteral("001")).ok);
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
    void pickListKeepsThePickedOfEqualNames();
    void longTextRowsAndPostedByDeletedUser();
    void emptyMonthAndEmptyVoucher();
    void toolbarTakesTheCellBeingEdited();
    void draftOpensUnsavedAndSaves();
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
    QVERIFY(!w.toolbarAction(QStringLiteral("打印"))->isEnabled());

    // Line 1: summary, then the account picked from the list after typing part of its code.
    type(w, 1, LineSummary, QStringLiteral("收货款"));
    type(w, 1, LineAccount, QStringLiteral("现金"));
    auto* pickEdit = child<QLineEdit>(w, "查询编辑框");
    auto* pickList = child<QTreeWidget>(w, "查询超级列表框");
    QVERIFY(pickList->isVisible());
    QVERIFY(!w.lineGrid().isEditable());
    QTest::keyClicks(pickEdit, "1001");
    QVERIFY(pickList->topLevelItemCount() >= 1);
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
    QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("1,200,000.5"));
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("1,200,000.5"));
    QCOMPARE(child<QLabel>(w, "合计透明标签2")->text(), QStringLiteral("1,200,000.5"));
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
    QCOMPARE(w.lineGrid().text(2, LineCredit), QStringLiteral("1,200,000.5"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxFlowCode), QStringLiteral("F01"));
    QVERIFY(!w.isLocked());
    w.dispatch(QStringLiteral("记账"));
    QCOMPARE(child<QLabel>(w, "记账透明标签")->text(), QStringLiteral("超级管理员"));
    QVERIFY(w.isLocked());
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
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("80"));
    // Enter in the last column of the last row adds a row to both grids; Down in the last row too.
    w.lineView()->setCurrentCell(9, LineCredit);
    w.lineView()->handleKey(Qt::Key_Return);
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
    // New keeps the row count but empties every cell.
    const int rows = w.lineGrid().rows();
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
    QVERIFY2(f.desktop().opened.first().endsWith(QStringLiteral("凭证2024-1-1.xlsx")),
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
    type(w, 1, LineAccount, QStringLiteral("库存现金"));
    type(w, 1, LineDebit, QStringLiteral("1000.00"));
    type(w, 2, LineCredit, QStringLiteral("1000"));
    type(w, 2, LineAccount, QStringLiteral("银行存款")); // the cursor stays in the cell: no code resolved yet
    QCOMPARE(w.auxiliaryGrid().text(2, AuxAccountCode), QString());
    storeVoucher(f.db(), 1, QDate(2024, 1, 20)); // someone else took number 1 meanwhile
    w.dispatch(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("凭证号重复"));
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Warning);
    // The typed lines stay and the next free number is offered.
    QCOMPARE(w.lineGrid().text(2, LineAccount), QStringLiteral("银行存款"));
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("2"));
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("1,000"));
    QCOMPARE(child<QLabel>(w, "合计透明标签2")->text(), QStringLiteral("1,000"));
    f.messages().clear();
    w.dispatch(QStringLiteral("保存"));
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    QCOMPARE(f.db().scalar("select 科目编码 from 凭证 where 凭证编号=2 and 贷方金额=1000").toString(),
             QStringLiteral("1002"));
    // A changed voucher is saved after the question; Cancel leaves it.
    w.goLast();
    type(w, 1, LineSummary, QStringLiteral("改过"));
    f.messages().answerNext(false);
    w.dispatch(QStringLiteral("保存"));
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证摘要='改过'").toInt(), 0);
    w.dispatch(QStringLiteral("保存"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("更新信息成功"));
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=2 and 凭证摘要='改过'").toInt(), 1);
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=2").toInt(), 2);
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
    QVERIFY(saveNewVoucher(f.db(), d, QStringLiteral("001")).ok);
    f.db().execute("update 凭证 set 记账编号='099'"); // posted by a user deleted since
    VoucherWindow w(f.ctx());
    w.show();
    w.goFirst();
    // The long account text wraps and its row is tall enough for every line of it; a short row stays 24.
    const QFont font = w.lineGrid().data(w.lineGrid().index(2, LineAccount), Qt::FontRole).value<QFont>();
    const QFontMetrics metrics(font);
    QVERIFY(metrics.horizontalAdvance(longName) > w.lineView()->columnWidth(LineAccount));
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
    // A voucher without lines stores nothing and still moves the number on.
    f.messages().clear();
    w.dispatch(QStringLiteral("保存"));
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 0);
    QCOMPARE(number->text(), QStringLiteral("2"));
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
    QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("1,500.5"));
    QCOMPARE(w.auxiliaryGrid().text(1, AuxPrimaryName), QStringLiteral("北京分部"));
    QCOMPARE(w.auxiliaryGrid().text(2, AuxAccountName), QStringLiteral("本年利润"));
    QCOMPARE(child<QLabel>(w, "合计透明标签1")->text(), QStringLiteral("1,500.5"));
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 0);
    w.dispatch(QStringLiteral("保存"));
    QVERIFY2(f.messages().shown().isEmpty(), qPrintable(f.messages().lastText()));
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=1 and 主项目编码='P01'").toInt(), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("select %1 from 凭证 where 科目编码='3103'").arg(f.db().dialect().sumOrZero(QStringLiteral("贷方金额")))).toDouble(), 1500.5);
}

QTEST_MAIN(VoucherWindowTest)
#include "VoucherWindowTest.moc"
