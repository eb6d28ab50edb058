// Month-end closing and reopening: the rows the groups write, the months that refuse to close, the rights,
// atomicity, a second user on a stale period, and the query plans of the heavy statements.
#include "ClosingRows.h"
#include "support/StoredLines.h"
#include "periods/ClosingWindow.h"
#include "ledger/MonthClosing.h"
#include "shell/MainWindow.h"
#include "store/Registry.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

Q_DECLARE_METATYPE(QVector<tavrin::test::StoredLine>)

namespace {

QVector<int> periodsIn(const Database& db) {
    QVector<int> out;
    for (const DbRow& r : db.query(QStringLiteral("select distinct 结账期间 from 结账 order by 结账期间")))
        out << r.integer(QStringLiteral("结账期间"));
    return out;
}

// One or more lines in each of the eight groups of month 1, plus lines of month 2 the closing must ignore
// (one of them not audited, which must not block month 1).
QVector<StoredLine> linesOfEveryGroup() {
    return {
        StoredLine("1601").debit(100).asset("A1").primary("P1").secondary("S1"),
        StoredLine("1601").debit(50.5).stockIn(2).asset("A1").primary("P1").secondary("S1"),
        StoredLine("1601").credit(10).asset("A1").primary("P1").secondary("S2"),
        StoredLine("1001").debit(300),
        StoredLine("1001").credit(120).number(2),
        StoredLine("2202").credit(80),
        StoredLine("1601").debit(1000).asset("A2"),
        StoredLine("1601").credit(200).asset("A2"),
        StoredLine("5001").credit(75.25).primary("P1"),
        StoredLine("5001").credit(24.75).primary("P1"),
        StoredLine("5001").credit(30).primary("P2"),
        StoredLine("6601").debit(12).stockOut(3).secondary("S1"),
        StoredLine("1601").debit(7).asset("A1").primary("P2"),
        StoredLine("1601").credit(8).asset("A3").secondary("S2"),
        StoredLine("1403").debit(45).stockIn(9).primary("P1").secondary("S1"),
        StoredLine("1403").stockOut(4).primary("P1").secondary("S1"),
        StoredLine("1001").debit(999).inMonth(2),
        StoredLine("1601").credit(5).asset("A1").inMonth(2).notAudited(),
    };
}

const QStringList kEveryGroupRows = {
    "1001|-|-|-|300.00|120.00|0.00|0.00|1",  "1403|-|P1|S1|45.00|0.00|9.00|4.00|1",
    "1601|A1|P1|S1|150.50|0.00|2.00|0.00|1", "1601|A1|P1|S2|0.00|10.00|0.00|0.00|1",
    "1601|A1|P2|-|7.00|0.00|0.00|0.00|1",    "1601|A2|-|-|1000.00|200.00|0.00|0.00|1",
    "1601|A3|-|S2|0.00|8.00|0.00|0.00|1",    "2202|-|-|-|0.00|80.00|0.00|0.00|1",
    "5001|-|P1|-|0.00|100.00|0.00|0.00|1",   "5001|-|P2|-|0.00|30.00|0.00|0.00|1",
    "6601|-|-|S1|12.00|0.00|0.00|3.00|1",
};

// Waits for the 结账 window, which starts its work once the modal loop runs.
int waitForClosingWindow(QDialog& d) {
    auto* w = qobject_cast<ClosingWindow*>(&d);
    QElapsedTimer t;
    t.start();
    while (w && !w->hasRun() && t.elapsed() < 10000)
        QCoreApplication::processEvents();
    return d.result();
}

} // namespace

