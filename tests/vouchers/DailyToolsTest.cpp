// The bookkeeper's daily tools as domain code: the trail of changes written with each change (and never
// without it), copies and red-ink reversals, the self-audit rule, and renumbering a month.
#include "ledger/ChangeLog.h"
#include "ledger/MonthClosing.h"
#include "store/SetOptions.h"
#include "support/Fixture.h"
#include "support/VoucherBuilder.h"
#include "vouchers/VoucherCopies.h"
#include "vouchers/VoucherPosting.h"
#include "vouchers/VoucherTemplates.h"
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// Falls in the fixture's default first period, January 2024.
const QDate kJan(2024, 1, 10);

// The user's name is "用户" followed by the number, e.g. "用户002", which logFilters searches for and
// the actAs calls repeat.
void addUser(AccountSetFixture& f, const QString& number, const QString& right) {
    f.db().execute(QStringLiteral("insert into 用户 (编号, 用户, 密码, 权限) values (?, ?, '', ?)"),
                   {number, QStringLiteral("用户") + number, right});
}

// Counts every row of the trail, whatever its action; tests compare it before and after a step.
int logRows(Database& db) {
    return db.scalar(QStringLiteral("select count(*) from 操作日志")).toInt();
}

// The newest row of the trail, as "操作 期间 号 原借 原贷 新借 新贷 说明".
QString lastLog(Database& db) {
    // The first row readLog returns is taken as the newest.
    const QVector<LogRow> rows = readLog(db, {});
    if (rows.isEmpty()) return QStringLiteral("none");
    const LogRow& r = rows.first();
    // An absent amount prints as "-", so a new voucher's old side reads "- -".
    auto m = [](const std::optional<Money>& v) { return v ? v->reportText() : QStringLiteral("-"); };
    // The fields are joined by single spaces, and trimmed() drops the trailing space that an empty
    // note leaves, giving e.g. "新增 1 1 - - 30.00 30.00".
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(r.action)
        .arg(r.month)
        .arg(r.number)
        .arg(m(r.oldDebit), m(r.oldCredit), m(r.newDebit), m(r.newCredit), r.note)
        .trimmed();
}
} // namespace

class DailyToolsTest : public QObject {
    Q_OBJECT
private slots:
    void everyChangeWritesOneRow_data();
    void everyChangeWritesOneRow();
    void refusedChangesWriteNothing_data();
    void refusedChangesWriteNothing();
    void batchAndClosingAreLogged();
    void logFilters();
    void reversalNegatesAndKeepsTheOriginal();
    void copyDateStaysInThePeriod_data();
    void copyDateStaysInThePeriod();
    void selfAuditRule();
    void renumberingClosesGapsInDateOrder();
    void renumberingRefusals();
    void renumberingRefusedWhileAnotherCopyWrites();
    void templateRoundTrip_data();
    void templateRoundTrip();
    void summariesUsedMostComeFirst();
};

void DailyToolsTest::everyChangeWritesOneRow_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("logged");
    // balancedVoucher(1, kJan, 4) has three debits of 10 and one credit of 30, so both totals are
    // 30.00.
    QTest::newRow("save") << "save" << "新增 1 1 - - 30.00 30.00";
    // The change replaces that voucher with six lines (five debits of 10), so the new totals are
    // 50.00.
    QTest::newRow("change") << "change" << "修改 1 1 30.00 30.00 50.00 50.00";
    QTest::newRow("delete") << "delete" << "删除 1 1 30.00 30.00 - -";
    QTest::newRow("post") << "post" << "记账 1 1 - - 30.00 30.00";
    QTest::newRow("audit") << "audit" << "审核 1 1 - - 30.00 30.00";
    QTest::newRow("unaudit") << "unaudit" << "取消审核 1 1 - - 30.00 30.00";
    QTest::newRow("unpost") << "unpost" << "取消记账 1 1 - - 30.00 30.00";
}

