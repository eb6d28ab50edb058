#pragma once
// The editing convention shared by every master-data grid (accounts, projects, cash-flow items, opening
// balances, assets, opening assets): the user types, inserts and removes rows freely, and one press of
// 保存 stores what changed, row by row, by the marker in column 0.
//
// Row markers (column 0):
//   "<n>#"  loaded from the table, unchanged (n = 1-based position in the loaded list)
//   "#"     loaded row the user changed            -> update by key
//   "*"     new row (typed into a filler row, inserted, or imported) -> duplicate test, then insert
//   ""      filler row nobody touched               -> skipped
//
// How to declare a new window on it:
//   1. Write a function that returns a MasterGridDescription: the window's name, the table, the columns
//      (column 0 is always the marker column {"序号", "", Text, 35}), the key columns, which columns make a
//      row "empty" and which are required, the in-use tests for delete and the window's message texts.
//      Values from the login context (start year...) go straight into `scope` or `search.condition`.
//   2. Derive a window class from MasterDataWindow that passes that description, so the task registry can
//      construct it as W(AppContext&, QWidget*):
//        class ProjectsWindow : public MasterDataWindow {
//        public:
//            ProjectsWindow(AppContext& ctx, QWidget* parent = nullptr)
//                : MasterDataWindow(ctx, projectsDescription(), parent) {}
//        };
//   3. Only if the window has a rule no field below expresses, fill one of the hooks at the end.
// Every statement is built from the description's fixed names and bound parameters; no cell text ever
// becomes SQL.
#include "platform/GridModel.h"
#include "platform/Outcome.h"
#include "store/Database.h"
#include <QObject>
#include <QSet>
#include <QVector>
#include <functional>

namespace tavrin {

// How a column's cells are read from and written to the table.
enum class CellKind {
    Text,    // stored trimmed
    Check,   // check box; stored 1/0 (imported texts such as "是", "√", "true" read as ticked)
    List,    // drop-down list of `items`; stored trimmed like text
    Number,  // stored as a number; an empty cell stores 0
    Money,   // an amount in yuan and cents, read by the money parser; an empty cell stores 0
    Integer, // stored as a whole number; an empty cell stores 0 (a drop-down list when it has `items`)
    Rate,    // a share from 0 to 1, also typed as "5%"; an empty cell stores 0
    Date,    // shown as the first 10 characters (YYYY-MM-DD); "2008-3-5" is stored as "2008-03-05"
};

struct MasterColumn {
    QString header;
    QString field; // table field; empty for the marker column
    CellKind kind = CellKind::Text;
    int width = 0;              // 0 keeps the grid's default width
    QStringList items = {};     // items of a List column
    bool nullWhenEmpty = false; // an empty cell is stored as NULL instead of '' (codes of 凭证 and 结账)
    // A column shown but never stored (no field): its text is made from the row's other cells after a fill
    // and whenever the user changes the row. Read-only.
    std::function<QString(const GridModel&, int row)> computed = {};
};

// "Is this row still referenced elsewhere": the key is in use when any of `fields` of `table` holds it.
struct InUseTest {
    QString table;
    QStringList fields;
};

// A fixed SQL condition with its bound values (e.g. "结账期间=0", or a date limit from the login context).
struct SqlCondition {
    QString sql;
    Params params = {};
    bool isEmpty() const { return sql.isEmpty(); }
};

// A row a save or a delete hands to a description's `writeRows`.
struct MasterRowWrite {
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    int row = 0;             // the grid row, for messages
    QStringList key;         // the key cells: trimmed for a new row, as loaded for a stored one
    QVector<QVariant> values = {}; // per column, what the grid would store (none for a delete)
};

struct MasterGridDescription {
    QString windowName; // objectName and caption of the window ("科目")
    QString table;      // table the rows are stored in
    QVector<MasterColumn> columns;
    QVector<int> keyColumns{1}; // cells that identify a stored row
    SqlCondition scope;         // rows of `table` this window shows and touches; empty: all rows
    // Extra fields written with every new row (e.g. {"结账期间", 0}).
    QVector<QPair<QString, QVariant>> fixedValues = {};

    // Search box; an empty editName means the window has none and always shows every row.
    struct Search {
        QString label;               // text of 透明标签1
        QString editName;            // objectName of the search box
        QString buttonName;          // objectName of the 搜索 button
        QStringList fields;          // fields matched by "contains the text"
        bool enterSearches = true;   // Enter in the box moves to the button, Enter on the button searches
        SqlCondition condition = {}; // a fixed extra condition for text searches (overrides `fields` when
                                     // set; it takes one bound "%text%" value per "?" it contains)
    } search;
    QString orderBy;           // e.g. "科目编码"; empty: the order the rows were entered in
    bool showProgress = false; // the window has a 进度条1 that runs while the grid fills
    QString legend;            // a line of help beside the search row (透明标签4), e.g. what codes mean

    // Save.
    QVector<int> emptyColumns;    // a row whose cells here are all empty is dropped before saving
    QVector<int> requiredColumns; // each must be non-empty after trimming, or nothing is stored
    QVector<int> updateColumns;   // columns written by the update of a changed loaded row
    // Columns written instead when the changed row's key is in use (see `inUse`); empty: always
    // updateColumns.
    QVector<int> updateColumnsInUse = {};
    bool duplicateByFilledKeys = false; // duplicate test matches only the key cells that are filled in
    bool stopAtDuplicate = true;        // false: report the duplicate and go on with the next row
    // The duplicate test looks at the whole table, not only at `scope`: the window shows a part of a table
    // whose key is unique over all of it (opening assets among all assets).
    bool duplicatesAcrossTable = false;
    bool refillAfterChange = false;     // fill the grid again after save and delete (markers start afresh)
    QString incompleteText = QStringLiteral("未添全保存失败");
    QString duplicateText;
    QString saveDoneText = QStringLiteral("操作完毕,请重新查询");

