// Users and rights: what may be granted, adding, and who may delete whom.
#include "masterdata/Users.h"
#include "masterdata/UsersWindow.h"
#include "platform/DropDownList.h"
#include "store/PasswordHash.h"
#include "support/Fixture.h"
#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// Writes a user straight into 用户 with SQL, so none of addUser's checks run. The 密码 column gets an
// empty text rather than a hash. The tests use it to set up users of a given right.
void addRow(Database& db, const QString& number, const QString& name, const QString& right) {
    db.execute(QStringLiteral("insert into 用户 (编号,用户,密码,权限) values (?,?,'',?)"),
               {number, name, right});
}
// Collects one column's text over the top-level rows in display order, so a whole column can be
// checked with one QCOMPARE.
QStringList listColumn(QTreeWidget* list, int column) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}
// Makes current the row whose column 0 equals the number. If no row matches, the current item
// stays as it was. With duplicate numbers the last match wins.
void selectNumber(QTreeWidget* list, const QString& number) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == number) list->setCurrentItem(list->topLevelItem(i));
}
// Counts every row of 用户; a refused add or delete must leave this count unchanged.
int users(Database& db) {
    return db.scalar(QStringLiteral("select count(*) from 用户")).toInt();
}
} // namespace

// Each slot except passwordChanges builds its own AccountSetFixture, so changes to the table do
// not carry from one slot to the next.
class TestUsers : public QObject {
    Q_OBJECT
private slots:
    void rightsOfferedUpToOwn_data();
    void rightsOfferedUpToOwn();
    void comboOffersRightsOfStoredUserNumber();
    void nextNumberKeepsLeadingZeros();
    void addWithoutPasswordStoresHashAndShowsStars();
    void duplicateNumberRefusedAndInputsKept();
    void addRefusesIncompleteInputOrHigherRight();
    void deleteRules();
    void secondUserOfSameNameRefused();
    void passwordChanges_data();
    void passwordChanges();
    void passwordDialogsFromTheWindow();
    void typedUserAsksBeforeClosing();

private:
    // One account set for the rows of passwordChanges (a fresh set per row costs seconds); each row puts
    // the two users back as they were.
    std::unique_ptr<AccountSetFixture> m_passwords;
};

