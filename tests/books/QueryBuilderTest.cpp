/*
 * Tests the voucher query builder against a fresh account set per test. The free functions
 * classify voucher fields, list the operators each class allows and map a field to a lookup kind.
 * buildFragment turns a field, operator and typed value into display text plus SQL with bound
 * parameters, or into an error message, and joinFragments joins fragments with "and". The fragment
 * cases run their SQL against seeded rows to prove which vouchers match. QueryDialog tests check
 * that the offered fields follow the windows kept alive in the navigator, and that adding,
 * removing and running conditions produces the accepted filter.
 */
#include "books/QueryBuilder.h"
#include "masterdata/LookupPopup.h"
#include "books/QueryDialog.h"
#include "support/Fixture.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// Lines to match: (number, date, summary, account, debit).
void seed(Database& db) {
    // The four rows span months 1, 2, 3 and 3, and include a quote, a literal % and _, NULL
    // summary and project codes, and a zero amount, so each fragment case can prove an edge.
    db.execute("insert into 凭证 (凭证编号, 入账日期, 凭证摘要, 科目编码, 借方金额, 主项目编码) values "
               "(1, '2024-01-05', 'O''Brien 付款', '1001', 100, 'P01'), "
               "(2, '2024-02-10', '100%完成', '1002', 250.5, NULL), "
               "(3, '2024-03-15', '收_款', '100201', 1000, 'P02'), "
               "(4, '2024-03-31', NULL, '2202', 0, NULL)");
}

// An empty window standing in for another open task window, found by its name.
struct NamedWindow : QDialog {
    // Only the object name matters, because the dialog's field list depends on which named windows
    // the navigator keeps alive.
    explicit NamedWindow(const QString& name) { setObjectName(name); }
};
} // namespace

// Each slot builds its own AccountSetFixture, so no database or navigator state carries from one
// test to the next.
class QueryBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void operatorsByClass();
    void fragments_data();
    void fragments();
    void refusedValues_data();
    void refusedValues();
    void joinsWithAnd();
    void dialogOffersFieldsByOpenWindows();
    void dialogAddsRemovesAndQueries();
};

void QueryBuilderTest::operatorsByClass() {
    AccountSetFixture f;
    const auto fields = voucherQueryFields(f.db());
    QCOMPARE(fields.first().name, QStringLiteral("凭证编号"));
    // There are 17 voucher fields here, and the dialog later offers 18 because it puts 期间 in front
    // of them.
    QCOMPARE(fields.size(), 17);
    QCOMPARE(fieldClassOf(QStringLiteral("入账日期"), fields), FieldClass::Date);
    QCOMPARE(fieldClassOf(QStringLiteral("借方金额"), fields), FieldClass::Number);
    QCOMPARE(fieldClassOf(QStringLiteral("凭证编号"), fields), FieldClass::Number);
    QCOMPARE(fieldClassOf(QStringLiteral("科目编码"), fields), FieldClass::Text);
    // The period pseudo-field is classed as Text, which is why the period cases below accept 起始于
    // and 结束于.
    QCOMPARE(fieldClassOf(kPeriodField, fields), FieldClass::Text);
    QCOMPARE(operatorsFor(FieldClass::Text).size(), 9);
    QCOMPARE(operatorsFor(FieldClass::Date), (QStringList{"=", "<>", "<", ">", "<=", ">=", "包含"}));
    // Kind 0 means no lookup; 次项目编码 maps to 4, as the dialog test shows.
    QCOMPARE(lookupKindForField(QStringLiteral("主项目编码")), 3);
    QCOMPARE(lookupKindForField(QStringLiteral("科目编码")), 5);
    QCOMPARE(lookupKindForField(QStringLiteral("凭证摘要")), 0);
}

