// Once December is closed, every command that would change the year's books says why it cannot, and the
// main window says the year is closed.
#include "app/Tasks.h"
#include "shell/MainWindow.h"
#include "shell/YearState.h"
#include "support/Fixture.h"
#include <QLabel>
#include <QtTest>

using namespace tavrin;
using namespace tavrin::test;

class ClosedYearTest : public QObject {
    Q_OBJECT
private slots:
    // Each row is one command that would change the closed year's books: the four batch commands,
    // 结账 and 期初.
    void commandsRefuse_data() {
        QTest::addColumn<QString>("caption");
        for (const char* c : {"批量记账", "批量取消记账", "批量审核", "批量取消审核", "结账", "期初"})
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    void commandsRefuse() {
        QFETCH(QString, caption);
        AccountSetFixture f;
        // Period 13 is the period the login holds once December is closed, as
        // mainWindowSaysTheYearIsClosed shows.
        f.login().currentPeriod = 13;
        TaskRegistry tasks;
        registerAllTasks(tasks);
        (*tasks.find(caption))(f.ctx(), nullptr);
        // The refusal comes before any window opens, so the navigator records none and the last
        // message is the closed-year text.
        QVERIFY(f.navigator().openedNames().isEmpty());
        QCOMPARE(f.messages().lastText(), closedYearText());
    }

    // Closing December with a balance sheet that does not balance asks first; Cancel closes nothing.
    void decemberAsksWhenTheBalanceSheetDoesNotBalance() {
        AccountSetFixture f;
        // Months 1 to 11 are closed with equal debit and credit totals, so only the opening row
        // decides the balance.
        for (int m = 1; m <= 11; ++m)
            f.db().execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('1001', 1, 1, ?)", {m});
        // An opening (period 0) row of 500 debit and no credit on 1002 makes the trial balance
        // unequal.
        f.db().execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('1002', 500, 0, 0)");
        f.login().currentPeriod = 12;
        TaskRegistry tasks;
        registerAllTasks(tasks);
        // The No answer stands for Cancel on the imbalance question.
        f.messages().answerNext(false);
        (*tasks.find(QStringLiteral("结账")))(f.ctx(), nullptr);
        QVERIFY(f.messages().lastText().contains(QStringLiteral("试算不平衡")));
        QVERIFY(f.navigator().openedNames().isEmpty());
        // Cancel leaves no closing rows for period 12.
        QCOMPARE(f.db().scalar("select count(*) from 结账 where 结账期间=12").toInt(), 0);
    }

    void carryForwardNeedsAClosedYear() {
        AccountSetFixture f;
        // A fresh fixture has no closing rows, so December is not closed and 年度结转 refuses.
        TaskRegistry tasks;
        registerAllTasks(tasks);
        (*tasks.find(QStringLiteral("年度结转")))(f.ctx(), nullptr);
        QVERIFY(f.messages().lastText().contains(QStringLiteral("12月尚未结账")));
    }

    void mainWindowSaysTheYearIsClosed() {
        AccountSetFixture f;
        for (int m = 1; m <= 12; ++m)
            f.db().execute("insert into 结账 (科目编码, 借方合计, 贷方合计, 结账期间) values ('1001', 1, 1, ?)", {m});
        TaskRegistry tasks;
        registerAllTasks(tasks);
        MainWindow w(f.ctx(), tasks);
        // With all twelve months closed, startUp moves the login to period 13 and labels it 已年结.
        w.startUp();
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("期间透明标签"))->text(), QStringLiteral("已年结"));
        QCOMPARE(f.login().currentPeriod, 13);
    }
};

QTEST_MAIN(ClosedYearTest)
#include "ClosedYearTest.moc"