// The rows describe a ladder 制单, 记账, 审核. Each own right expects every right up to and including
// itself, in that ascending order. A right off the ladder, like 管理员, or an empty one is offered
// nothing.
void TestUsers::rightsOfferedUpToOwn_data() {
    QTest::addColumn<QString>("own");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("审核") << "审核" << QStringList{"制单", "记账", "审核"};
    QTest::newRow("记账") << "记账" << QStringList{"制单", "记账"};
    QTest::newRow("制单") << "制单" << QStringList{"制单"};
    QTest::newRow("other") << "管理员" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestUsers::rightsOfferedUpToOwn() {
    QFETCH(QString, own);
    QFETCH(QStringList, offered);
    QCOMPARE(rightsOffered(own), offered);
}

// The right comes from the table by number: a context that claims more than the stored row gets no more.
void TestUsers::comboOffersRightsOfStoredUserNumber() {
    AccountSetFixture f;
    addRow(f.db(), QStringLiteral("002"), QStringLiteral("张三"), QStringLiteral("记账"));
    // The context now claims 审核 while the stored row of 002 says 记账. Three offered rights would
    // mean the combo took the right from the context.
    f.actAs(QStringLiteral("002"), QStringLiteral("张三"), QStringLiteral("审核"));
    UsersWindow w(f.ctx());
    auto* combo = w.findChild<DropDownList*>(QStringLiteral("权限组合框"));
    combo->refill();
    combo->refill(); // refilled, not appended to
    // Two items show both points: the right is the stored 记账, and the second refill replaced the
    // first list instead of adding to it.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("制单"));
    QCOMPARE(combo->itemText(1), QStringLiteral("记账"));
}

void TestUsers::nextNumberKeepsLeadingZeros() {
    AccountSetFixture f;
    // The fixture holds only user 001, so the next number is 002.
    QCOMPARE(nextUserNumber(f.db()), QStringLiteral("002"));
    addRow(f.db(), QStringLiteral("9"), QStringLiteral("a"), QStringLiteral("制单"));
    addRow(f.db(), QStringLiteral("x7"), QStringLiteral("b"), QStringLiteral("制单"));
    // Worked case: the numbers are 001, 9 and x7. The expected 010 is one more than 9, padded to
    // three digits, so x7 does not raise the result.
    QCOMPARE(nextUserNumber(f.db()), QStringLiteral("010"));
    f.db().execute(QStringLiteral("delete from 用户"));
    // With no users left the result is a bare 1, without leading zeros.
    QCOMPARE(nextUserNumber(f.db()), QStringLiteral("1"));
}

void TestUsers::addWithoutPasswordStoresHashAndShowsStars() {
    AccountSetFixture f;
    UsersWindow w(f.ctx());
    auto* number = w.findChild<QLineEdit*>(QStringLiteral("编号编辑框"));
    // The window opens with the next free number already filled in.
    QCOMPARE(number->text(), QStringLiteral("002"));
    w.findChild<QLineEdit*>(QStringLiteral("用户编辑框"))->setText(QStringLiteral(" 李四 "));
    auto* combo = w.findChild<DropDownList*>(QStringLiteral("权限组合框"));
    combo->refill();
    combo->setCurrentText(QStringLiteral("记账"));
    // The add succeeds without any message, and the number field is emptied afterwards.
    w.add();
    QVERIFY(f.messages().shown().isEmpty());
    QVERIFY(number->text().isEmpty());
    auto* list = w.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
    // The name typed as " 李四 " is listed and stored trimmed. The password column shows **** for
    // every user, whatever is stored.
    QCOMPARE(listColumn(list, 0), (QStringList{"001", "002"}));
    QCOMPARE(listColumn(list, 1), (QStringList{"超级管理员", "李四"}));
    QCOMPARE(listColumn(list, 2), (QStringList{"****", "****"}));
    const auto row = f.db().query(QStringLiteral("select 用户, 密码, 权限 from 用户 where 编号='002'"));
    QCOMPARE(row.size(), 1);
    QCOMPARE(row[0].text(0), QStringLiteral("李四"));
    QCOMPARE(row[0].text(2), QStringLiteral("记账"));
    QVERIFY(!row[0].text(1).isEmpty()); // stored as a hash, never as typed
    // An empty password is hashed like any other, so the stored hash verifies the empty string.
    QVERIFY(PasswordHash::verify(QString(), row[0].text(1)));

    // A typed password is checked against its hash, never stored in clear.
    QCOMPARE(addUser(f.db(),
                     {QStringLiteral("003"), QStringLiteral("王五"), QStringLiteral(" s3cret "),
                      QStringLiteral("制单")},
                     QStringLiteral("001"))
                 .ok,
             true);
    const QString stored = f.db().scalar(QStringLiteral("select 密码 from 用户 where 编号='003'")).toString();
    QVERIFY(!stored.contains(QStringLiteral("s3cret")));
    // The password was given as " s3cret ", yet the hash verifies "s3cret", so surrounding spaces
    // are dropped before hashing.
    QVERIFY(PasswordHash::verify(QStringLiteral("s3cret"), stored));
}

void TestUsers::duplicateNumberRefusedAndInputsKept() {
    AccountSetFixture f;
    UsersWindow w(f.ctx());
    auto* number = w.findChild<QLineEdit*>(QStringLiteral("编号编辑框"));
    auto* name = w.findChild<QLineEdit*>(QStringLiteral("用户编辑框"));
    // The trailing space must not hide the clash: "001 " is refused because 001 already exists, so
    // the number is compared trimmed.
    number->setText(QStringLiteral("001 "));
    name->setText(QStringLiteral("重复"));
    auto* combo = w.findChild<DropDownList*>(QStringLiteral("权限组合框"));
    combo->refill();
    w.add();
    QCOMPARE(f.messages().lastText(), QStringLiteral("编号重复,保存失败"));
    QCOMPARE(f.messages().last()->title, QStringLiteral("错误"));
    // On refusal both inputs keep exactly what was typed, trailing space included.
    QCOMPARE(number->text(), QStringLiteral("001 "));
    QCOMPARE(name->text(), QStringLiteral("重复"));
    QCOMPARE(users(f.db()), 1);
}

void TestUsers::addRefusesIncompleteInputOrHigherRight() {
    AccountSetFixture f;
    // A name of only spaces counts as missing, just like an empty number or an absent right. All
    // three cases give the same text.
    const std::pair<NewUser, const char*> cases[] = {
        {{QStringLiteral("002"), QStringLiteral("  "), QString(), QStringLiteral("制单")},
         "未添全，保存失败"},
        {{QStringLiteral(""), QStringLiteral("a"), QString(), QStringLiteral("制单")}, "未添全，保存失败"},
        {{QStringLiteral("002"), QStringLiteral("a"), QString(), QString()}, "未添全，保存失败"},
    };
    for (const auto& [user, text] : cases)
        QCOMPARE(addUser(f.db(), user, QStringLiteral("001")).text, QString::fromUtf8(text));
    addRow(f.db(), QStringLiteral("005"), QStringLiteral("制单员"), QStringLiteral("制单"));
    // The third argument is the acting user's number. 005 holds only 制单 and may not create a user
    // with the higher 记账.
    QCOMPARE(addUser(f.db(), {QStringLiteral("006"), QStringLiteral("b"), QString(), QStringLiteral("记账")},
                     QStringLiteral("005"))
                 .text,
             QStringLiteral("权限不够"));
    // Only 001 and 005 remain; none of the refused users was stored.
    QCOMPARE(users(f.db()), 2);
}

void TestUsers::deleteRules() {
    AccountSetFixture f;
    addRow(f.db(), QStringLiteral("002"), QStringLiteral("记账员"), QStringLiteral("记账"));
    // Same name as the administrator, lesser right: the right is found by number, not by name.
    addRow(f.db(), QStringLiteral("003"), QStringLiteral("超级管理员"), QStringLiteral("制单"));
    UsersWindow w(f.ctx());
    auto* list = w.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));

    // Nothing selected: nothing deleted, nothing said.
    w.deleteSelected();
    QCOMPARE(users(f.db()), 3);
    QVERIFY(f.messages().shown().isEmpty());

    // The only auditor cannot delete himself.
    selectNumber(list, QStringLiteral("001"));
    w.deleteSelected();
    QCOMPARE(users(f.db()), 3);
    // Deleting the last 审核 user is refused with a 系统消息 and no row goes.
    QCOMPARE(f.messages().last()->title, QStringLiteral("系统消息"));

    for (const char* number : {"002", "003"}) {
        // The context claims 审核 and the administrator's name. The right is still looked up by the
        // acting number, so 002 (记账) and 003 (制单) are both refused.
        f.actAs(QString::fromUtf8(number), QStringLiteral("超级管理员"), QStringLiteral("审核"));
        // Clearing first lets texts() prove that each attempt gives exactly one message.
        f.messages().clear();
        selectNumber(list, QStringLiteral("002"));
        w.deleteSelected();
        QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("权限不够")});
        QCOMPARE(f.messages().last()->title, QStringLiteral("注意"));
        QCOMPARE(users(f.db()), 3);
    }

    f.actAs(QStringLiteral("001"), QStringLiteral("超级管理员"), QStringLiteral("审核"));
    f.messages().clear();
    selectNumber(list, QStringLiteral("002"));
    // 001 really holds 审核, so deleting 002 succeeds silently, and the list drops the row at once.
    w.deleteSelected();
    QVERIFY(f.messages().shown().isEmpty());
    QCOMPARE(listColumn(list, 0), (QStringList{"001", "003"}));

    // With a second auditor the first may go, himself included.
    addRow(f.db(), QStringLiteral("004"), QStringLiteral("审核员"), QStringLiteral("审核"));
    // 004 was written with SQL, not through the window, so the list is refilled; the check below
    // expects 004 in it.
    w.fillList();
    selectNumber(list, QStringLiteral("001"));
    // 001 may now delete himself, because 004 still holds 审核.
    w.deleteSelected();
    QCOMPARE(listColumn(list, 0), (QStringList{"003", "004"}));
}