class ClosingTest : public QObject {
    Q_OBJECT
private slots:
    void closesMonthIntoGroups_data();
    void closesMonthIntoGroups();
    void refusesMonthThatCannotClose_data();
    void refusesMonthThatCannotClose();
    void emptyMonthClosesAndPeriodMovesOn();
    void failureHalfwayLeavesNothing_data();
    void failureHalfwayLeavesNothing();
    void secondUserOnStalePeriodAddsNothing();
    void reopenDeletesOnlyLastClosedMonth_data();
    void reopenDeletesOnlyLastClosedMonth();
    void commandsNeedAuditRight_data();
    void commandsNeedAuditRight();
    void closingWindowClosesAndRefreshesMain();
    void mainWindowPeriodFollowsCloseAndReopen();
    void heavyStatementsUseMonthIndex();
};

void ClosingTest::closesMonthIntoGroups_data() {
    QTest::addColumn<QVector<StoredLine>>("lines");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("every group summed, other months ignored") << linesOfEveryGroup() << kEveryGroupRows;
    QTest::newRow("project P01 and no project give two rows")
        << QVector<StoredLine>{StoredLine("1002").debit(100).primary("P01"), StoredLine("1002").credit(40)}
        << QStringList{"1002|-|-|-|0.00|40.00|0.00|0.00|1", "1002|-|P01|-|100.00|0.00|0.00|0.00|1"};
    QTest::newRow("asset and secondary project stay together")
        << QVector<StoredLine>{StoredLine("1601").debit(500).asset("A1").secondary("S1")}
        << QStringList{"1601|A1|-|S1|500.00|0.00|0.00|0.00|1"};
}

void ClosingTest::closesMonthIntoGroups() {
    QFETCH(QVector<StoredLine>, lines);
    QFETCH(QStringList, expected);
    AccountSetFixture f;
    insertLines(f.db(), lines);

    QVector<int> progress;
    const Outcome o = Closing::closeMonth(f.db(), 1, 1, [&](int p) { progress << p; });
    QVERIFY2(o.ok, qPrintable(o.text));
    QCOMPARE(o.text, QStringLiteral("结账完毕"));
    QCOMPARE(closingRows(f.db()), expected);
    QCOMPARE(progress, (QVector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
    QCOMPARE(computeCurrentPeriod(f.db(), 1), 2);
}

void ClosingTest::refusesMonthThatCannotClose_data() {
    QTest::addColumn<QVector<StoredLine>>("lines");
    QTest::addColumn<QString>("message");

    QTest::newRow("a line not audited")
        << QVector<StoredLine>{StoredLine("1001").debit(1), StoredLine("1002").credit(1).notAudited()}
        << QStringLiteral("结账失败,有凭证未记账或未审核");
    // A code stored as an empty text falls out of every group; closing anyway would lose its money.
    QTest::newRow("asset code stored as empty text")
        << QVector<StoredLine>{StoredLine("1001").debit(1),
                                StoredLine("1601").credit(1).asset(QStringLiteral(""))}
        << QStringLiteral("结账失败,本月有1行凭证");
    QTest::newRow("secondary project stored as empty text")
        << QVector<StoredLine>{StoredLine("5001").credit(1).primary("P1").secondary(QStringLiteral(""))}
        << QStringLiteral("结账失败,本月有1行凭证");
}

void ClosingTest::refusesMonthThatCannotClose() {
    QFETCH(QVector<StoredLine>, lines);
    QFETCH(QString, message);
    AccountSetFixture f;
    insertLines(f.db(), lines);

    closeCurrentMonth(f.ctx(), nullptr);
    // Refused before the 结账 window opens: by the checks' list, or with the message for what they cannot see.
    QVERIFY(!f.navigator().openedNames().contains(QStringLiteral("结账")));
    QVERIFY2(f.navigator().openedNames() == QStringList{QStringLiteral("结账检查")} ||
                 f.messages().lastText().startsWith(message),
             qPrintable(f.messages().lastText()));

    // The same refusal inside the transaction, for a month that changed after the window was opened.
    const Outcome o = Closing::closeMonth(f.db(), 1, 1);
    QVERIFY(!o.ok);
    QVERIFY(o.text.startsWith(message));
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账")).toInt(), 0);
    QCOMPARE(f.login().currentPeriod, 1);
}

// An empty month used to refuse to close, and the period could then never move past it: the rest of the
// year was blocked.
void ClosingTest::emptyMonthClosesAndPeriodMovesOn() {
    AccountSetFixture f;
    insertLines(f.db(),
                {StoredLine("1001").debit(10).inMonth(2), StoredLine("6001").credit(10).inMonth(2)});
    f.navigator().onNextOpen(waitForClosingWindow);
    closeCurrentMonth(f.ctx(), nullptr);
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("结账完毕")});
    QCOMPARE(f.login().currentPeriod, 2);
    // Nothing is added to the books: one row without account or amounts marks the month closed.
    QCOMPARE(closingRows(f.db()), QStringList{"-|-|-|-|0.00|0.00|0.00|0.00|1"});

    // The next month closes as usual, and reopening walks back through the empty month.
    QVERIFY(Closing::closeMonth(f.db(), 2, 1).ok);
    QCOMPARE(computeCurrentPeriod(f.db(), 1), 3);
    QCOMPARE(closingRows(f.db(), QStringLiteral("结账期间=2")),
             (QStringList{"1001|-|-|-|10.00|0.00|0.00|0.00|2", "6001|-|-|-|0.00|10.00|0.00|0.00|2"}));
    QVERIFY(Closing::reopenMonth(f.db(), 3, 1).ok);
    QVERIFY(Closing::reopenMonth(f.db(), 2, 1).ok);
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账")).toInt(), 0);
    QCOMPARE(computeCurrentPeriod(f.db(), 1), 1);
}

