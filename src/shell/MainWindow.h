#pragma once
#include "AppContext.h"
#include "TaskRegistry.h"
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <memory>

namespace tavrin {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppContext& context, const TaskRegistry& tasks, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Reads the company name, year and current period and shows them; run at start, after a month is
    // closed or reopened and after the company name changed.
    void startUp();
    // Reads the current period again (another machine may have closed a month) and shows it.
    void followPeriod();
    // Runs the menu item or button of that caption, as a click on it would.
    void trigger(const QString& caption);
    QAction* action(const QString& caption) const;

    void backup();
    void openManual();
    // Runs the engine's check over the open set's file and reports what it found.
    void checkDatabase();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QAction* addItem(QMenu* menu, const QString& caption);

    AppContext& m_ctx;
    const TaskRegistry& m_tasks;
    QMap<QString, QAction*> m_actions;
    QAction* m_move = nullptr;
    QLabel* m_company;
    QLabel* m_year;
    QLabel* m_period;
    QLabel* m_userName;
    QLabel* m_userRight;
    QLabel* m_userNumber;
    QProgressBar* m_progress;
    std::unique_ptr<BarProgress> m_barProgress;
};

} // namespace tavrin
