#pragma once
// A print run of vouchers: one document of every block of every voucher, on the paper and margins of the
// print settings, for the preview, the printer or a PDF file.
#include "VoucherLayout.h"
#include "platform/PrintService.h"
#include "shell/AppContext.h"

class QWidget;

namespace tavrin {

// The laid-out document: the paper of the settings' code (A4 with a note for an unknown code), the
// settings' margins and one page per block (a block too tall for the paper continues on the next page).
PrintDocument voucherDocument(const QVector<PrintVoucher>& vouchers, const PrintSettings& settings,
                              const QString& company);

// The warning for a stored paper code this program does not know (named, with what is done instead).
QString unknownPaperText(int code);

// Previews the vouchers with the stored settings; an unknown paper code is named in a warning first.
void previewVouchers(AppContext& ctx, QWidget* parent, const QVector<PrintVoucher>& vouchers);

// The voucher window's 打印: previews the stored voucher of the number in the month. Says so when there is
// no such voucher (it has not been saved yet).
void printVoucher(AppContext& ctx, QWidget* parent, int number, int month);

} // namespace tavrin