void DailyToolsTest::everyChangeWritesOneRow() {
    QFETCH(QString, step);
    QFETCH(QString, logged);
    AccountSetFixture f;
    QVERIFY(balancedVoucher(1, kJan, 4).save(f.db()).ok);
    const LoginContext& u = f.login();
    const int before = logRows(f.db());
    Outcome o;
    if (step == "save") {
        // Right after the save, its own row is the only one in the trail.
        QCOMPARE(before, 1);
        QCOMPARE(lastLog(f.db()), logged);
        return;
    }
    if (step == "change") o = changeVoucher(f.db(), balancedVoucher(1, kJan, 6).draft(), u);
    if (step == "delete") o = deleteVoucher(f.db(), 1, 1, u);
    if (step == "post") o = postVoucher(f.db(), 1, 1, u);
    // Auditing needs a posted voucher and un-auditing an audited one, so those steps run first;
    // the row checked is the last one written.
    if (step == "audit" || step == "unaudit" || step == "unpost") {
        QVERIFY(postVoucher(f.db(), 1, 1, u).ok);
        if (step != "unpost") QVERIFY(auditVoucher(f.db(), 1, 1, u).ok);
        if (step == "unaudit") o = unauditVoucher(f.db(), 1, 1, u);
        if (step == "unpost") o = unpostVoucher(f.db(), 1, 1, u);
        // For "audit", the audit call above is the step under test, so the outcome is simply
        // marked successful here.
        if (step == "audit") o = Outcome::success();
    }
    QVERIFY2(o.ok, qPrintable(o.text));
    QCOMPARE(lastLog(f.db()), logged);
    // The row carries the fixture's login, the super administrator 001.
    QCOMPARE(readLog(f.db(), {}).first().userNumber, QStringLiteral("001"));
    QCOMPARE(readLog(f.db(), {}).first().userName, QStringLiteral("超级管理员"));
}

// What the store refuses leaves the trail as it was: the row is written in the same transaction.
void DailyToolsTest::refusedChangesWriteNothing_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("unbalanced save") << "unbalanced";
    QTest::newRow("duplicate typed number") << "duplicate";
    QTest::newRow("save into a closed month") << "closed";
    QTest::newRow("delete a posted voucher") << "deletePosted";
    QTest::newRow("audit an unposted voucher") << "auditUnposted";
    QTest::newRow("engine fails inside the save") << "engineFails";
}

void DailyToolsTest::refusedChangesWriteNothing() {
    QFETCH(QString, step);
    AccountSetFixture f;
    QVERIFY(balancedVoucher(1, kJan).save(f.db()).ok);
    // Posting first is what makes the later delete a refused one.
    if (step == "deletePosted") QVERIFY(postVoucher(f.db(), 1, 1, f.login()).ok);
    // January must be posted and audited before it can be closed.
    if (step == "closed") {
        QVERIFY(postVoucher(f.db(), 1, 1, f.login()).ok);
        QVERIFY(auditVoucher(f.db(), 1, 1, f.login()).ok);
        QVERIFY(Closing::closeMonth(f.db(), 1, 1).ok);
    }
    const int before = logRows(f.db());
    Outcome o;
    if (step == "unbalanced")
        o = VoucherBuilder(2, kJan).debit("1001", "10", {}, "库存现金").credit("1002", "9", {}, "银行存款").save(f.db());
    // Number 1 is already in use in January.
    if (step == "duplicate") o = balancedVoucher(1, kJan).save(f.db());
    if (step == "closed") o = balancedVoucher(2, kJan).save(f.db());
    if (step == "deletePosted") o = deleteVoucher(f.db(), 1, 1, f.login());
    if (step == "auditUnposted") o = auditVoucher(f.db(), 1, 1, f.login());
    if (step == "engineFails") {
        // The trigger syntax below is the file engine's only.
        if (f.onServer()) QSKIP("the failing insert is made with a trigger of the file engine");
        // The lines are written, then the trail's insert fails: nothing of the save may stay.
        f.db().execute("create trigger refuse_log before insert on 操作日志 begin select raise(abort, 'disk'); end");
        // An engine failure comes out as a thrown DbError, not as a refused Outcome.
        QVERIFY_THROWS_EXCEPTION(DbError, balancedVoucher(2, kJan).save(f.db()));
        QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=2").toInt(), 0);
        QCOMPARE(logRows(f.db()), before);
        return;
    }
    // The business refusals return a failed Outcome instead of throwing.
    QVERIFY(!o.ok);
    QCOMPARE(logRows(f.db()), before);
}

