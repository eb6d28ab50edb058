#pragma once
// What the long books keep instead of formatted rows: their lines typed (numbers, days, indexes of pooled
// texts), in blocks, and each code's name looked up once. A cell becomes text only when the grid shows it,
// the workbook writes it or the page prints it (a RowSource over these lines).
#include "BookBasics.h"
#include "platform/TextPool.h"
#include "store/Database.h"
#include <QString>
#include <QVector>
#include <algorithm>
#include <climits>
#include <functional>

namespace tavrin {

// A pool of codes with the name of each, looked up once per code instead of once per line.
struct NamedCodes {
    TextPool codes;
    QVector<QString> names;
    // Names the codes not named yet, so lines read in blocks look up each code once over all blocks.
    void nameAll(const std::function<QString(const QString&)>& nameOf) {
        const int first = std::max(1, int(names.size()));
        names.resize(codes.size());
        for (int i = first; i < codes.size(); ++i) names[i] = nameOf(codes.at(i));
    }
};

// Lines in blocks, so a million never need a second copy of themselves while they grow.
template <typename Line>
class LineBlocks {
public:
    static constexpr int kBlock = 8192;
    void append(const Line& l) {
        if (m_count % kBlock == 0) {
            m_blocks.append(QVector<Line>());
            m_blocks.last().reserve(kBlock);
        }
        m_blocks.last().append(l);
        ++m_count;
    }
    int size() const { return m_count; }
    const Line& at(int i) const { return m_blocks.at(i / kBlock).at(i % kBlock); }
    Line& last() { return m_blocks.last().last(); }

private:
    QVector<QVector<Line>> m_blocks;
    int m_count = 0;
};

// The fields every listed voucher line has, typed: the day, the texts and the codes as pooled indexes.
struct LineFields {
    qint32 day = INT_MIN; // Julian day; INT_MIN: no valid date stored
    qint32 number = 0, summary = 0, invoice = 0;
    qint32 account = 0, asset = 0, primary = 0, secondary = 0;
    double debit = 0, credit = 0, stockIn = 0, stockOut = 0;
};

// The pools those fields point into, and the read of them: a book's select list starts with lineColumns(),
// and fields() takes a row of it apart. The names are looked up once the lines are read (nameAll).
struct LinePools {
    TextPool texts; // voucher numbers, summaries, invoices
    NamedCodes accounts, assets, projects;

    static constexpr int kColumns = 12;
    static QString lineColumns() {
        return QStringLiteral("入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, 主项目编码, 次项目编码, "
                              "发票, 入库, 出库");
    }
    LineFields fields(const FastRow& r) {
        LineFields l;
        const QDate date = r.date(0);
        if (date.isValid()) l.day = qint32(date.toJulianDay());
        l.number = texts.add(r.text(1));
        l.summary = texts.add(r.text(2));
        l.debit = r.real(3);
        l.credit = r.real(4);
        l.account = accounts.codes.add(r.text(5));
        l.asset = assets.codes.add(r.text(6));
        l.primary = projects.codes.add(r.text(7));
        l.secondary = projects.codes.add(r.text(8));
        l.invoice = texts.add(r.text(9));
        l.stockIn = r.real(10);
        l.stockOut = r.real(11);
        return l;
    }
    void nameAll(const NameMaps& names) {
        accounts.nameAll([&](const QString& c) { return names.accountName(c); });
        assets.nameAll([&](const QString& c) { return names.assets.value(c); });
        projects.nameAll([&](const QString& c) { return names.projects.value(c); });
    }
    static QVariant dayValue(qint32 day) { return day == INT_MIN ? QDate() : QDate::fromJulianDay(day); }
};

} // namespace tavrin
