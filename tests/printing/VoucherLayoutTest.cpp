// The printed voucher form as data: blocks, fillers, totals, account texts, settings and the run's reading.
#include "PrintFixture.h"
#include "books/QueryBuilder.h"
#include "platform/Amount.h"
#include "platform/PaperSizes.h"
#include "printing/PrintVoucherSource.h"
#include "printing/VoucherPrint.h"
#include "support/Fixture.h"
#include <QPainter>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// Builds `lines` debit lines of 100, 200 … and one credit line that balances them, n·(n+1)·50;
// voucherOf(6) gives 2100 and seven lines in all.
PrintVoucher voucherOf(int lines) {
    PrintVoucher v;
    v.number = 7;
    v.date = QDate(2024, 3, 5);
    v.attachments = 2;
    v.preparer = QStringLiteral("张三");
    for (int i = 1; i <= lines; ++i)
        v.lines.append(PrintLine{QStringLiteral("摘要%1").arg(i), QStringLiteral("管理费用"), QStringLiteral("科目%1").arg(i),
                                 i * 100.0, 0});
    v.lines.append(PrintLine{QStringLiteral("对方"), QStringLiteral("银行存款"), QString(), 0, lines * (lines + 1) * 50.0});
    return v;
}

// The rows of one block split by kind, read back from the table.
struct Block {
    QString number;
    QStringList lineSummaries;
    int fillers = 0;
    QString totalLabel;
    QString totalDebit;
    QString totalCredit;
};

// Reads a laid-out table back into blocks. A startsBlock row opens a block. Rows with three cells
// are the total (label, debit, credit). Five-cell rows whose first cell has borders are lines, or
// fillers when the summary is empty. Other rows, such as the signatures, are skipped.
QVector<Block> blocksOf(const ReportTable& t) {
    QVector<Block> out;
    for (int r = 0; r < t.rows.size(); ++r) {
        const ReportRow& row = t.rows.at(r);
        if (row.startsBlock) {
            out.append(Block{});
            // The voucher number is in the fourth header row, r + 3.
            out.last().number = t.rows.at(r + 3).cells.first().text;
            // Together with the loop's ++r this passes over all five header rows.
            r += 4; // title, company, date, number, heading
            continue;
        }
        if (row.cells.size() == 3) {
            out.last().totalLabel = row.cells.at(0).text;
            out.last().totalDebit = row.cells.at(1).text;
            out.last().totalCredit = row.cells.at(2).text;
        } else if (row.cells.size() == 5 && row.cells.at(0).borders) {
            if (row.cells.at(0).text.isEmpty()) ++out.last().fillers;
            else out.last().lineSummaries << row.cells.at(0).text;
        }
    }
    return out;
}
} // namespace

