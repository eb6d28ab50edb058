/*
 * Stores vouchers in table 凭证 as one row per line, identified by voucher number plus the month of
 * 入账日期. Each writer opens an immediate transaction and checks, in order, that the month is open,
 * that the voucher's marks allow the change and that the voucher is valid. It then deletes or
 * inserts lines and writes the log row before committing, so a refusal leaves nothing behind.
 * Posting and auditing, and undoing them, are driven by the MarkRule table. A batch plans its
 * chunks in one transaction and marks each chunk in its own. Renumbering compacts a month's
 * numbers by date, passing through negative numbers.
 */
#include "LedgerStore.h"
#include "ChangeLog.h"
#include "KnownCodes.h"
#include "store/Dialect.h"
#include "store/SetOptions.h"
#include "store/Registry.h"
#include "store/Rights.h"
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace tavrin {

namespace {
const QString kError = QStringLiteral("错误");
const QString kSystem = QStringLiteral("系统消息");

// Where a voucher's lines are: by number and the month of the date (the index is on that expression).
QString voucherWhere(const Database& db) {
    // The clause starts with a space so it can be appended directly; it binds the number first and
    // then the month.
    return QStringLiteral(" where 凭证编号=? and %1=?").arg(voucherMonth(db.dialect()));
}

// max and min over no rows give NULL, which becomes nullopt rather than 0.
std::optional<int> optionalInt(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

// Blank or whitespace-only text is stored as NULL, and other text is stored trimmed.
QVariant textOrNull(const QString& s) {
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// A line with both amounts zero counts as not stored; insertLines skips it and hasStoredLine
// ignores it.
bool isStored(const LedgerLine& l) {
    return !l.debit.isZero() || !l.credit.isZero();
}

// Rows of 凭证 written for the lines, in order: one statement prepared once and run per line inside the
// caller's transaction. (A statement of many rows binds thousands of values that the engine looks up one by
// one: a 20,000-line voucher took 19 s that way.)
void insertLines(Database& db, const Voucher& v, int number, const QString& preparer) {
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("insert into 凭证 (凭证编号, 凭证摘要, 科目编码, 入库, 出库, 发票, 资产编码, "
                                  "流量编码, 主项目编码, 次项目编码, 借方金额, 贷方金额, 入账日期, 附件, 制单编号) "
                                  "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")))
        throw db.failure(q.lastError());
    // The date is converted once, and every line takes the voucher's date.
    const QVariant date = Dialect::dateValue(v.date);
    for (const LedgerLine& l : v.lines) {
        if (!isStored(l)) continue;
        // Fifteen values for the fifteen placeholders, bound by position, so this order must
        // follow the column list of the prepared insert.
        const QVariant values[] = {number,
                                   textOrNull(l.summary),
                                   textOrNull(l.accountCode),
                                   l.stockIn,
                                   l.stockOut,
                                   textOrNull(l.invoice),
                                   textOrNull(l.assetCode),
                                   textOrNull(l.flowCode),
                                   textOrNull(l.primaryCode),
                                   textOrNull(l.secondaryCode),
                                   l.debit.toStored(),
                                   l.credit.toStored(),
                                   date,
                                   v.attachments,
                                   preparer};
        for (int i = 0; i < int(std::size(values)); ++i)
            q.bindValue(i, values[i]);
        // Any failed line throws, leaving the caller's transaction uncommitted.
        if (!q.exec()) throw db.failure(q.lastError());
    }
}

bool numberUsed(const Database& db, int number, int month) {
    // True when any line of the month carries that number.
    return db.scalar(QStringLiteral("select count(凭证编号) from 凭证") + voucherWhere(db), {number, month}).toInt() > 0;
}

bool hasStoredLine(const Voucher& v) {
    for (const LedgerLine& l : v.lines)
        if (isStored(l)) return true;
    return false;
}

Outcome info(const QString& text) {
    return Outcome::refusal(text, kSystem, Messages::Icon::Information);
}

} // namespace

// Uses at most 500 values per statement. For example, 1,200 codes run as statements of 500, 500
// and 200. An empty set runs no query and returns an empty set.
QSet<QString> existingCodes(const Database& db, const char* table, const char* field, const QSet<QString>& wanted) {
    QSet<QString> found;
    const QStringList codes(wanted.begin(), wanted.end());
    // An imported sheet may name thousands of codes; the engines bound the values of one statement.
    constexpr int kChunk = 500;
    for (int start = 0; start < codes.size(); start += kChunk) {
        const QStringList chunk = codes.mid(start, kChunk);
        // Table and field names come from the callers' fixed lists, never from input.
        db.forEach(QStringLiteral("select %1 from %2 where %1 in (%3)")
                       .arg(QString::fromUtf8(field), QString::fromUtf8(table),
                            QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                   Params(chunk.begin(), chunk.end()), [&](const QSqlQuery& q) {
                       found.insert(q.value(0).toString());
                       return true;
                   });
    }
    return found;
}

QString voucherMonth(const Dialect& dialect, const QString& alias) {
    // With an alias, the column is qualified as alias.入账日期, for queries that join 凭证 under a name.
    return dialect.monthOf(alias.isEmpty() ? QStringLiteral("入账日期") : alias + QStringLiteral(".入账日期"));
}

// ---- numbers ----------------------------------------------------------------------------------------------

int nextVoucherNumber(const Database& db, int month) {
    // The result is the month's highest number plus one, not the first gap: with numbers 1, 2 and
    // 5 stored it gives 6, and for an empty month it gives 1.
    return lastVoucherNumber(db, month).value_or(0) + 1;
}

std::optional<int> lastVoucherNumber(const Database& db, int m) {
    return optionalInt(
        db.scalar(QStringLiteral("select max(凭证编号) from 凭证 where %1=?").arg(voucherMonth(db.dialect())), {m}));
}

std::optional<int> firstVoucherNumber(const Database& db, int m) {
    return optionalInt(
        db.scalar(QStringLiteral("select min(凭证编号) from 凭证 where %1=?").arg(voucherMonth(db.dialect())), {m}));
}

// The smallest stored number in the month above n, or nullopt when none is higher.
std::optional<int> nextStoredNumber(const Database& db, int m, int n) {
    return optionalInt(db.scalar(
        QStringLiteral("select min(凭证编号) from 凭证 where %1=? and 凭证编号>?").arg(voucherMonth(db.dialect())),
        {m, n}));
}

// The largest stored number in the month below n, or nullopt when none is lower.
std::optional<int> previousStoredNumber(const Database& db, int m, int n) {
    return optionalInt(db.scalar(
        QStringLiteral("select max(凭证编号) from 凭证 where %1=? and 凭证编号<?").arg(voucherMonth(db.dialect())),
        {m, n}));
}

// ---- state ------------------------------------------------------------------------------------------------

VoucherState voucherState(const Database& db, int number, int m) {
    // The marks are the same on every line; any marked line makes the voucher count as marked.
    const auto rows = db.query(QStringLiteral("select count(*), max(coalesce(记账编号,'')), "
                                              "max(coalesce(审核编号,'')) from 凭证") +
                                   voucherWhere(db),
                               {number, m});
    VoucherState s;
    // A missing result row leaves the default state; otherwise exists depends on the line count,
    // and poster and auditor come from the largest mark, which is empty text when no line has one.
    if (rows.isEmpty()) return s;
    s.exists = rows.first().value(0).toInt() > 0;
    s.poster = rows.first().text(1);
    s.auditor = rows.first().text(2);
    return s;
}

// Audit is tested before posting, so a voucher that is both audited and posted gets the message
// that names both steps to undo.
Outcome editableState(const VoucherState& s, const QString& verb) {
    if (s.isAudited())
        return Outcome::refusal(QStringLiteral("凭证已审核,不能%1,请先取消审核和记账").arg(verb), kSystem,
                                Messages::Icon::Information);
    if (s.isPosted())
        return Outcome::refusal(QStringLiteral("凭证已记账,不能%1,请先取消记账").arg(verb), kSystem,
                                Messages::Icon::Information);
    return Outcome::success();
}

// A month is open only when it has no closing row and is not before the current period. For
// example, if the window opened at period 5 and another machine then closed 5, saving into 5 finds
// a closing row, and 5 >= windowPeriod 5 gives the "closed after this window opened" message.
// Months before the window's period get the plain message.
Outcome checkMonthOpen(const Database& db, int month, const LedgerUser& user, const QString& verb) {
    const bool closedRow = db.scalar(QStringLiteral("select count(*) from 结账 where 结账期间=?"), {month}).toInt() > 0;
    const int current = computeCurrentPeriod(db, user.startPeriod);
    if (!closedRow && month >= current) return Outcome::success();
    if (month >= user.windowPeriod)
        return Outcome::refusal(QStringLiteral("%1月已在本窗口打开后被结账(可能是其他电脑上的用户),不能再%2凭证。"
                                               "请关闭凭证窗口后重新打开。")
                                    .arg(month)
                                    .arg(verb),
                                kSystem, Messages::Icon::Warning);
    return Outcome::refusal(QStringLiteral("%1月已结账,不能%2凭证").arg(month).arg(verb), kSystem,
                            Messages::Icon::Warning);
}

// The checks run in a fixed order: number, year, codes, then each line, then balance. The first
// failure is returned. A setYear of 0 skips the year check.
Outcome checkVoucher(const Database& db, const Voucher& v, int setYear) {
    auto refuse = [](const QString& text) { return Outcome::refusal(text, kError); };
    if (v.number <= 0) return refuse(QStringLiteral("凭证号必须是大于0的整数,保存失败"));
    if (!v.date.isValid() || (setYear > 0 && v.date.year() != setYear))
        return refuse(QStringLiteral("凭证日期不在本账套的%1年度内,保存失败").arg(setYear));

    // A member pointer with table and field per kind of code. The account has no display name
    // because its refusal text is fixed.
    const struct {
        QString LedgerLine::*code;
        const char* table;
        const char* field;
        const char* what;
    } kinds[] = {{&LedgerLine::accountCode, "科目", "科目编码", nullptr},
                 {&LedgerLine::primaryCode, "项目", "项目编码", "主项目"},
                 {&LedgerLine::secondaryCode, "项目", "项目编码", "次项目"},
                 {&LedgerLine::flowCode, "流量", "流量编码", "现金流量项目"},
                 {&LedgerLine::assetCode, "资产", "资产编码", "资产"}};
    // The codes of each kind, looked up once for the whole voucher.
    QSet<QString> known[std::size(kinds)];
    // Each kind's distinct trimmed codes are looked up once for the whole voucher, not once per
    // line.
    for (size_t k = 0; k < std::size(kinds); ++k) {
        QSet<QString> wanted;
        for (const LedgerLine& l : v.lines)
            if (!(l.*kinds[k].code).trimmed().isEmpty()) wanted.insert((l.*kinds[k].code).trimmed());
        known[k] = existingCodes(db, kinds[k].table, kinds[k].field, wanted);
    }
    // Lines are checked in order, so the message names the first bad line, using its own row
    // number when it has one and its position plus one otherwise.
    for (int i = 0; i < v.lines.size(); ++i) {
        const LedgerLine& l = v.lines.at(i);
        if (!l.debit.isZero() && !l.credit.isZero()) return refuse(QStringLiteral("金额不能全添,保存失败"));
        // A line is stored with the code of an existing account, never with a name alone.
        const QString account = l.accountCode.trimmed();
        if (account.isEmpty() || !known[0].contains(account)) return refuse(QStringLiteral("科目未添,保存失败"));
        // Kinds after the account are optional, but a code that is given must exist.
        for (size_t k = 1; k < std::size(kinds); ++k) {
            const QString given = (l.*kinds[k].code).trimmed();
            if (!given.isEmpty() && !known[k].contains(given))
                return refuse(QStringLiteral("第%1行的%2编码“%3”不存在,保存失败")
                                  .arg(l.row > 0 ? l.row : i + 1)
                                  .arg(QString::fromUtf8(kinds[k].what), given));
        }
    }
    if (!v.balanced()) return refuse(QStringLiteral("借贷不平"));
    return Outcome::success();
}

// ---- writers ----------------------------------------------------------------------------------------------

SaveResult saveVoucher(Database& db, const Voucher& v, const LedgerUser& user) {
    // A voucher with no nonzero line is refused before any transaction opens; a failure returns
    // number 0.
    if (!hasStoredLine(v)) return {info(QStringLiteral("凭证没有金额,未保存")), 0};
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, v.month(), user, QStringLiteral("保存"));
    if (!open.ok) return {open, 0};
    const Outcome valid = checkVoucher(db, v, user.setYear);
    if (!valid.ok) return {valid, 0};
    int number = v.number;
    Outcome done = Outcome::success();
    // The number check runs inside the write lock, after validation, so a typed duplicate is
    // refused while a proposed number moves on to the next free one.
    if (numberUsed(db, number, v.month())) {
        if (v.numberTyped)
            return {Outcome::refusal(QStringLiteral("凭证号重复"), kSystem, Messages::Icon::Warning), 0};
        // The number was only proposed and another machine took it meanwhile: the next free one is given
        // here, under the write lock, so two people saving at once both succeed.
        number = nextVoucherNumber(db, v.month());
        done = Outcome::success(QStringLiteral("凭证已保存为 %1 号").arg(number), kSystem);
    }
    insertLines(db, v, number, user.userNumber);
    // A voucher that records what it reverses is logged as a reversal with a note naming the
    // reversed voucher; any other is logged as new, with no old totals.
    LogEntry log{v.reverses.number > 0 ? LogAction::Reverse : LogAction::Create, v.month(), number, {}, {},
                 v.debitTotal(), v.creditTotal(), QString()};
    if (v.reverses.number > 0) log.note = reversalNote(v.reverses.number, v.reverses.month);
    writeLog(db, user.userNumber, log);
    tx.commit();
    return {done, number};
}

// The voucher keeps its number. Its old lines are deleted and the new ones inserted, so every line
// now carries the saving user as preparer.
Outcome changeVoucher(Database& db, const Voucher& v, const LedgerUser& user) {
    // Emptying a voucher is not a way to delete it: that is 删除, with its own question.
    if (!hasStoredLine(v)) return info(QStringLiteral("凭证没有金额,未保存"));
    const int m = v.month();
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, QStringLiteral("修改"));
    if (!open.ok) return open;
    const Outcome allowed = editableState(voucherState(db, v.number, m), QStringLiteral("修改"));
    if (!allowed.ok) return allowed;
    const Outcome valid = checkVoucher(db, v, user.setYear);
    if (!valid.ok) return valid;
    // The old totals must be read before the delete, or the log would record zeros.
    const auto [oldDebit, oldCredit] = storedTotals(db, v.number, m);
    db.execute(QStringLiteral("delete from 凭证") + voucherWhere(db), {v.number, m});
    insertLines(db, v, v.number, user.userNumber);
    writeLog(db, user.userNumber,
             {LogAction::Change, m, v.number, oldDebit, oldCredit, v.debitTotal(), v.creditTotal(), QString()});
    tx.commit();
    return Outcome::success(QStringLiteral("更新信息成功"), kSystem);
}

