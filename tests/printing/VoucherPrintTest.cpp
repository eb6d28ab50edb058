// The print run end to end: a PDF read back as text, the 凭证打印 and 打印设置 windows driven by keys and
// clicks, and the main window's entry.
#include "PrintFixture.h"
#include "app/Tasks.h"
#include "printing/PrintSettingsWindow.h"
#include "printing/PrintVoucherSource.h"
#include "printing/VoucherPrint.h"
#include "printing/VoucherPrintWindow.h"
#include "shell/TaskRegistry.h"
#include "support/Fixture.h"
#include "support/VoucherBuilder.h"
#include "vouchers/VoucherBook.h"
#include "vouchers/VoucherWindow.h"
#include "platform/GridView.h"
#include "demo/DemoCompany.h"
#include "platform/Progress.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
QString withoutBlanks(QString s) {
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The text pdftotext reads from a PDF file.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString writtenPdf(const PrintDocument& doc, const QTemporaryDir& dir, const QString& name) {
    const QString pdf = dir.filePath(name);
    QString error;
    QtPrintService service;
    if (!service.writePdf(doc, pdf, &error)) qWarning("%s", qPrintable(error));
    return pdf;
}

// Every character printed in the table's cells, ruled amounts as their digits.
QSet<QChar> printedCharacters(const ReportTable& t) {
    QSet<QChar> out;
    for (const ReportRow& r : t.rows)
        for (const ReportCell& c : r.cells) {
            QString text = c.text;
            if (c.ruling == CellRuling::Digits) text.remove(QLatin1Char('.'));
            if (c.ruling == CellRuling::DigitHeading) text += QString::fromUtf16(kRuledPlaceNames);
            for (QChar ch : text)
                if (!ch.isSpace()) out.insert(ch);
        }
    return out;
}

// Far wider than the 摘要 column: wrapped to two lines and made smaller, never cut.
const QString kLongSummary = QStringLiteral("为第三季度全体销售人员预支差旅费用及会议住宿费用含发票待补齐后报销");

void seedVoucher(Database& db) {
    db.execute(QStringLiteral("update 科目 set 凭证显示='主项目名称' where 科目编码='1001'"));
    db.execute(QStringLiteral("insert into 项目 (项目编码,项目名称) values ('01','总部')"));
    insertVoucher(db, 12, QDate(2024, 3, 5),
                  {{QStringLiteral("提取备用金"), QStringLiteral("1001"), 1200000.5, 0, QStringLiteral("01")},
                   {QStringLiteral("提取备用金"), QStringLiteral("1002"), 0, 1200000.5},
                   {kLongSummary, QStringLiteral("1002"), 0, 0}},
                  2, QStringLiteral("001"), QStringLiteral("001"), QVariant());
}

QPushButton* button(QWidget& w, const QString& name) {
    auto* b = w.findChild<QPushButton*>(name);
    if (!b) qFatal("no button %s", qPrintable(name));
    return b;
}
} // namespace

