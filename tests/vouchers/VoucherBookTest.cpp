/*
 * Checks the voucher book against a real account set: per-month numbering, draft validation,
 * amount parsing and display, how lines are stored and loaded back with names, refusals on posted,
 * audited or closed months, chart lookups, balancing amounts, the voucher browser, and the query
 * plan of the browser's query. Most slots build their own AccountSetFixture, write vouchers
 * through saveNewVoucher, and read them back through the loaders or plain SQL. The validation rows
 * instead share m_shared, which initTestCase creates and seeds with project P01 and flow F01.
 * QtTest runs initTestCase first, so that data exists before validation runs, and cleanupTestCase
 * releases the set after the last slot.
 */
#include "vouchers/VoucherBook.h"
#include "store/Dialect.h"
#include "vouchers/VoucherBrowser.h"
#include "vouchers/VoucherPosting.h"
#include "platform/Amount.h"
#include "support/Fixture.h"
#include "support/VoucherBuilder.h"
#include "support/ServerSets.h"
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;
// QTest::addColumn and QFETCH need these types registered with Qt's meta-type system; without it
// the data-driven slots that carry line vectors would not compile.
Q_DECLARE_METATYPE(tavrin::VoucherLine)
Q_DECLARE_METATYPE(QVector<tavrin::VoucherLine>)

namespace {
// Puts the summary first so data rows read in table order, then passes the arguments to
// VoucherBuilder::makeLine in its own order (code, debit, credit, summary, account text); the
// account text defaults to empty.
VoucherLine line(const QString& summary, const QString& code, const QString& debit, const QString& credit,
                 const QString& accountText = QString()) {
    return VoucherBuilder::makeLine(code, debit, credit, summary, accountText);
}

// Takes a copy of the fixture's login and changes only its user number, so the fixture's own login
// is left as it was. Tests use it to see which number is written as preparer, for example "007"
// landing in 制单编号.
LoginContext userNumbered(AccountSetFixture& f, const char* number) {
    LoginContext user = f.login();
    user.userNumber = QString::fromUtf8(number);
    return user;
}

// Takes the line by value and returns the changed copy, so calls can nest and set two aux columns
// on one line, as the "known codes" row does.
VoucherLine withAux(VoucherLine l, AuxColumn column, const char* code) {
    l.aux[column] = QString::fromUtf8(code);
    return l;
}

// A balanced two-line draft with two attachments: a debit on 1001 and a credit on 1002 for the
// same amount. Each save of it therefore adds two rows to 凭证, which the row counts below rely on.
VoucherDraft twoLines(int number, const QDate& date, const QString& amount = QStringLiteral("100")) {
    return VoucherBuilder(number, date)
        .attachments(2)
        .debit(QStringLiteral("1001"), amount, QStringLiteral("提现"))
        .credit(QStringLiteral("1002"), amount, QStringLiteral("提现"))
        .draft();
}
} // namespace

// QtTest runs the private slots in the order they are declared, and feeds each foo_data table to
// the slot foo row by row.
class VoucherBookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Drops the shared account set once every slot has run.
    void cleanupTestCase() { m_shared.reset(); }
    void numberingCountsPerMonth();
    void duplicateTestIsPerMonth();
    void validation_data();
    void validation();
    void amountText_data();
    void amountText();
    void storesNullForEmptyTexts();
    void loadsNineLinesWithNamesAndDisplayText();
    void displayText_data();
    void displayText();
    void postedOrAuditedVoucherCannotBeChangedOrDeleted();
    void failedChangeLeavesOldVoucher();
    void chartResolvesCodeOrFirstName();
    void veryLongVoucherIsStoredWhole();
    void chartResolvesParentChildNamesAndFiltersByCodePrefix();
    void accountRulesOfALine();
    void balancingAmount_data();
    void balancingAmount();
    void storedVouchersComeWithNamesInBinderOrder();
    void closedMonthRefusesEveryChange();
    void browserWalksMonthAndQueryResult();
    void voucherQueryReadsTheCoveringIndex();

private:
    // Validation only reads: its cases share one set.
    std::unique_ptr<AccountSetFixture> m_shared;
};

// Only the validation rows use this set. P01 and F01 are what the "known codes" row expects to
// find; every other code those rows use is meant to be missing.
void VoucherBookTest::initTestCase() {
    m_shared = std::make_unique<AccountSetFixture>();
    m_shared->db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '总部')");
    m_shared->db().execute("insert into 流量 (流量编码, 流量名称) values ('F01', '销售收款')");
}

// Saving numbers 1 and 4 in January makes the next number 5, one past the highest stored, not one
// past the count. February has nothing stored, so its next number is 1.
void VoucherBookTest::numberingCountsPerMonth() {
    AccountSetFixture f;
    // An empty month starts at 1.
    QCOMPARE(nextVoucherNumber(f.db(), 1), 1);
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 5)), f.login()).ok);
    QVERIFY(saveNewVoucher(f.db(), twoLines(4, QDate(2024, 1, 9)), f.login()).ok);
    QCOMPARE(nextVoucherNumber(f.db(), 1), 5);
    QCOMPARE(nextVoucherNumber(f.db(), 2), 1);
    // Navigation skips the gap numbers 2 and 3.
    QCOMPARE(nextStoredNumber(f.db(), 1, 1).value_or(-1), 4);
    // Previous from 4 lands on 1, and previous from 1 gives an empty optional, because nothing
    // comes before the first voucher.
    QCOMPARE(previousStoredNumber(f.db(), 1, 4).value_or(-1), 1);
    QVERIFY(!previousStoredNumber(f.db(), 1, 1));
    // March has no vouchers, so it has no last number.
    QVERIFY(!lastVoucherNumber(f.db(), 3));
}

