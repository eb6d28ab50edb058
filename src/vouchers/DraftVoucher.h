#pragma once
// A voucher the program proposes (the month's profit transfer, the depreciation of the assets): it opens in
// the voucher window as a new, unsaved voucher, so the user checks it, may change it, and saves it himself.
#include "VoucherBook.h"

namespace tavrin {

class AppContext;

struct DraftLine {
    QString summary;
    QString accountCode;
    double debit = 0;
    double credit = 0;
    QString assetCode;
    QString flowCode;
    QString primaryCode;
    QString secondaryCode;
};

// The window's lines for draft lines: account names and display texts from the chart, auxiliary names from
// their tables (each read once, not per line), amounts as amount text.
QVector<VoucherLine> draftToLines(const Database& db, const QVector<DraftLine>& draft);

// The last day of a period of the start year: the date proposed vouchers of the period carry, so in the
// books they stand after the month's own lines.
QDate periodEndDate(int startYear, int period);

// Opens the voucher window on a new voucher of the current period holding the draft lines, modal through
// the navigator, as a menu command or a window's button would. A valid date dates the voucher (a month's
// depreciation or transfer stands on the month's last day, after the month's own lines).
void openDraftVoucher(AppContext& ctx, QWidget* parent, const QVector<DraftLine>& draft, const QDate& date = {});

} // namespace tavrin
