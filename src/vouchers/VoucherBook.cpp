#include "VoucherBook.h"
#include "platform/Amount.h"
#include "store/Dialect.h"
#include "store/Registry.h"
#include <QSet>
#include <QSqlError>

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

bool isStored(const VoucherLine& l) {
    return !l.debit.trimmed().isEmpty() || (!l.credit.trimmed().isEmpty() && !l.account.trimmed().isEmpty());
}

// Rows of 凭证 written for the lines, in grid order: one statement prepared once and run per line inside
// the caller's transaction. (A statement of many rows binds thousands of values that the engine looks up
// one by one: a 20,000-line voucher took 19 s that way.)
void insertLines(Database& db, const VoucherDraft& d, const QString& preparer) {
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("insert into 凭证 (凭证编号, 凭证摘要, 科目编码, 入库, 出库, 发票, 资产编码, "
                                  "流量编码, 主项目编码, 次项目编码, 借方金额, 贷方金额, 入账日期, 附件, 制单编号) "
                                  "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")))
        throw db.failure(q.lastError());
    const QVariant date = Dialect::dateValue(d.date);
    for (const VoucherLine& l : d.lines) {
        if (!isStored(l)) continue;
        const QVariant values[] = {d.number,
                                   textOrNull(l.summary),
                                   textOrNull(l.auxText(AuxAccountCode)),
                                   parseAmountText(l.auxText(AuxStockIn)),
                                   parseAmountText(l.auxText(AuxStockOut)),
                                   textOrNull(l.auxText(AuxInvoice)),
                                   textOrNull(l.auxText(AuxAssetCode)),
                                   textOrNull(l.auxText(AuxFlowCode)),
                                   textOrNull(l.auxText(AuxPrimaryCode)),
                                   textOrNull(l.auxText(AuxSecondaryCode)),
                                   round2(parseAmountText(l.debit)),
                                   round2(parseAmountText(l.credit)),
                                   date,
                                   d.attachments,
                                   preparer};
        for (int i = 0; i < int(std::size(values)); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec()) throw db.failure(q.lastError());
    }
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

VoucherTotals voucherTotals(const QVector<VoucherLine>& lines) {
    double debit = 0, credit = 0;
    for (const VoucherLine& l : lines) {
        debit += parseAmountText(l.debit);
        credit += parseAmountText(l.credit);
    }
    return {amountText(debit), amountText(credit)};
}

Outcome validateVoucher(const Database& db, const VoucherDraft& d, int setYear) {
    auto refuse = [](const QString& text) { return Outcome::refusal(text, kError); };
    if (d.number <= 0) return refuse(QStringLiteral("凭证号必须是大于0的整数,保存失败"));
    if (!d.date.isValid() || (setYear > 0 && d.date.year() != setYear))
        return refuse(QStringLiteral("凭证日期不在本账套的%1年度内,保存失败").arg(setYear));

    // The codes of each table, read once for the whole voucher.
    auto codesOf = [&](const char* sql) {
        QSet<QString> codes;
        db.forEach(QString::fromUtf8(sql), {}, [&](const QSqlQuery& q) {
            codes.insert(q.value(0).toString());
            return true;
        });
        return codes;
    };
    const QSet<QString> accounts = codesOf("select 科目编码 from 科目");
    const QSet<QString> projects = codesOf("select 项目编码 from 项目");
    const QSet<QString> flows = codesOf("select 流量编码 from 流量");
    const QSet<QString> assets = codesOf("select 资产编码 from 资产");
    const struct {
        AuxColumn column;
        const QSet<QString>* known;
        const char* what;
    } auxCodes[] = {{AuxPrimaryCode, &projects, "主项目"},
                    {AuxSecondaryCode, &projects, "次项目"},
                    {AuxFlowCode, &flows, "现金流量项目"},
                    {AuxAssetCode, &assets, "资产"}};

    for (int i = 0; i < d.lines.size(); ++i) {
        const VoucherLine& l = d.lines.at(i);
        if (!l.isFilled()) continue;
        const int lineNo = i + 1;
        const bool hasDebit = !l.debit.trimmed().isEmpty();
        const bool hasCredit = !l.credit.trimmed().isEmpty();
        if (!hasDebit && !hasCredit) return refuse(QStringLiteral("金额未添,保存失败"));
        if (hasDebit && hasCredit) return refuse(QStringLiteral("金额不能全添,保存失败"));
        if (l.account.trimmed().isEmpty()) return refuse(QStringLiteral("科目未添,保存失败"));
        // A line is stored with the code of an existing account, never with a name alone.
        const QString code = l.auxText(AuxAccountCode).trimmed();
        if (code.isEmpty() || !accounts.contains(code)) return refuse(QStringLiteral("科目未添,保存失败"));
        if (!readsAsNumber(hasDebit ? l.debit : l.credit))
            return refuse(QStringLiteral("第%1行的金额“%2”不是数字,保存失败")
                              .arg(lineNo)
                              .arg((hasDebit ? l.debit : l.credit).trimmed()));
        if (!readsAsNumber(l.auxText(AuxStockIn)) || !readsAsNumber(l.auxText(AuxStockOut)))
            return refuse(QStringLiteral("第%1行的数量不是数字,保存失败").arg(lineNo));
        for (const auto& c : auxCodes) {
            const QString given = l.auxText(c.column).trimmed();
            if (!given.isEmpty() && !c.known->contains(given))
                return refuse(QStringLiteral("第%1行的%2编码“%3”不存在,保存失败")
                                  .arg(lineNo)
                                  .arg(QString::fromUtf8(c.what), given));
        }
    }
    const VoucherTotals t = voucherTotals(d.lines);
    if (t.debit != t.credit) return refuse(QStringLiteral("借贷不平"));
    return Outcome::success();
}

