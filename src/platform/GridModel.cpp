/*
 * A table model whose row 0 holds the column captions, also served as the horizontal header, with
 * the body from row 1 on. The body is either text in m_cells or, after setReport, a ReportRows
 * read through m_report on demand. Methods that change cells or structure (setText, setRowCount,
 * insertRowAt and others) call materialize first, which copies the report into m_cells and drops
 * it. Background, font and note attributes live in hashes keyed by row and column and are shifted
 * when rows are inserted or removed. Every cell stores text; amount, check and list columns only
 * change how it is shown and edited.
 */
#include "GridModel.h"
#include "Amount.h"

namespace tavrin {

// The header row exists from the start, so the table never has fewer than one row.
GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) { m_cells.resize(1); }

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows(); }
int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // In check columns, body rows show no text, only the box from CheckStateRole; the header
        // row keeps its caption.
        if (isCheckColumn(c) && r > 0) return {};
        return displayText(r, c);
    case Qt::EditRole:
        return text(r, c);
    case Qt::CheckStateRole:
        if (isCheckColumn(c) && r > 0) return isChecked(r, c) ? Qt::Checked : Qt::Unchecked;
        return {};
    // A cell's own colour wins over its report row's colour. Report rows are read at r-1 because
    // row 0 is the header.
    case Qt::BackgroundRole: {
        auto it = m_background.constFind(key(r, c));
        if (it != m_background.constEnd()) return *it;
        if (m_report && r > 0) {
            const QColor rowColor = m_report->background(r - 1);
            if (rowColor.isValid()) return rowColor;
        }
        return {};
    }
    case Qt::FontRole: {
        auto it = m_fonts.constFind(key(r, c));
        if (it != m_fonts.constEnd()) return *it;
        return {};
    }
    // An explicitly set column alignment comes first, then right alignment for amount columns,
    // then left.
    case Qt::TextAlignmentRole: {
        auto it = m_alignment.constFind(c);
        if (it != m_alignment.constEnd()) return int(*it);
        if (isAmountColumn(c)) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    const int r = index.row(), c = index.column();
    // Check cells store "1" or "0". An unchanged value returns true without cellEdited, so
    // listeners hear only real edits.
    if (role == Qt::CheckStateRole && isCheckColumn(c)) {
        const bool on = value.toInt() == Qt::Checked;
        if (on == isChecked(r, c)) return true;
        setChecked(r, c, on);
        emit cellEdited(r, c);
        return true;
    }
    if (role == Qt::EditRole) {
        const QString t = value.toString();
        if (t == text(r, c)) return true;
        setText(r, c, t);
        emit cellEdited(r, c);
        return true;
    }
    return false;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns) return text(0, section);
    // The vertical header shows the model row number itself, so the header row counts as 0.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int c = index.column();
    // Row 0 and read-only columns are never editable; check columns get a checkbox instead of an
    // editor.
    if (m_editable && !m_readOnlyColumns.contains(c) && index.row() > 0) {
        if (isCheckColumn(c))
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

ColumnKind GridModel::columnKind(int c) const {
    // While a report is set, its columns decide the kind; afterwards m_columnKinds does, which
    // materialize fills from the report.
    if (m_report && c >= 0 && c < m_report->columnCount()) return m_report->columns().at(c).kind;
    return m_columnKinds.value(c, ColumnKind::Text);
}

// Replaces the body with the report in one reset. The captions go to row 0; amount and quantity
// columns are right-aligned, and any other column loses its explicit alignment.
void GridModel::setReport(ReportRows rows) {
    beginResetModel();
    const int columns = rows.columnCount();
    m_cells.resize(1);
    m_cells[0] = Row(columns);
    for (int c = 0; c < columns; ++c) {
        const ReportColumn& col = rows.columns().at(c);
        m_cells[0][c] = col.title;
        if (col.kind == ColumnKind::Amount || col.kind == ColumnKind::Quantity)
            m_alignment.insert(c, Qt::AlignRight | Qt::AlignVCenter);
        else
            m_alignment.remove(c);
    }
    m_columns = columns;
    m_background.clear();
    m_fonts.clear();
    m_report = std::make_unique<ReportRows>(std::move(rows));
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, m_columns - 1));
}

// The caller's publish adds the rows to the report between begin and end, so views learn about
// rows appended at the bottom. Without a report, or with nothing added, publish runs alone.
void GridModel::growReport(int added, const std::function<void()>& publish) {
    if (!m_report || added <= 0) return publish();
    beginInsertRows(QModelIndex(), rows(), rows() + added - 1);
    publish();
    endInsertRows();
}

