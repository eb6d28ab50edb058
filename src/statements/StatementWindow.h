#pragma once
// The windows 资产负债表, 利润表 and 现金流量表: the stored layout in 高级表格2, the month in 期间组合框, and
// the toolbar 工具条1 ("导入", "导出", "保存", "计算"). After "计算" the grid shows the computed statement and
// "保存" stays off for the rest of the window's life, so computed amounts never replace the formulas.
#include "StatementEngine.h"
#include "platform/GridView.h"
#include "shell/AppContext.h"
#include <QDialog>

class QComboBox;

namespace tavrin {

class Toolbar;

class StatementWindow : public QDialog {
    Q_OBJECT
public:
    StatementWindow(AppContext& ctx, Statements::Kind kind, QWidget* parent = nullptr);

    void compute();
    void save();
    void importSheet();
    void exportSheet();
    // 打印: the computed statement (computed first when it is not yet) in the print preview.
    void printSheet();
    // The parts of a computed figure (layout line, grid column) in 数据构成; nothing before 计算 or for a
    // cell without a formula.
    void openFigure(int line, int column);
    // Runs a toolbar command by its caption, as a click would.
    void runCommand(const QString& caption);

    GridModel& grid() { return *m_model; }
    GridView* view() const { return m_view; }
    QComboBox* periodBox() const { return m_period; }
    Toolbar* toolbar() const { return m_toolbar; }

private:
    Statements::Layout loadLayout();
    void fitTextColumns();
    Statements::Layout layoutFromGrid() const;

    AppContext& m_ctx;
    Statements::Kind m_kind;
    // What the shown figures were computed from: the layout and the month (0 before 计算).
    Statements::Layout m_computedLayout;
    int m_computedMonth = 0;
    Toolbar* m_toolbar;
    QComboBox* m_period;
    GridModel* m_model;
    GridView* m_view;
    GridModel* m_workingModel;
    GridView* m_working;
};

class BalanceSheetWindow : public StatementWindow {
    Q_OBJECT
public:
    BalanceSheetWindow(AppContext& ctx, QWidget* parent = nullptr)
        : StatementWindow(ctx, Statements::Kind::BalanceSheet, parent) {}
};

class IncomeStatementWindow : public StatementWindow {
    Q_OBJECT
public:
    IncomeStatementWindow(AppContext& ctx, QWidget* parent = nullptr)
        : StatementWindow(ctx, Statements::Kind::IncomeStatement, parent) {}
};

class CashFlowStatementWindow : public StatementWindow {
    Q_OBJECT
public:
    CashFlowStatementWindow(AppContext& ctx, QWidget* parent = nullptr)
        : StatementWindow(ctx, Statements::Kind::CashFlow, parent) {}
};

} // namespace tavrin
