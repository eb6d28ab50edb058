/*
 * Tests the single-voucher post, audit, unpost and unaudit calls and the batch commands over a
 * period against an AccountSetFixture database. They check the order rule (post before audit,
 * unaudit before unpost), the right stored for the acting user's number, the returned message and
 * which voucher lines change. Each test builds its own fixture, stores balanced vouchers with
 * store, and may switch the acting user with actAs before calling the command. The last two tests
 * run the batch from the main window and check the message, the progress bar and that the event
 * loop keeps turning during one long update.
 */
#include "vouchers/VoucherPosting.h"
#include "support/Fixture.h"
#include "support/VoucherBuilder.h"
#include "vouchers/BatchCommands.h"
#include "vouchers/VoucherBook.h"
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// A failed save fails the test, but QVERIFY returns only from this helper, so the calling test
// goes on.
void store(Database& db, int number, const QDate& date) { QVERIFY(balancedVoucher(number, date).save(db).ok); }

// Rights are read from the user table by number, so the acting user is stored first.
void actAs(AccountSetFixture& f, const QString& number, const QString& right) {
    // The user name is built the same way for the stored row and the session, e.g. number "003"
    // gives 用户003 in both.
    f.db().execute(QStringLiteral("insert into 用户 (编号, 用户, 密码, 权限) values (?, ?, '', ?)"),
                   {number, QStringLiteral("用户") + number, right});
    f.actAs(number, QStringLiteral("用户") + number, right);
}

// The condition is pasted raw after where. Results count voucher lines, not vouchers: each
// balanced voucher stored here gives two lines.
int count(Database& db, const char* where) {
    return db.scalar(QStringLiteral("select count(*) from 凭证 where ") + QString::fromUtf8(where)).toInt();
}
} // namespace

// QtTest runs these slots in declaration order, and each one builds a fresh fixture, so no state
// passes between them.
class VoucherPostingTest : public QObject {
    Q_OBJECT
private slots:
    void singleCommandsKeepTheOrder();
    void singleCommandsNeedTheRight();
    void batchCommands_data();
    void batchCommands();
    void batchOrderRefusals();
    void batchFromMainWindowShowsMessageAndHidesBar();
    void bigBatchKeepsTheEventLoopRunning();
};

// Two vouchers share number 1 in different months; period 1 must pick January's only, which the
// counts of 2 prove.
void VoucherPostingTest::singleCommandsKeepTheOrder() {
    AccountSetFixture f;
    store(f.db(), 1, QDate(2024, 1, 5));
    store(f.db(), 1, QDate(2024, 2, 5));
    LoginContext& u = f.login();

    // Auditing before posting is refused with an Information icon and writes nothing.
    Outcome r = auditVoucher(f.db(), 1, 1, u);
    QCOMPARE(r.text, QStringLiteral("凭证未记账,审核失败,请先记账"));
    QCOMPARE(r.icon, Messages::Icon::Information);
    QVERIFY(postVoucher(f.db(), 1, 1, u).ok);
    QCOMPARE(count(f.db(), "记账编号='001'"), 2); // both lines of January's voucher, not February's
    QVERIFY(auditVoucher(f.db(), 1, 1, u).ok);
    QCOMPARE(count(f.db(), "审核编号='001'"), 2);
    // Once audited, unposting is refused and both lines keep the posting number.
    r = unpostVoucher(f.db(), 1, 1, u);
    QCOMPARE(r.text, QStringLiteral("凭证已审核,取消记账失败,请先取消审核"));
    QCOMPARE(count(f.db(), "记账编号='001'"), 2);
    QVERIFY(unauditVoucher(f.db(), 1, 1, u).ok);
    QVERIFY(unpostVoucher(f.db(), 1, 1, u).ok);
    QCOMPARE(count(f.db(), "记账编号 is not null or 审核编号 is not null"), 0);
    // A number with nothing stored is not reported as posted.
    QVERIFY(!postVoucher(f.db(), 9, 1, u).ok);
}

// 制单 may not post; 记账 may post but not audit.
void VoucherPostingTest::singleCommandsNeedTheRight() {
    AccountSetFixture f;
    store(f.db(), 1, QDate(2024, 1, 5));
    actAs(f, "003", "制单");
    QCOMPARE(postVoucher(f.db(), 1, 1, f.login()).text, QStringLiteral("权限不够"));
    actAs(f, "002", "记账");
    QVERIFY(postVoucher(f.db(), 1, 1, f.login()).ok);
    QCOMPARE(auditVoucher(f.db(), 1, 1, f.login()).text, QStringLiteral("权限不够"));
    QCOMPARE(count(f.db(), "记账编号='002' and 审核编号 is null"), 2);
    // The stored right of the number counts, not what the session believes.
    f.actAs("003", "李四", "审核");
    // The session claims 审核, but number 003 is stored with 制单, so both the single and the batch
    // unpost are refused.
    QCOMPARE(unpostVoucher(f.db(), 1, 1, f.login()).text, QStringLiteral("权限不够"));
    QCOMPARE(runBatchCommand(f.db(), BatchCommand::Unpost, 1, f.login()).outcome.text,
             QStringLiteral("权限不够"));
}

