#pragma once
// The monthly workload (工作量) of the assets depreciated by workload: typed for the period, saved only for
// the current one.
#include "WorkloadSheet.h"
#include "platform/GridView.h"
#include "shell/AppContext.h"
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavrin {

class Toolbar;

class WorkloadWindow : public QDialog {
    Q_OBJECT
public:
    explicit WorkloadWindow(AppContext& ctx, QWidget* parent = nullptr);

    GridModel& model() { return m_model; }
    GridView* view() const { return m_view; }
    const WorkloadSheet& sheet() const { return m_sheet; }
    Toolbar* toolbar() const { return m_toolbar; }

    void search();
    void save();
    void exportSheet();
    void reject() override;

private:
    int selectedPeriod() const;
    void periodChanged();
    void workloadEdited(int row, int column);
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext& m_ctx;
    WorkloadSheet m_sheet;
    GridModel m_model;
    GridView* m_view = nullptr;
    Toolbar* m_toolbar = nullptr;
    QComboBox* m_period = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    int m_shownPeriod = 0;
    bool m_dirty = false;
};

} // namespace tavrin