void ClosingTest::failureHalfwayLeavesNothing_data() {
    QTest::addColumn<bool>("engineFails");
    QTest::newRow("progress step throws after the fourth group") << false;
    QTest::newRow("engine refuses a row of the sixth group") << true;
}

void ClosingTest::failureHalfwayLeavesNothing() {
    QFETCH(bool, engineFails);
    AccountSetFixture f;
    insertLines(f.db(), linesOfEveryGroup());
    Closing::Progress progress;
    if (engineFails)
        failInsertsWhen(f.db(), QStringLiteral("结账"), QStringLiteral("new.资产编码='A1' and new.主项目编码='P2'"),
                        QStringLiteral("测试故障"));
    else
        progress = [](int p) {
            if (p == 40) throw DbError(QStringLiteral("injected"));
        };

    QVERIFY_THROWS_EXCEPTION(DbError, Closing::closeMonth(f.db(), 1, 1, progress));
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账")).toInt(), 0);
    QCOMPARE(computeCurrentPeriod(f.db(), 1), 1);

    // Nothing was left open: the month closes once the fault is gone.
    if (engineFails) stopFailingInserts(f.db(), QStringLiteral("结账"), QStringLiteral("测试故障"));
    QVERIFY(Closing::closeMonth(f.db(), 1, 1).ok);
    QCOMPARE(closingRows(f.db()).size(), kEveryGroupRows.size());
}

void ClosingTest::secondUserOnStalePeriodAddsNothing() {
    AccountSetFixture f;
    insertLines(f.db(), linesOfEveryGroup());
    Database other = f.db().openAgain();

    QVERIFY(Closing::closeMonth(f.db(), 1, 1).ok);
    const int rows = f.db().scalar(QStringLiteral("select count(*) from 结账")).toInt();
    // The second program still shows month 1 as current.
    const Outcome second = Closing::closeMonth(other, 1, 1);
    QVERIFY(!second.ok);
    QVERIFY2(second.text.contains(QStringLiteral("当前期间为2月")), qPrintable(second.text));
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账")).toInt(), rows);

    // Likewise a stale reopen must not delete a month the user never saw closed.
    QVERIFY(!Closing::reopenMonth(other, 1, 1).ok);
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账")).toInt(), rows);
}

