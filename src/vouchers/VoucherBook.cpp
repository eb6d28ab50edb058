#include "VoucherBook.h"
#include "platform/Amount.h"
#include "store/Dialect.h"
#include <QSet>

namespace tavrin {

namespace {
const QString kError = QStringLiteral("错误");
const QString kSystem = QStringLiteral("系统消息");

QString month(const Database& db) {
    return db.dialect().monthOf(QStringLiteral("入账日期"));
}

// Where a voucher's lines are: by number and the month of the date (the index is on that expression).
QString voucherWhere(const Database& db) {
    return QStringLiteral("凭证编号=? and %1=?").arg(month(db));
}

QVariant textOrNull(const QString& s) {
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

QString quantityText(double v) {
    return isNonZero(v) ? numberText(v) : QString();
}

bool readsAsNumber(const QString& text) {
    bool ok = false;
    parseAmountText(text, &ok);
    return ok;
}

// Rows of 凭证 written for the lines, in grid order.
void insertLines(Database& db, const VoucherDraft& d, const QString& preparer) {
    static const QString columns = QStringLiteral("insert into 凭证 (凭证编号, 凭证摘要, 科目编码, 入库, "
                                                  "出库, 发票, 资产编码, 流量编码, 主项目编码, 次项目编码, "
                                                  "借方金额, 贷方金额, 入账日期, 附件, 制单编号) values ");
    static const QString oneRow = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QVariant date = Dialect::dateValue(d.date);
    // A few hundred rows per statement keeps well under the engine's limit of bound values.
    constexpr int kRowsPerStatement = 500;
    QString sql;
    Params params;
    int rows = 0;
    auto flush = [&] {
        if (rows == 0) return;
        db.execute(sql, params);
        sql.clear();
        params.clear();
        rows = 0;
    };
    for (const VoucherLine& l : d.lines) {
        const bool stored =
            !l.debit.trimmed().isEmpty() || (!l.credit.trimmed().isEmpty() && !l.account.trimmed().isEmpty());
        if (!stored) continue;
        sql += rows == 0 ? columns + oneRow : QStringLiteral(",") + oneRow;
        params << d.number << textOrNull(l.summary) << textOrNull(l.auxText(AuxAccountCode))
               << parseAmountText(l.auxText(AuxStockIn)) << parseAmountText(l.auxText(AuxStockOut))
               << textOrNull(l.auxText(AuxInvoice)) << textOrNull(l.auxText(AuxAssetCode))
               << textOrNull(l.auxText(AuxFlowCode)) << textOrNull(l.auxText(AuxPrimaryCode))
               << textOrNull(l.auxText(AuxSecondaryCode)) << round2(parseAmountText(l.debit))
               << round2(parseAmountText(l.credit)) << date << d.attachments << preparer;
        if (++rows == kRowsPerStatement) flush();
    }
    flush();
}

Outcome duplicateRefusal() {
    return Outcome::refusal(QStringLiteral("凭证号重复"), kSystem, Messages::Icon::Warning);
}

bool numberUsed(const Database& db, int number, int m) {
    return db.scalar(QStringLiteral("select count(凭证编号) from 凭证 where ") + voucherWhere(db), {number, m})
               .toInt() > 0;
}

std::optional<int> optionalInt(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}
} // namespace

QStringList lineHeaders() {
    return {QString(), QStringLiteral("摘要"), QStringLiteral("会计科目"), QStringLiteral("借方"),
            QStringLiteral("贷方")};
}

QStringList auxiliaryHeaders() {
    return {QString(),
            QStringLiteral("科目编码"),
            QStringLiteral("科目名称"),
            QStringLiteral("入库"),
            QStringLiteral("出库"),
            QStringLiteral("发票"),
            QStringLiteral("资产编码"),
            QStringLiteral("资产名称"),
            QStringLiteral("流量编码"),
            QStringLiteral("流量名称"),
            QStringLiteral("主项目编码"),
            QStringLiteral("主项目名称"),
            QStringLiteral("次项目编码"),
            QStringLiteral("次项目名称")};
}

bool VoucherLine::isFilled() const {
    return !summary.isEmpty() || !account.isEmpty() || !debit.isEmpty() || !credit.isEmpty();
}

int nextVoucherNumber(const Database& db, int period) {
    return lastVoucherNumber(db, period).value_or(0) + 1;
}

std::optional<int> lastVoucherNumber(const Database& db, int m) {
    return optionalInt(
        db.scalar(QStringLiteral("select max(凭证编号) from 凭证 where %1=?").arg(month(db)), {m}));
}

std::optional<int> firstVoucherNumber(const Database& db, int m) {
    return optionalInt(
        db.scalar(QStringLiteral("select min(凭证编号) from 凭证 where %1=?").arg(month(db)), {m}));
}

std::optional<int> nextStoredNumber(const Database& db, int m, int n) {
    return optionalInt(db.scalar(
        QStringLiteral("select min(凭证编号) from 凭证 where %1=? and 凭证编号>?").arg(month(db)), {m, n}));
}

std::optional<int> previousStoredNumber(const Database& db, int m, int n) {
    return optionalInt(db.scalar(
        QStringLiteral("select max(凭证编号) from 凭证 where %1=? and 凭证编号<?").arg(month(db)), {m, n}));
}

QString voucherDisplayText(const QString& accountName, const QString& display, const QVector<QString>& aux) {
    if (display.trimmed().isEmpty()) return accountName;
    const int c = int(auxiliaryHeaders().indexOf(display.trimmed()));
    if (c < 1) return accountName;
    return accountName + QStringLiteral("-") + aux.value(c);
}

VoucherTotals voucherTotals(const QVector<VoucherLine>& lines) {
    double debit = 0, credit = 0;
    for (const VoucherLine& l : lines) {
        debit += parseAmountText(l.debit);
        credit += parseAmountText(l.credit);
    }
    return {amountText(debit), amountText(credit)};
}

Outcome validateVoucher(const Database& db, const VoucherDraft& d, int setYear) {
    auto refuse = [](const char* text) { return Outcome::refusal(QString::fromUtf8(text), kError); };
    if (d.number <= 0) return refuse("凭证号必须是大于0的整数,保存失败");
    if (!d.date.isValid() || (setYear > 0 && d.date.year() != setYear))
        return Outcome::refusal(QStringLiteral("凭证日期不在本账套的%1年度内,保存失败").arg(setYear), kError);

    QSet<QString> codes;
    db.forEach(QStringLiteral("select 科目编码 from 科目"), {}, [&](const QSqlQuery& q) {
        codes.insert(q.value(0).toString());
        return true;
    });
    for (const VoucherLine& l : d.lines) {
        if (!l.isFilled()) continue;
        const bool hasDebit = !l.debit.trimmed().isEmpty();
        const bool hasCredit = !l.credit.trimmed().isEmpty();
        if (!hasDebit && !hasCredit) return refuse("金额未添,保存失败");
        if (hasDebit && hasCredit) return refuse("金额不能全添,保存失败");
        if (l.account.trimmed().isEmpty()) return refuse("科目未添,保存失败");
        // A line is stored with the code of an existing account, never with a name alone.
        const QString code = l.auxText(AuxAccountCode).trimmed();
        if (code.isEmpty() || !codes.contains(code)) return refuse("科目未添,保存失败");
        if (!readsAsNumber(hasDebit ? l.debit : l.credit)) return refuse("金额不是数字,保存失败");
        if (!readsAsNumber(l.auxText(AuxStockIn)) || !readsAsNumber(l.auxText(AuxStockOut)))
            return refuse("数量不是数字,保存失败");
    }
    const VoucherTotals t = voucherTotals(d.lines);
    if (t.debit != t.credit) return refuse("借贷不平");
    return Outcome::success();
}

Outcome saveNewVoucher(Database& db, const VoucherDraft& d, const QString& preparer) {
    Transaction tx(db, Transaction::Mode::Immediate);
    if (numberUsed(db, d.number, d.date.month())) return duplicateRefusal();
    insertLines(db, d, preparer);
    tx.commit();
    return Outcome::success();
}

Outcome editableState(const VoucherState& s, const QString& verb) {
    if (s.isAudited())
        return Outcome::refusal(QStringLiteral("凭证已审核,不能%1,请先取消审核和记账").arg(verb), kSystem,
                                Messages::Icon::Information);
    if (s.isPosted())
        return Outcome::refusal(QStringLiteral("凭证已记账,不能%1,请先取消记账").arg(verb), kSystem,
                                Messages::Icon::Information);
    return Outcome::success();
}

Outcome changeVoucher(Database& db, const VoucherDraft& d, const QString& preparer) {
    const int m = d.date.month();
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome allowed = editableState(voucherState(db, d.number, m), QStringLiteral("修改"));
    if (!allowed.ok) return allowed;
    db.execute(QStringLiteral("delete from 凭证 where ") + voucherWhere(db), {d.number, m});
    insertLines(db, d, preparer);
    tx.commit();
    return Outcome::success(QStringLiteral("更新信息成功"), kSystem);
}

Outcome deleteVoucher(Database& db, int number, int m) {
    Transaction tx(db, Transaction::Mode::Immediate);
    const VoucherState s = voucherState(db, number, m);
    if (!s.exists)
        return Outcome::refusal(QStringLiteral("凭证不存在,没有删除"), kSystem, Messages::Icon::Information);
    const Outcome allowed = editableState(s, QStringLiteral("删除"));
    if (!allowed.ok) return allowed;
    db.execute(QStringLiteral("delete from 凭证 where ") + voucherWhere(db), {number, m});
    tx.commit();
    return Outcome::success(QStringLiteral("删除凭证成功"), kSystem);
}

VoucherState voucherState(const Database& db, int number, int m) {
    // The marks are the same on every line; any marked line makes the voucher count as marked.
    const auto rows =
        db.query(QStringLiteral("select count(*), max(coalesce(记账编号,'')), max(coalesce(审核编号,'')) "
                                "from 凭证 where ") +
                     voucherWhere(db),
                 {number, m});
    VoucherState s;
    if (rows.isEmpty()) return s;
    s.exists = rows.first().value(0).toInt() > 0;
    s.poster = rows.first().text(1);
    s.auditor = rows.first().text(2);
    return s;
}

LoadedVoucher loadVoucher(const Database& db, int number, int m) {
    // Names come from correlated lookups in the same statement, one per field, each served by an index.
    // A poster or auditor whose user was deleted since shows by number: an empty label would show a posted
    // voucher as open and unlock it.
    static const QString sql =
        QStringLiteral("select v.凭证摘要, v.科目编码, v.入库, v.出库, v.发票, v.资产编码, v.流量编码, "
                       "v.主项目编码, v.次项目编码, "
                       "v.借方金额, v.贷方金额, v.入账日期, v.附件, "
                       "(select 科目名称 from 科目 where 科目编码=v.科目编码 limit 1), "
                       "(select 凭证显示 from 科目 where 科目编码=v.科目编码 limit 1), "
                       "(select 资产名称 from 资产 where 资产编码=v.资产编码 limit 1), "
                       "(select 流量名称 from 流量 where 流量编码=v.流量编码 limit 1), "
                       "(select 项目名称 from 项目 where 项目编码=v.主项目编码 limit 1), "
                       "(select 项目名称 from 项目 where 项目编码=v.次项目编码 limit 1), "
                       "coalesce((select 用户 from 用户 where 编号=v.制单编号 limit 1), v.制单编号), "
                       "coalesce((select 用户 from 用户 where 编号=v.记账编号 limit 1), v.记账编号), "
                       "coalesce((select 用户 from 用户 where 编号=v.审核编号 limit 1), v.审核编号) "
                       "from 凭证 v where v.凭证编号=? and %1=? order by v.%2");
    LoadedVoucher out;
    db.forEach(sql.arg(db.dialect().monthOf(QStringLiteral("v.入账日期")), db.dialect().rowOrder()), {number, m}, [&](const QSqlQuery& q) {
        VoucherLine l;
        l.summary = q.value(0).toString();
        l.aux[AuxAccountCode] = q.value(1).toString();
        l.aux[AuxAccountName] = q.value(13).toString();
        l.aux[AuxStockIn] = quantityText(q.value(2).toDouble());
        l.aux[AuxStockOut] = quantityText(q.value(3).toDouble());
        l.aux[AuxInvoice] = q.value(4).toString();
        l.aux[AuxAssetCode] = q.value(5).toString();
        l.aux[AuxAssetName] = q.value(15).toString();
        l.aux[AuxFlowCode] = q.value(6).toString();
        l.aux[AuxFlowName] = q.value(16).toString();
        l.aux[AuxPrimaryCode] = q.value(7).toString();
        l.aux[AuxPrimaryName] = q.value(17).toString();
        l.aux[AuxSecondaryCode] = q.value(8).toString();
        l.aux[AuxSecondaryName] = q.value(18).toString();
        l.account = voucherDisplayText(l.aux[AuxAccountName], q.value(14).toString(), l.aux);
        const double debit = q.value(9).toDouble();
        const double credit = q.value(10).toDouble();
        if (isNonZero(debit)) l.debit = amountText(debit);
        if (isNonZero(credit)) l.credit = amountText(credit);
        out.lines.append(l);
        out.found = true;
        out.date = Dialect::dateFrom(q.value(11));
        out.attachments = q.value(12).toInt();
        out.preparerName = q.value(19).toString();
        out.posterName = q.value(20).toString();
        out.auditorName = q.value(21).toString();
        return true;
    });
    return out;
}

Chart Chart::load(const Database& db) {
    Chart c;
    db.forEach(QStringLiteral(
                   "select 科目编码, 科目名称, 流量, 资产, 数量, 发票, 主项目, 次项目, 凭证显示 from 科目 "
                   "order by %1").arg(db.dialect().rowOrder()),
               {}, [&](const QSqlQuery& q) {
                   AccountInfo a;
                   a.code = q.value(0).toString();
                   a.name = q.value(1).toString();
                   a.flow = q.value(2).toInt() != 0;
                   a.asset = q.value(3).toInt() != 0;
                   a.quantity = q.value(4).toInt() != 0;
                   a.invoice = q.value(5).toInt() != 0;
                   a.primary = q.value(6).toInt() != 0;
                   a.secondary = q.value(7).toInt() != 0;
                   a.display = q.value(8).toString();
                   c.m_accounts.append(a);
                   return true;
               });
    return c;
}

const AccountInfo* Chart::resolve(const QString& text) const {
    if (text.isEmpty()) return nullptr;
    for (const AccountInfo& a : m_accounts)
        if (a.code == text || a.name == text) return &a;
    return nullptr;
}

const AccountInfo* Chart::byCode(const QString& code) const {
    if (code.isEmpty()) return nullptr;
    for (const AccountInfo& a : m_accounts)
        if (a.code == code) return &a;
    return nullptr;
}

QVector<const AccountInfo*> Chart::matching(const QString& text) const {
    QVector<const AccountInfo*> out;
    for (const AccountInfo& a : m_accounts)
        if (text.isEmpty() || a.code.contains(text, Qt::CaseInsensitive) ||
            a.name.contains(text, Qt::CaseInsensitive))
            out.append(&a);
    return out;
}

QString auxiliaryName(const Database& db, AuxKind kind, const QString& code) {
    if (code.isEmpty()) return QString();
    switch (kind) {
    case AuxKind::Asset:
        return db.scalar(QStringLiteral("select 资产名称 from 资产 where 资产编码=? limit 1"), {code})
            .toString();
    case AuxKind::Flow:
        return db.scalar(QStringLiteral("select 流量名称 from 流量 where 流量编码=? limit 1"), {code})
            .toString();
    case AuxKind::Project:
        return db.scalar(QStringLiteral("select 项目名称 from 项目 where 项目编码=? limit 1"), {code})
            .toString();
    }
    return QString();
}

} // namespace tavrin
