#pragma once
// Printed documents go through this service: a preview from which the user prints or writes a PDF, a
// printer chosen in the print dialog, or a PDF file. A document is its paper, margins, page count and a
// function that paints one page, so nothing is laid out twice and a long run paints only the pages shown.
#include "SaveLocation.h"
#include <QImage>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QWidget;

namespace tavrin {

struct PrintDocument {
    QString title;
    QSizeF paperMillimetres{210, 297}; // width x height as the sheet is printed
    QMarginsF marginMillimetres;
    int pageCount = 0;
    // Shown with the preview when something did not go as asked (e.g. an unknown paper code).
    QString note;
    // Paints page `page` (from 0); the painter's origin is the top-left corner of the printable area.
    std::function<void(int page, QPainter&)> paintPage;
};

class PrintService {
public:
    virtual ~PrintService() = default;
    // Opens the preview on the first page; its tools print the document or write it to a PDF file.
    virtual void preview(const PrintDocument& document, QWidget* parent) = 0;
    // Prints on a printer the user picks; false when the user cancels or the printer fails.
    virtual bool print(const PrintDocument& document, QWidget* parent) = 0;
    // Writes every page to a PDF file; on failure returns false with the reason in *error.
    virtual bool writePdf(const PrintDocument& document, const QString& path, QString* error = nullptr) = 0;
};

// Qt's print preview, print dialog and PDF writer.
class QtPrintService final : public PrintService {
public:
    void preview(const PrintDocument& document, QWidget* parent) override;
    bool print(const PrintDocument& document, QWidget* parent) override;
    bool writePdf(const PrintDocument& document, const QString& path, QString* error = nullptr) override;
    // The preview's "导出PDF" asks through these where the file goes and offers to open it.
    void useSaveSeams(const SaveSeams& seams) { m_seams.emplace(seams); }

private:
    std::optional<SaveSeams> m_seams;
};

// Asks where the PDF goes (the save dialog on "<title>_<period>.pdf"), writes it and offers to open it;
// false with the reason in *error when it could not be written. Cancel writes nothing and returns true.
bool exportPdf(PrintService& service, const PrintDocument& document, const SaveSeams& seams, QString* error = nullptr);

// Paints every page of the document on a printer or PDF writer, one sheet per page, with the document's
// paper and margins. Returns false when the device cannot be painted on.
bool renderDocument(const PrintDocument& document, QPagedPaintDevice& device);

// One page as an image of the whole sheet (margins included), for tests and screenshots.
QImage renderPageImage(const PrintDocument& document, int page, int dotsPerInch = 96);

// Tests: records what was asked instead of opening dialogs or printers.
class RecordingPrintService final : public PrintService {
public:
    struct Call {
        QString kind; // "preview", "print" or "pdf"
        PrintDocument document;
        QString path;
    };
    void preview(const PrintDocument& document, QWidget*) override { m_calls.append({QStringLiteral("preview"), document, {}}); }
    bool print(const PrintDocument& document, QWidget*) override {
        m_calls.append({QStringLiteral("print"), document, {}});
        return true;
    }
    bool writePdf(const PrintDocument& document, const QString& path, QString* = nullptr) override {
        m_calls.append({QStringLiteral("pdf"), document, path});
        return true;
    }
    const QVector<Call>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    QVector<Call> m_calls;
};

// The service used when the application sets none.
QtPrintService& defaultPrintService();

} // namespace tavrin
