#pragma once
// Money: an amount of yuan held as whole cents in a 64-bit integer.
//
// What it guarantees:
// - sums, differences and comparisons are exact (a million lines of up to 1e8 add up to the cent; two totals
//   that print alike compare equal, so no tolerance is ever needed);
// - text becomes Money only through parseMoney(), which refuses what it cannot read exactly (bad grouping, a
//   third decimal, 1e13 or more, "inf"/"nan", anything else) with a reason, and never turns it into 0;
// - a stored REAL becomes Money by rounding half away from zero to the cent (fromStored), and goes back as the
//   double nearest to the cents (toStored), the same double that parsing the decimal text would give;
// - every amount text (grid, report, ledger, print, capitals) is made here from the integer, never from a double.
// Amounts the parser accepts stay below 1e13 yuan; sums stay exact up to about 9e16 yuan.
#include <QString>
#include <QtGlobal>

namespace tavrin {

// The side an account's balance normally stands on, from its category.
enum class BalanceSide { None, Debit, Credit };

// "资产", "成本", "损益" keep debit balances, "负债", "权益", "收入" credit balances; any other category has no
// balance side.
BalanceSide sideOfCategory(const QString& category);

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }
    // Rounds to the cent, half away from zero; a value that is not finite reads as 0 (no stored amount is).
    static Money fromStored(double value);

    constexpr qint64 cents() const { return m_cents; }
    double toStored() const { return double(m_cents) / 100.0; }

    constexpr bool isZero() const { return m_cents == 0; }
    constexpr bool isNegative() const { return m_cents < 0; }
    constexpr bool isPositive() const { return m_cents > 0; }
    constexpr Money abs() const { return Money(m_cents < 0 ? -m_cents : m_cents); }

    constexpr Money operator-() const { return Money(-m_cents); }
    constexpr Money operator+(Money o) const { return Money(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return Money(m_cents - o.m_cents); }
    Money& operator+=(Money o) {
        m_cents += o.m_cents;
        return *this;
    }
    Money& operator-=(Money o) {
        m_cents -= o.m_cents;
        return *this;
    }
    constexpr bool operator==(Money o) const { return m_cents == o.m_cents; }
    constexpr bool operator!=(Money o) const { return m_cents != o.m_cents; }
    constexpr bool operator<(Money o) const { return m_cents < o.m_cents; }
    constexpr bool operator<=(Money o) const { return m_cents <= o.m_cents; }
    constexpr bool operator>(Money o) const { return m_cents > o.m_cents; }
    constexpr bool operator>=(Money o) const { return m_cents >= o.m_cents; }

    // Grid cells of vouchers and opening balances: "1,234.50"; a zero amount is an empty cell.
    QString gridText() const;
    // Books, statements and tables: "1,234.50", "-0.30", "0.00".
    QString reportText() const;
    // Printed vouchers: "1234.50" without separators, and nothing at all for zero.
    QString printText() const;
    // 人民币大写 as written on vouchers and cheques: "壹佰贰拾万元伍角", "零元整", "负叁元贰角". Amounts of 1e15
    // yuan and more give the empty text.
    QString capitalText() const;

    // A balance as ledgers print it: the side it actually stands on (借/贷, 平 when nil) and the amount without
    // its sign. The Money is the balance signed by the account's side (debit − credit for a debit-side
    // account, credit − debit for a credit-side one); an account without a side gets neither mark nor text.
    struct LedgerText {
        QString mark;
        QString amount;
    };
    LedgerText ledgerText(BalanceSide side) const;

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

// The outcome of reading an amount typed by a user or read from a workbook.
struct ParsedMoney {
    Money value;
    QString refusal; // why the text is not an amount, to be shown after the cell's name; empty when read
    bool empty = false; // the text was blank: an empty cell, read as 0
    bool ok() const { return refusal.isEmpty(); }
};

// The one parser of amount text. Accepts an optional sign, digits (full-width ones too), "," only between
// groups of three digits, and at most two decimals that are not zero ("1.230" is 1.23; "1.234" is refused, not
// rounded); refuses everything else with a reason. Blank text is an empty cell: 0, flagged `empty`.
ParsedMoney parseMoney(const QString& text);

// An amount cell as a grid shows it once the cell is left: the grid text when the parser reads it (also in
// full-width digits), else the text as typed, so the user sees the typing error and the save names it.
QString shownAmount(const QString& typed);

// Why a save refuses an amount typed into a grid, naming the line and the column the user sees:
// "第3行的金额“12o”不是数字,保存失败", "第3行的借方合计“1.005”有误:金额最多两位小数,保存失败".
QString amountRefusalText(int line, const QString& column, const QString& typed, const ParsedMoney& refused);

// The largest amount a user may type: at 1e13 and beyond a stored double no longer keeps every cent.
constexpr qint64 kMoneyLimitCents = 1'000'000'000'000'000LL; // 1e13 yuan

} // namespace tavrin
