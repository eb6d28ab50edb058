// The lookup popup: what each kind lists, and what a pick writes into the caller.
#include "masterdata/LookupPopup.h"
#include "support/Fixture.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// Clears the accounts and cash-flow items, then inserts each table out of code order (2201 before
// 1001, A2 before A1), so every expected list that comes back sorted shows the lookup orders by
// code rather than by insertion.
void seed(Database& db) {
    db.execute(QStringLiteral("delete from 科目"));
    db.execute(QStringLiteral("delete from 流量")); // the template's own cash-flow items
    // The names are chosen so "10" matches 1001 by code but 2201 and 6001 only by name, and "_"
    // appears in just one name, 收入_10.
    db.execute(
        QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别) values ('2201','应付10号','负债'),"
                       "('1001','现金','资产'),('1122','应收','资产'),('6001','收入_10','收入')"));
    db.execute(QStringLiteral("insert into 资产 (资产编码,资产名称) values ('A2','车床'),('A1','轿车')"));
    db.execute(QStringLiteral("insert into 流量 (流量编码,流量名称) values ('02','购买'),('01','销售商品')"));
    db.execute(QStringLiteral("insert into 项目 (项目编码,项目名称) values ('P2','二号楼'),('P1','一号楼')"));
}
// Keeps the order of the picks, so a comparison checks ordering as well as membership.
QStringList codes(const QVector<LookupPick>& rows) {
    QStringList out;
    for (const LookupPick& p : rows)
        out << p.code;
    return out;
}
// Reads column 0 of the popup's tree, where the code is shown; the tree must exist, since
// findChild yields null otherwise.
QStringList listCodes(QDialog& d) {
    auto* list = d.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}
} // namespace

class TestLookupPopup : public QObject {
    Q_OBJECT
private slots:
    void kindOfField_data();
    void kindOfField();
    void rowsPerKind_data();
    void rowsPerKind();
    void typingShowAllAndClearing();
    void enterWritesPickIntoCaller();
    void enterWithoutSelectionChangesNothing();
    void downThenEnterPicksFirstRow();
};

// A field name maps to kinds 1 to 5; any field outside the table, such as 凭证摘要, gives 0.
void TestLookupPopup::kindOfField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("kind");
    QTest::newRow("资产编码") << "资产编码" << 1;
    QTest::newRow("流量编码") << "流量编码" << 2;
    QTest::newRow("主项目编码") << "主项目编码" << 3;
    QTest::newRow("次项目编码") << "次项目编码" << 4;
    QTest::newRow("科目编码") << "科目编码" << 5;
    QTest::newRow("凭证摘要") << "凭证摘要" << 0;
}

void TestLookupPopup::kindOfField() {
    QFETCH(QString, field);
    QFETCH(int, kind);
    QCOMPARE(lookupKindForField(field), kind);
}

void TestLookupPopup::rowsPerKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("expected");
    // "车" occurs in both asset names, 车床 and 轿车, so both come back, A1 first.
    QTest::newRow("assets by name") << 1 << "车" << false << QStringList{"A1", "A2"};
    QTest::newRow("assets all") << 1 << "" << true << QStringList{"A1", "A2"};
    QTest::newRow("cash flow by code") << 2 << "01" << false << QStringList{"01"};
    QTest::newRow("primary projects") << 3 << "楼" << false << QStringList{"P1", "P2"};
    QTest::newRow("secondary projects") << 4 << "一" << false << QStringList{"P1"};
    // 1001 matches by code, 2201 and 6001 by name; 1122 has "10" in neither, so it is left out.
    QTest::newRow("accounts code or name") << 5 << "10" << false << QStringList{"1001", "2201", "6001"};
    QTest::newRow("underscore is a character") << 5 << "_" << false << QStringList{"6001"};
    // A quote is searched as an ordinary character; no seeded code or name contains one, so the
    // list is empty.
    QTest::newRow("quote is a character") << 5 << "'" << false << QStringList{};
    // With show-all off, empty text lists nothing; the next row shows that show-all lists the
    // whole table whatever the text.
    QTest::newRow("empty text lists nothing") << 5 << "" << false << QStringList{};
    QTest::newRow("accounts all") << 5 << "" << true << QStringList{"1001", "1122", "2201", "6001"};
    // A kind with no table behind it lists nothing, even with show-all on.
    QTest::newRow("unknown kind") << 9 << "1" << true << QStringList{};
}

void TestLookupPopup::rowsPerKind() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, all);
    QFETCH(QStringList, expected);
    AccountSetFixture f;
    seed(f.db());
    // Each data row builds a fresh fixture and seeds it again, so the inserts never pile up.
    QCOMPARE(codes(lookupRows(f.db(), kind, text, all)), expected);
}

