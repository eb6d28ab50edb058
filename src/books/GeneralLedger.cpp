#include "Books.h"
#include "platform/Amount.h"
#include "store/Dialect.h"
#include <map>

namespace tavrin {

namespace G = GeneralColumn;

QString BookSql::generalMovement(const Dialect& d, int codeLength) {
    return QStringLiteral("select %1, %2, %3, %4 from 凭证 where %2>=? and %2<=? group by %1, %2")
        .arg(d.leftOf(QStringLiteral("科目编码"), codeLength), d.monthOf(QStringLiteral("入账日期")),
             d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额")));
}

ReportRows generalLedger(const Database& db, const GeneralLedgerQuery& q, Progress& progress) {
    auto text = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Text}; };
    auto code = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Code}; };
    auto amount = [](const char* t, bool blank = true) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Amount, blank}; };
    ReportRows rows({code("科目编码"), text("科目名称"), text("期间"), text("摘要"), amount("借方"), amount("贷方"),
                     text("方向"), amount("余额", false)});
    if (q.fromPeriod > q.toPeriod) return rows;
    const Dialect& d = db.dialect();
    const QString first = d.leftOf(QStringLiteral("科目编码"), q.codeLength);
    progress.setValue(0);

    struct Account {
        QString name, category;
        AccountOpening opening;
        std::map<int, LedgerSums> months;
    };
    std::map<QString, Account> accounts;
    db.forEach(QStringLiteral("select 科目编码, 科目名称, 科目类别 from 科目 where %1=? order by 科目编码")
                   .arg(d.lengthOf(QStringLiteral("科目编码"))),
               {q.codeLength}, [&](const QSqlQuery& r) {
                   Account& a = accounts[r.value(0).toString()];
                   a.name = r.value(1).toString();
                   a.category = r.value(2).toString();
                   return true;
               });
    db.forEach(QStringLiteral("select %1, %2, %3, %4, %5 from 结账 where 结账期间<? group by %1")
                   .arg(first, d.sumOrZero(QStringLiteral("借方合计")), d.sumOrZero(QStringLiteral("贷方合计")),
                        d.sumOrZero(QStringLiteral("case when 结账期间>0 then 借方合计 else 0 end")),
                        d.sumOrZero(QStringLiteral("case when 结账期间>0 then 贷方合计 else 0 end"))),
               {q.fromPeriod}, [&](const QSqlQuery& r) {
                   const auto it = accounts.find(r.value(0).toString());
                   if (it == accounts.end()) return true;
                   it->second.opening.beforeFrom += {r.value(1).toDouble(), r.value(2).toDouble(), 0, 0};
                   it->second.opening.yearBeforeFrom += {r.value(3).toDouble(), r.value(4).toDouble(), 0, 0};
                   return true;
               });
    progress.setValue(30);
    db.forEach(BookSql::generalMovement(d, q.codeLength), {q.fromPeriod, q.toPeriod}, [&](const QSqlQuery& r) {
                   const auto it = accounts.find(r.value(0).toString());
                   if (it == accounts.end()) return true;
                   it->second.months[r.value(1).toInt()] += {r.value(2).toDouble(), r.value(3).toDouble(), 0, 0};
                   return true;
               });
    progress.setValue(70);

    for (const auto& [codeText, a] : accounts) {
        const BalanceSide side = sideOfCategory(a.category);
        auto line = [&](RowKind kind, const QString& period, const QString& summary) {
            const int r = rows.addRow(kind);
            rows.set(r, G::Account, codeText);
            rows.set(r, G::AccountName, a.name);
            rows.set(r, G::Period, period);
            rows.setText(r, G::Summary, summary);
            return r;
        };
        auto balanceAt = [&](int r, double balance) {
            if (side == BalanceSide::None) return;
            rows.setText(r, G::Mark, balanceMark(side, balance));
            rows.set(r, G::Balance, balance);
        };
        double balance = round2(signedMovement(side, a.opening.beforeFrom.debit, a.opening.beforeFrom.credit));
        balanceAt(line(RowKind::Opening, QString::number(q.fromPeriod), QStringLiteral("期初余额")), balance);
        LedgerSums year = a.opening.yearBeforeFrom;
        for (int m = q.fromPeriod; m <= q.toPeriod; ++m) {
            const auto it = a.months.find(m);
            const LedgerSums s = it == a.months.end() ? LedgerSums{} : it->second;
            year += s;
            balance = round2(balance + signedMovement(side, s.debit, s.credit));
            const int mr = line(RowKind::MonthTotal, QString::number(m), QStringLiteral("本月合计"));
            rows.set(mr, G::Debit, s.debit);
            rows.set(mr, G::Credit, s.credit);
            balanceAt(mr, balance);
            const int yr = line(RowKind::YearTotal, QString::number(m), QStringLiteral("本年累计"));
            rows.set(yr, G::Debit, year.debit);
            rows.set(yr, G::Credit, year.credit);
            balanceAt(yr, balance);
            rows.setBackground(yr, totalColor());
        }
    }
    progress.finish();
    return rows;
}

} // namespace tavrin
