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
#include <QComboBox>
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

// The CJK faces share one glyph between an ideograph and its look-alike radical (月 and ⽉, 民 and ⺠), and
// the text layer Qt writes names the radical. Compatibility normalisation maps the Kangxi radicals back;
// the few supplement radicals of the form's texts are mapped here.
QString ideographs(const QString& text) {
    QString s = text.normalized(QString::NormalizationForm_KC);
    static const QList<QPair<QChar, QChar>> supplement = {{QChar(0x2EA0), QChar(0x6C11)}, {QChar(0x2EC6), QChar(0x89D2)},
                                                          {QChar(0x2ED3), QChar(0x957F)}, {QChar(0x2EC5), QChar(0x89C1)}};
    for (const auto& [radical, ideograph] : supplement)
        s.replace(radical, ideograph);
    return s;
}

void seedVoucher(Database& db) {
    db.execute(QStringLiteral("update 科目 set 凭证显示='主项目名称' where 科目编码='1001'"));
    db.execute(QStringLiteral("insert into 项目 (项目编码,项目名称) values ('01','总部')"));
    insertVoucher(db, 12, QDate(2024, 3, 5),
                  {{QStringLiteral("提取备用金"), QStringLiteral("1001"), 1200000.5, 0, QStringLiteral("01")},
                   {QStringLiteral("提取备用金"), QStringLiteral("1002"), 0, 1200000.5}},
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
        const QVector<PrintVoucher> vouchers = loadPrintVoucher(f.db(), 12, 3);
        const PrintDocument doc = voucherDocument(vouchers, loadPrintSettings(f.db()), QStringLiteral("测试公司"));
        QCOMPARE(doc.pageCount, 1);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("voucher.pdf"));
        QString error;
        QtPrintService service;
        QVERIFY2(service.writePdf(doc, pdf, &error), qPrintable(error));

        QProcess p;
        p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = withoutBlanks(ideographs(QString::fromUtf8(p.readAllStandardOutput())));
        for (const QString& expected :
             {QStringLiteral("记账凭证"), QStringLiteral("测试公司"), QStringLiteral("2024年3月5日"),
              QStringLiteral("附单据2张"), QStringLiteral("凭证号:121/1"), QStringLiteral("摘要"),
              QStringLiteral("提取备用金"), QStringLiteral("库存现金-总部"), QStringLiteral("银行存款"),
              QStringLiteral("1200000.50"), QStringLiteral("人民币(大写):壹佰贰拾万元伍角"), QStringLiteral("审核:"),
              QStringLiteral("记账:超级管理员"), QStringLiteral("制单:超级管理员")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in ") + text));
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
        QCOMPARE(w.edit(11)->text(), QStringLiteral("1091"));
        QCOMPARE(w.edit(11)->objectName(), QStringLiteral("纸张类型编辑框"));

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

        w.edit(10)->setText(QStringLiteral(" 7 "));
        QTest::mouseClick(button(w, QStringLiteral("保存设置按钮")), Qt::LeftButton);
        QCOMPARE(f.messages().last()->text, QStringLiteral("保存设置成功"));
        QCOMPARE(f.messages().last()->title, QStringLiteral("^_^"));
        QCOMPARE(f.messages().last()->icon, Messages::Icon::Information);
        QCOMPARE(w.edit(10)->text(), QStringLiteral("7")); // read back, blanks gone
        QCOMPARE(loadPrintSettings(f.db()).linesPerPage, 7);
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
