#pragma once
// The 结账 window: only a progress bar. It closes the current month as soon as it is shown, then closes
// itself. The menu commands 结账 and 取消结账 live beside it.
#include "ledger/MonthClosing.h"
#include "shell/AppContext.h"
#include <QDialog>

class QProgressBar;

namespace tavrin {

class ClosingWindow : public QDialog {
    Q_OBJECT
public:
    // With `prepared` (a closing whose month was read and found closable) the window writes it; without,
    // it closes the current period from the start.
    ClosingWindow(AppContext& ctx, QWidget* parent = nullptr, Closing::MonthClose* prepared = nullptr);

    // Runs the closing once (later calls do nothing) and closes the window.
    void run();
    bool hasRun() const { return m_ran; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    AppContext& m_ctx;
    Closing::MonthClose* m_prepared;
    QProgressBar* m_bar = nullptr;
    bool m_ran = false;
};

// Menu 结账: checks the right and the month, opens the 结账 window, then refreshes the main window.
void closeCurrentMonth(AppContext& ctx, QWidget* parent);
// Menu 取消结账: reopens the last closed month and refreshes the main window.
void reopenLastMonth(AppContext& ctx, QWidget* parent);

} // namespace tavrin
