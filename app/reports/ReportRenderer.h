#pragma once
// Drawing a prepared document: one painter routine for the preview, the
// printer and the PDF file, so the three show the same pages; and the CSV
// file of its texts.

#include "reports/ReportEngine.h"

#include <QImage>
#include <QString>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

// Paints the page with its top left corner at the painter's origin, at
// `dotsPerMm` device pixels per millimetre. Fonts are given in points and
// follow the device's resolution, so the device's logical resolution must
// be dotsPerMm × 25.4 dots per inch (true for printers, PDF writers and for
// images made by RenderPageImage).
void PaintPreparedPage(QPainter &painter, const PreparedPage &page, double dotsPerMm);

// The page as an image at the given resolution, on white.
QImage RenderPageImage(const PreparedPage &page, double dpi);

// Pages `fromPage`..`toPage` (from 1; 0 and 0 for all) onto a paged device
// (a printer or a PDF writer), one device page per page. Throws ReportError
// when the device cannot be painted on (no usable printer).
void PaintDocument(QPagedPaintDevice &device, const PreparedDocument &document, int fromPage = 0, int toPage = 0);

// The document as a PDF file (A4, text kept as text). Throws ReportError
// when the file cannot be written.
void ExportPdf(const PreparedDocument &document, const QString &path);

// The document as CSV: one line per row of texts of each printed band (the
// texts at one height, left to right), separated by ";"; a text's line
// breaks become blanks, and a text holding ";" or a quote is quoted. UTF-8.
// Throws ReportError when the file cannot be written.
QByteArray DocumentCsv(const PreparedDocument &document);
void ExportCsv(const PreparedDocument &document, const QString &path);

// The pages (from 0) whose texts contain `text`, without regard to case.
QList<int> FindInDocument(const PreparedDocument &document, const QString &text);

// A printer that can print: the system's default printer, or none. The
// caller owns the result.
QPrinter *DefaultPrinter();
