#include "Books.h"
#include "TypedLines.h"
#include <algorithm>
#include <climits>

namespace tavrin {

namespace J = JournalColumn;

namespace {

// The journal's lines as read: numbers, the day, and indexes into pools of the texts and codes, each code's
// name looked up once. A month of a hundred thousand lines takes a few megabytes this way, and a cell becomes
// text only when the grid shows it, the workbook writes it or the page prints it.
class JournalLines final : public RowSource {
public:
    struct Line : LineFields {
        qint32 cashItem = 0;
        qint32 preparer = 0, poster = 0, auditor = 0;
        qint32 attachments = 0;
    };

    LineBlocks<Line> lines;
    LinePools pools;
    NamedCodes cashItems, users;

    int rowCount() const override { return lines.size(); }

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

ReportRows journal(const Database& db, const QueryCondition& condition, Progress& progress) {
    if (condition.isEmpty()) return ReportRows(journalColumns());
    progress.setValue(0);
    auto read = std::make_shared<JournalLines>();
    JournalLines& j = *read;
    // A voucher's lines in the order they were entered, on every engine.
    db.forEachFast(QStringLiteral("select %1, 流量编码, 附件, 制单编号, 记账编号, 审核编号 from 凭证 where (%2) "
                                  "order by 入账日期, 凭证编号, %3")
                       .arg(LinePools::lineColumns(), condition.sql, db.dialect().rowOrder()),
                   condition.params, [&](const FastRow& q) {
                       JournalLines::Line l;
                       static_cast<LineFields&>(l) = j.pools.fields(q);
                       const int more = LinePools::kColumns;
                       l.cashItem = j.cashItems.codes.add(q.text(more));
                       l.attachments = qint32(q.integer(more + 1));
                       l.preparer = j.users.codes.add(q.text(more + 2));
                       l.poster = j.users.codes.add(q.text(more + 3));
                       l.auditor = j.users.codes.add(q.text(more + 4));
                       j.lines.append(l);
                       const int n = j.lines.size();
                       if (n % 4096 == 0) progress.setValue(std::min(95, n / 2000));
                       return true;
                   });
    const NameMaps names = NameMaps::load(db);
    j.pools.nameAll(names);
    j.cashItems.nameAll([&](const QString& c) { return names.cashItems.value(c); });
    j.users.nameAll([&](const QString& c) { return names.users.value(c); });
    progress.finish();
    return ReportRows(journalColumns(), std::move(read));
}

} // namespace tavrin