// The same number may appear once in each month; only a repeat inside one month is refused.
void VoucherBookTest::duplicateTestIsPerMonth() {
    AccountSetFixture f;
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 5)), f.login()).ok);
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 2, 5)), f.login()).ok); // another month: fine
    // February already holds number 1 from the line above, so this save collides, even though its
    // day differs.
    const Outcome again = saveNewVoucher(f.db(), twoLines(1, QDate(2024, 2, 20)), f.login());
    QVERIFY(!again.ok);
    QCOMPARE(again.text, QStringLiteral("凭证号重复"));
    // A duplicate is a warning with its own title, unlike validation failures, which come back as
    // errors.
    QCOMPARE(again.icon, Messages::Icon::Warning);
    QCOMPARE(again.title, QStringLiteral("系统消息"));
    // Four rows means two saved vouchers of two lines each; the refused voucher wrote nothing.
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 4);
}

// Each row pairs a list of lines with the exact Outcome text expected; an empty message means the
// draft must pass. Lines with no field filled are skipped, so a draft of only blank lines passes,
// and a line holding just a summary counts as filled and fails on its amount.
void VoucherBookTest::validation_data() {
    QTest::addColumn<QVector<VoucherLine>>("lines");
    QTest::addColumn<QString>("message");
    const QString a = QStringLiteral("1001"), b = QStringLiteral("1002");
    QTest::newRow("balanced") << QVector<VoucherLine>{line("x", a, "100", ""), line("x", b, "", "100")} << "";
    QTest::newRow("no filled line") << QVector<VoucherLine>{VoucherLine{}, VoucherLine{}} << "";
    QTest::newRow("no amount") << QVector<VoucherLine>{line("x", a, "", "")} << "金额未添,保存失败";
    QTest::newRow("both amounts") << QVector<VoucherLine>{line("x", a, "1", "1")} << "金额不能全添,保存失败";
    QTest::newRow("no account") << QVector<VoucherLine>{line("x", "", "1", "")} << "科目未添,保存失败";
    // A name typed without its code (never resolved) is not stored as a line without account.
    QTest::newRow("name without code")
        << QVector<VoucherLine>{line("x", "", "1", "", "库存现金")} << "科目未添,保存失败";
    // A code that is absent from the chart gets the same message as a missing account.
    QTest::newRow("unknown code") << QVector<VoucherLine>{line("x", "9999", "1", "")} << "科目未添,保存失败";
    // The first line has both amounts and the second is blank; only the first line's message is
    // reported.
    QTest::newRow("first failing row wins")
        << QVector<VoucherLine>{line("x", a, "1", "1"), line("x", "", "", "")} << "金额不能全添,保存失败";
    QTest::newRow("summary only") << QVector<VoucherLine>{line("x", "", "", "", "")} << "金额未添,保存失败";
    QTest::newRow("unbalanced") << QVector<VoucherLine>{line("x", a, "100", ""), line("x", b, "", "99.99")}
                                << "借贷不平";
    // Grouping commas and trailing zeros do not affect the comparison: 1000.00 balances 1,000.
    QTest::newRow("1000.00 vs 1,000")
        << QVector<VoucherLine>{line("x", a, "1000.00", ""), line("x", b, "", "1,000")} << "";
    // As doubles, 0.1 + 0.2 gives 0.30000000000000004, which is not equal to 0.3. The totals must
    // therefore be compared to the cent for this row to pass.
    QTest::newRow("equal to the cent")
        << QVector<VoucherLine>{line("x", a, "0.1", ""), line("x", a, "0.2", ""), line("x", b, "", "0.3")}
        << "";
    // Unreadable amounts and unknown codes name the line they stand on.
    QTest::newRow("not a number") << QVector<VoucherLine>{line("x", a, "1", ""), line("x", b, "", "1o")}
                                  << "第2行的金额“1o”不是数字,保存失败";
    // Full-width digits, comma and point are read like their ASCII forms, so this debit equals
    // 1000.5.
    QTest::newRow("full-width digits")
        << QVector<VoucherLine>{line("x", a, "１，０００．５", ""), line("x", b, "", "1000.5")} << "";
    QTest::newRow("unknown project") << QVector<VoucherLine>{line("x", a, "1", ""),
                                                             withAux(line("x", b, "", "1"), AuxPrimaryCode, "P99")}
                                     << "第2行的主项目编码“P99”不存在,保存失败";
    QTest::newRow("unknown secondary project")
        << QVector<VoucherLine>{withAux(line("x", a, "1", ""), AuxSecondaryCode, "P98"), line("x", b, "", "1")}
        << "第1行的次项目编码“P98”不存在,保存失败";
    QTest::newRow("unknown cash-flow item")
        << QVector<VoucherLine>{withAux(line("x", a, "1", ""), AuxFlowCode, "F9"), line("x", b, "", "1")}
        << "第1行的现金流量项目编码“F9”不存在,保存失败";
    QTest::newRow("unknown asset")
        << QVector<VoucherLine>{line("x", a, "1", ""), withAux(line("x", b, "", "1"), AuxAssetCode, "Z1")}
        << "第2行的资产编码“Z1”不存在,保存失败";
    // Both the primary project and the flow code are present in the shared set, so this nested
    // withAux line is valid.
    QTest::newRow("known codes")
        << QVector<VoucherLine>{withAux(withAux(line("x", a, "1", ""), AuxPrimaryCode, "P01"), AuxFlowCode, "F01"),
                                line("x", b, "", "1")}
        << "";
}

