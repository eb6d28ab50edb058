#pragma once
// Vouchers for tests, built the way the voucher window hands them to the save, one fluent line at a time:
//   VoucherBuilder(1, QDate(2024, 1, 5)).debit("1001", "100", "提现").credit("1002", "100", "提现").save(db)
// balancedVoucher() gives the voucher most tests need. Lines stored straight into 凭证, bypassing the save,
// come from StoredLines.h.
#include "vouchers/VoucherBook.h"
#include <QDate>

namespace tavrin::test {

class VoucherBuilder {
public:
    VoucherBuilder(int number, const QDate& date) {
        m_draft.number = number;
        m_draft.date = date;
    }
    VoucherBuilder& attachments(int n) {
        m_draft.attachments = n;
        return *this;
    }
    // A line on the account of that code; the account column shows accountText (the code when not given).
    VoucherBuilder& debit(const QString& code, const QString& amount, const QString& summary = QString(),
                          const QString& accountText = QString()) {
        return line(code, amount, QString(), summary, accountText);
    }
    VoucherBuilder& credit(const QString& code, const QString& amount, const QString& summary = QString(),
                           const QString& accountText = QString()) {
        return line(code, QString(), amount, summary, accountText);
    }
    VoucherBuilder& line(const VoucherLine& l) {
        m_draft.lines << l;
        return *this;
    }
    VoucherDraft draft() const { return m_draft; }
    Outcome save(Database& db, const QString& preparer = QStringLiteral("001")) const {
        LoginContext writer;
        writer.userNumber = preparer;
        return saveNewVoucher(db, m_draft, writer);
    }

    // One line as the grids hold it.
    static VoucherLine makeLine(const QString& code, const QString& debit, const QString& credit,
                                const QString& summary = QString(), const QString& accountText = QString()) {
        VoucherLine l;
        l.summary = summary;
        l.account = accountText.isNull() ? code : accountText;
        l.debit = debit;
        l.credit = credit;
        l.aux[AuxAccountCode] = code;
        return l;
    }

private:
    VoucherBuilder& line(const QString& code, const QString& debit, const QString& credit, const QString& summary,
                         const QString& accountText) {
        m_draft.lines << makeLine(code, debit, credit, summary, accountText);
        return *this;
    }
    VoucherDraft m_draft;
};

// lines - 1 debits of 10 to 库存现金 (1001) and one credit of their sum to 银行存款 (1002), with the summaries
// "摘要0", "摘要1", ...
inline VoucherBuilder balancedVoucher(int number, const QDate& date, int lines = 2) {
    VoucherBuilder b(number, date);
    for (int i = 0; i < lines - 1; ++i)
        b.debit(QStringLiteral("1001"), QStringLiteral("10"), QStringLiteral("摘要%1").arg(i), QStringLiteral("库存现金"));
    b.credit(QStringLiteral("1002"), QString::number(10 * (lines - 1)), QStringLiteral("摘要%1").arg(lines - 1),
             QStringLiteral("银行存款"));
    return b;
}

} // namespace tavrin::test
