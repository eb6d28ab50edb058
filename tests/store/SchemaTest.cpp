#include "store/PasswordHash.h"
#include "store/Registry.h"
#include "store/Schema.h"
#include "support/Fixture.h"
#include "support/ServerSets.h"
#include <QDir>
#include <QFile>
#include <QtTest>
#include <optional>

using namespace tavrin;

static QStringList columnsOf(const Database& db, const QString& table) {
    QStringList cols;
    for (const DbRow& r : db.query(QStringLiteral("select name from pragma_table_info(?) order by cid"), {table}))
        cols << r.text(0);
    return cols;
}

class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void accountSetTables_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("科目") << "科目" << QStringList{"科目编码", "科目名称", "科目类别", "流量", "资产", "数量", "发票", "主项目", "次项目", "凭证显示"};
        QTest::newRow("项目") << "项目" << QStringList{"项目编码", "项目名称"};
        QTest::newRow("流量") << "流量" << QStringList{"流量编码", "流量名称"};
        QTest::newRow("资产") << "资产" << QStringList{"资产编码", "资产名称", "计量单位", "数量", "入账日期", "年初原值", "年初折旧", "年初工作量", "总月份", "残值率", "折旧码", "备注", "处置期间"};
        QTest::newRow("凭证") << "凭证" << QStringList{"凭证编号", "入账日期", "凭证摘要", "科目编码", "借方金额", "贷方金额", "入库", "出库", "发票", "资产编码", "流量编码", "主项目编码", "次项目编码", "附件", "制单编号", "记账编号", "审核编号"};
        QTest::newRow("结账") << "结账" << QStringList{"科目编码", "资产编码", "主项目编码", "次项目编码", "借方合计", "贷方合计", "入库合计", "出库合计", "结账期间"};
        QTest::newRow("折旧") << "折旧" << QStringList{"资产编码", "折旧期间", "月折旧"};
        QTest::newRow("工作量") << "工作量" << QStringList{"资产编码", "折旧期间", "月工作量"};
        QTest::newRow("用户") << "用户" << QStringList{"编号", "用户", "密码", "权限"};
        QTest::newRow("打印设置") << "打印设置" << QStringList{"id", "记录合计行高", "记账凭证行高", "单位名称行高", "日期行高", "科目摘要行高", "记账复核行高", "上边距", "下边距", "左边距", "右边距", "记录行数", "纸张类型", "金额线"};
        QTest::newRow("资产负债表") << "资产负债表" << QStringList{"资产", "行次1", "年初数1", "期末数1", "负债及所有者权益", "行次2", "年初数2", "期末数2"};
        QTest::newRow("利润表") << "利润表" << QStringList{"项目", "行次", "本期数", "本年累计数", "上年累计数"};
        QTest::newRow("现金流量表") << "现金流量表" << QStringList{"报表项目", "行次", "本期金额", "本年金额", "上年金额"};
        QTest::newRow("操作日志") << "操作日志" << QStringList{"时间", "用户编号", "操作", "凭证期间", "凭证编号", "原借方合计", "原贷方合计", "新借方合计", "新贷方合计", "说明"};
        QTest::newRow("常用凭证") << "常用凭证" << QStringList{"凭证名称", "行号", "凭证摘要", "科目编码", "借方金额", "贷方金额", "发票", "资产编码", "流量编码", "主项目编码", "次项目编码"};
        QTest::newRow("常用摘要") << "常用摘要" << QStringList{"摘要"};
        QTest::newRow("账套选项") << "账套选项" << QStringList{"选项", "值"};
        QTest::newRow("账套信息") << "账套信息" << QStringList{"单位名称", "启用年份", "启用期间", "科目长度"};
    }
    void accountSetTables() {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        test::TempHome home;
        Database tmpl = Database::open(Registry::templatePath(home.path()), Database::Kind::AccountSet);
        QCOMPARE(columnsOf(tmpl, table), columns);
        QCOMPARE(columnsOf(home.registry().database(), "账套"),
                 QStringList({"账套名称", "数据库名称", "单位名称", "启用年份", "启用期间", "科目长度", "删除密码", "服务器"}));
        QCOMPARE(Schema::accountSetTables().size(), 18);
    }

    // A registry written before server sets were listed gains the column on first open, and its rows read as
    // file sets.
    void olderRegistryGainsTheServerColumn() {
        test::TempHome home;
        const QString path = Registry::registryPath(home.path());
        {
            Database db = Database::open(path, Database::Kind::Registry);
            db.execute("insert into 账套 (账套名称, 数据库名称, 单位名称, 启用年份, 启用期间, 科目长度) values ('旧', 'old', '公司', 2024, 1, 4)");
            db.execute("alter table 账套 drop column 服务器");
            db.dialect().writeStamp(db, Schema::applicationId(Database::Kind::Registry), 1);
        }
        Registry reg = Registry::open(home.path());
        QCOMPARE(columnsOf(reg.database(), "账套").last(), QStringLiteral("服务器"));
        const auto entry = reg.find(QStringLiteral("旧"));
        QVERIFY(entry && !entry->onServer());
        ServerAddress a = ServerAddress::fromText(QStringLiteral("host=db.example;port=5433;dbname=books;user=kuaiji"));
        reg.setServer(QStringLiteral("旧"), a);
        QVERIFY(reg.find(QStringLiteral("旧"))->server == a);
        QVERIFY(!reg.database().scalar("select 服务器 from 账套").toString().contains(QStringLiteral("password")));
    }

    // An account set written before assets could be disposed of gains 处置期间 on first open; its assets are
    // all in use.
    void olderSetGainsTheDisposalColumn() {
        test::TempHome home;
        const QString path = home.registry().accountSetPath("old");
        {
            Database db = Database::create(path, Database::Kind::AccountSet);
            db.execute("insert into 资产 (资产编码, 资产名称) values ('A1', '车床')");
            db.execute("alter table 资产 drop column 处置期间");
            db.execute("alter table 打印设置 drop column 金额线");
            for (const char* t : {"操作日志", "常用凭证", "常用摘要", "账套选项", "账套信息"})
                db.execute(QStringLiteral("drop table %1").arg(QString::fromUtf8(t)));
            db.execute("drop index 凭证_期间科目");
            db.execute("create index 凭证_期间科目 on 凭证 (cast(substr(入账日期,6,2) as integer), 科目编码, 审核编号, 入账日期)");
            db.dialect().writeStamp(db, Schema::applicationId(Database::Kind::AccountSet), 2);
        }
        Database db = Database::open(path, Database::Kind::AccountSet);
        // It gains the trail of changes, templates, summaries and options, empty.
        QCOMPARE(columnsOf(db, "操作日志").size(), 10);
        QCOMPARE(db.scalar("select count(*) from 账套选项").toInt(), 0);
        // The set's own settings are left empty: the first machine that can vouch for them writes them.
        QCOMPARE(db.scalar("select count(*) from 账套信息").toInt(), 0);
        QCOMPARE(columnsOf(db, "资产").last(), QStringLiteral("处置期间"));
        QVERIFY(db.scalar("select 处置期间 from 资产 where 资产编码='A1'").isNull());
        // Each later version follows in the same opening: a set of version 2 prints plain amounts, as it did.
        QCOMPARE(columnsOf(db, "打印设置").last(), QStringLiteral("金额线"));
        QCOMPARE(db.scalar("select count(*) from 打印设置 where 金额线<>0").toInt(), 0);
        // The month index no longer carries the audit mark, which made a batch audit rewrite all of it.
        const QString index = db.scalar("select sql from sqlite_master where name='凭证_期间科目'").toString();
        QVERIFY2(index.contains(QStringLiteral("借方金额")) && !index.contains(QStringLiteral("审核编号")), qPrintable(index));
    }

    void templateContent() {
        test::TempHome home;
        Database db = Database::open(Registry::templatePath(home.path()), Database::Kind::AccountSet);
        QCOMPARE(db.scalar("select count(*) from 科目").toInt(), 66);
        QCOMPARE(db.scalar("select count(*) from 科目 where length(科目编码)<>4").toInt(), 0);
        QCOMPARE(db.scalar("select group_concat(科目编码) from (select 科目编码 from 科目 where 流量=1 order by 1)").toString(),
                 QStringLiteral("1001,1002,1012"));
        QCOMPARE(db.scalar("select 科目编码 from 科目 where 资产=1").toString(), QStringLiteral("1601"));
        QCOMPARE(db.scalar("select 科目类别 from 科目 where 科目编码='5001'").toString(), QStringLiteral("收入"));
        QCOMPARE(db.scalar("select 科目类别 from 科目 where 科目编码='5602'").toString(), QStringLiteral("损益"));
        QCOMPARE(db.scalar("select 科目名称 from 科目 where 科目编码='3103'").toString(), QStringLiteral("本年利润"));
        const auto ps = db.query("select * from 打印设置");
        QCOMPARE(ps.size(), 1);
        QCOMPARE(ps[0].text("id"), QStringLiteral("1"));
        QCOMPARE(ps[0].number("记录合计行高"), 85.0);
        QCOMPARE(ps[0].number("记账复核行高"), 100.0);
        QCOMPARE(ps[0].number("左边距"), 100.0);
        QCOMPARE(ps[0].number("纸张类型"), 1091.0);
        const auto users = db.query("select 编号, 用户, 密码, 权限 from 用户");
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0].text(3), QStringLiteral("审核"));
        QVERIFY(!users[0].text(2).isEmpty()); // stored as a hash, never as the password itself
        QVERIFY(PasswordHash::verify("", users[0].text(2)));
        QVERIFY(!PasswordHash::verify("x", users[0].text(2)));
    }

    // A file that is not ours must never be opened as an empty account set.
    void foreignFilesRefused_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("legacy access file") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20);
        QTest::newRow("text file") << QByteArray("hello, world\n");
    }
    void foreignFilesRefused() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.mdb");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(path, Database::Kind::AccountSet));
        QCOMPARE(QFileInfo(path).size(), qint64(content.size()));
        QVERIFY(QFile::copy(path, dir.filePath("index.mdb")));
        QVERIFY_THROWS_EXCEPTION(DbError, Registry::open(dir.path()));
    }

    void kindsAreNotInterchangeable() {
        test::TempHome home;
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(Registry::registryPath(home.path()), Database::Kind::AccountSet));
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(Registry::templatePath(home.path()), Database::Kind::Registry));
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(home.path() + "/missing.mdb", Database::Kind::AccountSet));
    }

    void transactionRollsBackUnlessCommitted() {
        test::AccountSetFixture f;
        try {
            Transaction tx(f.db());
            f.db().execute("insert into 项目 (项目编码, 项目名称) values (?, ?)", {"P01", "甲"});
            f.db().execute("insert into no_such_table values (1)");
            tx.commit();
        } catch (const DbError&) {
        }
        QCOMPARE(f.db().scalar("select count(*) from 项目").toInt(), 0);
        {
            Transaction tx(f.db());
            f.db().execute("insert into 项目 (项目编码, 项目名称) values (?, ?)", {"O'Brien", "含'引号"});
            tx.commit();
        }
        QCOMPARE(f.db().scalar("select 项目名称 from 项目 where 项目编码=?", {"O'Brien"}).toString(), QStringLiteral("含'引号"));
    }

    // Codes are compared and ordered byte by byte on both engines, also on a server whose databases were made
    // to sort by a language's rules (which put "a2" before "C1" and ignore case).
    void codesOrderByteByByte() {
        test::TempHome home;
        std::optional<ServerAddress> made;
        std::optional<Database> db;
        if (const auto server = test::testServer()) {
            made = test::createServerDatabase(*server, "TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'en-US'");
            db.emplace(Database::createServer(*made, QString(), Database::Kind::AccountSet));
        } else {
            db.emplace(Database::create(QDir(home.path()).filePath("order.mdb"), Database::Kind::AccountSet));
        }
        for (const char* code : {"b1", "C1", "a2", "B1"})
            db->execute("insert into 项目 (项目编码, 项目名称) values (?, 'x')", {QString::fromUtf8(code)});
        QStringList ordered;
        for (const DbRow& r : db->query("select 项目编码 from 项目 order by 项目编码")) ordered << r.text(0);
        QCOMPARE(ordered, QStringList({"B1", "C1", "a2", "b1"}));
        QCOMPARE(db->scalar("select count(*) from 项目 where 项目编码 between 'B1' and 'a2'").toInt(), 3);
        db.reset();
        if (made) test::dropServerDatabase(*made);
    }

    // A set of version 7, on either engine, gains the index that serves the journal's order inside a month;
    // on the server it ends with the row order, which the file engine keeps in every index of its own.
    void version7SetGainsTheJournalIndex() {
        test::AccountSetFixture f;
        Database& db = f.db();
        db.execute("DROP INDEX 凭证_期间日期");
        db.dialect().writeStamp(db, Schema::applicationId(Database::Kind::AccountSet), 7);
        Schema::migrate(db, 7);
        qint64 id = 0;
        int version = 0;
        QVERIFY(db.dialect().readStamp(db, &id, &version));
        QCOMPARE(version, 8);
        // The server writes the definition back with its names quoted.
        const QString index = (f.onServer()
                                   ? db.scalar("select indexdef from pg_indexes where indexname = ?", {"凭证_期间日期"}).toString()
                                   : db.scalar("select sql from sqlite_master where name = ?", {"凭证_期间日期"}).toString())
                                  .remove(QLatin1Char('"'));
        QVERIFY2(index.contains(QStringLiteral("入账日期, 凭证编号")), qPrintable(index));
        QCOMPARE(index.contains(QStringLiteral("tavrin_row")), f.onServer());
    }

    // The month lookups of the heavy queries must be served by the indexes built on the same expression.
    void monthQueriesUseTheIndex() {
        test::AccountSetFixture f;
        const QString sql = QStringLiteral("select 凭证编号 from 凭证 where %1=? and 凭证编号=?")
                                .arg(f.db().dialect().monthOf(QStringLiteral("入账日期")));
        QString detail;
        if (f.onServer()) {
            // An empty table is scanned whatever its indexes; forbidding the scan shows whether one serves.
            f.db().execute("SET enable_seqscan = off");
            // EXPLAIN cannot be prepared with values; these two are our own numbers.
            QString plain = sql;
            plain.replace("=?", "=3", Qt::CaseSensitive);
            for (const DbRow& r : f.db().query("EXPLAIN " + plain)) detail += r.text(0) + ";";
            QVERIFY2(detail.contains("凭证_期间"), qPrintable(detail));
        } else {
            for (const DbRow& r : f.db().query("EXPLAIN QUERY PLAN " + sql, {3, 1})) detail += r.text("detail") + ";";
            QVERIFY2(detail.contains("USING") && detail.contains("INDEX"), qPrintable(detail));
        }
    }
};

QTEST_GUILESS_MAIN(SchemaTest)
#include "SchemaTest.moc"
