#pragma once
// Browsing the stored vouchers with first / previous / next / last: within the month of the shown voucher,
// or, in query mode, through the vouchers a query found, month by month and within a month by number. It
// only answers which voucher comes next; the window shows it.
#include "ledger/Voucher.h"
#include "shell/LoginContext.h"
#include "store/Database.h"
#include <QDate>
#include <QVector>
#include <functional>
#include <optional>

namespace tavrin {

class VoucherBrowser {
public:
    enum class Move { First, Previous, Next, Last };

    explicit VoucherBrowser(const Database& db) : m_db(db) {}

    // The vouchers with at least one line matching the condition, month by month and by number within a
    // month. `progress` is told how many were read so far while a long result is read.
    static QVector<VoucherKey> find(const Database& db, const QueryCondition& condition,
                                    const std::function<void(int found)>& progress = {});
    // Query mode over a result found before; an empty result leaves the previous mode and result.
    bool startQuery(QVector<VoucherKey> result);
    bool runQuery(const QueryCondition& condition) { return startQuery(find(m_db, condition)); }
    void endQuery();
    bool inQueryMode() const { return m_inQuery; }
    const QVector<VoucherKey>& queryResult() const { return m_result; }
    int queryPosition() const { return m_position; }
    // The voucher at the query position (the first after runQuery); none outside query mode.
    std::optional<VoucherKey> current() const;

    // Where a move leads from the shown voucher. Previous on the first and next on the last lead back to
    // the same voucher (so it is shown again); a month without vouchers has no last one. Gaps left by
    // deletions are skipped.
    std::optional<VoucherKey> move(Move m, const VoucherKey& shown);

    // The shown voucher was deleted: it leaves the query result, and the one before it (or the first one)
    // is next. Returns it; none when the result is now empty or outside query mode.
    std::optional<VoucherKey> removeCurrent();

    // The statement a query runs (also checked against the query plan): number and date of each voucher,
    // and with byMonthIndex also the month, served in order by the index on (month, number, date). That
    // form is taken when the condition names no field but the date and the number.
    static QString querySql(const Dialect& dialect, const QString& conditionSql, bool byMonthIndex);

private:
    const Database& m_db;
    bool m_inQuery = false;
    QVector<VoucherKey> m_result;
    int m_position = 0;
};

} // namespace tavrin
