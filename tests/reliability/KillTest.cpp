// Kills a month close, a big voucher save, a batch post, a renumbering of a month, the first start and a year end at random moments, and
// checks each time that the file is sound and holds all of the command's work or none of it (a year end
// stopped after its new file was whole is finished as the user would: the next 年度结转 registers the file;
// a batch post commits whole vouchers a chunk at a time, so it may also leave some vouchers posted whole). A few kills run in CI; a
// bench run sets TAVRIN_KILL_RUNS (at least 20) for more. TAVRIN_KILL_SEED repeats a run's random moments.
// Also fills a small file system to the last byte, where the machine allows one to be mounted.
#include "periods/YearEnd.h"
#include "shell/LoginContext.h"
#include "store/Registry.h"
#include "store/ServerAdmin.h"
#include "store/SetMove.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

using namespace tavrin;

namespace {
const QString kWorker = QStringLiteral(TAVRIN_RELIABILITY_WORKER);
constexpr int kLines = 30000;    // voucher lines of the month that is closed or posted
constexpr int kSaveLines = 2000; // lines of the voucher that is saved
constexpr int kMoveLines = 4000; // lines of the set moved onto the server (every run copies and compares it)

// The month's lines for closing (audited) or for posting (not posted), written in one statement.
void seedMonth(Database& db, bool audited, int lines = kLines) {
    db.execute(QStringLiteral(
                   "insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,主项目编码,资产编码,制单编号,"
                   "记账编号,审核编号) "
                   "select i/10+1, '2024-01-15', '摘要', (select 科目编码 from (select 科目编码, row_number() over (order by 科目编码) - 1 as k from 科目) "
                   "where k = i%25), "
                   "case when i%2=0 then i%1000+0.25 else 0 end, case when i%2=1 then i%1000+0.25 else 0 end, "
                   "case when i%3=0 then 'P'||(i%7) end, case when i%5=0 then 'A'||(i%4) end, '001', ?, ? "
                   "from (with recursive n(i) as (select 0 union all select i+1 from n where i<?) select i from n)"),
               {audited ? QVariant(QStringLiteral("001")) : QVariant(), audited ? QVariant(QStringLiteral("001")) : QVariant(),
                lines - 1});
}

struct Scenario {
    QString name;
    QStringList args; // after the command word and the path
    bool folder = false; // the command works on a folder (the first start), not on a set's file
};

int killRuns() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TAVRIN_KILL_RUNS", &ok);
    return ok && n > 0 ? n : 3;
}
} // namespace

class KillTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killAtRandomMoments_data();
    void killAtRandomMoments();
    void diskFull();

private:
    QTemporaryDir m_seeds;
    QRandomGenerator m_random;
    // What the command leaves when it runs to its end, measured by a full run of it.
    QHash<QString, QString> m_everything;
    // The server database of the current run of a server scenario.
    ServerAddress m_serverTarget;
    // A database of its own for one run, dropped afterwards; `missing`: only its name, for work that creates it.
    struct ServerTarget {
        ServerAddress address;
        ServerTarget(const ServerAddress& server, bool missing) : address(test::createServerDatabase(server)) {
            if (missing) test::dropServerDatabase(address);
        }
        ~ServerTarget() {
            try {
                test::dropServerDatabase(address);
            } catch (const std::exception&) {
            }
        }
    };

    QString seedFile(const QString& scenario) const { return m_seeds.filePath(scenario + QStringLiteral(".mdb")); }
    QString seedFolder(const QString& scenario) const { return m_seeds.filePath(scenario); }
    // "none", "all" or a description of the half state found, for the file (or folder) after a run.
    QString stateAfter(const QString& scenario, const QString& target);
};