// Runs against the shared set with year 2024. ok must be true exactly when no message is expected,
// and every failure must carry the error title and icon.
void VoucherBookTest::validation() {
    QFETCH(QVector<VoucherLine>, lines);
    QFETCH(QString, message);
    VoucherDraft d;
    d.number = 1;
    d.date = QDate(2024, 1, 3);
    d.lines = lines;
    const Outcome r = validateVoucher(m_shared->db(), d, 2024);
    QCOMPARE(r.text, message);
    QCOMPARE(r.ok, message.isEmpty());
    if (!r.ok) {
        QCOMPARE(r.title, QStringLiteral("错误"));
        QCOMPARE(r.icon, Messages::Icon::Error);
    }
}

// The shown form groups thousands, drops trailing zeros after the point, and keeps at most two
// decimals; 0.105 is expected to show as 0.11.
void VoucherBookTest::amountText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("million and a half") << "1200000.5"
                                        << "1,200,000.5";
    QTest::newRow("grouped input") << "1,200,000.50"
                                   << "1,200,000.5";
    QTest::newRow("trailing zeros") << "1000.00"
                                    << "1,000";
    QTest::newRow("plain") << "1000"
                           << "1,000";
    QTest::newRow("below thousand") << "999.9"
                                    << "999.9";
    QTest::newRow("rounded to the cent") << "0.105"
                                         << "0.11";
    QTest::newRow("negative") << "-1234.5"
                              << "-1,234.5";
    // What a Chinese input method types in full-width mode.
    QTest::newRow("full-width") << "１２３４．５"
                                << "1,234.5";
    QTest::newRow("full-width comma") << "１，２００"
                                      << "1,200";
}

// Parses the typed text and formats the value. It then parses and formats that result once more,
// so shown text can be read back unchanged: "1,200,000.5" parses to the same value and formats to
// the same text.
void VoucherBookTest::amountText() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const QString text = tavrin::amountText(parseAmountText(typed));
    QCOMPARE(text, shown);
    QCOMPARE(tavrin::amountText(parseAmountText(text)), text); // round trip
}

// A third decimal is refused rather than rounded away (see unreadableAmounts in the window test); what is
// stored is exactly what was typed.
void VoucherBookTest::storesNullForEmptyTexts() {
    // The amount is typed with grouping and two decimals, so the stored 1200 shows that the text
    // is parsed before it is written.
    AccountSetFixture f;
    VoucherDraft d = twoLines(1, QDate(2024, 1, 5), QStringLiteral("1,200.00"));
    d.lines[0].summary.clear();
    // A whitespace-only code is stored as NULL, as the loop below checks for the second row's
    // 主项目编码.
    d.lines[1].aux[AuxPrimaryCode] = QStringLiteral("  ");
    d.lines[1].aux[AuxInvoice] = QStringLiteral("有");
    QVERIFY(saveNewVoucher(f.db(), d, userNumbered(f, "007")).ok);
    // Ordering by credit puts the debit line (credit 0) first and the credit line second.
    const auto rows =
        f.db().query("select 凭证摘要, 资产编码, 流量编码, 主项目编码, 次项目编码, 发票, 借方金额, 贷方金额, "
                     "入库, 记账编号, 审核编号, 制单编号, 附件, 入账日期 from 凭证 order by 贷方金额");
    QCOMPARE(rows.size(), 2);
    // An empty summary is stored as NULL, not as an empty string.
    QVERIFY(rows[0].isNull("凭证摘要"));
    // Neither line set these codes or marks, and neither was posted or audited, so all six columns
    // are NULL on both rows.
    for (const char* field : {"资产编码", "流量编码", "主项目编码", "次项目编码", "记账编号", "审核编号"}) {
        QVERIFY2(rows[0].isNull(field), field);
        QVERIFY2(rows[1].isNull(field), field);
    }
    QVERIFY(rows[0].isNull("发票"));
    QCOMPARE(rows[1].text("发票"), QStringLiteral("有"));
    QCOMPARE(rows[0].number("借方金额"), 1200.0);
    QCOMPARE(rows[0].number("贷方金额"), 0.0);
    QCOMPARE(rows[1].number("贷方金额"), 1200.0);
    // An unset quantity is stored as 0, not NULL, unlike the text columns.
    QCOMPARE(rows[0].number("入库"), 0.0);
    // The preparer number comes from the login passed to the save, here the copy made by
    // userNumbered.
    QCOMPARE(rows[1].text("制单编号"), QStringLiteral("007"));
    QCOMPARE(rows[1].integer("附件"), 2);
    // The date is stored as ISO text.
    QCOMPARE(rows[1].text("入账日期"), QStringLiteral("2024-01-05"));
}

