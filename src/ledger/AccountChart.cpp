/*
 * Builds the chart in memory from table 科目 or a given list, sorted by code, and derives each
 * account's path, leaf flag and pinyin readings once. Lookups hand out pointers into m_accounts,
 * valid while the chart lives. resolve tries an exact code first, then whole names or paths, then
 * matching, and every list it returns passes through leavesOf so a parent stands for its leaves.
 */
#include "AccountChart.h"
#include "platform/PinyinInitials.h"
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace tavrin {

AccountChart AccountChart::load(const Database& db) {
    QVector<ChartAccount> accounts;
    db.forEach(QStringLiteral("select 科目编码, 科目名称, 流量, 资产, 数量, 发票, 主项目, 次项目, 凭证显示 from 科目 "
                              "order by 科目编码"),
               {}, [&](const QSqlQuery& q) {
                   ChartAccount a;
                   a.code = q.value(0).toString();
                   a.name = q.value(1).toString();
                   // Each flag is true for any nonzero value; a NULL column reads as 0, so false.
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

AccountChart AccountChart::fromAccounts(QVector<ChartAccount> accounts) {
    AccountChart c;
    c.m_accounts = std::move(accounts);
    // Sorted again with QString's order, whatever the database collation, because byCode's
    // lower_bound relies on exactly this order; stable, so accounts sharing a code keep their
    // input order.
    std::stable_sort(c.m_accounts.begin(), c.m_accounts.end(),
                     [](const ChartAccount& a, const ChartAccount& b) { return a.code < b.code; });
    QHash<QString, int> byCode;
    for (int i = 0; i < c.m_accounts.size(); ++i)
        if (!byCode.contains(c.m_accounts.at(i).code)) byCode.insert(c.m_accounts.at(i).code, i);
    for (int i = 0; i < c.m_accounts.size(); ++i) {
        ChartAccount& a = c.m_accounts[i];
        // The parent of an account is the account with the longest code that begins its code.
        QStringList names{a.name};
        QString code = a.code;
        // Each shorter prefix that is itself a code puts its name in front, so the first level
        // ends up first: with 5602 管理费用, 560202 gets 管理费用-社会保险费; a prefix with no account, such as
        // 56020, adds nothing.
        while (code.size() > 1) {
            code.chop(1);
            const auto it = byCode.constFind(code);
            if (it != byCode.constEnd()) names.prepend(c.m_accounts.at(it.value()).name);
        }
        a.path = names.join(QLatin1Char('-'));
        a.initials = PinyinInitials::of(a.name);
        a.nameReadings = PinyinInitials::alternativesOf(a.name);
        a.pathReadings = PinyinInitials::alternativesOf(a.path);
        // In code order the accounts below a parent follow it directly.
        a.leaf = !(i + 1 < c.m_accounts.size() && c.m_accounts.at(i + 1).code.size() > a.code.size() &&
                   c.m_accounts.at(i + 1).code.startsWith(a.code));
    }
    return c;
}

const ChartAccount* AccountChart::byCode(const QString& code) const {
    // An empty code finds nothing; among equal codes lower_bound lands on the first.
    if (code.isEmpty()) return nullptr;
    const auto it = std::lower_bound(m_accounts.begin(), m_accounts.end(), code,
                                     [](const ChartAccount& a, const QString& c) { return a.code < c; });
    return it != m_accounts.end() && it->code == code ? &*it : nullptr;
}

QVector<const ChartAccount*> AccountChart::leavesUnder(const QString& code) const {
    QVector<const ChartAccount*> out;
    // An empty code gives every leaf; a leaf's code starts with itself, so asking for a leaf gives
    // it.
    for (const ChartAccount& a : m_accounts)
        if (a.leaf && a.code.startsWith(code)) out.append(&a);
    return out;
}

QVector<const ChartAccount*> AccountChart::matchingLeaves(const QString& text) const {
    return leavesOf(matching(text));
}

QVector<const ChartAccount*> AccountChart::leavesOf(const QVector<const ChartAccount*>& accounts) const {
    // The set drops a leaf reached twice, directly and through a parent; the second pass restores
    // chart order.
    QSet<const ChartAccount*> wanted;
    for (const ChartAccount* a : accounts) {
        if (a->leaf)
            wanted.insert(a);
        else
            for (const ChartAccount* leaf : leavesUnder(a->code))
                wanted.insert(leaf);
    }
    QVector<const ChartAccount*> out;
    for (const ChartAccount& a : m_accounts)
        if (wanted.contains(&a)) out.append(&a);
    return out;
}

QVector<const ChartAccount*> AccountChart::matching(const QString& typed) const {
    const QString text = typed.trimmed();
    // Pinyin is compared only when the text passes isInitials; codes and paths compare
    // case-insensitively.
    const bool initials = PinyinInitials::isInitials(text);
    QVector<const ChartAccount*> out;
    for (const ChartAccount& a : m_accounts)
        if (text.isEmpty() || a.code.startsWith(text, Qt::CaseInsensitive) ||
            a.path.contains(text, Qt::CaseInsensitive) ||
            (initials && (PinyinInitials::startsWith(a.nameReadings, text) ||
                          PinyinInitials::startsWith(a.pathReadings, text))))
            out.append(&a);
    return out;
}

AccountChart::Resolution AccountChart::resolve(const QString& typed) const {
    Resolution r;
    QString text = typed.trimmed();
    if (text.isEmpty()) return r;
    // The line's own text "560202 管理费用-社会保险费" names its account by the code in front.
    const int space = text.indexOf(QLatin1Char(' '));
    // The text is cut only when the part before the first space is a known code, so a name holding
    // a space stays whole.
    if (space > 0 && byCode(text.left(space))) text = text.left(space);

    // Only a text that fits one account, a leaf, takes it; a parent offers its leaves even when it has one.
    auto settle = [&](const QVector<const ChartAccount*>& found) {
        // Two accounts sharing a name give no account, only both sets of leaves.
        if (found.size() == 1 && found.first()->leaf)
            r.account = found.first();
        else
            r.choices = leavesOf(found);
        return r;
    };
    if (const ChartAccount* a = byCode(text)) return settle({a});

    // Whole names, then whole paths that may skip levels ("应交税费-增值税"), before any part of a text.
    QVector<const ChartAccount*> named;
    for (const ChartAccount& a : m_accounts)
        if (a.name == text || a.path == text) named.append(&a);
    // A path skipping levels fits when its last part is the account's name, its first part the
    // first-level name, and its parts occur in order along the path: 应交税费-进项税额 fits
    // 应交税费-应交增值税-进项税额, at reaching 2 of 2.
    if (named.isEmpty() && text.contains(QLatin1Char('-'))) {
        const QStringList wanted = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        for (const ChartAccount& a : m_accounts) {
            if (wanted.isEmpty() || a.name != wanted.last()) continue;
            const QStringList path = a.path.split(QLatin1Char('-'));
            int at = 0;
            for (const QString& name : path)
                if (at < wanted.size() && name == wanted.at(at)) ++at;
            if (at == wanted.size() && path.first() == wanted.first()) named.append(&a);
        }
    }
    if (!named.isEmpty()) return settle(named);

    // A part of a name or a code, or initials, names nothing by itself, even when one account fits: the
    // pick list shows what fits and Enter takes it, so the user sees the account before it is booked.
    r.choices = matchingLeaves(text);
    return r;
}

QStringList linesOnParentAccounts(const Database& db, int limit) {
    const AccountChart chart = AccountChart::load(db);
    QStringList parents;
    for (const ChartAccount& a : chart.accounts())
        if (!a.leaf) parents << a.code;
    QStringList out;
    // With no parent codes no query runs, since the IN list would be empty.
    if (parents.isEmpty()) return out;
    Params params;
    for (const QString& code : parents)
        params << code;
    params << limit;
    // One placeholder per parent code, then the limit, bound in the order params was filled.
    db.forEach(QStringLiteral("select 凭证编号, 入账日期, 科目编码 from 凭证 where 科目编码 in (%1) "
                              "order by 入账日期, 凭证编号 limit ?")
                   .arg(QStringList(parents.size(), QStringLiteral("?")).join(QLatin1Char(','))),
               params, [&](const QSqlQuery& q) {
                   const ChartAccount* a = chart.byCode(q.value(2).toString());
                   // left(10) keeps the date part; a code missing from the chart is shown bare.
                   out << QStringLiteral("凭证%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString().left(10),
                                                             a ? a->lineText() : q.value(2).toString());
                   return true;
               });
    return out;
}

} // namespace tavrin
