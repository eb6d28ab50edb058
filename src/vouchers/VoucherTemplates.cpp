/*
 * Stores and reads back 常用凭证 templates and 常用摘要 summaries in the set's own tables. A save keeps
 * only filled lines, numbered 1, 2, 3… in 行号, and writes blank texts as NULL. Amounts are kept
 * only on request. Loading reads the rows back in 行号 order and rebuilds display lines through
 * draftToLines. Summary offers merge recent usage from 凭证 with the kept list. Every write runs
 * inside an immediate transaction.
 */
#include "VoucherTemplates.h"
#include "platform/Titles.h"
#include "DraftVoucher.h"
#include "ledger/LedgerStore.h"
#include "store/Dialect.h"

namespace tavrin {

namespace {

// Blank or whitespace-only text becomes NULL rather than an empty string, so the column stays
// unset; other text is stored trimmed.
QVariant textOrNull(const QString& s) {
    return s.trimmed().isEmpty() ? QVariant() : QVariant(s.trimmed());
}

// Gives NULL when amounts are not kept, when the text does not parse, or when it parses as empty;
// otherwise the stored form of the parsed value.
QVariant amountOrNull(const QString& text, bool keep) {
    if (!keep) return {};
    const ParsedMoney m = parseMoney(text);
    return m.ok() && !m.empty ? QVariant(m.value.toStored()) : QVariant();
}
} // namespace

QStringList templateNames(const Database& db) {
    QStringList names;
    db.forEach(QStringLiteral("select distinct 凭证名称 from 常用凭证 order by 凭证名称"), {}, [&](const QSqlQuery& q) {
        names << q.value(0).toString();
        return true;
    });
    return names;
}

bool templateExists(const Database& db, const QString& name) {
    return db.scalar(QStringLiteral("select count(*) from 常用凭证 where 凭证名称=?"), {name.trimmed()}).toInt() > 0;
}

Outcome saveTemplate(Database& db, const QString& name, const QVector<VoucherLine>& lines, bool keepAmounts) {
    const QString n = name.trimmed();
    if (n.isEmpty()) return Outcome::refusal(QStringLiteral("请输入常用凭证的名称"), Title::System, Messages::Icon::Information);
    QVector<VoucherLine> filled;
    for (const VoucherLine& l : lines)
        if (l.isFilled()) filled << l;
    if (filled.isEmpty())
        return Outcome::refusal(QStringLiteral("凭证没有内容,不能存为常用凭证"), Title::System, Messages::Icon::Information);
    // The old rows of the name are deleted and the new ones inserted in one transaction, so a
    // template is replaced whole rather than mixed with its earlier lines.
    Transaction tx(db, Transaction::Mode::Immediate);
    db.execute(QStringLiteral("delete from 常用凭证 where 凭证名称=?"), {n});
    // 行号 restarts at 1 for each save; templateLines orders by it to rebuild the lines in the order
    // they were saved.
    int row = 0;
    for (const VoucherLine& l : filled)
        db.execute(QStringLiteral("insert into 常用凭证 (凭证名称, 行号, 凭证摘要, 科目编码, 借方金额, 贷方金额, 发票, 资产编码, "
                                  "流量编码, 主项目编码, 次项目编码) values (?,?,?,?,?,?,?,?,?,?,?)"),
                   {n, ++row, textOrNull(l.summary), textOrNull(l.auxText(AuxAccountCode)),
                    amountOrNull(l.debit, keepAmounts), amountOrNull(l.credit, keepAmounts), textOrNull(l.auxText(AuxInvoice)),
                    textOrNull(l.auxText(AuxAssetCode)), textOrNull(l.auxText(AuxFlowCode)),
                    textOrNull(l.auxText(AuxPrimaryCode)), textOrNull(l.auxText(AuxSecondaryCode))});
    tx.commit();
    return Outcome::success(QStringLiteral("已存为常用凭证“%1”").arg(n), Title::System);
}

QVector<VoucherLine> templateLines(const Database& db, const QString& name) {
    QVector<DraftLine> draft;
    QVector<QString> invoices;
    db.forEach(QStringLiteral("select 凭证摘要, 科目编码, 借方金额, 贷方金额, 资产编码, 流量编码, 主项目编码, 次项目编码, 发票 "
                              "from 常用凭证 where 凭证名称=? order by 行号"),
               {name.trimmed()}, [&](const QSqlQuery& q) {
                   DraftLine l;
                   l.summary = q.value(0).toString();
                   l.accountCode = q.value(1).toString();
                   // A NULL amount, which is what a template saved without amounts holds, reads as
                   // 0 here.
                   l.debit = q.value(2).toDouble();
                   l.credit = q.value(3).toDouble();
                   l.assetCode = q.value(4).toString();
                   l.flowCode = q.value(5).toString();
                   l.primaryCode = q.value(6).toString();
                   l.secondaryCode = q.value(7).toString();
                   draft << l;
                   invoices << q.value(8).toString();
                   return true;
               });
    // Invoices are kept aside in the same order as the draft rows and matched to the converted
    // lines by position; invoices.value(i) gives an empty string for an index past the end.
    QVector<VoucherLine> lines = draftToLines(db, draft);
    for (int i = 0; i < lines.size(); ++i) lines[i].aux[AuxInvoice] = invoices.value(i);
    return lines;
}

void deleteTemplate(Database& db, const QString& name) {
    Transaction tx(db, Transaction::Mode::Immediate);
    db.execute(QStringLiteral("delete from 常用凭证 where 凭证名称=?"), {name.trimmed()});
    tx.commit();
}

QStringList offeredSummaries(const Database& db, int period) {
    QStringList out;
    // Used with "not like", this pattern drops every summary that starts with "冲销 ", so reversal
    // summaries are never offered.
    const QString reversal = QStringLiteral("冲销 %");
    db.forEach(QStringLiteral("select 凭证摘要 from 凭证 where %1 between ? and ? and 凭证摘要 is not null and 凭证摘要 not like ? "
                              "group by 凭证摘要 order by count(*) desc, 凭证摘要 limit 300")
                   .arg(voucherMonth(db.dialect())),
               {std::max(1, period - 2), period, reversal}, [&](const QSqlQuery& q) {
                   out << q.value(0).toString();
                   return true;
               });
    db.forEach(QStringLiteral("select 摘要 from 常用摘要 order by 摘要"), {}, [&](const QSqlQuery& q) {
        const QString s = q.value(0).toString();
        // Kept summaries come after the used ones and are added only when not already listed, so
        // the list holds no duplicates.
        if (!out.contains(s)) out << s;
        return true;
    });
    return out;
}

bool isKeptSummary(const Database& db, const QString& summary) {
    return db.scalar(QStringLiteral("select count(*) from 常用摘要 where 摘要=?"), {summary.trimmed()}).toInt() > 0;
}

void keepSummary(Database& db, const QString& summary) {
    const QString s = summary.trimmed();
    // A blank summary is never stored.
    if (s.isEmpty()) return;
    Transaction tx(db, Transaction::Mode::Immediate);
    // The existence test and the insert share the transaction, so a summary is stored only when
    // this test found it missing.
    if (!isKeptSummary(db, s)) db.execute(QStringLiteral("insert into 常用摘要 (摘要) values (?)"), {s});
    tx.commit();
}

void forgetSummary(Database& db, const QString& summary) {
    Transaction tx(db, Transaction::Mode::Immediate);
    db.execute(QStringLiteral("delete from 常用摘要 where 摘要=?"), {summary.trimmed()});
    tx.commit();
}

} // namespace tavrin
