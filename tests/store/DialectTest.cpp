// Every piece of SQL the engine's dialect hands out, run on the engine: the month and year the books group
// by, the parts of a code, sums over nothing, searches, column lists, exact amounts, the file's stamp and
// its backup. Runs on both engines (the postgres label runs it on the server).
#include "platform/Amount.h"
#include "store/Dialect.h"
#include "support/Fixture.h"
#include <QtTest>

using namespace tavrin;

class DialectTest : public QObject {
    Q_OBJECT
private slots:
    void expressions() {
        test::AccountSetFixture f;
        const Dialect& d = f.db().dialect();
        const QString date = QStringLiteral("'2024-03-15'");
        const QVector<std::pair<QString, QString>> cases = {
            {d.monthOf(date), QStringLiteral("3")},
            {d.monthOf(QStringLiteral("'2024-12-01'")), QStringLiteral("12")},
            {d.yearOf(date), QStringLiteral("2024")},
            {d.leftOf(QStringLiteral("'100201'"), 4), QStringLiteral("1002")},
            {d.rightOf(QStringLiteral("'100201'"), 2), QStringLiteral("01")},
            {d.lengthOf(QStringLiteral("'银行存款'")), QStringLiteral("4")},
        };
        for (const auto& [expression, expected] : cases)
            QCOMPARE(f.db().scalar(QStringLiteral("select ") + expression).toString(), expected);
    }

    void sumsAndSearches() {
        test::AccountSetFixture f;
        const Dialect& d = f.db().dialect();
        QCOMPARE(f.db().scalar(QStringLiteral("select %1 from 凭证").arg(d.sumOrZero("借方金额"))).toDouble(), 0.0);
        QVERIFY(!f.db().scalar(QStringLiteral("select %1 from 凭证").arg(d.sumOrZero("借方金额"))).isNull());
        f.db().execute("insert into 项目 (项目编码, 项目名称) values ('Ab%1', '北京')");
        f.db().execute("insert into 项目 (项目编码, 项目名称) values ('AbX1', '上海')");
        const QString sql = QStringLiteral("select count(*) from 项目 where ") + d.containsCondition("项目编码");
        QCOMPARE(f.db().scalar(sql, {Dialect::containsPattern("aB")}).toInt(), 2); // case-insensitive
        QCOMPARE(f.db().scalar(sql, {Dialect::containsPattern("%")}).toInt(), 1);  // % is a character
        QCOMPARE(f.db().scalar(sql, {Dialect::containsPattern("b_")}).toInt(), 0); // so is _
        QStringList columns;
        for (const DbRow& r : f.db().query(d.listColumnsSql(), {QStringLiteral("凭证")})) columns << r.text(0);
        QCOMPARE(columns.size(), 17);
        QCOMPARE(columns.first(), QStringLiteral("凭证编号"));
        QCOMPARE(columns.last(), QStringLiteral("审核编号"));
        const QVector<DbRow> ordered = f.db().query(
            QStringLiteral("select 项目编码 from 项目 order by %1").arg(d.rowOrder()));
        QCOMPARE(ordered.at(0).text(0), QStringLiteral("Ab%1"));
    }

    // The long read binds values as the other reads do and gives the same numbers and dates; a faulty
    // statement is an error, not an empty result.
    void fastReadMatchesTheOtherReads() {
        test::AccountSetFixture f;
        Database& db = f.db();
        for (const auto& [number, date, summary] :
             {std::tuple{7, "2024-03-15", "甲"}, std::tuple{8, "2024-12-01", "乙"}, std::tuple{9, "2024-03-20", "甲"}})
            db.execute(QStringLiteral("insert into 凭证 (凭证编号, 入账日期, 凭证摘要, 借方金额, 贷方金额) values (?,?,?,1,0)"),
                       {number, QString::fromUtf8(date), QString::fromUtf8(summary)});
        const QString sql = QStringLiteral("select 凭证编号, 入账日期, %1 from 凭证 where 凭证摘要=? and 凭证编号>=? "
                                           "and 借方金额>? and 入账日期<=? order by 凭证编号")
                                .arg(db.dialect().monthOf(QStringLiteral("入账日期")));
        const Params params{QStringLiteral("甲"), qint64(7), 0.5, QDate(2024, 3, 31)};
        QVector<std::tuple<qint64, QDate, qint64>> fast, slow;
        db.forEachFast(sql, params, [&](const FastRow& r) {
            fast.append({r.integer(0), r.date(1), r.integer(2)});
            return true;
        });
        for (const DbRow& r : db.query(sql, params))
            slow.append({r.integer(0), Dialect::dateFrom(r.value(1)), r.integer(2)});
        QCOMPARE(fast.size(), 2);
        QCOMPARE(fast, slow);
        QCOMPARE(std::get<1>(fast.at(1)), QDate(2024, 3, 20));
        int seen = 0;
        db.forEachFast(QStringLiteral("select 凭证编号 from 凭证"), {}, [&](const FastRow&) { return ++seen, false; });
        QCOMPARE(seen, 1); // the callback stops the read
        QVERIFY_THROWS_EXCEPTION(DbError, db.forEachFast(QStringLiteral("select nothing from 凭证"), {},
                                                         [](const FastRow&) { return true; }));
    }

