/*
 * Lists a prepared page's texts in reading order, sizes picture items in pixels and fills them,
 * and holds a report's template, data sets and page visibility. Loading a file or setting a
 * template clears first, so no earlier prepared document outlives the template it came from.
 * Visibility calls ignore page numbers out of range, and reading one gives false.
 */
#include "reports/ReportEngine.h"

#include <QImage>

#include <algorithm>
#include <cmath>

QStringList PreparedPage::texts() const
{
    QStringList result;
    for (const PreparedBand &band : bands) {
        std::vector<const PreparedItem *> items;
        for (const PreparedItem &item : band.items)
            if (item.kind == ReportItemKind::Text && !item.text.isEmpty())
                items.push_back(&item);
        std::stable_sort(items.begin(), items.end(), [](const PreparedItem *a, const PreparedItem *b) {
            // Tops within half a unit count as one row, ordered left to right; texts come band by
            // band, in band order.
            if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
                return a->rect.top() < b->rect.top();
            return a->rect.left() < b->rect.left();
        });
        for (const PreparedItem *item : items)
            result << item->text;
    }
    return result;
}

QSize ReportView::pixelSize() const
{
    // Millimetres to pixels, as the name perMm has it: 25.4 mm make an inch, so each side is its
    // length × kPictureDpi / 25.4, rounded to the nearest whole pixel.
    const double perMm = kPictureDpi / 25.4;
    return QSize(int(std::lround(m_item.rect.width() * perMm)), int(std::lround(m_item.rect.height() * perMm)));
}

void ReportView::setPicture(const QImage &picture)
{
    // Items of any other kind keep no picture and ignore the call.
    if (m_item.kind == ReportItemKind::Picture)
        m_item.picture = picture;
}

// ============================================================== report

void Report::loadFromFile(const QString &path)
{
    clear();
    m_template = LoadReportTemplate(path);
    m_loaded = true;
}

void Report::setTemplate(ReportTemplate report)
{
    clear();
    m_template = std::move(report);
    m_loaded = true;
}

void Report::setDataSets(const QList<ReportDataSet *> &dataSets)
{
    m_dataSets = dataSets;
}

bool Report::pageVisible(int page) const
{
    return page >= 0 && page < pageCount() && m_template.pages[size_t(page)].visible;
}

void Report::setPageVisible(int page, bool visible)
{
    if (page >= 0 && page < pageCount())
        m_template.pages[size_t(page)].visible = visible;
}

void Report::clear()
{
    m_template = ReportTemplate();
    m_loaded = false;
    m_prepared = PreparedDocument();
}
