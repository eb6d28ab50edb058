// The daily tools as the bookkeeper reaches them, with real key presses: copy and reversal in the voucher
// window, the self-audit refusal on its toolbar, and the trail window filtering as one types.
#include "ledger/ChangeLog.h"
#include "ledger/MonthClosing.h"
#include "platform/GridView.h"
#include "platform/Toolbar.h"
#include "store/SetOptions.h"
#include "support/Fixture.h"
#include "support/VoucherBuilder.h"
#include "vouchers/ChangeLogWindow.h"
#include "vouchers/RenumberWindow.h"
#include "vouchers/SetOptionsWindow.h"
#include <QCheckBox>
#include "vouchers/VoucherPosting.h"
#include "vouchers/VoucherTemplates.h"
#include <QListWidget>
#include "vouchers/VoucherWindow.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
template <typename T> T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromUtf8(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) qFatal("nothing has the focus");
    QTest::keyClick(target, Qt::Key(key), mods);
}

void commitText(const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(QApplication::focusWidget(), &e);
}

void activate(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}
} // namespace

class DailyWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void copyAPostedVoucherAndSaveIt();
    void reverseAClosedMonthIntoTheOpenOne();
    void selfAuditRefusedOnTheToolbar();
    void trailFiltersAsOneTypesAndOpensTheVoucher();
    void summaryListByF3();
    void templateSavedAndInsertedByKeys();
    void renumberWindowPreviewsAndAsks();
    void optionSwitchedByKeysNeedsTheRight();
};

void DailyWindowsTest::copyAPostedVoucherAndSaveIt() {
    AccountSetFixture f;
    QVERIFY(balancedVoucher(1, QDate(2024, 1, 5), 3).attachments(2).save(f.db()).ok);
    QVERIFY(postVoucher(f.db(), 1, 1, f.login()).ok);
    VoucherWindow w(f.ctx());
    activate(w);
    w.showVoucher(1, QDate(2024, 1, 5));
    QVERIFY(w.isLocked());
    QVERIFY(w.toolbarAction(QStringLiteral("复制"))->toolTip().contains(QStringLiteral("Ctrl+D")));
    press(Qt::Key_D, Qt::ControlModifier);
    // A new voucher of the period with the same lines, open for typing, not yet stored.
    QVERIFY(!w.isLocked());
    QCOMPARE(w.loadedVoucherNumber(), 0);
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("2"));
    QCOMPARE(child<QLineEdit>(w, "附件编辑框")->text(), QStringLiteral("2"));
    QCOMPARE(w.lineGrid().text(3, LineCredit), QStringLiteral("20"));
    QVERIFY(w.isModified());
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 3);
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=2 and 记账编号 is null").toInt(), 3);
    // The original stays as it was, posted.
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=1 and 记账编号='001'").toInt(), 3);
}

