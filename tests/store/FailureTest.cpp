// Failures around the commands: another copy writing or holding the set, a damaged file, a lost registry row,
// a backup that cannot be made. Each must end in a Chinese message that names the cause, with nothing lost.
#include "shell/RegistryWindows.h"
#include "store/InUseLock.h"
#include "store/Registry.h"
#include "support/Fixture.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tavrin;

namespace {
// Overwrites the middle of a database file, leaving its header (and so its application id) intact: a file of
// ours that a disk or a crash damaged.
void damage(const QString& path, qint64 from = 4096) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    QVERIFY(size > from + 4 * 4096);
    f.seek(from);
    f.write(QByteArray(int(size - from - 4096), '\xA5'));
}

bool hasLatinWords(const QString& text) {
    // The path may hold Latin letters; the message around it must not be the engine's English.
    for (const char* w : {"database", "locked", "disk", "malformed", "unable", "readonly", "error"})
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
    return false;
}

QSqlError engineFailure(int code) {
    return QSqlError(QStringLiteral("Unable to fetch row"), QStringLiteral("some English text"),
                     QSqlError::StatementError, QString::number(code));
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
} // namespace

class FailureTest : public QObject {
    Q_OBJECT
private slots:
    void engineCodesBecomeChineseMessages_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("words");
        using C = DbError::Cause;
        QTest::newRow("busy") << 5 << int(C::Busy) << "其他用户正在写入,请稍后再试";
        QTest::newRow("locked") << 6 << int(C::Busy) << "其他用户正在写入,请稍后再试";
        QTest::newRow("busy snapshot (extended)") << (5 | (2 << 8)) << int(C::Busy) << "其他用户正在写入";
        QTest::newRow("corrupt") << 11 << int(C::Damaged) << "已损坏";
        QTest::newRow("not a database") << 26 << int(C::Damaged) << "已损坏";
        QTest::newRow("read-only") << 8 << int(C::ReadOnly) << "只读";
        QTest::newRow("disk full") << 13 << int(C::DiskFull) << "磁盘已满";
        QTest::newRow("cannot open") << 14 << int(C::CannotOpen) << "无法打开";
        QTest::newRow("input/output") << 10 << int(C::CannotOpen) << "读写数据库文件时出错";
        QTest::newRow("program fault") << 1 << int(C::Other) << "联系技术支持";
    }
    void engineCodesBecomeChineseMessages() {
        QFETCH(int, code);
        QFETCH(int, cause);
        QFETCH(QString, words);
        QTemporaryDir dir;
        const QString path = dir.filePath("账套.mdb");
        const DbError e = engineError(*sqliteDialect(), engineFailure(code), path);
        QCOMPARE(int(e.cause()), cause);
        QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        QVERIFY(!e.message().contains("不是本软件"));
        if (cause != int(DbError::Cause::Busy) && cause != int(DbError::Cause::Other))
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        if (cause != int(DbError::Cause::Other)) QVERIFY2(!hasLatinWords(e.message()), qPrintable(e.message()));
    }

    // A write that waits on another copy's write lock gives up after a short wait and says why.
    void writerWaitingOnAnotherCopy() {
        test::AccountSetFixture f;
        Database other = Database::open(f.login().accountSetPath, Database::Kind::AccountSet);
        Transaction held(other, Transaction::Mode::Immediate);
        other.execute("insert into 项目 (项目编码, 项目名称) values ('P9', '他人')");
        f.db().setBusyTimeout(200);
        try {
            Transaction tx(f.db(), Transaction::Mode::Immediate);
            QFAIL("the write lock was taken twice");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("其他用户正在写入,请稍后再试"));
            QCOMPARE(e.cause(), DbError::Cause::Busy);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, f.db().execute("insert into 项目 (项目编码) values ('P1')"));
        held.commit();
        QCOMPARE(f.db().execute("insert into 项目 (项目编码) values ('P1')"), 1);
    }

    // A damaged file of ours is told as damaged, with its path, never as a file of another program.
    void damagedFileOfOurs() {
        test::TempHome home;
        QVERIFY(home.registry().createSet({"甲", "a", "公司", "1", "2024", "4"}).ok);
        const QString path = home.path() + "/a.mdb";
        {
            Database db = Database::open(path, Database::Kind::AccountSet);
            Transaction tx(db);
            for (int i = 0; i < 3000; ++i)
                db.execute("insert into 项目 (项目编码, 项目名称) values (?, ?)", {QString::number(i), QString(20, 'x')});
            tx.commit();
        }
        const QString copy = home.path() + "/b.mdb";
        QVERIFY(QFile::copy(path, copy));
        damage(path);
        try {
            Database db = Database::open(path, Database::Kind::AccountSet);
            db.query("select * from 项目");
            db.query("select * from 科目");
            QFAIL("a damaged file was read without complaint");
        } catch (const DbError& e) {
            QCOMPARE(e.cause(), DbError::Cause::Damaged);
            QVERIFY2(e.message().contains("已损坏"), qPrintable(e.message()));
            QVERIFY(e.message().contains(QDir::toNativeSeparators(path)));
            QVERIFY(!e.message().contains("不是本软件"));
            QVERIFY2(!hasLatinWords(e.message().remove(QDir::toNativeSeparators(path))), qPrintable(e.message()));
        }
        // A backup of a set whose rows are damaged fails, says so, and leaves no partial file beside the copies.
        damage(copy, QFileInfo(copy).size() / 2);
        QTemporaryDir target;
        Database db = Database::open(copy, Database::Kind::AccountSet);
        QFile old(target.filePath("a.mdb"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older backup");
        old.close();
        const Outcome o = home.registry().backup(db, "/a.mdb", {target.path()});
        QVERIFY(!o.ok);
        QVERIFY2(o.text.contains("已损坏"), qPrintable(o.text));
        QCOMPARE(filesIn(target.path()), QStringList({"a.mdb", "index.mdb"}));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("an older backup"));
        // A file of another program is still told as such.
        QFile foreign(home.path() + "/foreign.mdb");
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write(QByteArray("\x00\x01\x00\x00Standard Jet DB", 19) + QByteArray(4096, '\0'));
        foreign.close();
        try {
            Database::open(foreign.fileName(), Database::Kind::AccountSet);
            QFAIL("a foreign file was opened");
        } catch (const DbError& e) {
            QCOMPARE(e.cause(), DbError::Cause::NotOurs);
            QVERIFY(e.message().contains("不是本软件"));
        }
    }

    // A set open in another copy of the program is not deleted under it.
    void setInUseIsNotDeleted() {
        test::TempHome home;
        Registry& reg = home.registry();
        QVERIFY(reg.createSet({"甲", "a", "公司", "1", "2024", "4"}).ok);
        const QString path = home.path() + "/a.mdb";
        {
            Database open = Database::open(path, Database::Kind::AccountSet);
            const Outcome o = reg.deleteSet("甲", "");
            QVERIFY(!o.ok);
            QCOMPARE(o.text, QStringLiteral("账套正在使用,不能删除"));
            QCOMPARE(o.title, QStringLiteral("错误"));
            QVERIFY(QFileInfo::exists(path));
            QVERIFY(reg.find("甲").has_value());
            open.execute("insert into 项目 (项目编码) values ('P1')");
        }
        // Closed in every copy: it goes, with its lock file.
        QVERIFY(reg.deleteSet("甲", "").ok);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(InUseLock::lockPath(path)));
        // While it is being deleted, no copy opens it.
        QVERIFY(reg.createSet({"乙", "b", "公司", "1", "2024", "4"}).ok);
        std::unique_ptr<InUseLock> deleting;
        QCOMPARE(InUseLock::tryAcquire(home.path() + "/b.mdb", InUseLock::Mode::Exclusive, deleting),
                 InUseLock::Result::Acquired);
        try {
            Database::open(home.path() + "/b.mdb", Database::Kind::AccountSet);
            QFAIL("opened a set being deleted");
        } catch (const DbError& e) {
            QCOMPARE(e.cause(), DbError::Cause::InUse);
        }
    }

    // An account-set file whose registry row was lost is offered for registering again, with its data.
    void lostRegistryRowIsRegisteredAgain() {
        test::TempHome home;
        test::TestServices services;
        Registry& reg = home.registry();
        QVERIFY(reg.createSet({"甲", "kept", "公司", "1", "2024", "4"}).ok);
        {
            Database db = Database::open(home.path() + "/kept.mdb", Database::Kind::AccountSet);
            db.execute("insert into 项目 (项目编码, 项目名称) values ('P1', '留存')");
        }
        reg.database().execute("delete from 账套");
        QVERIFY(reg.isUnregisteredSetFile(" kept "));
        QVERIFY(!reg.isUnregisteredSetFile("missing"));
        QVERIFY(!reg.isUnregisteredSetFile("../kept"));

        CreateAccountSetWindow w(reg, services.messages, services.navigator);
        w.findChild<QLineEdit*>("账套编辑框")->setText("甲账套");
        w.findChild<QLineEdit*>("数据库编辑框")->setText("kept");
        w.findChild<QLineEdit*>("单位编辑框")->setText("甲公司");
        services.messages.answerNext(false);
        w.findChild<QPushButton*>("创建按钮")->click();
        QVERIFY(services.messages.lastText().contains("kept.mdb 已存在，但不在账套列表中"));
        QVERIFY(reg.setNames().isEmpty());
        w.findChild<QPushButton*>("创建按钮")->click();
        QCOMPARE(services.messages.lastText(), QStringLiteral("账套登记完毕"));
        QCOMPARE(reg.find("甲账套")->databaseName, QStringLiteral("kept"));
        Database db = Database::open(home.path() + "/kept.mdb", Database::Kind::AccountSet);
        QCOMPARE(db.scalar("select 项目名称 from 项目").toString(), QStringLiteral("留存"));
        // A file of another program under that name is still refused, not registered.
        QFile foreign(home.path() + "/other.mdb");
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write("not ours");
        foreign.close();
        QVERIFY(!reg.isUnregisteredSetFile("other"));
        QVERIFY(!reg.createSet({"乙", "other", "公司", "1", "2024", "4"}).ok);
    }

    // A first start killed half-way (or stopped by a full disk) leaves at most a temporary file, which the next
    // start replaces; a half-made index.mdb would stop every later start.
    void leftoverOfAFirstStart() {
        QTemporaryDir dir;
        QFile half(dir.filePath("index.mdb.new"));
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("SQLite format 3");
        half.close();
        Registry reg = Registry::open(dir.path());
        QVERIFY(reg.setNames().isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("index.mdb.new")));
        QVERIFY(!QFileInfo::exists(dir.filePath("modle/modle.mdb.new")));
    }
};

QTEST_MAIN(FailureTest)
#include "FailureTest.moc"
