#include "Books.h"
#include "platform/TextPool.h"
#include <algorithm>
#include <climits>
#include <functional>

namespace tavrin {

namespace J = JournalColumn;

namespace {

// The journal's lines as read: numbers, the day, and indexes into pools of the texts and codes, each code's
// name looked up once. A month of a hundred thousand lines takes a few megabytes this way, and a cell becomes
// text only when the grid shows it, the workbook writes it or the page prints it.
class JournalLines final : public RowSource {
public:
    struct Line {
        qint32 day = INT_MIN; // Julian day; INT_MIN: no valid date stored
        qint32 number = 0, summary = 0, invoice = 0;
        qint32 account = 0, asset = 0, primary = 0, secondary = 0, cashItem = 0;
        qint32 preparer = 0, poster = 0, auditor = 0;
        qint32 attachments = 0;
        double debit = 0, credit = 0, stockIn = 0, stockOut = 0;
    };

    // A pool of codes with the name of each, looked up once per code instead of once per line.
    struct Codes {
        TextPool codes;
        QVector<QString> names;
        void nameAll(const std::function<QString(const QString&)>& nameOf) {
            names.resize(codes.size());
            for (int i = 1; i < codes.size(); ++i) names[i] = nameOf(codes.at(i));
        }
    };

    // In blocks, so a million lines never need a second copy of themselves while they grow.
    static constexpr int kBlock = 8192;
    QVector<QVector<Line>> blocks;
    int count = 0;
    TextPool texts; // voucher numbers, summaries, invoices
    Codes accounts, assets, projects, cashItems, users;

    void append(const Line& l) {
        if (count % kBlock == 0) {
            blocks.append(QVector<Line>());
            blocks.last().reserve(kBlock);
        }
        blocks.last().append(l);
        ++count;
    }
    int rowCount() const override { return count; }

    QVariant value(int row, int column) const override {
        const Line& l = blocks.at(row / kBlock).at(row % kBlock);
        switch (column) {
        case J::Index: return QString::number(row + 1);
        case J::Date: return l.day == INT_MIN ? QDate() : QDate::fromJulianDay(l.day);
        case J::Number: return texts.at(l.number);
        case J::Summary: return texts.at(l.summary);
        case J::Debit: return l.debit;
        case J::Credit: return l.credit;
        case J::Account: return accounts.codes.at(l.account);
        case J::AccountName: return accounts.names.at(l.account);
        case J::Asset: return assets.codes.at(l.asset);
        case J::AssetName: return assets.names.at(l.asset);
        case J::Primary: return projects.codes.at(l.primary);
        case J::PrimaryName: return projects.names.at(l.primary);
        case J::Secondary: return projects.codes.at(l.secondary);
        case J::SecondaryName: return projects.names.at(l.secondary);
        case J::CashItem: return cashItems.codes.at(l.cashItem);
        case J::CashItemName: return cashItems.names.at(l.cashItem);
        case J::Invoice: return texts.at(l.invoice);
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
    db.forEachFast(QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, 主项目编码, "
                                  "次项目编码, 流量编码, 发票, 入库, 出库, 附件, 制单编号, 记账编号, 审核编号 from 凭证 "
                                  "where (%1) order by 入账日期, 凭证编号, %2")
                       .arg(condition.sql, db.dialect().rowOrder()),
                   condition.params, [&](const FastRow& q) {
                       JournalLines::Line l;
                       const QDate date = q.date(0);
                       if (date.isValid()) l.day = qint32(date.toJulianDay());
                       l.number = j.texts.add(q.text(1));
                       l.summary = j.texts.add(q.text(2));
                       l.debit = q.real(3);
                       l.credit = q.real(4);
                       l.account = j.accounts.codes.add(q.text(5));
                       l.asset = j.assets.codes.add(q.text(6));
                       l.primary = j.projects.codes.add(q.text(7));
                       l.secondary = j.projects.codes.add(q.text(8));
                       l.cashItem = j.cashItems.codes.add(q.text(9));
                       l.invoice = j.texts.add(q.text(10));
                       l.stockIn = q.real(11);
                       l.stockOut = q.real(12);
                       l.attachments = qint32(q.integer(13));
                       l.preparer = j.users.codes.add(q.text(14));
                       l.poster = j.users.codes.add(q.text(15));
                       l.auditor = j.users.codes.add(q.text(16));
                       j.append(l);
                       const int n = j.count;
                       if (n % 4096 == 0) progress.setValue(std::min(95, n / 2000));
                       return true;
                   });
    const NameMaps names = NameMaps::load(db);
    j.accounts.nameAll([&](const QString& c) { return names.accountName(c); });
    j.assets.nameAll([&](const QString& c) { return names.assets.value(c); });
    j.projects.nameAll([&](const QString& c) { return names.projects.value(c); });
    j.cashItems.nameAll([&](const QString& c) { return names.cashItems.value(c); });
    j.users.nameAll([&](const QString& c) { return names.users.value(c); });
    progress.finish();
    return ReportRows(journalColumns(), std::move(read));
}

} // namespace tavrin
