#pragma once
// 数据构成: what makes one figure of a computed statement, one row per term of its formula (the account or
// cash-flow item, its amount, added or taken away), and the figure itself. Double-click or Enter on an
// account opens its detail ledger for the figure's months, through the application's ledger hook.
#include "StatementEngine.h"
#include "platform/GridView.h"
#include "shell/AppContext.h"
#include <QDialog>

namespace tavrin {

namespace PartColumn {
enum : int { Code, Name, Amount, Sign, Counted, Count };
}

// The parts as report rows, closed by the figure they make (合计).
ReportRows figurePartRows(const QVector<Statements::FigurePart>& parts);

class FigurePartsWindow : public QDialog {
    Q_OBJECT
public:
    // `caption` names the figure (statement, month, line and column); from..to are the months of the
    // ledger a part opens.
    FigurePartsWindow(AppContext& ctx, const QString& caption, QVector<Statements::FigurePart> parts, int fromPeriod,
                      int toPeriod, QWidget* parent = nullptr);
    GridView* view() const { return m_view; }
    // Opens the ledger of the part on that report row (accounts only).
    void openPart(int reportRow);

private:
    AppContext& m_ctx;
    QVector<Statements::FigurePart> m_parts;
    int m_from, m_to;
    GridModel* m_model;
    GridView* m_view;
};

} // namespace tavrin
