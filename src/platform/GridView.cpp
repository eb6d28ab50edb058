#include "GridView.h"
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

namespace tavrin {

namespace {
// Text editors for ordinary cells, a drop-down list for list columns; every editor reports its keys to the
// view first so that F3, Enter and the arrows behave the same while a cell is being edited.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(GridView* view) : QStyledItemDelegate(view), m_view(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        GridModel* model = m_view->gridModel();
        QWidget* editor = nullptr;
        if (model && model->isListColumn(index.column())) {
            auto* box = new QComboBox(parent);
            // The empty first item sets a cell back to nothing (a 凭证显示 no longer wanted, say).
            box->addItem(QString());
            box->addItems(model->listItems(index.column()));
            editor = box;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // A text that is not one of the items (an imported cell) stays offered, so opening and leaving the
            // cell does not wipe it; the save names it if it is invalid.
            const QString current = index.data(Qt::EditRole).toString();
            int at = box->findText(current);
            if (at < 0) {
                box->addItem(current);
                at = box->count() - 1;
            }
            box->setCurrentIndex(at);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    // The delegate sees an editor's keys before the view does (its filter is installed last), so F3, Enter
    // and the arrows reach the window's key handler here, before the delegate's own Enter handling queues a
    // second commit of an editor that is already gone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            if (auto* w = qobject_cast<QWidget*>(watched))
                if (m_view->editorKey(w, static_cast<QKeyEvent*>(event))) return true;
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    GridView* m_view;
};
} // namespace

GridView::GridView(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setContextMenuPolicy(Qt::NoContextMenu);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    setObjectName(QStringLiteral("高级表格1"));
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { emit cellDoubleClicked(i.row(), i.column()); });
}

void GridView::setGridModel(GridModel* model) {
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &GridView::hideHeaderRow);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridView::hideHeaderRow);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                if (cur.isValid()) emit currentCellChanged(cur.row(), cur.column());
            });
    hideHeaderRow();
}

void GridView::hideHeaderRow() {
    if (m_model && m_model->rows() > 0 && !isRowHidden(0)) setRowHidden(0, true);
}

int GridView::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
int GridView::currentColumn() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

void GridView::setCurrentCell(int r, int c) {
    if (!m_model) return;
    const QModelIndex i = m_model->index(r, c);
    if (i.isValid()) setCurrentIndex(i);
}

std::pair<int, int> GridView::selectedRowRange() const {
    int first = -1, last = -1;
    if (selectionModel()) {
        for (const QModelIndex& i : selectionModel()->selectedIndexes()) {
            if (first < 0 || i.row() < first) first = i.row();
            if (i.row() > last) last = i.row();
        }
    }
    if (first < 0) first = last = currentRow();
    return {first, last};
}

int GridView::verticalScrollPosition() const { return rowAt(0); }

void GridView::setColumnWidths(const QVector<int>& widths) {
    for (int c = 0; c < widths.size(); ++c) setColumnWidth(c, widths.at(c));
}

void GridView::setAllRowHeights(int h) { verticalHeader()->setDefaultSectionSize(h); }

bool GridView::handleKey(int key, Qt::KeyboardModifiers mods) { return m_keyHandler && m_keyHandler(key, mods); }

void GridView::keyPressEvent(QKeyEvent* e) {
    if (handleKey(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void GridView::keyReleaseEvent(QKeyEvent* e) {
    emit keyReleased(e->key());
    QTableView::keyReleaseEvent(e);
}

void GridView::mousePressEvent(QMouseEvent* e) {
    QTableView::mousePressEvent(e);
    if (e->button() == Qt::RightButton) {
        const QModelIndex i = indexAt(e->pos());
        emit rightClicked(i.isValid() ? i.row() : -1, i.isValid() ? i.column() : -1, e->globalPosition().toPoint());
    }
}

bool GridView::editorKey(QWidget* w, QKeyEvent* ke) {
    if (!m_keyHandler) return false;
    const int k = ke->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_F3 && k != Qt::Key_Up && k != Qt::Key_Down &&
        k != Qt::Key_Backtab)
        return false;
    // Commit the typed text first, so the handler sees what the user sees in the cell.
    const QPointer<QWidget> editor(w);
    commitData(w);
    if (!editor) return true;
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_F3) {
        // Closed before the handler runs: F3 opens a modal lookup, during which an editor left open loses
        // its focus and is destroyed; closing it again afterwards used freed memory. Enter commits and
        // closes the cell in any case.
        closeEditor(w, QAbstractItemDelegate::NoHint);
        handleKey(k, ke->modifiers());
        return true;
    }
    if (!handleKey(k, ke->modifiers())) return false;
    if (editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void GridView::inputMethodEvent(QInputMethodEvent* e) {
    // Text committed by an input method on a cell that is not being edited opens the editor with that
    // text, as a typed letter does (the view would open the editor and drop the text).
    if (state() != EditingState && !e->commitString().isEmpty() && currentIndex().isValid() &&
        (model()->flags(currentIndex()) & Qt::ItemIsEditable) && edit(currentIndex(), AnyKeyPressed, nullptr)) {
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!line || line->parentWidget() != viewport())
            for (QLineEdit* c : viewport()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
                if (!c->isHidden()) line = c;
        if (line && line->parentWidget() == viewport()) {
            line->insert(e->commitString());
            e->accept();
            return;
        }
    }
    QTableView::inputMethodEvent(e);
}

} // namespace tavrin
