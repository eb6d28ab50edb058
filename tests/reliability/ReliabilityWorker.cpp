// The child process of the reliability test: runs one long command on an account set and is killed by the
// test at a random moment. It says "start" just before the command begins and "done" once it has returned.
// "diskfull" runs a whole scenario on a small file system that the test mounts for it and reports each check.
#include "ledger/MonthClosing.h"
#include "periods/YearEnd.h"
#include "shell/LoginContext.h"
#include "store/Registry.h"
#include "store/SetMove.h"
#include "support/VoucherBuilder.h"
#include "vouchers/VoucherBook.h"
#include "vouchers/VoucherPosting.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace tavrin;

namespace {
// The super administrator of a new set, who writes the vouchers.
LoginContext writer() {
    LoginContext c;
    c.userNumber = QStringLiteral("001");
    return c;
}

void say(const char* word) {
    std::fputs(word, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

VoucherDraft bigVoucher(int number, int lines) {
    test::VoucherBuilder b(number, QDate(2024, 1, 10));
    for (int i = 0; i < lines; ++i) {
        if (i % 2 == 0)
            b.debit(QStringLiteral("1001"), QStringLiteral("12.34"), QStringLiteral("第%1行").arg(i), QStringLiteral("库存现金"));
        else
            b.credit(QStringLiteral("1002"), QStringLiteral("12.34"), QStringLiteral("第%1行").arg(i), QStringLiteral("银行存款"));
    }
    return b.draft();
}

LoginContext auditor() {
    LoginContext u;
    u.userNumber = QStringLiteral("001");
    u.userName = QStringLiteral("超级管理员");
    u.userRight = QStringLiteral("审核");
    return u;
}

int check(bool ok, const QString& what) {
    std::printf("%s %s\n", ok ? "OK" : "FAIL", what.toUtf8().constData());
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// Fills the disk with vouchers until the engine refuses, then checks that the refusal says so in Chinese, that
// every voucher is there whole or not at all, that the file is sound, and that a backup and a new set on the
// full disk fail cleanly.
int diskFull(const QString& folder) {
    int failures = 0;
    Registry reg = Registry::open(folder);
    const Outcome created = reg.createSet({QStringLiteral("甲"), QStringLiteral("a"), QStringLiteral("公司"),
                                           QStringLiteral("1"), QStringLiteral("2024"), QStringLiteral("4")});
    failures += check(created.ok, QStringLiteral("set created: ") + created.text);
    const QString path = reg.accountSetPath(QStringLiteral("a"));
    QString message;
    int saved = 0;
    {
        Database db = Database::open(path, Database::Kind::AccountSet);
        try {
            for (int n = 1; n < 100000; ++n) {
                const Outcome o = saveNewVoucher(db, bigVoucher(n, 200), writer());
                if (!o.ok) {
                    message = o.text;
                    break;
                }
                saved = n;
            }
        } catch (const DbError& e) {
            message = e.message();
        }
        failures += check(message.contains(QStringLiteral("磁盘已满")), QStringLiteral("disk full told: ") + message);
        failures += check(!message.contains(QStringLiteral("不是本软件")), QStringLiteral("not called a foreign file"));
        // The backup's copy cannot be made either: refused, the partial file removed.
        QDir().mkpath(folder + QStringLiteral("/mybake"));
        const Outcome backup = reg.backup(db, QStringLiteral("/a.mdb"), {folder + QStringLiteral("/mybake")});
        failures += check(!backup.ok && backup.text.contains(QStringLiteral("mybake")), QStringLiteral("backup refused: ") + backup.text);
        const QStringList left = QDir(folder + QStringLiteral("/mybake")).entryList(QStringList{QStringLiteral("*.partial*")}, QDir::Files);
        failures += check(left.isEmpty(), QStringLiteral("no partial backup left: ") + left.join(QLatin1Char(' ')));
    }
    // A new set on the full disk: refused, no half file left.
    try {
        const Outcome o = reg.createSet({QStringLiteral("乙"), QStringLiteral("b"), QStringLiteral("公司"), QStringLiteral("1"),
                                         QStringLiteral("2024"), QStringLiteral("4")});
        failures += check(!o.ok || QFileInfo::exists(reg.accountSetPath(QStringLiteral("b"))), QStringLiteral("second set: ") + o.text);
    } catch (const DbError& e) {
        failures += check(e.message().contains(QStringLiteral("磁盘已满")) || e.message().contains(QStringLiteral("无法写入文件")),
                          QStringLiteral("second set refused: ") + e.message());
    }
    Database db = Database::open(path, Database::Kind::AccountSet);
    failures += check(db.integrityProblems().isEmpty(), QStringLiteral("file sound after the full disk"));
    const int lines = db.scalar(QStringLiteral("select count(*) from 凭证")).toInt();
    failures += check(saved > 0 && lines == saved * 200,
                      QStringLiteral("%1 vouchers whole, %2 lines").arg(saved).arg(lines));
    return failures;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) return 2;
    const QString what = args.at(1), path = args.at(2);
    try {
        if (what == QLatin1String("diskfull")) return diskFull(path) == 0 ? 0 : 1;
        if (what == QLatin1String("registry")) {
            say("start");
            Registry::open(path);
            say("done");
            return 0;
        }
        if (what == QLatin1String("carry")) {
            // The year end of set 甲 (its year closed) into 甲2025, as the 年度结转 window runs it.
            Registry reg = Registry::open(path);
            const std::optional<AccountSetEntry> entry = reg.find(QStringLiteral("甲"));
            if (!entry) return 2;
            Database old = reg.openSet(*entry);
            LoginContext login = writer();
            login.accountSetName = entry->name;
            login.startPeriod = 1;
            say("start");
            const Outcome o = YearEnd::carryForward(reg, old, login, {QStringLiteral("甲2025"), QStringLiteral("a2025")},
                                                    noProgress());
            say(o.ok ? "done" : "refused");
            return 0;
        }
        // Creating a set: in a file of the program folder at `path`, or on the server named by the third argument.
        if (what == QLatin1String("create") || what == QLatin1String("servercreate")) {
            Registry reg = Registry::open(path);
            const NewAccountSet input{QStringLiteral("甲"), QStringLiteral("a"), QStringLiteral("公司"), QStringLiteral("1"),
                                      QStringLiteral("2024"), QStringLiteral("4")};
            say("start");
            const Outcome o = what == QLatin1String("create")
                                  ? reg.createSet(input)
                                  : reg.createServerSet(input, ServerAddress::fromText(args.value(3)), QString());
            say(o.ok ? "done" : "refused");
            return 0;
        }
        // Moving the set 甲 of the program folder at `path` onto the server named by the third argument.
        if (what == QLatin1String("servermove")) {
            Registry reg = Registry::open(path);
            Database session = reg.openSet(*reg.find(QStringLiteral("甲")));
            say("start");
            const Outcome o = SetMove::moveToServer(reg, QStringLiteral("甲"), session, QStringLiteral("001"),
                                                    ServerAddress::fromText(args.value(3)), QString());
            say(o.ok ? "done" : "refused");
            return 0;
        }
        Database db = Database::open(path, Database::Kind::AccountSet);
        if (what == QLatin1String("close")) {
            say("start");
            const Outcome o = Closing::closeMonth(db, 1, 1);
            say(o.ok ? "done" : "refused");
        } else if (what == QLatin1String("save")) {
            const VoucherDraft draft = bigVoucher(1, args.value(3).toInt());
            say("start");
            const Outcome o = saveNewVoucher(db, draft, writer());
            say(o.ok ? "done" : "refused");
        } else if (what == QLatin1String("renumber")) {
            const QVector<Renumbering> plan = renumberingPlan(db, 1);
            say("start");
            const Outcome o = renumberMonth(db, 1, {QStringLiteral("001"), 2024, 1, 1}, plan);
            say(o.ok ? "done" : "refused");
        } else if (what == QLatin1String("post")) {
            say("start");
            const BatchResult r = runBatchCommand(db, BatchCommand::Post, 1, auditor());
            say(r.outcome.ok ? "done" : "refused");
        } else {
            return 2;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