void QueryBuilderTest::fragments_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    // These are compared in ascending order, because the query orders by 凭证编号.
    QTest::addColumn<QList<int>>("numbers"); // voucher numbers the condition selects
    using L = QList<int>;
    QTest::newRow("period =") << "期间"
                              << "="
                              << "3"
                              << "month(入账日期)=3" << L{3, 4};
    QTest::newRow("period <>") << "期间"
                               << "<>"
                               << "3"
                               << "month(入账日期)<>3" << L{1, 2};
    // The list "1,3" selects vouchers 1, 3 and 4, because vouchers 3 and 4 both fall in March; a
    // range such as "1-2" is expanded to the same in-list form.
    QTest::newRow("period contains list") << "期间"
                                          << "包含"
                                          << "1,3"
                                          << "month(入账日期) in (1,3)" << L{1, 3, 4};
    QTest::newRow("period contains range") << "期间"
                                           << "包含"
                                           << "1-2"
                                           << "month(入账日期) in (1,2)" << L{1, 2};
    QTest::newRow("period starts at") << "期间"
                                      << "起始于"
                                      << "2"
                                      << "month(入账日期)>=2" << L{2, 3, 4};
    QTest::newRow("period ends at") << "期间"
                                    << "结束于"
                                    << "2"
                                    << "month(入账日期)<=2" << L{1, 2};
    QTest::newRow("text =") << "科目编码"
                            << "="
                            << "1002"
                            << "科目编码='1002'" << L{2};
    // The comparison is on strings: '100201' and '2202' sort after '1002', but '1001' does not,
    // giving 2, 3 and 4.
    QTest::newRow("text >=") << "科目编码"
                             << ">="
                             << "1002"
                             << "科目编码>='1002'" << L{2, 3, 4};
    QTest::newRow("text contains") << "科目编码"
                                   << "包含"
                                   << "002"
                                   << "科目编码 like '%002%'" << L{2, 3};
    // The left() width is the value's length: "10" gives 2, and "收_" also gives 2, counting
    // characters.
    QTest::newRow("text starts") << "科目编码"
                                 << "起始于"
                                 << "10"
                                 << "left(科目编码,2)='10'" << L{1, 2, 3};
    QTest::newRow("text ends") << "科目编码"
                               << "结束于"
                               << "01"
                               << "right(科目编码,2)='01'" << L{1, 3};
    QTest::newRow("chinese starts") << "凭证摘要"
                                    << "起始于"
                                    << "收_"
                                    << "left(凭证摘要,2)='收_'" << L{3};
    // The display text keeps the quote as typed, while the bound parameter lets voucher 1's
    // O'Brien match exactly.
    QTest::newRow("quote in value") << "凭证摘要"
                                    << "="
                                    << "O'Brien 付款"
                                    << "凭证摘要='O'Brien 付款'" << L{1};
    QTest::newRow("quote contains") << "凭证摘要"
                                    << "包含"
                                    << "'B"
                                    << "凭证摘要 like '%'B%'" << L{1};
    // Although the text shows '%%%', only voucher 2 matches, so the % in the value is matched
    // literally rather than as a wildcard; the _ case likewise selects only voucher 3.
    QTest::newRow("percent is literal") << "凭证摘要"
                                        << "包含"
                                        << "%"
                                        << "凭证摘要 like '%%%'" << L{2};
    QTest::newRow("underscore is literal") << "凭证摘要"
                                           << "包含"
                                           << "_"
                                           << "凭证摘要 like '%_%'" << L{3};
    // Dates appear between # signs in the text, kept as typed, and <= includes voucher 2, dated
    // exactly 2024-02-10.
    QTest::newRow("date <=") << "入账日期"
                             << "<="
                             << "2024-2-10"
                             << "入账日期<=#2024-2-10#" << L{1, 2};
    QTest::newRow("date =") << "入账日期"
                            << "="
                            << "2024-03-15"
                            << "入账日期=#2024-03-15#" << L{3};
    // A month expands to its first and last day, so "2024-3" runs from 3-1 to 3-31 and includes
    // voucher 4, dated 3-31; a bare year spans 1-1 to 12-31.
    QTest::newRow("date contains month") << "入账日期"
                                         << "包含"
                                         << "2024-3"
                                         << "入账日期 between #2024-3-1# and #2024-3-31#" << L{3, 4};
    QTest::newRow("date contains year") << "入账日期"
                                        << "包含"
                                        << "2024"
                                        << "入账日期 between #2024-1-1# and #2024-12-31#" << L{1, 2, 3, 4};
    QTest::newRow("number >=") << "借方金额"
                               << ">="
                               << "250.5"
                               << "借方金额>=250.5" << L{2, 3};
    // The grouping comma is accepted: the text keeps "1,000" but the query matches the amount
    // 1000.
    QTest::newRow("number grouped") << "借方金额"
                                    << "="
                                    << "1,000"
                                    << "借方金额=1,000" << L{3};
    QTest::newRow("number contains") << "凭证编号"
                                     << "包含"
                                     << "3"
                                     << "凭证编号 like '%3%'" << L{3};
    // Vouchers 2 and 4 have NULL codes and fail <> under SQL null rules, leaving only voucher 3.
    QTest::newRow("null code <>") << "主项目编码"
                                  << "<>"
                                  << "P01"
                                  << "主项目编码<>'P01'" << L{3};
}

