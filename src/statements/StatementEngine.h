#pragma once
// The three statements as data: their stored layouts, the balances their formulas name, and the computed
// sheets. A layout row holds texts: line captions, line numbers and formulas, which are codes joined by "+"
// (a code written after "-" subtracts). Computing reads every balance with one grouped query per table and
// fills the formulas from maps, never with a query per account or per term.
#include "ledger/Balances.h"
#include "platform/Outcome.h"
#include "platform/ReportRows.h"
#include "store/Database.h"
#include <QHash>
#include <QStringList>
#include <QVector>

namespace tavrin::Statements {

enum class Kind { BalanceSheet, IncomeStatement, CashFlow };

// What tells the statements apart: table, fields, the grid's columns and which of them hold formulas.
struct Description {
    Kind kind;
    QString name;             // window name, table name and export title
    QStringList fields;       // stored fields, in grid columns 1..n
    QStringList captions;     // grid columns 0..n (column 0 holds the row number and is not shown)
    QVector<int> widths;      // grid column widths; 0 means "as wide as the amounts need"
    QVector<int> amountColumns; // grid columns that hold formulas before 计算 and amounts after it
    QStringList workingCaptions; // the hidden working grid's columns
};
const Description& describe(Kind kind);

// A layout: one text list per line, one text per stored field.
using Layout = QVector<QStringList>;

// The stored layout in the order it was written.
Layout loadLayout(const Database& db, Kind kind);
// Replaces the stored layout by the given lines, all or nothing.
Outcome saveLayout(Database& db, Kind kind, const Layout& layout);

// A formula's terms. Blanks are part of a term ("1001 " is not "1001"), so a formula typed with blanks
// matches nothing, as it always did.
struct Term {
    QString code;
    bool subtract = false;
};
QVector<Term> parseFormula(const QString& formula);
// The length the line rule of the income statement measures: bytes of the stored (GBK) text, so a Chinese
// character counts two.
int storedLength(const QString& text);

// The profit account that profit-transfer vouchers carry; a voucher with a line on it is a transfer.
inline const QString kProfitAccount = QStringLiteral("3103");

// Balance side of a category: +1 debit-side, -1 credit-side, 0 computes no balance.
int balanceSide(const QString& category);

struct Computed {
    ReportRows sheet;   // the statement grid: column 0 row numbers, then the description's columns
    ReportRows working; // the balances the formulas drew on
    Outcome outcome;    // what to tell the user (balance test, "计算完毕")
};

// A first-level account of the chart, as the statements use it.
struct Account {
    QString code;
    QString name;
    QString category;
    int side() const { return balanceSide(category); }
};

// Computes month `month` (1..12) on the given layout. codeLength is the account-code length of the set.
Computed compute(Database& db, Kind kind, int codeLength, int month, const Layout& layout);
// The balance sheet or the income statement from the chart (every level, in code order) and a snapshot of
// stored codes folded at the month (the income statement's with the profit transfers' lines): no database.
// A formula term is a code of any level (its balance with the accounts below it), or a code followed by 借
// or 贷: the debit or the credit balances of the accounts under it, each account apart, as positive amounts
// (the reclassification of 应收账款/预收账款 and 应付账款/预付账款 by customer and supplier).
Computed compute(Kind kind, const QVector<Account>& accounts, const BalanceSnapshot& snapshot, int month,
                 const Layout& layout);

// What makes a computed figure: each term of the formula in the cell (a layout line and a grid column),
// with the account (or cash-flow item) it names and the amount it computes to alone, and whether the
// figure takes it away (a term after "-", an expense on a profit line of the income statement). The
// figure is the sum of the parts, each added or taken away.
struct FigurePart {
    QString term;           // as written in the formula ("1122借")
    QString code;           // the account or item it names; empty for other terms (现金期初)
    QString name;
    bool isAccount = false; // an account of the chart, whose ledger can be opened
    bool subtract = false;
    Money amount;
};
QVector<FigurePart> figureParts(Database& db, Kind kind, int codeLength, int month, const Layout& layout, int line,
                                int column);

// The balance sheet's 货币资金, 应收账款 and 应付账款 at the end of a month, as the stored sheet computes them
// (the rows of those captions; zero where the sheet has no such row).
struct HeadlineFigures {
    Money cash, receivable, payable;
};
// `snapshot` is the sheet's own at the month (readBalances from and to the month, whole codes), read by
// the caller with whatever else it reads at the same time.
HeadlineFigures headlineFigures(const Database& db, const BalanceSnapshot& snapshot, int month);
// The line value of the income statement from the summed amounts of revenue (R) and expense (E) accounts:
// R − E on a profit line (its formula names both kinds), R + E on an item line.
Money incomeLineValue(Money revenue, Money expense, bool profitLine);

} // namespace tavrin::Statements