Outcome deleteVoucher(Database& db, int number, int m, const LedgerUser& user) {
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, QStringLiteral("删除"));
    if (!open.ok) return open;
    const VoucherState s = voucherState(db, number, m);
    // Existence is checked before the marks, so a missing voucher gets its own message instead of
    // a state refusal.
    if (!s.exists) return info(QStringLiteral("凭证不存在,没有删除"));
    const Outcome allowed = editableState(s, QStringLiteral("删除"));
    if (!allowed.ok) return allowed;
    const auto [oldDebit, oldCredit] = storedTotals(db, number, m);
    db.execute(QStringLiteral("delete from 凭证") + voucherWhere(db), {number, m});
    // Only old totals are logged; the new ones stay NULL because no voucher remains.
    writeLog(db, user.userNumber, {LogAction::Delete, m, number, oldDebit, oldCredit, {}, {}, QString()});
    tx.commit();
    return Outcome::success(QStringLiteral("删除凭证成功"), kSystem);
}

// ---- marks ------------------------------------------------------------------------------------------------

namespace {
// The four marks as data. Single vouchers: `needsVoucher` refuses an unsaved one, `needsPosted` an
// unposted one, `blockedByAudit` an audited one, and a voucher that already carries the mark is left as
// it is. Batches: `blocker` lines stop the whole period (told before the right, as the user knows the order
// from the menu), `todo` lines are the ones changed.
struct MarkRule {
    // Name of the right userMay checks before marking.
    const char* right;
    const char* verb;
    const char* column;
    // When set, setClause binds the user as the first parameter.
    bool setsUser; // the column takes the user's number; otherwise it is cleared
    bool needsVoucher;
    bool needsPosted;
    bool blockedByAudit;
    // SQL condition on lines of 凭证 picking those a batch changes; it is also counted by
    // markCandidates.
    const char* todo;
    // Optional condition that, when any line of the period matches, refuses the whole batch with
    // blockerText.
    const char* blocker;
    const char* blockerText;
    const char* batchDone;
};

const MarkRule& ruleOf(Mark mark) {
    // Indexed by int(mark), so the rows must stay in the order of Mark's values.
    static const MarkRule rules[] = {
        {"记账", "记账", "记账编号", true, true, false, false, "记账编号 is null", nullptr, nullptr, "批量记账成功"},
        {"记账", "取消记账", "记账编号", false, false, false, true, "记账编号 is not null and 审核编号 is null",
         "审核编号<>''", "取消记账失败,有凭证已审核,请先批量取消审核", "批量取消记账成功"},
        {"审核", "审核", "审核编号", true, true, true, false, "审核编号 is null and 记账编号<>''",
         "记账编号 is null", "审核失败,有凭证未记账,请先批量记账", "批量审核成功"},
        {"审核", "取消审核", "审核编号", false, false, false, false, "审核编号 is not null", nullptr, nullptr,
         "批量取消审核成功"},
    };
    return rules[int(mark)];
}

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

const QString kSelfAudit = QStringLiteral("制单人与审核人不能为同一人");

// Whether a line of the voucher was prepared by the user (a changed voucher is stored anew by whoever
// saved it, so every line carries the same preparer).
bool preparedBy(const Database& db, int number, int m, const QString& userNumber) {
    // Matches when any line of the voucher has the user as preparer.
    return db.scalar(QStringLiteral("select count(*) from 凭证") + voucherWhere(db) + QStringLiteral(" and 制单编号=?"),
                     {number, m, userNumber})
               .toInt() > 0;
}

QString setClause(const MarkRule& r) {
    // Marking writes a "?" for the user's number; unmarking writes null, with no parameter.
    return QStringLiteral("update 凭证 set %1=%2").arg(u8(r.column), r.setsUser ? QStringLiteral("?") : QStringLiteral("null"));
}
} // namespace