// Such a user was stored, yet the login finds users by name: he could never log in.
void TestUsers::secondUserOfSameNameRefused() {
    AccountSetFixture f;
    // The padded name still clashes with 超级管理员, so names are compared after trimming.
    const Outcome o = addUser(
        f.db(), {QStringLiteral("002"), QStringLiteral(" 超级管理员 "), QString(), QStringLiteral("制单")},
        QStringLiteral("001"));
    QCOMPARE(o.text, QStringLiteral("用户名重复,保存失败"));
    QCOMPARE(o.title, QStringLiteral("错误"));
    QCOMPARE(users(f.db()), 1);
}

// Each row starts with 001 holding an empty password and 002 holding the hash of "old", as
// passwordChanges sets up. The new password is always n3w, and "repeated" is its second typing.
// 002 holds 记账, 001 holds 审核.
void TestUsers::passwordChanges_data() {
    QTest::addColumn<QString>("acting"); // number of the user who changes
    QTest::addColumn<QString>("target"); // number whose password changes
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");
    QTest::newRow("administrator replaces his empty password") << "001"
                                                               << "001"
                                                               << ""
                                                               << "n3w"
                                                               << "密码已修改" << true;
    QTest::newRow("wrong old password") << "002"
                                        << "002"
                                        << "x"
                                        << "n3w"
                                        << "原密码错误,密码未修改" << false;
    QTest::newRow("own, right old password") << "002"
                                             << "002"
                                             << "old"
                                             << "n3w"
                                             << "密码已修改" << true;
    QTest::newRow("new typed differently") << "002"
                                           << "002"
                                           << "old"
                                           << "n3x"
                                           << "两次输入的新密码不一致,密码未修改" << false;
    QTest::newRow("auditor sets another's") << "001"
                                            << "002"
                                            << ""
                                            << "n3w"
                                            << "密码已修改" << true;
    QTest::newRow("non-auditor sets another's") << "002"
                                                << "001"
                                                << ""
                                                << "n3w"
                                                << "权限不够" << false;
}

