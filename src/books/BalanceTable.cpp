#include "Books.h"
#include "platform/Amount.h"
#include "store/Dialect.h"

namespace tavrin {

namespace B = BalanceColumn;
namespace A = AccountSummaryColumn;

QString BookSql::balanceMovement(const Dialect& d) {
    return QStringLiteral("select 科目编码, %1, %2 from 凭证 where %3>=? and %3<=? group by 科目编码")
        .arg(d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额")),
             d.monthOf(QStringLiteral("入账日期")));
}

QString BookSql::balanceOpening(const Dialect& d) {
    return QStringLiteral("select 科目编码, %1, %2 from 结账 where 结账期间<? group by 科目编码")
        .arg(d.sumOrZero(QStringLiteral("借方合计")), d.sumOrZero(QStringLiteral("贷方合计")));
}

ReportRows balanceTable(const Database& db, const BalanceQuery& q) {
    auto text = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Text}; };
    auto code = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Code}; };
    auto amount = [](const char* t, bool blank = true) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Amount, blank}; };
    ReportRows rows({text("序号"), code("科目编码"), text("科目名称"), text("方向"), amount("期初余额", false),
                     amount("借方合计"), amount("贷方合计"), text("方向"), amount("期末余额", false), text("科目类别")});
    if (q.fromPeriod > q.toPeriod) return rows;
    const Dialect& d = db.dialect();

    // The listed accounts.
    struct Listed {
        QString code, name, category;
        LedgerSums opening, movement;
        bool moved = false;
    };
    QVector<Listed> listed;
    QString accountSql = QStringLiteral("select 科目编码, 科目名称, 科目类别 from 科目");
    Params accountParams;
    if (!q.prefix.isEmpty()) {
        accountSql += QStringLiteral(" where ") + d.leftOf(QStringLiteral("科目编码"), int(q.prefix.size())) + QStringLiteral("=?");
        accountParams << q.prefix;
    } else if (!q.allLevels) {
        accountSql += QStringLiteral(" where ") + d.lengthOf(QStringLiteral("科目编码")) + QStringLiteral("=?");
        accountParams << q.codeLength;
    }
    accountSql += QStringLiteral(" order by 科目编码");
    QHash<QString, QVector<int>> byCode;
    db.forEach(accountSql, accountParams, [&](const QSqlQuery& r) {
        byCode[r.value(0).toString()] << int(listed.size());
        listed.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), {}, {}, false});
        return true;
    });
    if (listed.isEmpty()) return rows;

    // Each stored code adds its sums to every listed account that is a prefix of it (itself included):
    // codes are short, so this is a handful of look-ups per code, not a scan of the chart per code.
    auto spread = [&](const QString& code, const LedgerSums& s, bool opening) {
        for (int len = 1; len <= code.size(); ++len) {
            const auto it = byCode.constFind(code.left(len));
            if (it == byCode.constEnd()) continue;
            for (int i : *it) {
                if (opening) {
                    listed[i].opening += s;
                } else {
                    listed[i].movement += s;
                    listed[i].moved = true;
                }
            }
        }
    };
    db.forEach(BookSql::balanceMovement(d), {q.fromPeriod, q.toPeriod}, [&](const QSqlQuery& r) {
                   spread(r.value(0).toString(), {r.value(1).toDouble(), r.value(2).toDouble(), 0, 0}, false);
                   return true;
               });
    db.forEach(BookSql::balanceOpening(d), {q.fromPeriod}, [&](const QSqlQuery& r) {
                   spread(r.value(0).toString(), {r.value(1).toDouble(), r.value(2).toDouble(), 0, 0}, true);
                   return true;
               });

    rows.reserve(int(listed.size()));
    for (const Listed& a : listed) {
        const int r = rows.addRow(RowKind::Line);
        rows.set(r, B::Index, r + 1);
        rows.set(r, B::Account, a.code);
        rows.set(r, B::AccountName, a.name);
        rows.set(r, B::Category, a.category);
        if (a.moved) {
            rows.set(r, B::Debit, a.movement.debit);
            rows.set(r, B::Credit, a.movement.credit);
        }
        const BalanceSide side = sideOfCategory(a.category);
        if (side == BalanceSide::None) continue;
        const double opening = round2(signedMovement(side, a.opening.debit, a.opening.credit));
        const double closing = round2(opening + signedMovement(side, a.movement.debit, a.movement.credit));
        rows.setText(r, B::OpeningMark, balanceMark(side, opening));
        rows.set(r, B::Opening, opening);
        rows.setText(r, B::ClosingMark, balanceMark(side, closing));
        rows.set(r, B::Closing, closing);
    }
    return rows;
}

