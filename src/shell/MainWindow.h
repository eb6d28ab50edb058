#pragma once
#include "AppContext.h"
#include "MonthDesk.h"
#include "TaskRegistry.h"
#include <QGroupBox>
#include <QPushButton>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QHash>
#include <QVector>
#include <memory>

namespace tavrin {

// The main window's menus with their access keys (Alt+key opens a menu, the key alone picks an item in it).
// The manual lists the same table; a test holds the two together.
struct MenuItemDef {
    QString caption;
    QChar key;
};
struct MenuDef {
    QString caption;
    QChar key;
    QVector<MenuItemDef> items;
};
const QVector<MenuDef>& menuDefinitions();
// The buttons on the main window's page, by caption, with their access keys.
const QVector<MenuItemDef>& buttonDefinitions();
// "批量记账" with key P → "批量记账(&P)"; a trailing "…" stays last, as desktop menus write it.
QString withAccessKey(const QString& caption, QChar key);
// Stands in the table for the item that moves the set (its caption depends on where the set is).
inline const QString kMoveItem = QStringLiteral("移动账套");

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
    // Reads the month again and shows it; run after every command and task window.
    void refreshDesk();
    const MonthDesk& desk() const { return m_desk; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QAction* addItem(QMenu* menu, const QString& caption, QChar key);
    void buildDesk(QWidget* central);
    QPushButton* deskLink(QWidget* parent, const QString& name, const QString& caption);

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
    // The month's desk: links that open the task or run the command of their caption.
    MonthDesk m_desk;
    QHash<QObject*, QString> m_deskCaptions;
    QGroupBox* m_work = nullptr;
    QGroupBox* m_figures = nullptr;
    QPushButton *m_entered = nullptr, *m_notPosted = nullptr, *m_notAudited = nullptr, *m_depreciation = nullptr,
                *m_profit = nullptr, *m_close = nullptr;
    QLabel* m_checks = nullptr;
    QLabel *m_cash = nullptr, *m_receivable = nullptr, *m_payable = nullptr, *m_monthProfit = nullptr;
    std::unique_ptr<BarProgress> m_barProgress;
};

} // namespace tavrin
