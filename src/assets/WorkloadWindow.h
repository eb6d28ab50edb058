#pragma once
// The monthly workload (工作量) of the assets depreciated by workload: typed for the period, saved only for
// the current one.
#include "PeriodSheetWindow.h"
#include "WorkloadSheet.h"

namespace tavrin {

class WorkloadWindow : public PeriodSheetWindow {
    Q_OBJECT
public:
    explicit WorkloadWindow(AppContext& ctx, QWidget* parent = nullptr);

    const WorkloadSheet& sheet() const { return m_sheet; }

    void search() override;
    void save();
    void exportSheet();

private:
    void workloadEdited(int row, int column);

    WorkloadSheet m_sheet;
};

} // namespace tavrin