Outcome markVoucher(Database& db, Mark mark, int number, int m, const LedgerUser& user) {
    const MarkRule& r = ruleOf(mark);
    // The right is checked before the transaction, so a refused user causes no write lock.
    if (!userMay(db, user.userNumber, u8(r.right))) return info(QStringLiteral("权限不够"));
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, u8(r.verb));
    if (!open.ok) return open;
    const VoucherState s = voucherState(db, number, m);
    if (r.needsVoucher && !s.exists) return info(QStringLiteral("凭证未保存,%1失败,请先保存凭证").arg(u8(r.verb)));
    if (r.needsPosted && !s.isPosted()) return info(QStringLiteral("凭证未记账,审核失败,请先记账"));
    if (r.blockedByAudit && s.isAudited()) return info(QStringLiteral("凭证已审核,取消记账失败,请先取消审核"));
    // Only posting and auditing can find the voucher already marked; the two undo marks always run
    // their update.
    const bool marked = mark == Mark::Post ? s.isPosted() : mark == Mark::Audit && s.isAudited();
    if (marked) return Outcome::success();
    // With separate auditing on, a user may not audit a voucher they prepared.
    if (mark == Mark::Audit && SetOptions::isOn(db, SetOptions::kSeparateAudit) &&
        preparedBy(db, number, m, user.userNumber))
        return Outcome::refusal(kSelfAudit, kSystem, Messages::Icon::Warning);
    Params params;
    if (r.setsUser) params << user.userNumber;
    // The parameter order follows setClause, then voucherWhere: user if set, then number, then
    // month.
    params << number << m;
    db.execute(setClause(r) + voucherWhere(db), params);
    // Totals are read after the update and logged as the new totals, with the mark's verb as the
    // action.
    const auto [debit, credit] = storedTotals(db, number, m);
    writeLog(db, user.userNumber, {u8(r.verb), m, number, {}, {}, debit, credit, QString()});
    tx.commit();
    return Outcome::success();
}

