#pragma once
// 数量金额账: the lines of a stock account (and the accounts below it) with the quantity and the amount that
// came in (入库 on the debit side) and went out (出库 on the credit side), and after each line the quantity
// and the amount in stock with their unit price; 本月合计 and 本年累计 after each month.
#include "DayBook.h"

namespace tavrin {

namespace StockColumn {
enum : int {
    Date, Number, Summary, InQuantity, InPrice, InAmount, OutQuantity, OutPrice, OutAmount, Quantity, Price, Amount,
    Count
};
}

struct StockBookData : AccountLines {
    BookAccountRow account;
};

ReportRows stockBookFrame();
ReportRows stockBook(const StockBookData& data);
// The accounts that keep quantities (科目.数量), in code order.
QVector<BookAccountRow> stockAccounts(const Database& db);
ReportRows stockBook(const Database& db, const DayBookQuery& q);

} // namespace tavrin
