#include "Schema.h"
#include "Dialect.h"

namespace tavrin::Schema {

namespace {
// "TAVI" and "TAVS": the registry and an account set can never be mistaken for each other or for a
// file of another program.
constexpr qint64 kRegistryId = 0x54415649;
constexpr qint64 kAccountSetId = 0x54415653;

const char* const kRegistryTables[] = {
    "CREATE TABLE 账套 (账套名称 TEXT, 数据库名称 TEXT, 单位名称 TEXT, 启用年份 INTEGER, 启用期间 INTEGER, "
    "科目长度 INTEGER, 删除密码 TEXT, 服务器 TEXT)",
};

// The set's own settings, one row: a machine that joins a shared set reads them here instead of having them
// typed again (a year typed wrong would date its vouchers into another year's books).
const char* const kSettingsTable =
    "CREATE TABLE 账套信息 (单位名称 TEXT, 启用年份 INTEGER, 启用期间 INTEGER, 科目长度 INTEGER)";

// Column order matters: the query and print windows list the fields of 凭证 in the table's own order.
const char* const kAccountSetTables[] = {
    "CREATE TABLE 科目 (科目编码 TEXT, 科目名称 TEXT, 科目类别 TEXT, 流量 INTEGER DEFAULT 0, 资产 INTEGER DEFAULT 0, "
    "数量 INTEGER DEFAULT 0, 发票 INTEGER DEFAULT 0, 主项目 INTEGER DEFAULT 0, 次项目 INTEGER DEFAULT 0, 凭证显示 TEXT)",
    "CREATE TABLE 项目 (项目编码 TEXT, 项目名称 TEXT)",
    "CREATE TABLE 流量 (流量编码 TEXT, 流量名称 TEXT)",
    "CREATE TABLE 资产 (资产编码 TEXT, 资产名称 TEXT, 计量单位 TEXT, 数量 REAL DEFAULT 0, 入账日期 TEXT, "
    "年初原值 REAL DEFAULT 0, 年初折旧 REAL DEFAULT 0, 年初工作量 REAL DEFAULT 0, 总月份 REAL DEFAULT 0, "
    "残值率 REAL DEFAULT 0, 折旧码 INTEGER, 备注 TEXT, 处置期间 INTEGER)",
    "CREATE TABLE 凭证 (凭证编号 INTEGER, 入账日期 TEXT, 凭证摘要 TEXT, 科目编码 TEXT, 借方金额 REAL NOT NULL DEFAULT 0, "
    "贷方金额 REAL NOT NULL DEFAULT 0, 入库 REAL NOT NULL DEFAULT 0, 出库 REAL NOT NULL DEFAULT 0, 发票 TEXT, "
    "资产编码 TEXT, 流量编码 TEXT, 主项目编码 TEXT, 次项目编码 TEXT, 附件 INTEGER DEFAULT 0, 制单编号 TEXT, "
    "记账编号 TEXT, 审核编号 TEXT)",
    "CREATE TABLE 结账 (科目编码 TEXT, 资产编码 TEXT, 主项目编码 TEXT, 次项目编码 TEXT, 借方合计 REAL NOT NULL DEFAULT 0, "
    "贷方合计 REAL NOT NULL DEFAULT 0, 入库合计 REAL NOT NULL DEFAULT 0, 出库合计 REAL NOT NULL DEFAULT 0, 结账期间 INTEGER)",
    "CREATE TABLE 折旧 (资产编码 TEXT, 折旧期间 INTEGER, 月折旧 REAL DEFAULT 0)",
    "CREATE TABLE 工作量 (资产编码 TEXT, 折旧期间 INTEGER, 月工作量 REAL DEFAULT 0)",
    "CREATE TABLE 用户 (编号 TEXT, 用户 TEXT, 密码 TEXT, 权限 TEXT)",
    "CREATE TABLE 打印设置 (id TEXT, 记录合计行高 REAL, 记账凭证行高 REAL, 单位名称行高 REAL, 日期行高 REAL, "
    "科目摘要行高 REAL, 记账复核行高 REAL, 上边距 REAL, 下边距 REAL, 左边距 REAL, 右边距 REAL, 记录行数 REAL, 纸张类型 REAL, "
    "金额线 REAL DEFAULT 0)",
    "CREATE TABLE 资产负债表 (资产 TEXT, 行次1 TEXT, 年初数1 TEXT, 期末数1 TEXT, 负债及所有者权益 TEXT, 行次2 TEXT, "
    "年初数2 TEXT, 期末数2 TEXT)",
    "CREATE TABLE 利润表 (项目 TEXT, 行次 TEXT, 本期数 TEXT, 本年累计数 TEXT, 上年累计数 TEXT)",
    "CREATE TABLE 现金流量表 (报表项目 TEXT, 行次 TEXT, 本期金额 TEXT, 本年金额 TEXT, 上年金额 TEXT)",
    kSettingsTable,
};

// The bookkeeper's own tables of version 5: the trail of changes (written only in the transaction of the
// change it records, never changed afterwards), voucher templates, common summaries and the set's options.
// A template's amounts are NULL where the template keeps the accounts only.
const char* const kDailyTables[] = {
    "CREATE TABLE 操作日志 (时间 TEXT, 用户编号 TEXT, 操作 TEXT, 凭证期间 INTEGER, 凭证编号 INTEGER, 原借方合计 REAL, "
    "原贷方合计 REAL, 新借方合计 REAL, 新贷方合计 REAL, 说明 TEXT)",
    "CREATE TABLE 常用凭证 (凭证名称 TEXT, 行号 INTEGER, 凭证摘要 TEXT, 科目编码 TEXT, 借方金额 REAL, 贷方金额 REAL, "
    "发票 TEXT, 资产编码 TEXT, 流量编码 TEXT, 主项目编码 TEXT, 次项目编码 TEXT)",
    "CREATE TABLE 常用摘要 (摘要 TEXT)",
    "CREATE TABLE 账套选项 (选项 TEXT, 值 TEXT)",
};
const char* const kDailyIndexes[] = {
    "CREATE INDEX 操作日志_期间编号 ON 操作日志 (凭证期间, 凭证编号)",
    "CREATE INDEX 常用凭证_名称 ON 常用凭证 (凭证名称, 行号)",
};


// Indexes for what the windows filter and group by. The voucher indexes lead with the period expression
// (the month of the date) so a month's lines are found without a scan; the covering ones let the
// closing and the books sum a month without touching the table.
// The tables are written with SQLite's type words; each engine gets its own words for them.
QString withTypes(const char* sql, const Dialect& dialect) {
    QString s = QString::fromUtf8(sql);
    s.replace(QStringLiteral(" TEXT"), QLatin1Char(' ') + dialect.textType());
    s.replace(QStringLiteral(" INTEGER"), QLatin1Char(' ') + dialect.integerType());
    s.replace(QStringLiteral(" REAL"), QLatin1Char(' ') + dialect.amountType());
    const QString rowOrder = dialect.rowOrderColumn();
    if (!rowOrder.isEmpty()) s.insert(s.lastIndexOf(QLatin1Char(')')), QStringLiteral(", ") + rowOrder);
    return s;
}

void createDailyTables(Database& db) {
    for (const char* sql : kDailyTables) db.execute(withTypes(sql, db.dialect()));
    for (const char* sql : kDailyIndexes) db.execute(QString::fromUtf8(sql));
}

QString monthAccountIndex(const Dialect& dialect) {
    return QStringLiteral("CREATE INDEX 凭证_期间科目 ON 凭证 (%1, 科目编码, 资产编码, 主项目编码, 次项目编码, "
                          "借方金额, 贷方金额, 入库, 出库, 入账日期)")
        .arg(dialect.indexKey(dialect.monthOf(QStringLiteral("入账日期"))));
}

// The journal's order inside a month (date, number, then the order the lines were written), so the first
// screen of a long month is the index's first entries and every later block continues from a key instead
// of sorting the month again. SQLite keeps the rowid in every index; a server lists its row-order column.
QString monthDateIndex(const Dialect& dialect) {
    const QString rowOrder = dialect.rowOrderColumn().isEmpty() ? QString() : QStringLiteral(", ") + dialect.rowOrder();
    return QStringLiteral("CREATE INDEX 凭证_期间日期 ON 凭证 (%1, 入账日期, 凭证编号%2)")
        .arg(dialect.indexKey(dialect.monthOf(QStringLiteral("入账日期"))), rowOrder);
}

QStringList accountSetIndexes(const Dialect& dialect) {
    const QString month = dialect.indexKey(dialect.monthOf(QStringLiteral("入账日期")));
    return {
        // With 入账日期 the index covers the voucher query (month, number and date of each voucher).
        QStringLiteral("CREATE INDEX 凭证_期间编号 ON 凭证 (%1, 凭证编号, 入账日期)").arg(month),
        // 入账日期 itself closes the list: SQLite reads an index as covering only when every column a query
        // names is in it, and the month expression names 入账日期. No mark column: a batch audit of a big
        // month would rewrite every entry of this index.
        monthAccountIndex(dialect),
        monthDateIndex(dialect),
        QStringLiteral("CREATE INDEX 凭证_科目 ON 凭证 (科目编码)"),
        // Covering for the depreciation table, which sums every asset's lines of the year in one grouped read.
        QStringLiteral("CREATE INDEX 凭证_资产 ON 凭证 (资产编码, 科目编码, 借方金额, 贷方金额, 入账日期)"),
        QStringLiteral("CREATE INDEX 凭证_流量 ON 凭证 (流量编码)"),
        // The cash-flow statement sums a year of lines per item: the item, the month and both amounts in one
        // index, so it never reads the table.
        QStringLiteral("CREATE INDEX 凭证_流量期间 ON 凭证 (流量编码, %1, 借方金额, 贷方金额, 入账日期)").arg(month),
        QStringLiteral("CREATE INDEX 凭证_主项目 ON 凭证 (主项目编码)"),
        QStringLiteral("CREATE INDEX 凭证_次项目 ON 凭证 (次项目编码)"),
        QStringLiteral("CREATE INDEX 结账_期间科目 ON 结账 (结账期间, 科目编码, 资产编码, 主项目编码, 次项目编码, "
                       "借方合计, 贷方合计, 入库合计, 出库合计)"),
        QStringLiteral("CREATE INDEX 结账_科目 ON 结账 (科目编码)"),
        QStringLiteral("CREATE INDEX 结账_主项目 ON 结账 (主项目编码)"),
        QStringLiteral("CREATE INDEX 结账_次项目 ON 结账 (次项目编码)"),
        QStringLiteral("CREATE INDEX 科目_编码 ON 科目 (科目编码)"),
        QStringLiteral("CREATE INDEX 项目_编码 ON 项目 (项目编码)"),
        QStringLiteral("CREATE INDEX 流量_编码 ON 流量 (流量编码)"),
        QStringLiteral("CREATE INDEX 资产_编码 ON 资产 (资产编码)"),
        QStringLiteral("CREATE INDEX 折旧_资产期间 ON 折旧 (资产编码, 折旧期间)"),
        QStringLiteral("CREATE INDEX 工作量_资产期间 ON 工作量 (资产编码, 折旧期间)"),
    };
}
} // namespace

qint64 applicationId(Database::Kind kind) { return kind == Database::Kind::Registry ? kRegistryId : kAccountSetId; }

// Account sets: 2 adds 入账日期 to the index on month and number; 3 adds 处置期间 to 资产; 4 adds 金额线 to 打印设置;
// 5 adds the trail of changes, templates, common summaries and options; 6 the table of the set's own settings;
// 7 takes 审核编号 out of the index on month and account; 8 adds the index on month, date and number.
// The registry is at version 2 since it lists server sets.
int currentVersion(Database::Kind kind) { return kind == Database::Kind::Registry ? 2 : 8; }

QStringList accountSetTables() {
    return {QStringLiteral("科目"),   QStringLiteral("项目"),       QStringLiteral("流量"),   QStringLiteral("资产"),
            QStringLiteral("凭证"),   QStringLiteral("结账"),       QStringLiteral("折旧"),   QStringLiteral("工作量"),
            QStringLiteral("用户"),   QStringLiteral("打印设置"),   QStringLiteral("资产负债表"), QStringLiteral("利润表"),
            QStringLiteral("现金流量表"), QStringLiteral("操作日志"), QStringLiteral("常用凭证"), QStringLiteral("常用摘要"),
            QStringLiteral("账套选项"), QStringLiteral("账套信息")};
}

namespace {
const QString kUnfinished = QStringLiteral("tavrin_unfinished");

void createTables(Database& db) {
    if (db.kind() == Database::Kind::Registry) {
        for (const char* sql : kRegistryTables) db.execute(withTypes(sql, db.dialect()));
    } else {
        for (const char* sql : kAccountSetTables) db.execute(withTypes(sql, db.dialect()));
        for (const QString& sql : accountSetIndexes(db.dialect())) db.execute(sql);
        createDailyTables(db);
    }
}

bool hasTable(const Database& db, const QString& name) {
    for (const DbRow& r : db.query(db.dialect().listTablesSql()))
        if (r.text(0) == name) return true;
    return false;
}
} // namespace

void create(Database& db) {
    Transaction tx(db);
    createTables(db);
    db.dialect().writeStamp(db, applicationId(db.kind()), currentVersion(db.kind()));
    tx.commit();
}

void createUnfinished(Database& db, const QString& source) {
    Transaction tx(db, Transaction::Mode::Immediate);
    createTables(db);
    db.execute(QStringLiteral("CREATE TABLE %1 (source %2, compared %3)")
                   .arg(kUnfinished, db.dialect().textType(), db.dialect().integerType()));
    db.execute(QStringLiteral("INSERT INTO %1 (source, compared) VALUES (?, 0)").arg(kUnfinished), {source});
    tx.commit();
}

std::optional<Unfinished> unfinished(const Database& db) {
    if (!hasTable(db, kUnfinished)) return std::nullopt;
    const auto rows = db.query(QStringLiteral("SELECT source, compared FROM %1").arg(kUnfinished));
    if (rows.isEmpty()) return Unfinished{};
    return Unfinished{rows.first().text(0), rows.first().integer(1) != 0};
}

void markCompared(Database& db) { db.execute(QStringLiteral("UPDATE %1 SET compared = 1").arg(kUnfinished)); }

void finish(Database& db) {
    Transaction tx(db, Transaction::Mode::Immediate);
    db.dialect().writeStamp(db, applicationId(db.kind()), currentVersion(db.kind()));
    db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kUnfinished));
    tx.commit();
}