void TestUsers::passwordChanges() {
    QFETCH(QString, acting);
    QFETCH(QString, target);
    QFETCH(QString, oldPassword);
    QFETCH(QString, repeated);
    QFETCH(QString, message);
    QFETCH(bool, changed);
    static const QString oldHash = PasswordHash::hash(QStringLiteral("old")); // hashing is slow on purpose
    // The fixture is built on the first row and kept in the member, so later rows reuse the same
    // account set.
    if (!m_passwords) m_passwords = std::make_unique<AccountSetFixture>();
    AccountSetFixture& f = *m_passwords;
    // Each row resets the users before it runs. It drops every user but 001, empties 001's
    // password and puts 002 back with the hash of "old", so no row sees what an earlier one
    // changed.
    f.db().execute(QStringLiteral("delete from 用户 where 编号<>'001'"));
    f.db().execute(QStringLiteral("update 用户 set 密码='' where 编号='001'"));
    f.db().execute(QStringLiteral("insert into 用户 (编号,用户,密码,权限) values ('002','记账员',?,'记账')"),
                   {oldHash});
    const auto stored = [&] {
        return f.db().scalar(QStringLiteral("select 密码 from 用户 where 编号=?"), {target}).toString();
    };
    const QString before = stored();
    // Changing one's own password goes through changeOwnPassword, which checks the old one. For
    // another user, setUserPassword takes no old password. It finds the target by the value that
    // the dialect's rowOrder() expression selects, not by number.
    const Outcome o =
        acting == target
            ? changeOwnPassword(f.db(), acting, oldPassword, QStringLiteral("n3w"), repeated)
            : setUserPassword(
                  f.db(), acting,
                  f.db().scalar(QStringLiteral("select %1 from 用户 where 编号=?").arg(f.db().dialect().rowOrder()), {target})
                      .toLongLong(),
                  QStringLiteral("n3w"), repeated);
    QCOMPARE(o.text, message);
    QCOMPARE(o.ok, changed);
    // On success the stored hash verifies n3w. On refusal the stored text must equal what it was
    // before the call.
    if (changed)
        QVERIFY(PasswordHash::verify(QStringLiteral("n3w"), stored()));
    else
        QCOMPARE(stored(), before);
    // Whatever the outcome, n3w never appears in the column in clear.
    QVERIFY(!stored().contains(QStringLiteral("n3w")));
}

