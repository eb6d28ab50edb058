#include "MonthClosing.h"
#include "AccountChart.h"
#include "Balances.h"
#include "ChangeLog.h"
#include "KnownCodes.h"
#include "LedgerStore.h"
#include "store/Dialect.h"
#include "store/Registry.h"
#include "store/Rights.h"
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <tuple>

namespace tavrin::Closing {

namespace {
const QString kTitle = QStringLiteral("系统消息");

QString monthIs(const Database& db) {
    return voucherMonth(db.dialect()) + QStringLiteral("=?");
}

QString presence(const char* field, bool present) {
    return QString::fromUtf8(field) + (present ? QStringLiteral("<>''") : QStringLiteral(" is null"));
}

QString groupCondition(const Group& g) {
    return presence("资产编码", g.asset) + QStringLiteral(" and ") + presence("主项目编码", g.primary) +
           QStringLiteral(" and ") + presence("次项目编码", g.secondary);
}

// The month's movement as its closing rows hold it, exactly.
Money monthTotal(const Database& db, int period, const char* field) {
    return moneyOfCents(db.scalar(QStringLiteral("select %1 from 结账 where 结账期间=?")
                                      .arg(centsSum(db.dialect(), QString::fromUtf8(field))),
                                  {period}));
}

Outcome staleRefusal(const QString& what, int current) {
    return Outcome::refusal(
        QStringLiteral("%1失败,其他用户已改变了会计期间,当前期间为%2月,请重新打开后再操作")
            .arg(what)
            .arg(current),
        kTitle, Messages::Icon::Information);
}
} // namespace

const QVector<Group>& groups() {
    static const QVector<Group> all = {
        {true, true, true, 10},   {false, false, false, 20}, {true, false, false, 30},
        {false, true, false, 40}, {false, false, true, 50},  {true, true, false, 60},
        {true, false, true, 70},  {false, true, true, 80},
    };
    return all;
}

namespace {
// The month's totals per account and combination of codes, one row per future closing row, plus the two
// counts the check reads. A temporary table of this connection: it holds a few thousand rows at most.
const QString kPassTable = QStringLiteral("结账汇总");
} // namespace

QString monthPassSql(const Database& db) {
    // Grouping by all four codes gives exactly the union of the eight groups' rows: NULLs group together,
    // so a line without asset lands in the same row as every other line of its account and projects
    // without asset. A code stored as '' would make rows of its own; the check refuses such a month.
    // The count is a plain count, not an expression per line: it costs next to nothing, and lines with a
    // code stored as '' are found afterwards by their group's key. Audit marks are not in the index this
    // reads; the unaudited lines are counted on their own.
    const Dialect& d = db.dialect();
    return QStringLiteral(
               "select 科目编码,资产编码,主项目编码,次项目编码,%1,%2,%3,%4,count(*) "
               "from 凭证 where %5 group by 科目编码,资产编码,主项目编码,次项目编码")
        .arg(d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额")),
             d.sumOrZero(QStringLiteral("入库")), d.sumOrZero(QStringLiteral("出库")), monthIs(db));
}

QString groupInsertSql(const Group& g) {
    return QStringLiteral(
               "insert into 结账 "
               "(科目编码,资产编码,主项目编码,次项目编码,借方合计,贷方合计,入库合计,出库合计,"
               "结账期间) select 科目编码,资产编码,主项目编码,次项目编码,借方合计,贷方合计,入库合计,"
               "出库合计,? from %1 where %2 order by 科目编码,资产编码,主项目编码,次项目编码")
        .arg(kPassTable, groupCondition(g));
}

Outcome checkRight(const Database& db, const QString& userNumber) {
    if (!userMay(db, userNumber, QStringLiteral("审核")))
        return Outcome::refusal(QStringLiteral("权限不够"), kTitle, Messages::Icon::Information);
    return Outcome::success();
}

MonthClose::MonthClose(Database& db, int period, int startPeriod, const QString& userNumber)
    // The write lock is taken first, so the period read below cannot change before the rows are written.
    : m_db(db), m_tx(db, Transaction::Mode::Immediate), m_period(period), m_user(userNumber) {
    const int current = computeCurrentPeriod(db, startPeriod);
    if (current != period) {
        m_check = staleRefusal(QStringLiteral("结账"), current);
        return;
    }
    {
        const Dialect& d = db.dialect();
        const QString text = d.textType(), amount = d.amountType(), integer = d.integerType();
        db.execute(
            QStringLiteral("create temp table if not exists %1 (科目编码 %2,资产编码 %2,主项目编码 %2,"
                           "次项目编码 %2,借方合计 %3,贷方合计 %3,入库合计 %3,出库合计 %3,行数 %4)")
                .arg(kPassTable, text, amount, integer));
    }
    db.execute(QStringLiteral("delete from ") + kPassTable);
    db.execute(QStringLiteral("insert into %1 ").arg(kPassTable) + monthPassSql(db), {period});
    const QVector<DbRow> counts = db.query(
        QStringLiteral("select %1,%2 from %3")
            .arg(db.dialect().sumOrZero(QStringLiteral("行数")),
                 db.dialect().sumOrZero(QStringLiteral(
                     "case when 资产编码='' or 主项目编码='' or 次项目编码='' then 行数 else 0 end")),
                 kPassTable));
    const DbRow row = counts.isEmpty() ? DbRow() : counts.first();
    m_lines = int(row.number(0));
    const int blank = int(row.number(1));
    const int unaudited =
        db.scalar(QStringLiteral("select count(*) from 凭证 where %1 and 审核编号 is null").arg(monthIs(db)), {period}).toInt();
    if (unaudited != 0)
        m_check = Outcome::refusal(QStringLiteral("结账失败,有凭证未记账或未审核"), kTitle,
                                   Messages::Icon::Information);
    else if (blank != 0)
        m_check = Outcome::refusal(
            QStringLiteral("结账失败,本月有%1行凭证的资产或项目编码是空白文字而不是空值,无法归入结账汇总。"
                           "请打开这些凭证重新保存后再结账。")
                .arg(blank),
            QStringLiteral("错误"), Messages::Icon::Error);
    else
        m_check = Outcome::success();
}

Outcome MonthClose::write(const Progress& progress) {
    if (!m_check.ok || m_written) return m_check;
    m_written = true;
    if (progress) progress(0);
    for (const Group& g : groups()) {
        m_db.execute(groupInsertSql(g), {m_period});
        if (progress) progress(g.progressAfter);
    }
    if (m_lines == 0) m_db.execute(QStringLiteral("insert into 结账 (结账期间) values (?)"), {m_period});
    m_db.execute(QStringLiteral("delete from ") + kPassTable);
    writeLog(m_db, m_user, {LogAction::Close, m_period, 0, {}, {}, monthTotal(m_db, m_period, "借方合计"),
                            monthTotal(m_db, m_period, "贷方合计"), QString()});
    m_tx.commit();
    return Outcome::success(QStringLiteral("结账完毕"), kTitle);
}

Outcome closeMonth(Database& db, int period, int startPeriod, const Progress& progress, const QString& userNumber) {
    MonthClose closing(db, period, startPeriod, userNumber);
    if (!closing.check().ok) return closing.check();
    return closing.write(progress);
}

Outcome reopenMonth(Database& db, int period, int startPeriod, const QString& userNumber) {
    Transaction tx(db, Transaction::Mode::Immediate);
    const int current = computeCurrentPeriod(db, startPeriod);
    if (current != period) return staleRefusal(QStringLiteral("取消结账"), current);
    if (period > 1) {
        const LogEntry log{LogAction::Reopen, period - 1, 0, monthTotal(db, period - 1, "借方合计"),
                           monthTotal(db, period - 1, "贷方合计"), {}, {}, QString()};
        db.execute(QStringLiteral("delete from 结账 where 结账期间=?"), {period - 1});
        writeLog(db, userNumber, log);
    }
    tx.commit();
    return Outcome::success(QStringLiteral("取消结账成功"), kTitle);
}

} // namespace tavrin::Closing