void QueryBuilderTest::fragments() {
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);
    AccountSetFixture f;
    seed(f.db());
    const FragmentResult r = buildFragment(field, op, value, voucherQueryFields(f.db()), f.db().dialect());
    QVERIFY2(r.fragment, qPrintable(r.error));
    QCOMPARE(r.fragment->text, text);
    // Values shorter than three characters are exempt, since strings like "3" or "10" could occur
    // in the SQL without having been spliced in.
    QVERIFY(!r.fragment->sql.contains(value) || value.size() < 3); // the value is bound, not spliced in
    // A single fragment is joined, so the test runs the same condition and parameter shape the
    // dialog would use.
    const QueryCondition c = joinFragments({*r.fragment});
    QList<int> got;
    for (const DbRow& row :
         f.db().query("select 凭证编号 from 凭证 where " + c.sql + " order by 凭证编号", c.params))
        got << row.integer("凭证编号");
    QCOMPARE(got, numbers);
}

void QueryBuilderTest::refusedValues_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("no value") << "科目编码"
                              << "="
                              << ""
                              << "请输入完整的查询条件.";
    QTest::newRow("no operator") << "科目编码"
                                 << ""
                                 << "1"
                                 << "请输入完整的查询条件.";
    // A name not among the voucher fields is refused with the same message as missing input,
    // before any SQL is built.
    QTest::newRow("not a field") << "x; drop table 凭证"
                                 << "="
                                 << "1"
                                 << "请输入完整的查询条件.";
    // 起始于 is a text operator, so it is refused on a Number field with the generic message.
    QTest::newRow("text operator on number") << "借方金额"
                                             << "起始于"
                                             << "1"
                                             << "请输入完整的查询条件.";
    QTest::newRow("month 13") << "期间"
                              << "="
                              << "13"
                              << "期间应为1到12的月份";
    // A descending range is refused just like an out-of-range month.
    QTest::newRow("bad range") << "期间"
                               << "包含"
                               << "5-2"
                               << "期间应为1到12的月份";
    // The format is right, but February 30 is not a real date, so it is refused.
    QTest::newRow("bad date") << "入账日期"
                              << "="
                              << "2024-2-30"
                              << "日期输入格式为 2010-1-12";
    QTest::newRow("bad number") << "借方金额"
                                << ">"
                                << "abc"
                                << "请输入数字";
}

// No seed is needed, because a refused value never reaches the database.
void QueryBuilderTest::refusedValues() {
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, message);
    AccountSetFixture f;
    const FragmentResult r = buildFragment(field, op, value, voucherQueryFields(f.db()), f.db().dialect());
    QVERIFY(!r.fragment);
    QCOMPARE(r.error, message);
}

// March gives vouchers 3 and 4, and account prefix "10" gives 1, 2 and 3, so "and" must leave only
// voucher 3.
void QueryBuilderTest::joinsWithAnd() {
    AccountSetFixture f;
    seed(f.db());
    const auto fields = voucherQueryFields(f.db());
    const QueryCondition c = joinFragments({*buildFragment("入账日期", "包含", "2024-3", fields, f.db().dialect()).fragment,
                                            *buildFragment("科目编码", "起始于", "10", fields, f.db().dialect()).fragment});
    QCOMPARE(c.text, QStringLiteral("入账日期 between #2024-3-1# and #2024-3-31# and left(科目编码,2)='10'"));
    // The having clause makes the scalar NULL unless exactly one voucher matches, so "3" proves
    // both the intersection and its size; c.params carries the bound values of both fragments.
    QCOMPARE(f.db().scalar("select min(凭证编号) from 凭证 where " + c.sql + " having count(distinct 凭证编号)=1", c.params).toString(),
             QStringLiteral("3"));
}