int markCandidates(const Database& db, Mark mark, int period) {
    // Counts matching lines, not vouchers.
    return db
        .scalar(QStringLiteral("select count(*) from 凭证 where %1=? and %2")
                    .arg(voucherMonth(db.dialect()), u8(ruleOf(mark).todo)),
                {period})
        .toInt();
}

BatchResult markPeriod(Database& db, Mark mark, int period, const LedgerUser& user, const BatchProgress& progress,
                       int chunkLines) {
    const MarkRule& r = ruleOf(mark);
    const QString inPeriod = voucherMonth(db.dialect()) + QStringLiteral("=?");
    QString todo = u8(r.todo);
    Params todoParams;
    int ownVouchers = 0;
    // The chunks to mark: runs of whole vouchers in number order, each of about `chunkLines` lines.
    QVector<QPair<int, int>> chunks;
    int total = 0;
    {
        Transaction tx(db, Transaction::Mode::Immediate);
        const Outcome open = checkMonthOpen(db, period, user, u8(r.verb));
        if (!open.ok) return {open, 0};
        if (r.blocker &&
            db.scalar(QStringLiteral("select count(*) from 凭证 where %1 and %2").arg(u8(r.blocker), inPeriod), {period})
                    .toInt() > 0)
            return {info(u8(r.blockerText)), 0};
        if (!userMay(db, user.userNumber, u8(r.right))) return {info(QStringLiteral("权限不够")), 0};
        // With 制单与审核分离 the batch audit leaves the user's own vouchers for another auditor and says how many.
        if (mark == Mark::Audit && SetOptions::isOn(db, SetOptions::kSeparateAudit)) {
            ownVouchers = db.scalar(QStringLiteral("select count(distinct 凭证编号) from 凭证 where %1 and %2 and 制单编号=?")
                                        .arg(todo, inPeriod),
                                    {period, user.userNumber})
                              .toInt();
            // coalesce keeps lines with no preparer in the batch, since a NULL would fail the
            // comparison.
            todo = QStringLiteral("(%1) and coalesce(制单编号,'')<>?").arg(todo);
            todoParams << user.userNumber;
        }
        int lines = 0;
        db.forEachFast(QStringLiteral("select 凭证编号, count(*) from 凭证 where %1 and %2 group by 凭证编号 order by 凭证编号")
                           .arg(inPeriod, todo),
                       Params{period} + todoParams, [&](const FastRow& row) {
                           const int number = int(row.integer(0));
                           // A new chunk starts once the previous one has reached chunkLines, so a
                           // chunk can run over by one voucher. For example, with a limit of 100
                           // and vouchers of 60, 50 and 30 lines, the chunks are 1–2 (110 lines)
                           // and 3. A limit of 0 or less gives each voucher its own chunk.
                           if (chunks.isEmpty() || lines >= chunkLines) {
                               chunks.append({number, number});
                               lines = 0;
                           }
                           chunks.last().second = number;
                           lines += int(row.integer(1));
                           total += int(row.integer(1));
                           return true;
                       });
        tx.commit();
    }
    // Each chunk is a write of its own, so another machine's save waits for one chunk, not for the month. A
    // voucher is always marked whole; one that changed between chunks is judged by the condition again, so a
    // batch cut short (closed meanwhile, connection lost) leaves each voucher either done or not, and running
    // it again does the rest.
    BatchResult result;
    const QString chunkTodo = QStringLiteral("(%1) and 凭证编号>=? and 凭证编号<=?").arg(todo);
    if (progress) progress(0, total);
    for (const auto& [first, last] : chunks) {
        Transaction tx(db, Transaction::Mode::Immediate);
        // The month is checked again for every chunk; if it closes partway through, the result
        // keeps the rows already marked.
        if (const Outcome open = checkMonthOpen(db, period, user, u8(r.verb)); !open.ok) {
            result.outcome = open;
            return result;
        }
        const Params chunkParams = todoParams + Params{first, last};
        writeLogPerVoucher(db, user.userNumber, QStringLiteral("批量") + u8(r.verb), period, chunkTodo, chunkParams);
        Params params;
        if (r.setsUser) params << user.userNumber;
        params << period << chunkParams;
        result.rows += db.execute(setClause(r) + QStringLiteral(" where %1 and %2").arg(inPeriod, chunkTodo), params);
        tx.commit();
        // Progress is capped at total, since lines changed between planning and a chunk can push
        // the count past the plan.
        if (progress) progress(std::min(result.rows, total), total);
    }
    QString done = u8(r.batchDone);
    if (ownVouchers > 0)
        done += QStringLiteral("\n%1张凭证由您本人制单,未审核(%2)").arg(ownVouchers).arg(kSelfAudit);
    result.outcome = Outcome::success(done, kSystem);
    return result;
}

