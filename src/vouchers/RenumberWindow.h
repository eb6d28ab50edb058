#pragma once
// The 凭证整理 window: the vouchers of the current period with their old and new numbers (closing the gaps,
// in the order of their dates), and 整理, which asks first and then renumbers them all or none.
#include "ledger/LedgerStore.h"
#include "platform/GridModel.h"
#include "shell/AppContext.h"
#include <QDialog>

class QLabel;

namespace tavrin {

class GridView;
class Toolbar;

class RenumberWindow : public QDialog {
    Q_OBJECT
public:
    explicit RenumberWindow(AppContext& ctx, QWidget* parent = nullptr);
    void preview();
    void renumber();
    GridModel& grid() { return m_grid; }
    Toolbar* toolbar() const { return m_toolbar; }

private:
    AppContext& m_ctx;
    QVector<Renumbering> m_plan;
    GridModel m_grid;
    GridView* m_view = nullptr;
    Toolbar* m_toolbar = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace tavrin
