#pragma once
// The depreciation table (折旧表): one period's table of every asset, computed, saved for the current
// period, exported, and handed to the voucher window as a depreciation voucher. A double-click opens the
// asset's history (折旧表明细).
#include "DepreciationTable.h"
#include "PeriodSheetWindow.h"
#include <QMap>

class QProgressBar;

namespace tavrin {

class DepreciationWindow : public PeriodSheetWindow {
    Q_OBJECT
public:
    explicit DepreciationWindow(AppContext& ctx, QWidget* parent = nullptr);

    const DepreciationSheet& sheet() const { return m_sheet; }

    void search() override;
    void compute();
    void save();
    void buildVoucher();
    // 处置: marks the current row's asset disposed of in this period and proposes its disposal voucher; on
    // an asset disposed of in this period, offers to take the mark back.
    void disposeCurrent();
    void exportSheet();
    void openHistory(int row);

private:
    void refresh();
    void applyEditingRule();
    void amountEdited(int row, int column);

    DepreciationSheet m_sheet;
    // Typed amounts the money parser refused, by grid row: the cell keeps the text, the save names it.
    QMap<int, QString> m_refusedAmounts;
    QProgressBar* m_progress = nullptr;
};

// 折旧表明细: the stored depreciation of one asset, period by period.
class DepreciationHistoryWindow : public QDialog {
    Q_OBJECT
public:
    DepreciationHistoryWindow(AppContext& ctx, const QString& code, const QString& name, QWidget* parent = nullptr);
    GridModel& model() { return m_model; }

private:
    AppContext& m_ctx;
    GridModel m_model;
};

} // namespace tavrin