// Each report row r becomes m_cells row r+1, and its row colour becomes per-cell backgrounds. No
// model signal is sent, because what views see does not change. Afterwards text reads only
// m_cells.
void GridModel::materialize() {
    if (!m_report) return;
    for (int c = 0; c < m_report->columnCount(); ++c) m_columnKinds.insert(c, m_report->columns().at(c).kind);
    m_cells.reserve(m_report->rowCount() + 1);
    for (int r = 0; r < m_report->rowCount(); ++r) {
        Row row(m_columns);
        for (int c = 0; c < m_columns; ++c) row[c] = m_report->text(r, c);
        const QColor color = m_report->background(r);
        if (color.isValid())
            for (int c = 0; c < m_columns; ++c) m_background.insert(key(r + 1, c), color);
        m_cells.append(std::move(row));
    }
    m_report.reset();
}

void GridModel::setRowCount(int n) {
    materialize();
    // At least one row always remains, so the header row survives; new rows come in blank at the
    // current column width.
    n = std::max(n, 1);
    if (n == rows()) return;
    if (n > rows()) {
        beginInsertRows({}, rows(), n - 1);
        m_cells.resize(n, Row(m_columns));
        endInsertRows();
    } else {
        beginRemoveRows({}, n, rows() - 1);
        m_cells.resize(n);
        endRemoveRows();
    }
}

void GridModel::setColumnCount(int n) {
    materialize();
    n = std::max(n, 0);
    if (n == m_columns) return;
    if (n > m_columns) {
        beginInsertColumns({}, m_columns, n - 1);
        m_columns = n;
        // Every row, the header included, is resized so each stays m_columns long.
        for (Row& row : m_cells) row.resize(n);
        endInsertColumns();
    } else {
        beginRemoveColumns({}, n, m_columns - 1);
        m_columns = n;
        for (Row& row : m_cells) row.resize(n);
        endRemoveColumns();
    }
}

void GridModel::setHeader(const QStringList& captions) {
    setColumnCount(int(captions.size()));
    for (int c = 0; c < captions.size(); ++c) m_cells[0][c] = captions.at(c);
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    if (m_columns > 0) emit dataChanged(index(0, 0), index(0, m_columns - 1));
}

// Keeps the captions in row 0, drops any report, pads or cuts each row to m_columns, and clears
// all per-cell attributes.
void GridModel::setBody(const QVector<Row>& body) {
    beginResetModel();
    m_report.reset();
    m_cells.resize(1);
    m_cells.reserve(body.size() + 1);
    for (const Row& r : body) {
        Row row = r;
        row.resize(m_columns);
        m_cells.append(std::move(row));
    }
    m_background.clear();
    m_fonts.clear();
    m_notes.clear();
    endResetModel();
}

void GridModel::appendRow(const Row& cells) { insertRowAt(rows(), cells); }

void GridModel::insertRowAt(int r, const Row& cells) {
    materialize();
    // The clamp keeps insertion below the header: r=0 inserts at 1, and any r past the end
    // appends.
    r = std::clamp(r, 1, rows());
    beginInsertRows({}, r, r);
    Row row = cells;
    row.resize(m_columns);
    m_cells.insert(r, row);
    // Attributes of the rows from r down move one row lower, so they stay with their cells.
    shiftCellAttributes(r, 1);
    endInsertRows();
}

void GridModel::removeRowAt(int r) { removeRowRange(r, 1); }

void GridModel::removeRowRange(int first, int count) {
    // The header row and starts past the end are ignored. count is cut to the rows left: with 5
    // rows, first=3 and count=10 removes rows 3 and 4.
    if (first < 1 || count <= 0 || first >= rows()) return;
    materialize();
    count = std::min(count, rows() - first);
    beginRemoveRows({}, first, first + count - 1);
    m_cells.remove(first, count);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < m_columns; ++c) {
            m_background.remove(key(first + i, c));
            m_fonts.remove(key(first + i, c));
            m_notes.remove(key(first + i, c));
        }
    }
    // The removed rows' attributes were erased first, so the shift only moves the rows below up
    // into the gap.
    shiftCellAttributes(first + count, -count);
    endRemoveRows();
}

// Keys are decoded as row above bit 20 and column in the low 20 bits. Each map is rebuilt into a
// new one, because moving keys in place could overwrite entries not yet moved. Example: inserting
// at row 2 moves an attribute at (3,1) to (4,1), while one at (1,1) stays.
void GridModel::shiftCellAttributes(int fromRow, int delta) {
    if (m_background.isEmpty() && m_fonts.isEmpty() && m_notes.isEmpty()) return;
    auto shift = [&](auto& map) {
        std::remove_reference_t<decltype(map)> moved;
        for (auto it = map.begin(); it != map.end(); ++it) {
            const int r = int(it.key() >> 20), c = int(it.key() & 0xFFFFF);
            moved.insert(r >= fromRow ? key(r + delta, c) : it.key(), it.value());
        }
        map.swap(moved);
    };
    shift(m_background);
    shift(m_fonts);
    shift(m_notes);
}

