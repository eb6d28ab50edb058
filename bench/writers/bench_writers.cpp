// Many writers saving vouchers into one set at once, on both engines: saves per second with 1, 4 and 16
// writers (each a connection of its own, as a copy of the program on another machine holds it), and every
// refusal counted, beside the floor: the same two lines written by bare SQL in one write transaction each.
// Two kinds of numbers: "own" (each writer numbers its vouchers in a range of its own, so only the wait for
// the write lock can refuse one) and "proposed" (each writer takes the number the voucher window would
// propose just before saving, as people typing at once do: a number another writer took meanwhile is
// refused unless the save gives the next free one).
// Usage: [TAVRIN_PG=host=...;port=...;dbname=postgres;user=...] bench_writers [seconds per run, default 4]
#include "store/Registry.h"
#include "support/ServerSets.h"
#include "support/VoucherBuilder.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tavrin;

namespace {
struct Run {
    int saves = 0;
    int refused = 0;
    double seconds = 0;
    QString firstRefusal;
};

using Opener = std::function<Database()>;

Outcome saveVoucher(Database& db, int number) {
    return test::VoucherBuilder(number, QDate(2025, 1, 5))
        .debit(QStringLiteral("1001"), QStringLiteral("100.25"), QStringLiteral("提现"))
        .credit(QStringLiteral("1002"), QStringLiteral("100.25"), QStringLiteral("提现"))
        .save(db);
}

// The floor: what the engine itself needs for one voucher of two lines in one write transaction.
void bareVoucher(Database& db, int number) {
    Transaction tx(db, Transaction::Mode::Immediate);
    for (int side = 0; side < 2; ++side)
        db.execute(QStringLiteral("insert into 凭证 (凭证编号, 入账日期, 凭证摘要, 科目编码, 借方金额, 贷方金额, 制单编号) "
                                  "values (?, '2025-01-05', '提现', ?, ?, ?, '001')"),
                   {number, side ? QStringLiteral("1002") : QStringLiteral("1001"), side ? 0.0 : 100.25, side ? 100.25 : 0.0});
    tx.commit();
}

enum class Mode { Bare, Own, Proposed };

Run run(const Opener& open, int writers, Mode mode, double seconds) {
    {
        Database db = open();
        db.execute(QStringLiteral("delete from 凭证"));
    }
    std::atomic<int> ready{0}, saves{0}, refused{0};
    std::atomic<bool> stop{false};
    QString firstRefusal;
    QMutex mutex;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            Database db = open();
            ++ready;
            while (ready < writers) std::this_thread::yield();
            for (int k = 1; !stop; ++k) {
                try {
                    if (mode == Mode::Bare) {
                        bareVoucher(db, 100000 * (w + 1) + k);
                        ++saves;
                        continue;
                    }
                    const int number = mode == Mode::Own ? 100000 * (w + 1) + k : nextVoucherNumber(db, 1);
                    const Outcome o = saveVoucher(db, number);
                    if (o.ok) {
                        ++saves;
                        continue;
                    }
                    ++refused;
                    QMutexLocker lock(&mutex);
                    if (firstRefusal.isEmpty()) firstRefusal = o.text;
                } catch (const DbError& e) {
                    ++refused;
                    QMutexLocker lock(&mutex);
                    if (firstRefusal.isEmpty()) firstRefusal = e.message();
                }
            }
        });
    }
    while (ready < writers) QThread::msleep(1);
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(qint64(seconds * 1000));
    stop = true;
    for (auto& t : threads) t.join();
    return {saves, refused, clock.elapsed() / 1000.0, firstRefusal};
}

void report(const char* engine, const Opener& open, double seconds) {
    std::printf("\n%s (%.0f s per run)\n", engine, seconds);
    std::printf("%-9s %-9s %12s %10s %12s  %s\n", "writers", "numbers", "saves/s", "refused", "floor ratio", "first refusal");
    for (int writers : {1, 4, 16}) {
        const Run floor = run(open, writers, Mode::Bare, seconds);
        const double floorRate = floor.saves / floor.seconds;
        std::printf("%-9d %-9s %12.1f %10d %12s\n", writers, "bare SQL", floorRate, floor.refused, "1.00");
        for (Mode mode : {Mode::Own, Mode::Proposed}) {
            const Run r = run(open, writers, mode, seconds);
            const double rate = r.saves / r.seconds;
            std::printf("%-9d %-9s %12.1f %10d %12.2f  %s\n", writers, mode == Mode::Own ? "own" : "proposed", rate, r.refused,
                        floorRate / qMax(rate, 0.001), qPrintable(r.firstRefusal.left(40)));
        }
        std::fflush(stdout);
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 4.0;
    QTemporaryDir home;
    Registry reg = Registry::open(home.path());
    if (!reg.createSet({QStringLiteral("多人"), QStringLiteral("many"), QStringLiteral("公司"), QStringLiteral("1"),
                        QStringLiteral("2025"), QStringLiteral("4")})
             .ok)
        return 1;
    const QString file = reg.accountSetPath(QStringLiteral("many"));
    report("file set (SQLite, WAL, synchronous=FULL)", [&] { return Database::open(file, Database::Kind::AccountSet); },
           seconds);
    const QString pg = qEnvironmentVariable("TAVRIN_PG");
    if (pg.isEmpty()) {
        std::printf("\nno TAVRIN_PG: the server is not measured\n");
        return 0;
    }
    const ServerAddress server = ServerAddress::fromText(pg);
    const ServerAddress set = test::createServerSet(server, reg.templatePath(home.path()));
    report("server set (PostgreSQL)", [&] { return Database::openServer(set, {}, Database::Kind::AccountSet); }, seconds);
    test::dropServerDatabase(set);
    return 0;
}
