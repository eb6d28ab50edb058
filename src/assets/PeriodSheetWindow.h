#pragma once
// The frame shared by the windows that show one period's sheet of the assets (折旧表, 工作量): the toolbar
// 工具条1, the period list "第 n 期" from the start period to the current one (the current one picked), the
// search box and its 搜索 button, the grid 高级表格1, and the rule that typed, unsaved figures are not lost
// without a question when the period changes or the window closes. In a closed year the window only shows.
// A window derived from it adds its commands, fills the grid in search() and sets `m_dirty` when the user
// types into it.
#include "platform/GridView.h"
#include "shell/AppContext.h"
#include <QDialog>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

class Toolbar;

class PeriodSheetWindow : public QDialog {
    Q_OBJECT
public:
    // The object names and texts that differ between the windows.
    struct Names {
        QString window;          // objectName and caption
        QSize designedSize;
        QString periodBox;       // the period list
        QString searchEdit;      // the search box
        QString searchButton;    // its 搜索 button
        QString periodLabels[2]; // objectNames of "第" and "期"
        QString searchLabel;     // objectName of "资产编码或名称"
        QString figures;         // what the user types, for the questions ("本月折旧", "工作量")
    };

    GridModel& model() { return m_model; }
    GridView* view() const { return m_view; }
    Toolbar* toolbar() const { return m_toolbar; }

    // Fills the grid for the selected period and the search text; typed figures are dropped.
    virtual void search() = 0;
    // × and Esc: with typed figures not saved, asks first.
    void reject() override;

protected:
    PeriodSheetWindow(AppContext& ctx, const Names& names, QWidget* parent);
    // Lays out the search row and the grid below the toolbar, whose commands must be added by then; in a
    // closed year the commands named are disabled and the window says it only shows.
    void finishLayout(const QStringList& changingCommands, QWidget* aboveGrid = nullptr);

    int selectedPeriod() const;
    bool yearClosed() const;

    AppContext& m_ctx;
    GridModel m_model;
    GridView* m_view = nullptr;
    Toolbar* m_toolbar = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    int m_shownPeriod = 0; // the period the grid shows
    bool m_dirty = false;  // figures computed or typed since the last search or save

private:
    void periodChanged();

    Names m_names;
    QVBoxLayout* m_layout = nullptr;
    QComboBox* m_period = nullptr;
    QPushButton* m_searchButton = nullptr;
};

} // namespace tavrin
