// Choosing the account of a voucher line by keys: a name two accounts share, a parent code and pinyin
// initials open the pick list on the leaf accounts that fit, each shown with its code and full path.
#include "platform/GridView.h"
#include "support/Fixture.h"
#include "vouchers/VoucherBook.h"
#include "vouchers/VoucherWindow.h"
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
void press(int key) {
    QWidget* target = QApplication::focusWidget();
    if (!target) qFatal("nothing has the focus");
    QTest::keyClick(target, Qt::Key(key));
}
void typeKeys(const char* text) {
    for (const char* c = text; *c; ++c)
        QTest::keyClick(QApplication::focusWidget(), *c);
}
void commitText(const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(QApplication::focusWidget(), &e);
}
QStringList listed(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + QLatin1Char(' ') + list->topLevelItem(i)->text(1);
    return out;
}
} // namespace

class AccountEntryTest : public QObject {
    Q_OBJECT
private slots:
    void accountTextNeverPicksOneOfSeveralAlone_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        const QStringList both = {QStringLiteral("221102 应付职工薪酬-社会保险费"), QStringLiteral("560202 管理费用-社会保险费")};
        // 社会保险费 used to take 221102, the first of the two, without a list.
        QTest::newRow("shared name") << QStringLiteral("社会保险费") << both;
        QTest::newRow("initials") << QStringLiteral("shbx") << both;
        // 1122 used to be stored on the parent itself.
        QTest::newRow("parent code") << QStringLiteral("1122")
                                     << QStringList{QStringLiteral("112201 应收账款-宏达"), QStringLiteral("112202 应收账款-天成")};
        QTest::newRow("bank by initials") << QStringLiteral("yhck") << QStringList{QStringLiteral("1002 银行存款")};
    }
    void accountTextNeverPicksOneOfSeveralAlone() {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        AccountSetFixture f;
        f.db().execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values "
                                      "('221102','社会保险费','负债'),('560202','社会保险费','损益'),"
                                      "('112201','宏达','资产'),('112202','天成','资产')"));
        VoucherWindow w(f.ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        press(Qt::Key_Return); // 摘要 -> 会计科目
        if (typed.at(0).unicode() < 128)
            typeKeys(typed.toLatin1().constData());
        else
            commitText(typed);
        press(Qt::Key_Return);
        auto* list = w.findChild<QTreeWidget*>(QStringLiteral("查询超级列表框"));
        QVERIFY(list->isVisible());
        QCOMPARE(QApplication::focusWidget(), w.findChild<QLineEdit*>(QStringLiteral("查询编辑框")));
        QCOMPARE(listed(list), offered);
        QVERIFY(w.auxiliaryGrid().text(1, AuxAccountCode).isEmpty());

        // The last one offered is taken by keys: down into the list, to its end, Enter.
        press(Qt::Key_Down);
        press(Qt::Key_End);
        press(Qt::Key_Return);
        QVERIFY(!list->isVisible());
        QCOMPARE(w.auxiliaryGrid().text(1, AuxAccountCode), offered.last().section(QLatin1Char(' '), 0, 0));
    }
};

QTEST_MAIN(AccountEntryTest)
#include "AccountEntryTest.moc"
