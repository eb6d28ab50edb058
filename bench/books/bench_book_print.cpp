// A detail ledger of a thousand printed pages: measuring its columns and making the document, building the
// table of every page, and painting every page into a PDF. Run from the build folder:
// QT_QPA_PLATFORM=offscreen ./bench/books/bench_book_print [kept.pdf] [page.png]
#include "books/DetailLedger.h"
#include "platform/PrintService.h"
#include "platform/ReportDocument.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace tavrin;

namespace {
// Builds a detail-ledger frame with an opening balance of 100000 and `lines` entries, each
// carrying the running balance.
ReportRows ledgerRows(int lines) {
    namespace D = DetailColumn;
    const QString summaries[] = {QStringLiteral("收到华东区客户货款"), QStringLiteral("支付办公用品费"),
                                 QStringLiteral("提取备用金"), QStringLiteral("销售甲产品，开具增值税专用发票")};
    ReportRows rows = detailLedgerFrame();
    // Reserves room for the entries plus the opening row.
    rows.reserve(lines + 1);
    const int o = rows.addRow(RowKind::Opening);
    rows.setText(o, D::Summary, QStringLiteral("上期余额"));
    rows.setText(o, D::Mark, QStringLiteral("借"));
    rows.set(o, D::Balance, 100000.0);
    double balance = 100000;
    for (int i = 0; i < lines; ++i) {
        const int r = rows.addRow();
        // The amount varies with i. For example, i=1 gives 100+37+0.25=137.25.
        const double amount = 100 + (i * 37 % 9000) + 0.25;
        // Two lines in three are debits that raise the balance; every third line, starting with
        // i=0, is a credit that lowers it.
        const bool in = i % 3 != 0;
        balance += in ? amount : -amount;
        rows.set(r, D::Index, i + 1);
        // Months spread evenly over the lines. For example, with 1200 lines, i=150 falls in month
        // 2.
        rows.set(r, D::Date, QDate(2024, 1 + i * 12 / lines, 1 + i % 28));
        rows.set(r, D::Number, QString::number(1 + i / 4));
        rows.set(r, D::Summary, summaries[i % 4]);
        rows.set(r, in ? D::Debit : D::Credit, amount);
        rows.setText(r, D::Mark, QStringLiteral("借"));
        rows.set(r, D::Balance, balance);
        rows.set(r, D::Account, QStringLiteral("100201"));
        rows.set(r, D::AccountName, QStringLiteral("工商银行"));
    }
    return rows;
}

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Enough lines for a thousand pages at the rows a page takes.
    const ReportPrintLayout probe = layoutReportPrint(ledgerRows(100));
    // The 100-line probe supplies the rows a page holds, so the full ledger comes to a thousand
    // pages.
    const int lines = 1000 * probe.rowsPerPage;
    // The rows are shared read-only, so the document and the page loop below work on the same
    // rows.
    auto rows = std::make_shared<const ReportRows>(ledgerRows(lines));
    const ReportHeading heading{QStringLiteral("明细账"), QStringLiteral("演示公司"), QStringLiteral("2024年1月至12月"),
                                QStringLiteral("科目：100201 工商银行")};

    QElapsedTimer t;
    t.start();
    const PrintDocument doc = reportDocument(rows, heading);
    const double layoutMs = msSince(t);

    // The layout is computed again outside the timed section, for the page-by-page loop.
    const ReportPrintLayout layout = layoutReportPrint(*rows);
    t.restart();
    qint64 cells = 0;
    for (int p = 0; p < layout.pageCount; ++p)
        for (const ReportRow& r : reportPage(*rows, heading, layout, p).rows) cells += r.cells.size();
    const double pagesMs = msSince(t);

    QTemporaryDir dir;
    // A path given as the first argument keeps the PDF there; otherwise it goes into the temporary
    // folder, which is removed on exit.
    const QString pdf = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("ledger.pdf"));
    t.restart();
    QPdfWriter writer(pdf);
    const bool painted = renderDocument(doc, writer);
    const double pdfMs = msSince(t);
    if (argc > 2) renderPageImage(doc, 0, 110).save(QString::fromLocal8Bit(argv[2]));

    std::printf("detail ledger: %d lines, %d pages (%s, %d rows a page, %lld cells)\n", lines, doc.pageCount,
                layout.landscape ? "A4 landscape" : "A4 portrait", layout.rowsPerPage, cells);
    std::printf("%-44s %9.1f ms\n", "document laid out (columns, orientation, pages)", layoutMs);
    std::printf("%-44s %9.1f ms\n", "table of every page built", pagesMs);
    std::printf("%-44s %9.1f ms  (%s)\n", "every page painted into the PDF", pdfMs, painted ? "written" : "FAILED");
    // The exit code is 1 when painting the PDF failed.
    return painted ? 0 : 1;
}
