// The daily tools as the bookkeeper reaches them, with real key presses: copy and reversal in the voucher
// window, the self-audit refusal on its toolbar, and the trail window filtering as one types.
#include "ledger/ChangeLog.h"
#include "ledger/MonthClosing.h"
#include "platform/GridView.h"
#include "store/SetOptions.h"
#include "support/Fixture.h"
#include "support/VoucherBuilder.h"
#include "vouchers/ChangeLogWindow.h"
#include "vouchers/VoucherPosting.h"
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
    // Down into the list, Down to the older row, Enter opens its voucher.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().number, 1);
    QCOMPARE(opened.first().month, 1);
    child<QComboBox>(w, "操作组合框")->setCurrentText(QStringLiteral("删除"));
    QCOMPARE(w.rowCount(), 0);
    w.exportRows();
    QCOMPARE(f.desktop().opened.size(), 1);
}

QTEST_MAIN(DailyWindowsTest)
#include "DailyWindowsTest.moc"
