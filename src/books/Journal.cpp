#include "JournalReader.h"
#include "Books.h"
#include "QueryBuilder.h"
#include "store/Dialect.h"
#include "TypedLines.h"
#include <algorithm>
#include <climits>

namespace tavrin {

namespace J = JournalColumn;

// The journal's lines as read: numbers, the day, and indexes into pools of the texts and codes, each code's
// name looked up once. A month of a hundred thousand lines takes a few megabytes this way, and a cell becomes
// text only when the grid shows it, the workbook writes it or the page prints it. Lines are read ahead of
// being shown: the rows are the first `shown` of them, so a grid showing them is told of every new row
// before it can see it.
class JournalLines final : public RowSource {
public:
    struct Line : LineFields {
        qint32 cashItem = 0;
        qint32 preparer = 0, poster = 0, auditor = 0;
        qint32 attachments = 0;
    };

    LineBlocks<Line> lines;
    int shown = 0;
    LinePools pools;
    NamedCodes cashItems, users;
    NameMaps names;

    int rowCount() const override { return shown; }

    QVariant value(int row, int column) const override {
        const Line& l = lines.at(row);
        switch (column) {
        case J::Index: return QString::number(row + 1);
        case J::Date: return LinePools::dayValue(l.day);
        case J::Number: return pools.texts.at(l.number);
        case J::Summary: return pools.texts.at(l.summary);
        case J::Debit: return l.debit;
        case J::Credit: return l.credit;
        case J::Account: return pools.accounts.codes.at(l.account);
        case J::AccountName: return pools.accounts.names.at(l.account);
        case J::Asset: return pools.assets.codes.at(l.asset);
        case J::AssetName: return pools.assets.names.at(l.asset);
        case J::Primary: return pools.projects.codes.at(l.primary);
        case J::PrimaryName: return pools.projects.names.at(l.primary);
        case J::Secondary: return pools.projects.codes.at(l.secondary);
        case J::SecondaryName: return pools.projects.names.at(l.secondary);
        case J::CashItem: return cashItems.codes.at(l.cashItem);
        case J::CashItemName: return cashItems.names.at(l.cashItem);
        case J::Invoice: return pools.texts.at(l.invoice);
        case J::StockIn: return l.stockIn;
        case J::StockOut: return l.stockOut;
        case J::Attachments: return l.attachments != 0 ? QVariant(QString::number(l.attachments)) : QVariant();
        // The stored user numbers, shown as the names of those users.
        case J::Preparer: return users.names.at(l.preparer);
        case J::Poster: return users.names.at(l.poster);
        case J::Auditor: return users.names.at(l.auditor);
        default: return {};
        }
    }
};

namespace {

QVector<ReportColumn> journalColumns() {
    auto text = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Text}; };
    auto code = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Code}; };
    auto amount = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Amount}; };
    auto qty = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Quantity}; };
    return {text("序号"), {QStringLiteral("入账日期"), ColumnKind::Date}, text("凭证号"), text("摘要"),
            amount("借方"), amount("贷方"), code("科目编码"), text("科目名称"), code("资产编码"),
            text("资产名称"), code("主项目编码"), text("主项目名称"), code("次项目编码"), text("次项目名称"),
            code("流量编码"), text("流量名称"), text("发票"), qty("入库"), qty("出库"), text("附件"),
            text("制单"), text("记账"), text("审核")};
}

} // namespace

// ---- the reader ----------------------------------------------------------------------------------

namespace {
// The columns of every read: the line's own, then those only the journal shows, then the row order.
constexpr int kMoreColumns = LinePools::kColumns;
constexpr int kRowColumn = kMoreColumns + 5;

// A number as the engine stores it, to compare with the stored ones: an integer as an integer, anything
// else (a text or a fraction an older file may hold) as its text, which the file engine reads back as the
// same number or text when it compares it with the column.
QVariant numberKey(const QString& stored) {
    bool ok = false;
    const qint64 n = stored.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(stored);
}
} // namespace

JournalReader::JournalReader(const Database& db, const QueryCondition& condition)
    : m_db(db), m_condition(condition), m_lines(std::make_shared<JournalLines>()) {
    m_atEnd = condition.isEmpty();
    m_monthsOnly = std::all_of(condition.fields.begin(), condition.fields.end(),
                               [](const QString& f) { return f == kPeriodField; });
    if (!m_atEnd) m_lines->names = NameMaps::load(db);
}

JournalReader::~JournalReader() = default;

int JournalReader::pending() const { return m_lines->lines.size() - m_lines->shown; }
void JournalReader::publish() { m_lines->shown = m_lines->lines.size(); }
ReportRows JournalReader::rows() const { return ReportRows(journalColumns(), m_lines); }

int JournalReader::readMore(int lines) {
    int added = 0;
    while (!m_atEnd && added < lines) {
        if (m_condition.months.isEmpty()) {
            added += readAnyCondition(lines - added);
        } else {
            // A condition on more than the month may be served by another index and sorted: after the first
            // block, the rest of the month comes in one read, so it is sorted twice at most.
            const bool rest = m_haveKey && !m_monthsOnly;
            const int wanted = lines - added;
            const int n = readMonthBlock(rest ? 0 : wanted);
            added += n;
            if (rest || n < wanted) {
                // The month's numbered lines are all read: its unnumbered ones, then the next month.
                added += readUnnumbered();
                m_haveKey = false;
                if (++m_month >= m_condition.months.size()) m_atEnd = true;
            }
        }
    }
    nameNewCodes();
    return added;
}

