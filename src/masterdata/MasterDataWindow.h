#pragma once
// The one window of every master-data grid: toolbar 工具条1 ("保存", "删除", "导入", "导出"), an optional
// search row, the grid 高级表格1 with its context menu 文件 ("插入", "删除") and row keys. What differs
// between the windows lives in their MasterGridDescription (see MasterGrid.h for how to declare one).
#include "MasterGrid.h"
#include "platform/GridView.h"
#include "shell/AppContext.h"
#include <QDialog>
#include <QMap>
#include <functional>

class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;

namespace tavrin {

class MasterDataWindow : public QDialog {
    Q_OBJECT
public:
    MasterDataWindow(AppContext& ctx, MasterGridDescription description, QWidget* parent = nullptr);

    MasterGrid& grid() { return *m_grid; }
    GridView* view() const { return m_view; }

    // The toolbar, dispatched on the caption in one place.
    void runCommand(const QString& caption);
    void search();
    void save();
    void deleteSelection();
    void importSheet();
    void exportSheet();
    void insertRow();

    // × and Esc: with rows typed, changed or imported and not yet saved, asks 保存 / 不保存 / 取消 first.
    void reject() override;

protected:
    AppContext& m_ctx;

private:
    void showAll(const QVector<Outcome>& outcomes);
    void fitTextColumns();
    void commitPendingEdit();

    MasterGrid* m_grid;
    GridView* m_view;
    QToolBar* m_toolbar;
    QMenu* m_menu;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QMap<QString, std::function<void()>> m_commands;
};

} // namespace tavrin
