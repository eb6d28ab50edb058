#include "Dialect.h"
#include "Database.h"

namespace tavrin {

QString Dialect::containsPattern(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

namespace {

class SqliteDialect final : public Dialect {
public:
    QString engineName() const override { return QStringLiteral("SQLite"); }
    QString monthOf(const QString& field) const override {
        return QStringLiteral("CAST(substr(%1,6,2) AS INTEGER)").arg(field);
    }
    QString yearOf(const QString& field) const override {
        return QStringLiteral("CAST(substr(%1,1,4) AS INTEGER)").arg(field);
    }
    QString leftOf(const QString& field, int n) const override {
        return QStringLiteral("substr(%1,1,%2)").arg(field).arg(n);
    }
    QString rightOf(const QString& field, int n) const override {
        return QStringLiteral("substr(%1,-%2)").arg(field).arg(n);
    }
    QString lengthOf(const QString& field) const override { return QStringLiteral("length(%1)").arg(field); }
    // total() is SQLite's sum that answers 0.0 over no rows.
    QString sumOrZero(const QString& expression) const override {
        return QStringLiteral("total(%1)").arg(expression);
    }
    // like is case-insensitive for Latin letters in SQLite already.
    QString containsCondition(const QString& field) const override {
        return field + QStringLiteral(" like ? escape '\\'");
    }
    QString rowOrder() const override { return QStringLiteral("rowid"); }
    QString beginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString beginRead() const override { return QStringLiteral("BEGIN"); }
    QString listColumnsSql() const override {
        return QStringLiteral("select name, type from pragma_table_info(?) order by cid");
    }
    QString textType() const override { return QStringLiteral("TEXT"); }
    QString integerType() const override { return QStringLiteral("INTEGER"); }
    // SQLite's REAL is an 8-byte IEEE double.
    QString amountType() const override { return QStringLiteral("REAL"); }

    void writeStamp(const Database& db, qint64 applicationId, int version) const override {
        // PRAGMA takes no bound values; both are numbers of our own.
        db.execute(QStringLiteral("PRAGMA application_id=%1").arg(applicationId));
        db.execute(QStringLiteral("PRAGMA user_version=%1").arg(version));
    }
    bool readStamp(const Database& db, qint64* applicationId, int* version) const override {
        try {
            *applicationId = db.scalar(QStringLiteral("PRAGMA application_id")).toLongLong();
            *version = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
            return true;
        } catch (const DbError&) {
            return false;
        }
    }
    void configure(const Database& db) const override {
        // WAL keeps readers and the writer apart; FULL sync because a saved voucher must survive a power cut.
        db.execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
        db.query(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.execute(QStringLiteral("PRAGMA synchronous=FULL"));
        db.execute(QStringLiteral("PRAGMA busy_timeout=5000"));
    }
    void backupTo(const Database& db, const QString& targetPath) const override {
        // VACUUM INTO writes a fresh, consistent file from one snapshot.
        db.execute(QStringLiteral("VACUUM INTO ?"), {targetPath});
    }
    void checkpoint(const Database& db) const override {
        db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    void makeSelfContained(const Database& db) const override {
        checkpoint(db);
        db.query(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
};

} // namespace

std::shared_ptr<const Dialect> sqliteDialect() {
    static const std::shared_ptr<const Dialect> dialect = std::make_shared<SqliteDialect>();
    return dialect;
}

} // namespace tavrin
