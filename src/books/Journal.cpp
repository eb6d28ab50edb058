#include "Books.h"
#include <algorithm>

namespace tavrin {

namespace J = JournalColumn;

ReportRows journal(const Database& db, const QueryCondition& condition, Progress& progress) {
    auto text = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Text}; };
    auto code = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Code}; };
    auto amount = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Amount}; };
    auto qty = [](const char* t) { return ReportColumn{QString::fromUtf8(t), ColumnKind::Quantity}; };
    ReportRows rows({text("序号"), {QStringLiteral("入账日期"), ColumnKind::Date}, text("凭证号"), text("摘要"),
                     amount("借方"), amount("贷方"), code("科目编码"), text("科目名称"), code("资产编码"),
                     text("资产名称"), code("主项目编码"), text("主项目名称"), code("次项目编码"), text("次项目名称"),
                     code("流量编码"), text("流量名称"), text("发票"), qty("入库"), qty("出库"), text("附件"),
                     text("制单"), text("记账"), text("审核")});
    if (condition.isEmpty()) return rows;
    progress.setValue(0);
    const NameMaps names = NameMaps::load(db);
    int n = 0;
    // A voucher's lines in the order they were entered, on every engine.
    db.forEach(QStringLiteral("select 入账日期, 凭证编号, 凭证摘要, 借方金额, 贷方金额, 科目编码, 资产编码, 主项目编码, "
                              "次项目编码, 流量编码, 发票, 入库, 出库, 附件, 制单编号, 记账编号, 审核编号 from 凭证 "
                              "where (%1) order by 入账日期, 凭证编号, %2")
                   .arg(condition.sql, db.dialect().rowOrder()),
               condition.params, [&](const QSqlQuery& q) {
                   const int r = rows.addRow(RowKind::Line);
                   rows.set(r, J::Index, ++n);
                   rows.set(r, J::Date, storedDate(q.value(0)));
                   rows.set(r, J::Number, q.value(1).toString());
                   rows.set(r, J::Summary, q.value(2).toString());
                   rows.set(r, J::Debit, q.value(3).toDouble());
                   rows.set(r, J::Credit, q.value(4).toDouble());
                   const QString account = q.value(5).toString(), asset = q.value(6).toString(),
                                 primary = q.value(7).toString(), secondary = q.value(8).toString(),
                                 item = q.value(9).toString();
                   rows.set(r, J::Account, account);
                   rows.set(r, J::AccountName, names.accountName(account));
                   rows.set(r, J::Asset, asset);
                   rows.set(r, J::AssetName, names.assets.value(asset));
                   rows.set(r, J::Primary, primary);
                   rows.set(r, J::PrimaryName, names.projects.value(primary));
                   rows.set(r, J::Secondary, secondary);
                   rows.set(r, J::SecondaryName, names.projects.value(secondary));
                   rows.set(r, J::CashItem, item);
                   rows.set(r, J::CashItemName, names.cashItems.value(item));
                   rows.set(r, J::Invoice, q.value(10).toString());
                   rows.set(r, J::StockIn, q.value(11).toDouble());
                   rows.set(r, J::StockOut, q.value(12).toDouble());
                   const int attachments = q.value(13).toInt();
                   if (attachments != 0) rows.set(r, J::Attachments, QString::number(attachments));
                   // The stored user numbers, shown as the names of those users.
                   rows.set(r, J::Preparer, names.users.value(q.value(14).toString()));
                   rows.set(r, J::Poster, names.users.value(q.value(15).toString()));
                   rows.set(r, J::Auditor, names.users.value(q.value(16).toString()));
                   if (n % 4096 == 0) progress.setValue(std::min(95, n / 2000));
                   return true;
               });
    progress.finish();
    return rows;
}

} // namespace tavrin
