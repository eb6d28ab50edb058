#include "vouchers/VoucherBook.h"
#include "platform/Amount.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;
Q_DECLARE_METATYPE(tavrin::VoucherLine)

namespace {
VoucherLine line(const QString& summary, const QString& code, const QString& debit, const QString& credit,
                 const QString& accountText = QString()) {
    VoucherLine l;
    l.summary = summary;
    l.account = accountText.isNull() ? code : accountText;
    l.debit = debit;
    l.credit = credit;
    l.aux[AuxAccountCode] = code;
    return l;
}

VoucherDraft twoLines(int number, const QDate& date, const QString& amount = QStringLiteral("100")) {
    VoucherDraft d;
    d.number = number;
    d.date = date;
    d.attachments = 2;
    d.lines = {line(QStringLiteral("提现"), QStringLiteral("1001"), amount, QString()),
               line(QStringLiteral("提现"), QStringLiteral("1002"), QString(), amount)};
    return d;
}
} // namespace

class VoucherBookTest : public QObject {
    Q_OBJECT
private slots:
    void numberingCountsPerMonth();
    void duplicateTestIsPerMonth();
    void validation_data();
    void validation();
    void amountText_data();
    void amountText();
    void storesNullForEmptyTextsAndRoundsAmounts();
    void loadsNineLinesWithNamesAndDisplayText();
    void displayText_data();
    void displayText();
    void postedOrAuditedVoucherCannotBeChangedOrDeleted();
    void failedChangeLeavesOldVoucher();
    void chartResolvesCodeOrFirstName();
    void veryLongVoucherIsStoredWhole();
};

void VoucherBookTest::numberingCountsPerMonth() {
    AccountSetFixture f;
    QCOMPARE(nextVoucherNumber(f.db(), 1), 1);
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 5)), "001").ok);
    QVERIFY(saveNewVoucher(f.db(), twoLines(4, QDate(2024, 1, 9)), "001").ok);
    QCOMPARE(nextVoucherNumber(f.db(), 1), 5);
    QCOMPARE(nextVoucherNumber(f.db(), 2), 1);
    // Navigation skips the gap numbers 2 and 3.
    QCOMPARE(nextStoredNumber(f.db(), 1, 1).value_or(-1), 4);
    QCOMPARE(previousStoredNumber(f.db(), 1, 4).value_or(-1), 1);
    QVERIFY(!previousStoredNumber(f.db(), 1, 1));
    QVERIFY(!lastVoucherNumber(f.db(), 3));
}

void VoucherBookTest::duplicateTestIsPerMonth() {
    AccountSetFixture f;
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 5)), "001").ok);
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 2, 5)), "001").ok); // another month: fine
    const Outcome again = saveNewVoucher(f.db(), twoLines(1, QDate(2024, 2, 20)), "001");
    QVERIFY(!again.ok);
    QCOMPARE(again.text, QStringLiteral("凭证号重复"));
    QCOMPARE(again.icon, Messages::Icon::Warning);
    QCOMPARE(again.title, QStringLiteral("系统消息"));
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 4);
}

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
    QTest::newRow("unknown code") << QVector<VoucherLine>{line("x", "9999", "1", "")} << "科目未添,保存失败";
    QTest::newRow("first failing row wins")
        << QVector<VoucherLine>{line("x", a, "1", "1"), line("x", "", "", "")} << "金额不能全添,保存失败";
    QTest::newRow("summary only") << QVector<VoucherLine>{line("x", "", "", "", "")} << "金额未添,保存失败";
    QTest::newRow("unbalanced") << QVector<VoucherLine>{line("x", a, "100", ""), line("x", b, "", "99.99")}
                                << "借贷不平";
    QTest::newRow("1000.00 vs 1,000")
        << QVector<VoucherLine>{line("x", a, "1000.00", ""), line("x", b, "", "1,000")} << "";
    QTest::newRow("equal to the cent")
        << QVector<VoucherLine>{line("x", a, "0.1", ""), line("x", a, "0.2", ""), line("x", b, "", "0.3")}
        << "";
    QTest::newRow("not a number") << QVector<VoucherLine>{line("x", a, "abc", ""), line("x", b, "", "0")}
                                  << "金额不是数字,保存失败";
}

void VoucherBookTest::validation() {
    QFETCH(QVector<VoucherLine>, lines);
    QFETCH(QString, message);
    AccountSetFixture f;
    VoucherDraft d;
    d.number = 1;
    d.date = QDate(2024, 1, 3);
    d.lines = lines;
    const Outcome r = validateVoucher(f.db(), d, 2024);
    QCOMPARE(r.text, message);
    QCOMPARE(r.ok, message.isEmpty());
    if (!r.ok) {
        QCOMPARE(r.title, QStringLiteral("错误"));
        QCOMPARE(r.icon, Messages::Icon::Error);
    }
}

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
}