void DailyWindowsTest::reverseAClosedMonthIntoTheOpenOne() {
    AccountSetFixture f;
    QVERIFY(VoucherBuilder(1, QDate(2024, 1, 5))
                .debit("1001", "300", "备用金", "库存现金")
                .credit("1002", "300", "备用金", "银行存款")
                .save(f.db())
                .ok);
    QVERIFY(runBatchCommand(f.db(), BatchCommand::Post, 1, f.login()).outcome.ok);
    QVERIFY(runBatchCommand(f.db(), BatchCommand::Audit, 1, f.login()).outcome.ok);
    QVERIFY(Closing::closeMonth(f.db(), 1, 1).ok);
    f.login().currentPeriod = 2;
    VoucherWindow w(f.ctx());
    activate(w);
    w.showVoucher(1, QDate(2024, 1, 5));
    press(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(child<QDateEdit>(w, "日期框1")->date().month(), 2);
    QCOMPARE(w.lineGrid().text(1, LineSummary), QStringLiteral("冲销 1 月 1 号凭证: 备用金"));
    QCOMPARE(w.lineGrid().text(1, LineDebit), QStringLiteral("-300"));
    QCOMPARE(w.lineGrid().text(2, LineCredit), QStringLiteral("-300"));
    QCOMPARE(w.reverses().number, 1);
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 借方金额=-300 and substr(入账日期,6,2)='02'").toInt(), 1);
    QCOMPARE(readLog(f.db(), {}).first().note, QStringLiteral("冲销1月1号凭证"));
    // A second reversal of the same voucher asks first; Cancel leaves the window as it was.
    w.showVoucher(1, QDate(2024, 1, 5));
    f.messages().answerNext(false);
    press(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(f.messages().lastText(), QStringLiteral("1月1号凭证已经冲销过,是否再次冲销?"));
    QCOMPARE(w.loadedVoucherNumber(), 1);
    // Reversing needs a stored voucher: a new one is refused with a word.
    w.newVoucher();
    f.messages().clear();
    press(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(f.messages().lastText(), QStringLiteral("凭证未保存,冲销失败,请先保存凭证"));
}

void DailyWindowsTest::selfAuditRefusedOnTheToolbar() {
    AccountSetFixture f;
    SetOptions::setOn(f.db(), SetOptions::kSeparateAudit, true);
    QVERIFY(balancedVoucher(1, QDate(2024, 1, 5)).save(f.db()).ok);
    QVERIFY(postVoucher(f.db(), 1, 1, f.login()).ok);
    VoucherWindow w(f.ctx());
    w.showVoucher(1, QDate(2024, 1, 5));
    w.dispatch(QStringLiteral("审核"));
    QCOMPARE(f.messages().lastText(), QStringLiteral("制单人与审核人不能为同一人"));
    QVERIFY(child<QLabel>(w, "审核透明标签")->text().isEmpty());
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 审核编号 is not null").toInt(), 0);
}

void DailyWindowsTest::trailFiltersAsOneTypesAndOpensTheVoucher() {
    AccountSetFixture f;
    QVERIFY(balancedVoucher(1, QDate(2024, 1, 5)).save(f.db()).ok);
    QVERIFY(balancedVoucher(2, QDate(2024, 1, 6)).save(f.db()).ok);
    QVERIFY(deleteVoucher(f.db(), 1, 1, f.login()).ok);
    QVector<VoucherKey> opened;
    f.ctx().voucherOpener = [&](QWidget*, const VoucherKey& k) { opened << k; };
    ChangeLogWindow w(f.ctx());
    activate(w);
    QCOMPARE(w.rowCount(), 3);
    QCOMPARE(w.grid().text(1, 2), QStringLiteral("删除")); // newest first
    QCOMPARE(w.grid().text(1, 5), QStringLiteral("10.00"));
    // The cursor starts in the filter box: typed text narrows the rows at once.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "内容编辑框"));
    commitText(QStringLiteral("新增"));
    QCOMPARE(w.rowCount(), 2);
    // Down into the list, Enter opens the voucher of the row; a voucher deleted since is said to be gone.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().number, 2);
    QCOMPARE(opened.first().month, 1);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(f.messages().lastText(), QStringLiteral("1月1号凭证已不存在(已删除或已重新编号)"));
    child<QComboBox>(w, "操作组合框")->setCurrentText(QStringLiteral("删除"));
    QCOMPARE(w.rowCount(), 0);
    w.exportRows();
    QCOMPARE(f.desktop().opened.size(), 1);
}

// A dialog opened through the navigator, made active so keys reach its focused control.
bool activateOpened(QDialog& d) {
    QApplication::setActiveWindow(&d);
    return QTest::qWaitForWindowActive(&d);
}

void DailyWindowsTest::summaryListByF3() {
    AccountSetFixture f;
    keepSummary(f.db(), "支付房租");
    keepSummary(f.db(), "支付水电费");
    VoucherWindow w(f.ctx());
    activate(w);
    f.navigator().onNextOpen([&](QDialog& d) {
        if (!activateOpened(d)) return int(QDialog::Rejected);
        commitText(QStringLiteral("水电")); // typing filters; Enter takes the row shown
        press(Qt::Key_Return);
        return d.result();
    });
    press(Qt::Key_F3); // the cursor waits in the first summary
    QCOMPARE(f.navigator().openedNames(), QStringList{"常用摘要"});
    QCOMPARE(w.lineGrid().text(1, LineSummary), QStringLiteral("支付水电费"));
    QCOMPARE(w.lineView()->currentColumn(), int(LineAccount));
    // Esc closes the list and leaves the summary as it was.
    f.navigator().onNextOpen([&](QDialog& d) {
        if (!activateOpened(d)) return int(QDialog::Rejected);
        press(Qt::Key_Escape);
        return d.result();
    });
    activate(w);
    w.lineView()->setCurrentCell(2, LineSummary);
    press(Qt::Key_F3);
    QCOMPARE(w.lineGrid().text(2, LineSummary), QString());
}

void DailyWindowsTest::templateSavedAndInsertedByKeys() {
    AccountSetFixture f;
    QVERIFY(balancedVoucher(1, QDate(2024, 1, 5), 3).save(f.db()).ok);
    VoucherWindow w(f.ctx());
    activate(w);
    w.showVoucher(1, QDate(2024, 1, 5));
    // Ctrl+T, the name typed, Ctrl+S keeps the shown voucher; Esc closes the list.
    f.navigator().onNextOpen([&](QDialog& d) {
        if (!activateOpened(d)) return int(QDialog::Rejected);
        commitText(QStringLiteral("报销"));
        press(Qt::Key_S, Qt::ControlModifier);
        press(Qt::Key_Escape);
        return d.result();
    });
    press(Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(templateNames(f.db()), QStringList{"报销"});
    QCOMPARE(w.loadedVoucherNumber(), 1); // the shown voucher stays
    activate(w);
    // Ctrl+T again, Down into the list, Enter: a new voucher with the template's lines.
    f.navigator().onNextOpen([&](QDialog& d) {
        if (!activateOpened(d)) return int(QDialog::Rejected);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        return d.result();
    });
    press(Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(w.loadedVoucherNumber(), 0);
    activate(w);
    QCOMPARE(child<QLineEdit>(w, "凭证号编辑框")->text(), QStringLiteral("2"));
    QCOMPARE(w.lineGrid().text(3, LineCredit), QStringLiteral("20"));
    QCOMPARE(w.lineGrid().text(1, LineSummary), QStringLiteral("摘要0"));
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=2").toInt(), 3);
}

void DailyWindowsTest::renumberWindowPreviewsAndAsks() {
    AccountSetFixture f;
    QVERIFY(balancedVoucher(3, QDate(2024, 1, 9)).save(f.db()).ok);
    QVERIFY(balancedVoucher(7, QDate(2024, 1, 2)).save(f.db()).ok);
    RenumberWindow w(f.ctx());
    activate(w);
    QCOMPARE(w.grid().text(1, 1), QStringLiteral("7"));
    QCOMPARE(w.grid().text(1, 2), QStringLiteral("→ 1"));
    QCOMPARE(w.grid().text(2, 2), QStringLiteral("→ 2"));
    // Cancel on the question changes nothing; OK renumbers and the preview shows the month without gaps.
    f.messages().answerNext(false);
    press(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.db().scalar("select max(凭证编号) from 凭证").toInt(), 7);
    press(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.db().scalar("select max(凭证编号) from 凭证").toInt(), 2);
    QVERIFY(f.messages().lastText().startsWith(QStringLiteral("凭证整理完毕")));
    QCOMPARE(w.grid().text(1, 2), QStringLiteral("1"));
    QVERIFY(!w.toolbar()->command(QStringLiteral("整理"))->isEnabled());
}

void DailyWindowsTest::optionSwitchedByKeysNeedsTheRight() {
    AccountSetFixture f;
    SetOptionsWindow w(f.ctx());
    activate(w);
    auto* box = child<QCheckBox>(w, "制单与审核分离复选框");
    QVERIFY(!box->isChecked()); // off for a new set
    QCOMPARE(QApplication::focusWidget(), box);
    press(Qt::Key_Space);
    press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(SetOptions::isOn(f.db(), SetOptions::kSeparateAudit));
    QCOMPARE(readLog(f.db(), {}).first().action, QStringLiteral("修改选项"));
    // A user without the right 审核 is refused, and the box shows what is stored.
    f.db().execute("insert into 用户 (编号, 用户, 密码, 权限) values ('002', '张制单', '', '制单')");
    f.actAs("002", "张制单", "制单");
    press(Qt::Key_Space);
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.messages().lastText(), QStringLiteral("权限不够"));
    QVERIFY(SetOptions::isOn(f.db(), SetOptions::kSeparateAudit));
    QVERIFY(box->isChecked());
}

QTEST_MAIN(DailyWindowsTest)
#include "DailyWindowsTest.moc"