void JournalReader::readAll(Progress& progress) {
    progress.setValue(0);
    // One read where blocks would buy nothing: nothing is shown before the end.
    if (!m_atEnd && m_condition.months.isEmpty() && m_read == 0) readAnyCondition(INT_MAX);
    while (!m_atEnd) {
        readMore(kBlock * 4);
        progress.setValue(std::min(95, m_lines->lines.size() / 2000));
    }
    nameNewCodes();
    progress.finish();
}

QString JournalReader::selectSql(const Dialect& d, const QString& where, const QString& orderBy, int limit) {
    QString sql = QStringLiteral("select %1, 流量编码, 附件, 制单编号, 记账编号, 审核编号, %2 from 凭证 where %3 order by %4")
                      .arg(LinePools::lineColumns(), d.rowOrder(), where, orderBy);
    if (limit > 0) sql += QStringLiteral(" limit %1").arg(limit);
    return sql;
}

QString JournalReader::monthBlockSql(const Dialect& d, const QString& condition, bool afterKey, int limit) {
    const QString row = d.rowOrder();
    QString where =
        QStringLiteral("(%1) and %2 = ? and 凭证编号 is not null").arg(condition, d.monthOf(QStringLiteral("入账日期")));
    if (afterKey) where += QStringLiteral(" and (入账日期, 凭证编号, %1) > (?, ?, ?)").arg(row);
    return selectSql(d, where, QStringLiteral("入账日期, 凭证编号, %1").arg(row), limit);
}

int JournalReader::readMonthBlock(int lines) {
    Params params = m_condition.params;
    params << m_condition.months.at(m_month);
    if (m_haveKey) params << m_lastDate << m_lastNumber << m_lastRow;
    return read(monthBlockSql(m_db.dialect(), m_condition.sql, m_haveKey, lines), params, lines, 0);
}

int JournalReader::readUnnumbered() {
    const Dialect& d = m_db.dialect();
    const QString where =
        QStringLiteral("(%1) and %2 = ? and 凭证编号 is null").arg(m_condition.sql, d.monthOf(QStringLiteral("入账日期")));
    Params params = m_condition.params;
    params << m_condition.months.at(m_month);
    return read(selectSql(d, where, QStringLiteral("入账日期, %1").arg(d.rowOrder()), 0), params, 0, 0);
}

int JournalReader::readAnyCondition(int lines) {
    const Dialect& d = m_db.dialect();
    // Undated lines last and unnumbered ones after their day's others, on every engine (NULL sorts first on
    // one and last on the other by default). No month key: it made the server's sort spill to disk.
    const QString orderBy =
        QStringLiteral("入账日期 is null, 入账日期, 凭证编号 is null, 凭证编号, %1").arg(d.rowOrder());
    const QString where = QStringLiteral("(%1)").arg(m_condition.sql);
    // The first block is the first lines of the sorted result; the rest comes in one read that passes over
    // those, so each later block does not sort the whole result again.
    const bool first = m_read == 0 && lines < INT_MAX;
    const int n = read(selectSql(d, where, orderBy, first ? lines : 0), m_condition.params, first ? lines : 0, m_read);
    m_read += n;
    if (!first || n < lines) m_atEnd = true;
    return n;
}

int JournalReader::read(const QString& sql, const Params& params, int limit, int skip) {
    JournalLines& j = *m_lines;
    int seen = 0, added = 0;
    m_db.forEachFast(sql, params, [&](const FastRow& q) {
        if (seen++ < skip) return true;
        JournalLines::Line l;
        static_cast<LineFields&>(l) = j.pools.fields(q);
        l.cashItem = j.cashItems.codes.add(q.text(kMoreColumns));
        l.attachments = qint32(q.integer(kMoreColumns + 1));
        l.preparer = j.users.codes.add(q.text(kMoreColumns + 2));
        l.poster = j.users.codes.add(q.text(kMoreColumns + 3));
        l.auditor = j.users.codes.add(q.text(kMoreColumns + 4));
        j.lines.append(l);
        // The key of the block's last line: the next block starts after it. The texts are copied out of the
        // engine's buffer.
        if (++added == limit) {
            const QString date = q.text(0), number = q.text(1);
            m_lastDate = QString(date.constData(), date.size());
            m_lastNumber = numberKey(QString(number.constData(), number.size()));
            m_lastRow = q.integer(kRowColumn);
            m_haveKey = true;
        }
        return true;
    });
    return added;
}

void JournalReader::nameNewCodes() {
    JournalLines& j = *m_lines;
    j.pools.nameAll(j.names);
    j.cashItems.nameAll([&](const QString& c) { return j.names.cashItems.value(c); });
    j.users.nameAll([&](const QString& c) { return j.names.users.value(c); });
}

ReportRows journal(const Database& db, const QueryCondition& condition, Progress& progress) {
    JournalReader reader(db, condition);
    reader.readAll(progress);
    reader.publish();
    return reader.rows();
}

} // namespace tavrin
