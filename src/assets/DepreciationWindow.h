#pragma once
// The depreciation table (折旧表): one period's table of every asset, computed, saved for the current
// period, exported, and handed to the voucher window as a depreciation voucher. A double-click opens the
// asset's history (折旧表明细).
#include "DepreciationTable.h"
#include "platform/GridView.h"
#include "shell/AppContext.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavrin {

class Toolbar;

class DepreciationWindow : public QDialog {
    Q_OBJECT
public:
    explicit DepreciationWindow(AppContext& ctx, QWidget* parent = nullptr);

    GridModel& model() { return m_model; }
    GridView* view() const { return m_view; }
    const DepreciationSheet& sheet() const { return m_sheet; }
    Toolbar* toolbar() const { return m_toolbar; }

    void search();
    void compute();
    void save();
    void buildVoucher();
    // 处置: marks the current row's asset disposed of in this period and proposes its disposal voucher; on
    // an asset disposed of in this period, offers to take the mark back.
    void disposeCurrent();
    void exportSheet();
    void openHistory(int row);
    void reject() override;

private:
    int selectedPeriod() const;
    void refresh();
    void applyEditingRule();
    void periodChanged();
    void amountEdited(int row, int column);
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext& m_ctx;
    DepreciationSheet m_sheet;
    GridModel m_model;
    GridView* m_view = nullptr;
    Toolbar* m_toolbar = nullptr;
    QComboBox* m_period = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    QProgressBar* m_progress = nullptr;
    int m_shownPeriod = 0;
    bool m_dirty = false; // amounts computed or typed since the last search or save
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