// ---- renumbering ------------------------------------------------------------------------------------------

QVector<Renumbering> renumberingPlan(const Database& db, int m) {
    QVector<Renumbering> plan;
    // Vouchers are ordered by earliest line date and then by old number, and numbered from 1. For
    // example, voucher 3 and voucher 7 dated the 5th and voucher 1 dated the 9th become 3→1, 7→2,
    // 1→3.
    db.forEach(QStringLiteral("select 凭证编号, min(入账日期) from 凭证 where %1=? group by 凭证编号 "
                              "order by min(入账日期), 凭证编号")
                   .arg(voucherMonth(db.dialect())),
               {m}, [&](const QSqlQuery& q) {
                   Renumbering r;
                   r.oldNumber = q.value(0).toInt();
                   r.newNumber = int(plan.size()) + 1;
                   // Only the first ten characters of the stored date are parsed, as an ISO date.
                   r.date = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
                   plan.append(r);
                   return true;
               });
    return plan;
}

// True for any changed number, including a reordering by date when no number is missing.
bool hasGaps(const QVector<Renumbering>& plan) {
    for (const Renumbering& r : plan)
        if (r.oldNumber != r.newNumber) return true;
    return false;
}

Outcome renumberMonth(Database& db, int m, const LedgerUser& user, const QVector<Renumbering>& previewed) {
    // Numbers of everybody's vouchers change: a month-level command, like closing.
    if (!userMay(db, user.userNumber, QStringLiteral("审核"))) return info(QStringLiteral("权限不够"));
    Transaction tx(db, Transaction::Mode::Immediate);
    const Outcome open = checkMonthOpen(db, m, user, QStringLiteral("整理"));
    if (!open.ok) return open;
    // Any posted voucher in the month stops renumbering.
    const int posted = db.scalar(QStringLiteral("select count(distinct 凭证编号) from 凭证 where %1=? and 记账编号 is not null")
                                     .arg(voucherMonth(db.dialect())),
                                 {m})
                           .toInt();
    if (posted > 0)
        return info(QStringLiteral("%1月有%2张凭证已记账,不能整理凭证号。请先取消记账(和审核)后再整理。").arg(m).arg(posted));
    const QVector<Renumbering> plan = renumberingPlan(db, m);
    // The fresh plan must match the preview's old and new numbers pair by pair, or the user is
    // asked to preview again.
    bool same = plan.size() == previewed.size();
    for (int i = 0; same && i < plan.size(); ++i)
        same = plan.at(i).oldNumber == previewed.at(i).oldNumber && plan.at(i).newNumber == previewed.at(i).newNumber;
    if (!same)
        return info(QStringLiteral("%1月的凭证在预览之后已被修改(可能是其他电脑上的用户),请重新整理。").arg(m));
    if (!hasGaps(plan)) return Outcome::success(QStringLiteral("%1月的凭证号没有断号,无需整理").arg(m), kSystem);
    // Through negative numbers, so no voucher ever shares a number with another on the way.
    const QString update = QStringLiteral("update 凭证 set 凭证编号=?") + voucherWhere(db);
    int moved = 0;
    // For example, a swap 1→2 and 2→1 first sets 1 to -2 and 2 to -1; the flip below then gives 2
    // and 1 without a clash.
    for (const Renumbering& r : plan) {
        if (r.oldNumber == r.newNumber) continue;
        db.execute(update, {-r.newNumber, r.oldNumber, m});
        ++moved;
    }
    // Flips every negative number in the month; checkVoucher refuses numbers below 1, so only the
    // numbers moved above can be negative here.
    db.execute(QStringLiteral("update 凭证 set 凭证编号=-凭证编号 where 凭证编号<0 and %1=?").arg(voucherMonth(db.dialect())),
               {m});
    // Number 0 is stored as NULL in the log, since the entry is about the whole month.
    writeLog(db, user.userNumber,
             {LogAction::Renumber, m, 0, {}, {}, {}, {}, QStringLiteral("%1张凭证重新编号").arg(moved)});
    tx.commit();
    return Outcome::success(QStringLiteral("凭证整理完毕,%1月共%2张凭证,%3张重新编号").arg(m).arg(plan.size()).arg(moved),
                            kSystem);
}

} // namespace tavrin
