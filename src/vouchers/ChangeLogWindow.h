#pragma once
// The 操作日志 window: the trail of changes of the set, newest first, filtered by month, user and action and by
// typed text; it exports what it lists and opens the voucher of a row. It only reads: the trail is never
// changed by the program.
#include "ledger/ChangeLog.h"
#include "platform/GridModel.h"
#include "shell/AppContext.h"
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace tavrin {

class GridView;
class Toolbar;

class ChangeLogWindow : public QDialog {
    Q_OBJECT
public:
    explicit ChangeLogWindow(AppContext& ctx, QWidget* parent = nullptr);

    LogFilter filter() const;
    void refill();
    void exportRows();
    // Shows the voucher of the current row, when the row names one that still exists.
    void openCurrentVoucher();
    GridModel& grid() { return m_grid; }
    int rowCount() const { return int(m_rows.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& m_ctx;
    Toolbar* m_toolbar = nullptr;
    QComboBox* m_month = nullptr;
    QComboBox* m_user = nullptr;
    QComboBox* m_action = nullptr;
    QLineEdit* m_text = nullptr;
    GridModel m_grid;
    GridView* m_view = nullptr;
    QVector<LogRow> m_rows;
};

} // namespace tavrin
