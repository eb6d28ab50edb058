/*
 * Builds an editing window around a MasterGrid: a toolbar, an optional search row and progress
 * bar, a GridView on the grid's model and a right-click menu. Toolbar actions are dispatched by
 * caption through m_commands, and any cell edit still open is committed first. search() fills the
 * grid and widens its text columns to fit. Save, delete, import and export pass the grid to
 * MasterGrid or to the exchange functions and show the resulting Outcomes through ctx.messages. A
 * read-only description disables everything except export. Closing the window offers to save
 * unsaved rows first.
 */
#include "MasterDataWindow.h"
#include "exchange/GridExchange.h"
#include "platform/OnEnter.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// Row height the filler count is based on: the grid offers as many blank rows as fit below the loaded ones.
constexpr int kRowHeight = 24;
} // namespace

MasterDataWindow::MasterDataWindow(AppContext& ctx, MasterGridDescription description, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    const QSize gridSize = ctx.taskGridSize();
    // The description is moved into the MasterGrid below, so its name is copied here first; later
    // reads go through m_grid->description().
    const QString name = description.windowName;
    setupWindow(this, name, name, {799, 500}, Placement::Maximized, true, QColor(Qt::white));

    m_grid = new MasterGrid(ctx.db(), std::move(description), this);
    const MasterGridDescription& desc = m_grid->description();
    // The filler count is the available height divided by 24; for example, 600 px gives 25 blank
    // rows, and a negative height gives 0.
    m_grid->setFillerRows(std::max(0, gridSize.height() / kRowHeight));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("工具条1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The caption becomes the action's text and object name, and is the key runCommand looks up;
    // the tooltip is kept separate.
    const std::pair<const char*, const char*> buttons[] = {
        {"保存", "保存"}, {"删除", "删除"}, {"导入", "寻入excel"}, {"导出", "导出excel"}};
    for (const auto& [caption, tip] : buttons) {
        QAction* a = m_toolbar->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(caption));
        a->setToolTip(QString::fromUtf8(tip));
    }
    // These keys must match the captions above exactly; an action without a matching key does
    // nothing.
    m_commands = {
        {QStringLiteral("保存"), [this] { save(); }},
        {QStringLiteral("删除"), [this] { deleteSelection(); }},
        {QStringLiteral("导入"), [this] { importSheet(); }},
        {QStringLiteral("导出"), [this] { exportSheet(); }},
    };
    connect(m_toolbar, &QToolBar::actionTriggered, this, [this](QAction* a) { runCommand(a->text()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(m_toolbar);

    // The search row is built only when the description names a search edit.
    if (!desc.search.editName.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addWidget(makeLabel(desc.search.label, this, QStringLiteral("透明标签1")));
        m_searchEdit = new QLineEdit(this);
        m_searchEdit->setObjectName(desc.search.editName);
        row->addWidget(m_searchEdit);
        m_searchButton = new QPushButton(QStringLiteral("搜索"), this);
        m_searchButton->setObjectName(desc.search.buttonName);
        m_searchButton->setAutoDefault(false);
        row->addWidget(m_searchButton);
        if (!desc.legend.isEmpty()) {
            row->addSpacing(24);
            row->addWidget(makeLabel(desc.legend, this, QStringLiteral("透明标签4")));
        }
        if (desc.isReadOnly()) {
            row->addSpacing(24);
            row->addWidget(makeLabel(desc.readOnlyNote, this, QStringLiteral("只读透明标签")));
        }
        row->addStretch();
        layout->addLayout(row);
        connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
        // Enter in the edit box moves focus to the button, and onEnter on the button runs the
        // search.
        if (desc.search.enterSearches) {
            connect(m_searchEdit, &QLineEdit::returnPressed, m_searchButton,
                    [this] { m_searchButton->setFocus(); });
            onEnter(m_searchButton, [this] { search(); });
        }
    }
    // The bar exists only when the description asks for it, and it starts hidden.
    if (desc.showProgress) {
        m_progress = new QProgressBar(this);
        m_progress->setObjectName(QStringLiteral("进度条1"));
        m_progress->hide();
        layout->addWidget(m_progress);
    }

    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("高级表格1"));
    m_view->setGridModel(&m_grid->model());
    // The minimum size is capped at 400 by 300, or at the grid size if that is smaller.
    m_view->setMinimumSize(std::min(gridSize.width(), 400), std::min(gridSize.height(), 300));
    // Rows are drawn 22 px high, while the filler count above is based on 24 px.
    m_view->setAllRowHeights(kRowHeight - 2);
    for (int c = 0; c < desc.columns.size(); ++c) {
        if (desc.columns.at(c).width > 0) m_view->setColumnWidth(c, desc.columns.at(c).width);
        // A tick needs little room; narrow flag columns keep the whole chart of accounts on one screen.
        else if (desc.columns.at(c).kind == CellKind::Check)
            m_view->setColumnWidth(c, 56);
        // Amounts stand right-aligned with thousands separators, text on the left.
        if (desc.columns.at(c).kind == CellKind::Number || desc.columns.at(c).kind == CellKind::Money)
            m_grid->model().setAmountColumn(c);
        else
            m_grid->model().setColumnAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }
    layout->addWidget(m_view, 1);

    m_menu = new QMenu(QStringLiteral("文件"), this);
    m_menu->setObjectName(QStringLiteral("文件"));
    QAction* insertAction = m_menu->addAction(QStringLiteral("插入"));
    insertAction->setObjectName(QStringLiteral("插入"));
    QAction* deleteAction = m_menu->addAction(QStringLiteral("删除"));
    deleteAction->setObjectName(QStringLiteral("删除"));
    connect(insertAction, &QAction::triggered, this, [this] { insertRow(); });
    // A read-only grid leaves only 导出 enabled on the toolbar, and disables both menu entries.
    if (desc.isReadOnly()) {
        for (QAction* a : m_toolbar->actions())
            if (a->text() != QStringLiteral("导出")) a->setEnabled(false);
        insertAction->setEnabled(false);
        deleteAction->setEnabled(false);
    }
    connect(deleteAction, &QAction::triggered, this, [this] { deleteSelection(); });
    // The menu opens at the click position, whichever cell was clicked.
    connect(m_view, &GridView::rightClicked, this,
            [this](int, int, const QPoint& pos) { m_menu->popup(pos); });

    m_view->setKeyHandler([this](int key, Qt::KeyboardModifiers) {
        const int row = m_view->currentRow(), column = m_view->currentColumn();
        const bool used = m_grid->handleRowKey(key, row, column);
        // When the grid used the key and a row exists below, the cursor moves to column 1 of the
        // next row.
        if (used && row + 1 < m_grid->model().rows()) m_view->setCurrentCell(row + 1, 1);
        return used;
    });
    // The cell-change callback is connected only when the description supplies one.
    if (m_grid->description().currentCellChanged) {
        connect(m_view, &GridView::currentCellChanged, this, [this](int row, int column) {
            m_grid->description().currentCellChanged(m_grid->model(), row, column);
        });
    }

    // The grid is loaded once on opening, using the search box's initial text.
    search();
}

void MasterDataWindow::runCommand(const QString& caption) {
    const auto it = m_commands.constFind(caption);
    // An unknown caption is ignored.
    if (it == m_commands.constEnd()) return;
    // An export must carry the text still open in a cell editor, as the save does.
    commitPendingEdit();
    it.value()();
}

void MasterDataWindow::showAll(const QVector<Outcome>& outcomes) {
    for (const Outcome& o : outcomes)
        o.showWith(m_ctx.messages);
}

void MasterDataWindow::search() {
    guarded(m_ctx.messages, [&] {
        // fill returns how many rows it loaded; that count sets the progress bar.
        const int loaded = m_grid->fill(m_searchEdit ? m_searchEdit->text() : QString());
        fitTextColumns();
        if (m_progress) {
            // The grid fills in one step; the bar shows the count that was loaded and goes away again.
            m_progress->setRange(0, loaded);
            m_progress->setValue(loaded);
            m_progress->hide();
        }
    });
}

void MasterDataWindow::fitTextColumns() {
    // A name column keeps its designed width but grows to show the longest loaded name in full (up to a
    // limit), so a long account name is not cut off behind an ellipsis.
    constexpr int kWidest = 360;
    const MasterGridDescription& desc = m_grid->description();
    const GridModel& model = m_grid->model();
    const QFontMetrics metrics(m_view->font());
    // Only text columns with a designed width are fitted, starting at column 1.
    for (int c = 1; c < desc.columns.size(); ++c) {
        const MasterColumn& col = desc.columns.at(c);
        if (col.kind != CellKind::Text || col.width <= 0) continue;
        // Never narrower than designed or than the user made it.
        int widest = std::max(col.width, m_view->columnWidth(c));
        // The limit is 360, or the current width if that is larger. For example, a designed width
        // of 120 and a longest name of 420 px plus 16 gives 360; a column already 400 wide stays
        // 400.
        const int limit = std::max(widest, kWidest);
        // Scanning starts at row 1 and stops as soon as the limit is reached.
        for (int r = 1; r < model.rows() && widest < limit; ++r)
            widest = std::max(widest, metrics.horizontalAdvance(model.text(r, c)) + 16);
        m_view->setColumnWidth(c, std::min(widest, limit));
    }
}

void MasterDataWindow::commitPendingEdit() {
    QWidget* focus = QApplication::focusWidget();
    // Acts only when focus is on a widget inside the view other than the view itself, that is, a
    // cell editor.
    if (focus && focus != m_view && m_view->isAncestorOf(focus)) {
        // Leaving the cell commits what is typed in it, so a command sees what the user sees.
        const QModelIndex current = m_view->currentIndex();
        // Clearing the current index and setting it back commits the editor's text while keeping
        // the same cell current.
        m_view->setCurrentIndex(QModelIndex());
        m_view->setCurrentIndex(current);
    }
}

void MasterDataWindow::save() {
    // Also commits here, because reject() calls save() directly without going through runCommand.
    commitPendingEdit();
    guarded(m_ctx.messages, [&] { showAll(m_grid->save()); });
}

void MasterDataWindow::deleteSelection() {
    const auto [first, last] = m_view->selectedRowRange();
    // A range whose first row is below 1 deletes nothing.
    if (first < 1) return;
    if (!m_ctx.messages.question(QStringLiteral("确定要删除?"), QStringLiteral("注意"))) return;
    // Each Outcome returned by deleteRows is shown in turn.
    guarded(m_ctx.messages, [&] { showAll(m_grid->deleteRows(first, last)); });
}

void MasterDataWindow::insertRow() {
    m_grid->insertBlankRow(m_view->currentRow());
}

void MasterDataWindow::importSheet() {
    guarded(m_ctx.messages, [&] {
        const Outcome o = importGrid(m_grid->model(), ImportForm::Marker, m_ctx.fileDialogs);
        // The check cells are normalised and the rows marked as imported whatever the outcome,
        // before the outcome is shown.
        m_grid->normaliseCheckCells();
        m_grid->markImported();
        o.showWith(m_ctx.messages);
    });
}

void MasterDataWindow::exportSheet() {
    const MasterGridDescription& desc = m_grid->description();
    guarded(m_ctx.messages, [&] {
        // The export title and columns come from the description.
        exportGrid(m_grid->model(), desc.exportTitle, desc.exportColumns, m_ctx.saveSeams())
            .showWith(m_ctx.messages);
    });
}

void MasterDataWindow::reject() {
    // Committing first makes text still open in a cell count as unsaved.
    commitPendingEdit();
    // With no unsaved rows, the window closes without asking.
    if (m_grid->hasUnsavedRows()) {
        switch (m_ctx.messages.askSave(QStringLiteral("表格中有未保存的修改，是否保存？"),
                                       QStringLiteral("提示"))) {
        case SaveChoice::Cancel:
            // Cancel keeps the window and its rows open.
            return;
        case SaveChoice::Save:
            save();
            // A refused save keeps the window open with the work, so nothing is lost.
            if (m_grid->hasUnsavedRows()) return;
            break;
        case SaveChoice::Discard:
            // Discard closes the window and drops the unsaved rows.
            break;
        }
    }
    QDialog::reject();
}

} // namespace tavrin