class VoucherPrintTest : public QObject {
    Q_OBJECT
private slots:
    void pdfOfOneVoucherReadsBack() {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed to read the PDF back");
        AccountSetFixture f;
        seedVoucher(f.db());
        const QVector<PrintVoucher> vouchers = loadPrintVoucher(f.db(), 12, 3, 4);
        const PrintDocument doc = voucherDocument(vouchers, loadPrintSettings(f.db()), QStringLiteral("测试公司"));
        QCOMPARE(doc.pageCount, 1);

        QTemporaryDir dir;
        const QString pdf = writtenPdf(doc, dir, QStringLiteral("voucher.pdf"));
        const QString text = withoutBlanks(pdfText(pdf));
        for (const QString& expected :
             {QStringLiteral("记账凭证"), QStringLiteral("测试公司"), QStringLiteral("2024年3月5日"),
              QStringLiteral("附单据2张"), QStringLiteral("记字第12号"), QStringLiteral("摘要"), QStringLiteral("总账科目"),
              QStringLiteral("明细科目"), QStringLiteral("借方金额"), QStringLiteral("贷方金额"),
              QStringLiteral("提取备用金"), QStringLiteral("库存现金总部"), QStringLiteral("银行存款"),
              QStringLiteral("1200000.50"), QStringLiteral("人民币(大写):壹佰贰拾万元伍角"), QStringLiteral("会计主管:"),
              QStringLiteral("审核:"), QStringLiteral("出纳:"), QStringLiteral("记账:超级管理员"), QStringLiteral("制单:超级管理员")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in ") + text));
        // The long 摘要 is whole: its two lines follow each other in the page's text.
        QProcess raw;
        raw.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        QVERIFY(raw.waitForFinished(20000));
        QVERIFY2(withoutBlanks(QString::fromUtf8(raw.readAllStandardOutput())).contains(kLongSummary), qPrintable(text));
        // Debit and credit totals, and the line amounts: four times the amount.
        QCOMPARE(text.count(QStringLiteral("1200000.50")), 4);

        // Pages of the PDF have the voucher paper's size (235 x 105 mm = 666 x 298 pt).
        QProcess info;
        info.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdf});
        QVERIFY(info.waitForFinished(20000));
        const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Page size:\\s+66[6-7](\\.\\d+)? x 29[7-8]"))),
                 qPrintable(infoText));
    }

    // A PDF is searched later for what it shows: every character of a year of the demo's vouchers and of
    // the form's captions reads back as itself (the CJK faces draw 月, 日, 金 with the glyphs of radicals,
    // which the text layer named until the writer mapped them back).
    void pdfTextIsThePrintedText() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext is needed");
        AccountSetFixture f;
        Demo::fillDemoBooks(f.db(), 2026, noProgress());
        const QVector<PrintVoucher> vouchers = loadPrintVouchers(f.db(), QueryCondition(), 4);
        QVERIFY(vouchers.size() > 20);
        PrintSettings settings = loadPrintSettings(f.db());
        const QString company = QStringLiteral("演示商贸有限公司");
        QTemporaryDir dir;
        for (const bool ruled : {false, true}) {
            settings.ruledAmounts = ruled;
            const PrintDocument doc = voucherDocument(vouchers, settings, company);
            const QString pdf = writtenPdf(doc, dir, QStringLiteral("demo%1.pdf").arg(ruled));
            // The pages for a human look, when asked for.
            if (qEnvironmentVariableIsSet("TAVRIN_SCREENSHOTS"))
                QFile::copy(pdf, qEnvironmentVariable("TAVRIN_SCREENSHOTS") + QStringLiteral("/凭证%1.pdf").arg(ruled ? QStringLiteral("金额线") : QString()));
            const QString text = pdfText(pdf);
            QVERIFY(!text.isEmpty());
            const QSet<QChar> read(text.cbegin(), text.cend());
            const ReportTable table = layoutVouchers(vouchers, settings, company, 2200);
            QStringList missing;
            for (QChar c : printedCharacters(table))
                if (!read.contains(c)) missing << QString(c);
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
            for (QChar c : read)
                QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QStringLiteral("radical %1").arg(c)));
        }
    }

    void printWindowRunsOverTheConditions() {
        AccountSetFixture f;
        RecordingPrintService printer;
        f.ctx().printService = &printer;
        seedVoucher(f.db());
        insertVoucher(f.db(), 13, QDate(2024, 3, 6), {{QStringLiteral("另一张"), QStringLiteral("1002"), 5, 0}});
        insertVoucher(f.db(), 1, QDate(2024, 4, 1), {{QStringLiteral("四月"), QStringLiteral("1002"), 5, 0}});

        VoucherPrintWindow w(f.ctx());
        w.show();
        QCOMPARE(w.offeredFields().first(), QStringLiteral("期间"));
        QVERIFY(w.offeredFields().contains(QStringLiteral("凭证摘要")));

        // No conditions: nothing is printed, and the user is told.
        QTest::mouseClick(button(w, QStringLiteral("打印按钮")), Qt::LeftButton);
        QVERIFY(printer.calls().isEmpty());
        QVERIFY(f.messages().lastText().contains(QStringLiteral("没有条件")));

        auto* field = w.findChild<QComboBox*>(QStringLiteral("字段名组合框"));
        auto* op = w.findChild<QComboBox*>(QStringLiteral("比较符组合框"));
        auto* value = w.findChild<QLineEdit*>(QStringLiteral("字段值编辑框"));
        field->setCurrentText(QStringLiteral("期间"));
        op->setCurrentText(QStringLiteral("="));
        value->setFocus();
        QTest::keyClick(value, Qt::Key_3);
        QTest::mouseClick(button(w, QStringLiteral("添加条件按钮")), Qt::LeftButton);
        auto* list = w.findChild<QListWidget*>(QStringLiteral("列表框1"));
        QCOMPARE(list->count(), 1);

        QTest::mouseClick(button(w, QStringLiteral("打印按钮")), Qt::LeftButton);
        QCOMPARE(printer.calls().size(), 1);
        const PrintDocument& doc = printer.calls().first().document;
        QCOMPARE(printer.calls().first().kind, QStringLiteral("preview"));
        QCOMPARE(doc.pageCount, 2); // the two March vouchers in one document
        QCOMPARE(list->count(), 0);  // a run uses its conditions up

        // A condition nothing matches: told, nothing previewed.
        field->setCurrentText(QStringLiteral("凭证摘要"));
        op->setCurrentText(QStringLiteral("="));
        value->setText(QStringLiteral("没有这样的摘要"));
        QTest::mouseClick(button(w, QStringLiteral("添加条件按钮")), Qt::LeftButton);
        QTest::mouseClick(button(w, QStringLiteral("打印按钮")), Qt::LeftButton);
        QCOMPARE(printer.calls().size(), 1);
        QVERIFY(f.messages().lastText().contains(QStringLiteral("没有符合条件的凭证")));

        QString shownLoaded;
        f.navigator().onNextOpen([&shownLoaded](QDialog& d) {
            if (auto* e = d.findChild<QLineEdit*>(QStringLiteral("记录行数编辑框"))) shownLoaded = e->text();
            return 0;
        });
        QTest::mouseClick(button(w, QStringLiteral("打印设置按钮")), Qt::LeftButton);
        QCOMPARE(f.navigator().openedNames(), QStringList{QStringLiteral("打印设置")});
        QCOMPARE(shownLoaded, QStringLiteral("5"));
    }

    void settingsWindowChecksBeforeStoring() {
        AccountSetFixture f;
        PrintSettingsWindow w(f.ctx());
        w.show();
        // The paper is picked by name; the stored code selects it.
        QCOMPARE(w.paper()->objectName(), QStringLiteral("纸张类型组合框"));
        QCOMPARE(w.paper()->currentData().toInt(), 1091);
        QCOMPARE(w.paper()->currentText(), QStringLiteral("凭证纸 235×105毫米"));
        QVERIFY(!w.ruledAmounts()->isChecked());

        // An emptied box is refused with its label, and nothing is stored.
        w.edit(2)->setFocus();
        w.edit(2)->selectAll();
        QTest::keyClick(w.edit(2), Qt::Key_Delete);
        w.edit(0)->setText(QStringLiteral("70"));
        QTest::mouseClick(button(w, QStringLiteral("保存设置按钮")), Qt::LeftButton);
        QCOMPARE(f.messages().lastText(), QStringLiteral("请输入单位名称行高。"));
        QCOMPARE(loadPrintSettings(f.db()).lineRowHeight, 85);

        // Defaults go into the boxes only; closing then leaves the stored row as it was.
        QTest::mouseClick(button(w, QStringLiteral("默认设置按钮")), Qt::LeftButton);
        QCOMPARE(w.edit(2)->text(), QStringLiteral("60"));
        QCOMPARE(w.edit(0)->text(), QStringLiteral("85"));

        if (qEnvironmentVariableIsSet("TAVRIN_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("TAVRIN_SCREENSHOTS") + QStringLiteral("/打印设置.png"));
        // Seven lines do not fit on 105 mm paper: refused with the heights, nothing stored.
        w.edit(10)->setText(QStringLiteral(" 7 "));
        QTest::mouseClick(button(w, QStringLiteral("保存设置按钮")), Qt::LeftButton);
        QVERIFY(f.messages().lastText().startsWith(QStringLiteral("一张凭证（记录行数7）高113.5毫米")));
        QCOMPARE(loadPrintSettings(f.db()).linesPerPage, 5);
        // On the continuous voucher paper (picked with the keyboard) they do, with 金额线.
        w.paper()->setFocus();
        while (w.paper()->currentData().toInt() != 1092) {
            const int before = w.paper()->currentIndex();
            QTest::keyClick(w.paper(), before < w.paper()->findData(1092) ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY(w.paper()->currentIndex() != before);
        }
        w.ruledAmounts()->setFocus();
        QTest::keyClick(w.ruledAmounts(), Qt::Key_Space);
        QTest::mouseClick(button(w, QStringLiteral("保存设置按钮")), Qt::LeftButton);
        QCOMPARE(f.messages().last()->text, QStringLiteral("保存设置成功"));
        QCOMPARE(f.messages().last()->title, QStringLiteral("^_^"));
        QCOMPARE(f.messages().last()->icon, Messages::Icon::Information);
        QCOMPARE(w.edit(10)->text(), QStringLiteral("7")); // read back, blanks gone
        QCOMPARE(loadPrintSettings(f.db()).linesPerPage, 7);
        QCOMPARE(loadPrintSettings(f.db()).paperCode, 1092);
        QVERIFY(loadPrintSettings(f.db()).ruledAmounts);

        // A stored code this program does not know is shown by its number and named in a warning.
        f.db().execute(QStringLiteral("update 打印设置 set 纸张类型=4711"));
        w.load();
        QCOMPARE(w.paper()->currentText(), QStringLiteral("未知纸张（代码4711）"));
        auto* warning = w.findChild<QLabel*>(QStringLiteral("纸张提示标签"));
        QVERIFY(warning->isVisible());
        QVERIFY(warning->text().contains(QStringLiteral("4711")));
        QTest::mouseClick(button(w, QStringLiteral("保存设置按钮")), Qt::LeftButton);
        QCOMPARE(f.messages().lastText(), QStringLiteral("纸张类型4711不是本程序认识的纸张，请选择纸张。"));
        w.paper()->setCurrentIndex(w.paper()->findData(1094));
        QVERIFY(!warning->isVisible());
    }

    void voucherPrintFromTheVoucherWindowsNumber() {
        AccountSetFixture f;
        RecordingPrintService printer;
        f.ctx().printService = &printer;
        seedVoucher(f.db());
        printVoucher(f.ctx(), nullptr, 12, 3);
        QCOMPARE(printer.calls().size(), 1);
        QCOMPARE(printer.calls().first().document.pageCount, 1);
        printVoucher(f.ctx(), nullptr, 12, 4);
        QCOMPARE(printer.calls().size(), 1);
        QVERIFY(f.messages().lastText().contains(QStringLiteral("请先保存凭证")));
        // An unknown stored paper is named before the preview, which then shows A4.
        f.db().execute(QStringLiteral("update 打印设置 set 纸张类型=4711"));
        printVoucher(f.ctx(), nullptr, 12, 3);
        QCOMPARE(f.messages().last()->icon, Messages::Icon::Warning);
        QVERIFY(f.messages().lastText().contains(QStringLiteral("纸张类型4711不是本程序认识的纸张")));
        QCOMPARE(printer.calls().size(), 2);
        QCOMPARE(printer.calls().last().document.paperMillimetres, QSizeF(210, 297));
    }

    // The paper must show what the screen shows: with edits not yet saved, 打印 asks to save first;
    // declined, nothing is printed; accepted, the voucher is saved and the saved voucher printed.
    void printFromTheVoucherWindowSavesFirst() {
        AccountSetFixture f;
        RecordingPrintService printer;
        f.ctx().printService = &printer;
        QVERIFY(balancedVoucher(1, QDate(2024, 1, 5), 2).save(f.db()).ok);
        VoucherWindow w(f.ctx());
        w.show();
        w.goFirst();
        QCOMPARE(w.loadedVoucherNumber(), 1);
        w.lineView()->setCurrentCell(1, LineSummary);
        w.lineGrid().setData(w.lineGrid().index(1, LineSummary), QStringLiteral("改过的摘要"), Qt::EditRole);

        f.messages().answerNext(false);
        w.dispatch(QStringLiteral("打印"));
        QVERIFY(f.messages().lastText().contains(QStringLiteral("打印前须先保存")));
        QVERIFY(printer.calls().isEmpty());

        f.messages().answerNext(true);
        w.dispatch(QStringLiteral("打印"));
        QCOMPARE(printer.calls().size(), 1);
        QCOMPARE(f.db().scalar("select count(*) from 凭证 where 凭证摘要='改过的摘要'").toInt(), 1);
        // Saved now: the next 打印 prints at once.
        const int asked = int(f.messages().shown().size());
        w.dispatch(QStringLiteral("打印"));
        QCOMPARE(printer.calls().size(), 2);
        QCOMPARE(int(f.messages().shown().size()), asked);
        f.ctx().printService = nullptr;
    }

    void mainWindowOffersThePrintRun() {
        TaskRegistry tasks;
        registerAllTasks(tasks);
        QVERIFY(tasks.has(QStringLiteral("凭证打印")));
        AccountSetFixture f;
        (*tasks.find(QStringLiteral("凭证打印")))(f.ctx(), nullptr);
        QCOMPARE(f.navigator().openedNames(), QStringList{QStringLiteral("凭证打印")});
    }
};

QTEST_MAIN(VoucherPrintTest)
#include "VoucherPrintTest.moc"
