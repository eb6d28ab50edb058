/*
 * Loads one master-data table into a GridModel, tracks which rows the user added or changed, and
 * writes them back or deletes them. fill builds a select from the description and gives each
 * loaded row a marker ending in '#'. It also records each row's key in m_loadedKeys; the model's
 * insert, remove and reset signals keep that list aligned with the grid rows, where row 0 holds
 * the headers. A cell edit turns the row's marker into '*' or '#' and recomputes its computed
 * columns. save drops unfilled rows and checks every row to store before writing, then hands the
 * rows to the description's writer or inserts and updates them itself in one transaction.
 * deleteRows maps the selected rows to their loaded keys, refuses keys that other tables still
 * reference, and then removes rows from the grid or refills it.
 */
#include "MasterGrid.h"
#include "ledger/Money.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include "platform/NumberCell.h"
#include "store/Dialect.h"
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace tavrin {

namespace {

const QString kSystemTitle = QStringLiteral("系统消息");
const QString kErrorTitle = QStringLiteral("错误");

// One statement prepared once and run for many rows (a save of thousands of imported rows prepares each
// distinct statement text only once).
class PreparedStatements {
public:
    // The database must outlive this object. storeRows and deleteStored each create one for a
    // single pass.
    explicit PreparedStatements(Database& db) : m_db(db) {}
    QSqlQuery& run(const QString& sql, const Params& params) {
        // Statements are keyed by their exact text, so an update with a different set of columns
        // or key conditions gets its own prepared statement.
        auto it = m_queries.find(sql);
        if (it == m_queries.end()) {
            QSqlQuery q(m_db.connection());
            q.setForwardOnly(true);
            if (!q.prepare(sql)) throw m_db.failure(q.lastError());
            it = m_queries.insert(sql, q);
        }
        QSqlQuery& q = it.value();
        // Values bind by position and are bound again on every run, so the parameter list must
        // match the statement's '?' count in order.
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params.at(i));
        if (!q.exec()) throw m_db.failure(q.lastError());
        return q;
    }

private:
    Database& m_db;
    QHash<QString, QSqlQuery> m_queries;
};

// A new row ("*") or a loaded row the user changed ("#"): the rows a save stores.
bool isToStore(const QString& marker) {
    // An unchanged loaded row carries its number before the '#' (for example '3#'), and a filler
    // row has an empty marker, so neither is stored.
    return marker == QLatin1String("*") || marker == QLatin1String("#");
}

// An empty list counts as all empty.
bool allEmpty(const QStringList& key) {
    for (const QString& k : key)
        if (!k.isEmpty()) return false;
    return true;
}

} // namespace

// Returns -1 when no column is bound to the field. Columns with an empty field, such as the
// marker, match only an empty name.
int MasterGridDescription::columnOf(const QString& field) const {
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).field == field) return c;
    return -1;
}

static NumberRule numberRule(CellKind kind) {
    // Integer maps to Whole and Rate to Rate. Every other kind, including Number and Money, maps
    // to Decimal.
    return kind == CellKind::Integer ? NumberRule::Whole : kind == CellKind::Rate ? NumberRule::Rate : NumberRule::Decimal;
}

bool checkBoxValue(const QString& text) {
    // The text is trimmed and lower-cased, so ' Yes ' ticks; an empty cell is unticked.
    const QString t = text.trimmed().toLower();
    if (t.isEmpty()) return false;
    static const QSet<QString> ticked = {QStringLiteral("是"),  QStringLiteral("√"),    QStringLiteral("✓"),
                                         QStringLiteral("✔"),   QStringLiteral("true"), QStringLiteral("y"),
                                         QStringLiteral("yes"), QStringLiteral("t"),    QStringLiteral("x"),
                                         QStringLiteral("对"),  QStringLiteral("有")};
    if (ticked.contains(t)) return true;
    bool ok = false;
    // Any other text ticks only as a non-zero number: '1' and '0.5' tick, while '0' and 'no' do
    // not.
    const double v = t.toDouble(&ok);
    return ok && isNonZero(v);
}