    // Each kind of value as the long read gives it: empty text for NULL, Chinese text whole, decimals read in
    // the C locale, a sum of cents as a whole number, a "?" inside quotes left alone; and whatever ends a
    // read (the caller stopping, the caller throwing), the next statement runs on the same connection.
    void fastReadValuesAndEndings() {
        test::AccountSetFixture f;
        Database& db = f.db();
        db.execute(QStringLiteral("insert into 凭证 (凭证编号, 入账日期, 凭证摘要, 借方金额, 贷方金额, 发票) values "
                                  "(1, '2024-05-06', '收到货款？', 1234567.89, 0, NULL), (2, '2024-05-xx', '', 0.1, 0.2, 'F?1')"));
        using Seen = std::tuple<qint64, QString, QString, QString, double, qint64, QDate>;
        QVector<Seen> seen;
        db.forEachFast(QStringLiteral("select 凭证编号, 凭证摘要, 发票, '?', 借方金额, cast(round((借方金额+贷方金额)*100) "
                                      "as bigint), 入账日期 from 凭证 where 凭证编号>=? order by 凭证编号"),
                       {1}, [&](const FastRow& r) {
                           // The texts are the engine's until the next row: copied.
                           seen.append({r.integer(0), QStringView(r.text(1)).toString(), QStringView(r.text(2)).toString(),
                                        QStringView(r.text(3)).toString(), r.real(4), r.integer(5), r.date(6)});
                           return r.columnCount() == 7;
                       });
        const QVector<Seen> expected = {
            {1, QStringLiteral("收到货款？"), QString(), QStringLiteral("?"), 1234567.89, 123456789, QDate(2024, 5, 6)},
            {2, QString(), QStringLiteral("F?1"), QStringLiteral("?"), 0.1, 30, QDate()},
        };
        QCOMPARE(seen, expected);
        // A decimal asked for as a whole number gives its whole part on both engines.
        qint64 rounded = 0;
        db.forEachFast(QStringLiteral("select 借方金额 from 凭证 where 凭证编号=1"), {}, [&](const FastRow& r) {
            rounded = r.integer(0);
            return true;
        });
        QCOMPARE(rounded, qint64(1234567));

        int rows = 0;
        db.forEachFast(QStringLiteral("select 凭证编号 from 凭证"), {}, [&](const FastRow&) { return ++rows, false; });
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from 凭证")).toInt(), 2);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 db.forEachFast(QStringLiteral("select 凭证编号 from 凭证"), {},
                                                [](const FastRow&) -> bool { throw std::runtime_error("stop"); }));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from 凭证")).toInt(), 2);
        // While a server's rows arrive its connection can run nothing else: a statement asked for meanwhile
        // (a timer woken by a progress bar) is refused as busy, and the read goes on.
        if (db.isServer()) {
            int inner = 0;
            db.forEachFast(QStringLiteral("select 凭证编号 from 凭证 order by 凭证编号"), {}, [&](const FastRow&) {
                try {
                    db.scalar(QStringLiteral("select 1"));
                } catch (const DbError& e) {
                    if (e.cause() == DbError::Cause::Busy) ++inner;
                }
                return true;
            });
            QCOMPARE(inner, 2);
        }
    }

    // A stored amount comes back to the cent, and a month of cents sums to the cent.
    void amountsAreExact() {
        test::AccountSetFixture f;
        f.db().execute("insert into 凭证 (凭证编号, 入账日期, 科目编码, 借方金额) values (1, '2024-01-05', '1001', ?)",
                       {1234567.89});
        QCOMPARE(f.db().scalar("select 借方金额 from 凭证").toDouble(), 1234567.89);
        for (int i = 0; i < 999; ++i)
            f.db().execute("insert into 凭证 (凭证编号, 入账日期, 科目编码, 借方金额) values (2, '2024-01-05', '1001', 0.01)");
        const double sum = f.db()
                               .scalar(QStringLiteral("select %1 from 凭证 where 凭证编号=2")
                                           .arg(f.db().dialect().sumOrZero("借方金额")))
                               .toDouble();
        QCOMPARE(round2(sum), 9.99);
    }

    void stampAndBackup() {
        test::AccountSetFixture f;
        qint64 id = 0;
        int version = 0;
        QVERIFY(f.db().dialect().readStamp(f.db(), &id, &version));
        QCOMPARE(id, Q_INT64_C(0x54415653));
        QVERIFY(version >= 1);
        f.db().execute("insert into 项目 (项目编码, 项目名称) values ('P1', '一')");
        const QString copy = f.home().path() + QStringLiteral("/copy.mdb");
        f.db().copyTo(copy);
        Database opened = Database::open(copy, Database::Kind::AccountSet);
        QCOMPARE(opened.scalar("select 项目名称 from 项目").toString(), QStringLiteral("一"));
    }

    // The write lock is taken when the transaction starts: a second writer cannot begin while it is held.
    void writeTransactionLocksAtOnce() {
        test::AccountSetFixture f;
        Database other = f.db().openAgain();
        other.setBusyTimeout(0);
        Transaction tx(f.db(), Transaction::Mode::Immediate);
        bool refused = false;
        try {
            Transaction second(other, Transaction::Mode::Immediate);
        } catch (const DbError&) {
            refused = true;
        }
        QVERIFY(refused);
    }
};

QTEST_MAIN(DialectTest)
#include "DialectTest.moc"
