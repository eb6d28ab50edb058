#pragma once
// The 结账检查 window: what is wrong with the month, one row per finding. With errors it only lists them (the
// month cannot close); with warnings alone 继续结账 closes the month anyway. Enter on a row shows its voucher.
#include "CloseChecks.h"
#include "platform/GridModel.h"
#include "shell/AppContext.h"
#include <QDialog>

namespace tavrin {

class GridView;
class Toolbar;

class CloseCheckWindow : public QDialog {
    Q_OBJECT
public:
    CloseCheckWindow(AppContext& ctx, QVector<Closing::CheckItem> items, QWidget* parent = nullptr);
    GridModel& grid() { return m_grid; }
    Toolbar* toolbar() const { return m_toolbar; }
    void openCurrentVoucher();

private:
    AppContext& m_ctx;
    QVector<Closing::CheckItem> m_items;
    GridModel m_grid;
    GridView* m_view = nullptr;
    Toolbar* m_toolbar = nullptr;
};

} // namespace tavrin