// January has four lines, and two are posted before the command. So "post by 制单" leaves 2
// unposted, while "post by 记账" ends with all 4 posted.
void VoucherPostingTest::batchCommands_data() {
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("afterWhere"); // lines of January matching this after the command
    QTest::addColumn<int>("expected");
    const int post = int(BatchCommand::Post), unpost = int(BatchCommand::Unpost),
              audit = int(BatchCommand::Audit), unaudit = int(BatchCommand::Unaudit);
    QTest::newRow("post by 记账") << "记账" << post << "批量记账成功"
                                  << "记账编号 is not null" << 4;
    QTest::newRow("post by 制单") << "制单" << post << "权限不够"
                                  << "记账编号 is null" << 2;
    QTest::newRow("unpost by 记账") << "记账" << unpost << "批量取消记账成功"
                                    << "记账编号 is null" << 4;
    QTest::newRow("unpost by 制单") << "制单" << unpost << "权限不够"
                                    << "记账编号 is null" << 2;
    // 记账 lacks the audit right, yet the unposted lines are reported first: the order check runs
    // before the right check.
    QTest::newRow("audit by 记账, lines unposted") << "记账" << audit << "审核失败,有凭证未记账,请先批量记账"
                                                   << "审核编号 is null" << 4;
    QTest::newRow("unaudit by 审核") << "审核" << unaudit << "批量取消审核成功"
                                     << "审核编号 is null" << 4;
    // Nothing is audited and the right is missing, so all 4 January lines stay unaudited.
    QTest::newRow("unaudit by 记账") << "记账" << unaudit << "权限不够"
                                     << "审核编号 is null" << 4;
}

void VoucherPostingTest::batchCommands() {
    QFETCH(QString, right);
    QFETCH(int, command);
    QFETCH(QString, message);
    QFETCH(QString, afterWhere);
    QFETCH(int, expected);
    AccountSetFixture f;
    store(f.db(), 1, QDate(2024, 1, 5));
    store(f.db(), 2, QDate(2024, 1, 6));
    store(f.db(), 1, QDate(2024, 2, 6));
    // Posted by the fixture's own login, before the acting user is switched.
    postVoucher(f.db(), 1, 1, f.login()); // one of January's vouchers posted already
    actAs(f, "002", right);
    // The int column is cast back to the enum that runBatchCommand takes.
    const BatchResult r = runBatchCommand(f.db(), BatchCommand(command), 1, f.login());
    QCOMPARE(r.outcome.text, message);
    QCOMPARE(r.outcome.title, QStringLiteral("系统消息"));
    const int january =
        f.db()
            .scalar(QStringLiteral("select count(*) from 凭证 where substr(入账日期,6,2)='01' and ") +
                    afterWhere)
            .toInt();
    QCOMPARE(january, expected);
    // Every row checks that February's two lines stay unposted, since the batch covers period 1
    // only.
    QCOMPARE(count(f.db(), "substr(入账日期,6,2)='02' and 记账编号 is null"), 2); // February untouched
}

void VoucherPostingTest::batchOrderRefusals() {
    AccountSetFixture f;
    store(f.db(), 1, QDate(2024, 1, 5));
    store(f.db(), 2, QDate(2024, 1, 6));
    // Nothing is posted yet, so the audit is refused before any right is looked at.
    BatchResult r = runBatchCommand(f.db(), BatchCommand::Audit, 1, f.login());
    QCOMPARE(r.outcome.text, QStringLiteral("审核失败,有凭证未记账,请先批量记账"));
    LoginContext poster = f.login();
    poster.userNumber = QStringLiteral("002");
    // Number 002 is stored with 记账, which may post but not audit.
    f.db().execute("insert into 用户 (编号, 用户, 密码, 权限) values ('002', '张三', '', '记账')");
    QCOMPARE(runBatchCommand(f.db(), BatchCommand::Audit, 1, poster).outcome.text,
             QStringLiteral("审核失败,有凭证未记账,请先批量记账"));
    QCOMPARE(count(f.db(), "审核编号 is not null"), 0);
    // The returned row count is in lines: two vouchers of two lines.
    QCOMPARE(runBatchCommand(f.db(), BatchCommand::Post, 1, f.login()).rows, 4);
    // With the order now kept, the missing audit right is what refuses 002.
    QCOMPARE(runBatchCommand(f.db(), BatchCommand::Audit, 1, poster).outcome.text,
             QStringLiteral("权限不够"));
    // Posting an already posted period is still reported as success.
    QCOMPARE(runBatchCommand(f.db(), BatchCommand::Post, 1, f.login()).outcome.text,
             QStringLiteral("批量记账成功"));
    // Auditing voucher 2 alone blocks the batch unpost, and all lines stay posted.
    QVERIFY(auditVoucher(f.db(), 2, 1, f.login()).ok);
    r = runBatchCommand(f.db(), BatchCommand::Unpost, 1, f.login());
    QCOMPARE(r.outcome.text, QStringLiteral("取消记账失败,有凭证已审核,请先批量取消审核"));
    QCOMPARE(count(f.db(), "记账编号 is null"), 0);
    // The order of the period is told before the missing right.
    LoginContext clerk = f.login();
    clerk.userNumber = QStringLiteral("003");
    f.db().execute("insert into 用户 (编号, 用户, 密码, 权限) values ('003', '李四', '', '制单')");
    QCOMPARE(runBatchCommand(f.db(), BatchCommand::Unpost, 1, clerk).outcome.text,
             QStringLiteral("取消记账失败,有凭证已审核,请先批量取消审核"));
    // Unauditing the period clears single audits too; then the period can be unposted.
    QCOMPARE(runBatchCommand(f.db(), BatchCommand::Audit, 1, f.login()).rows, 2);
    QCOMPARE(runBatchCommand(f.db(), BatchCommand::Unaudit, 1, f.login()).rows, 4);
    QCOMPARE(runBatchCommand(f.db(), BatchCommand::Unpost, 1, f.login()).rows, 4);
}