void DailyToolsTest::batchAndClosingAreLogged() {
    AccountSetFixture f;
    // Voucher n has n debits of 10, so the totals are 10, 20 and 30.
    for (int n = 1; n <= 3; ++n) QVERIFY(balancedVoucher(n, kJan, n + 1).save(f.db()).ok);
    QVERIFY(runBatchCommand(f.db(), BatchCommand::Post, 1, f.login()).outcome.ok);
    LogFilter posted;
    posted.action = QStringLiteral("批量记账");
    const QVector<LogRow> rows = readLog(f.db(), posted);
    QCOMPARE(rows.size(), 3); // one per voucher, with its totals
    QStringList seen;
    for (const LogRow& r : rows) seen << QStringLiteral("%1:%2").arg(r.number).arg(r.newDebit->reportText());
    // Sorted, because the test does not assert the order in which the batch rows are read back.
    seen.sort();
    QCOMPARE(seen, QStringList({"1:10.00", "2:20.00", "3:30.00"}));
    QVERIFY(runBatchCommand(f.db(), BatchCommand::Audit, 1, f.login()).outcome.ok);
    QVERIFY(Closing::closeMonth(f.db(), 1, 1, {}, QStringLiteral("001")).ok);
    // Closing logs number 0 and the month's totals as new amounts: 10 + 20 + 30 = 60.00.
    QCOMPARE(lastLog(f.db()), QStringLiteral("结账 1 0 - - 60.00 60.00"));
    QVERIFY(Closing::reopenMonth(f.db(), 2, 1, QStringLiteral("001")).ok);
    // Reopening puts the same totals on the old side.
    QCOMPARE(lastLog(f.db()), QStringLiteral("取消结账 1 0 60.00 60.00 - -"));
}

void DailyToolsTest::logFilters() {
    AccountSetFixture f;
    addUser(f, "002", "制单");
    QVERIFY(balancedVoucher(1, kJan).save(f.db()).ok);
    // A February voucher by user 002; together with the January save and the delete below, the
    // trail has three rows.
    QVERIFY(balancedVoucher(1, QDate(2024, 2, 3)).save(f.db(), "002").ok);
    QVERIFY(deleteVoucher(f.db(), 1, 1, f.login()).ok);
    auto count = [&](LogFilter filter) { return readLog(f.db(), filter).size(); };
    QCOMPARE(count({}), 3);
    // Judging by the counts expected, the fields filter by month, user number, action and typed
    // text, and 0 means any month.
    QCOMPARE(count({2, {}, {}, {}}), 1);
    QCOMPARE(count({0, "002", {}, {}}), 1);
    QCOMPARE(count({0, {}, "删除", {}}), 1);
    QCOMPARE(count({0, {}, {}, "用户002"}), 1); // typed text finds the user's name
    QCOMPARE(count({0, {}, {}, "%"}), 0);       // and is matched as typed, never as a pattern
}