void TestLookupPopup::typingShowAllAndClearing() {
    AccountSetFixture f;
    seed(f.db());
    // Checked after the popup closes: a failed check inside the driver could not stop it.
    QVector<QStringList> seen;
    bool untickedByTyping = false;
    // The driver runs while the popup is open and records the list after each step: "10" gives
    // three codes, clearing gives none, ticking show-all gives all four, and typing "应" gives 1122
    // (应收) and 2201 (应付10号).
    f.navigator().onNextOpen([&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("模糊查询编辑框"));
        auto* all = d.findChild<QCheckBox*>(QStringLiteral("选择框1"));
        edit->setText(QStringLiteral("10"));
        seen << listCodes(d);
        edit->clear();
        seen << listCodes(d);
        all->click();
        seen << listCodes(d);
        edit->setText(QStringLiteral("应"));
        // Typing clears the show-all tick, so the fourth list is filtered again rather than
        // complete.
        untickedByTyping = !all->isChecked();
        seen << listCodes(d);
        d.findChild<QPushButton*>(QStringLiteral("关闭按钮"))->click();
        return d.result();
    });
    QLineEdit target;
    target.setText(QStringLiteral("keep"));
    // Closing without a pick makes lookUpInto return false and leaves the target's text as it was.
    QVERIFY(!lookUpInto(f.ctx(), LookupKind::Accounts, &target));
    QCOMPARE(target.text(), QStringLiteral("keep"));
    // The login remembers the kind just used even when nothing was picked.
    QCOMPARE(f.login().lookupKind, LookupKind::Accounts);
    QCOMPARE(f.navigator().openedNames(), QStringList{QStringLiteral("模糊查询")});
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen[0], (QStringList{"1001", "2201", "6001"}));
    QVERIFY(seen[1].isEmpty());
    QCOMPARE(seen[2], (QStringList{"1001", "1122", "2201", "6001"}));
    QVERIFY(untickedByTyping);
    QCOMPARE(seen[3], (QStringList{"1122", "2201"}));
}

void TestLookupPopup::enterWritesPickIntoCaller() {
    AccountSetFixture f;
    seed(f.db());
    // Returns a driver that types "1", makes the given row current and presses Return in the list;
    // for accounts the sorted matches are 1001, 1122, 2201 and 6001.
    auto pickRow = [](int row) {
        return [row](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("模糊查询编辑框"))->setText(QStringLiteral("1"));
            auto* list = d.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
            list->setCurrentItem(list->topLevelItem(row));
            QTest::keyClick(list, Qt::Key_Return);
            return d.result();
        };
    };
    // A code field that takes the code only (科目余额表's 科目编辑框).
    f.navigator().onNextOpen(pickRow(1));
    QLineEdit code;
    // Row 1 of those matches is 1122, and only the code is written because no label is passed.
    QVERIFY(lookUpInto(f.ctx(), LookupKind::Accounts, &code));
    QCOMPARE(code.text(), QStringLiteral("1122"));

    // The voucher's cash-flow field: code into the edit box, name into its label.
    f.navigator().onNextOpen(pickRow(0));
    QLabel name;
    // With a label the name goes into it; the same edit is reused and its 1122 is overwritten by
    // 01, the only item matching "1".
    QVERIFY(lookUpInto(f.ctx(), LookupKind::CashFlowItems, &code, &name));
    QCOMPARE(code.text(), QStringLiteral("01"));
    QCOMPARE(name.text(), QStringLiteral("销售商品"));
    // The remembered kind follows the latest lookup, replacing Accounts.
    QCOMPARE(f.login().lookupKind, LookupKind::CashFlowItems);
}

void TestLookupPopup::enterWithoutSelectionChangesNothing() {
    AccountSetFixture f;
    seed(f.db());
    bool stillOpen = false;
    f.navigator().onNextOpen([&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("模糊查询编辑框"))->setText(QStringLiteral("10"));
        // No row is current yet, so Return accepts nothing and the popup stays open.
        QTest::keyClick(d.findChild<QTreeWidget*>(QStringLiteral("超级列表框1")), Qt::Key_Return);
        stillOpen = d.result() != QDialog::Accepted;
        return d.result();
    });
    QLineEdit code;
    code.setText(QStringLiteral("1001"));
    QVERIFY(!lookUpInto(f.ctx(), LookupKind::Accounts, &code));
    QVERIFY(stillOpen);
    QCOMPARE(code.text(), QStringLiteral("1001"));
}

// Down from the search box used to leave the first row current but unselected, so Enter picked nothing.
void TestLookupPopup::downThenEnterPicksFirstRow() {
    AccountSetFixture f;
    seed(f.db());
    f.navigator().onNextOpen([&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("模糊查询编辑框"));
        edit->setText(QStringLiteral("10"));
        // Down from the search box must select the first row as well as make it current, so that
        // Return in the list picks 1001.
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(d.findChild<QTreeWidget*>(QStringLiteral("超级列表框1")), Qt::Key_Return);
        return d.result();
    });
    QLineEdit code;
    QVERIFY(lookUpInto(f.ctx(), LookupKind::Accounts, &code));
    QCOMPARE(code.text(), QStringLiteral("1001"));
}

QTEST_MAIN(TestLookupPopup)
#include "tst_LookupPopup.moc"
