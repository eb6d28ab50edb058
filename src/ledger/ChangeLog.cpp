/*
 * Writes and reads the trail of changes kept in table 操作日志. Writers call writeLog for one change,
 * or writeLogPerVoucher to add one row per voucher with a single insert-select. Both run inside
 * the caller's transaction; changeOption is the only function here that opens its own. readLog
 * builds its where clause from whichever filter fields are set, then maps each row back into a
 * LogRow, turning stored NULLs into empty optionals.
 */
#include "ChangeLog.h"
#include "Balances.h"
#include "LedgerStore.h"
#include "platform/Outcome.h"
#include "store/Dialect.h"
#include "store/Rights.h"
#include "store/SetOptions.h"

namespace tavrin {

namespace {
// An absent total is stored as NULL rather than zero, so a reader can tell "there was no voucher"
// from a voucher whose lines summed to zero.
QVariant moneyOrNull(const std::optional<Money>& m) {
    return m ? QVariant(m->toStored()) : QVariant();
}

// Inverse of moneyOrNull: NULL gives nullopt, and any other value is read back through
// Money::fromStored.
std::optional<Money> moneyOf(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return Money::fromStored(v.toDouble());
}

// The format is fixed-width and zero-padded, so sorting the stored time as text is also
// chronological, to the second.
QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// These are the ten columns in order; each writer appends either a values list or a select that
// yields the columns in this same order.
const QString kInsert = QStringLiteral(
    "insert into 操作日志 (时间, 用户编号, 操作, 凭证期间, 凭证编号, 原借方合计, 原贷方合计, 新借方合计, 新贷方合计, 说明) ");
} // namespace

// The month is placed first in the text and the number second, the reverse of the parameter order.
QString reversalNote(int number, int month) {
    return QStringLiteral("冲销%1月%2号凭证").arg(month).arg(number);
}

// A month or number of 0 and an empty note are stored as NULL, so an entry about no voucher has
// NULLs in those columns.
void writeLog(Database& db, const QString& userNumber, const LogEntry& e) {
    db.execute(kInsert + QStringLiteral("values (?,?,?,?,?,?,?,?,?,?)"),
               {now(), userNumber, e.action, e.month > 0 ? QVariant(e.month) : QVariant(),
                e.number > 0 ? QVariant(e.number) : QVariant(), moneyOrNull(e.oldDebit), moneyOrNull(e.oldCredit),
                moneyOrNull(e.newDebit), moneyOrNull(e.newCredit), e.note.isEmpty() ? QVariant() : QVariant(e.note)});
}

// If the query yields no row, the result is a pair of default Money values; centsSum takes both
// sums in cents, in the dialect's own syntax.
std::pair<Money, Money> storedTotals(const Database& db, int number, int month) {
    const Dialect& d = db.dialect();
    const auto rows = db.query(QStringLiteral("select %1, %2 from 凭证 where 凭证编号=? and %3=?")
                                   .arg(centsSum(d, QStringLiteral("借方金额")), centsSum(d, QStringLiteral("贷方金额")),
                                        voucherMonth(d)),
                               {number, month});
    if (rows.isEmpty()) return {};
    return {moneyOfCents(rows.first().value(0)), moneyOfCents(rows.first().value(1))};
}

// Binds the time, user, action and month for the constant columns, then the month again for the
// where clause, then the condition's own values. The old totals and the note stay NULL. For
// example, a condition matching vouchers 4 and 9 writes two rows, each with that voucher's new
// totals.
void writeLogPerVoucher(Database& db, const QString& userNumber, const QString& action, int month,
                        const QString& condition, const Params& conditionParams) {
    const Dialect& d = db.dialect();
    const QString m = voucherMonth(d);
    // Sums in whole cents turned back into yuan, as every other amount of the log is stored.
    db.execute(kInsert + QStringLiteral("select ?, ?, ?, ?, 凭证编号, null, null, %1/100.0, %2/100.0, null from 凭证 "
                                        "where %3=? and %4 group by 凭证编号")
                             .arg(centsSum(d, QStringLiteral("借方金额")), centsSum(d, QStringLiteral("贷方金额")), m,
                                  condition),
               Params{now(), userNumber, action, month, month} + conditionParams);
}

// The right is checked before the transaction opens. If the option already has the requested
// value, the call returns success without writing the option or a log row, so repeated saves leave
// no trail.
Outcome changeOption(Database& db, const QString& userNumber, const QString& option, bool on) {
    if (!userMay(db, userNumber, QStringLiteral("审核")))
        return Outcome::refusal(QStringLiteral("权限不够"), QStringLiteral("系统消息"), Messages::Icon::Information);
    Transaction tx(db, Transaction::Mode::Immediate);
    if (SetOptions::isOn(db, option) == on) return Outcome::success();
    SetOptions::setOn(db, option, on);
    writeLog(db, userNumber, {LogAction::Option, 0, 0, {}, {}, {}, {}, option + (on ? QStringLiteral(":开") : QStringLiteral(":关"))});
    tx.commit();
    return Outcome::success(QStringLiteral("账套选项已保存"), QStringLiteral("系统消息"));
}

QVector<LogRow> readLog(const Database& db, const LogFilter& f) {
    // "where 1=1" lets each filter append its own " and ..." without tracking whether it is the
    // first condition.
    QString where = QStringLiteral(" where 1=1");
    Params params;
    if (f.month > 0) {
        where += QStringLiteral(" and l.凭证期间=?");
        params << f.month;
    }
    if (!f.userNumber.isEmpty()) {
        where += QStringLiteral(" and l.用户编号=?");
        params << f.userNumber;
    }
    if (!f.action.isEmpty()) {
        where += QStringLiteral(" and l.操作=?");
        params << f.action;
    }
    // The trimmed text is matched against four columns with one pattern, so the pattern is bound
    // four times, in the order of the conditions.
    if (!f.text.trimmed().isEmpty()) {
        const Dialect& d = db.dialect();
        const QString like = Dialect::containsPattern(f.text.trimmed());
        where += QStringLiteral(" and (%1 or %2 or %3 or %4)")
                     .arg(d.containsCondition(QStringLiteral("l.说明")), d.containsCondition(QStringLiteral("l.操作")),
                          d.containsCondition(QStringLiteral("u.用户")), d.containsCondition(QStringLiteral("l.用户编号")));
        params << like << like << like << like;
    }
    // A number may have been given to two rows of 用户 by an old file; the first name is taken.
    const QString sql =
        QStringLiteral("select l.时间, l.用户编号, u.用户, l.操作, "
                       "l.凭证期间, l.凭证编号, l.原借方合计, l.原贷方合计, l.新借方合计, l.新贷方合计, l.说明 "
                       "from 操作日志 l left join (select 编号, min(用户) as 用户 from 用户 group by 编号) u "
                       "on u.编号=l.用户编号") +
        where + QStringLiteral(" order by l.时间 desc, l.%1 desc").arg(db.dialect().rowOrder());
    QVector<LogRow> out;
    // Rows come newest first; rows written in the same second are ordered by the dialect's
    // row-order column, also descending.
    db.forEach(sql, params, [&](const QSqlQuery& q) {
        LogRow r;
        r.time = q.value(0).toString();
        r.userNumber = q.value(1).toString();
        // When no user matches the number, the left join gives NULL and the number itself is shown
        // as the name.
        r.userName = q.value(2).isNull() ? r.userNumber : q.value(2).toString();
        r.action = q.value(3).toString();
        // A NULL month or number reads as 0 through toInt, which matches LogEntry's rule that 0
        // means none.
        r.month = q.value(4).toInt();
        r.number = q.value(5).toInt();
        r.oldDebit = moneyOf(q.value(6));
        r.oldCredit = moneyOf(q.value(7));
        r.newDebit = moneyOf(q.value(8));
        r.newCredit = moneyOf(q.value(9));
        r.note = q.value(10).toString();
        out.append(r);
        return true;
    });
    return out;
}

} // namespace tavrin