void DailyToolsTest::reversalNegatesAndKeepsTheOriginal() {
    AccountSetFixture f;
    VoucherBuilder original(5, QDate(2024, 1, 20));
    // The amounts are typed with a thousands separator, as the grid shows them.
    original.debit("1001", "1,234.50", "收回押金", "库存现金").credit("1002", "1,234.50", "收回押金", "银行存款");
    QVERIFY(original.save(f.db()).ok);
    QVERIFY(postVoucher(f.db(), 5, 1, f.login()).ok);
    const LoadedVoucher stored = loadVoucher(f.db(), 5, 1);
    // Each line keeps its side and account but gets its amount negated; the summary is prefixed
    // with the original's month and number.
    const QVector<VoucherLine> lines = reversalLines(stored.lines, 5, 1);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].summary, QStringLiteral("冲销 1 月 5 号凭证: 收回押金"));
    QCOMPARE(lines[0].debit, QStringLiteral("-1,234.50"));
    QCOMPARE(lines[0].credit, QString());
    QCOMPARE(lines[1].credit, QStringLiteral("-1,234.50"));
    QCOMPARE(lines[1].auxText(AuxAccountCode), QStringLiteral("1002"));
    // The original does not count as reversed until a reversal is saved.
    QVERIFY(!isReversed(f.db(), 5, 1));

    // Saved in the current period, it is a voucher of its own, logged as the reversal of the original.
    VoucherDraft d;
    d.number = 1;
    d.date = QDate(2024, 1, 31);
    d.lines = lines;
    // Names the original voucher's number, period and date, which the trail row and isReversed
    // use.
    d.reverses = {5, 1, QDate(2024, 1, 20)};
    QVERIFY(saveNewVoucher(f.db(), d, f.login()).ok);
    QCOMPARE(lastLog(f.db()), QStringLiteral("冲销 1 1 - - -1,234.50 -1,234.50 冲销1月5号凭证"));
    QVERIFY(isReversed(f.db(), 5, 1));
    // The original is untouched, still posted; together the pair leaves nothing on either account.
    const LoadedVoucher again = loadVoucher(f.db(), 5, 1);
    QCOMPARE(again.lines[0].debit, stored.lines[0].debit);
    QVERIFY(!again.posterName.isEmpty());
    // The +1,234.50 of the original and the -1,234.50 of the reversal cancel out on 1001.
    QCOMPARE(f.db().scalar("select sum(借方金额)-sum(贷方金额) from 凭证 where 科目编码='1001'").toDouble(), 0.0);
}

void DailyToolsTest::copyDateStaysInThePeriod_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("period");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("today in the period") << QDate(2024, 3, 14) << 3 << QDate(2024, 3, 14);
    // A date after the period falls back to the period's last day.
    QTest::newRow("period gone by") << QDate(2024, 5, 2) << 3 << QDate(2024, 3, 31);
    // A date before the period moves forward to its first day.
    QTest::newRow("period to come") << QDate(2023, 12, 30) << 2 << QDate(2024, 2, 1);
    // Another year still lands in 2024; February of that leap year ends on the 29th.
    QTest::newRow("another year") << QDate(2026, 12, 14) << 2 << QDate(2024, 2, 29);
}

void DailyToolsTest::copyDateStaysInThePeriod() {
    QFETCH(QDate, today);
    QFETCH(int, period);
    QFETCH(QDate, expected);
    QCOMPARE(dateInPeriod(today, 2024, period), expected);
}

