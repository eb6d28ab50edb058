#pragma once
// The grid of every task window: rows of text cells, row 0 being the header row.
// Program writes (setText, setNumber, setBody...) never emit cellEdited; only edits made by the user do.
#include "ReportRows.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Row = QVector<QString>;

    explicit GridModel(QObject* parent = nullptr);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int rows() const { return m_report ? m_report->rowCount() + 1 : int(m_cells.size()); }
    int columns() const { return m_columns; }
    void setRowCount(int n);
    void setColumnCount(int n);

    void setHeader(const QStringList& captions); // sets the column count and row 0
    QString headerText(int c) const { return text(0, c); }

    // Replaces rows 1.. with the given rows in one reset; row 0 stays.
    void setBody(const QVector<Row>& rows);
    // Shows report rows as they are, without copying them: the column titles become row 0, amount and
    // quantity columns are right-aligned, and row colours come with the rows. Any later write to a cell
    // turns the grid back into plain text cells first.
    void setReport(ReportRows rows);
    // The rows shown, while the grid shows a report untouched; null otherwise.
    const ReportRows* report() const { return m_report.get(); }
    // A shown report whose source has `added` more lines ready: `publish` makes the source count them, between
    // the model's begin and end of inserting them, so the view grows in place (the selection, the scroll
    // position and the current cell stay) instead of starting again.
    void growReport(int added, const std::function<void()>& publish);

    // What a text column holds, so the workbook export can write amounts as numbers and codes as text.
    void setColumnKind(int c, ColumnKind kind) { m_columnKinds.insert(c, kind); }
    ColumnKind columnKind(int c) const;
    void appendRow(const Row& cells = {});
    void insertRowAt(int r, const Row& cells = {});
    void removeRowAt(int r);
    void removeRowRange(int first, int count);

    QString text(int r, int c) const;
    Row rowCells(int r) const;
    // A number read from an empty or non-numeric cell is 0.
    double number(int r, int c) const;
    void setText(int r, int c, const QString& text);
    void setNumber(int r, int c, double v);

    void setBackground(int r, int c, const QColor& color);
    QColor background(int r, int c) const;
    void setCellFont(int r, int c, const QFont& font);
    void setColumnAlignment(int c, Qt::Alignment a);

    // Amount columns show a readable number right-aligned with thousands separators ("1,200.5"); the cell
    // keeps the text as typed or loaded, which is what editing, saving and the export see.
    void setAmountColumn(int c, bool on = true);
    bool isAmountColumn(int c) const { return m_amountColumns.contains(c); }
    // An amount column whose cells are read by a stricter reader than a plain number (money in cents) shows
    // them through it instead: what it cannot read stays on screen as typed, so the user sees what a save
    // would refuse.
    using AmountShow = QString (*)(const QString& text);
    void setAmountShow(int c, AmountShow show) { m_amountShow.insert(c, show); }

    // A note shown after a cell's text (e.g. the account name beside its code); display only, never part of
    // the cell's text. Notes move with their rows.
    void setCellNote(int r, int c, const QString& note);
    QString cellNote(int r, int c) const { return m_notes.value(key(r, c)); }
    // What the grid shows in a cell: its text, as an amount column formats it, and its note.
    QString displayText(int r, int c) const;

    // Check-box columns hold "1" (ticked) or "0"/empty (not ticked).
    void setCheckColumn(int c, bool on = true);
    bool isCheckColumn(int c) const { return m_checkColumns.contains(c); }
    bool isChecked(int r, int c) const;
    void setChecked(int r, int c, bool on);

    void setListColumn(int c, const QStringList& items);
    bool isListColumn(int c) const { return m_listColumns.contains(c); }
    QStringList listItems(int c) const { return m_listColumns.value(c); }

    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    void setColumnReadOnly(int c, bool readOnly);

signals:
    // The user changed a cell (typed, picked from a list, ticked a box).
    void cellEdited(int row, int column);

private:
    static qint64 key(int r, int c) { return (qint64(r) << 20) | c; }
    void shiftCellAttributes(int fromRow, int delta);
    // Copies a shown report into text cells, before a write changes them.
    void materialize();

    QVector<Row> m_cells;
    int m_columns = 0;
    bool m_editable = true;
    QSet<int> m_checkColumns;
    QSet<int> m_readOnlyColumns;
    QHash<int, QStringList> m_listColumns;
    QSet<int> m_amountColumns;
    QHash<int, AmountShow> m_amountShow;
    QHash<qint64, QString> m_notes;
    QHash<int, Qt::Alignment> m_alignment;
    QHash<qint64, QColor> m_background;
    QHash<qint64, QFont> m_fonts;
    QHash<int, ColumnKind> m_columnKinds;
    std::unique_ptr<ReportRows> m_report;
};

} // namespace tavrin
