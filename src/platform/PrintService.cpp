/*
 * Turns a PrintDocument into output. layoutOf converts the paper and margins into a Qt page
 * layout. renderDocument paints each page on a paged device through the document's paintPage
 * function. The preview repaints through renderDocument and gets a PDF button and a note label on
 * its toolbar. writePdf renders into memory, repairs the text layer, then saves the file.
 * exportPdf asks for a path through the save seams, and defaultPrintService returns one shared
 * instance.
 */
#include "PrintService.h"
#include "PdfText.h"
#include "ReportPrinter.h"
#include <QBuffer>
#include <QSaveFile>
#include <QGuiApplication>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace tavrin {

namespace {
// A 241×140 sheet is wider than high, so it becomes the upright 140×241 size in Landscape.
// ExactMatch keeps the size as given instead of snapping it to a nearby standard size.
QPageLayout layoutOf(const PrintDocument& d) {
    // Page sizes are defined upright; a sheet wider than high is the upright size turned.
    const QSizeF mm = d.paperMillimetres;
    const bool landscape = mm.width() > mm.height();
    const QSizeF upright = landscape ? mm.transposed() : mm;
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, d.marginMillimetres,
                       QPageLayout::Millimeter);
}
} // namespace

bool renderDocument(const PrintDocument& document, QPagedPaintDevice& device) {
    device.setPageLayout(layoutOf(document));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (int p = 0; p < document.pageCount; ++p) {
        if (p > 0) device.newPage();
        // Each page starts with the same painter state, so transforms one page leaves behind do
        // not reach the next.
        painter.save();
        if (document.paintPage) document.paintPage(p, painter);
        painter.restore();
    }
    return painter.end();
}

QImage renderPageImage(const PrintDocument& document, int page, int dotsPerInch) {
    // k is pixels per millimetre. At 96 dpi an A4 width of 210 mm is 793.7, rounded to 794 px, and
    // 96/0.0254 gives 3780 dots per metre.
    const double k = dotsPerInch / 25.4;
    const QSizeF mm = document.paperMillimetres;
    QImage image(qRound(mm.width() * k), qRound(mm.height() * k), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Shifts the origin to the printable area, as a printer would, while the image keeps the whole
    // sheet; an out-of-range page stays blank white.
    painter.translate(document.marginMillimetres.left() * k, document.marginMillimetres.top() * k);
    if (document.paintPage && page >= 0 && page < document.pageCount) document.paintPage(page, painter);
    painter.end();
    return image;
}

void QtPrintService::preview(const PrintDocument& document, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title);
    printer.setPageLayout(layoutOf(document));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(document.note.isEmpty() ? document.title
                                                  : document.title + QStringLiteral(" — ") + document.note);
    // The document is captured by reference; it outlives the dialog because exec() blocks until
    // this call returns.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter* p) { renderDocument(document, *p); });
    // The button and note are added only when the dialog has a toolbar to find.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* pdf = bar->addAction(QStringLiteral("导出PDF"));
        pdf->setToolTip(QStringLiteral("导出PDF文件"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [this, &document, &dialog] {
            // With save seams set, exportPdf asks for the path. An error goes to the note label,
            // which is found by its object name each time the button is pressed.
            if (m_seams) {
                QString error;
                if (!exportPdf(*this, document, *m_seams, &error))
                    if (QLabel* label = dialog.findChild<QLabel*>(QStringLiteral("打印提示"))) label->setText(error);
                return;
            }
            const QString path = QFileDialog::getSaveFileName(&dialog, QStringLiteral("导出PDF"),
                                                              document.title + QStringLiteral(".pdf"),
                                                              QStringLiteral("PDF (*.pdf)"));
            if (path.isEmpty()) return;
            QString error;
            if (!writePdf(document, path, &error)) {
                QLabel* label = dialog.findChild<QLabel*>(QStringLiteral("打印提示"));
                if (label) label->setText(error);
            }
        });
        auto* note = new QLabel(document.note, bar);
        note->setObjectName(QStringLiteral("打印提示"));
        note->setStyleSheet(QStringLiteral("color: #b00000; padding-left: 8px;"));
        bar->addWidget(note);
    }
    dialog.exec();
}

bool QtPrintService::print(const PrintDocument& document, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title);
    printer.setPageLayout(layoutOf(document));
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    return renderDocument(document, printer);
}

bool QtPrintService::writePdf(const PrintDocument& document, const QString& path, QString* error) {
    // The PDF is built in memory so the text-layer repair runs before anything reaches the disk.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Tavrin"));
        writer.setResolution(600);
        if (!renderDocument(document, writer)) {
            if (error) *error = QStringLiteral("无法生成PDF文件：%1").arg(path);
            return false;
        }
    }
    // The printed fonts decide which radicals stand for which ideographs; they do not change while we run.
    static const QHash<char32_t, char32_t> lookAlikes = lookAlikeIdeographs(
        {reportFont({QStringLiteral("宋体"), 10}, {}), reportFont({QStringLiteral("黑体"), 10}, {}), QGuiApplication::font()});
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file at
    // that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(repairPdfTextLayer(buffer.data(), lookAlikes)) < 0 ||
        !file.commit()) {
        if (error) *error = QStringLiteral("无法写入PDF文件：%1（%2）").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool exportPdf(PrintService& service, const PrintDocument& document, const SaveSeams& seams, QString* error) {
    // A nullopt path means the user cancelled: nothing is written and the result is true. The
    // offer to open follows only a successful write.
    const std::optional<QString> path =
        askSavePath(seams, QStringLiteral("导出PDF"), document.title, QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
    if (!path) return true;
    if (!service.writePdf(document, *path, error)) return false;
    offerToOpen(seams, *path, QStringLiteral("PDF文件"));
    return true;
}

QtPrintService& defaultPrintService() {
    static QtPrintService service;
    return service;
}

} // namespace tavrin