void DailyToolsTest::selfAuditRule() {
    AccountSetFixture f;
    addUser(f, "002", "审核");
    // Vouchers 1 and 3 are prepared by 001, voucher 2 by 002.
    QVERIFY(balancedVoucher(1, kJan).save(f.db(), "001").ok);
    QVERIFY(balancedVoucher(2, kJan).save(f.db(), "002").ok);
    QVERIFY(balancedVoucher(3, kJan).save(f.db(), "001").ok);
    QVERIFY(runBatchCommand(f.db(), BatchCommand::Post, 1, f.login()).outcome.ok);
    // Off: one person may prepare and audit.
    QVERIFY(auditVoucher(f.db(), 1, 1, f.login()).ok);
    QVERIFY(unauditVoucher(f.db(), 1, 1, f.login()).ok);

    // Switching it needs the right 审核, and the trail records who did.
    f.actAs("002", "用户002", "制单");
    // Both the login and the user row say 制单, so the refusal holds whichever one changeOption
    // consults.
    f.db().execute("update 用户 set 权限='制单' where 编号='002'");
    QCOMPARE(changeOption(f.db(), "002", SetOptions::kSeparateAudit, true).text, QStringLiteral("权限不够"));
    f.db().execute("update 用户 set 权限='审核' where 编号='002'");
    f.actAs("001", "超级管理员", "审核");
    QVERIFY(changeOption(f.db(), "001", SetOptions::kSeparateAudit, true).ok);
    QCOMPARE(lastLog(f.db()), QStringLiteral("修改选项 0 0 - - - - 制单与审核分离:开"));
    // Voucher 1 was prepared by 001, who is now refused as its auditor.
    const Outcome own = auditVoucher(f.db(), 1, 1, f.login());
    QVERIFY(!own.ok);
    QCOMPARE(own.text, QStringLiteral("制单人与审核人不能为同一人"));
    QVERIFY(auditVoucher(f.db(), 2, 1, f.login()).ok);
    // Un-audited again, so that the batch below has voucher 2 to audit.
    QVERIFY(unauditVoucher(f.db(), 2, 1, f.login()).ok);
    // The batch audits the others' vouchers and says how many of one's own it left.
    const BatchResult batch = runBatchCommand(f.db(), BatchCommand::Audit, 1, f.login());
    QVERIFY(batch.outcome.ok);
    QVERIFY2(batch.outcome.text.startsWith(QStringLiteral("批量审核成功")), qPrintable(batch.outcome.text));
    QVERIFY2(batch.outcome.text.contains(QStringLiteral("2张")), qPrintable(batch.outcome.text));
    // Voucher 2 has two lines, so two line rows carry an auditor.
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 审核编号 is not null").toInt(), 2);
    QCOMPARE(f.db().scalar("select count(distinct 凭证编号) from 凭证 where 审核编号 is null").toInt(), 2);
    // Another auditor finishes the month.
    f.actAs("002", "用户002", "审核");
    // With none of the auditor's own vouchers left, the message has no count appended.
    QVERIFY(runBatchCommand(f.db(), BatchCommand::Audit, 1, f.login()).outcome.text == QStringLiteral("批量审核成功"));
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 审核编号 is null").toInt(), 0);
}

void DailyToolsTest::renumberingClosesGapsInDateOrder() {
    AccountSetFixture f;
    // Numbers 2, 5 and 9, dated so that 9 comes first and 2 last.
    QVERIFY(balancedVoucher(2, QDate(2024, 1, 20)).save(f.db()).ok);
    QVERIFY(balancedVoucher(5, QDate(2024, 1, 8)).save(f.db()).ok);
    // Three lines, so its totals are 20; it is the earliest voucher of the month.
    QVERIFY(balancedVoucher(9, QDate(2024, 1, 3), 3).save(f.db()).ok);
    // February's voucher 1 has no part in January's plan.
    QVERIFY(balancedVoucher(1, QDate(2024, 2, 3)).save(f.db()).ok);
    const QVector<Renumbering> plan = renumberingPlan(f.db(), 1);
    QCOMPARE(plan.size(), 3);
    QStringList shown;
    for (const Renumbering& r : plan) shown << QStringLiteral("%1->%2").arg(r.oldNumber).arg(r.newNumber);
    // In date order: 9 of the 3rd becomes 1, 5 of the 8th becomes 2, 2 of the 20th becomes 3.
    QCOMPARE(shown, QStringList({"9->1", "5->2", "2->3"}));
    const Outcome o = renumberMonth(f.db(), 1, ledgerUser(f.login()), plan);
    QVERIFY2(o.ok, qPrintable(o.text));
    // A fresh plan after the renumbering shows no gaps left.
    QVERIFY(!hasGaps(renumberingPlan(f.db(), 1)));
    // The three-line voucher of the 3rd is now number 1; February is untouched.
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=1 and 入账日期='2024-01-03'").toInt(), 3);
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证编号=1 and 入账日期='2024-02-03'").toInt(), 2);
    QCOMPARE(lastLog(f.db()), QStringLiteral("凭证整理 1 0 - - - - 3张凭证重新编号"));
    // After 1 to 3, the next free number is 4.
    QCOMPARE(nextVoucherNumber(f.db(), 1), 4);
}

