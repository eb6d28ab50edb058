#pragma once
// Reads the vouchers to print, with every name they print, in one joined statement.
#include "VoucherLayout.h"
#include "shell/LoginContext.h"
#include "store/Database.h"

namespace tavrin {

// Account codes are read with the set's first-level code length (总账科目 is the account of that prefix).
// Every voucher (number within its month) that has at least one line matching the condition, all its
// lines in the order they were stored; vouchers month by month, then by number. The condition's SQL names
// fields of 凭证 and binds its values.
QVector<PrintVoucher> loadPrintVouchers(const Database& db, const QueryCondition& condition, int firstLevelLength);

// The one voucher of the number in the month (nothing when it has no lines).
QVector<PrintVoucher> loadPrintVoucher(const Database& db, int number, int month, int firstLevelLength);

} // namespace tavrin