MasterGrid::MasterGrid(Database& db, MasterGridDescription description, QObject* parent)
    : QObject(parent), m_db(db), m_desc(std::move(description)) {
    QStringList headers;
    for (const MasterColumn& col : m_desc.columns)
        headers << col.header;
    m_model.setHeader(headers);
    for (int c = 0; c < m_desc.columns.size(); ++c) {
        const MasterColumn& col = m_desc.columns.at(c);
        if (col.kind == CellKind::Check) m_model.setCheckColumn(c);
        // Exports write amounts as numbers and codes ("01") as text.
        if (col.kind == CellKind::Number || col.kind == CellKind::Money) m_model.setColumnKind(c, ColumnKind::Amount);
        if (col.kind == CellKind::Money) m_model.setAmountShow(c, &shownAmount);
        // A field name ending in 编码 marks a code column. This runs after the amount kind is set,
        // so it wins for a number column whose field ends that way.
        if (col.field.endsWith(QStringLiteral("编码"))) m_model.setColumnKind(c, ColumnKind::Code);
        // A column with items gets a list even when its kind is not List.
        if (col.kind == CellKind::List || !col.items.isEmpty()) m_model.setListColumn(c, col.items);
    }
    // The marker column is never typed in. Computed columns are written only by computeCells.
    m_model.setColumnReadOnly(0, true);
    for (int c = 1; c < m_desc.columns.size(); ++c)
        if (m_desc.columns.at(c).computed) m_model.setColumnReadOnly(c, true);
    // m_loadedKeys keeps one entry per model row, the header row included. The three connections
    // below keep that count through inserts, removals and resets, and an inserted row gets an
    // empty key.
    m_loadedKeys.resize(m_model.rows());
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                m_loadedKeys.insert(first, last - first + 1, QStringList());
            });
    connect(
        &m_model, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex&, int first, int last) { m_loadedKeys.remove(first, last - first + 1); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_loadedKeys.clear();
        m_loadedKeys.resize(m_model.rows());
    });
    // The edited column is ignored: any edit marks its row and recomputes all computed columns of
    // that row.
    connect(&m_model, &GridModel::cellEdited, this, [this](int row, int) {
        markEdited(row);
        computeCells(row);
    });
}

void MasterGrid::computeCells(int row) {
    // The loop starts at 1 so the marker is never computed. Columns are filled left to right, so a
    // computed column already sees the new values of earlier computed columns in its row.
    for (int c = 1; c < m_desc.columns.size(); ++c)
        if (const auto& compute = m_desc.columns.at(c).computed) m_model.setText(row, c, compute(m_model, row));
}

// The key is the cell text as shown, untrimmed. Only save trims the keys of new rows.
QStringList MasterGrid::keyOf(int row) const {
    QStringList key;
    for (int c : m_desc.keyColumns)
        key << m_model.text(row, c);
    return key;
}

QString MasterGrid::scopeAnd() const {
    // The parentheses keep an 'or' inside the scope from escaping the leading 'and'. Callers
    // append the scope's parameters after the key's own.
    return m_desc.scope.isEmpty() ? QString()
                                  : QStringLiteral(" and (") + m_desc.scope.sql + QLatin1Char(')');
}

QString MasterGrid::searchSql(const QString& text, Params& params) const {
    // The select lists exactly the columns that have a field, in column order, and fill reads the
    // values back in that same order.
    QStringList fields;
    for (const MasterColumn& col : m_desc.columns)
        if (!col.field.isEmpty()) fields << col.field;
    QString sql =
        QStringLiteral("select ") + fields.join(QLatin1Char(',')) + QStringLiteral(" from ") + m_desc.table;
    QStringList where;
    if (!m_desc.scope.isEmpty()) {
        where << QLatin1Char('(') + m_desc.scope.sql + QLatin1Char(')');
        // Scope parameters come first because the scope is the first condition in the where
        // clause.
        params += m_desc.scope.params;
    }
    if (!text.isEmpty()) {
        const QString pattern = Dialect::containsPattern(text);
        if (!m_desc.search.condition.isEmpty()) {
            where << QLatin1Char('(') + m_desc.search.condition.sql + QLatin1Char(')');
            params += m_desc.search.condition.params;
            // Every placeholder beyond the condition's own parameters gets the search pattern. A
            // condition with three '?' and one parameter gets that parameter and then two copies
            // of the pattern, so its own '?' must come before those meant for the text.
            const int placeholders = int(m_desc.search.condition.sql.count(QLatin1Char('?'))) -
                                     int(m_desc.search.condition.params.size());
            for (int i = 0; i < placeholders; ++i)
                params << pattern;
        } else if (!m_desc.search.fields.isEmpty()) {
            // Without a custom condition, each search field gets a contains test, the tests are
            // joined with 'or', and each adds one pattern.
            QStringList likes;
            for (const QString& f : m_desc.search.fields) {
                likes << m_db.dialect().containsCondition(f);
                params << pattern;
            }
            where << QLatin1Char('(') + likes.join(QStringLiteral(" or ")) + QLatin1Char(')');
        }
    }
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    // Without an order of its own a table shows its rows as they were entered: a server returns them in
    // no stable order (an updated row moves), so the order is always named.
    sql += QStringLiteral(" order by ") + (m_desc.orderBy.isEmpty() ? m_db.dialect().rowOrder() : m_desc.orderBy);
    return sql;
}