void DailyToolsTest::renumberingRefusals() {
    AccountSetFixture f;
    QVERIFY(balancedVoucher(2, kJan).save(f.db()).ok);
    QVERIFY(balancedVoucher(4, kJan).save(f.db()).ok);
    // The plan is made from vouchers 2 and 4 only.
    const QVector<Renumbering> plan = renumberingPlan(f.db(), 1);
    const int rowsBefore = logRows(f.db());
    // A voucher saved after the preview: the plan no longer fits the month.
    QVERIFY(balancedVoucher(7, kJan).save(f.db()).ok);
    Outcome o = renumberMonth(f.db(), 1, ledgerUser(f.login()), plan);
    QVERIFY(!o.ok);
    QVERIFY(o.text.contains(QStringLiteral("重新整理")));
    // A posted voucher: refused, with what to do.
    QVERIFY(postVoucher(f.db(), 4, 1, f.login()).ok);
    o = renumberMonth(f.db(), 1, ledgerUser(f.login()), renumberingPlan(f.db(), 1));
    QVERIFY(!o.ok);
    QVERIFY(o.text.contains(QStringLiteral("已记账")));
    QStringList numbers;
    for (const DbRow& r : f.db().query("select 凭证编号 from 凭证 group by 凭证编号 order by 凭证编号")) numbers << r.text(0);
    QCOMPARE(numbers, QStringList({"2", "4", "7"}));
    // The two extra rows come from the save of 7 and the post of 4.
    QCOMPARE(logRows(f.db()), rowsBefore + 2); // the save and the post, nothing of the refusals
}

// Another copy of the program holds the write lock longer than one waits: the renumbering says so and
// changes nothing.
void DailyToolsTest::renumberingRefusedWhileAnotherCopyWrites() {
    AccountSetFixture f;
    QVERIFY(balancedVoucher(2, kJan).save(f.db()).ok);
    QVERIFY(balancedVoucher(5, kJan).save(f.db()).ok);
    // A second connection to the same set stands in for another running copy of the program.
    Database other = f.db().openAgain();
    // It waits only 200 ms for the write lock before giving up.
    other.setBusyTimeout(200);
    const QVector<Renumbering> plan = renumberingPlan(other, 1);
    QString refusal;
    {
        // The write lock is held until `writing` goes out of scope at the end of this block.
        Transaction writing(f.db(), Transaction::Mode::Immediate);
        try {
            // Only the thrown refusal is checked here; the return value is ignored.
            renumberMonth(other, 1, ledgerUser(f.login()), plan);
        } catch (const DbError& e) {
            refusal = e.message();
        }
    }
    QVERIFY2(refusal.contains(QStringLiteral("请稍后再试")), qPrintable(refusal)); // as each engine words it
    // Nothing was renumbered: the highest number is still 5.
    QCOMPARE(f.db().scalar("select max(凭证编号) from 凭证").toInt(), 5);
    // Once the lock is free, the same plan renumbers 2 and 5 into 1 and 2.
    QVERIFY(renumberMonth(other, 1, ledgerUser(f.login()), plan).ok);
    QCOMPARE(f.db().scalar("select max(凭证编号) from 凭证").toInt(), 2);
}

void DailyToolsTest::templateRoundTrip_data() {
    QTest::addColumn<bool>("keepAmounts");
    QTest::newRow("with amounts") << true;
    QTest::newRow("accounts only") << false;
}