void VoucherBookTest::amountText() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const QString text = tavrin::amountText(parseAmountText(typed));
    QCOMPARE(text, shown);
    QCOMPARE(tavrin::amountText(parseAmountText(text)), text); // round trip
}

void VoucherBookTest::storesNullForEmptyTextsAndRoundsAmounts() {
    AccountSetFixture f;
    VoucherDraft d = twoLines(1, QDate(2024, 1, 5), QStringLiteral("1,200.004"));
    d.lines[0].summary.clear();
    d.lines[1].aux[AuxPrimaryCode] = QStringLiteral("  ");
    d.lines[1].aux[AuxInvoice] = QStringLiteral("有");
    QVERIFY(saveNewVoucher(f.db(), d, "007").ok);
    const auto rows =
        f.db().query("select 凭证摘要, 资产编码, 流量编码, 主项目编码, 次项目编码, 发票, 借方金额, 贷方金额, "
                     "入库, 记账编号, 审核编号, 制单编号, 附件, 入账日期 from 凭证 order by " + f.db().dialect().rowOrder());
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].isNull("凭证摘要"));
    for (const char* field : {"资产编码", "流量编码", "主项目编码", "次项目编码", "记账编号", "审核编号"}) {
        QVERIFY2(rows[0].isNull(field), field);
        QVERIFY2(rows[1].isNull(field), field);
    }
    QVERIFY(rows[0].isNull("发票"));
    QCOMPARE(rows[1].text("发票"), QStringLiteral("有"));
    QCOMPARE(rows[0].number("借方金额"), 1200.0);
    QCOMPARE(rows[0].number("贷方金额"), 0.0);
    QCOMPARE(rows[1].number("贷方金额"), 1200.0);
    QCOMPARE(rows[0].number("入库"), 0.0);
    QCOMPARE(rows[1].text("制单编号"), QStringLiteral("007"));
    QCOMPARE(rows[1].integer("附件"), 2);
    QCOMPARE(rows[1].text("入账日期"), QStringLiteral("2024-01-05"));
}

void VoucherBookTest::loadsNineLinesWithNamesAndDisplayText() {
    AccountSetFixture f;
    f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '总部')");
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别, 主项目, 凭证显示) values ('560201', "
                   "'管理费用', '损益', 1, '主项目名称')");
    f.db().execute("insert into 用户 (编号, 用户, 权限) values ('002', '张三', '记账')");
    VoucherDraft d;
    d.number = 3;
    d.date = QDate(2024, 2, 10);
    for (int i = 0; i < 8; ++i) {
        VoucherLine l =
            line(QStringLiteral("费用%1").arg(i), QStringLiteral("560201"), QStringLiteral("10"), QString());
        if (i == 0) l.aux[AuxPrimaryCode] = QStringLiteral("P01");
        if (i == 1) l.aux[AuxStockIn] = QStringLiteral("2.5");
        d.lines << l;
    }
    d.lines << line(QStringLiteral("付款"), QStringLiteral("1002"), QString(), QStringLiteral("80"));
    QVERIFY(saveNewVoucher(f.db(), d, "001").ok);
    f.db().execute("update 凭证 set 记账编号='002'");

    const LoadedVoucher v = loadVoucher(f.db(), 3, 2);
    QVERIFY(v.found);
    QCOMPARE(v.lines.size(), 9);
    QCOMPARE(v.lines[0].account, QStringLiteral("管理费用-总部"));
    QCOMPARE(v.lines[0].aux[AuxPrimaryName], QStringLiteral("总部"));
    QCOMPARE(v.lines[1].account, QStringLiteral("管理费用-"));
    QCOMPARE(v.lines[1].aux[AuxStockIn], QStringLiteral("2.5"));
    QCOMPARE(v.lines[1].aux[AuxStockOut], QString());
    QCOMPARE(v.lines[8].account, QStringLiteral("银行存款"));
    QCOMPARE(v.lines[8].credit, QStringLiteral("80"));
    QCOMPARE(v.lines[8].debit, QString());
    QCOMPARE(v.preparerName, QStringLiteral("超级管理员"));
    QCOMPARE(v.posterName, QStringLiteral("张三"));
    QCOMPARE(v.auditorName, QString());
    QCOMPARE(v.date, QDate(2024, 2, 10));
    QVERIFY(!loadVoucher(f.db(), 3, 1).found);
    // The poster's user was deleted since: the voucher still shows as posted, by the number.
    f.db().execute("delete from 用户 where 编号='002'");
    QCOMPARE(loadVoucher(f.db(), 3, 2).posterName, QStringLiteral("002"));
    QCOMPARE(loadVoucher(f.db(), 3, 2).auditorName, QString());
}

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
    QTest::newRow("unknown name") << "别的"
                                  << "管理费用";
}

