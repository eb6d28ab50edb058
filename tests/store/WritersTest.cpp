// Many copies of the program saving into one set file at once: writers wait their turn for the write lock
// and none is refused while others get through; a refusal comes only after the whole wait (10 s), and says
// that another user is writing.
#include "store/Registry.h"
#include "support/Fixture.h"
#include "support/VoucherBuilder.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace tavrin;

namespace {
Outcome saveOne(Database& db, int number) {
    return test::VoucherBuilder(number, QDate(2025, 1, 5))
        .debit(QStringLiteral("1001"), QStringLiteral("100"), QStringLiteral("提现"))
        .credit(QStringLiteral("1002"), QStringLiteral("100"), QStringLiteral("提现"))
        .save(db);
}
} // namespace

class WritersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_home.registry().createSet({"多人", "many", "公司", "1", "2025", "4"}).ok); }

    // Sixteen writers saving as fast as they can: every save goes through.
    void writersTakeTurns() {
        const QString path = m_home.registry().accountSetPath("many");
        constexpr int kWriters = 16, kEach = 12;
        std::atomic<int> refused{0}, ready{0};
        QStringList refusals;
        QMutex mutex;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                Database db = Database::open(path, Database::Kind::AccountSet);
                ++ready;
                while (ready < kWriters) std::this_thread::yield();
                for (int k = 1; k <= kEach; ++k) {
                    Outcome o;
                    try {
                        o = saveOne(db, 1000 * (w + 1) + k);
                    } catch (const DbError& e) {
                        o = Outcome::refusal(e.message(), "错误");
                    }
                    if (!o.ok) {
                        ++refused;
                        QMutexLocker lock(&mutex);
                        refusals << o.text;
                    }
                }
            });
        }
        for (auto& t : writers) t.join();
        QVERIFY2(refused == 0, qPrintable(refusals.join('\n')));
        Database db = Database::open(path, Database::Kind::AccountSet);
        QCOMPARE(db.scalar("select count(*) from 凭证 where 凭证编号 > 1000").toInt(), kWriters * kEach * 2);
    }

    // A writer that holds the lock for 4 s (a long batch on another machine): the next save waits and goes
    // through (it was refused after 3 s).
    void aLongWriterIsWaitedFor() {
        const QString path = m_home.registry().accountSetPath("many");
        Database holder = Database::open(path, Database::Kind::AccountSet);
        Database writer = Database::open(path, Database::Kind::AccountSet);
        std::atomic<bool> holding{false};
        std::thread hold([&] {
            Database db = Database::open(path, Database::Kind::AccountSet);
            Transaction tx(db, Transaction::Mode::Immediate);
            holding = true;
            QThread::msleep(4000);
            tx.commit();
        });
        while (!holding) QThread::msleep(5);
        QElapsedTimer clock;
        clock.start();
        const Outcome o = saveOne(writer, 1);
        const qint64 waited = clock.elapsed();
        hold.join();
        QVERIFY2(o.ok, qPrintable(o.text));
        QVERIFY(waited >= 3500);
    }

    // Refused only once the whole wait is over, with the message that says why.
    void refusedAfterTheWholeWait() {
        const QString path = m_home.registry().accountSetPath("many");
        Database holder = Database::open(path, Database::Kind::AccountSet);
        Database writer = Database::open(path, Database::Kind::AccountSet);
        writer.setBusyTimeout(600);
        Transaction tx(holder, Transaction::Mode::Immediate);
        QElapsedTimer clock;
        clock.start();
        try {
            Transaction second(writer, Transaction::Mode::Immediate);
            QFAIL("two writers held the lock");
        } catch (const DbError& e) {
            QCOMPARE(e.cause(), DbError::Cause::Busy);
            QVERIFY(e.message().contains("其他用户正在写入"));
        }
        QVERIFY(clock.elapsed() >= 580);
        QVERIFY(clock.elapsed() < 3000);
    }

private:
    test::TempHome m_home;
};

QTEST_GUILESS_MAIN(WritersTest)
#include "WritersTest.moc"
