#include "store/PasswordHash.h"
#include <QtTest>

using namespace tavrin;

// The suite runs with cheap hashes; this test clears the setting itself, so the real cost is still exercised.
class PasswordHashTest : public QObject {
    Q_OBJECT
private slots:
    void costFollowsTheSetting_data() {
        QTest::addColumn<QByteArray>("setting"); // empty: the variable is absent
        QTest::addColumn<QString>("costPrefix");
        const QString full = QStringLiteral("$argon2id$v=19$m=65536,t=2,");
        QTest::newRow("absent: full cost") << QByteArray() << full;
        QTest::newRow("0: full cost") << QByteArray("0") << full;
        QTest::newRow("other text: full cost") << QByteArray("cheap") << full;
        QTest::newRow("1: cheapest cost") << QByteArray("1") << QStringLiteral("$argon2id$v=19$m=8,t=1,");
    }
    void costFollowsTheSetting() {
        QFETCH(QByteArray, setting);
        QFETCH(QString, costPrefix);
        if (setting.isNull())
            qunsetenv(PasswordHash::cheapHashVariable);
        else
            qputenv(PasswordHash::cheapHashVariable, setting);
        const QString stored = PasswordHash::hash(QStringLiteral("记账123"));
        QVERIFY2(stored.startsWith(costPrefix), qPrintable(stored));
        QVERIFY(PasswordHash::verify(QStringLiteral("记账123"), stored));
        QVERIFY(!PasswordHash::verify(QStringLiteral("记账124"), stored));
        QVERIFY(!PasswordHash::verify(QString(), stored));
    }

    // The cost travels inside the stored text: a hash made under either setting verifies under the other.
    void eitherCostVerifiesUnderTheOther() {
        qputenv(PasswordHash::cheapHashVariable, "1");
        const QString cheap = PasswordHash::hash(QString());
        qunsetenv(PasswordHash::cheapHashVariable);
        const QString full = PasswordHash::hash(QString());
        QVERIFY(PasswordHash::verify(QString(), cheap));
        qputenv(PasswordHash::cheapHashVariable, "1");
        QVERIFY(PasswordHash::verify(QString(), full));
        QVERIFY(!PasswordHash::verify(QStringLiteral("x"), full));
    }
};

QTEST_GUILESS_MAIN(PasswordHashTest)
#include "PasswordHashTest.moc"