void VoucherBookTest::loadsNineLinesWithNamesAndDisplayText() {
    AccountSetFixture f;
    f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '总部')");
    // Sets account 560201 to carry a primary project and to show the primary project's name after
    // its own.
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别, 主项目, 凭证显示) values ('560201', "
                   "'管理费用', '损益', 1, '主项目名称')");
    f.db().execute("insert into 用户 (编号, 用户, 权限) values ('002', '张三', '记账')");
    VoucherDraft d;
    d.number = 3;
    d.date = QDate(2024, 2, 10);
    // Eight debits of 10 add up to 80, which the ninth line's credit matches, so the voucher
    // passes validation.
    for (int i = 0; i < 8; ++i) {
        VoucherLine l =
            line(QStringLiteral("费用%1").arg(i), QStringLiteral("560201"), QStringLiteral("10"), QString());
        if (i == 0) l.aux[AuxPrimaryCode] = QStringLiteral("P01");
        if (i == 1) l.aux[AuxStockIn] = QStringLiteral("2.5");
        d.lines << l;
    }
    d.lines << line(QStringLiteral("付款"), QStringLiteral("1002"), QString(), QStringLiteral("80"));
    QVERIFY(saveNewVoucher(f.db(), d, f.login()).ok);
    // Marks every line posted by user 002 directly in SQL, so only the loader's name lookup is
    // being checked.
    f.db().execute("update 凭证 set 记账编号='002'");

    // loadVoucher takes the number and then the month; number 3 exists only in February.
    const LoadedVoucher v = loadVoucher(f.db(), 3, 2);
    QVERIFY(v.found);
    QCOMPARE(v.lines.size(), 9);
    QCOMPARE(v.lines[0].account, QStringLiteral("管理费用-总部"));
    QCOMPARE(v.lines[0].aux[AuxPrimaryName], QStringLiteral("总部"));
    QCOMPARE(v.lines[1].account, QStringLiteral("管理费用-"));
    QCOMPARE(v.lines[1].aux[AuxStockIn], QStringLiteral("2.5"));
    QCOMPARE(v.lines[1].aux[AuxStockOut], QString());
    QCOMPARE(v.lines[8].account, QStringLiteral("银行存款"));
    // A loaded amount shows with two decimals, and the empty side stays empty rather than showing
    // 0.
    QCOMPARE(v.lines[8].credit, QStringLiteral("80.00"));
    QCOMPARE(v.lines[8].debit, QString());
    // The preparer name is looked up from the fixture login's user number.
    QCOMPARE(v.preparerName, QStringLiteral("超级管理员"));
    QCOMPARE(v.posterName, QStringLiteral("张三"));
    // No auditor number is stored, so the name is empty.
    QCOMPARE(v.auditorName, QString());
    QCOMPARE(v.date, QDate(2024, 2, 10));
    QVERIFY(!loadVoucher(f.db(), 3, 1).found);
    // The poster's user was deleted since: the voucher still shows as posted, by the number.
    f.db().execute("delete from 用户 where 编号='002'");
    QCOMPARE(loadVoucher(f.db(), 3, 2).posterName, QStringLiteral("002"));
    QCOMPARE(loadVoucher(f.db(), 3, 2).auditorName, QString());
}

// The account's 凭证显示 value chooses which field of the line follows the account name. An empty
// value, or one the code does not know, shows the bare name. A known field that is empty still
// adds the hyphen.
void VoucherBookTest::displayText_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << ""
                          << "管理费用";
    QTest::newRow("primary") << "主项目名称"
                             << "管理费用-总部";
    QTest::newRow("secondary, empty") << "次项目名称"
                                      << "管理费用-";
    QTest::newRow("asset") << "资产名称"
                           << "管理费用-车";
    QTest::newRow("flow") << "流量名称"
                          << "管理费用-经营";
    QTest::newRow("quantity") << "入库"
                              << "管理费用-2.5";
    QTest::newRow("unknown name") << "别的"
                                  << "管理费用";
}

// Builds a line directly, without a database, so only accountText's choice of field is checked.
// The quantity 2.5 is shown as "2.5".
void VoucherBookTest::displayText() {
    QFETCH(QString, display);
    QFETCH(QString, shown);
    StoredLine l;
    l.accountName = QStringLiteral("管理费用");
    l.accountDisplay = display;
    l.primaryProjectName = QStringLiteral("总部");
    l.assetName = QStringLiteral("车");
    l.flowName = QStringLiteral("经营");
    l.stockIn = 2.5;
    QCOMPARE(l.accountText(), shown);
}

void VoucherBookTest::postedOrAuditedVoucherCannotBeChangedOrDeleted() {
    AccountSetFixture f;
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 5)), f.login()).ok);
    f.db().execute("update 凭证 set 记账编号='001'");
    // A posted voucher refuses both change and delete.
    Outcome r = changeVoucher(f.db(), twoLines(1, QDate(2024, 1, 5), "5"), f.login());
    QVERIFY(!r.ok);
    QVERIFY(r.text.contains(QStringLiteral("请先取消记账")));
    r = deleteVoucher(f.db(), 1, 1, f.login());
    QVERIFY(!r.ok);
    QVERIFY(r.text.contains(QStringLiteral("请先取消记账")));
    f.db().execute("update 凭证 set 审核编号='001'");
    // With the voucher both posted and audited, the message asks to cancel the audit, so the audit
    // check is reported first.
    r = deleteVoucher(f.db(), 1, 1, f.login());
    QVERIFY(!r.ok);
    QVERIFY(r.text.contains(QStringLiteral("请先取消审核")));
    // None of the refusals touched the stored amount.
    QCOMPARE(f.db().scalar("select sum(借方金额) from 凭证").toDouble(), 100.0);

    f.db().execute("update 凭证 set 审核编号=null, 记账编号=null");
    // Changing the voucher rewrites all of its lines: both carry the new preparer 002 and the new
    // amount 5.
    r = changeVoucher(f.db(), twoLines(1, QDate(2024, 1, 7), "5"), userNumbered(f, "002"));
    QVERIFY(r.ok);
    QCOMPARE(r.text, QStringLiteral("更新信息成功"));
    QCOMPARE(f.db().scalar("select sum(借方金额) from 凭证").toDouble(), 5.0);
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 制单编号='002'").toInt(), 2);
    // With both marks cleared, delete succeeds and removes every line.
    QVERIFY(deleteVoucher(f.db(), 1, 1, f.login()).ok);
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 0);
}