    // Delete.
    QVector<InUseTest> inUse; // tested against the first key column
    QString inUseText;
    QString deleteDoneText = QStringLiteral("操作完毕,请重新查询");

    // When set, the rows are only shown (a closed year's): saving, deleting and importing say this text and
    // nothing can be typed.
    QString readOnlyText;
    QString readOnlyNote; // the short form, shown beside the search row

    // Exchange.
    QString exportTitle;
    int exportColumns = -1; // -1: every column

    // Hooks for rules that the fields above do not cover; all optional.
    // Checked with the completeness test for every row that will be stored; a refusal stores nothing.
    std::function<Outcome(const GridModel&, int row)> validateRow = {};
    // Checked once with every row that will be stored (after the per-row checks), for tests that read the
    // database once for all rows (e.g. codes that must exist elsewhere); a refusal stores nothing.
    std::function<Outcome(const GridModel&, const QVector<int>& rows)> validateRows = {};
    // Checked for each kept row, in order, just before it is stored; a refusal stops the save there.
    std::function<Outcome(const GridModel&, int row)> checkRow = {};
    // Called for each loaded row after a fill (e.g. to colour a cell).
    std::function<void(GridModel&, int row)> decorateRow = {};
    // Called after a save that stored every row; what it returns is told after the save's own message
    // (e.g. a warning about the stored figures).
    std::function<QVector<Outcome>()> afterSave = {};
    // The writer of a table another layer owns and checks (the opening rows): when set, a save hands it every
    // row to store, in grid order, once the grid's own checks have passed, and a delete the rows to delete;
    // the writer checks and writes them in its own transaction (the duplicate test and `checkRow` are then its
    // business). A refusal is told as it stands; whatever the writer stored before it stays stored.
    std::function<Outcome(const QVector<MasterRowWrite>&)> writeRows = {};
    // Called when the grid's current cell changes (e.g. to clear an invalid code in the row).
    std::function<void(GridModel&, int row, int column)> currentCellChanged = {};

    int columnOf(const QString& field) const;
    bool isReadOnly() const { return !readOnlyText.isEmpty(); }
};

// How a check-box cell's text reads as a tick: "1", "是", "√", "true", "y" (any case) and other non-zero
// numbers are ticked; "0", "否", "false", "n", empty and anything unrecognised are not.
bool checkBoxValue(const QString& text);

// Loads, stores and deletes the rows of one master-data grid. Owns the grid model; the window only shows
// it. Every operation returns what to tell the user; none opens a message box.
class MasterGrid : public QObject {
    Q_OBJECT
public:
    MasterGrid(Database& db, MasterGridDescription description, QObject* parent = nullptr);

    GridModel& model() { return m_model; }
    const MasterGridDescription& description() const { return m_desc; }

    // Rows the grid keeps below the loaded ones, so there is room to type (the grid's height / 24).
    void setFillerRows(int n) { m_fillerRows = n; }
    // Cuts the grid to its header and loads the rows matching the search text (all rows when empty), in one
    // model reset. Returns the number of rows loaded.
    int fill(const QString& searchText = QString());
    const QString& lastSearch() const { return m_lastSearch; }

    // Stores the changed and new rows. The outcomes are shown in order.
    QVector<Outcome> save();
    // Deletes the stored rows behind grid rows first..last, stopping at the first one still in use. New rows
    // in the range were never stored: they leave the grid and nothing else is touched.
    QVector<Outcome> deleteRows(int first, int last);

    // Whether the grid holds rows typed, changed or imported since the last fill or complete save.
    bool hasUnsavedRows() const;
    // Rows came in by an import; they count as unsaved work.
    void markImported() { m_unsaved = true; }

    // The marker rule for a cell the user changed.
    void markEdited(int row);
    // Row keys: returns true when the key was used up (the grid should not handle it as well).
    bool handleRowKey(int key, int currentRow, int currentColumn);
    void insertBlankRow(int beforeRow);
    // After an import: check-box cells hold what the save will store ("1"/"0").
    void normaliseCheckCells();

private:
    QStringList keyOf(int row) const;
    bool rowIsBlank(int row) const;
    QString searchSql(const QString& text, Params& params) const;
    QString scopeAnd() const;
    QString keyCondition(const QStringList& key, Params& params, bool filledOnly) const;
    QVariant storedValue(int row, int column, bool trim = true) const;
    QString loadedText(const QVariant& v, CellKind kind) const;
    QSet<QString> keysInUse(const QStringList& keys) const;
    // The save's writing step with the grid's own statements; false when it stopped at a refusal.
    bool storeRows(QVector<Outcome>& out);
    // The same step through the description's writer.
    bool handRowsToWriter(QVector<Outcome>& out);
    void deleteStored(const QVector<MasterRowWrite>& rows);
    Outcome checkNumbers(int row) const;
    void computeCells(int row);

    Database& m_db;
    MasterGridDescription m_desc;
    GridModel m_model;
    int m_fillerRows = 0;
    QString m_lastSearch;
    // The key each model row was loaded with (empty for new and filler rows), kept in step with the model,
    // so a save can tell when the user retyped the key of a stored row.
    QVector<QStringList> m_loadedKeys;
    bool m_unsaved = false;
};

} // namespace tavrin
