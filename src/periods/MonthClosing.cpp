/*
 * Builds the SQL for closing a month and runs the steps of closing and reopening. Each of the
 * eight groups yields a condition on which auxiliary codes are present, the columns it selects and
 * its group-by. These make up the insert into 结账 and the plain select, and, joined with or, they
 * give the line count that checkClosable compares with all lines of the month. closeMonth takes
 * the write lock, confirms the period is still current, checks the month, then writes the groups
 * in order and reports progress after each one.
 */
#include "MonthClosing.h"
#include "masterdata/Users.h"
#include "store/Rights.h"
#include "store/Registry.h"

namespace tavrin::Closing {

namespace {
const QString kTitle = QStringLiteral("系统消息");

QString monthIs(const Database& db) {
    return db.dialect().monthOf(QStringLiteral("入账日期")) + QStringLiteral("=?");
}

// Present means a non-empty text and absent means null. A code stored as '' matches neither, so it
// falls outside every group.
QString presence(const char* field, bool present) {
    return QString::fromUtf8(field) + (present ? QStringLiteral("<>''") : QStringLiteral(" is null"));
}

// For {true,false,false} this gives: 资产编码<>'' and 主项目编码 is null and 次项目编码 is null.
QString groupCondition(const Group& g) {
    return presence("资产编码", g.asset) + QStringLiteral(" and ") + presence("主项目编码", g.primary) +
           QStringLiteral(" and ") + presence("次项目编码", g.secondary);
}

// The selected columns of a group: the account, each code the group carries (an absent one as no value),
// the four totals, 0 rather than NULL for no rows.
QString groupColumns(const Dialect& d, const Group& g) {
    // An absent code is selected as null, so every group yields the same eight columns in the same
    // order for the insert.
    auto code = [](const char* field, bool present) {
        return present ? QString::fromUtf8(field) : QStringLiteral("null");
    };
    return QStringLiteral("科目编码,%1,%2,%3,%4,%5,%6,%7")
        .arg(code("资产编码", g.asset), code("主项目编码", g.primary), code("次项目编码", g.secondary),
             d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额")),
             d.sumOrZero(QStringLiteral("入库")), d.sumOrZero(QStringLiteral("出库")));
}

// Only present codes are grouped on, since absent ones are already null in every matching row.
QString groupBy(const Group& g) {
    QString s = QStringLiteral(" group by 科目编码");
    if (g.asset) s += QStringLiteral(",资产编码");
    if (g.primary) s += QStringLiteral(",主项目编码");
    if (g.secondary) s += QStringLiteral(",次项目编码");
    return s;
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
    // The listed order is the write order. progressAfter rises by 10, from 10 to 80
    // (kProgressMaximum), so the bar is full after the last group.
    static const QVector<Group> all = {
        {true, true, true, 10},   {false, false, false, 20}, {true, false, false, 30},
        {false, true, false, 40}, {false, false, true, 50},  {true, true, false, 60},
        {true, false, true, 70},  {false, true, true, 80},
    };
    return all;
}

QString groupSelectSql(const Database& db, const Group& g) {
    return QStringLiteral("select ") + groupColumns(db.dialect(), g) + QStringLiteral(" from 凭证 where ") +
           groupCondition(g) + QStringLiteral(" and ") + monthIs(db) + groupBy(g);
}

QString groupInsertSql(const Database& db, const Group& g) {
    // The ? in the select list fills 结账期间 and comes before the month ? in the where clause, which
    // is why the month is bound twice.
    return QStringLiteral("insert into 结账 "
                          "(科目编码,资产编码,主项目编码,次项目编码,借方合计,贷方合计,入库合计,出库合计,"
                          "结账期间) select ") +
           groupColumns(db.dialect(), g) + QStringLiteral(",? from 凭证 where ") + groupCondition(g) +
           QStringLiteral(" and ") + monthIs(db) + groupBy(g);
}

QString monthCheckSql(const Database& db) {
    // The lines the groups will condense are counted with the groups' own conditions, beside all lines of
    // the month: a line outside every group would silently drop its money from the books.
    QStringList conditions;
    for (const Group& g : groups())
        conditions << QStringLiteral("(") + groupCondition(g) + QStringLiteral(")");
    // The sums give 0 rather than null, so an empty month reads as 0 lines, 0 unaudited and 0
    // grouped.
    return QStringLiteral("select count(*),%1,%2 from 凭证 where %3")
        .arg(db.dialect().sumOrZero(QStringLiteral("case when 审核编号 is null then 1 else 0 end")),
             db.dialect().sumOrZero(QStringLiteral("case when %1 then 1 else 0 end").arg(conditions.join(QStringLiteral(" or ")))),
             monthIs(db));
}

Outcome checkRight(const Database& db, const QString& userNumber) {
    if (!userMay(db, userNumber, QStringLiteral("审核")))
        return Outcome::refusal(QStringLiteral("权限不够"), kTitle, Messages::Icon::Information);
    return Outcome::success();
}

Outcome checkClosable(const Database& db, int period) {
    const QVector<DbRow> counts = db.query(monthCheckSql(db), {period});
    const DbRow row = counts.isEmpty() ? DbRow() : counts.first();
    const int lines = row.value(0).toInt();
    const int unaudited = int(row.number(1));
    const int grouped = int(row.number(2));
    // Unaudited lines are refused before an empty month is reported. After that, the grouped count
    // is compared: 12 lines of which 10 fall into a group give a refusal naming 2 lines.
    if (unaudited != 0)
        return Outcome::refusal(QStringLiteral("结账失败,有凭证未记账或未审核"), kTitle,
                                Messages::Icon::Information);
    if (lines == 0)
        return Outcome::refusal(QStringLiteral("本月没有凭证,不需结账,会计期间不变"), kTitle,
                                Messages::Icon::Information);
    if (grouped != lines)
        return Outcome::refusal(
            QStringLiteral("结账失败,本月有%1行凭证的资产或项目编码是空白文字而不是空值,无法归入结账汇总。"
                           "请打开这些凭证重新保存后再结账。")
                .arg(lines - grouped),
            QStringLiteral("错误"), Messages::Icon::Error);
    return Outcome::success();
}

Outcome closeMonth(Database& db, int period, int startPeriod, const Progress& progress) {
    // The write lock is taken first, so the period read below cannot change before the rows are written.
    Transaction tx(db, Transaction::Mode::Immediate);
    const int current = computeCurrentPeriod(db, startPeriod);
    // The refusal names the period actually found, not the one that was asked for.
    if (current != period) return staleRefusal(QStringLiteral("结账"), current);
    const Outcome closable = checkClosable(db, period);
    if (!closable.ok) return closable;

    if (progress) progress(0);
    // The groups are written one after another inside the single transaction, and the commit comes
    // only after the last one.
    for (const Group& g : groups()) {
        db.execute(groupInsertSql(db, g), {period, period});
        if (progress) progress(g.progressAfter);
    }
    tx.commit();
    return Outcome::success(QStringLiteral("结账完毕"), kTitle);
}

Outcome reopenMonth(Database& db, int period, int startPeriod) {
    Transaction tx(db, Transaction::Mode::Immediate);
    const int current = computeCurrentPeriod(db, startPeriod);
    if (current != period) return staleRefusal(QStringLiteral("取消结账"), current);
    // For period 1 nothing is deleted, yet the outcome is still a success.
    if (period > 1) db.execute(QStringLiteral("delete from 结账 where 结账期间=?"), {period - 1});
    tx.commit();
    return Outcome::success(QStringLiteral("取消结账成功"), kTitle);
}

} // namespace tavrin::Closing