void VoucherBookTest::failedChangeLeavesOldVoucher() {
    AccountSetFixture f;
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 5)), f.login()).ok);
    // The insert fails half-way (a trigger stands in for a full disk); the delete must be undone with it.
    test::failInsertsWhen(f.db(), "凭证", "new.科目编码='1002'", "fail_second");
    bool threw = false;
    try {
        // The failure surfaces as a thrown DbError, not as an Outcome.
        changeVoucher(f.db(), twoLines(1, QDate(2024, 1, 5), "7"), f.login());
    } catch (const DbError&) {
        threw = true;
    }
    QVERIFY(threw);
    // Two rows with a debit sum of 100 are the old voucher's lines, so the delete and the partial
    // insert were rolled back together.
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 2);
    QCOMPARE(f.db().scalar("select sum(借方金额) from 凭证").toDouble(), 100.0);
}

void VoucherBookTest::chartResolvesCodeOrFirstName() {
    AccountSetFixture f;
    // Two accounts that share one name, so that name cannot pick either of them.
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别) values ('9001', '其他', '资产'), "
                   "('9002', '其他', '资产')");
    const AccountChart chart = AccountChart::load(f.db());
    // resolve accepts a code or a name that only one account carries.
    QCOMPARE(chart.resolve(QStringLiteral("1001")).account->name, QStringLiteral("库存现金"));
    QCOMPARE(chart.resolve(QStringLiteral("库存现金")).account->code, QStringLiteral("1001"));
    // A name two accounts share names neither: the pick list offers both.
    QVERIFY(!chart.resolve(QStringLiteral("其他")).account);
    QVERIFY(!chart.resolve(QStringLiteral("不存在")).account);
    // byCode looks up by code, and the asset flag is read from the chart.
    QVERIFY(chart.byCode(QStringLiteral("1601"))->asset);
    // matching by the code prefix 900 finds both added accounts.
    QCOMPARE(chart.matching(QStringLiteral("900")).size(), 2);
}

void VoucherBookTest::veryLongVoucherIsStoredWhole() {
    // More lines than one insert statement carries: every line is stored, in order, and loads back.
    AccountSetFixture f;
    // Each debit is 1.5, and 1200 of them make 1,800, which the last line credits, so the voucher
    // is valid and balances to zero in storage.
    VoucherDraft d;
    d.number = 1;
    d.date = QDate(2024, 1, 31);
    for (int i = 0; i < 1200; ++i)
        d.lines << line(QString::number(i), QStringLiteral("1001"), QStringLiteral("1.5"), QString());
    d.lines << line(QStringLiteral("合计"), QStringLiteral("1002"), QString(), QStringLiteral("1,800"));
    QVERIFY(validateVoucher(f.db(), d, 2024).ok);
    QVERIFY(saveNewVoucher(f.db(), d, f.login()).ok);
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 1201);
    QCOMPARE(f.db().scalar("select sum(借方金额) - sum(贷方金额) from 凭证").toDouble(), 0.0);
    const LoadedVoucher v = loadVoucher(f.db(), 1, 1);
    QCOMPARE(v.lines.size(), 1201);
    // Each summary is its index, so equal indices and summaries show that the lines load back in
    // saved order.
    QCOMPARE(v.lines[499].summary, QStringLiteral("499"));
    QCOMPARE(v.lines[500].summary, QStringLiteral("500"));
    QCOMPARE(v.lines.last().credit, QStringLiteral("1,800.00"));
}

void VoucherBookTest::chartResolvesParentChildNamesAndFiltersByCodePrefix() {
    AccountSetFixture f;
    // 增值税 now exists as a child of two different parents, and 222101 has a child of its own,
    // 22210101.
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别) values ('560299', '增值税', '损益'), "
                   "('222101', '增值税', '负债'), ('22210101', '进项税额', '负债')");
    const AccountChart chart = AccountChart::load(f.db());
    // Fault: "应交税费-增值税" stored the parent's code while the sub-account's name was shown.
    // 222101 has a sub-account of its own: a line never takes it.
    QVERIFY(!chart.resolve(QStringLiteral("应交税费-增值税")).account);
    // The parent's name makes the shared child name unique: 管理费用-增值税 picks 560299.
    QCOMPARE(chart.resolve(QStringLiteral("管理费用-增值税")).account->code, QStringLiteral("560299"));
    QCOMPARE(chart.resolve(QStringLiteral("应交税费-进项税额")).account->code, QStringLiteral("22210101"));
    // Both the short parent-child form and the full path lead to the same leaf.
    QCOMPARE(chart.resolve(QStringLiteral("应交税费-增值税-进项税额")).account->code, QStringLiteral("22210101"));
    // A parent paired with a name that is not among its children resolves to nothing.
    QVERIFY(!chart.resolve(QStringLiteral("应交税费-管理费用")).account);
    // path joins the names of every ancestor down to the account.
    QCOMPARE(chart.byCode(QStringLiteral("22210101"))->path, QStringLiteral("应交税费-增值税-进项税额"));
    // A code matches from its start (1122 does not match "22"); a name matches anywhere in it.
    QStringList codes;
    for (const ChartAccount* a : chart.matching(QStringLiteral("22")))
        codes << a->code;
    QVERIFY(codes.contains(QStringLiteral("2221")) && codes.contains(QStringLiteral("22210101")));
    QVERIFY(!codes.contains(QStringLiteral("1122")));
    // A name fragment finds 1001 as the first match.
    QCOMPARE(chart.matching(QStringLiteral("现金")).first()->code, QStringLiteral("1001"));
    // The fragment is matched against full paths, so 222101 and 22210101 both contain it.
    QCOMPARE(chart.matching(QStringLiteral("税费-增值")).size(), 2);
}