Outcome checkMonthOpen(const Database& db, int month, const LoginContext& user, const QString& verb) {
    const bool closedRow =
        db.scalar(QStringLiteral("select count(*) from 结账 where 结账期间=?"), {month}).toInt() > 0;
    const int current = computeCurrentPeriod(db, user.startPeriod);
    if (!closedRow && month >= current) return Outcome::success();
    if (month >= user.currentPeriod)
        return Outcome::refusal(QStringLiteral("%1月已在本窗口打开后被结账(可能是其他电脑上的用户),不能再%2凭证。"
                                               "请关闭凭证窗口后重新打开。")
                                    .arg(month)
                                    .arg(verb),
                                kSystem, Messages::Icon::Warning);
    return Outcome::refusal(QStringLiteral("%1月已结账,不能%2凭证").arg(month).arg(verb), kSystem,
                            Messages::Icon::Warning);
}

Outcome saveNewVoucher(Database& db, const VoucherDraft& d, const LoginContext& user) {
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, d.date.month(), user, QStringLiteral("保存"));
    if (!open.ok) return open;
    if (numberUsed(db, d.number, d.date.month())) return duplicateRefusal();
    insertLines(db, d, user.userNumber);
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

Outcome changeVoucher(Database& db, const VoucherDraft& d, const LoginContext& user) {
    const int m = d.date.month();
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, QStringLiteral("修改"));
    if (!open.ok) return open;
    const Outcome allowed = editableState(voucherState(db, d.number, m), QStringLiteral("修改"));
    if (!allowed.ok) return allowed;
    db.execute(QStringLiteral("delete from 凭证 where ") + voucherWhere(db), {d.number, m});
    insertLines(db, d, user.userNumber);
    tx.commit();
    return Outcome::success(QStringLiteral("更新信息成功"), kSystem);
}

Outcome deleteVoucher(Database& db, int number, int m, const LoginContext& user) {
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, QStringLiteral("删除"));
    if (!open.ok) return open;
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

LoadedVoucher shownVoucher(const std::optional<StoredVoucher>& stored) {
    LoadedVoucher out;
    if (!stored) return out;
    out.found = true;
    out.date = stored->date;
    out.attachments = stored->attachments;
    out.preparerName = stored->preparerName;
    out.posterName = stored->posterName;
    out.auditorName = stored->auditorName;
    out.lines.reserve(stored->lines.size());
    for (const StoredLine& s : stored->lines) {
        VoucherLine l;
        l.summary = s.summary;
        l.account = s.accountText();
        if (isNonZero(s.debit)) l.debit = amountText(s.debit);
        if (isNonZero(s.credit)) l.credit = amountText(s.credit);
        l.aux[AuxAccountCode] = s.accountCode;
        l.aux[AuxAccountName] = s.accountName;
        l.aux[AuxStockIn] = quantityText(s.stockIn);
        l.aux[AuxStockOut] = quantityText(s.stockOut);
        l.aux[AuxInvoice] = s.invoice;
        l.aux[AuxAssetCode] = s.assetCode;
        l.aux[AuxAssetName] = s.assetName;
        l.aux[AuxFlowCode] = s.flowCode;
        l.aux[AuxFlowName] = s.flowName;
        l.aux[AuxPrimaryCode] = s.primaryProjectCode;
        l.aux[AuxPrimaryName] = s.primaryProjectName;
        l.aux[AuxSecondaryCode] = s.secondaryProjectCode;
        l.aux[AuxSecondaryName] = s.secondaryProjectName;
        out.lines.append(l);
    }
    return out;
}

