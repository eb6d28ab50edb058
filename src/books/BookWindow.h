#pragma once
// The frame every book window shares: the toolbar, an optional period range ("第 [from] 期到第 [to] 期"),
// a row for the book's own controls, labels for the condition and hints, a progress bar shown while the
// book fills, and the grid that shows the book's report rows. The books themselves are domain code; a
// window gathers its inputs, asks for the rows and shows them in one model reset.
#include "platform/GridModel.h"
#include "platform/GridView.h"
#include "platform/Progress.h"
#include "platform/ReportRows.h"
#include "platform/Toolbar.h"
#include "shell/AppContext.h"
#include <QDialog>
#include <memory>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;

namespace tavrin {

class BookWindow : public QDialog {
    Q_OBJECT
public:
    BookWindow(AppContext& ctx, const QString& name, QWidget* parent);

    Toolbar* toolbar() const { return m_toolbar; }
    GridModel& grid() { return m_model; }
    GridView* view() const { return m_view; }
    // The rows shown (null when nothing is shown yet).
    const ReportRows* rows() const { return m_model.report(); }
    QString hint() const;

    int fromPeriod() const;
    int toPeriod() const;
    void setPeriods(int from, int to);

    // Fills again with the inputs of the last fill (after a voucher opened from the book was closed).
    virtual void refill() {}
    // 打印: the rows shown, in the print preview, from which they print or become a PDF.
    void printRows();

protected:
    // The period range combos, filled from the start period to the current period (12 at most: after the
    // year end the current period is 13, which is no month of the books).
    void addPeriodRange();
    // The row under the toolbar for the window's own controls.
    QHBoxLayout* controls() const { return m_controls; }
    QLabel* addLabel(const QString& objectName, const QString& text);

    void showRows(ReportRows rows, const QString& hint = QString());
    // The rows a query gave: when it found nothing, the window says so instead of an empty grid.
    void showResult(ReportRows rows, const QString& hint = QString());
    void setHint(const QString& hint);
    // Runs a fill under the guard, with the bar shown; false when it failed (the box was shown).
    bool run(const std::function<void(Progress&)>& fill);
    // The period range is checked before any fill that uses it.
    bool periodsValid();
    void exportAs(const QString& title);
    // 导出 (to a workbook of that title) and 打印 on the toolbar.
    void addOutputCommands(const QString& title);
    // What the printed heading says of the period (the period range; the year without one) and of what the
    // book is of (nothing by default).
    virtual QString printPeriod() const;
    virtual QString printSubject() const { return {}; }
    // Opens the voucher of a row (its date and number columns) modal and fills again after it closes.
    void openVoucherOf(int reportRow, int dateColumn, int numberColumn);
    // Before 导出 and 打印: the rows shown must be the whole book (a book read in blocks reads the rest
    // first); false when that failed and nothing is to be written.
    virtual bool completeRows() { return true; }
    // Opens the query dialog; false when nothing changed (closed without a condition).
    // The filter the query dialog made; none when it was closed without 查询.
    std::optional<VoucherFilter> askCondition();

    AppContext& m_ctx;

private:
    // Each column as wide as its title and the widest of the first rows (summaries are long, codes short).
    void fitColumns();
    Toolbar* m_toolbar;
    QHBoxLayout* m_controls;
    QHBoxLayout* m_labels;
    QLabel* m_hint;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QProgressBar* m_bar;
    GridModel m_model;
    GridView* m_view;
};

} // namespace tavrin