void QueryBuilderTest::dialogOffersFieldsByOpenWindows() {
    AccountSetFixture f;
    NamedWindow ledger(QStringLiteral("明细账"));
    f.navigator().keepAlive(&ledger);
    {
        QueryDialog d(f.ctx());
        // With only the ledger window open, just the four code fields are offered.
        QCOMPARE(d.offeredFields(), (QStringList{"科目编码", "资产编码", "主项目编码", "次项目编码"}));
    }
    NamedWindow voucher(QStringLiteral("凭证"));
    f.navigator().keepAlive(&voucher);
    {
        QueryDialog d(f.ctx());
        // With the voucher window also open, the voucher list takes over: 期间 plus the 17 voucher
        // fields.
        QCOMPARE(d.offeredFields().size(), 18);
        QCOMPARE(d.offeredFields().first(), QStringLiteral("期间"));
        QCOMPARE(d.offeredFields().at(1), QStringLiteral("凭证编号"));
    }
    // Both windows are forgotten before they are destroyed at the end of the function; with none
    // left, no field is offered.
    f.navigator().forget(&voucher);
    f.navigator().forget(&ledger);
    QueryDialog none(f.ctx());
    QVERIFY(none.offeredFields().isEmpty());
}

void QueryBuilderTest::dialogAddsRemovesAndQueries() {
    AccountSetFixture f;
    NamedWindow voucher(QStringLiteral("凭证"));
    f.navigator().keepAlive(&voucher);
    QueryDialog d(f.ctx());
    // The widgets are found by object name, so renaming one in the dialog leaves a null pointer
    // here.
    auto* field = d.findChild<QComboBox*>(QStringLiteral("字段名组合框"));
    auto* op = d.findChild<QComboBox*>(QStringLiteral("比较符组合框"));
    auto* value = d.findChild<QLineEdit*>(QStringLiteral("字段值编辑框"));
    auto* list = d.findChild<QListWidget*>(QStringLiteral("列表框1"));
    // This mimics the user: it chooses the field and operator, types the value, then presses add.
    auto add = [&](const QString& fName, const QString& o, const QString& v) {
        field->setCurrentText(fName);
        op->setCurrentText(o);
        value->setText(v);
        d.addCondition();
    };
    add(QStringLiteral("科目编码"), QStringLiteral("起始于"), QStringLiteral("10"));
    // A successful add clears the value and deselects the field, so the next add at 287 has
    // nothing chosen.
    QCOMPARE(value->text(), QString());
    QCOMPARE(field->currentIndex(), -1);
    d.addCondition(); // nothing chosen
    QCOMPARE(f.messages().lastText(), QStringLiteral("请输入完整的查询条件."));
    QCOMPARE(f.messages().last()->title, QStringLiteral("温馨提示"));
    add(QStringLiteral("期间"), QStringLiteral("="), QStringLiteral("3"));
    add(QStringLiteral("凭证摘要"), QStringLiteral("包含"), QStringLiteral("款"));
    QCOMPARE(list->count(), 3);
    // Row 1 is the 期间 condition, which is why the final filter holds only the 科目编码 and 凭证摘要
    // conditions.
    list->setCurrentRow(1);
    d.removeCondition();
    QCOMPARE(list->count(), 2);
    list->clearSelection();
    d.removeCondition();
    QCOMPARE(f.messages().lastText(), QStringLiteral("请选中要删除的条件"));
    // F3 and other keys set the lookup kind from the chosen field.
    field->setCurrentText(QStringLiteral("次项目编码"));
    // Any key pressed in the value box stores the chosen field's lookup kind in the login context.
    d.valueKeyPressed(Qt::Key_A);
    QCOMPARE(f.login().lookupKind, 4);
    d.runQuery();
    // The remaining conditions join with "and" in list order, and fieldList names their fields in
    // that order.
    QCOMPARE(d.filter().text, QStringLiteral("left(科目编码,2)='10' and 凭证摘要 like '%款%'"));
    QCOMPARE(d.filter().fieldList(), QStringLiteral("科目编码,凭证摘要"));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    f.navigator().forget(&voucher);
}

// QTEST_MAIN supplies main() and runs each private slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(QueryBuilderTest)
#include "QueryBuilderTest.moc"