// A NULL number, money or integer value stays an empty cell rather than becoming 0.
QString MasterGrid::loadedText(const QVariant& v, CellKind kind) const {
    switch (kind) {
    case CellKind::Check: {
        // Stored flags are numbers; only a text written by some other program needs the word test.
        const bool ticked = v.typeId() == QMetaType::QString ? checkBoxValue(v.toString()) : v.toInt() != 0;
        return ticked ? QStringLiteral("1") : QStringLiteral("0");
    }
    case CellKind::Number:
    case CellKind::Rate:
        return v.isNull() ? QString() : numberText(v.toDouble());
    case CellKind::Money:
        // Money goes from its stored form through Money and back, so the grid shows the value as
        // Money normalises it.
        return v.isNull() ? QString() : numberText(Money::fromStored(v.toDouble()).toStored());
    case CellKind::Integer:
        return v.isNull() ? QString() : QString::number(v.toLongLong());
    case CellKind::Date:
        // Only the first ten characters are kept, which drops anything after a ten-character
        // year-month-day.
        return v.toString().left(10);
    case CellKind::Text:
    case CellKind::List:
        break;
    }
    return v.toString();
}

// The whole body is replaced, so unsaved edits are lost. The search text is kept for the refills
// after a save or delete, and the number of stored rows loaded is returned.
int MasterGrid::fill(const QString& searchText) {
    m_lastSearch = searchText;
    Params params;
    const QString sql = searchSql(searchText, params);
    QVector<GridModel::Row> body;
    QVector<QStringList> keys;
    const int columns = int(m_desc.columns.size());
    m_db.forEach(sql, params, [&](const QSqlQuery& q) {
        GridModel::Row row(columns);
        // Loaded rows are numbered from 1 in query order with a trailing '#', so the third row
        // reads '3#'.
        row[0] = QString::number(body.size() + 1) + QLatin1Char('#');
        int field = 0;
        for (int c = 1; c < columns; ++c) {
            const MasterColumn& col = m_desc.columns.at(c);
            if (col.field.isEmpty()) continue;
            // field moves forward only on columns that have a field, which matches the select list
            // built by searchSql.
            row[c] = loadedText(q.value(field++), col.kind);
        }
        QStringList key;
        for (int c : m_desc.keyColumns)
            key << row.at(c);
        keys.append(key);
        body.append(std::move(row));
        return true;
    });
    const int loaded = int(body.size());
    // An editable grid is padded with blank rows up to m_fillerRows. If that were 30 and 12 rows
    // loaded, 18 blank rows would follow; when more rows load than that, none are added.
    const int filler = m_desc.isReadOnly() ? 0 : m_fillerRows - loaded;
    if (filler > 0) body.resize(loaded + filler, GridModel::Row(columns));
    m_model.setBody(body);
    m_model.setEditable(!m_desc.isReadOnly());
    m_unsaved = false;
    // Keys go to indexes 1 to loaded, after the body is set, because row 0 is the header row.
    for (int i = 0; i < loaded; ++i)
        m_loadedKeys[i + 1] = keys.at(i);
    for (int r = 1; r <= loaded; ++r)
        computeCells(r);
    // decorateRow runs only on loaded rows, after their computed cells are filled.
    if (m_desc.decorateRow)
        for (int r = 1; r <= loaded; ++r)
            m_desc.decorateRow(m_model, r);
    return loaded;
}

bool MasterGrid::hasUnsavedRows() const {
    // The flag is a quick exit. A row counts as unsaved only while its marker is still '*' or '#'.
    if (!m_unsaved) return false;
    for (int r = 1; r < m_model.rows(); ++r) {
        const QString marker = m_model.text(r, 0);
        if (isToStore(marker)) return true;
    }
    return false;
}

void MasterGrid::markEdited(int row) {
    // Row 0 is the header row and is never marked.
    if (row < 1) return;
    m_unsaved = true;
    const QString marker = m_model.text(row, 0);
    // A loaded row ('3#' or '#') becomes '#', and anything else, such as a filler or inserted row,
    // becomes '*'. So a stored row never loses its '#', and a new row never gains one.
    m_model.setText(row, 0, marker.endsWith(QLatin1Char('#')) ? QStringLiteral("#") : QStringLiteral("*"));
}