void VoucherBookTest::accountRulesOfALine() {
    AccountSetFixture f;
    // 222101 is added with no child, so here it is a leaf that a line may take.
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别) values ('222101', '增值税', '负债')");
    const AccountChart chart = AccountChart::load(f.db());
    VoucherLine l = line(QStringLiteral("x"), QStringLiteral("1001"), QStringLiteral("5"), QString(),
                         QStringLiteral("库存现金"));
    l.aux[AuxFlowCode] = QStringLiteral("F01");
    // The same account again keeps what was given for it; another account keeps what it asks for too
    // (both banks take a cash-flow item) and clears the rest.
    l.aux[AuxPrimaryCode] = QStringLiteral("P01");
    // Applying the account the line already has keeps both aux values.
    applyAccount(l, *chart.byCode(QStringLiteral("1001")));
    QCOMPARE(l.auxText(AuxFlowCode), QStringLiteral("F01"));
    QCOMPARE(l.auxText(AuxPrimaryCode), QStringLiteral("P01"));
    // The text already names the line's account, so resolving changes nothing and returns false.
    QVERIFY(!resolveLineAccount(l, chart));
    l.account = QStringLiteral("1002");
    // Returns true because the account changed. The text becomes the account's name and the code
    // goes into AuxAccountCode. The flow code stays, while the primary project, which the new
    // account does not carry, is cleared.
    QVERIFY(resolveLineAccount(l, chart));
    QCOMPARE(l.account, QStringLiteral("银行存款"));
    QCOMPARE(l.auxText(AuxAccountCode), QStringLiteral("1002"));
    QCOMPARE(l.auxText(AuxFlowCode), QStringLiteral("F01"));
    QCOMPARE(l.auxText(AuxPrimaryCode), QString());
    // A default ChartAccount carries no extras, so applying it clears the flow code as well.
    ChartAccount noFlow;
    noFlow.code = QStringLiteral("5001");
    noFlow.name = QStringLiteral("主营业务收入");
    applyAccount(l, noFlow);
    QCOMPARE(l.auxText(AuxFlowCode), QString());
    QCOMPARE(l.auxText(AuxAccountCode), QStringLiteral("5001"));
    // A parent-child name typed over a line of the parent takes the sub-account.
    l.account = QStringLiteral("应交税费");
    // Puts the line on the parent first, so that the next text is resolved from a line of the
    // parent; the return value does not matter here.
    resolveLineAccount(l, chart);
    l.account = QStringLiteral("应交税费-增值税");
    QVERIFY(resolveLineAccount(l, chart));
    QCOMPARE(l.auxText(AuxAccountCode), QStringLiteral("222101"));
    QCOMPARE(l.account, QStringLiteral("增值税"));
    // A loaded line's display text (name + "-" + project) keeps its account.
    l.account = QStringLiteral("增值税-总部");
    // The display text from loading is accepted as naming the current account: false, and the code
    // stays 222101.
    QVERIFY(!resolveLineAccount(l, chart));
    QCOMPARE(l.auxText(AuxAccountCode), QStringLiteral("222101"));
    // A text naming nothing is cleared with its code.
    l.account = QStringLiteral("没有");
    QVERIFY(resolveLineAccount(l, chart));
    QCOMPARE(l.account, QString());
    QCOMPARE(l.auxText(AuxAccountCode), QString());
    // shownAmount formats a readable amount with grouping and two decimals, and returns unreadable
    // text as it was typed.
    QCOMPARE(shownAmount(QStringLiteral("１２００")), QStringLiteral("1,200.00"));
    QCOMPARE(shownAmount(QStringLiteral("12o")), QStringLiteral("12o"));
}

// index is the line to be filled in. side is the LineDebit or LineCredit value it should get, or 0
// when the other lines already balance.
void VoucherBookTest::balancingAmount_data() {
    QTest::addColumn<QVector<VoucherLine>>("lines");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("amount");
    const QString a = QStringLiteral("1001");
    QTest::newRow("credit wanted") << QVector<VoucherLine>{line("x", a, "100.5", ""), line("x", a, "", "")} << 1
                                   << int(LineCredit) << 100.5;
    // Credits 30 + 20 = 50 and no debits, so the empty third line wants a debit of 50.
    QTest::newRow("debit wanted") << QVector<VoucherLine>{line("x", a, "", "30"), line("x", a, "", "20"),
                                                          line("x", a, "", "")}
                                  << 2 << int(LineDebit) << 50.0;
    QTest::newRow("own amount ignored") << QVector<VoucherLine>{line("x", a, "10", ""), line("x", a, "", "99")}
                                        << 1 << int(LineCredit) << 10.0;
    QTest::newRow("balanced") << QVector<VoucherLine>{line("x", a, "10", ""), line("x", a, "", "10"),
                                                      line("x", a, "", "")}
                              << 2 << 0 << 0.0;
}

// balancingAmount returns an empty value when nothing is needed. Otherwise it returns a side and
// an amount, compared here through int and as an exact double.
void VoucherBookTest::balancingAmount() {
    QFETCH(QVector<VoucherLine>, lines);
    QFETCH(int, index);
    QFETCH(int, side);
    QFETCH(double, amount);
    const auto b = tavrin::balancingAmount(lines, index);
    QCOMPARE(bool(b), side != 0);
    if (!b) return;
    QCOMPARE(int(b->side), side);
    QCOMPARE(b->amount, amount);
}