namespace tavrin {

namespace {
using CodeKey = std::array<QString, 4>; // account, asset, primary, secondary; empty: no code

CodeKey codesOf(const OpeningRow& r) {
    return {r.account, r.asset, r.primary, r.secondary};
}

const char* const kCodeFields[] = {"科目编码", "资产编码", "主项目编码", "次项目编码"};

// Exactly the opening row of these codes: an empty code matches a row without one, whether it was stored as
// no value or (by an older version) as an empty text.
QString openingRowIs(const CodeKey& key, Params& params) {
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        const QString field = QString::fromUtf8(kCodeFields[i]);
        if (key[i].isEmpty()) {
            parts << QStringLiteral("(%1 is null or %1='')").arg(field);
        } else {
            parts << field + QStringLiteral("=?");
            params << key[i];
        }
    }
    return parts.join(QStringLiteral(" and ")) + QStringLiteral(" and 结账期间=0");
}

Outcome codeRefusal(const QString& text) {
    return Outcome::refusal(text, QStringLiteral("系统消息"), Messages::Icon::Warning);
}

// Every code of the rows to store names a row of its register, and every account is a leaf. The chart is
// read once and the assets and projects with one statement each for the codes the edits name.
Outcome checkOpeningCodes(const Database& db, const QVector<OpeningEdit>& edits) {
    QSet<QString> assets, projects;
    for (const OpeningEdit& e : edits) {
        if (e.kind == OpeningEdit::Kind::Remove) continue;
        assets << e.row.asset.trimmed();
        projects << e.row.primary.trimmed() << e.row.secondary.trimmed();
    }
    assets.remove(QString());
    projects.remove(QString());
    const AccountChart chart = AccountChart::load(db);
    const QSet<QString> knownAssets = existingCodes(db, "资产", "资产编码", assets);
    const QSet<QString> knownProjects = existingCodes(db, "项目", "项目编码", projects);
    for (const OpeningEdit& e : edits) {
        if (e.kind == OpeningEdit::Kind::Remove) continue;
        const QString account = e.row.account.trimmed();
        const ChartAccount* a = chart.byCode(account);
        if (a && !a->leaf)
            return codeRefusal(QStringLiteral("第%1行的科目“%2”有下级科目，期初余额请录入在末级科目上，保存失败")
                                   .arg(e.line)
                                   .arg(a->lineText()));
        if (!a)
            return codeRefusal(
                QStringLiteral("第%1行的科目编码“%2”不在科目表中，保存失败").arg(e.line).arg(account));
        const std::tuple<const char*, QString, const QSet<QString>*> others[] = {
            {"资产编码", e.row.asset, &knownAssets},
            {"主项目编码", e.row.primary, &knownProjects},
            {"次项目编码", e.row.secondary, &knownProjects}};
        for (const auto& [field, text, known] : others) {
            const QString code = text.trimmed();
            if (code.isEmpty() || known->contains(code)) continue;
            return codeRefusal(QStringLiteral("第%1行的%2“%3”不存在，保存失败")
                                   .arg(e.line)
                                   .arg(QString::fromUtf8(field), code));
        }
    }
    return Outcome::success();
}

// Whether a stored row agrees with the new row on every code the new row fills in.
bool agreesOnFilledCodes(const CodeKey& stored, const CodeKey& added) {
    for (int i = 0; i < 4; ++i)
        if (!added[i].isEmpty() && added[i] != stored[i]) return false;
    return true;
}
} // namespace