// Out-of-range cells read as empty text, so callers may read past the edges.
QString GridModel::text(int r, int c) const {
    if (r < 0 || r >= rows() || c < 0 || c >= m_columns) return {};
    if (m_report && r > 0) return m_report->text(r - 1, c);
    return m_cells.at(r).at(c);
}

GridModel::Row GridModel::rowCells(int r) const {
    if (r < 0 || r >= rows()) return Row(m_columns);
    if (m_report && r > 0) {
        Row row(m_columns);
        for (int c = 0; c < m_columns; ++c) row[c] = m_report->text(r - 1, c);
        return row;
    }
    return m_cells.at(r);
}

// Empty or unreadable text reads as 0.
double GridModel::number(int r, int c) const { return parseAmountText(text(r, c)); }

void GridModel::setText(int r, int c, const QString& t) {
    // A row past the end grows the table to reach it; a bad column is ignored. Edits to row 0 also
    // refresh the header.
    if (r < 0 || c < 0 || c >= m_columns) return;
    materialize();
    if (r >= rows()) setRowCount(r + 1);
    m_cells[r][c] = t;
    const QModelIndex i = index(r, c);
    emit dataChanged(i, i);
    if (r == 0) emit headerDataChanged(Qt::Horizontal, c, c);
}

// Stored through numberText, so 12.5 is kept as "12.5" with no exponent.
void GridModel::setNumber(int r, int c, double v) { setText(r, c, numberText(v)); }

void GridModel::setBackground(int r, int c, const QColor& color) {
    materialize();
    // An invalid colour removes the cell's own colour.
    if (color.isValid())
        m_background.insert(key(r, c), color);
    else
        m_background.remove(key(r, c));
    const QModelIndex i = index(r, c);
    emit dataChanged(i, i, {Qt::BackgroundRole});
}

QColor GridModel::background(int r, int c) const { return m_background.value(key(r, c)); }

void GridModel::setCellFont(int r, int c, const QFont& font) {
    m_fonts.insert(key(r, c), font);
    const QModelIndex i = index(r, c);
    emit dataChanged(i, i, {Qt::FontRole});
}

void GridModel::setColumnAlignment(int c, Qt::Alignment a) { m_alignment.insert(c, a); }

void GridModel::setAmountColumn(int c, bool on) {
    if (on) {
        m_amountColumns.insert(c);
        // The column's own alignment, if any was set, would otherwise win over the amounts' right edge.
        m_alignment.remove(c);
    } else {
        m_amountColumns.remove(c);
    }
}

void GridModel::setCellNote(int r, int c, const QString& note) {
    // Removing an absent note, or setting the same note again, emits nothing.
    if (note.isEmpty()) {
        if (m_notes.remove(key(r, c)) == 0) return;
    } else {
        if (m_notes.value(key(r, c)) == note) return;
        m_notes.insert(key(r, c), note);
    }
    const QModelIndex i = index(r, c);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

// Only the shown text changes; EditRole still gives the stored text. Amounts go through the
// column's AmountShow when it has one, otherwise through amountText, so "1200000.50" shows as
// "1,200,000.5". A note follows after two spaces.
QString GridModel::displayText(int r, int c) const {
    QString t = text(r, c);
    if (r > 0 && isAmountColumn(c) && !t.trimmed().isEmpty()) {
        if (const AmountShow show = m_amountShow.value(c)) {
            t = show(t);
        } else {
            bool ok = false;
            const double v = parseAmountText(t, &ok);
            // An unreadable amount is shown as typed, so the user sees what the save will refuse.
            if (ok) t = amountText(v);
        }
    }
    const QString note = r > 0 ? m_notes.value(key(r, c)) : QString();
    if (!note.isEmpty()) t += QStringLiteral("  ") + note;
    return t;
}

void GridModel::setCheckColumn(int c, bool on) {
    if (on)
        m_checkColumns.insert(c);
    else
        m_checkColumns.remove(c);
}

bool GridModel::isChecked(int r, int c) const {
    const QString t = text(r, c).trimmed();
    // Any non-blank text other than "0" counts as checked, so "1" and "2" both do.
    return !t.isEmpty() && t != QLatin1String("0");
}

void GridModel::setChecked(int r, int c, bool on) { setText(r, c, on ? QStringLiteral("1") : QStringLiteral("0")); }

void GridModel::setListColumn(int c, const QStringList& items) {
    // An empty list removes the column from the list columns.
    if (items.isEmpty())
        m_listColumns.remove(c);
    else
        m_listColumns.insert(c, items);
}

void GridModel::setEditable(bool on) { m_editable = on; }

void GridModel::setColumnReadOnly(int c, bool readOnly) {
    if (readOnly)
        m_readOnlyColumns.insert(c);
    else
        m_readOnlyColumns.remove(c);
}

} // namespace tavrin