// Returns true only when it handles the key itself (Enter at the end of the last row). false lets
// the view carry out its normal move.
bool MasterGrid::handleRowKey(int key, int currentRow, int currentColumn) {
    const int lastRow = m_model.rows() - 1;
    // The last column the user types in: a computed column after it only shows.
    int lastColumn = m_model.columns() - 1;
    // In the accounts grid, for example, the last column 11 is computed, so lastColumn becomes 10.
    while (lastColumn > 1 && m_desc.columns.at(lastColumn).computed)
        --lastColumn;
    if (currentRow < 1 || m_desc.isReadOnly()) return false;
    if (currentRow == lastRow) {
        // Enter at the end of the row (or on a computed column after it) starts the next row.
        if (currentColumn >= lastColumn && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            m_model.appendRow();
            return true;
        }
        // Down on the last row adds a row but returns false, so the view still moves down into it.
        if (currentColumn < lastColumn && key == Qt::Key_Down) m_model.appendRow();
        return false;
    }
    // Moving up away from the end gives back a blank row added by mistake. A last row without a code but
    // with a name (or anything else) typed in it stays: the user is still filling it in.
    if (key == Qt::Key_Up && lastRow > 1 && m_model.text(lastRow, m_desc.keyColumns.value(0, 1)).isEmpty() &&
        rowIsBlank(lastRow))
        m_model.removeRowAt(lastRow);
    return false;
}

bool MasterGrid::rowIsBlank(int row) const {
    // Computed columns are skipped because they derive from the others. A check cell counts only
    // when ticked, so '0' is blank.
    for (int c = 1; c < m_desc.columns.size(); ++c) {
        if (m_desc.columns.at(c).computed) continue;
        const QString text = m_model.text(row, c);
        if (m_desc.columns.at(c).kind == CellKind::Check ? checkBoxValue(text) : !text.isEmpty())
            return false;
    }
    return true;
}

void MasterGrid::insertBlankRow(int beforeRow) {
    if (m_desc.isReadOnly()) return;
    // An out-of-range position, including 0 and the row count, appends at the end.
    if (beforeRow < 1 || beforeRow >= m_model.rows())
        m_model.appendRow();
    else
        m_model.insertRowAt(beforeRow);
}