void VoucherBookTest::displayText() {
    QFETCH(QString, display);
    QFETCH(QString, shown);
    QVector<QString> aux(AuxColumnCount);
    aux[AuxPrimaryName] = QStringLiteral("总部");
    aux[AuxAssetName] = QStringLiteral("车");
    aux[AuxFlowName] = QStringLiteral("经营");
    QCOMPARE(voucherDisplayText(QStringLiteral("管理费用"), display, aux), shown);
}

void VoucherBookTest::postedOrAuditedVoucherCannotBeChangedOrDeleted() {
    AccountSetFixture f;
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 5)), "001").ok);
    f.db().execute("update 凭证 set 记账编号='001'");
    Outcome r = changeVoucher(f.db(), twoLines(1, QDate(2024, 1, 5), "5"), "001");
    QVERIFY(!r.ok);
    QVERIFY(r.text.contains(QStringLiteral("请先取消记账")));
    r = deleteVoucher(f.db(), 1, 1);
    QVERIFY(!r.ok);
    QVERIFY(r.text.contains(QStringLiteral("请先取消记账")));
    f.db().execute("update 凭证 set 审核编号='001'");
    r = deleteVoucher(f.db(), 1, 1);
    QVERIFY(!r.ok);
    QVERIFY(r.text.contains(QStringLiteral("请先取消审核")));
    QCOMPARE(f.db().scalar("select sum(借方金额) from 凭证").toDouble(), 100.0);

    f.db().execute("update 凭证 set 审核编号=null, 记账编号=null");
    r = changeVoucher(f.db(), twoLines(1, QDate(2024, 1, 7), "5"), "002");
    QVERIFY(r.ok);
    QCOMPARE(r.text, QStringLiteral("更新信息成功"));
    QCOMPARE(f.db().scalar("select sum(借方金额) from 凭证").toDouble(), 5.0);
    QCOMPARE(f.db().scalar("select count(*) from 凭证 where 制单编号='002'").toInt(), 2);
    QVERIFY(deleteVoucher(f.db(), 1, 1).ok);
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 0);
}

void VoucherBookTest::failedChangeLeavesOldVoucher() {
    AccountSetFixture f;
    QVERIFY(saveNewVoucher(f.db(), twoLines(1, QDate(2024, 1, 5)), "001").ok);
    // The insert fails half-way (a trigger stands in for a full disk); the delete must be undone with it.
    test::failInsertsWhen(f.db(), "凭证", "new.科目编码='1002'", "fail_second");
    bool threw = false;
    try {
        changeVoucher(f.db(), twoLines(1, QDate(2024, 1, 5), "7"), "001");
    } catch (const DbError&) {
        threw = true;
    }
    QVERIFY(threw);
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 2);
    QCOMPARE(f.db().scalar("select sum(借方金额) from 凭证").toDouble(), 100.0);
}

void VoucherBookTest::chartResolvesCodeOrFirstName() {
    AccountSetFixture f;
    f.db().execute("insert into 科目 (科目编码, 科目名称, 科目类别) values ('9001', '其他', '资产'), "
                   "('9002', '其他', '资产')");
    const Chart chart = Chart::load(f.db());
    QCOMPARE(chart.resolve(QStringLiteral("1001"))->name, QStringLiteral("库存现金"));
    QCOMPARE(chart.resolve(QStringLiteral("库存现金"))->code, QStringLiteral("1001"));
    QCOMPARE(chart.resolve(QStringLiteral("其他"))->code, QStringLiteral("9001"));
    QVERIFY(!chart.resolve(QStringLiteral("不存在")));
    QVERIFY(chart.byCode(QStringLiteral("1601"))->asset);
    QCOMPARE(chart.matching(QStringLiteral("900")).size(), 2);
}

void VoucherBookTest::veryLongVoucherIsStoredWhole() {
    // More lines than one insert statement carries: every line is stored, in order, and loads back.
    AccountSetFixture f;
    VoucherDraft d;
    d.number = 1;
    d.date = QDate(2024, 1, 31);
    for (int i = 0; i < 1200; ++i)
        d.lines << line(QString::number(i), QStringLiteral("1001"), QStringLiteral("1.5"), QString());
    d.lines << line(QStringLiteral("合计"), QStringLiteral("1002"), QString(), QStringLiteral("1,800"));
    QVERIFY(validateVoucher(f.db(), d, 2024).ok);
    QVERIFY(saveNewVoucher(f.db(), d, "001").ok);
    QCOMPARE(f.db().scalar("select count(*) from 凭证").toInt(), 1201);
    QCOMPARE(f.db().scalar("select sum(借方金额) - sum(贷方金额) from 凭证").toDouble(), 0.0);
    const LoadedVoucher v = loadVoucher(f.db(), 1, 1);
    QCOMPARE(v.lines.size(), 1201);
    QCOMPARE(v.lines[499].summary, QStringLiteral("499"));
    QCOMPARE(v.lines[500].summary, QStringLiteral("500"));
    QCOMPARE(v.lines.last().credit, QStringLiteral("1,800"));
}

QTEST_MAIN(VoucherBookTest)
#include "VoucherBookTest.moc"