void KillTest::initTestCase() {
    QVERIFY2(QFileInfo::exists(kWorker), qPrintable(kWorker));
    const quint32 seed = qEnvironmentVariableIsSet("TAVRIN_KILL_SEED")
                             ? quint32(qEnvironmentVariableIntValue("TAVRIN_KILL_SEED"))
                             : QRandomGenerator::global()->generate();
    m_random.seed(seed);
    qInfo("kill moments from TAVRIN_KILL_SEED=%u, %d kills per command", seed, killRuns());
    Registry reg = Registry::open(m_seeds.path());
    for (const char* name : {"close", "post", "save", "renumber", "move"}) {
        const QString n = QString::fromLatin1(name);
        QVERIFY(reg.createSet({n, n, QStringLiteral("公司"), QStringLiteral("1"), QStringLiteral("2024"), QStringLiteral("4")}).ok);
        Database db = Database::open(seedFile(n), Database::Kind::AccountSet);
        if (n != QLatin1String("save"))
            seedMonth(db, n == QLatin1String("close") || n == QLatin1String("move"),
                      n == QLatin1String("move") ? kMoveLines : kLines);
        // Every other number left out, and the dates out of the numbers' order.
        if (n == QLatin1String("renumber"))
            db.execute(QStringLiteral("update 凭证 set 凭证编号=凭证编号*2, 入账日期=printf('2024-01-%02d', 1+(凭证编号*7)%28)"));
        db.checkpoint();
    }
    // A program folder with set 甲, its year closed on the month's lines, for the year end.
    Registry carry = Registry::open(seedFolder(QStringLiteral("carry")));
    QVERIFY(carry.createSet({QStringLiteral("甲"), QStringLiteral("a"), QStringLiteral("公司"), QStringLiteral("1"),
                             QStringLiteral("2024"), QStringLiteral("4")}).ok);
    Database db = Database::open(carry.accountSetPath(QStringLiteral("a")), Database::Kind::AccountSet);
    seedMonth(db, true);
    db.execute(QStringLiteral("insert into 结账 (科目编码, 资产编码, 主项目编码, 借方合计, 贷方合计, 结账期间) "
                              "select 科目编码, 资产编码, 主项目编码, sum(借方金额), sum(贷方金额), 12 from 凭证 "
                              "group by 科目编码, 资产编码, 主项目编码"));
    db.checkpoint();
}

