/*
 * Fills a new account set from CSV resources bundled with the program, all inside one transaction
 * that is committed only after every insert has run. readCsv turns each resource into rows of
 * fields, skipping blank lines and the header. fill then inserts the accounts, the single
 * print-settings row, the users with hashed passwords, the cash-flow items and the three statement
 * layouts, checking each resource's shape before it writes.
 */
#include "Template.h"
#include "PasswordHash.h"
#include <QFile>
#include <QTextStream>

namespace tavrin::Template {

namespace {
// Rows of a small CSV resource (no quoted commas are used in these files), header row skipped.
QVector<QStringList> readCsv(const QString& resource) {
    QFile f(resource);
    // A missing resource throws, so fill stops before its commit.
    if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("缺少模板资源 %1").arg(resource));
    QVector<QStringList> rows;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    bool header = true;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Blank lines are skipped before the header check, so after a blank first line the next
        // non-blank line is still taken as the header.
        if (line.trimmed().isEmpty()) continue;
        if (header) {
            header = false;
            continue;
        }
        // A plain split: "a,,b" gives three fields with an empty middle one.
        rows.append(line.split(QLatin1Char(',')));
    }
    return rows;
}
} // namespace

void fill(Database& db) {
    Transaction tx(db);
    for (const QStringList& r : readCsv(QStringLiteral(":/template/accounts.csv"))) {
        // Fewer than 10 fields is refused; fields past the tenth are ignored, and non-numeric flag
        // text in columns 3 to 8 becomes 0.
        if (r.size() < 10) throw DbError(QStringLiteral("科目模板格式错误"));
        db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别,流量,资产,数量,发票,主项目,次项目,凭证显示) "
                                  "values (?,?,?,?,?,?,?,?,?,?)"),
                   {r[0], r[1], r[2], r[3].toInt(), r[4].toInt(), r[5].toInt(), r[6].toInt(), r[7].toInt(),
                    r[8].toInt(), r[9]});
    }
    // The id is the first parameter, so the values read from column 1 follow it in the same order
    // as the field names taken from column 0.
    Params settings{QStringLiteral("1")};
    QStringList fields;
    for (const QStringList& r : readCsv(QStringLiteral(":/template/print_settings.csv"))) {
        fields << r.value(0);
        settings << r.value(1).toDouble();
    }
    // Exactly 12 settings are needed: the id plus ",?" repeated 12 times gives 13 placeholders.
    if (fields.size() != 12) throw DbError(QStringLiteral("打印设置模板格式错误"));
    db.execute(QStringLiteral("insert into 打印设置 (id,%1) values (?%2)")
                   .arg(fields.join(QLatin1Char(',')), QStringLiteral(",?").repeated(12)),
               settings);
    for (const QStringList& r : readCsv(QStringLiteral(":/template/users.csv"))) {
        // r.value gives an empty string for a missing column, so a short user row inserts empty
        // values instead of failing.
        db.execute(QStringLiteral("insert into 用户 (编号,用户,密码,权限) values (?,?,?,?)"),
                   {r.value(0), r.value(1), PasswordHash::hash(r.value(2)), r.value(3)});
    }
    for (const QStringList& r : readCsv(QStringLiteral(":/template/cash_flow_items.csv")))
        db.execute(QStringLiteral("insert into 流量 (流量编码,流量名称) values (?,?)"), {r.value(0), r.value(1)});
    // The statement layouts, line by line in the order they are shown.
    const std::pair<const char*, const char*> statements[] = {
        {":/template/balance_sheet.csv", "资产负债表 (资产,行次1,年初数1,期末数1,负债及所有者权益,行次2,年初数2,期末数2)"},
        {":/template/income_statement.csv", "利润表 (项目,行次,本期数,本年累计数,上年累计数)"},
        {":/template/cash_flow_statement.csv", "现金流量表 (报表项目,行次,本期金额,本年金额,上年金额)"},
    };
    for (const auto& [resource, target] : statements) {
        const QString into = QString::fromUtf8(target);
        // The field count is derived from the commas in the column list: 利润表 lists 5 columns, so
        // each of its rows must have 5 fields.
        const int fields = int(into.count(QLatin1Char(','))) + 1;
        for (const QStringList& r : readCsv(QString::fromUtf8(resource))) {
            if (r.size() != fields) throw DbError(QStringLiteral("报表模板格式错误：%1").arg(QString::fromUtf8(resource)));
            Params values;
            // Values are bound as text, and the database converts them into the column types.
            for (const QString& v : r)
                values << v;
            db.execute(QStringLiteral("insert into %1 values (?%2)").arg(into, QStringLiteral(",?").repeated(fields - 1)),
                       values);
        }
    }
    tx.commit();
}

} // namespace tavrin::Template