void ClosingTest::reopenDeletesOnlyLastClosedMonth_data() {
    QTest::addColumn<int>("startPeriod");
    QTest::addColumn<QVector<int>>("stored");
    QTest::addColumn<QVector<int>>("remaining");
    QTest::addColumn<int>("periodAfter");

    QTest::newRow("period 5 deletes period 4 only")
        << 1 << QVector<int>{0, 1, 2, 3, 4} << QVector<int>{0, 1, 2, 3} << 4;
    QTest::newRow("period 1 deletes nothing, openings stay") << 1 << QVector<int>{0} << QVector<int>{0} << 1;
    QTest::newRow("nothing closed after a later start") << 3 << QVector<int>{0} << QVector<int>{0} << 3;
    QTest::newRow("first closed month of a later start") << 3 << QVector<int>{0, 3} << QVector<int>{0} << 3;
}

void ClosingTest::reopenDeletesOnlyLastClosedMonth() {
    QFETCH(int, startPeriod);
    QFETCH(QVector<int>, stored);
    QFETCH(QVector<int>, remaining);
    QFETCH(int, periodAfter);
    AccountSetOptions options;
    options.startPeriod = startPeriod;
    AccountSetFixture f(options);
    for (int p : stored) {
        addClosingRow(f.db(), QStringLiteral("1001"), p);
        addClosingRow(f.db(), QStringLiteral("1002||P01"), p);
    }
    f.login().currentPeriod = computeCurrentPeriod(f.db(), startPeriod);
    int refreshed = 0;
    f.ctx().refreshMain = [&] { ++refreshed; };

    reopenLastMonth(f.ctx(), nullptr);
    QCOMPARE(f.messages().lastText(), QStringLiteral("取消结账成功"));
    QCOMPARE(periodsIn(f.db()), remaining);
    QCOMPARE(f.login().currentPeriod, periodAfter);
    QCOMPARE(refreshed, 1);
}

void ClosingTest::commandsNeedAuditRight_data() {
    QTest::addColumn<QString>("storedRight");
    QTest::addColumn<bool>("reopen");
    // The login context still says 审核; only the stored right of the user's number counts.
    for (const char* right : {"记账", "制单", ""}) {
        QTest::addRow("%s closes", right) << QString::fromUtf8(right) << false;
        QTest::addRow("%s reopens", right) << QString::fromUtf8(right) << true;
    }
}

void ClosingTest::commandsNeedAuditRight() {
    QFETCH(QString, storedRight);
    QFETCH(bool, reopen);
    AccountSetFixture f;
    insertLines(f.db(), {StoredLine("1001").debit(1), StoredLine("1001").credit(1).inMonth(2)});
    QVERIFY(Closing::closeMonth(f.db(), 1, 1).ok);
    f.login().currentPeriod = 2;
    if (!storedRight.isEmpty())
        f.db().execute(QStringLiteral("insert into 用户 (编号,用户,密码,权限) values ('002','记账员','',?)"),
                       {storedRight});
    f.actAs(QStringLiteral("002"), QStringLiteral("记账员"), QStringLiteral("审核"));

    if (reopen)
        reopenLastMonth(f.ctx(), nullptr);
    else
        closeCurrentMonth(f.ctx(), nullptr);
    QCOMPARE(f.messages().lastText(), QStringLiteral("权限不够"));
    QCOMPARE(f.messages().last()->title, QStringLiteral("系统消息"));
    QCOMPARE(f.messages().last()->icon, Messages::Icon::Information);
    QCOMPARE(periodsIn(f.db()), QVector<int>{1});
    QCOMPARE(f.login().currentPeriod, 2);
}

