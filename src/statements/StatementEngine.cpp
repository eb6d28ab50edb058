#include "StatementEngine.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include <QMap>
#include <QSet>

namespace tavrin::Statements {

namespace {

const QString kRevenue = QStringLiteral("收入");
const QString kExpense = QStringLiteral("损益");

QStringList strings(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// Debit and credit sums of one account or item, kept apart so each statement can net them its own way.
struct Sums {
    double debit = 0;
    double credit = 0;
    bool present = false;
    void add(double d, double c) {
        debit += d;
        credit += c;
        present = true;
    }
    void subtract(const Sums& other) {
        debit -= other.debit;
        credit -= other.credit;
    }
};

struct Account {
    QString code;
    QString name;
    QString category;
    int side = 0;
};

// The first-level accounts of the chart, in code order.
QVector<Account> firstLevelAccounts(const Database& db, int codeLength) {
    QVector<Account> accounts;
    db.forEach(QStringLiteral("select 科目编码,科目名称,科目类别 from 科目 where %1=? order by 科目编码")
                   .arg(db.dialect().lengthOf(QStringLiteral("科目编码"))),
               {codeLength}, [&](const QSqlQuery& q) {
                   Account a{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
                   a.side = balanceSide(a.category);
                   accounts.append(a);
                   return true;
               });
    return accounts;
}

// Closing rows before `beforePeriod`, per first-level code: the opening rows (period 0) and the closed
// months apart.
void closingSums(const Database& db, int codeLength, int beforePeriod, QHash<QString, Sums>* opening,
                 QHash<QString, Sums>* closed) {
    const Dialect& d = db.dialect();
    db.forEach(QStringLiteral("select %1,case when 结账期间=0 then 1 else 0 end,%2,%3 from 结账 "
                              "where 结账期间<? group by 1,2")
                   .arg(d.leftOf(QStringLiteral("科目编码"), codeLength), d.sumOrZero(QStringLiteral("借方合计")),
                        d.sumOrZero(QStringLiteral("贷方合计"))),
               {beforePeriod}, [&](const QSqlQuery& q) {
                   const bool isOpening = q.value(1).toInt() == 1;
                   QHash<QString, Sums>* target = isOpening ? opening : closed;
                   if (target) (*target)[q.value(0).toString()].add(q.value(2).toDouble(), q.value(3).toDouble());
                   return true;
               });
}

// Voucher lines per first-level code of the given months: those of `month` apart from the others.
void voucherSums(const Database& db, int codeLength, const QVector<int>& months, int month,
                 QHash<QString, Sums>* current, QHash<QString, Sums>* earlier) {
    const Dialect& d = db.dialect();
    const QString m = d.monthOf(QStringLiteral("入账日期"));
    Params params{month};
    QStringList marks;
    for (const int each : months) {
        params << each;
        marks << QStringLiteral("?");
    }
    db.forEach(QStringLiteral("select %1,case when %2=? then 1 else 0 end,%3,%4 from 凭证 where %2 in (%5) "
                              "group by 1,2")
                   .arg(d.leftOf(QStringLiteral("科目编码"), codeLength), m,
                        d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额")),
                        marks.join(QLatin1Char(','))),
               params, [&](const QSqlQuery& q) {
                   QHash<QString, Sums>* target = q.value(1).toInt() == 1 ? current : earlier;
                   if (target) (*target)[q.value(0).toString()].add(q.value(2).toDouble(), q.value(3).toDouble());
                   return true;
               });
}

// The lines of profit-transfer vouchers (vouchers with a line on the profit account) up to `month`, per
// first-level code, split into the month and the months before. Few vouchers: found through the account
// index, their lines through the number index.
void transferSums(const Database& db, int codeLength, int month, QHash<QString, Sums>* current,
                  QHash<QString, Sums>* earlier) {
    const Dialect& d = db.dialect();
    const QString upper = kProfitAccount.left(kProfitAccount.size() - 1) +
                          QChar(kProfitAccount.at(kProfitAccount.size() - 1).unicode() + 1);
    db.forEach(QStringLiteral("select %1,case when %2=? then 1 else 0 end,%3,%4 from "
                              "(select distinct %5 as m,凭证编号 as n from 凭证 where 科目编码>=? and 科目编码<? "
                              "and %5<=?) t join 凭证 v on %2=t.m and v.凭证编号=t.n group by 1,2")
                   .arg(d.leftOf(QStringLiteral("v.科目编码"), codeLength), d.monthOf(QStringLiteral("v.入账日期")),
                        d.sumOrZero(QStringLiteral("v.借方金额")), d.sumOrZero(QStringLiteral("v.贷方金额")),
                        d.monthOf(QStringLiteral("入账日期"))),
               {month, kProfitAccount, upper, month}, [&](const QSqlQuery& q) {
                   QHash<QString, Sums>* target = q.value(1).toInt() == 1 ? current : earlier;
                   if (target) (*target)[q.value(0).toString()].add(q.value(2).toDouble(), q.value(3).toDouble());
                   return true;
               });
}

double balanceOf(const Sums& s, int side) { return side > 0 ? s.debit - s.credit : s.credit - s.debit; }

ReportRows sheetFor(const Description& desc) {
    QVector<ReportColumn> columns;
    for (int c = 0; c < desc.captions.size(); ++c) {
        ColumnKind kind = ColumnKind::Text;
        if (desc.amountColumns.contains(c)) kind = ColumnKind::Amount;
        // Line numbers stay as typed ("01" is not 1).
        else if (desc.captions.at(c) == QStringLiteral("行次"))
            kind = ColumnKind::Code;
        // A computed zero shows as 0.00: it tells the line was computed, an empty cell that it has no formula.
        columns.append({desc.captions.at(c), kind, false});
    }
    return ReportRows(columns);
}

// Copies the layout's texts into a sheet row; amount columns get their values later.
void fillTexts(ReportRows& sheet, int row, const Description& desc, const QStringList& line) {
    sheet.set(row, 0, QString::number(row + 1));
    for (int c = 1; c < desc.captions.size(); ++c) {
        const QString text = line.value(c - 1);
        if (text.isEmpty() || desc.amountColumns.contains(c)) continue;
        sheet.set(row, c, text);
    }
}

ReportRows workingFor(const Description& desc) {
    QVector<ReportColumn> columns;
    for (int c = 0; c < desc.workingCaptions.size(); ++c)
        columns.append({desc.workingCaptions.at(c), c < 3 ? (c == 0 ? ColumnKind::Text : ColumnKind::Code)
                                                           : ColumnKind::Amount,
                        true});
    if (!columns.isEmpty()) columns[2].kind = ColumnKind::Text;
    return ReportRows(columns);
}

// Sums the values a formula names: a term adds (or subtracts) the value of the code it equals exactly.
// Returns whether any term matched.
bool sumTerms(const QVector<Term>& terms, const QHash<QString, double>& values, double* sum) {
    bool matched = false;
    *sum = 0;
    for (const Term& t : terms) {
        const auto it = values.constFind(t.code);
        if (it == values.constEnd()) continue;
        matched = true;
        *sum += t.subtract ? -it.value() : it.value();
    }
    return matched;
}

// ---- balance sheet ---------------------------------------------------------------------------------------

Computed balanceSheet(const Database& db, int codeLength, int month, const Layout& layout) {
    const Description& desc = describe(Kind::BalanceSheet);
    const QVector<Account> accounts = firstLevelAccounts(db, codeLength);
    QHash<QString, Sums> opening, closed, moved;
    closingSums(db, codeLength, month, &opening, &closed);
    voucherSums(db, codeLength, {month}, month, &moved, nullptr);

    Computed out{sheetFor(desc), workingFor(desc), {}};
    QHash<QString, double> yearStart, monthEnd;
    int i = 0;
    for (const Account& a : accounts) {
        const int r = out.working.addRow();
        out.working.set(r, 0, QString::number(++i));
        out.working.set(r, 1, a.code);
        out.working.set(r, 2, a.name);
        const Sums m = moved.value(a.code);
        if (m.present) {
            out.working.set(r, 4, m.debit);
            out.working.set(r, 5, m.credit);
        }
        // Any other category has no balance: it is not in the maps, so its terms count nothing.
        if (a.side == 0) continue;
        Sums before = opening.value(a.code);
        const Sums closedMonths = closed.value(a.code);
        before.debit += closedMonths.debit;
        before.credit += closedMonths.credit;
        const double start = round2(balanceOf(before, a.side));
        const double end = round2(start + balanceOf(m, a.side));
        const double year = balanceOf(opening.value(a.code), a.side);
        out.working.set(r, 3, start);
        out.working.set(r, 6, end);
        out.working.set(r, 7, year);
        yearStart.insert(a.code, year);
        monthEnd.insert(a.code, end);
    }

    for (int row = 0; row < layout.size(); ++row) {
        const QStringList& line = layout.at(row);
        const int r = out.sheet.addRow();
        fillTexts(out.sheet, r, desc, line);
        for (const int c : {3, 4, 7, 8}) {
            const QString formula = line.value(c - 1);
            if (formula.isEmpty()) continue;
            double sum = 0;
            sumTerms(parseFormula(formula), c == 3 || c == 7 ? yearStart : monthEnd, &sum);
            out.sheet.set(r, c, sum);
        }
    }

    // The last line's two halves must agree: numbers to the tolerance, texts as texts.
    auto same = [&](int r, int a, int b) {
        const bool na = out.sheet.isNumber(r, a), nb = out.sheet.isNumber(r, b);
        if (na && nb) return nearlyEqual(out.sheet.number(r, a), out.sheet.number(r, b));
        if (na != nb) return false;
        return out.sheet.text(r, a) == out.sheet.text(r, b);
    };
    const int last = out.sheet.rowCount() - 1;
    // With no lines the header row is the last line: its two halves carry the same captions.
    const bool balanced = last < 0 || (same(last, 3, 7) && same(last, 4, 8));
    out.outcome = balanced ? Outcome::success(QStringLiteral("试算平衡"), Title::System)
                           : Outcome::refusal(QStringLiteral("试算不平衡"), Title::Error, Messages::Icon::Error);
    return out;
}

// ---- income statement -------------------------------------------------------------------------------------

struct PnlAmounts {
    QHash<QString, double> monthAmount;   // net movement of the month, in the category's direction
    QHash<QString, double> earlierAmount; // opening rows and the months before, the same way
    QHash<QString, int> categorySide;     // +1 revenue, -1 expense
};

Computed incomeStatement(const Database& db, int codeLength, int month, const Layout& layout) {
    const Description& desc = describe(Kind::IncomeStatement);
    QVector<Account> accounts;
    for (const Account& a : firstLevelAccounts(db, codeLength))
        if (a.category == kRevenue || a.category == kExpense) accounts.append(a);

    // The months before the chosen one come from their closing rows when they are closed (the same sums as
    // their vouchers, which a closed month no longer changes) and from their vouchers when they are not; the
    // transfer lines are taken out of both.
    QVector<int> months{month};
    QSet<int> closedMonths;
    db.forEach(QStringLiteral("select distinct 结账期间 from 结账 where 结账期间>0 and 结账期间<?"), {month},
               [&](const QSqlQuery& q) {
                   closedMonths.insert(q.value(0).toInt());
                   return true;
               });
    for (int m = 1; m < month; ++m)
        if (!closedMonths.contains(m)) months << m;
    QHash<QString, Sums> opening, closed, current, earlier, transferCurrent, transferEarlier;
    closingSums(db, codeLength, month, &opening, &closed);
    voucherSums(db, codeLength, months, month, &current, &earlier);
    transferSums(db, codeLength, month, &transferCurrent, &transferEarlier);

    Computed out{sheetFor(desc), workingFor(desc), {}};
    PnlAmounts amounts;
    int i = 0;
    for (const Account& a : accounts) {
        // The transfer to the profit account is not revenue or expense of the month: its lines are left
        // out, so a returned sale and a transferred month still show the net amount.
        Sums m = current.value(a.code);
        m.subtract(transferCurrent.value(a.code));
        Sums before = earlier.value(a.code);
        before.subtract(transferEarlier.value(a.code));
        for (const Sums& rows : {opening.value(a.code), closed.value(a.code)}) {
            before.debit += rows.debit;
            before.credit += rows.credit;
        }
        const int direction = a.category == kRevenue ? -1 : 1; // revenue nets credit - debit
        amounts.monthAmount.insert(a.code, round2(balanceOf(m, direction)));
        amounts.earlierAmount.insert(a.code, round2(balanceOf(before, direction)));
        amounts.categorySide.insert(a.code, a.category == kRevenue ? 1 : -1);

        const int r = out.working.addRow();
        out.working.set(r, 0, QString::number(++i));
        out.working.set(r, 1, a.code);
        out.working.set(r, 2, a.name);
        out.working.set(r, 3, round2(m.debit));
        out.working.set(r, 4, round2(m.credit));
        out.working.set(r, 5, round2(before.debit));
        out.working.set(r, 6, round2(before.credit));
    }

    // R and E per category, minus terms subtracted afterwards; returns whether any term matched.
    auto evaluate = [&](const QString& formula, const QHash<QString, double>& values, double* value) {
        double revenue = 0, expense = 0, minus = 0;
        bool matched = false;
        for (const Term& t : parseFormula(formula)) {
            const auto it = values.constFind(t.code);
            if (it == values.constEnd()) continue;
            matched = true;
            if (t.subtract)
                minus += it.value();
            else if (amounts.categorySide.value(t.code) > 0)
                revenue += it.value();
            else
                expense += it.value();
        }
        *value = incomeLineValue(revenue, expense, storedLength(formula)) - minus;
        return matched;
    };

    for (int row = 0; row < layout.size(); ++row) {
        const QStringList& line = layout.at(row);
        const int r = out.sheet.addRow();
        fillTexts(out.sheet, r, desc, line);
        const QString monthFormula = line.value(2), yearFormula = line.value(3);
        // 上年累计数 is typed by hand: shown as stored (as an amount when it is one).
        if (!line.value(4).isEmpty()) out.sheet.set(r, 5, line.value(4));

        double monthValue = 0;
        const bool monthMatched = !monthFormula.isEmpty() && evaluate(monthFormula, amounts.monthAmount, &monthValue);
        if (monthMatched)
            out.sheet.set(r, 3, monthValue);
        else if (!monthFormula.isEmpty())
            out.sheet.setText(r, 3, monthFormula);

        if (yearFormula.isEmpty()) continue;
        double earlierValue = 0;
        if (!evaluate(yearFormula, amounts.earlierAmount, &earlierValue)) {
            out.sheet.setText(r, 4, yearFormula);
            continue;
        }
        // B is the month's figure of the line. When the 本期数 cell holds no number, the month is taken by
        // the year formula itself, so the year's figure never leaves the chosen month out.
        double b = monthValue;
        if (!monthMatched) evaluate(yearFormula, amounts.monthAmount, &b);
        out.sheet.set(r, 4, b + earlierValue);
    }
    out.outcome = Outcome::success(QStringLiteral("计算完毕"), Title::System);
    return out;
}

// ---- cash-flow statement ----------------------------------------------------------------------------------

Computed cashFlow(const Database& db, int month, const Layout& layout) {
    const Description& desc = describe(Kind::CashFlow);
    const Dialect& d = db.dialect();
    QHash<QString, Sums> current, earlier;
    const QString m = d.monthOf(QStringLiteral("入账日期"));
    // Only lines that carry an item; the item index serves the whole year's lines of each item.
    db.forEach(QStringLiteral("select 流量编码,case when %1=? then 1 else 0 end,%2,%3 from 凭证 "
                              "where 流量编码>'' and %1<=? group by 1,2")
                   .arg(m, d.sumOrZero(QStringLiteral("借方金额")), d.sumOrZero(QStringLiteral("贷方金额"))),
               {month, month}, [&](const QSqlQuery& q) {
                   (q.value(1).toInt() == 1 ? current : earlier)[q.value(0).toString()].add(
                       q.value(2).toDouble(), q.value(3).toDouble());
                   return true;
               });

    Computed out{sheetFor(desc), workingFor(desc), {}};
    QHash<QString, double> monthNet, yearNet;
    int i = 0;
    db.forEach(QStringLiteral("select 流量编码,流量名称 from 流量 order by %1").arg(d.rowOrder()), {},
               [&](const QSqlQuery& q) {
                   const QString code = q.value(0).toString();
                   const Sums c = current.value(code), e = earlier.value(code);
                   const double net = c.debit - c.credit;
                   const double year = net + e.debit - e.credit;
                   // A code listed twice counts once, as a formula term matches it once.
                   if (!monthNet.contains(code)) {
                       monthNet.insert(code, net);
                       yearNet.insert(code, year);
                   }
                   const int r = out.working.addRow();
                   out.working.set(r, 0, QString::number(++i));
                   out.working.set(r, 1, code);
                   out.working.set(r, 2, q.value(1).toString());
                   out.working.set(r, 3, net);
                   out.working.set(r, 4, year);
                   return true;
               });

    for (int row = 0; row < layout.size(); ++row) {
        const QStringList& line = layout.at(row);
        const int r = out.sheet.addRow();
        fillTexts(out.sheet, r, desc, line);
        if (!line.value(4).isEmpty()) out.sheet.set(r, 5, line.value(4));
        const QString formula = line.value(2);
        if (formula.isEmpty()) {
            // No formula: the year's figure is what the layout holds.
            if (!line.value(3).isEmpty()) out.sheet.set(r, 4, line.value(3));
            continue;
        }
        const QVector<Term> terms = parseFormula(formula);
        double sum = 0, year = 0;
        sumTerms(terms, monthNet, &sum);
        sumTerms(terms, yearNet, &year);
        out.sheet.set(r, 3, sum);
        out.sheet.set(r, 4, year);
    }

    // The last line takes the grand total of every line whose caption does not end in "合计".
    const int last = out.sheet.rowCount() - 1;
    if (last >= 0) {
        out.sheet.set(last, 3, 0.0);
        out.sheet.set(last, 4, 0.0);
        double monthTotal = 0, yearTotal = 0;
        for (int r = 0; r <= last; ++r) {
            if (out.sheet.text(r, 1).endsWith(QStringLiteral("合计"))) continue;
            monthTotal += out.sheet.number(r, 3);
            yearTotal += out.sheet.number(r, 4);
        }
        out.sheet.set(last, 3, monthTotal);
        out.sheet.set(last, 4, yearTotal);
    }
    out.outcome = Outcome::success(QStringLiteral("计算完毕"), Title::System);
    return out;
}

} // namespace

const Description& describe(Kind kind) {
    static const Description balance{
        Kind::BalanceSheet,
        QStringLiteral("资产负债表"),
        strings({"资产", "行次1", "年初数1", "期末数1", "负债及所有者权益", "行次2", "年初数2", "期末数2"}),
        strings({"序号", "资产", "行次", "年初数", "期末数", "负债及所有者权益", "行次", "年初数", "期末数"}),
        {0, 160, 40, 0, 0, 160, 40, 0, 0},
        {3, 4, 7, 8},
        strings({"序号", "科目编码", "科目名称", "期初余额", "借方合计", "贷方合计", "期末余额", "年初余额"})};
    static const Description income{
        Kind::IncomeStatement,
        QStringLiteral("利润表"),
        strings({"项目", "行次", "本期数", "本年累计数", "上年累计数"}),
        strings({"序号", "项目", "行次", "本期数", "本年累计数", "上年累计数"}),
        {0, 300, 40, 0, 0, 0},
        {3, 4, 5},
        strings({"序号", "科目编码", "科目名称", "借方合计", "贷方合计", "借方累计", "贷方累计"})};
    static const Description cash{
        Kind::CashFlow,
        QStringLiteral("现金流量表"),
        strings({"报表项目", "行次", "本期金额", "本年金额", "上年金额"}),
        strings({"序号", "报表项目", "行次", "本期金额", "本年金额", "上年金额"}),
        {0, 300, 40, 0, 0, 0},
        {3, 4, 5},
        strings({"序号", "流量编码", "流量名称", "本期金额", "本年金额"})};
    switch (kind) {
    case Kind::BalanceSheet:
        return balance;
    case Kind::IncomeStatement:
        return income;
    case Kind::CashFlow:
        break;
    }
    return cash;
}

Layout loadLayout(const Database& db, Kind kind) {
    const Description& desc = describe(kind);
    Layout layout;
    const int n = int(desc.fields.size());
    db.forEach(QStringLiteral("select %1 from %2 order by %3")
                   .arg(desc.fields.join(QLatin1Char(',')), desc.name, db.dialect().rowOrder()),
               {}, [&](const QSqlQuery& q) {
                   QStringList line;
                   for (int c = 0; c < n; ++c)
                       line << q.value(c).toString();
                   layout.append(line);
                   return true;
               });
    return layout;
}

Outcome saveLayout(Database& db, Kind kind, const Layout& layout) {
    const Description& desc = describe(kind);
    const int n = int(desc.fields.size());
    Transaction tx(db, Transaction::Mode::Immediate);
    db.execute(QStringLiteral("delete from %1").arg(desc.name));
    const QString insert = QStringLiteral("insert into %1 (%2) values (?%3)")
                               .arg(desc.name, desc.fields.join(QLatin1Char(',')), QStringLiteral(",?").repeated(n - 1));
    for (const QStringList& line : layout) {
        Params params;
        for (int c = 0; c < n; ++c)
            params << line.value(c);
        db.execute(insert, params);
    }
    tx.commit();
    return Outcome::success(QStringLiteral("报表保存成功"), Title::System);
}

QVector<Term> parseFormula(const QString& formula) {
    QVector<Term> terms;
    if (formula.isEmpty()) return terms;
    Term current;
    for (const QChar ch : formula) {
        if (ch == QLatin1Char('+') || ch == QLatin1Char('-')) {
            terms.append(current);
            current = Term{QString(), ch == QLatin1Char('-')};
        } else {
            current.code += ch;
        }
    }
    terms.append(current);
    return terms;
}

int storedLength(const QString& text) {
    int n = 0;
    for (const QChar ch : text)
        n += ch.unicode() < 0x80 ? 1 : 2;
    return n;
}

int balanceSide(const QString& category) {
    if (category == QStringLiteral("资产") || category == QStringLiteral("成本") || category == kExpense) return 1;
    if (category == QStringLiteral("负债") || category == QStringLiteral("权益") || category == kRevenue) return -1;
    return 0;
}

double incomeLineValue(double revenue, double expense, int length) {
    if (isNonZero(revenue) && isNonZero(expense)) return revenue - expense;
    // Short formulas are item lines (shown positive), long ones profit lines (revenue less expenses). A
    // formula of exactly 20 characters names as few accounts as the item lines do, so it is read as one.
    return length <= 20 ? revenue + expense : revenue - expense;
}

Computed compute(Database& db, Kind kind, int codeLength, int month, const Layout& layout) {
    // One snapshot for all the grouped reads, so a voucher saved meanwhile cannot unbalance the sheet.
    Transaction read(db);
    switch (kind) {
    case Kind::BalanceSheet:
        return balanceSheet(db, codeLength, month, layout);
    case Kind::IncomeStatement:
        return incomeStatement(db, codeLength, month, layout);
    case Kind::CashFlow:
        break;
    }
    return cashFlow(db, month, layout);
}

} // namespace tavrin::Statements