// Saved from the window's lines and read back as proposed lines, a template saves as the same voucher.
void DailyToolsTest::templateRoundTrip() {
    QFETCH(bool, keepAmounts);
    AccountSetFixture f;
    // The project lets the template read back the primary item's name.
    f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '总部')");
    VoucherLine wages = VoucherBuilder::makeLine("5602", "8,000", {}, "计提工资", "管理费用");
    wages.aux[AuxPrimaryCode] = "P01";
    // The trailing empty line, as the grid holds one, is left out of the template.
    const QVector<VoucherLine> lines = {wages, VoucherBuilder::makeLine("2211", {}, "8,000", "计提工资", "应付职工薪酬"),
                                        VoucherLine()};
    // The name is stored trimmed, as templateNames shows below.
    QVERIFY(saveTemplate(f.db(), QStringLiteral(" 月末工资 "), lines, keepAmounts).ok);
    // A template of nothing but an empty line is refused.
    QVERIFY(!saveTemplate(f.db(), QStringLiteral("空"), {VoucherLine()}, true).ok);
    QCOMPARE(templateNames(f.db()), QStringList{"月末工资"});
    QVector<VoucherLine> back = templateLines(f.db(), "月末工资");
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0].summary, QStringLiteral("计提工资"));
    QCOMPARE(back[0].auxText(AuxAccountCode), QStringLiteral("5602"));
    QCOMPARE(back[0].auxText(AuxPrimaryName), QStringLiteral("总部"));
    QCOMPARE(back[1].auxText(AuxAccountCode), QStringLiteral("2211"));
    // Kept amounts come back formatted with two decimals.
    QCOMPARE(back[0].debit, keepAmounts ? QStringLiteral("8,000.00") : QString());
    QCOMPARE(back[1].credit, keepAmounts ? QStringLiteral("8,000.00") : QString());
    if (keepAmounts) {
        VoucherDraft d;
        d.number = 1;
        d.date = kJan;
        d.lines = back;
        QVERIFY(saveNewVoucher(f.db(), d, f.login()).ok);
        QCOMPARE(f.db().scalar("select count(*) from 凭证 where 主项目编码='P01' and 借方金额=8000").toInt(), 1);
    }
    // Saved again under the name, it is replaced, not doubled; deleted, it is gone.
    QVERIFY(saveTemplate(f.db(), "月末工资", {lines[0], lines[1], lines[0]}, keepAmounts).ok);
    QCOMPARE(templateLines(f.db(), "月末工资").size(), 3);
    deleteTemplate(f.db(), "月末工资");
    QVERIFY(templateNames(f.db()).isEmpty());
}

void DailyToolsTest::summariesUsedMostComeFirst() {
    AccountSetFixture f;
    keepSummary(f.db(), "支付房租");
    // Keeping the same summary twice stores it once.
    keepSummary(f.db(), "支付房租"); // kept once
    keepSummary(f.db(), "提现");
    // March: 收货款 twice, 提现 once; January's 旧摘要 is older than the last three months of April.
    QVERIFY(balancedVoucher(1, QDate(2024, 1, 5)).save(f.db()).ok);
    // Renames every stored summary, so January's voucher reads 旧摘要.
    f.db().execute("update 凭证 set 凭证摘要='旧摘要'");
    QVERIFY(VoucherBuilder(1, QDate(2024, 3, 5)).debit("1001", "1", "收货款", "库存现金").credit("1002", "1", "收货款", "银行存款").save(f.db()).ok);
    // A credit summary that is a reversal's text is not among those offered.
    QVERIFY(VoucherBuilder(2, QDate(2024, 3, 6)).debit("1001", "1", "提现", "库存现金").credit("1002", "1", "冲销 3 月 1 号凭证: 收货款", "银行存款").save(f.db()).ok);
    // For April, 收货款 was used twice and 提现 once in March; the kept 支付房租 follows; January's 旧摘要 is
    // too old to be offered.
    QCOMPARE(offeredSummaries(f.db(), 4), QStringList({"收货款", "提现", "支付房租"}));
    forgetSummary(f.db(), "支付房租");
    QVERIFY(!isKeptSummary(f.db(), "支付房租"));
    // Once forgotten, 支付房租 is no longer offered, and only the summaries in use remain.
    QCOMPARE(offeredSummaries(f.db(), 4), QStringList({"收货款", "提现"}));
}

QTEST_MAIN(DailyToolsTest)
#include "DailyToolsTest.moc"