QString KillTest::stateAfter(const QString& scenario, const QString& target) {
    if (scenario == QLatin1String("create")) {
        // The next start clears what the creation left: the set is whole and listed, or there is nothing.
        Registry reg = Registry::open(target);
        const bool listed = reg.find(QStringLiteral("甲")).has_value();
        const bool file = QFileInfo::exists(reg.accountSetPath(QStringLiteral("a")));
        const QStringList left = QDir(target).entryList({QStringLiteral("a.mdb*")}, QDir::Files);
        if (listed && file) {
            Database db = reg.openSet(*reg.find(QStringLiteral("甲")));
            return db.scalar(QStringLiteral("select count(*) from 科目")).toInt() == 66 ? QStringLiteral("all")
                                                                                       : QStringLiteral("half template");
        }
        if (!listed && left.isEmpty()) return QStringLiteral("none");
        return QStringLiteral("listed %1, left: %2").arg(listed).arg(left.join(QLatin1Char(' ')));
    }
    if (scenario == QLatin1String("servercreate") || scenario == QLatin1String("servermove")) {
        Registry reg = Registry::open(target);
        const auto entry = reg.find(QStringLiteral("甲"));
        const bool move = scenario == QLatin1String("servermove");
        // For a move the set is listed either way: on the server (opening it finishes a move that was only
        // waiting to set the old file aside) or still in its file.
        if (entry && entry->onServer()) {
            Database db = reg.openSet(*entry);
            if (move && QFileInfo::exists(reg.accountSetPath(QStringLiteral("a")))) return QStringLiteral("file left beside the server set");
            const int rows = db.scalar(QStringLiteral("select count(*) from %1").arg(move ? QStringLiteral("凭证") : QStringLiteral("科目"))).toInt();
            return rows == (move ? kMoveLines : 66) ? QStringLiteral("all") : QStringLiteral("half copy listed: %1 rows").arg(rows);
        }
        const ServerAddress address = m_serverTarget;
        const ServerAdmin::State state = ServerAdmin::stateOf(address, {});
        if (state == ServerAdmin::State::HoldsSet || state == ServerAdmin::State::HoldsOther)
            return QStringLiteral("the server holds a set nobody lists (state %1)").arg(int(state));
        // Whatever half copy is there, the next try recognises and clears it.
        Outcome retry;
        if (move) {
            Database session = reg.openSet(*entry);
            if (session.scalar(QStringLiteral("select count(*) from 凭证")).toInt() != kMoveLines) return QStringLiteral("file lost lines");
            retry = SetMove::moveToServer(reg, QStringLiteral("甲"), session, QStringLiteral("001"), address, {});
        } else {
            retry = reg.createServerSet({QStringLiteral("甲"), QStringLiteral("a"), QStringLiteral("公司"), QStringLiteral("1"),
                                         QStringLiteral("2024"), QStringLiteral("4")},
                                        address, {});
        }
        return retry.ok ? QStringLiteral("none") : QStringLiteral("retry refused: ") + retry.text;
    }
    if (scenario == QLatin1String("registry")) {
        // The next start must succeed and find a whole template, whatever the first one left.
        try {
            Registry reg = Registry::open(target);
            Database tmpl = Database::open(Registry::templatePath(target), Database::Kind::AccountSet);
            if (!tmpl.integrityProblems().isEmpty()) return QStringLiteral("damaged template");
            const int accounts = tmpl.scalar(QStringLiteral("select count(*) from 科目")).toInt();
            const int users = tmpl.scalar(QStringLiteral("select count(*) from 用户")).toInt();
            return accounts == 66 && users == 1 ? QStringLiteral("all") : QStringLiteral("half template %1/%2").arg(accounts).arg(users);
        } catch (const DbError& e) {
            return QStringLiteral("next start fails: ") + e.message();
        }
    }
    if (scenario == QLatin1String("carry")) {
        // What the user meets next: no new set, or one listed, or a whole file the next 年度结转 lists.
        Registry reg = Registry::open(target);
        const YearEnd::CarryForwardTarget next{QStringLiteral("甲2025"), QStringLiteral("a2025")};
        const QString how = QStringLiteral("all");
        if (!reg.find(next.name)) {
            if (!YearEnd::isInterruptedCarryForward(reg, next)) {
                const bool half = QFileInfo::exists(reg.accountSetPath(next.databaseName));
                return half ? QStringLiteral("a file the next year end cannot use") : QStringLiteral("none");
            }
            LoginContext login;
            login.accountSetName = QStringLiteral("甲");
            const Outcome o = YearEnd::registerCarriedSet(reg, login, next);
            if (!o.ok) return QStringLiteral("not registered: ") + o.text;
        }
        Database set = reg.openSet(*reg.find(next.name));
        if (!set.integrityProblems().isEmpty()) return QStringLiteral("damaged next year");
        const int openings = set.scalar(QStringLiteral("select count(*) from 结账 where 结账期间=0")).toInt();
        const double balance = set.scalar(QStringLiteral("select sum(借方合计)-sum(贷方合计) from 结账")).toDouble();
        return how + QStringLiteral(":%1:%2").arg(openings).arg(qRound64(balance * 100));
    }
    Database db = Database::open(target, Database::Kind::AccountSet);
    const QStringList problems = db.integrityProblems();
    if (!problems.isEmpty()) return QStringLiteral("damaged: ") + problems.join(QLatin1Char(';'));
    if (scenario == QLatin1String("close")) {
        const int rows = db.scalar(QStringLiteral("select count(*) from 结账 where 结账期间=1")).toInt();
        if (rows == 0) return QStringLiteral("none");
        const double closed = db.scalar(QStringLiteral("select sum(借方合计)-sum(贷方合计)+sum(借方合计) from 结账 where 结账期间=1")).toDouble();
        const double lines = db.scalar(QStringLiteral("select sum(借方金额)-sum(贷方金额)+sum(借方金额) from 凭证")).toDouble();
        return std::abs(closed - lines) < 1e-6 ? QStringLiteral("all:%1").arg(rows) : QStringLiteral("half close, %1 rows").arg(rows);
    }
    if (scenario == QLatin1String("renumber")) {
        // Whole vouchers of ten lines each, numbered as seeded (even) or 1..n: never a mixture.
        const int broken = db.scalar(QStringLiteral("select count(*) from (select 凭证编号 from 凭证 group by 凭证编号 "
                                                    "having count(*)<>10 or count(distinct 入账日期)<>1) as x")).toInt();
        const int vouchers = db.scalar(QStringLiteral("select count(distinct 凭证编号) from 凭证")).toInt();
        const int odd = db.scalar(QStringLiteral("select count(distinct 凭证编号) from 凭证 where 凭证编号%2=1")).toInt();
        const int highest = db.scalar(QStringLiteral("select max(凭证编号) from 凭证")).toInt();
        if (broken != 0) return QStringLiteral("%1 vouchers torn").arg(broken);
        if (odd == 0 && highest == 2 * vouchers) return QStringLiteral("none");
        if (highest == vouchers) return QStringLiteral("all:%1").arg(vouchers);
        return QStringLiteral("half renumbered, highest %1 of %2").arg(highest).arg(vouchers);
    }
    if (scenario == QLatin1String("post")) {
        // The batch commits a few whole vouchers at a time: a kill leaves each voucher posted whole or not at
        // all, every posted one with its line in the trail, and the next batch does the rest.
        const int torn = db.scalar(QStringLiteral("select count(*) from (select 凭证编号 from 凭证 group by 凭证编号 "
                                                  "having count(记账编号) not in (0, count(*))) as x")).toInt();
        const int unlogged = db.scalar(QStringLiteral("select count(distinct 凭证编号) from 凭证 where 记账编号 is not null and "
                                                      "凭证编号 not in (select 凭证编号 from 操作日志 where 操作='批量记账')")).toInt();
        if (torn != 0) return QStringLiteral("%1 vouchers torn").arg(torn);
        if (unlogged != 0) return QStringLiteral("%1 posted vouchers missing from the trail").arg(unlogged);
        const int posted = db.scalar(QStringLiteral("select count(*) from 凭证 where 记账编号 is not null")).toInt();
        return posted == 0 ? QStringLiteral("none") : posted == kLines ? QStringLiteral("all") : QStringLiteral("whole vouchers");
    }
    const int lines = db.scalar(QStringLiteral("select count(*) from 凭证")).toInt();
    return lines == 0 ? QStringLiteral("none") : lines == kSaveLines ? QStringLiteral("all") : QStringLiteral("%1 lines saved").arg(lines);
}

