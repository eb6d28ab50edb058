#include "StatementEngine.h"
#include "ledger/Balances.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include <QMap>
#include <algorithm>
#include <QSet>

namespace tavrin::Statements {

namespace {

const QString kRevenue = QStringLiteral("收入");
const QString kCashAtStart = QStringLiteral("现金期初");
const QString kCashAtEnd = QStringLiteral("现金期末");
const QString kExpense = QStringLiteral("损益");

QStringList strings(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// Debit and credit sums of one account or item, kept apart so each statement can net them its own way.
struct Sums {
    Money debit, credit;
    bool present = false;
    void add(Money d, Money c) {
        debit += d;
        credit += c;
        present = true;
    }
    void add(const Sums& other) { add(other.debit, other.credit); }
    void subtract(const Sums& other) {
        debit -= other.debit;
        credit -= other.credit;
    }
};

Money balanceOf(const Sums& s, int side) { return side > 0 ? s.debit - s.credit : s.credit - s.debit; }

// The whole chart, in code order; a code listed twice keeps its first row.
QVector<Account> chartAccounts(const Database& db) {
    QVector<Account> accounts;
    QSet<QString> seen;
    db.forEach(QStringLiteral("select 科目编码,科目名称,科目类别 from 科目 order by 科目编码"), {}, [&](const QSqlQuery& q) {
        const QString code = q.value(0).toString();
        if (!seen.contains(code)) {
            seen.insert(code);
            accounts.append({code, q.value(1).toString(), q.value(2).toString()});
        }
        return true;
    });
    return accounts;
}

// The statement's balances per stored code, read once: 0 the opening rows, 1 the months before `month`
// (closed ones from their closing rows, open ones from their lines), `month` the month itself. The income
// statement also reads the transfer vouchers' lines, per code and folded the same way.
BalanceSnapshot statementSnapshot(const Database& db, int month, bool transfers) {
    BalanceRequest request;
    request.fromPeriod = month;
    request.toPeriod = month;
    if (transfers) request.transferAccount = kProfitAccount;
    return readBalances(db, request);
}

// The chart as the formulas see it: every account (any level) with the accounts below it, and the lowest
// accounts under each, whose own balances the reclassification terms ("1122借", "2203贷") add up.
class ChartIndex {
public:
    explicit ChartIndex(const QVector<Account>& chart) : m_chart(chart) {
        for (int i = 0; i < chart.size(); ++i) m_byCode.insert(chart.at(i).code, i);
    }
    const QVector<Account>& chart() const { return m_chart; }
    bool has(const QString& code) const { return m_byCode.contains(code); }
    // Sums of the snapshot rows a filter keeps, per chart account: its own rows and those of every code
    // below it (a stored code without an account of its own counts under the accounts above it).
    template <typename Keep>
    QVector<Sums> rollUp(const QVector<BalanceRow>& rows, Keep keep) const {
        QVector<Sums> out(m_chart.size());
        for (const BalanceRow& r : rows) {
            if (!keep(r.period)) continue;
            for (int len = 1; len <= r.account.size(); ++len)
                if (const auto it = m_byCode.constFind(r.account.left(len)); it != m_byCode.constEnd())
                    out[*it].add(r.sums.debit, r.sums.credit);
        }
        return out;
    }
    // The same, each row counted only under its nearest account (its own, or the closest one above it).
    template <typename Keep>
    QVector<Sums> own(const QVector<BalanceRow>& rows, Keep keep) const {
        QVector<Sums> out(m_chart.size());
        for (const BalanceRow& r : rows) {
            if (!keep(r.period)) continue;
            for (int len = int(r.account.size()); len >= 1; --len)
                if (const auto it = m_byCode.constFind(r.account.left(len)); it != m_byCode.constEnd()) {
                    out[*it].add(r.sums.debit, r.sums.credit);
                    break;
                }
        }
        return out;
    }
    // The top accounts: those with no account above them (the first-level ones).
    bool isTop(int i) const {
        const QString& code = m_chart.at(i).code;
        for (int len = 1; len < code.size(); ++len)
            if (m_byCode.contains(code.left(len))) return false;
        return true;
    }

private:
    QVector<Account> m_chart;
    QHash<QString, int> m_byCode;
};

// What the terms of a balance-sheet formula name: each account's balance by its side (its rows and those of
// the accounts below it), and for every account "X借" and "X贷": the debit and the credit balances of the
// accounts under it, each account's own rows apart (a sub-account each customer), as positive amounts: a
// customer that paid in advance is a credit balance of 应收账款's sub-account, shown as 预收账款.
QHash<QString, Money> sheetTerms(const ChartIndex& index, const QVector<Sums>& rolled, const QVector<Sums>& own) {
    QHash<QString, Money> out;
    const QVector<Account>& chart = index.chart();
    for (int i = 0; i < chart.size(); ++i) {
        const Account& a = chart.at(i);
        if (a.side() != 0) out.insert(a.code, balanceOf(rolled.at(i), a.side()));
        const Money debit = own.at(i).debit - own.at(i).credit;
        for (int len = 1; len <= a.code.size(); ++len) {
            const QString above = a.code.left(len);
            if (!index.has(above)) continue;
            const QString debitTerm = above + QStringLiteral("借"), creditTerm = above + QStringLiteral("贷");
            out[debitTerm] += debit.isPositive() ? debit : Money();
            out[creditTerm] += debit.isNegative() ? -debit : Money();
        }
    }
    return out;
}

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
bool sumTerms(const QVector<Term>& terms, const QHash<QString, Money>& values, Money* sum) {
    bool matched = false;
    *sum = Money();
    for (const Term& t : terms) {
        const auto it = values.constFind(t.code);
        if (it == values.constEnd()) continue;
        matched = true;
        *sum += t.subtract ? -it.value() : it.value();
    }
    return matched;
}

// ---- balance sheet ---------------------------------------------------------------------------------------

Computed balanceSheet(const QVector<Account>& chart, const BalanceSnapshot& snapshot, int month,
                      const Layout& layout) {
    const Description& desc = describe(Kind::BalanceSheet);
    const ChartIndex index(chart);
    auto isOpening = [](int p) { return p == 0; };
    auto beforeMonth = [month](int p) { return p < month; };
    auto inMonth = [month](int p) { return p >= month; };
    auto any = [](int) { return true; };
    const QVector<Sums> opening = index.rollUp(snapshot.rows, isOpening);
    const QVector<Sums> before = index.rollUp(snapshot.rows, beforeMonth);
    const QVector<Sums> moved = index.rollUp(snapshot.rows, inMonth);
    const QHash<QString, Money> yearStart = sheetTerms(index, opening, index.own(snapshot.rows, isOpening));
    const QHash<QString, Money> monthEnd = sheetTerms(index, index.rollUp(snapshot.rows, any), index.own(snapshot.rows, any));

    // The working grid lists the first-level accounts.
    Computed out{sheetFor(desc), workingFor(desc), {}};
    int n = 0;
    for (int i = 0; i < chart.size(); ++i) {
        if (!index.isTop(i)) continue;
        const Account& a = chart.at(i);
        const int r = out.working.addRow();
        out.working.set(r, 0, QString::number(++n));
        out.working.set(r, 1, a.code);
        out.working.set(r, 2, a.name);
        const Sums& m = moved.at(i);
        if (m.present) {
            out.working.set(r, 4, m.debit.toStored());
            out.working.set(r, 5, m.credit.toStored());
        }
        // Any other category has no balance: it is not in the maps, so its terms count nothing.
        if (a.side() == 0) continue;
        out.working.set(r, 3, balanceOf(before.at(i), a.side()).toStored());
        out.working.set(r, 6, monthEnd.value(a.code).toStored());
        out.working.set(r, 7, yearStart.value(a.code).toStored());
    }

    // The amounts of the last line, kept exact for the balance test.
    QHash<int, Money> lastLine;
    for (int row = 0; row < layout.size(); ++row) {
        const QStringList& line = layout.at(row);
        const int r = out.sheet.addRow();
        fillTexts(out.sheet, r, desc, line);
        for (const int c : {3, 4, 7, 8}) {
            const QString formula = line.value(c - 1);
            if (formula.isEmpty()) continue;
            Money sum;
            sumTerms(parseFormula(formula), c == 3 || c == 7 ? yearStart : monthEnd, &sum);
            out.sheet.set(r, c, sum.toStored());
            if (row == layout.size() - 1) lastLine.insert(c, sum);
        }
    }

    // The last line's two halves must agree: amounts to the cent, texts as texts. Two totals that print
    // alike are equal: the comparison is of cents, never of unrounded doubles.
    auto same = [&](int r, int a, int b) {
        const bool na = lastLine.contains(a), nb = lastLine.contains(b);
        if (na && nb) return lastLine.value(a) == lastLine.value(b);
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
    QHash<QString, Money> monthAmount;   // net movement of the month, in the category's direction
    QHash<QString, Money> earlierAmount; // opening rows and the months before, the same way
    QHash<QString, int> categorySide;    // +1 revenue, -1 expense
};

Computed incomeStatement(const QVector<Account>& chart, const BalanceSnapshot& snapshot, int month,
                         const Layout& layout) {
    const Description& desc = describe(Kind::IncomeStatement);
    const ChartIndex index(chart);
    // The months before the chosen one come from their closing rows when they are closed (the same sums as
    // their vouchers, which a closed month no longer changes) and from their vouchers when they are not; the
    // transfer lines are taken out of both.
    auto inMonth = [month](int p) { return p >= month; };
    auto beforeMonth = [month](int p) { return p < month; };
    const QVector<Sums> current = index.rollUp(snapshot.rows, inMonth);
    const QVector<Sums> earlier = index.rollUp(snapshot.rows, beforeMonth);
    const QVector<Sums> transferCurrent = index.rollUp(snapshot.transferRows, inMonth);
    const QVector<Sums> transferEarlier = index.rollUp(snapshot.transferRows, beforeMonth);

    Computed out{sheetFor(desc), workingFor(desc), {}};
    PnlAmounts amounts;
    int n = 0;
    // Every revenue and expense account may be named, sub-accounts too (the 其中 lines); the working grid
    // lists the first-level ones.
    for (int i = 0; i < chart.size(); ++i) {
        const Account& a = chart.at(i);
        if (a.category != kRevenue && a.category != kExpense) continue;
        // The transfer to the profit account is not revenue or expense of the month: its lines are left
        // out, so a returned sale and a transferred month still show the net amount.
        Sums m = current.at(i);
        m.subtract(transferCurrent.at(i));
        Sums before = earlier.at(i);
        before.subtract(transferEarlier.at(i));
        const int direction = a.category == kRevenue ? -1 : 1; // revenue nets credit - debit
        amounts.monthAmount.insert(a.code, balanceOf(m, direction));
        amounts.earlierAmount.insert(a.code, balanceOf(before, direction));
        amounts.categorySide.insert(a.code, a.category == kRevenue ? 1 : -1);
        if (!index.isTop(i)) continue;

        const int r = out.working.addRow();
        out.working.set(r, 0, QString::number(++n));
        out.working.set(r, 1, a.code);
        out.working.set(r, 2, a.name);
        out.working.set(r, 3, m.debit.toStored());
        out.working.set(r, 4, m.credit.toStored());
        out.working.set(r, 5, before.debit.toStored());
        out.working.set(r, 6, before.credit.toStored());
    }

    // R and E per category, minus terms subtracted afterwards; returns whether any term matched.
    auto evaluate = [&](const QString& formula, const QHash<QString, Money>& values, Money* value) {
        Money revenue, expense, minus;
        bool matched = false, namesRevenue = false, namesExpense = false;
        for (const Term& t : parseFormula(formula)) {
            const auto it = values.constFind(t.code);
            if (it == values.constEnd()) {
                // A sub-account the layout names but this chart does not have (a 其中 line of the
                // template, say 560102 广告费和业务宣传费) has nothing booked: zero. Words stay words.
                const bool code = !t.code.isEmpty() &&
                                  std::all_of(t.code.cbegin(), t.code.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
                if (code && !index.has(t.code)) matched = true;
                continue;
            }
            matched = true;
            if (t.subtract) {
                minus += it.value();
            } else if (amounts.categorySide.value(t.code) > 0) {
                revenue += it.value();
                namesRevenue = true;
            } else {
                expense += it.value();
                namesExpense = true;
            }
        }
        *value = incomeLineValue(revenue, expense, namesRevenue && namesExpense) - minus;
        return matched;
    };

    for (int row = 0; row < layout.size(); ++row) {
        const QStringList& line = layout.at(row);
        const int r = out.sheet.addRow();
        fillTexts(out.sheet, r, desc, line);
        const QString monthFormula = line.value(2), yearFormula = line.value(3);
        // 上年累计数 is typed by hand: shown as stored (as an amount when it is one).
        if (!line.value(4).isEmpty()) out.sheet.set(r, 5, line.value(4));

        Money monthValue;
        const bool monthMatched = !monthFormula.isEmpty() && evaluate(monthFormula, amounts.monthAmount, &monthValue);
        if (monthMatched)
            out.sheet.set(r, 3, monthValue.toStored());
        else if (!monthFormula.isEmpty())
            out.sheet.setText(r, 3, monthFormula);

        if (yearFormula.isEmpty()) continue;
        Money earlierValue;
        if (!evaluate(yearFormula, amounts.earlierAmount, &earlierValue)) {
            out.sheet.setText(r, 4, yearFormula);
            continue;
        }
        // B is the month's figure of the line. When the 本期数 cell holds no number, the month is taken by
        // the year formula itself, so the year's figure never leaves the chosen month out.
        Money b = monthValue;
        if (!monthMatched) evaluate(yearFormula, amounts.monthAmount, &b);
        out.sheet.set(r, 4, (b + earlierValue).toStored());
    }
    out.outcome = Outcome::success(QStringLiteral("计算完毕"), Title::System);
    return out;
}

// ---- cash-flow statement ----------------------------------------------------------------------------------

// The cash accounts' balance at the year start, at the start of the month and at its end, from the
// snapshot of stored codes; a code is cash when it or an account above it is flagged 流量.
struct CashBalances {
    Money yearStart, monthStart, monthEnd;
};
CashBalances cashBalances(const Database& db, int month) {
    QSet<QString> flagged;
    db.forEach(QStringLiteral("select 科目编码 from 科目 where 流量=1"), {}, [&](const QSqlQuery& q) {
        flagged.insert(q.value(0).toString());
        return true;
    });
    CashBalances out;
    if (flagged.isEmpty()) return out;
    // Only the cash accounts' rows are read: every code that starts with a flagged one.
    BalanceRequest request;
    request.fromPeriod = month;
    request.toPeriod = month;
    QStringList ranges;
    for (const QString& code : std::as_const(flagged)) {
        if (code.isEmpty()) continue;
        ranges << QStringLiteral("(科目编码>=? and 科目编码<?)");
        request.conditionParams << code << codesAfter(code);
    }
    if (ranges.isEmpty()) return out;
    request.conditionSql = ranges.join(QStringLiteral(" or "));
    for (const BalanceRow& r : readBalances(db, request).rows) {
        const Money net = r.sums.debit - r.sums.credit;
        if (r.period == 0) out.yearStart += net;
        if (r.period < month) out.monthStart += net;
        out.monthEnd += net;
    }
    return out;
}

Computed cashFlow(const Database& db, int month, const Layout& layout) {
    const Description& desc = describe(Kind::CashFlow);
    const Dialect& d = db.dialect();
    QHash<QString, Sums> current, earlier;
    const QString m = voucherMonth(d);
    // Only lines that carry an item; the item index serves the whole year's lines of each item.
    db.forEach(QStringLiteral("select 流量编码,case when %1=? then 1 else 0 end,%2,%3 from 凭证 "
                              "where 流量编码>'' and %1<=? group by 1,2")
                   .arg(m, centsSum(d, QStringLiteral("借方金额")), centsSum(d, QStringLiteral("贷方金额"))),
               {month, month}, [&](const QSqlQuery& q) {
                   (q.value(1).toInt() == 1 ? current : earlier)[q.value(0).toString()].add(
                       moneyOfCents(q.value(2)), moneyOfCents(q.value(3)));
                   return true;
               });

    Computed out{sheetFor(desc), workingFor(desc), {}};
    // Item codes count the net money in (debit on the cash accounts): an outflow line writes "-03" to show
    // the outflow as a positive amount, and a subtotal adds the items as they are. The cash balances are
    // two more terms: at the start (of the month, or of the year in the year's column) and at the end.
    const CashBalances cash = cashBalances(db, month);
    QHash<QString, Money> monthNet{{kCashAtStart, cash.monthStart}, {kCashAtEnd, cash.monthEnd}};
    QHash<QString, Money> yearNet{{kCashAtStart, cash.yearStart}, {kCashAtEnd, cash.monthEnd}};
    int i = 0;
    db.forEach(QStringLiteral("select 流量编码,流量名称 from 流量 order by %1").arg(d.rowOrder()), {},
               [&](const QSqlQuery& q) {
                   const QString code = q.value(0).toString();
                   const Sums c = current.value(code), e = earlier.value(code);
                   const Money net = c.debit - c.credit;
                   const Money year = net + e.debit - e.credit;
                   // A code listed twice counts once, as a formula term matches it once.
                   if (!monthNet.contains(code)) {
                       monthNet.insert(code, net);
                       yearNet.insert(code, year);
                   }
                   const int r = out.working.addRow();
                   out.working.set(r, 0, QString::number(++i));
                   out.working.set(r, 1, code);
                   out.working.set(r, 2, q.value(1).toString());
                   out.working.set(r, 3, net.toStored());
                   out.working.set(r, 4, year.toStored());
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
        Money sum, year;
        sumTerms(terms, monthNet, &sum);
        sumTerms(terms, yearNet, &year);
        out.sheet.set(r, 3, sum.toStored());
        out.sheet.set(r, 4, year.toStored());
    }

    // A last line without a formula (layouts made before the net increase had one) takes the grand total of
    // every line whose caption does not end in "合计".
    const int last = out.sheet.rowCount() - 1;
    if (last >= 0 && layout.at(last).value(2).isEmpty()) {
        out.sheet.set(last, 3, 0.0);
        out.sheet.set(last, 4, 0.0);
        Money monthTotal, yearTotal;
        for (int r = 0; r <= last; ++r) {
            if (out.sheet.text(r, 1).endsWith(QStringLiteral("合计"))) continue;
            monthTotal += Money::fromStored(out.sheet.number(r, 3));
            yearTotal += Money::fromStored(out.sheet.number(r, 4));
        }
        out.sheet.set(last, 3, monthTotal.toStored());
        out.sheet.set(last, 4, yearTotal.toStored());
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

Money incomeLineValue(Money revenue, Money expense, bool profitLine) {
    // A profit line names revenue and expense accounts and shows revenue less expenses (negative for a
    // loss); an item line names one kind only (an expense and its sub-accounts, however many) and shows
    // it positive. Telling them apart by the formula's length read a line of four tax sub-accounts as a
    // profit line and printed the taxes negative.
    return profitLine ? revenue - expense : revenue + expense;
}

Computed compute(Database& db, Kind kind, int codeLength, int month, const Layout& layout) {
    // The chart itself tells which accounts are first-level: those with no account above them.
    Q_UNUSED(codeLength);
    // One snapshot for all the grouped reads, so a voucher saved meanwhile cannot unbalance the sheet.
    Transaction read(db);
    if (kind != Kind::CashFlow)
        return compute(kind, chartAccounts(db), statementSnapshot(db, month, kind == Kind::IncomeStatement), month,
                       layout);
    return cashFlow(db, month, layout);
}

HeadlineFigures headlineFigures(const Database& db, const BalanceSnapshot& snapshot, int month) {
    const Computed c = compute(Kind::BalanceSheet, chartAccounts(db), snapshot, month, loadLayout(db, Kind::BalanceSheet));
    HeadlineFigures f;
    // Sheet columns: 1 the left caption, 4 its 期末数, 5 the right caption, 8 its 期末数.
    for (int r = 0; r < c.sheet.rowCount(); ++r) {
        const QString left = c.sheet.text(r, 1).trimmed(), right = c.sheet.text(r, 5).trimmed();
        if (left == QStringLiteral("货币资金")) f.cash = Money::fromStored(c.sheet.number(r, 4));
        if (left == QStringLiteral("应收账款")) f.receivable = Money::fromStored(c.sheet.number(r, 4));
        if (right == QStringLiteral("应付账款")) f.payable = Money::fromStored(c.sheet.number(r, 8));
    }
    return f;
}

Computed compute(Kind kind, const QVector<Account>& accounts, const BalanceSnapshot& snapshot, int month,
                 const Layout& layout) {
    if (kind == Kind::BalanceSheet) return balanceSheet(accounts, snapshot, month, layout);
    return incomeStatement(accounts, snapshot, month, layout);
}

// ---- what makes a figure ------------------------------------------------------------------------------

QVector<FigurePart> figureParts(Database& db, Kind kind, int codeLength, int month, const Layout& layout, int line,
                                int column) {
    const Description& desc = describe(kind);
    QVector<FigurePart> parts;
    if (line < 0 || line >= layout.size() || !desc.amountColumns.contains(column)) return parts;
    const QVector<Term> terms = parseFormula(layout.at(line).value(column - 1));
    if (terms.isEmpty()) return parts;

    // Each term computed alone on a copy of its line: the same engine, so a part is what the term added.
    Layout alone;
    for (const Term& t : terms) {
        QStringList copy = layout.at(line);
        for (int c : desc.amountColumns) {
            if (c - 1 >= copy.size()) continue;
            // 上年累计数 is typed by hand, not computed.
            const bool typed = kind != Kind::BalanceSheet && c == 5;
            copy[c - 1] = typed ? QString() : t.code;
        }
        alone.append(copy);
    }
    const Computed computed = compute(db, kind, codeLength, month, alone);

    QHash<QString, Account> accounts;
    if (kind == Kind::CashFlow) {
        db.forEach(QStringLiteral("select 流量编码,流量名称 from 流量"), {}, [&](const QSqlQuery& q) {
            if (!accounts.contains(q.value(0).toString()))
                accounts.insert(q.value(0).toString(), {q.value(0).toString(), q.value(1).toString(), {}});
            return true;
        });
    } else {
        for (const Account& a : chartAccounts(db)) accounts.insert(a.code, a);
    }
    bool namesRevenue = false, namesExpense = false;
    for (int i = 0; i < terms.size(); ++i) {
        const Term& t = terms.at(i);
        FigurePart p;
        p.term = t.code;
        p.subtract = t.subtract;
        p.amount = Money::fromStored(computed.sheet.number(i, column));
        QString code = t.code;
        QString side;
        if (kind == Kind::BalanceSheet && (code.endsWith(QStringLiteral("借")) || code.endsWith(QStringLiteral("贷")))) {
            side = code.right(1);
            code.chop(1);
        }
        if (const auto it = accounts.constFind(code); it != accounts.constEnd()) {
            p.code = code;
            p.name = it->name + (side.isEmpty() ? QString() : QStringLiteral("（%1方余额）").arg(side));
            p.isAccount = kind != Kind::CashFlow;
            if (kind == Kind::IncomeStatement && !t.subtract) {
                if (it->category == kRevenue) namesRevenue = true;
                if (it->category == kExpense) namesExpense = true;
            }
        } else {
            p.name = t.code;
        }
        parts.append(p);
    }
    // A profit line takes the expenses away from the revenue (the line rule of the income statement).
    if (kind == Kind::IncomeStatement && namesRevenue && namesExpense)
        for (FigurePart& p : parts)
            if (p.isAccount && !p.subtract && accounts.value(p.code).category == kExpense) p.subtract = true;
    return parts;
}

} // namespace tavrin::Statements
