// The checks before a month is closed, each on a month built to trip it, and the 结账检查 window in the
// closing: errors stop it, warnings are accepted with a key.
#include "periods/CloseCheckWindow.h"
#include "periods/CloseChecks.h"
#include "periods/ClosingWindow.h"
#include "platform/Toolbar.h"
#include "support/Fixture.h"
#include "support/StoredLines.h"
#include <QAction>
#include <QElapsedTimer>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

Q_DECLARE_METATYPE(QVector<tavrin::test::StoredLine>)

namespace {
// The findings as "级别:项目" (E or W), in order.
QStringList findingsOf(AccountSetFixture& f) {
    QStringList out;
    for (const Closing::CheckItem& i : Closing::preCloseChecks(f.db(), 1, 2024, 4))
        out << QStringLiteral("%1:%2").arg(i.level == Closing::CheckItem::Level::Error ? "E" : "W", i.what);
    return out;
}

// A balanced voucher of `number`: 1,000 from the bank to sales, the bank line with a cash-flow item.
QVector<StoredLine> sale(int number) {
    return {StoredLine("1002").number(number).debit(1000).cashFlow("01"), StoredLine("5001").number(number).credit(1000)};
}
} // namespace

class CloseChecksTest : public QObject {
    Q_OBJECT
private slots:
    void eachCheckTrips_data();
    void eachCheckTrips();
    void windowStopsOnErrorsAndAcceptsWarnings();
};

void CloseChecksTest::eachCheckTrips_data() {
    QTest::addColumn<QVector<StoredLine>>("lines");
    QTest::addColumn<bool>("unbalancedOpening");
    QTest::addColumn<QStringList>("findings");
    const QVector<StoredLine> clean = sale(1) + sale(2);
    QTest::newRow("clean month") << clean << false << QStringList();
    QTest::newRow("not posted") << (clean + QVector<StoredLine>{StoredLine("1002").number(3).debit(5).cashFlow("01").notPosted(),
                                                               StoredLine("5001").number(3).credit(5).notPosted()})
                                << false << QStringList{"E:未记账"};
    QTest::newRow("not audited") << (clean + QVector<StoredLine>{StoredLine("1002").number(3).debit(5).cashFlow("01").notAudited(),
                                                                StoredLine("5001").number(3).credit(5).notAudited()})
                                 << false << QStringList{"E:未审核"};
    QTest::newRow("unbalanced voucher")
        << (clean + QVector<StoredLine>{StoredLine("1002").number(3).debit(5).cashFlow("01"), StoredLine("5001").number(3).credit(4.99)})
        << false << QStringList{"E:借贷不平", "E:试算不平衡", "E:试算不平衡"};
    QTest::newRow("gap in the numbers") << (sale(1) + sale(3)) << false << QStringList{"W:凭证断号"};
    QTest::newRow("cash line without item")
        << (clean + QVector<StoredLine>{StoredLine("1001").number(3).debit(5), StoredLine("5001").number(3).credit(5)})
        << false << QStringList{"W:缺少现金流量项目"};
    // 提取备用金: money between cash accounts flows neither in nor out, so it needs no item.
    QTest::newRow("cash moved between cash accounts")
        << (clean + QVector<StoredLine>{StoredLine("1001").number(3).debit(5), StoredLine("1002").number(3).credit(5)})
        << false << QStringList();
    QTest::newRow("opening does not balance") << clean << true << QStringList{"E:试算不平衡", "E:试算不平衡"};
}

void CloseChecksTest::eachCheckTrips() {
    QFETCH(QVector<StoredLine>, lines);
    QFETCH(bool, unbalancedOpening);
    QFETCH(QStringList, findings);
    AccountSetFixture f;
    insertLines(f.db(), lines);
    if (unbalancedOpening)
        f.db().execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('1001', 500, 0, 0)");
    QCOMPARE(findingsOf(f), findings);
}

void CloseChecksTest::windowStopsOnErrorsAndAcceptsWarnings() {
    AccountSetFixture f;
    insertLines(f.db(), sale(1) + sale(3) +
                            QVector<StoredLine>{StoredLine("1001").number(4).debit(5).notAudited(),
                                                StoredLine("5001").number(4).credit(5).notAudited()});
    QVector<VoucherKey> opened;
    f.ctx().voucherOpener = [&](QWidget*, const VoucherKey& k) { opened << k; };
    // Errors: the window lists them, 继续结账 is off, Enter on the row shows the voucher, nothing closes.
    f.navigator().onNextOpen([&](QDialog& d) {
        auto& w = dynamic_cast<CloseCheckWindow&>(d);
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w)) return int(QDialog::Rejected);
        if (w.toolbar()->command(QStringLiteral("继续结账"))->isEnabled()) return int(QDialog::Accepted);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return int(QDialog::Rejected);
    });
    closeCurrentMonth(f.ctx(), nullptr);
    QCOMPARE(f.navigator().openedNames(), QStringList{QStringLiteral("结账检查")});
    // The unaudited voucher is listed first, before the gap of number 2.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().number, 4);
    QCOMPARE(f.db().scalar("select count(*) from 结账").toInt(), 0);

    // Warnings alone: Ctrl+Enter goes on with the closing.
    f.db().execute("update 凭证 set 记账编号='001', 审核编号='001'");
    f.navigator().onNextOpen([&](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        if (!QTest::qWaitForWindowActive(&d)) return int(QDialog::Rejected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        return d.result();
    });
    f.navigator().onNextOpen([](QDialog& d) {
        auto* w = qobject_cast<ClosingWindow*>(&d);
        QElapsedTimer t;
        t.start();
        while (w && !w->hasRun() && t.elapsed() < 10000) QCoreApplication::processEvents();
        return d.result();
    });
    closeCurrentMonth(f.ctx(), nullptr);
    QCOMPARE(f.login().currentPeriod, 2);
    QCOMPARE(f.messages().lastText(), QStringLiteral("结账完毕"));
}

QTEST_MAIN(CloseChecksTest)
#include "tst_close_checks.moc"
