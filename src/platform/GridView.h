#pragma once
// Shows a GridModel: row 0 becomes the horizontal header and is hidden as a row, so model row r is the
// grid's row r everywhere. Key presses (also inside a cell editor) go first to the window's key handler.
#include "GridModel.h"
#include <QTableView>
#include <functional>
#include <utility>

namespace tavrin {

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    void setGridModel(GridModel* model);
    GridModel* gridModel() const { return m_model; }

    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int r, int c);
    // First and last selected row; the current row when nothing is selected; (-1, -1) with no current row.
    std::pair<int, int> selectedRowRange() const;
    int verticalScrollPosition() const;

    void setColumnWidths(const QVector<int>& widths);
    void setAllRowHeights(int h);

    // Return true to consume the key (the default handling then does not run). Called for keys pressed
    // on the grid and inside an open cell editor.
    using KeyHandler = std::function<bool(int key, Qt::KeyboardModifiers mods)>;
    void setKeyHandler(KeyHandler h) { m_keyHandler = std::move(h); }
    bool handleKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // A key pressed in an open cell editor; true when it was used (the editor then never sees it).
    bool editorKey(QWidget* editor, QKeyEvent* event);

signals:
    void currentCellChanged(int row, int column);
    void cellDoubleClicked(int row, int column);
    void rightClicked(int row, int column, const QPoint& globalPos);
    void keyReleased(int key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void hideHeaderRow();

    GridModel* m_model = nullptr;
    KeyHandler m_keyHandler;
};

} // namespace tavrin
