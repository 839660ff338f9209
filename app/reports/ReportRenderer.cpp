/*
 * Paints prepared report pages, whose geometry is in millimetres, onto any QPainter by scaling
 * with a dots-per-millimetre factor. PaintPreparedPage is the single drawing routine:
 * RenderPageImage uses it for screen images, and PaintDocument uses it for printers and PDF
 * writers, so all outputs share one layout. The same pages are also turned into CSV rows and
 * searched for text. Failures that matter to the user are raised as ReportError for the caller to
 * show.
 */
#include "reports/ReportRenderer.h"
#include "reports/ReportTextMeasure.h"

#include "core/services/Texts.h"

#include "core/services/SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

QRectF Scaled(const QRectF &rect, double k)
{
    // Converts millimetres to device units by multiplying every coordinate by k.
    return QRectF(rect.left() * k, rect.top() * k, rect.width() * k, rect.height() * k);
}

QPen LinePen(const QColor &color, double widthMm, double k)
{
    QPen pen(color);
    // The pen never gets thinner than half a device pixel. Example: 0.1 mm at 96 dpi (k ≈ 3.78)
    // would be 0.38 pixels and is drawn as 0.5. Flat caps make lines end exactly at their
    // endpoints, so frame sides do not overshoot the corners.
    pen.setWidthF(std::max(0.5, widthMm * k));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void PaintText(QPainter &painter, const PreparedItem &item, double k)
{
    const QRectF rect = Scaled(item.rect, k);
    // The order is fill, then text, then frame, so the fill never covers the letters or the
    // border.
    if (item.fill.isValid())
        painter.fillRect(rect, item.fill);
    if (!item.text.isEmpty()) {
        painter.setFont(ReportQFont(item.font));
        painter.setPen(item.color);
        // The text is inset by the same padding ReportTextMeasure works with, so measured and
        // painted wrapping agree.
        const QRectF inner = rect.adjusted(kReportTextPadX * k, kReportTextPadY * k, -kReportTextPadX * k, -kReportTextPadY * k);
        int flags = int(item.align);
        if (item.wrap)
            flags |= Qt::TextWordWrap;
        painter.drawText(inner, flags, item.text);
    }
    if (item.frame != FrameNone) {
        // Frame sides are always black and follow the item's line width, not its text colour.
        painter.setPen(LinePen(Qt::black, item.lineWidth, k));
        if (item.frame & FrameLeft)
            painter.drawLine(rect.topLeft(), rect.bottomLeft());
        if (item.frame & FrameTop)
            painter.drawLine(rect.topLeft(), rect.topRight());
        if (item.frame & FrameRight)
            painter.drawLine(rect.topRight(), rect.bottomRight());
        if (item.frame & FrameBottom)
            painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
}

} // namespace

void PaintPreparedPage(QPainter &painter, const PreparedPage &page, double dotsPerMm)
{
    const double k = dotsPerMm;
    // Save and restore leave the caller's painter state (render hints, pen, brush) as it was,
    // which matters when PaintDocument paints page after page with one painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Bands and items are drawn in their stored order, so a later item paints over an earlier one.
    for (const PreparedBand &band : page.bands) {
        for (const PreparedItem &item : band.items) {
            switch (item.kind) {
            case ReportItemKind::Text:
                PaintText(painter, item, k);
                break;
            case ReportItemKind::Line:
                painter.setPen(LinePen(item.color, item.lineWidth, k));
                painter.drawLine(item.p1 * k, item.p2 * k);
                break;
            case ReportItemKind::Rect: {
                const QRectF rect = Scaled(item.rect, k);
                if (item.fill.isValid())
                    painter.fillRect(rect, item.fill);
                painter.setPen(LinePen(item.color, item.lineWidth, k));
                // Without a brush, drawRect draws only the outline and keeps the fill painted just
                // before.
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect);
                break;
            }
            case ReportItemKind::Picture:
                // A null picture is skipped rather than drawn as an empty rectangle.
                if (!item.picture.isNull())
                    painter.drawImage(Scaled(item.rect, k), item.picture);
                break;
            }
        }
    }
    painter.restore();
}

QImage RenderPageImage(const PreparedPage &page, double dpi)
{
    const double k = dpi / kReportMmPerInch;
    // The size is rounded up, so the last partial pixel row and column still belong to the page.
    // Example: A4 at 96 dpi (k ≈ 3.78) gives 794×1123 pixels.
    QImage image(QSize(int(std::ceil(page.size.width() * k)), int(std::ceil(page.size.height() * k))),
                 QImage::Format_ARGB32_Premultiplied);
    // The image records its resolution in dots per metre, which is k × 1000.
    const int dotsPerMeter = int(std::lround(dpi / kReportMmPerInch * 1000.0));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds undefined pixels; white paper has to be painted first.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPreparedPage(painter, page, k);
    return image;
}