Outcome checkAccountSummary(const AccountSummaryQuery& q) {
    const QString title = QStringLiteral("系统消息");
    if (!q.from.isValid() || !q.to.isValid() || q.from > q.to)
        return Outcome::refusal(QStringLiteral("起始日期不能大于结束日期"), title, Messages::Icon::Warning);
    if (!q.fromNumber.trimmed().isEmpty() && !q.toNumber.trimmed().isEmpty()) {
        bool a = false, b = false;
        q.fromNumber.trimmed().toInt(&a);
        q.toNumber.trimmed().toInt(&b);
        if (!a || !b) return Outcome::refusal(QStringLiteral("凭证号应为数字"), title, Messages::Icon::Warning);
    }
    return Outcome::success();
}

QString BookSql::accountSummary(const Dialect& d, const AccountSummaryQuery& q) {
    const QString key = q.allLevels ? QStringLiteral("科目编码") : d.leftOf(QStringLiteral("科目编码"), q.codeLength);
    QString where = QStringLiteral("入账日期>=? and 入账日期<=?");
    // Within one year the dates fall in a range of months: saying so lets the month index serve the sums.
    if (q.from.year() == q.to.year()) where += QStringLiteral(" and %1>=? and %1<=?").arg(d.monthOf(QStringLiteral("入账日期")));
    if (!q.fromNumber.trimmed().isEmpty() && !q.toNumber.trimmed().isEmpty())
        where += QStringLiteral(" and 凭证编号>=? and 凭证编号<=?");
    return QStringLiteral("select %1, %2, %3 from 凭证 where %4 group by %1 order by %1")
        .arg(key, d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额")), where);
}

ReportRows accountSummary(const Database& db, const AccountSummaryQuery& q) {
    auto text = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Text}; };
    auto code = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Code}; };
    auto amount = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Amount, false}; };
    ReportRows rows({text("序号"), code("科目编码"), text("科目名称"), amount("借方合计"), amount("贷方合计")});
    if (!checkAccountSummary(q).ok) return rows;
    const Dialect& d = db.dialect();
    Params params{Dialect::dateValue(q.from), Dialect::dateValue(q.to)};
    if (q.from.year() == q.to.year()) params << q.from.month() << q.to.month();
    if (!q.fromNumber.trimmed().isEmpty() && !q.toNumber.trimmed().isEmpty())
        params << q.fromNumber.trimmed().toInt() << q.toNumber.trimmed().toInt();
    const NameMaps names = NameMaps::load(db, NameMaps::Accounts);
    db.forEach(BookSql::accountSummary(d, q), params, [&](const QSqlQuery& r) {
                   const int row = rows.addRow(RowKind::Line);
                   const QString c = r.value(0).toString();
                   rows.set(row, A::Index, row + 1);
                   rows.set(row, A::Account, c);
                   rows.set(row, A::AccountName, names.accountName(c));
                   rows.set(row, A::Debit, r.value(1).toDouble());
                   rows.set(row, A::Credit, r.value(2).toDouble());
                   return true;
               });
    if (!rows.isEmpty()) {
        double debit = 0, credit = 0;
        for (int r = 0; r < rows.rowCount(); ++r) {
            debit += rows.number(r, A::Debit);
            credit += rows.number(r, A::Credit);
        }
        const int t = rows.addRow(RowKind::Total);
        rows.set(t, A::AccountName, QStringLiteral("合计"));
        rows.set(t, A::Debit, debit);
        rows.set(t, A::Credit, credit);
        rows.setBackground(t, totalColor());
    }
    return rows;
}

} // namespace tavrin
