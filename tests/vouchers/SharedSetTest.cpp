// Two copies of the program on one account set: each test opens a second connection to the fixture's set
// (a second file connection, or a second server session under the postgres label) and lets both write.
#include "ledger/MonthClosing.h"
#include "support/Fixture.h"
#include "support/StoredLines.h"
#include "vouchers/VoucherBook.h"
#include <QElapsedTimer>
#include <QtTest>
#include <thread>

using namespace tavrin;

namespace {

LoginContext userNumbered(test::AccountSetFixture& f, const char* number) {
    LoginContext user = f.login();
    user.userNumber = QString::fromUtf8(number);
    return user;
}

Database secondCopy(test::AccountSetFixture& f) { return f.db().openAgain(); }

VoucherLine line(const QString& code, const QString& debit, const QString& credit) {
    VoucherLine l;
    l.summary = QStringLiteral("收款");
    l.account = code;
    l.debit = debit;
    l.credit = credit;
    l.aux[AuxAccountCode] = code;
    return l;
}

VoucherDraft draft(int number, double amount) {
    VoucherDraft d;
    d.number = number;
    d.date = QDate(2024, 1, 10);
    const QString a = QString::number(amount, 'f', 2);
    d.lines = {line(QStringLiteral("1001"), a, {}), line(QStringLiteral("1002"), {}, a)};
    return d;
}

} // namespace