void writeOpeningRows(Database& db, const QVector<OpeningRow>& rows) {
    auto codeOrNull = [](const QString& code) { return code.isEmpty() ? QVariant() : QVariant(code); };
    for (const OpeningRow& r : rows)
        db.execute(QStringLiteral("insert into 结账 (科目编码, 资产编码, 主项目编码, 次项目编码, 借方合计, "
                                  "贷方合计, 入库合计, 出库合计, 结账期间) values (?,?,?,?,?,?,?,?,0)"),
                   {r.account, codeOrNull(r.asset), codeOrNull(r.primary), codeOrNull(r.secondary), r.debit.toStored(),
                    r.credit.toStored(), r.stockIn, r.stockOut});
}

OpeningTotals openingTotals(const Database& db) {
    const Dialect& d = db.dialect();
    const DbRow sums = db.query(QStringLiteral("select %1, %2 from 结账 where 结账期间=0")
                                    .arg(centsSum(d, QStringLiteral("借方合计")), centsSum(d, QStringLiteral("贷方合计"))))
                           .value(0);
    return {moneyOfCents(sums.value(0)), moneyOfCents(sums.value(1))};
}

Outcome editOpeningRows(Database& db, const QVector<OpeningEdit>& edits) {
    // The write lock first: the chart, the registers and the stored rows read below stay as they are until
    // the edits are written.
    Transaction tx(db, Transaction::Mode::Immediate);
    if (const Outcome checked = checkOpeningCodes(db, edits); !checked.ok) return checked;
    QVector<CodeKey> stored;
    db.forEach(QStringLiteral("select 科目编码, 资产编码, 主项目编码, 次项目编码 from 结账 where 结账期间=0"), {},
               [&](const QSqlQuery& q) {
                   stored.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString()});
                   return true;
               });
    for (const OpeningEdit& e : edits) {
        const OpeningRow& r = e.row;
        Params params;
        switch (e.kind) {
        case OpeningEdit::Kind::Add: {
            const CodeKey key = codesOf(r);
            if (std::any_of(stored.cbegin(), stored.cend(),
                            [&](const CodeKey& s) { return agreesOnFilledCodes(s, key); })) {
                tx.commit();
                return Outcome::refusal(QStringLiteral("此期初重复，保存失败"), QStringLiteral("错误"),
                                        Messages::Icon::Error);
            }
            writeOpeningRows(db, {r});
            stored.append(key);
            break;
        }
        case OpeningEdit::Kind::Change:
            params << r.debit.toStored() << r.credit.toStored() << r.stockIn << r.stockOut;
            db.execute(QStringLiteral("update 结账 set 借方合计=?, 贷方合计=?, 入库合计=?, 出库合计=? where ") +
                           openingRowIs(codesOf(r), params),
                       params);
            break;
        case OpeningEdit::Kind::Remove:
            db.execute(QStringLiteral("delete from 结账 where ") + openingRowIs(codesOf(r), params), params);
            break;
        }
    }
    tx.commit();
    return Outcome::success();
}

void replaceOpeningRows(Database& db, const QVector<OpeningRow>& rows) {
    db.execute(QStringLiteral("delete from 结账 where 结账期间=0"));
    writeOpeningRows(db, rows);
}

} // namespace tavrin
