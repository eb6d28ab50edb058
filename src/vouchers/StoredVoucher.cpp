/*
 * Reads saved vouchers from the 凭证 table, one row per voucher line, and groups consecutive rows
 * into StoredVoucher values. selectSql wraps the table in a subquery that adds a row-order column
 * and left-joins each code to its name table. It orders by month, number and row order, so one
 * voucher's lines arrive together and in row order. loadStoredVouchers starts a new voucher
 * whenever number or month changes, taking header fields from that first row. StoredLine composes
 * a line's account text from the account's 凭证显示 field.
 */
#include "StoredVoucher.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "store/Dialect.h"

namespace tavrin {

namespace {
// Master tables carry no unique key on their codes; of two rows with one code the first entered names it,
// and a repeated code never repeats a voucher line. Each join finds its row through the code's index.
QString nameJoin(const QString& rowOrder, const char* table, const char* codeField, const char* alias,
                 const char* lineField) {
    // Placeholders: %1 table, %2 its code field, %3 alias, %4 the voucher's field, %5 the
    // dialect's row-order expression. The joined row is the one whose order equals the least order
    // among rows with that code, and the left join keeps lines whose code has no row, leaving
    // their names null.
    return QStringLiteral("left join %1 %3 on %3.%5=(select min(%5) from %1 where %2=v.%4) ")
        .arg(QString::fromUtf8(table), QString::fromUtf8(codeField), QString::fromUtf8(alias),
             QString::fromUtf8(lineField), rowOrder);
}

// r is the row-order expression. The two project joins read one table under aliases p and s, and
// the three user joins give the preparer, poster and auditor.
QString nameJoins(const QString& r) {
    return nameJoin(r, "科目", "科目编码", "k", "科目编码") + nameJoin(r, "资产", "资产编码", "a", "资产编码") +
           nameJoin(r, "流量", "流量编码", "f", "流量编码") + nameJoin(r, "项目", "项目编码", "p", "主项目编码") +
           nameJoin(r, "项目", "项目编码", "s", "次项目编码") + nameJoin(r, "用户", "编号", "u1", "制单编号") +
           nameJoin(r, "用户", "编号", "u2", "记账编号") + nameJoin(r, "用户", "编号", "u3", "审核编号");
}

// Column positions of selectSql's select list, in the same order; changing one without the other
// reads the wrong columns.
enum Field {
    FNumber,
    FDate,
    FAttachments,
    FSummary,
    FAccount,
    FDebit,
    FCredit,
    FStockIn,
    FStockOut,
    FInvoice,
    FAsset,
    FFlow,
    FPrimary,
    FSecondary,
    FPreparer,
    FPoster,
    FAuditor,
    FAccountName,
    FDisplay,
    FAssetName,
    FFlowName,
    FPrimaryName,
    FSecondaryName,
    FPreparerName,
    FPosterName,
    FAuditorName,
    // FMonth is last because the month expression follows the three user names in the select list.
    FMonth
};

QString selectSql(const Dialect& dialect, const QString& whereSql) {
    // The month is derived by voucherMonth from each row, and a voucher is keyed by its number
    // within that month.
    const QString month = voucherMonth(dialect, QStringLiteral("v"));
    // An empty or blank filter drops the where clause, and every voucher is selected.
    const QString where = whereSql.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + whereSql;
    // The inner select adds the row order as 行序 and applies the filter inside, so the order of
    // lines within a voucher comes from the table's own row order.
    return QStringLiteral("select v.凭证编号, v.入账日期, v.附件, v.凭证摘要, v.科目编码, v.借方金额, v.贷方金额, "
                          "v.入库, v.出库, v.发票, v.资产编码, v.流量编码, v.主项目编码, v.次项目编码, "
                          "v.制单编号, v.记账编号, v.审核编号, k.科目名称, k.凭证显示, a.资产名称, f.流量名称, "
                          "p.项目名称, s.项目名称, u1.用户, u2.用户, u3.用户, %1 "
                          "from (select %3 as 行序, * from 凭证%2) v ")
               .arg(month, where, dialect.rowOrder()) +
           nameJoins(dialect.rowOrder()) + QStringLiteral("order by %1, v.凭证编号, v.行序").arg(month);
}

// Falls back to the stored user number when the joined name is empty or null, so an unmatched
// number still shows.
QString userName(const QSqlQuery& q, int name, int number) {
    const QString n = q.value(name).toString();
    return n.isEmpty() ? q.value(number).toString() : n;
}
} // namespace

// Returns the line value named by the trimmed display field; for example, 资产名称 gives assetName,
// and any other name gives an empty string.
QString StoredLine::displayedAuxiliary() const {
    const QString d = accountDisplay.trimmed();
    const std::pair<const char*, const QString*> fields[] = {
        {"科目编码", &accountCode},         {"科目名称", &accountName},
        {"发票", &invoice},                 {"资产编码", &assetCode},
        {"资产名称", &assetName},           {"流量编码", &flowCode},
        {"流量名称", &flowName},            {"主项目编码", &primaryProjectCode},
        {"主项目名称", &primaryProjectName}, {"次项目编码", &secondaryProjectCode},
        {"次项目名称", &secondaryProjectName}};
    for (const auto& [name, value] : fields)
        if (d == QString::fromUtf8(name)) return *value;
    return QString();
}

QString StoredLine::accountText() const {
    const QString d = accountDisplay.trimmed();
    // An empty display field shows the account name alone.
    if (d.isEmpty()) return accountName;
    // Quantities are numbers here; the window shows them as typed text.
    if (d == QStringLiteral("入库") || d == QStringLiteral("出库")) {
        const double q = d == QStringLiteral("入库") ? stockIn : stockOut;
        // A zero quantity leaves nothing after the dash; otherwise the name, a dash and numberText
        // of the quantity.
        return accountName + QStringLiteral("-") + (isNonZero(q) ? numberText(q) : QString());
    }
    static const QStringList known = {
        QStringLiteral("科目编码"),   QStringLiteral("科目名称"),   QStringLiteral("发票"),
        QStringLiteral("资产编码"),   QStringLiteral("资产名称"),   QStringLiteral("流量编码"),
        QStringLiteral("流量名称"),   QStringLiteral("主项目编码"), QStringLiteral("主项目名称"),
        QStringLiteral("次项目编码"), QStringLiteral("次项目名称")};
    // An unknown 凭证显示 shows the name alone rather than an empty cell.
    if (!known.contains(d)) return accountName;
    // A known field joins with a dash; for example, display 发票 with invoice X gives name-X, and an
    // empty value still leaves the trailing dash.
    return accountName + QStringLiteral("-") + displayedAuxiliary();
}

double StoredVoucher::debitTotal() const {
    double t = 0;
    for (const StoredLine& l : lines)
        t += l.debit;
    return t;
}

double StoredVoucher::creditTotal() const {
    double t = 0;
    for (const StoredLine& l : lines)
        t += l.credit;
    return t;
}

QVector<StoredVoucher> loadStoredVouchers(const Database& db, const QString& whereSql, const Params& params) {
    QVector<StoredVoucher> out;
    // The out.isEmpty() test makes the first row always start a voucher, whatever these start
    // values are.
    int lastNumber = 0, lastMonth = 0;
    db.forEach(selectSql(db.dialect(), whereSql), params, [&](const QSqlQuery& q) {
        const int number = q.value(FNumber).toInt();
        const int month = q.value(FMonth).toInt();
        // Rows come ordered by month, number and row order, so a change in either key means the
        // previous voucher's lines are complete.
        if (out.isEmpty() || number != lastNumber || month != lastMonth) {
            StoredVoucher v;
            v.number = number;
            // Date, attachments and people are taken from the voucher's first line only; different
            // values on its later lines are not read.
            v.date = Dialect::dateFrom(q.value(FDate));
            v.attachments = q.value(FAttachments).toInt();
            v.preparerNumber = q.value(FPreparer).toString();
            v.posterNumber = q.value(FPoster).toString();
            v.auditorNumber = q.value(FAuditor).toString();
            v.preparerName = userName(q, FPreparerName, FPreparer);
            v.posterName = userName(q, FPosterName, FPoster);
            v.auditorName = userName(q, FAuditorName, FAuditor);
            out.append(v);
            lastNumber = number;
            lastMonth = month;
        }
        StoredLine l;
        l.summary = q.value(FSummary).toString();
        l.accountCode = q.value(FAccount).toString();
        l.accountName = q.value(FAccountName).toString();
        l.accountDisplay = q.value(FDisplay).toString();
        l.debit = q.value(FDebit).toDouble();
        l.credit = q.value(FCredit).toDouble();
        l.stockIn = q.value(FStockIn).toDouble();
        l.stockOut = q.value(FStockOut).toDouble();
        l.invoice = q.value(FInvoice).toString();
        l.assetCode = q.value(FAsset).toString();
        l.assetName = q.value(FAssetName).toString();
        l.flowCode = q.value(FFlow).toString();
        l.flowName = q.value(FFlowName).toString();
        l.primaryProjectCode = q.value(FPrimary).toString();
        l.primaryProjectName = q.value(FPrimaryName).toString();
        l.secondaryProjectCode = q.value(FSecondary).toString();
        l.secondaryProjectName = q.value(FSecondaryName).toString();
        // Every row, including the one that opened a voucher, becomes a line of the last voucher
        // appended.
        out.last().lines.append(l);
        return true;
    });
    return out;
}

std::optional<StoredVoucher> loadStoredVoucher(const Database& db, int number, int month) {
    // Number and month are bound parameters, and the month test uses the same voucherMonth
    // expression as the select.
    const QVector<StoredVoucher> found = loadStoredVouchers(
        db, QStringLiteral("凭证编号=? and %1=?").arg(voucherMonth(db.dialect())),
        {number, month});
    if (found.isEmpty()) return std::nullopt;
    // One number and month form at most one group of consecutive rows, and its voucher is
    // returned.
    return found.first();
}

// Widens a line filter to whole vouchers by the number and month pair: any voucher with at least
// one matching line is selected with all of its lines. For example, a filter on one account code
// brings back the other lines of those vouchers.
QString wholeVouchersWhere(const Database& db, const QString& whereSql) {
    const QString month = voucherMonth(db.dialect());
    // An empty filter returns an empty string, which selectSql takes as no filter at all.
    if (whereSql.trimmed().isEmpty()) return QString();
    return QStringLiteral("(凭证编号, %1) in (select 凭证编号, %1 from 凭证 where %2)").arg(month, whereSql);
}

} // namespace tavrin