// Every check cell becomes '1' or '0', the same form that loadedText produces.
void MasterGrid::normaliseCheckCells() {
    for (int c = 0; c < m_desc.columns.size(); ++c) {
        if (m_desc.columns.at(c).kind != CellKind::Check) continue;
        for (int r = 1; r < m_model.rows(); ++r)
            m_model.setText(r, c,
                            checkBoxValue(m_model.text(r, c)) ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Returns the first unreadable number in the row, scanning left to right. Text, date, list and
// check columns are not looked at here.
Outcome MasterGrid::checkNumbers(int row) const {
    for (int c = 1; c < m_desc.columns.size(); ++c) {
        const CellKind kind = m_desc.columns.at(c).kind;
        if (kind == CellKind::Money) {
            const QString typed = m_model.text(row, c).trimmed();
            const ParsedMoney amount = parseMoney(typed);
            if (!amount.ok())
                return Outcome::refusal(amountRefusalText(row, m_desc.columns.at(c).header, typed, amount),
                                        kSystemTitle, Messages::Icon::Warning);
            continue;
        }
        if (kind != CellKind::Number && kind != CellKind::Integer && kind != CellKind::Rate) continue;
        const NumberCell cell = NumberCell::read(m_model.text(row, c), numberRule(kind));
        if (!cell.ok)
            // The window's own column name: an import replaces the header row with the sheet's first row.
            return Outcome::refusal(cell.refusalText(row, m_desc.columns.at(c).header), kSystemTitle,
                                    Messages::Icon::Warning);
    }
    return Outcome::success();
}

// Converts one cell into the value bound in an insert or update. Text and list cells fall through
// to the end, where an empty text becomes a NULL string only for columns with nullWhenEmpty.
QVariant MasterGrid::storedValue(int row, int column, bool trim) const {
    const MasterColumn& col = m_desc.columns.at(column);
    const QString raw = m_model.text(row, column);
    const QString t = trim ? raw.trimmed() : raw;
    switch (col.kind) {
    case CellKind::Check:
        return checkBoxValue(t) ? 1 : 0;
    case CellKind::Money:
        // checkNumbers refused every amount the parser could not read before anything was stored.
        return parseMoney(t).value.toStored();
    case CellKind::Number:
    case CellKind::Integer:
    case CellKind::Rate: {
        // checkNumbers refused every cell this could not read before anything was stored.
        const double v = NumberCell::read(t, numberRule(col.kind)).value;
        // Integer cells are stored truncated to an int; the other number kinds keep the double.
        return col.kind == CellKind::Integer ? QVariant(truncateToInt(v)) : QVariant(v);
    }
    case CellKind::Date: {
        // Stored dates compare as text, so a month or day typed with one digit gets its leading zero.
        const QDate date = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
        if (date.isValid()) return date.toString(Qt::ISODate);
        break;
    }
    case CellKind::Text:
    case CellKind::List:
        break;
    }
    if (t.isEmpty() && col.nullWhenEmpty) return QVariant(QMetaType(QMetaType::QString));
    return t;
}

// An empty key cell matches a stored NULL as well as an empty text, so a row without an asset code
// addresses exactly the stored rows without one.
QString MasterGrid::keyCondition(const QStringList& key, Params& params, bool filledOnly) const {
    // Key parameters are appended in key-column order. filledOnly drops the empty parts entirely,
    // and if no part is left the condition is '1=1', which matches every row in scope.
    QStringList parts;
    for (int i = 0; i < m_desc.keyColumns.size(); ++i) {
        const QString& field = m_desc.columns.at(m_desc.keyColumns.at(i)).field;
        const QString value = key.value(i);
        if (value.isEmpty()) {
            if (!filledOnly) parts << QStringLiteral("(%1 is null or %1='')").arg(field);
            continue;
        }
        parts << field + QStringLiteral("=?");
        params << value;
    }
    if (parts.isEmpty()) parts << QStringLiteral("1=1");
    return parts.join(QStringLiteral(" and ")) + scopeAnd();
}

// Returns those keys that appear in any in-use field. The comparison uses the text the query
// returns.
QSet<QString> MasterGrid::keysInUse(const QStringList& keys) const {
    QSet<QString> used;
    if (m_desc.inUse.isEmpty() || keys.isEmpty()) return used;
    // Keys go in batches of 400, so 1000 keys run as 400, 400 and 200. Each field's select binds
    // the whole batch; the projects window has four such selects, so a full batch binds 1600
    // parameters.
    constexpr int kChunk = 400;
    for (int start = 0; start < keys.size(); start += kChunk) {
        const QStringList chunk = keys.mid(start, kChunk);
        const QString marks = QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','));
        QStringList selects;
        Params params;
        for (const InUseTest& test : m_desc.inUse) {
            for (const QString& field : test.fields) {
                selects << QStringLiteral("select %1 from %2 where %1 in (%3)").arg(field, test.table, marks);
                for (const QString& k : chunk)
                    params << k;
            }
        }
        // union also merges the same code found in several tables.
        m_db.forEach(selects.join(QStringLiteral(" union ")), params, [&](const QSqlQuery& q) {
            used.insert(q.value(0).toString());
            return true;
        });
    }
    return used;
}

// Returns the outcomes in the order they are to be shown. A refusal before storing means nothing
// was written, though the unfilled rows have already been removed from the grid.
QVector<Outcome> MasterGrid::save() {
    if (m_desc.isReadOnly()) return {Outcome::refusal(m_desc.readOnlyText, Title::System, Messages::Icon::Warning)};
    QVector<Outcome> out;
    // 1. Drop the rows nobody filled in (filler rows among them). Blanks count as content here.
    for (int r = m_model.rows() - 1; r >= 1; --r) {
        bool empty = true;
        for (int c : m_desc.emptyColumns)
            if (!m_model.text(r, c).isEmpty()) empty = false;
        if (empty) m_model.removeRowAt(r);
    }
    // 2. Every row that will be stored must be complete, and a stored row keeps its key; otherwise
    //    nothing at all is stored.
    auto toStore = [this](int r) { return isToStore(m_model.text(r, 0)); };
    // The checks stop at the first failing row, in this order: required cells, numbers,
    // validateRow, then an unchanged key.
    for (int r = 1; r < m_model.rows(); ++r) {
        if (!toStore(r)) continue;
        for (int c : m_desc.requiredColumns) {
            if (m_model.text(r, c).trimmed().isEmpty()) {
                out << Outcome::refusal(m_desc.incompleteText, kSystemTitle, Messages::Icon::Warning);
                return out;
            }
        }
        if (const Outcome o = checkNumbers(r); !o.ok) {
            out << o;
            return out;
        }
        if (m_desc.validateRow) {
            const Outcome o = m_desc.validateRow(m_model, r);
            if (!o.ok) {
                out << o;
                return out;
            }
        }
        // Updates address a record by the row's current key. Requiring it to equal the loaded key
        // stops a stored row's update from landing on another record.
        if (m_model.text(r, 0) == QLatin1String("#") && keyOf(r) != m_loadedKeys.value(r)) {
            out << Outcome::refusal(
                QStringLiteral("第%1行：已保存记录的编码不能修改，保存失败。请改回原编码，新编码请在空行添加")
                    .arg(r),
                kSystemTitle, Messages::Icon::Warning);
            return out;
        }
    }

    // validateRows sees every row to store at once, for rules that span rows.
    if (m_desc.validateRows) {
        QVector<int> rows;
        for (int r = 1; r < m_model.rows(); ++r)
            if (toStore(r)) rows << r;
        const Outcome o = m_desc.validateRows(m_model, rows);
        if (!o.ok) {
            out << o;
            return out;
        }
    }

    // Both paths add their own refusal to out before returning false.
    if (!(m_desc.writeRows ? handRowsToWriter(out) : storeRows(out))) return out;
    m_unsaved = false;
    out << Outcome::success(m_desc.saveDoneText, kSystemTitle);
    // The refill comes after the success outcome and discards the markers of the rows just stored.
    if (m_desc.refillAfterChange) fill(m_lastSearch);
    if (m_desc.afterSave) out += m_desc.afterSave();
    return out;
}

// values holds one entry per column, the marker included, with an invalid QVariant for columns
// without a field, so a writer can index it by column.
bool MasterGrid::handRowsToWriter(QVector<Outcome>& out) {
    QVector<MasterRowWrite> rows;
    for (int r = 1; r < m_model.rows(); ++r) {
        const QString marker = m_model.text(r, 0);
        if (!isToStore(marker)) continue;
        const bool added = marker == QLatin1String("*");
        MasterRowWrite w{added ? MasterRowWrite::Kind::Insert : MasterRowWrite::Kind::Update, r, keyOf(r), {}};
        // Only new rows get trimmed keys. An update keeps the key as shown, which step 2 required
        // to equal the loaded key.
        if (added)
            for (QString& k : w.key)
                k = k.trimmed();
        for (int c = 0; c < m_desc.columns.size(); ++c)
            w.values << (m_desc.columns.at(c).field.isEmpty() ? QVariant() : storedValue(r, c));
        rows << w;
    }
    const Outcome written = m_desc.writeRows(rows);
    if (!written.ok) out << written;
    return written.ok;
}

bool MasterGrid::storeRows(QVector<Outcome>& out) {
    // 3. What is stored already, read once: the keys (for the duplicate test) and the keys in use (for
    //    the reduced update).
    QVector<QStringList> storedKeys;
    QSet<QString> storedSingle;
    // With a single key column the stored keys go into a set; otherwise each new key is compared
    // with the whole list.
    const bool singleKey = m_desc.keyColumns.size() == 1;
    {
        QStringList fields;
        for (int c : m_desc.keyColumns)
            fields << m_desc.columns.at(c).field;
        QString sql = QStringLiteral("select ") + fields.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                      m_desc.table;
        // duplicatesAcrossTable reads the keys of the whole table, so a code used outside this
        // scope also counts as a duplicate.
        const bool scoped = !m_desc.scope.isEmpty() && !m_desc.duplicatesAcrossTable;
        if (scoped) sql += QStringLiteral(" where ") + m_desc.scope.sql;
        m_db.forEach(sql, scoped ? m_desc.scope.params : Params(), [&](const QSqlQuery& q) {
            if (singleKey) {
                storedSingle.insert(q.value(0).toString());
            } else {
                QStringList k;
                for (int i = 0; i < fields.size(); ++i)
                    k << q.value(i).toString();
                storedKeys.append(k);
            }
            return true;
        });
    }
    // Keys are compared exactly by default. With duplicateByFilledKeys an empty part is a
    // wildcard: a single empty code is a duplicate as soon as any key is stored, and a new
    // ('1001', '') matches a stored ('1001', 'A1').
    auto isDuplicate = [&](const QStringList& key) {
        if (singleKey && !m_desc.duplicateByFilledKeys) return storedSingle.contains(key.value(0));
        if (singleKey)
            return key.value(0).isEmpty() ? !storedSingle.isEmpty() : storedSingle.contains(key.value(0));
        for (const QStringList& s : storedKeys) {
            bool same = true;
            for (int i = 0; i < key.size() && same; ++i) {
                if (m_desc.duplicateByFilledKeys && key.at(i).isEmpty()) continue;
                same = key.at(i) == s.value(i);
            }
            if (same) return true;
        }
        return false;
    };
    // New keys join the stored ones, so when two new rows in one save share a key, the second is
    // refused as a duplicate.
    auto remember = [&](const QStringList& key) {
        if (singleKey)
            storedSingle.insert(key.value(0));
        else
            storedKeys.append(key);
    };
    QSet<QString> inUse;
    // Stored keys are looked up only when a reduced column list exists, and the test uses the
    // first key column.
    if (!m_desc.updateColumnsInUse.isEmpty()) {
        QStringList changed;
        for (int r = 1; r < m_model.rows(); ++r)
            if (m_model.text(r, 0) == QLatin1String("#")) changed << keyOf(r).value(0);
        inUse = keysInUse(changed);
    }

    // 4. Store row by row. Rows before a refusal stay stored, as the user was told; a database error
    //    undoes the whole save.
    QStringList insertFields;
    QVector<int> insertColumns;
    for (int c = 1; c < m_desc.columns.size(); ++c) {
        if (m_desc.columns.at(c).field.isEmpty()) continue;
        insertFields << m_desc.columns.at(c).field;
        insertColumns << c;
    }
    // The insert names every column that has a field, in column order, then the fixed fields.
    for (const auto& fixed : m_desc.fixedValues)
        insertFields << fixed.first;
    const QString insertSql =
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(m_desc.table, insertFields.join(QLatin1Char(',')),
                 QStringList(insertFields.size(), QStringLiteral("?")).join(QLatin1Char(',')));

    PreparedStatements statements(m_db);
    Transaction tx(m_db);
    for (int r = 1; r < m_model.rows(); ++r) {
        const QString marker = m_model.text(r, 0);
        if (!isToStore(marker)) continue;
        // A checkRow refusal commits the rows already written and stops. The later rows keep their
        // markers, still unsaved.
        if (m_desc.checkRow) {
            const Outcome o = m_desc.checkRow(m_model, r);
            if (!o.ok) {
                tx.commit();
                out << o;
                return false;
            }
        }
        if (marker == QLatin1String("*")) {
            QStringList key;
            for (int c : m_desc.keyColumns)
                key << m_model.text(r, c).trimmed();
            // A duplicate refuses only its own row unless stopAtDuplicate is set. out then holds
            // one refusal per duplicate, followed by save's success outcome.
            if (isDuplicate(key)) {
                out << Outcome::refusal(m_desc.duplicateText, kErrorTitle, Messages::Icon::Error);
                if (m_desc.stopAtDuplicate) {
                    tx.commit();
                    return false;
                }
                continue;
            }
            Params values;
            for (int c : insertColumns)
                values << storedValue(r, c);
            for (const auto& fixed : m_desc.fixedValues)
                values << fixed.second;
            statements.run(insertSql, values);
            remember(key);
        } else {
            const QStringList key = keyOf(r);
            // A stored row whose first key is referenced elsewhere gets updateColumnsInUse instead
            // of updateColumns. An empty list leaves the row unwritten.
            const QVector<int>& columns = !m_desc.updateColumnsInUse.isEmpty() && inUse.contains(key.value(0))
                                              ? m_desc.updateColumnsInUse
                                              : m_desc.updateColumns;
            if (columns.isEmpty()) continue;
            QStringList sets;
            Params values;
            for (int c : columns) {
                sets << m_desc.columns.at(c).field + QStringLiteral("=?");
                values << storedValue(r, c);
            }
            // The parameters follow the order of the statement: set values first, then key values,
            // then the scope's.
            const QString where = keyCondition(key, values, false);
            values += m_desc.scope.params;
            statements.run(QStringLiteral("update %1 set %2 where %3")
                               .arg(m_desc.table, sets.join(QLatin1Char(',')), where),
                           values);
        }
    }
    tx.commit();
    return true;
}

// Deletes by the given keys in one transaction. An empty key part matches rows with NULL or an
// empty text in that field.
void MasterGrid::deleteStored(const QVector<MasterRowWrite>& rows) {
    PreparedStatements statements(m_db);
    Transaction tx(m_db);
    for (const MasterRowWrite& row : rows) {
        Params params;
        const QString where = keyCondition(row.key, params, false);
        params += m_desc.scope.params;
        statements.run(QStringLiteral("delete from %1 where %2").arg(m_desc.table, where), params);
    }
    tx.commit();
}

QVector<Outcome> MasterGrid::deleteRows(int first, int last) {
    if (m_desc.isReadOnly()) return {Outcome::refusal(m_desc.readOnlyText, Title::System, Messages::Icon::Warning)};
    QVector<Outcome> out;
    // The range is clamped to the data rows, so a selection that includes the header row starts at
    // 1.
    first = std::max(first, 1);
    last = std::min(last, m_model.rows() - 1);
    // What each selected row addresses: a stored record by the key it was loaded with, or (a new row,
    // typed or imported) nothing but itself. A new row's code may well be that of a stored record (an
    // imported chart of accounts); deleting it must not delete that record.
    struct Target {
        int row;
        QStringList key; // empty: a new row, removed from the grid only
    };
    QVector<Target> targets;
    QStringList firstKeys;
    for (int r = first; r <= last; ++r) {
        const QString marker = m_model.text(r, 0);
        if (!marker.endsWith(QLatin1Char('#'))) {
            if (marker == QLatin1String("*")) targets.append(Target{r, QStringList()});
            continue; // a filler row addresses nothing
        }
        const QStringList key = keyOf(r);
        // A stored row whose code was retyped would delete whichever record bears the new code, not the one
        // the row was loaded from; nothing is deleted until the code is typed back or the grid is searched.
        if (key != m_loadedKeys.value(r)) {
            out << Outcome::refusal(
                QStringLiteral("第%1行：已保存记录的编码被修改过，删除失败。请改回原编码或重新查询后再删除")
                    .arg(r),
                kSystemTitle, Messages::Icon::Warning);
            return out;
        }
        // A stored row whose key parts are all empty is neither deleted nor removed from the grid.
        if (allEmpty(key)) continue;
        targets.append(Target{r, key});
        firstKeys << key.value(0);
    }
    // One lookup covers all selected stored rows before anything is deleted.
    const QSet<QString> used = keysInUse(firstKeys);
    QVector<int> removeFromGrid; // new rows, and stored rows deleted while the grid keeps other work
    QVector<int> deletedStored;
    bool stopped = false;
    QVector<MasterRowWrite> toDelete;
    // Targets are visited top to bottom. At the first key in use the loop stops, so earlier
    // targets are still handled and later ones, new rows included, stay in the grid.
    for (const Target& t : targets) {
        if (t.key.isEmpty()) {
            removeFromGrid << t.row;
            continue;
        }
        if (used.contains(t.key.value(0))) {
            out << Outcome::refusal(m_desc.inUseText, kErrorTitle, Messages::Icon::Error);
            stopped = true;
            break;
        }
        toDelete << MasterRowWrite{MasterRowWrite::Kind::Delete, t.row, t.key, {}};
    }
    // Without a writer the rows go to deleteStored. With a writer, a refusal clears the list, so
    // no stored row leaves the grid.
    if (!m_desc.writeRows) {
        deleteStored(toDelete);
    } else if (const Outcome written = m_desc.writeRows(toDelete); !written.ok) {
        out << written;
        stopped = true;
        toDelete.clear();
    }
    for (const MasterRowWrite& row : toDelete)
        deletedStored << row.row;
    // Refilling shows the stored state afresh, but it would also drop rows still being typed elsewhere in
    // the grid; then (and after a stop) only the deleted rows leave the grid.
    bool refill = m_desc.refillAfterChange && !stopped;
    // Any '*' or '#' row left in the grid, other than the new rows being removed, turns the refill
    // off.
    for (int r = 1; r < m_model.rows() && refill; ++r) {
        const QString marker = m_model.text(r, 0);
        if (isToStore(marker) && !removeFromGrid.contains(r))
            refill = false;
    }
    // Deleted stored rows join the removal list only under refillAfterChange, when no refill will
    // replace the grid.
    if (m_desc.refillAfterChange && !refill) removeFromGrid += deletedStored;
    // Sorting and then removing from the bottom up keeps the earlier indexes valid.
    std::sort(removeFromGrid.begin(), removeFromGrid.end());
    for (auto it = removeFromGrid.crbegin(); it != removeFromGrid.crend(); ++it)
        m_model.removeRowAt(*it);
    if (!stopped) out << Outcome::success(m_desc.deleteDoneText, kSystemTitle);
    // The refill reloads with the last search text and replaces the whole grid.
    if (refill) fill(m_lastSearch);
    return out;
}

} // namespace tavrin