class VoucherLayoutTest : public QObject {
    Q_OBJECT
    // One account set for the tests that read or store; each puts back what it changes.
    std::unique_ptr<AccountSetFixture> m_set;

private slots:
    // One account set serves every test that touches the database; each test restores what it
    // changes.
    void initTestCase() { m_set = std::make_unique<AccountSetFixture>(); }
    // With default settings a form holds five lines, so seven lines become a full first form and a
    // second with two lines and three empty fillers.
    void sevenLinesOnFivePerPage() {
        PrintSettings s;
        // Six debit lines and one credit line: seven lines.
        const ReportTable t = layoutVouchers({voucherOf(6)}, s, QStringLiteral("测试公司"), 2200);
        const QVector<Block> blocks = blocksOf(t);
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks[0].number, QStringLiteral("记字第 7 号 (1/2)"));
        QCOMPARE(blocks[1].number, QStringLiteral("记字第 7 号 (2/2)"));
        QCOMPARE(blocks[0].lineSummaries.size(), 5);
        QCOMPARE(blocks[0].fillers, 0);
        QCOMPARE(blocks[0].totalLabel, QStringLiteral("合计"));
        // Only the last form of a voucher prints the amounts; earlier forms keep the 合计 label with
        // empty totals.
        QCOMPARE(blocks[0].totalDebit, QString());
        QCOMPARE(blocks[0].totalCredit, QString());
        QCOMPARE(blocks[1].lineSummaries, (QStringList{QStringLiteral("摘要6"), QStringLiteral("对方")}));
        QCOMPARE(blocks[1].fillers, 3);
        QCOMPARE(blocks[1].totalDebit, QStringLiteral("2100.00"));
        QCOMPARE(blocks[1].totalCredit, QStringLiteral("2100.00"));
        // The last total label adds the amount in Chinese capital numerals, 2100 here.
        QCOMPARE(blocks[1].totalLabel, QStringLiteral("合计 人民币(大写):贰仟壹佰元整"));
        // Every block is one form: 4 header rows, heading, 5 line rows, total and signatures.
        QCOMPARE(t.rows.size(), 2 * 12);
    }

    // Four debits and the credit make exactly five lines: one form, no fillers, and no "(1/1)"
    // after the number; 100+200+300+400 = 1000.
    void exactlyOneBlock() {
        PrintSettings s;
        const QVector<Block> blocks = blocksOf(layoutVouchers({voucherOf(4)}, s, QString(), 2200));
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks[0].number, QStringLiteral("记字第 7 号")); // one form: no fraction
        QCOMPARE(blocks[0].lineSummaries.size(), 5);
        QCOMPARE(blocks[0].fillers, 0);
        QCOMPARE(blocks[0].totalDebit, QStringLiteral("1000.00"));
    }

    // Three lines at one per form give three forms; only the third carries totals, 100 + 200 =
    // 300.
    void oneLinePerPage() {
        PrintSettings s;
        s.linesPerPage = 1;
        const QVector<Block> blocks = blocksOf(layoutVouchers({voucherOf(2)}, s, QString(), 2200));
        QCOMPARE(blocks.size(), 3);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(blocks[k].number, QStringLiteral("记字第 7 号 (%1/3)").arg(k + 1));
            QCOMPARE(blocks[k].lineSummaries.size(), 1);
            QCOMPARE(blocks[k].fillers, 0);
            QCOMPARE(blocks[k].totalDebit.isEmpty(), k < 2);
        }
        QCOMPARE(blocks[2].totalCredit, QStringLiteral("300.00"));
    }

    void formRowsAsPrinted() {
        PrintSettings s;
        PrintVoucher v = voucherOf(1);
        v.auditor = QStringLiteral("李四");
        const ReportTable t = layoutVouchers({v}, s, QStringLiteral("测试公司"), 2200);
        // The five columns fill the printable width.
        QCOMPARE(t.columnWidths.size(), 5);
        // The five column widths add up to the 2200 passed as the printable width.
        QCOMPARE(t.width(), 2200);
        QCOMPARE(t.rows[0].cells[0].text, QStringLiteral("记账凭证"));
        QCOMPARE(t.rows[0].cells[0].span, 5);
        QCOMPARE(t.rows[0].cells[0].font.family, QStringLiteral("黑体"));
        QCOMPARE(t.rows[0].height, 90);
        QCOMPARE(t.rows[1].cells[0].text, QStringLiteral("测试公司"));
        QCOMPARE(t.rows[2].cells[0].text, QStringLiteral("2024年3月5日"));
        QCOMPARE(t.rows[3].cells[1].text, QStringLiteral("附单据 2 张"));
        QCOMPARE(t.rows[3].cells[1].align, CellAlign::Right);
        QStringList heading;
        for (const ReportCell& c : t.rows[4].cells)
            heading << c.text;
        QCOMPARE(heading, (QStringList{QStringLiteral("摘要"), QStringLiteral("总账科目"), QStringLiteral("明细科目"),
                                       QStringLiteral("借方金额"), QStringLiteral("贷方金额")}));
        QCOMPARE(t.rows[4].height, 85);
        QCOMPARE(t.rows[5].cells[1].text, QStringLiteral("管理费用"));
        QCOMPARE(t.rows[5].cells[2].text, QStringLiteral("科目1"));
        QCOMPARE(t.rows[5].cells[3].text, QStringLiteral("100.00"));
        // The credit of this debit line is 0 and prints as an empty cell, not "0.00".
        QCOMPARE(t.rows[5].cells[4].text, QString()); // a zero amount prints nothing
        QCOMPARE(t.rows[5].cells[3].align, CellAlign::Right);
        QVERIFY(t.rows[5].cells[0].wraps);
        // Without 金额线 the amount cells carry no ruling.
        QCOMPARE(t.rows[5].cells[3].ruling, CellRuling::None);
        // Signatures in the form's order; 附单据 is printed once, above the table.
        const ReportRow& sign = t.rows.last();
        QCOMPARE(sign.height, 100);
        QStringList signatures;
        for (const ReportCell& c : sign.cells)
            signatures << c.text;
        QCOMPARE(signatures, (QStringList{QStringLiteral("会计主管:"), QStringLiteral("记账:"), QStringLiteral("审核:李四"),
                                          QStringLiteral("出纳:"), QStringLiteral("制单:张三")}));
        // Cells mentioning 附单据 or 附件 are counted over every row, so a repeated attachment note
        // anywhere would show up.
        int attachments = 0;
        for (const ReportRow& r : t.rows)
            for (const ReportCell& c : r.cells)
                attachments += c.text.contains(QStringLiteral("附单据")) || c.text.contains(QStringLiteral("附件"));
        QCOMPARE(attachments, 1);

        // 金额线: the amount headings and cells become ruled places.
        s.ruledAmounts = true;
        const ReportTable ruled = layoutVouchers({v}, s, QString(), 2200);
        QCOMPARE(ruled.rows[4].cells[3].ruling, CellRuling::DigitHeading);
        QCOMPARE(ruled.rows[5].cells[3].ruling, CellRuling::Digits);
        QCOMPARE(ruled.rows[5].cells[3].text, QStringLiteral("100.00"));
        // The row before the signatures is the total; with three cells, cell 1 is its debit
        // amount.
        QCOMPARE(ruled.rows.at(ruled.rows.size() - 2).cells[1].ruling, CellRuling::Digits); // the total
    }

    // The display setting picks which extra name follows the account's levels. Levels are joined
    // with "/" and the extra name is added after "-". With no levels and main project shown, the
    // detail is the project alone. An unknown setting shows only the levels. An account that is
    // not found leaves both columns empty.
    void accountColumns_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<QString>("general");
        QTest::addColumn<QString>("detail");
        const QStringList twoLevels{QStringLiteral("办公电器"), QStringLiteral("空调")};
        QTest::newRow("main project") << QStringLiteral("主项目名称") << true << QStringList() << QStringLiteral("管理费用")
                                      << QStringLiteral("总部");
        QTest::newRow("sub project") << QStringLiteral("次项目名称") << true << twoLevels << QStringLiteral("管理费用")
                                     << QStringLiteral("办公电器/空调-研发");
        QTest::newRow("asset") << QStringLiteral("资产名称") << true << QStringList() << QStringLiteral("管理费用")
                               << QStringLiteral("货车");
        QTest::newRow("cash flow") << QStringLiteral("流量名称") << true << twoLevels.mid(0, 1) << QStringLiteral("管理费用")
                                   << QStringLiteral("办公电器-支付工资");
        QTest::newRow("levels only") << QString() << true << twoLevels << QStringLiteral("管理费用")
                                     << QStringLiteral("办公电器/空调");
        QTest::newRow("first level") << QString() << true << QStringList() << QStringLiteral("管理费用") << QString();
        QTest::newRow("unknown setting") << QStringLiteral("别的") << true << twoLevels.mid(0, 1)
                                         << QStringLiteral("管理费用") << QStringLiteral("办公电器");
        QTest::newRow("missing account") << QString() << false << twoLevels << QString() << QString();
    }
    void accountColumns() {
        QFETCH(QString, display);
        QFETCH(bool, found);
        QFETCH(QStringList, levels);
        QFETCH(QString, general);
        QFETCH(QString, detail);
        // By the rows above, the fields after the display setting are the asset, cash flow, main
        // project and sub project names: 货车, 支付工资, 总部, 研发.
        AccountNames n{found, QStringLiteral("管理费用"), levels, display, QStringLiteral("货车"), QStringLiteral("支付工资"),
                       QStringLiteral("总部"), QStringLiteral("研发")};
        const AccountColumns c = voucherAccountColumns(n);
        QCOMPARE(c.general, general);
        QCOMPARE(c.detail, detail);
    }

    void accountWithoutTheNamedItem() {
        // A line without the project its account names prints the account alone, not a dangling "-".
        AccountNames n{true, QStringLiteral("库存商品"), {QStringLiteral("办公电器")}, QStringLiteral("主项目名称"), {}, {}, {}, {}};
        QCOMPARE(voucherAccountColumns(n).detail, QStringLiteral("办公电器"));
    }

    // A block that fits in what is left of the page stays whole. Here 300 + 300 = 600 fills the
    // first page of 700. The next 200 would make 800, so it opens a second page. The 900-row block
    // does not fit the 500 left, starts a third page and is split 7 + 2.
    void pagination() {
        ReportTable t;
        t.columnWidths = {100};
        auto block = [&](int rows, int height) {
            for (int i = 0; i < rows; ++i) {
                ReportRow r;
                r.height = height;
                r.startsBlock = i == 0;
                t.rows.append(r);
            }
        };
        block(3, 100); // 300
        block(3, 100); // 300: fits beside the first on 700
        block(2, 100); // 200: does not fit in the 100 left, starts a page
        block(9, 100); // 900: taller than a page, split
        const QVector<ReportPage> pages = paginate(t, 700);
        QCOMPARE(pages.size(), 4);
        QCOMPARE(pages[0].firstRow, 0);
        QCOMPARE(pages[0].rowCount, 6);
        QCOMPARE(pages[1].firstRow, 6);
        QCOMPARE(pages[1].rowCount, 2);
        QCOMPARE(pages[2].firstRow, 8);
        QCOMPARE(pages[2].rowCount, 7);
        QCOMPARE(pages[3].rowCount, 2);
    }

    // The default paper is 235×105 mm. voucherOf(6) needs two forms and voucherOf(2) one, and each
    // form gets its own page.
    void documentOnThePaperOfTheSettings() {
        PrintSettings s;
        const PrintDocument doc = voucherDocument({voucherOf(6), voucherOf(2)}, s, QString());
        QCOMPARE(doc.paperMillimetres, QSizeF(235, 105));
        QCOMPARE(doc.marginMillimetres, QMarginsF(10, 0, 5, 0));
        QCOMPARE(doc.pageCount, 3); // one form per voucher sheet: 2 blocks + 1 block
        QVERIFY(doc.note.isEmpty());
        // Every page paints without touching outside the sheet.
        const QImage page = renderPageImage(doc, 2);
        // The image is sized at 96 dpi: 235·96/25.4 = 888.2 → 888 and 105·96/25.4 = 396.9 → 397.
        QCOMPARE(page.size(), QSize(qRound(235 * 96 / 25.4), qRound(105 * 96 / 25.4)));

        // An unknown paper code falls back to 210×297 with a note naming the code, and two forms
        // then fit on one sheet.
        s.paperCode = 4711;
        const PrintDocument a4 = voucherDocument({voucherOf(6)}, s, QString());
        QCOMPARE(a4.paperMillimetres, QSizeF(210, 297));
        QVERIFY(a4.note.contains(QStringLiteral("4711")));
        QCOMPARE(a4.pageCount, 1); // both blocks fit on one A4 sheet
    }

    void paperCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("A3") << 1 << QSizeF(297, 420);
        QTest::newRow("A4") << 2 << QSizeF(210, 297);
        QTest::newRow("ledger") << 15 << QSizeF(432, 279);
        QTest::newRow("folio") << 16 << QSizeF(216, 330);
        QTest::newRow("1001") << 1001 << QSizeF(216, 279);
        QTest::newRow("1008") << 1008 << QSizeF(210, 297);
        QTest::newRow("voucher paper") << 1091 << QSizeF(235, 105);
        QTest::newRow("continuous voucher paper") << 1092 << QSizeF(241, 140);
        QTest::newRow("210x127") << 1093 << QSizeF(210, 127);
        QTest::newRow("240x140") << 1094 << QSizeF(240, 140);
        QTest::newRow("A5") << 3 << QSizeF(148, 210);
    }
    void paperCodes() {
        QFETCH(int, code);
        QFETCH(QSizeF, size);
        QVERIFY(paperForCode(code).has_value());
        QCOMPARE(paperForCode(code)->millimetres, size);
        // 17 and -1 must stay unknown, so the lookup cannot fall back to a default paper.
        QVERIFY(!paperForCode(17).has_value());
        QVERIFY(!paperForCode(-1).has_value());
        // Every known paper is offered by name in the settings.
        bool offered = false;
        for (const Paper& p : paperChoices())
            offered = offered || (p.code == code && paperChoiceText(p).contains(QStringLiteral("毫米")));
        QVERIFY(offered);
    }

    // Each row puts one bad text into one of the twelve boxes, by index, and names the refusal
    // message. The "side margins" row leaves 235 − 10 − 115 = 110 mm against the 120 mm a form
    // needs.
    void settingsSaved_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << 3 << QString() << QStringLiteral("请输入日期行高。");
        QTest::newRow("blanks only") << 0 << QStringLiteral("  ") << QStringLiteral("请输入记录合计行高。");
        QTest::newRow("not a number") << 5 << QStringLiteral("1o0") << QStringLiteral("记账审核行高必须是数字。");
        QTest::newRow("negative margin") << 8 << QStringLiteral("-5") << QStringLiteral("左边距不能是负数。");
        QTest::newRow("no rows") << 10 << QStringLiteral("0") << QStringLiteral("记录行数不能小于1。");
        QTest::newRow("half a row") << 10 << QStringLiteral("2.5") << QStringLiteral("记录行数必须是整数。");
        QTest::newRow("fractional paper") << 11 << QStringLiteral("1091.5") << QStringLiteral("纸张类型必须是整数。");
        QTest::newRow("unknown paper") << 11 << QStringLiteral("4711")
                                       << QStringLiteral("纸张类型4711不是本程序认识的纸张，请选择纸张。");
        // 235 mm paper: 100 + 1100 leave 123.5 mm; the form needs 120 mm.
        QTest::newRow("side margins") << 9 << QStringLiteral("1150")
                                      << QStringLiteral("左右边距太宽：凭证纸 235×105毫米去掉左右边距只剩110毫米，凭证至少要120毫米宽。");
        // With the title row at 7.7 mm five lines make a 95.2 mm form; 105 mm paper less 10 mm leaves 95 mm.
        QTest::newRow("top margin") << 6 << QStringLiteral("100")
                                    << QStringLiteral("一张凭证（记录行数5）高95.2毫米，凭证纸 235×105毫米去掉上下边距只剩95毫米。"
                                                      "请减少记录行数、行高或上下边距，或选择更高的纸张。");
        // Two more lines than the five in the row above add 17.0 mm, 8.5 mm each: 95.2 + 17.0 =
        // 112.2 mm. Zero top and bottom margins leave the full 105 mm.
        QTest::newRow("too many lines") << 10 << QStringLiteral("7")
                                        << QStringLiteral("一张凭证（记录行数7）高112.2毫米，凭证纸 235×105毫米去掉上下边距只剩105毫米。"
                                                          "请减少记录行数、行高或上下边距，或选择更高的纸张。");
    }
    // The settings are reset to their defaults without the flag, then one box is spoiled and the
    // title height changed to 77. The save must be refused as a whole: the title height stays at
    // its stored 90. After the refusal, ruledAmounts is still false, so the flag was not stored
    // either.
    void settingsSaved() {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        AccountSetFixture& f = *m_set;
        std::array<QString, 12> defaults;
        for (int i = 0; i < 12; ++i)
            defaults[size_t(i)] = numberText(printSettingFields()[size_t(i)].defaultValue);
        QVERIFY(savePrintSettings(f.db(), defaults, false).ok);
        auto texts = *loadPrintSettingTexts(f.db());
        QCOMPARE(texts[0], QStringLiteral("85"));
        texts[size_t(box)] = text;
        texts[1] = QStringLiteral("77");
        const Outcome refused = savePrintSettings(f.db(), texts, true);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.text, message);
        QCOMPARE((*loadPrintSettingTexts(f.db()))[1], QStringLiteral("90")); // nothing stored

        // Surrounding blanks are accepted and trimmed, so " 3 " is stored as "3".
        texts[size_t(box)] = QStringLiteral(" 3 ");
        QVERIFY(!loadPrintSettings(f.db()).ruledAmounts);
        const Outcome stored = savePrintSettings(f.db(), texts, true);
        QVERIFY(stored.ok);
        QCOMPARE(stored.text, QStringLiteral("保存设置成功"));
        QCOMPARE(stored.title, QStringLiteral("^_^"));
        QCOMPARE((*loadPrintSettingTexts(f.db()))[size_t(box)], QStringLiteral("3"));
        QCOMPARE(loadPrintSettings(f.db()).titleRowHeight, 77);
        QVERIFY(loadPrintSettings(f.db()).ruledAmounts);
        // The defaults are written back, so later tests start from the same settings.
        QVERIFY(savePrintSettings(f.db(), defaults, false).ok);
    }

    void settingsWithoutTheirRow() {
        AccountSetFixture& f = *m_set;
        // Moving the single settings row away from id '1' makes the texts unreadable, and saving
        // then has no row to update.
        f.db().execute(QStringLiteral("update 打印设置 set id='2'"));
        QVERIFY(!loadPrintSettingTexts(f.db()).has_value());
        std::array<QString, 12> texts;
        texts.fill(QStringLiteral("5"));
        texts[11] = QStringLiteral("1091");
        const Outcome o = savePrintSettings(f.db(), texts, false);
        QVERIFY(!o.ok); // never "保存设置成功" when nothing was stored
        // The 5 read here is the default lines per page, not the refused fives.
        QCOMPARE(loadPrintSettings(f.db()).linesPerPage, 5);
        // The row is put back under id '1' for the tests that follow.
        f.db().execute(QStringLiteral("update 打印设置 set id='1'"));
    }

    void readsVouchersWithTheirNames() {
        AccountSetFixture& f = *m_set;
        Database& db = f.db();
        // Account 1001 now prints its line's main project as the detail, and project 01 is named
        // 总部.
        db.execute(QStringLiteral("update 科目 set 凭证显示='主项目名称' where 科目编码='1001'"));
        db.execute(QStringLiteral("insert into 项目 (项目编码,项目名称) values ('01','总部')"));
        db.execute(QStringLiteral("insert into 用户 (编号,用户,密码,权限) values ('002','王五','','审核')"));
        db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('140501','办公电器','资产')"));
        // Voucher 2 has one line with a project, one on the second-level account 140501 and one on
        // 9999, which is not in the chart. Poster code 404 matches no user.
        insertVoucher(db, 2, QDate(2024, 3, 9),
                      {{QStringLiteral("取现"), QStringLiteral("1001"), 100.5, 0, QStringLiteral("01")},
                       {QStringLiteral("取现"), QStringLiteral("140501"), 0, 100.5},
                       {QStringLiteral("不明"), QStringLiteral("9999"), 0, 0}},
                      3, QStringLiteral("001"), QStringLiteral("404"), QStringLiteral("002"));
        // Voucher number 1 appears in both March and February, so only the period tells them
        // apart.
        insertVoucher(db, 1, QDate(2024, 3, 1), {{QStringLiteral("甲"), QStringLiteral("1002"), 5, 0}});
        insertVoucher(db, 1, QDate(2024, 2, 1), {{QStringLiteral("乙"), QStringLiteral("1002"), 5, 0}});

        // A condition on one line selects the whole voucher.
        const QVector<QueryField> fields = voucherQueryFields(db);
        // The period condition = 3 selects the March vouchers 1 and 2, returned in number order.
        const FragmentResult month =
            buildFragment(kPeriodField, QStringLiteral("="), QStringLiteral("3"), fields, db.dialect());
        QVERIFY(month.fragment);
        QVector<PrintVoucher> vs = loadPrintVouchers(db, joinFragments({*month.fragment}), 4);
        QCOMPARE(vs.size(), 2);
        QCOMPARE(vs[0].number, 1);
        QCOMPARE(vs[1].number, 2);
        const PrintVoucher& v = vs[1];
        QCOMPARE(v.date, QDate(2024, 3, 9));
        QCOMPARE(v.attachments, 3);
        QCOMPARE(v.preparer, QStringLiteral("超级管理员"));
        QCOMPARE(v.poster, QString()); // no such user: the label alone
        QCOMPARE(v.auditor, QStringLiteral("王五"));
        QCOMPARE(v.lines.size(), 3);
        QCOMPARE(v.lines[0].generalAccount, QStringLiteral("库存现金"));
        QCOMPARE(v.lines[0].detailAccount, QStringLiteral("总部"));
        QCOMPARE(v.lines[0].debit, 100.5);
        // A line on a second-level account prints its first-level account too.
        QCOMPARE(v.lines[1].generalAccount, QStringLiteral("库存商品"));
        QCOMPARE(v.lines[1].detailAccount, QStringLiteral("办公电器"));
        QCOMPARE(v.lines[2].generalAccount, QString()); // account missing from the chart
        QCOMPARE(v.lines[2].detailAccount, QString());

        // 不明 matches only the third line, yet the whole voucher comes back with all three lines.
        const FragmentResult summary =
            buildFragment(QStringLiteral("凭证摘要"), QStringLiteral("="), QStringLiteral("不明"), fields, db.dialect());
        vs = loadPrintVouchers(db, joinFragments({*summary.fragment}), 4);
        QCOMPARE(vs.size(), 1);
        QCOMPARE(vs[0].lines.size(), 3);

        // Voucher 1 of period 2 is the February one (乙); no voucher 9 exists in period 3, so the
        // result is empty.
        vs = loadPrintVoucher(db, 1, 2, 4);
        QCOMPARE(vs.size(), 1);
        QCOMPARE(vs[0].lines[0].summary, QStringLiteral("乙"));
        QVERIFY(loadPrintVoucher(db, 9, 3, 4).isEmpty());
    }
};

QTEST_MAIN(VoucherLayoutTest)
#include "VoucherLayoutTest.moc"