void PaintDocument(QPagedPaintDevice &device, const PreparedDocument &document, int fromPage, int toPage)
{
    const int count = int(document.pages.size());
    // Examples with 5 pages: 0..0 prints 1 to 5, and 3..9 prints 3 to 5. An empty document gives
    // first 1 and last 0, and returns without opening the device.
    int first = fromPage > 0 ? fromPage : 1;
    int last = toPage > 0 ? std::min(toPage, count) : count;
    if (first > last)
        return;
    const QSizeF size = document.pages[size_t(first - 1)].size;
    // The paper size comes from the first printed page and is set once, before the painter begins,
    // for every following page. There are no margins because the pages carry their own.
    device.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("Der Drucker kann nicht angesprochen werden."));
    // The device's resolution, not its paint rectangle: a printer with
    // hardware margins still takes millimetres from the paper's corner.
    const double dpmm = device.logicalDpiX() / kReportMmPerInch;
    const QRectF paperPx = device.pageLayout().fullRectPixels(device.logicalDpiX());
    const QRectF paintPx = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // The offset from the paint area to the paper corner; translating by it puts millimetre 0 at
    // the paper's edge.
    const QPointF shift = paperPx.topLeft() - paintPx.topLeft();
    for (int p = first; p <= last; ++p) {
        // A device that refuses a new page (a cancelled printer job) ends the painter before the
        // error is thrown.
        if (p > first && !device.newPage()) {
            painter.end();
            throw ReportError(QStringLiteral("Der Druck wurde abgebrochen."));
        }
        painter.save();
        painter.translate(shift);
        PaintPreparedPage(painter, document.pages[size_t(p - 1)], dpmm);
        painter.restore();
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("Der Druck konnte nicht abgeschlossen werden."));
}

void ExportPdf(const PreparedDocument &document, const QString &path)
{
    // Made in memory and then written whole or not at all: a failed export
    // leaves an earlier file of that name as it was.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&file);
        // 1200 dpi gives the PDF's coordinates fine enough steps for small fonts and thin lines.
        writer.setResolution(1200);
        writer.setTitle(document.name);
        writer.setCreator(QStringLiteral("didud"));
        if (document.pages.empty()) {
            // A PDF needs a page; an empty report gives one blank page.
            QPainter painter(&writer);
        } else {
            PaintDocument(writer, document);
        }
    }
    file.close();
    if (const int error = WriteFileWhole(path, file.data()); error != 0)
        throw ReportError(FileWriteFailedText(path, error));
}

namespace {

// Line breaks are layout (a column head on two lines): a spreadsheet cell
// gets the words on one line.
QString ReportCsvCell(QString text)
{
    // "\r\n" is replaced first so it becomes one space rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return CsvCell(text);
}

} // namespace

QByteArray DocumentCsv(const PreparedDocument &document)
{
    // A line per row of texts as the page shows them: the texts of a band
    // that stand at one height, left to right. A band laid out as a form
    // (label and value pairs) so gives a line per form row, as a
    // spreadsheet user expects.
    QString out;
    for (const PreparedPage &page : document.pages) {
        for (const PreparedBand &band : page.bands) {
            std::vector<const PreparedItem *> items;
            for (const PreparedItem &item : band.items) {
                // An empty filled text is a background box, not a column.
                const bool background = item.text.isEmpty() && item.fill.isValid();
                if (item.kind == ReportItemKind::Text && !background)
                    items.push_back(&item);
            }
            // Items whose tops differ by no more than 0.5 mm count as one row and are ordered left
            // to right. stable_sort keeps the band order for items with equal keys.
            std::stable_sort(items.begin(), items.end(), [](const PreparedItem *a, const PreparedItem *b) {
                if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
                    return a->rect.top() < b->rect.top();
                return a->rect.left() < b->rect.left();
            });
            size_t at = 0;
            while (at < items.size()) {
                const double top = items[at]->rect.top();
                QStringList cells;
                bool anyText = false;
                // Example: texts at tops 10.0 mm (left 50) and 10.3 mm (left 5), then one at 20
                // mm, give the rows "left 5;left 50" and a separate row for the third.
                for (; at < items.size() && std::abs(items[at]->rect.top() - top) <= 0.5; ++at) {
                    cells << ReportCsvCell(items[at]->text);
                    // Empty texts still become empty cells, so the columns of a row stay in place;
                    // a row is dropped only if all its cells are empty.
                    anyText = anyText || !items[at]->text.isEmpty();
                }
                if (!anyText)
                    continue; // a filled box or an empty frame: nothing to read
                out += cells.join(QLatin1Char(';'));
                out += QLatin1String("\r\n");
            }
        }
    }
    // Cells are separated by semicolons and rows end with CRLF, all encoded as UTF-8.
    return out.toUtf8();
}

void ExportCsv(const PreparedDocument &document, const QString &path)
{
    if (const int error = WriteFileWhole(path, DocumentCsv(document)); error != 0)
        throw ReportError(FileWriteFailedText(path, error));
}

QList<int> FindInDocument(const PreparedDocument &document, const QString &text)
{
    QList<int> pages;
    if (text.isEmpty())
        return pages;
    // Gives 0-based page indices in ascending order, each page at most once, because the first
    // matching text ends the search of that page.
    for (size_t p = 0; p < document.pages.size(); ++p) {
        for (const QString &pageText : document.pages[p].texts()) {
            if (pageText.contains(text, Qt::CaseInsensitive)) {
                pages << int(p);
                break;
            }
        }
    }
    return pages;
}

QPrinter *DefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    // The caller owns the returned printer. An invalid one is deleted and nullptr is returned,
    // just as when there is no default printer at all.
    auto *printer = new QPrinter(info, QPrinter::HighResolution);
    if (!printer->isValid()) {
        delete printer;
        return nullptr;
    }
    printer->setPageSize(QPageSize(QPageSize::A4));
    // Full-page mode makes the printer's coordinates start at the paper corner rather than inside
    // its margins.
    printer->setFullPage(true);
    return printer;
}
