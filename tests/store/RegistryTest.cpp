#include "store/Registry.h"
#include "support/Fixture.h"
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace tavrin;

namespace {
NewAccountSet input(const QString& name, const QString& db, const QString& company = "公司") {
    return {name, db, company, "1", "2024", "4"};
}
} // namespace

class RegistryTest : public QObject {
    Q_OBJECT
private slots:
    void createTrimsAndRegisters() {
        test::TempHome home;
        const Outcome o = home.registry().createSet({"  甲账套 ", " abc ", " 甲公司 ", " 3 ", " 2025 ", " 5 "});
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.text, QStringLiteral("账套创建完毕"));
        QCOMPARE(o.title, QStringLiteral("^_^"));
        QVERIFY(QFileInfo::exists(home.path() + "/abc.mdb"));
        QVERIFY(!QFileInfo::exists(home.path() + "/abc .mdb"));
        const auto e = home.registry().find("甲账套");
        QVERIFY(e.has_value());
        QCOMPARE(e->databaseName, QStringLiteral("abc"));
        QCOMPARE(e->companyName, QStringLiteral("甲公司"));
        QCOMPARE(e->startYear, 2025);
        QCOMPARE(e->startPeriod, 3);
        QCOMPARE(e->codeLength, 5);
        Database set = Database::open(home.path() + "/abc.mdb", Database::Kind::AccountSet);
        QCOMPARE(set.scalar("select count(*) from 科目").toInt(), 66);
        QCOMPARE(home.registry().setNames(), QStringList({"甲账套"}));
    }

    void createRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("message");
        const QString plain = Registry::databaseNameProblem("../x");
        QTest::newRow("empty input") << "乙" << "  " << "未添全";
        QTest::newRow("same set name") << "甲" << "other" << "账套或数据库名称重复";
        QTest::newRow("same database name") << "乙" << "first" << "账套或数据库名称重复";
        QTest::newRow("parent folder") << "乙" << "../escape" << plain;
        QTest::newRow("slash") << "乙" << "a/b" << plain;
        QTest::newRow("backslash") << "乙" << "a\\b" << plain;
        QTest::newRow("dots") << "乙" << ".." << plain;
        QTest::newRow("memory") << "乙" << ":memory:" << plain;
        QTest::newRow("uri") << "乙" << "file:x?mode=memory" << plain;
        QTest::newRow("control char") << "乙" << QString("a") + QChar(7) << plain;
        QTest::newRow("too long") << "乙" << QString(101, 'x') << plain;
    }
    void createRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, db);
        QFETCH(QString, message);
        test::TempHome home;
        QVERIFY(home.registry().createSet(input("甲", "first")).ok);
        const QStringList before = QDir(home.path()).entryList(QDir::Files);
        const Outcome o = home.registry().createSet(input(name, db));
        QVERIFY(!o.ok);
        QCOMPARE(o.text, message);
        QCOMPARE(o.title, QStringLiteral("错误"));
        QCOMPARE(o.icon, Messages::Icon::Error);
        QCOMPARE(home.registry().setNames(), QStringList({"甲"}));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), before);
        QVERIFY(!QFileInfo::exists(QDir(home.path()).absoluteFilePath("../escape.mdb")));
    }

    void chineseDatabaseNameIsFine() {
        test::TempHome home;
        QVERIFY(home.registry().createSet(input("中文", "二〇二五账")).ok);
        QVERIFY(QFileInfo::exists(home.path() + "/二〇二五账.mdb"));
    }

    // An account-set file the registry does not list may still hold someone's books.
    void existingFileIsNotOverwritten() {
        test::TempHome home;
        QFile f(home.path() + "/kept.mdb");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        const Outcome o = home.registry().createSet(input("新", "kept"));
        QVERIFY(!o.ok);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious"));
        QVERIFY(home.registry().setNames().isEmpty());
    }

    void deleteUnderPassword() {
        test::TempHome home;
        Registry& reg = home.registry();
        QVERIFY(reg.createSet(input("甲", "a")).ok);
        QVERIFY(reg.createSet(input("乙", "b")).ok);
        Outcome wrong = reg.deleteSet("甲", "x");
        QVERIFY(!wrong.ok);
        QCOMPARE(wrong.text, QStringLiteral("密码错误"));
        QVERIFY(QFileInfo::exists(home.path() + "/a.mdb"));
        // A new set's delete password is empty.
        Outcome ok = reg.deleteSet("甲", "");
        QVERIFY(ok.ok);
        QCOMPARE(ok.text, QStringLiteral("删除账套成功"));
        QCOMPARE(ok.title, QStringLiteral("信息"));
        QVERIFY(!QFileInfo::exists(home.path() + "/a.mdb"));
        QCOMPARE(reg.setNames(), QStringList({"乙"}));
        QVERIFY(QFileInfo::exists(home.path() + "/b.mdb"));
    }

    void changeDeletePassword() {
        test::TempHome home;
        Registry& reg = home.registry();
        QVERIFY(reg.createSet(input("甲", "a")).ok);
        QCOMPARE(reg.changeDeletePassword("甲", "wrong", "新密码").text, QStringLiteral("密码错误"));
        const Outcome o = reg.changeDeletePassword("甲", "", "新密码");
        QVERIFY(o.ok);
        QCOMPARE(o.text, QStringLiteral("密码修改成功"));
        const QString stored = reg.database().scalar("select 删除密码 from 账套").toString();
        QVERIFY(!stored.contains("新密码"));
        QVERIFY(!reg.deleteSet("甲", "").ok);
        QVERIFY(reg.deleteSet("甲", "新密码").ok);
    }

    void changeCompany() {
        test::TempHome home;
        QVERIFY(home.registry().createSet(input("甲", "a", "旧名")).ok);
        const Outcome o = home.registry().changeCompany("甲", "新名'有限公司");
        QCOMPARE(o.text, QStringLiteral("单位名称更新成功"));
        QCOMPARE(home.registry().find("甲")->companyName, QStringLiteral("新名'有限公司"));
    }

    void backupCopiesIntoEveryFolder() {
        test::AccountSetFixture f({"甲", "abc"});
        f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P01', '工程')");
        QTemporaryDir target;
        const QStringList folders = {target.filePath("home/mybake"), target.filePath("up/mybake"), target.filePath("prog/mybake")};
        const Outcome o = f.home().registry().backup(f.db(), "/abc.mdb", folders);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.text, QStringLiteral("备份数据成功"));
        for (const QString& folder : folders) {
            Database copy = Database::open(folder + "/abc.mdb", Database::Kind::AccountSet);
            QCOMPARE(copy.scalar("select 项目名称 from 项目").toString(), QStringLiteral("工程"));
            Database reg = Database::open(folder + "/index.mdb", Database::Kind::Registry);
            QCOMPARE(reg.scalar("select 账套名称 from 账套").toString(), QStringLiteral("甲"));
        }
        // Existing copies are replaced by the newer state.
        f.db().execute("delete from 项目");
        QVERIFY(f.home().registry().backup(f.db(), "/abc.mdb", folders).ok);
        Database copy = Database::open(folders[0] + "/abc.mdb", Database::Kind::AccountSet);
        QCOMPARE(copy.scalar("select count(*) from 项目").toInt(), 0);
    }

    void backupFailureIsReported() {
        test::AccountSetFixture f({"甲", "abc"});
        QTemporaryDir target;
        QFile blocker(target.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const Outcome o = f.home().registry().backup(f.db(), "/abc.mdb", {target.filePath("ok"), target.filePath("file/mybake")});
        QVERIFY(!o.ok);
        QCOMPARE(o.title, QStringLiteral("错误"));
        QVERIFY(o.text.contains("file/mybake"));
        QVERIFY(QFileInfo::exists(target.filePath("ok/abc.mdb")));
    }

    void backupFoldersFollowTheUsersHome() {
        const QStringList folders = Registry::backupFolders("/prog");
        QCOMPARE(folders.size(), 3);
        QCOMPARE(folders[0], QDir::cleanPath(QDir::homePath() + "/mybake"));
        QCOMPARE(folders[1], QDir::cleanPath(QDir::currentPath() + "/../mybake"));
        QCOMPARE(folders[2], QStringLiteral("/prog/mybake"));
    }

    void currentPeriod_data() {
        QTest::addColumn<int>("startPeriod");
        QTest::addColumn<QList<int>>("closed");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing closed") << 4 << QList<int>{} << 4;
        QTest::newRow("only opening rows") << 3 << QList<int>{0, 0} << 3;
        QTest::newRow("3 and 4 closed") << 3 << QList<int>{0, 3, 4} << 5;
        QTest::newRow("12 closed") << 1 << QList<int>{12} << 13;
        QTest::newRow("max below start") << 6 << QList<int>{0, 2} << 6;
    }
    void currentPeriod() {
        QFETCH(int, startPeriod);
        QFETCH(QList<int>, closed);
        QFETCH(int, expected);
        test::AccountSetFixture f;
        for (int p : closed)
            f.db().execute("insert into 结账 (科目编码, 结账期间) values ('1001', ?)", {p});
        QCOMPARE(computeCurrentPeriod(f.db(), startPeriod), expected);
    }
};

QTEST_GUILESS_MAIN(RegistryTest)
#include "RegistryTest.moc"