Chart Chart::load(const Database& db) {
    QVector<AccountInfo> accounts;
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
                   accounts.append(a);
                   return true;
               });
    return fromAccounts(std::move(accounts));
}

Chart Chart::fromAccounts(QVector<AccountInfo> accounts) {
    Chart c;
    c.m_accounts = std::move(accounts);
    // The parent of an account is the account with the longest code that begins its code.
    QHash<QString, int> byCode;
    for (int i = 0; i < c.m_accounts.size(); ++i)
        if (!byCode.contains(c.m_accounts.at(i).code)) byCode.insert(c.m_accounts.at(i).code, i);
    for (AccountInfo& a : c.m_accounts) {
        QStringList names{a.name};
        QString code = a.code;
        while (code.size() > 1) {
            code.chop(1);
            const auto it = byCode.constFind(code);
            if (it == byCode.constEnd()) continue;
            names.prepend(c.m_accounts.at(it.value()).name);
        }
        a.path = names.join(QLatin1Char('-'));
    }
    QVector<ChartAccount> index;
    for (const AccountInfo& a : c.m_accounts) {
        ChartAccount x;
        x.code = a.code;
        x.name = a.name;
        index.append(x);
    }
    c.m_index = AccountChart::fromAccounts(std::move(index));
    return c;
}

const AccountInfo* Chart::resolve(const QString& typed) const {
    const AccountChart::Resolution r = m_index.resolve(typed);
    return r.account ? byCode(r.account->code) : nullptr;
}

const AccountInfo* Chart::byCode(const QString& code) const {
    if (code.isEmpty()) return nullptr;
    for (const AccountInfo& a : m_accounts)
        if (a.code == code) return &a;
    return nullptr;
}

QVector<const AccountInfo*> Chart::matching(const QString& typed) const {
    const QString text = typed.trimmed();
    QVector<const AccountInfo*> out;
    for (const AccountInfo& a : m_accounts)
        if (text.isEmpty() || a.code.startsWith(text, Qt::CaseInsensitive) ||
            a.name.contains(text, Qt::CaseInsensitive) || a.path.contains(text, Qt::CaseInsensitive))
            out.append(&a);
    return out;
}

void applyAccount(VoucherLine& line, const AccountInfo& account) {
    if (line.auxText(AuxAccountCode) != account.code)
        for (int c = AuxStockIn; c < AuxColumnCount; ++c)
            line.aux[c].clear();
    line.account = account.name;
    line.aux[AuxAccountCode] = account.code;
    line.aux[AuxAccountName] = account.name;
}

bool resolveLineAccount(VoucherLine& line, const Chart& chart) {
    const VoucherLine before = line;
    const QString t = line.account;
    if (const AccountInfo* held = chart.byCode(line.auxText(AuxAccountCode))) {
        if (t == held->name || t.startsWith(held->name + QStringLiteral("-"))) {
            const AccountInfo* named = t == held->name ? nullptr : chart.resolve(t);
            // "应交税费-增值税" typed over a line of 应交税费 names the sub-account, not a display text.
            if (!named || named->code == held->code) {
                line.aux[AuxAccountName] = held->name;
                return line.aux != before.aux;
            }
        }
    }
    if (const AccountInfo* a = chart.resolve(t)) {
        applyAccount(line, *a);
    } else if (!t.isEmpty() || !line.auxText(AuxAccountCode).isEmpty()) {
        line.account.clear();
        line.aux[AuxAccountCode].clear();
        line.aux[AuxAccountName].clear();
    }
    return line.account != before.account || line.aux != before.aux;
}

std::optional<BalancingAmount> balancingAmount(const QVector<VoucherLine>& lines, int index) {
    double debit = 0, credit = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (i == index) continue;
        debit += parseAmountText(lines.at(i).debit);
        credit += parseAmountText(lines.at(i).credit);
    }
    const double diff = round2(credit - debit);
    if (!isNonZero(diff)) return std::nullopt;
    if (diff > 0) return BalancingAmount{LineDebit, diff};
    return BalancingAmount{LineCredit, -diff};
}

QString shownAmount(const QString& typed) {
    if (typed.trimmed().isEmpty()) return QString();
    bool ok = false;
    const double v = parseAmountText(typed, &ok);
    return ok ? amountText(v) : typed;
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