void TestUsers::passwordDialogsFromTheWindow() {
    AccountSetFixture f;
    addRow(f.db(), QStringLiteral("002"), QStringLiteral("记账员"), QStringLiteral("记账"));
    UsersWindow w(f.ctx());
    auto* list = w.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
    // Nothing selected: the administrator changes his own password, old one asked, typed with real keys.
    f.navigator().onNextOpen([](QDialog& d) {
        d.activateWindow();
        // Keys only reach a dialog that is active, so a dialog that never becomes active is
        // rejected. No 密码已修改 follows, and the checks below fail.
        if (!QTest::qWaitForWindowActive(&d)) return int(QDialog::Rejected);
        auto* old = d.findChild<QLineEdit*>(QStringLiteral("原密码编辑框"));
        // The old-password field must exist and hold the first focus.
        if (!old || !old->hasFocus()) return int(QDialog::Rejected);
        QTest::keyClick(old, Qt::Key_Return); // empty old password; Enter moves on
        // From here the keys go to whatever widget has focus. The Enter order is therefore under
        // test: two fields, then 确定按钮.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused->objectName() != QStringLiteral("确定按钮")) return int(QDialog::Rejected);
        QTest::keyClick(focused, Qt::Key_Return); // Enter on the focused 确定 confirms
        // The hook's return value is the dialog's result, as the keys left it.
        return d.result();
    });
    w.changePassword();
    // Exactly one dialog was opened: 修改密码.
    QCOMPARE(f.navigator().openedNames(), QStringList{QStringLiteral("修改密码")});
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("密码已修改")});
    QVERIFY(PasswordHash::verify(
        QStringLiteral("abc"),
        f.db().scalar(QStringLiteral("select 密码 from 用户 where 编号='001'")).toString()));

    // Another user selected: no old password; a user without 审核 is refused before any dialog.
    selectNumber(list, QStringLiteral("002"));
    f.navigator().onNextOpen([](QDialog& d) {
        // With another user selected, the dialog must lack the old-password field. If it has one,
        // the hook rejects and no 密码已修改 follows.
        if (d.findChild<QLineEdit*>(QStringLiteral("原密码编辑框"))) return int(QDialog::Rejected);
        d.findChild<QLineEdit*>(QStringLiteral("新密码编辑框"))->setText(QStringLiteral("k"));
        d.findChild<QLineEdit*>(QStringLiteral("确认密码编辑框"))->setText(QStringLiteral("k"));
        // Here the fields are filled directly and the confirm step is called without keys.
        static_cast<PasswordDialog&>(d).confirm();
        return d.result();
    });
    w.changePassword();
    QCOMPARE(f.messages().lastText(), QStringLiteral("密码已修改"));
    QVERIFY(PasswordHash::verify(
        QStringLiteral("k"),
        f.db().scalar(QStringLiteral("select 密码 from 用户 where 编号='002'")).toString()));

    // 002 holds 记账, so changing 001's password is refused.
    f.actAs(QStringLiteral("002"), QStringLiteral("记账员"), QStringLiteral("记账"));
    selectNumber(list, QStringLiteral("001"));
    w.changePassword();
    QCOMPARE(f.messages().lastText(), QStringLiteral("权限不够"));
    // Still two dialogs: the refusal comes before any dialog opens.
    QCOMPARE(f.navigator().openedNames().size(), 2);
}

void TestUsers::typedUserAsksBeforeClosing() {
    AccountSetFixture f;
    UsersWindow w(f.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* name = w.findChild<QLineEdit*>(QStringLiteral("用户编辑框"));
    name->setText(QStringLiteral("李四"));
    auto* combo = w.findChild<DropDownList*>(QStringLiteral("权限组合框"));
    combo->refill();
    // Queues the answer to the next save question. Cancel must keep the window shown, with the
    // typed user unsaved.
    f.messages().answerSaveNext(SaveChoice::Cancel);
    // With a name and a right entered, Escape asks the save question instead of simply closing.
    QTest::keyClick(name, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    // The question is shown with the Question icon.
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Question);
    f.messages().answerSaveNext(SaveChoice::Save);
    w.close();
    QVERIFY(!w.isVisible());
    // Saving on close stores the typed user, so 用户 holds 001 and the new one.
    QCOMPARE(users(f.db()), 2);
}

QTEST_MAIN(TestUsers)
#include "tst_Users.moc"