void KillTest::killAtRandomMoments_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("extra");
    // Under the postgres label the server's work is killed; otherwise the file's.
    if (test::testServer()) {
        QTest::newRow("server set created") << "servercreate" << QStringList();
        QTest::newRow("set moved onto the server") << "servermove" << QStringList();
        return;
    }
    QTest::newRow("month close") << "close" << QStringList();
    QTest::newRow("voucher save") << "save" << QStringList{QString::number(kSaveLines)};
    QTest::newRow("batch post") << "post" << QStringList();
    QTest::newRow("renumbering") << "renumber" << QStringList();
    QTest::newRow("first start") << "registry" << QStringList();
    QTest::newRow("year end") << "carry" << QStringList();
    QTest::newRow("set file created") << "create" << QStringList();
}

void KillTest::killAtRandomMoments() {
    QFETCH(QString, scenario);
    QFETCH(QStringList, extra);
    const bool onServer = scenario.startsWith(QLatin1String("server"));
    const bool folder = onServer || scenario == QLatin1String("registry") || scenario == QLatin1String("carry") ||
                        scenario == QLatin1String("create");
    // One run: a fresh copy of the seed, the command started, and killed after `delayMs` (or left alone when
    // negative). Returns whether the command had ended by itself and the time it took from "start".
    auto run = [&](int delayMs, QString& state, qint64& tookMs) -> bool {
        QTemporaryDir dir;
        const QString target = folder ? dir.path() : dir.filePath(QStringLiteral("a.mdb"));
        if (!folder && !QFile::copy(seedFile(scenario), target)) return false;
        if (scenario == QLatin1String("carry")) {
            QDir(target).mkpath(QStringLiteral("modle"));
            for (const char* file : {"index.mdb", "a.mdb", "modle/modle.mdb"})
                if (!QFile::copy(QDir(seedFolder(scenario)).filePath(QString::fromUtf8(file)),
                                 QDir(target).filePath(QString::fromUtf8(file))))
                    return false;
        }
        QStringList args = extra;
        std::optional<ServerTarget> server;
        if (onServer) {
            // Each run gets a database of its own; a creation also makes it itself when it is missing.
            server.emplace(*test::testServer(), scenario == QLatin1String("servercreate"));
            m_serverTarget = server->address;
            args << server->address.toText();
        }
        if (scenario == QLatin1String("servermove")) {
            // The set to move: a month of 30,000 lines in the file a.mdb, listed as 甲.
            Registry reg = Registry::open(target);
            if (!reg.createSet({QStringLiteral("甲"), QStringLiteral("a"), QStringLiteral("公司"), QStringLiteral("1"),
                                QStringLiteral("2024"), QStringLiteral("4")})
                     .ok)
                return false;
            QFile::remove(reg.accountSetPath(QStringLiteral("a")));
            if (!QFile::copy(seedFile(QStringLiteral("move")), reg.accountSetPath(QStringLiteral("a")))) return false;
        }
        QProcess p;
        p.start(kWorker, QStringList{scenario, target} + args);
        if (!p.waitForStarted(10000)) return false;
        QElapsedTimer clock;
        while (!p.canReadLine() && p.state() == QProcess::Running) p.waitForReadyRead(50);
        clock.start();
        bool ended = true;
        if (delayMs >= 0) {
            ended = p.waitForFinished(delayMs) && p.exitStatus() == QProcess::NormalExit;
            if (!ended) {
                p.kill();
                p.waitForFinished(10000);
            }
        } else {
            p.waitForFinished(60000);
        }
        tookMs = clock.elapsed();
        state = stateAfter(scenario, target);
        return ended;
    };

    QString full;
    qint64 duration = 0;
    QVERIFY(run(-1, full, duration));
    QVERIFY2(full.startsWith(QLatin1String("all")), qPrintable(full));
    int midway = 0, after = 0;
    for (int i = 0; i < killRuns(); ++i) {
        const int delay = int(m_random.bounded(quint32(duration + duration / 10 + 1)));
        QString state;
        qint64 took = 0;
        const bool ended = run(delay, state, took);
        (ended ? after : midway) += 1;
        const bool wholeVouchers = scenario == QLatin1String("post") && state == QLatin1String("whole vouchers");
        QVERIFY2(state == QLatin1String("none") || state == full || wholeVouchers,
                 qPrintable(QStringLiteral("killed after %1 ms: %2").arg(delay).arg(state)));
        if (ended) QCOMPARE(state, full);
    }
    qInfo("%s: command takes %lld ms; %d kills during it, %d after it; every file sound, all or nothing written",
          qPrintable(scenario), duration, midway, after);
}