class SharedSetTest : public QObject {
    Q_OBJECT
private slots:
    // Both were offered number 1; the second save is refused, nothing of the first is touched, and the
    // number then offered is the next free one.
    void twoCopiesSavingOneMonthGetDistinctNumbers() {
        test::AccountSetFixture f;
        Database other = secondCopy(f);
        QCOMPARE(nextVoucherNumber(f.db(), 1), 1);
        QCOMPARE(nextVoucherNumber(other, 1), 1);
        QVERIFY(saveNewVoucher(f.db(), draft(1, 100.10), userNumbered(f, "001")).ok);
        const Outcome refused = saveNewVoucher(other, draft(1, 200.20), userNumbered(f, "002"));
        QVERIFY(!refused.ok);
        QCOMPARE(refused.text, QStringLiteral("凭证号重复"));
        QCOMPARE(nextVoucherNumber(other, 1), 2);
        QVERIFY(saveNewVoucher(other, draft(2, 200.20), userNumbered(f, "002")).ok);
        const auto rows = f.db().query(QStringLiteral("select 凭证编号, %1, count(*) from 凭证 group by 凭证编号 order by 凭证编号")
                                           .arg(f.db().dialect().sumOrZero(QStringLiteral("借方金额"))));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].integer(0), 1);
        QCOMPARE(rows[0].number(1), 100.10);
        QCOMPARE(rows[1].integer(0), 2);
        QCOMPARE(rows[1].number(1), 200.20);
        QCOMPARE(rows[1].integer(2), 2);
    }

    // A closing that starts while another copy is writing waits for that write and then judges what it
    // committed: the unaudited voucher saved meanwhile stops the closing.
    void closingWaitsForAWriterAndSeesItsWork() {
        test::AccountSetFixture f;
        test::insertLines(f.db(), {test::StoredLine("1001").debit(50), test::StoredLine("1002").credit(50)});
        std::optional<Transaction> writing;
        writing.emplace(f.db(), Transaction::Mode::Immediate);
        Outcome closed;
        QElapsedTimer clock;
        clock.start();
        qint64 closedAt = 0, committedAt = 0;
        QString failure;
        std::thread closer([&] {
            try {
                Database other = secondCopy(f);
                closed = Closing::closeMonth(other, 1, 1);
                closedAt = clock.elapsed();
            } catch (const DbError& e) {
                failure = e.message();
            }
        });
        QTest::qWait(400);
        f.db().execute(QStringLiteral("insert into 凭证 (凭证编号,入账日期,科目编码,借方金额,贷方金额,入库,出库) "
                                      "values (?,?,?,?,?,?,?)"),
                       {2, Dialect::dateValue(QDate(2024, 1, 20)), QStringLiteral("1001"), 1.0, 0.0, 0.0, 0.0});
        committedAt = clock.elapsed();
        writing->commit();
        closer.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(closedAt >= committedAt, qPrintable(QStringLiteral("%1 < %2").arg(closedAt).arg(committedAt)));
        QVERIFY(!closed.ok);
        QCOMPARE(closed.text, QStringLiteral("结账失败,有凭证未记账或未审核"));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账 where 结账期间=1")).toInt(), 0);
    }

    // Two closings of one month at once: one closes it, the other is told the period moved on.
    void twoClosingsOfOneMonthCloseItOnce() {
        test::AccountSetFixture f;
        test::insertLines(f.db(), {test::StoredLine("1001").debit(50), test::StoredLine("1002").credit(50)});
        Database other = secondCopy(f);
        QVERIFY(Closing::closeMonth(f.db(), 1, 1).ok);
        const Outcome second = Closing::closeMonth(other, 1, 1);
        QVERIFY(!second.ok);
        QVERIFY2(second.text.contains(QStringLiteral("其他用户已改变了会计期间")), qPrintable(second.text));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 结账 where 结账期间=1")).toInt(), 2);
    }

    // Two copies save vouchers into one month at the same moment, each taking the number it was offered and,
    // when told it is taken, the next free one: every voucher is stored whole under a number of its own.
    void twoCopiesSavingAtOnceNeverShareANumber() {
        test::AccountSetFixture f;
        constexpr int kEach = 12;
        const LoginContext login = f.login();
        auto saveMany = [&](double amount, QString* failure) {
            try {
                Database db = f.db().openAgain();
                LoginContext user = login;
                for (int saved = 0; saved < kEach;) {
                    const Outcome o = saveNewVoucher(db, draft(nextVoucherNumber(db, 1), amount), user);
                    if (o.ok) ++saved;
                    else if (o.text != QStringLiteral("凭证号重复")) throw DbError(o.text);
                }
            } catch (const DbError& e) {
                *failure = e.message();
            }
        };
        QString failureA, failureB;
        std::thread a(saveMany, 1.01, &failureA), b(saveMany, 2.02, &failureB);
        a.join();
        b.join();
        QVERIFY2(failureA.isEmpty(), qPrintable(failureA));
        QVERIFY2(failureB.isEmpty(), qPrintable(failureB));
        const auto rows = f.db().query(QStringLiteral("select 凭证编号, count(*), %1 from 凭证 group by 凭证编号 order by 凭证编号")
                                           .arg(f.db().dialect().sumOrZero(QStringLiteral("借方金额"))));
        QCOMPARE(rows.size(), 2 * kEach);
        int small = 0;
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].integer(0), i + 1);
            QCOMPARE(rows[i].integer(1), 2);
            if (qFuzzyCompare(rows[i].number(2), 1.01)) ++small;
        }
        QCOMPARE(small, kEach);
    }

    // One copy closes January while another saves a voucher into it: either the save came first (and the
    // unaudited voucher stops the closing) or the closing did (and the save is refused); never both.
    void savingAndClosingAtOnceNeverBothSucceed() {
        test::AccountSetFixture f;
        test::insertLines(f.db(), {test::StoredLine("1001").debit(50), test::StoredLine("1002").credit(50)});
        const LoginContext login = f.login();
        for (int round = 0; round < 3; ++round) {
            Outcome saved, closed;
            QString failure;
            std::thread saver([&] {
                try {
                    Database db = f.db().openAgain();
                    saved = saveNewVoucher(db, draft(nextVoucherNumber(db, 1), 5), login);
                } catch (const DbError& e) {
                    failure = e.message();
                }
            });
            closed = Closing::closeMonth(f.db(), 1, 1);
            saver.join();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QVERIFY2(!(saved.ok && closed.ok), "a voucher was saved into the month being closed");
            QVERIFY(saved.ok || closed.ok);
            if (closed.ok) {
                QVERIFY2(saved.text.contains(QStringLiteral("结账")), qPrintable(saved.text));
                return;
            }
            // The save won: the unaudited voucher goes again, and the next round races once more.
            f.db().execute(QStringLiteral("delete from 凭证 where 审核编号 is null"));
        }
    }

    // A writer that cannot get the lock in time is refused with a message a bookkeeper understands, and
    // nothing of its voucher is stored.
    void aBusySetRefusesWithAClearMessage() {
        test::AccountSetFixture f;
        if (!f.onServer()) QSKIP("the wait limit of a file set is the file engine's own");
        Database other = secondCopy(f);
        other.setBusyTimeout(300);
        Transaction writing(f.db(), Transaction::Mode::Immediate);
        try {
            saveNewVoucher(other, draft(1, 10), userNumbered(f, "002"));
            QFAIL("the save went through while another copy held the lock");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("账套正被其他用户修改（如结账或保存凭证），请稍后再试"));
        }
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from 凭证")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(SharedSetTest)
#include "SharedSetTest.moc"