void VoucherPostingTest::batchFromMainWindowShowsMessageAndHidesBar() {
    AccountSetFixture f;
    store(f.db(), 1, QDate(2024, 1, 5));
    // The bar starts hidden, and it must be hidden again after the batch. The valueChanged hook
    // records every position it reached, which must include 100.
    QProgressBar bar;
    bar.hide();
    BarProgress progress(&bar, true);
    QVector<int> seen;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int v) { seen << v; });
    f.ctx().mainProgress = &progress;
    runBatchFromMainWindow(f.ctx(), BatchCommand::Post);
    QCOMPARE(f.messages().lastText(), QStringLiteral("批量记账成功"));
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Information);
    QVERIFY(bar.isHidden());
    QVERIFY(seen.contains(100));
    // 制单 lacks the unaudit right, and the main-window path reports that as its message.
    actAs(f, "003", "制单");
    runBatchFromMainWindow(f.ctx(), BatchCommand::Unaudit);
    QCOMPARE(f.messages().lastText(), QStringLiteral("权限不够"));
}

// The batch over a big month is one UPDATE; while it runs the window's event loop keeps going: a timer
// ticks with the bar between its start and its end, and a statement tried from inside that tick is refused
// (the engine forbids it) instead of breaking the running one.
void VoucherPostingTest::bigBatchKeepsTheEventLoopRunning() {
    AccountSetFixture f;
    // The check depends on a progress callback during the statement, which the server path does
    // not give.
    if (f.onServer()) QSKIP("a server statement gives no call back while it runs");
    // Inserts 400000 lines, for i from 0 to 399999, as 200000 two-line vouchers (number i/2+1).
    // Each debits 10 on 1001 and credits 10 on 1002.
    f.db().execute(QStringLiteral("with recursive c(i) as (select 0 union all select i+1 from c where i < 399999) "
                                  "insert into 凭证 (凭证编号, 入账日期, 凭证摘要, 科目编码, 借方金额, 贷方金额, 制单编号) "
                                  "select i / 2 + 1, '2024-01-15', '摘要', case when i % 2 = 0 then '1001' else '1002' end, "
                                  "case when i % 2 = 0 then 10 else 0 end, case when i % 2 = 1 then 10 else 0 end, '001' from c"));
    // Each progress call pumps the event loop, which is what lets the timer tick while the update
    // runs.
    struct Bar final : Progress {
        int at = 0;
        void setValue(int percent) override {
            at = percent;
            QCoreApplication::processEvents();
        }
    } bar;
    f.ctx().mainProgress = &bar;
    QVector<int> seen;
    bool refused = false;
    QTimer timer;
    timer.setInterval(5);
    // Every tick records where the bar stands and tries a second statement. Only a Busy cause
    // counts as refused; other DbErrors are swallowed.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        seen << bar.at;
        try {
            f.db().scalar(QStringLiteral("select 1"));
        } catch (const DbError& e) {
            refused = refused || e.cause() == DbError::Cause::Busy;
        }
    });
    timer.start();
    runBatchFromMainWindow(f.ctx(), BatchCommand::Post);
    timer.stop();
    // The Bar lives on this stack frame, so the context must not keep pointing at it.
    f.ctx().mainProgress = nullptr;
    QCOMPARE(f.messages().lastText(), QStringLiteral("批量记账成功"));
    QCOMPARE(count(f.db(), "记账编号 is null"), 0);
    QStringList positions;
    for (int p : seen) positions << QString::number(p);
    // A tick must have seen the bar strictly between start and end (2 to 99). On failure the
    // message lists every position seen.
    QVERIFY2(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 1 && p < 100; }),
             qPrintable(QStringLiteral("the timer saw the bar at: ") + positions.join(QLatin1Char(','))));
    QVERIFY(refused);
}

QTEST_MAIN(VoucherPostingTest)
#include "VoucherPostingTest.moc"
