/*
 * Turns vouchers into a PrintDocument. It picks the paper, falling back to fallbackPaper with a
 * note when the code is unknown, converts the margins, lays the table out on the printable width
 * and paginates it to the printable height. Pages are painted on demand. previewVouchers loads the
 * stored settings, warns about an unknown paper and hands the document to the print service.
 * printVoucher runs the single-voucher load and preview inside guarded.
 */
#include "VoucherPrint.h"
#include "PrintVoucherSource.h"
#include "platform/PaperSizes.h"
#include "platform/ReportPrinter.h"
#include "platform/Titles.h"
#include "shell/Guard.h"
#include <memory>

namespace tavrin {

PrintDocument voucherDocument(const QVector<PrintVoucher>& vouchers, const PrintSettings& settings,
                              const QString& company) {
    PrintDocument doc;
    // Only a single voucher puts its number in the title.
    doc.title = vouchers.size() == 1 ? QStringLiteral("记账凭证 %1").arg(vouchers.first().number)
                                     : QStringLiteral("记账凭证");
    const std::optional<Paper> known = voucherPaper(settings);
    const Paper paper = known ? *known : fallbackPaper();
    if (!known) doc.note = unknownPaperText(settings.paperCode);
    doc.paperMillimetres = paper.millimetres;
    // Margins are stored in tenths of a millimetre, and the document takes millimetres.
    doc.marginMillimetres = QMarginsF(settings.leftMargin / 10.0, settings.topMargin / 10.0,
                                      settings.rightMargin / 10.0, settings.bottomMargin / 10.0);
    const QSize area = printableArea(paper, settings);
    // Clamped to 1 so that pagination and painting get a positive height even when the margins
    // consume the paper.
    const int pageHeight = qMax(1, area.height());

    // table and pages are held by shared pointers that paintPage captures, so they stay alive for
    // as long as any copy of the document's painter does.
    auto table = std::make_shared<const ReportTable>(layoutVouchers(vouchers, settings, company, area.width()));
    auto pages = std::make_shared<const QVector<ReportPage>>(paginate(*table, pageHeight));
    doc.pageCount = int(pages->size());
    const int count = doc.pageCount;
    doc.paintPage = [table, pages, pageHeight, count](int page, QPainter& painter) {
        // Page numbers outside the paginated range paint nothing. A footer is added only when the
        // run has more than one page.
        if (page < 0 || page >= pages->size()) return;
        const QString footer = count > 1 ? QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(count) : QString();
        paintReportPage(*table, pages->at(page), painter, pageHeight, footer);
    };
    return doc;
}

QString unknownPaperText(int code) {
    return QStringLiteral("纸张类型%1不是本程序认识的纸张，本次按A4纸排版。请在“打印设置”中选择纸张。").arg(code);
}

void previewVouchers(AppContext& ctx, QWidget* parent, const QVector<PrintVoucher>& vouchers) {
    const PrintSettings settings = loadPrintSettings(ctx.db());
    // Said before the preview opens, so the sheet is never quietly A4 when voucher paper was meant.
    if (!voucherPaper(settings)) ctx.messages.warning(unknownPaperText(settings.paperCode), Title::System);
    ctx.printer().preview(voucherDocument(vouchers, settings, ctx.login.companyName), parent);
}

void printVoucher(AppContext& ctx, QWidget* parent, int number, int month) {
    guarded(ctx.messages, [&] {
        const QVector<PrintVoucher> vouchers = loadPrintVoucher(ctx.db(), number, month, ctx.login.accountCodeLength);
        // An empty result means no line of that number exists in the month; the user is told
        // instead of being shown an empty preview.
        if (vouchers.isEmpty()) {
            ctx.messages.information(QStringLiteral("%1月没有%2号凭证，请先保存凭证再打印。").arg(month).arg(number),
                                     Title::System);
            return;
        }
        previewVouchers(ctx, parent, vouchers);
    });
}

} // namespace tavrin