// The disk fills while vouchers are saved: the user reads that the disk is full, every voucher is whole or
// absent, the file stays sound, and a backup or a new set on the full disk fails without leaving half files.
// The small file system is a tmpfs mounted in a private mount namespace; where the machine does not allow
// one, the test says so and skips.
void KillTest::diskFull() {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) QSKIP("no unshare tool to mount a small file system");
    QTemporaryDir mountPoint;
    QProcess p;
    p.start(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("mount -t tmpfs -o size=3m tavrin-full \"$1\" || exit 77; exec \"$2\" diskfull \"$1\""),
                      QStringLiteral("sh"), mountPoint.path(), kWorker});
    if (!p.waitForStarted(10000)) QSKIP("cannot start unshare");
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitCode() == 77 || (out.isEmpty() && p.exitCode() != 0))
        QSKIP(qPrintable(QStringLiteral("this machine does not allow a small file system to be mounted: ") + err.trimmed()));
    qInfo("%s", qPrintable(out.trimmed()));
    QVERIFY2(!out.contains(QLatin1String("FAIL")) && p.exitCode() == 0, qPrintable(out + err));
    QVERIFY(out.count(QLatin1String("OK")) >= 7);
}

QTEST_GUILESS_MAIN(KillTest)
#include "KillTest.moc"