void drop(Database& db) {
    Transaction tx(db, Transaction::Mode::Immediate);
    const QStringList ours = db.kind() == Database::Kind::Registry ? QStringList{QStringLiteral("账套")} : accountSetTables();
    for (const DbRow& r : db.query(db.dialect().listTablesSql()))
        // The name comes from the engine's own list and is checked against ours before it is written.
        if (ours.contains(r.text(0))) db.execute(QStringLiteral("DROP TABLE %1").arg(r.text(0)));
    db.dialect().removeStamp(db);
    db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kUnfinished));
    tx.commit();
}

void migrate(Database& db, int fromVersion) {
    if (fromVersion >= currentVersion(db.kind())) return;
    Transaction tx(db, Transaction::Mode::Immediate);
    // Another copy of the program may have migrated the file while this one waited for the lock.
    qint64 id = 0;
    int version = 0;
    if (db.dialect().readStamp(db, &id, &version) && version >= currentVersion(db.kind())) return;
    // 服务器: where a set on a database server lives (host, port, database, user; never a password). Empty
    // for a set kept in a file of the program folder, which every registry before it listed.
    if (db.kind() == Database::Kind::Registry && fromVersion < 2)
        db.execute(QStringLiteral("ALTER TABLE 账套 ADD COLUMN 服务器 %1").arg(db.dialect().textType()));
    if (db.kind() == Database::Kind::AccountSet && fromVersion < 2) {
        db.execute(QStringLiteral("DROP INDEX IF EXISTS 凭证_期间编号"));
        db.execute(accountSetIndexes(db.dialect()).first());
    }
    // 处置期间: the month an asset was disposed of (清理); empty while it is in use. Every asset of an older
    // file is in use, as it was.
    if (db.kind() == Database::Kind::AccountSet && fromVersion < 3)
        db.execute(QStringLiteral("ALTER TABLE 资产 ADD COLUMN 处置期间 %1").arg(db.dialect().integerType()));
    // 金额线: whether printed amounts stand in ruled places; a set from before prints them plain, as it did.
    if (db.kind() == Database::Kind::AccountSet && fromVersion < 4)
        db.execute(QStringLiteral("ALTER TABLE 打印设置 ADD COLUMN 金额线 %1 DEFAULT 0").arg(db.dialect().amountType()));
    if (db.kind() == Database::Kind::AccountSet && fromVersion < 5) createDailyTables(db);
    // Left empty: the settings of a set made before are written by the first machine that can vouch for them.
    if (db.kind() == Database::Kind::AccountSet && fromVersion < 6) db.execute(withTypes(kSettingsTable, db.dialect()));
    if (db.kind() == Database::Kind::AccountSet && fromVersion < 7) {
        db.execute(QStringLiteral("DROP INDEX IF EXISTS 凭证_期间科目"));
        db.execute(monthAccountIndex(db.dialect()));
    }
    if (db.kind() == Database::Kind::AccountSet && fromVersion < 8) {
        db.execute(QStringLiteral("DROP INDEX IF EXISTS 凭证_期间日期"));
        db.execute(monthDateIndex(db.dialect()));
    }
    db.dialect().writeStamp(db, applicationId(db.kind()), currentVersion(db.kind()));
    tx.commit();
}

} // namespace tavrin::Schema
