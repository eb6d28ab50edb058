#pragma once
// The seven book windows on the shared frame. Each keeps the inputs of its last fill (the voucher window
// opened from a book empties the shared query condition, so a book never re-reads it to refill).
#include "BookWindow.h"
#include "DayBook.h"
#include "MultiColumnBook.h"
#include "StockBook.h"
#include <functional>
#include "Books.h"
#include "DetailLedger.h"
#include "JournalReader.h"
#include <QTimer>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace tavrin {

class DetailLedgerWindow : public BookWindow {
    Q_OBJECT
public:
    DetailLedgerWindow(AppContext& ctx, QWidget* parent = nullptr);
    // Opened for one group or account (from the summary table or the general ledger): fills at once, and
    // the condition stays that group's.
    void showFor(const QueryCondition& condition, const QStringList& fields, int from, int to);
    void query();
    void fill();
    void addSubtotals();
    void refill() override;

private:
    QueryCondition m_condition;
    QStringList m_fields;
    OpeningByAccount m_openings;
    bool m_subtotals = false;
    QLabel* m_conditionLabel;
    QLabel* m_fieldLabel;
};

class SummaryTableWindow : public BookWindow {
    Q_OBJECT
public:
    SummaryTableWindow(AppContext& ctx, QWidget* parent = nullptr);
    void query();
    void fill();
    // The detail ledger of a row (report row index).
    void openLedgerOf(int reportRow);

private:
    QueryCondition m_condition;
    QString m_fields;
    QLabel* m_conditionLabel;
    QLabel* m_fieldLabel;
    QLabel* m_groupLabel;
};

class JournalWindow : public BookWindow {
    Q_OBJECT
public:
    JournalWindow(AppContext& ctx, QWidget* parent = nullptr);
    void query();
    void fill();
    void refill() override { fill(); }
    // Whether lines of the last 查询 are still being read (while the window is idle).
    bool reading() const { return m_reader != nullptr; }
    void done(int result) override;

protected:
    bool completeRows() override;

private:
    // The next block, appended to the grid without a reset.
    void readNextBlock();
    void stopReading();
    QueryCondition m_condition;
    QLabel* m_conditionLabel;
    std::unique_ptr<JournalReader> m_reader;
    QTimer m_more;
};

class BalanceTableWindow : public BookWindow {
    Q_OBJECT
public:
    BalanceTableWindow(AppContext& ctx, QWidget* parent = nullptr);
    void search();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* m_allLevels;
    QLineEdit* m_account;
    QPushButton* m_search;
};

class AccountSummaryWindow : public BookWindow {
    Q_OBJECT
public:
    AccountSummaryWindow(AppContext& ctx, QWidget* parent = nullptr);
    void search();

protected:
    QString printPeriod() const override;

private:
    QDateEdit* m_fromDate;
    QDateEdit* m_toDate;
    QLineEdit* m_fromNumber;
    QLineEdit* m_toNumber;
    QCheckBox* m_allLevels;
};

class CashFlowDetailWindow : public BookWindow {
    Q_OBJECT
public:
    CashFlowDetailWindow(AppContext& ctx, QWidget* parent = nullptr);
    void search();
    void refill() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString printPeriod() const override;

private:
    void fill(const CashFlowQuery& q);
    CashFlowQuery m_last;
    QComboBox* m_period;
    QLineEdit* m_search;
    QPushButton* m_searchButton;
};

// The books kept for one account picked from a list (现金日记账, 银行日记账, 多栏账, 数量金额账): a period
// range, the account, 查询 and 导出; a double-click on a line opens its voucher.
class AccountBookWindow : public BookWindow {
    Q_OBJECT
public:
    using Book = std::function<ReportRows(const Database&, const DayBookQuery&)>;
    AccountBookWindow(AppContext& ctx, const QString& name, const QVector<BookAccountRow>& accounts, Book book,
                      QWidget* parent);
    void refill() override { fill(); }
    void fill();

protected:
    QString printSubject() const override;

private:
    Book m_book;
    QComboBox* m_account;
};

class CashDayBookWindow : public AccountBookWindow {
    Q_OBJECT
public:
    CashDayBookWindow(AppContext& ctx, QWidget* parent);
};

class BankDayBookWindow : public AccountBookWindow {
    Q_OBJECT
public:
    BankDayBookWindow(AppContext& ctx, QWidget* parent);
};

class MultiColumnBookWindow : public AccountBookWindow {
    Q_OBJECT
public:
    MultiColumnBookWindow(AppContext& ctx, QWidget* parent);
};

class StockBookWindow : public AccountBookWindow {
    Q_OBJECT
public:
    StockBookWindow(AppContext& ctx, QWidget* parent);
};

// The detail ledger of an account and the accounts below it for a range of periods, opened modal (the
// application's ledger hook, and a general-ledger row).
void openAccountLedger(AppContext& ctx, QWidget* parent, const QString& account, int fromPeriod, int toPeriod);

class GeneralLedgerWindow : public BookWindow {
    Q_OBJECT
public:
    GeneralLedgerWindow(AppContext& ctx, QWidget* parent = nullptr);
    void fill();
    // The detail ledger of a row's account for the row's month (the whole range for the opening row).
    void openLedgerOf(int reportRow);
};

} // namespace tavrin