void VoucherBookTest::storedVouchersComeWithNamesInBinderOrder() {
    AccountSetFixture f;
    // Project code P01 is inserted twice with two names, so a join on the code could double the
    // line.
    f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '总部'), ('P01', '重复的总部')");
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别, 主项目, 凭证显示) values ('560201', "
                   "'办公费', '损益', 1, '主项目名称')");
    VoucherDraft d = twoLines(2, QDate(2024, 2, 3));
    d.lines[0] = line(QStringLiteral("文具"), QStringLiteral("560201"), QStringLiteral("100"), QString());
    d.lines[0].aux[AuxPrimaryCode] = QStringLiteral("P01");
    d.lines[0].aux[AuxStockIn] = QStringLiteral("3");
    QVERIFY(saveNewVoucher(f.db(), d, f.login()).ok);
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 2, 9)), f.login()).ok);
    // Number 5 is dated January, so it sorts ahead of the two February vouchers despite its higher
    // number.
    QVERIFY(saveNewVoucher(f.db(), twoLines(5, QDate(2024, 1, 30)), f.login()).ok);
    // Only voucher 2 is posted.
    f.db().execute("update 凭证 set 记账编号='001' where 凭证编号=2");

    // An empty condition with no parameters loads every stored voucher.
    const QVector<StoredVoucher> all = loadStoredVouchers(f.db(), QString(), {});
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].number, 5); // January first, then February by number
    QCOMPARE(all[1].number, 1);
    QCOMPARE(all[2].number, 2);
    const StoredVoucher& v = all[2];
    QCOMPARE(v.lines.size(), 2); // a project code entered twice does not repeat the line
    QCOMPARE(v.date, QDate(2024, 2, 3));
    QCOMPARE(v.attachments, 2);
    QVERIFY(v.isPosted() && !v.isAudited());
    QCOMPARE(v.posterName, QStringLiteral("超级管理员"));
    const StoredLine& l = v.lines[0];
    QCOMPARE(l.summary, QStringLiteral("文具"));
    QCOMPARE(l.accountCode, QStringLiteral("560201"));
    QCOMPARE(l.accountName, QStringLiteral("办公费"));
    QCOMPARE(l.accountDisplay, QStringLiteral("主项目名称"));
    // The first inserted project name is the one shown, and the voucher still has two lines.
    QCOMPARE(l.primaryProjectName, QStringLiteral("总部"));
    QCOMPARE(l.accountText(), QStringLiteral("办公费-总部"));
    QCOMPARE(l.debit, 100.0);
    QCOMPARE(l.stockIn, 3.0);
    QCOMPARE(v.lines[1].credit, 100.0);
    QCOMPARE(v.debitTotal(), v.creditTotal());
    // A condition gives its lines; the whole-voucher form gives every line of the vouchers it touches.
    QCOMPARE(loadStoredVouchers(f.db(), QStringLiteral("科目编码=?"), {QStringLiteral("560201")})
                 .first()
                 .lines.size(),
             1);
    // wholeVouchersWhere widens the same condition to every line of each voucher it touches, so
    // the credit line on 1002 returns too.
    const auto whole =
        loadStoredVouchers(f.db(), wholeVouchersWhere(f.db(), QStringLiteral("科目编码=?")), {QStringLiteral("560201")});
    QCOMPARE(whole.size(), 1);
    QCOMPARE(whole.first().lines.size(), 2);
    // loadStoredVoucher takes the number, then the month; number 2 is in February, so month 1
    // gives nothing.
    QVERIFY(!loadStoredVoucher(f.db(), 2, 1));
    QCOMPARE(loadStoredVoucher(f.db(), 5, 1)->lines.size(), 2);
}

void VoucherBookTest::closedMonthRefusesEveryChange() {
    AccountSetFixture f;
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 5)), f.login()).ok);
    QVERIFY(saveNewVoucher(f.db(), twoLines(2, QDate(2024, 1, 6)), f.login()).ok);
    // Voucher 2 is posted, so it is the one the unpost, audit and unaudit commands act on.
    f.db().execute("update 凭证 set 记账编号='001' where 凭证编号=2");
    // Fault: a copy opened before another copy closed January wrote into the closed month. The other copy
    // works through its own connection on the same file.
    {
        // The second connection closes at the end of this block, before any command runs; its
        // close row for period 1 is all that it leaves behind.
        Database other = f.db().openAgain();
        other.execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('1001', 100, 0, 1)");
    }
    const LoginContext& u = f.login(); // still believes January is the period being worked
    // Every line's number, marks and amount, in a fixed order, to see that a refusal changed nothing.
    const auto lines = [&f] {
        QStringList out;
        for (const DbRow& r : f.db().query("select 凭证编号, 记账编号, 审核编号, 借方金额 from 凭证 "
                                           "order by 凭证编号, 借方金额, 记账编号, 审核编号"))
            out << QStringList{r.text(0), r.text(1), r.text(2), QString::number(r.number(3))}.join(QLatin1Char('/'));
        return out;
    };
    const QStringList before = lines();
    // Each command is refused and changes nothing, so they all run on the one set.
    for (const char* c : {"保存", "修改", "删除", "记账", "消记", "审核", "消审", "批量记账", "批量取消审核"}) {
    const QString command = QString::fromUtf8(c);
    Outcome r;
    if (command == QStringLiteral("保存"))
        r = saveNewVoucher(f.db(), twoLines(3, QDate(2024, 1, 7)), u);
    else if (command == QStringLiteral("修改"))
        r = changeVoucher(f.db(), twoLines(1, QDate(2024, 1, 5), "7"), u);
    else if (command == QStringLiteral("删除"))
        r = deleteVoucher(f.db(), 1, 1, u);
    else if (command == QStringLiteral("记账"))
        r = postVoucher(f.db(), 1, 1, u);
    else if (command == QStringLiteral("消记"))
        r = unpostVoucher(f.db(), 2, 1, u);
    else if (command == QStringLiteral("审核"))
        r = auditVoucher(f.db(), 2, 1, u);
    else if (command == QStringLiteral("消审"))
        r = unauditVoucher(f.db(), 2, 1, u);
    else if (command == QStringLiteral("批量记账"))
        r = runBatchCommand(f.db(), BatchCommand::Post, 1, u).outcome;
    else
        r = runBatchCommand(f.db(), BatchCommand::Unaudit, 1, u).outcome;
    QVERIFY2(!r.ok, c);
    QVERIFY2(r.text.contains(QStringLiteral("1月已在本窗口打开后被结账")), qPrintable(r.text));
    QCOMPARE(lines(), before);
    }

    // A window that already knew the month closed gets the plain refusal; a month before the current
    // period counts as closed even without rows of its own.
    LoginContext later = u;
    // With the current period moved to 2, January lies before it and gets the plain closed-month
    // message.
    later.currentPeriod = 2;
    QCOMPARE(checkMonthOpen(f.db(), 1, later, QStringLiteral("保存")).text, QStringLiteral("1月已结账,不能保存凭证"));
    // Moving the close row to period 3 makes month 2 refused, while month 4 stays open.
    f.db().execute("update 结账 set 结账期间=3");
    QVERIFY(!checkMonthOpen(f.db(), 2, later, QStringLiteral("保存")).ok);
    QVERIFY(checkMonthOpen(f.db(), 4, later, QStringLiteral("保存")).ok);
}