void ClosingTest::closingWindowClosesAndRefreshesMain() {
    AccountSetFixture f;
    insertLines(f.db(), {StoredLine("1002").debit(100).primary("P01").cashFlow("01"), StoredLine("1002").credit(100).cashFlow("01")});
    int refreshed = 0;
    f.ctx().refreshMain = [&] { ++refreshed; };
    int barMaximum = -1;
    bool barHiddenAfter = false;
    f.navigator().onNextOpen([&](QDialog& d) {
        const int result = waitForClosingWindow(d);
        if (auto* bar = d.findChild<QProgressBar*>(QStringLiteral("进度条1"))) {
            barMaximum = bar->maximum();
            barHiddenAfter = bar->isHidden();
        }
        return result;
    });

    closeCurrentMonth(f.ctx(), nullptr);
    QCOMPARE(f.navigator().openedNames(), QStringList{QStringLiteral("结账")});
    QCOMPARE(barMaximum, 80);
    QVERIFY(barHiddenAfter);
    QCOMPARE(f.messages().texts(), QStringList{QStringLiteral("结账完毕")});
    QCOMPARE(closingRows(f.db()).size(), 2);
    QCOMPARE(f.login().currentPeriod, 2);
    QCOMPARE(refreshed, 1);
}

void ClosingTest::mainWindowPeriodFollowsCloseAndReopen() {
    AccountSetFixture f;
    insertLines(f.db(), {StoredLine("1001").debit(10).cashFlow("01"), StoredLine("5001").credit(10)});
    TaskRegistry tasks;
    tasks.add(QStringLiteral("结账"), &closeCurrentMonth);
    tasks.add(QStringLiteral("取消结账"), &reopenLastMonth);
    MainWindow main(f.ctx(), tasks);
    const auto* period = main.findChild<QLabel*>(QStringLiteral("期间透明标签"));
    QVERIFY(period);
    QCOMPARE(period->text(), QStringLiteral("1"));

    f.navigator().onNextOpen(waitForClosingWindow);
    main.action(QStringLiteral("结账"))->trigger();
    QCOMPARE(period->text(), QStringLiteral("2"));
    main.action(QStringLiteral("取消结账"))->trigger();
    QCOMPARE(period->text(), QStringLiteral("1"));
    QCOMPARE(f.messages().texts(), (QStringList{QStringLiteral("结账完毕"), QStringLiteral("取消结账成功")}));
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账")).toInt(), 0);
}

void ClosingTest::heavyStatementsUseMonthIndex() {
    AccountSetFixture f;
    // The server's plans are checked by test_schema's month index test and timed by bench_postgres.
    if (f.onServer()) QSKIP("query plans of the embedded engine");
    // Enough lines spread over the year that a poor plan (a scan, or the account index) would show.
    QVector<StoredLine> lines;
    for (int i = 0; i < 600; ++i) {
        StoredLine line(QString::number(1001 + i % 7));
        line.inMonth(1 + i % 12).debit(i);
        if (i % 3) line.primary(QStringLiteral("P1"));
        lines << line;
    }
    insertLines(f.db(), lines);

    // The closing reads the month once, in this statement; the groups are then copied from its small result.
    const QStringList statements{Closing::monthPassSql(f.db())};
    // A fresh account set has no statistics; one that was analysed has: both must find the index, and
    // group in its order (no temporary b-tree over the month).
    for (bool analysed : {false, true}) {
        if (analysed) f.db().execute(QStringLiteral("analyze"));
        for (const QString& sql : statements) {
            QStringList plan;
            const Params params(sql.count(QLatin1Char('?')), 3);
            for (const DbRow& r : f.db().query(QStringLiteral("explain query plan ") + sql, params))
                plan << r.text(QStringLiteral("detail"));
            const QString text = plan.join(QStringLiteral("; "));
            QVERIFY2(text.contains(QStringLiteral("USING COVERING INDEX 凭证_期间科目")),
                     qPrintable(sql + "\n" + text));
            QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(sql + "\n" + text));
        }
    }
}

QTEST_MAIN(ClosingTest)
#include "tst_closing.moc"