void VoucherBookTest::browserWalksMonthAndQueryResult() {
    AccountSetFixture f;
    // March holds numbers 1, 2 and 5, so there are gaps at 3 and 4; January holds one voucher,
    // number 1.
    for (int n : {1, 2, 5})
        QVERIFY(saveNewVoucher(f.db(), twoLines(n, QDate(2024, 3, n)), f.login()).ok);
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 20)), f.login()).ok);
    VoucherBrowser b(f.db());
    using M = VoucherBrowser::Move;
    // A VoucherKey is number, then month; this one is voucher 2 of March.
    const VoucherKey two{2, 3, {}};
    QCOMPARE(b.move(M::First, two)->number, 1);
    QCOMPARE(b.move(M::Next, two)->number, 5); // skips the gap left by deletions
    // Next from the last voucher and Previous from the first stay where they are instead of
    // returning nothing.
    QCOMPARE(b.move(M::Next, {5, 3, {}})->number, 5);
    QCOMPARE(b.move(M::Previous, {1, 3, {}})->number, 1);
    QCOMPARE(b.move(M::Last, two)->number, 5);
    QVERIFY(!b.move(M::Last, {1, 7, {}})); // a month without vouchers has no last one

    // A query walks month by month, then by number; lines of one voucher give it once.
    QueryCondition c;
    // Every voucher has one debit line above zero, so each of the four appears exactly once.
    c.sql = QStringLiteral("借方金额>?");
    c.params = {0};
    QVERIFY(b.runQuery(c));
    QVERIFY(b.inQueryMode());
    QVector<QPair<int, int>> walked;
    for (const VoucherKey& k : b.queryResult())
        walked << qMakePair(k.month, k.number);
    QCOMPARE(walked, (QVector<QPair<int, int>>{{1, 1}, {3, 1}, {3, 2}, {3, 5}}));
    // A successful query makes the first result current, which is January's voucher.
    QCOMPARE(b.current()->date, QDate(2024, 1, 20));
    // In query mode the key passed in does not drive the move. Next from {2, 3} gives March's
    // number 1, the entry after the current {1, 1}, and the following Next reaches month 3's
    // number 2.
    QCOMPARE(b.move(M::Next, two)->number, 1);
    QCOMPARE(b.move(M::Next, two)->month, 3);
    QCOMPARE(b.move(M::Last, two)->number, 5);
    // Next at the end of the result stays on 5.
    QCOMPARE(b.move(M::Next, two)->number, 5);
    // The shown voucher deleted: the one before it follows.
    QCOMPARE(b.removeCurrent()->number, 2);
    QCOMPARE(b.queryResult().size(), 3);
    // A query without result leaves the mode and the result as they were.
    c.params = {1e9};
    // No line has a debit above 1e9, so runQuery returns false.
    QVERIFY(!b.runQuery(c));
    QVERIFY(b.inQueryMode());
    QCOMPARE(b.queryResult().size(), 3);
    // endQuery leaves query mode, and moves go back to walking the month.
    b.endQuery();
    QVERIFY(!b.inQueryMode());
}

void VoucherBookTest::voucherQueryReadsTheCoveringIndex() {
    // Fault: ordering by the month walked a non-covering index and read every line from the table (1.1 s
    // over a year of 1,000,000 lines). The month, number and date of the whole year come from one index.
    AccountSetFixture f;
    // EXPLAIN QUERY PLAN belongs to SQLite, so the check only runs on the embedded engine.
    if (f.onServer()) QSKIP("query plans of the embedded engine");
    const QString month = f.db().dialect().monthOf(QStringLiteral("入账日期"));
    // The plan is checked twice, with and without ANALYZE statistics, since statistics can change
    // which index the planner picks.
    for (bool analyzed : {false, true}) {
        if (analyzed) f.db().execute("ANALYZE");
        QStringList plan;
        f.db().forEach(QStringLiteral("explain query plan ") + VoucherBrowser::querySql(f.db().dialect(), month + QStringLiteral(">=?"), true),
                       {1}, [&](const QSqlQuery& q) {
                           // Column 3 of SQLite's EXPLAIN QUERY PLAN output is the detail text
                           // that names the index used.
                           plan << q.value(3).toString();
                           return true;
                       });
        QVERIFY2(plan.join(' ').contains(QStringLiteral("COVERING INDEX 凭证_期间编号")), qPrintable(plan.join(' ')));
        // A TEMP B-TREE would mean the rows are sorted after reading; its absence shows the index
        // already supplies the order.
        QVERIFY2(!plan.join(' ').contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan.join(' ')));
    }
}

// Generates main() for this test class. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(VoucherBookTest)
#include "VoucherBookTest.moc"
