#pragma once
// The program's own report engine: templates in a small XML format
// (ReportTemplate.h), named report datasets over the program's datasets, a
// prepare step that lays the bands out on A4 pages into a prepared document
// (plain data, inspectable without a display; ReportLayout.cpp, measuring
// texts with ReportTextMeasure.h), and a renderer for preview, printer, PDF
// and CSV (ReportRenderer.h).

#include "core/data/DataSource.h"
#include "core/data/Dataset.h"
#include "reports/ReportTemplate.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// ---- the prepared document ------------------------------------------------

// One item as it stands on a printed page: its references replaced by their
// texts, positioned in millimetres from the page's top left corner.
struct PreparedItem {
    ReportItemKind kind = ReportItemKind::Text;
    QRectF rect;
    QPointF p1, p2;
    QString text;
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    QColor color = Qt::black;
    QColor fill;
    unsigned frame = FrameNone;
    double lineWidth = 0.2;
    QImage picture;        // picture: what the enter-view callback gave it
};

struct PreparedBand {
    ReportBandKind kind = ReportBandKind::Title;
    QString dataset;
    QRectF rect;           // on the page
    std::vector<PreparedItem> items;
};

struct PreparedPage {
    QSizeF size{210, 297};
    int templatePage = 0;  // the template page it came from (from 0)
    std::vector<PreparedBand> bands;
    // Every text of the page, in band order, items left to right.
    QStringList texts() const;
};

struct PreparedDocument {
    QString name;
    std::vector<PreparedPage> pages;
    bool isEmpty() const { return pages.empty(); }
};

// ---- the report -----------------------------------------------------------

// What the enter-view callback sees of an item the preparation enters.
class ReportView {
public:
    explicit ReportView(PreparedItem &item) : m_item(item) {}
    ReportItemKind kind() const { return m_item.kind; }
    bool isPicture() const { return m_item.kind == ReportItemKind::Picture; }
    // The view's size in millimetres, and in whole pixels at the resolution
    // pictures are drawn in (300 dpi).
    QSizeF sizeMm() const { return m_item.rect.size(); }
    QSize pixelSize() const;
    static constexpr double kPictureDpi = 300.0;
    // Replaces the picture of a picture view (ignored for other kinds).
    void setPicture(const QImage &picture);

private:
    PreparedItem &m_item;
};

// Told while the report is prepared: records laid out so far and in all.
// Returning false cancels the preparation.
using ReportProgress = std::function<bool(int done, int total)>;

class Report {
public:
    Report() = default;

    // Loads the template anew from the file (nothing is cached, so a changed
    // file takes effect on the next run). Throws ReportError.
    void loadFromFile(const QString &path);
    void setTemplate(ReportTemplate report);
    bool isLoaded() const { return m_loaded; }
    const ReportTemplate &reportTemplate() const { return m_template; }

    // The datasets the template addresses by name (report datasets of the
    // dataset layer: a dataset and its range). Not owned.
    void setDataSets(const QList<ReportDataSet *> &dataSets);
    void setMainDataSet(ReportDataSet *dataSet) { m_main = dataSet; }
    ReportDataSet *mainDataSet() const { return m_main; }

    // Template pages, counted from 0. Setting the visibility of a page that
    // does not exist does nothing.
    int pageCount() const { return int(m_template.pages.size()); }
    bool pageVisible(int page) const;
    void setPageVisible(int page, bool visible);

    // Called for every item the preparation places, in page order, with the
    // item's text lines (a text: its text after the references; a picture:
    // its own text lines) and the item.
    std::function<void(const QStringList &lines, ReportView &view)> onEnterView;

    // Lays the visible pages out into the prepared document. False when the
    // progress callback cancelled (the prepared document is then empty).
    // Throws ReportError for a reference to a dataset or field that does not
    // exist, and passes database errors on. Moves the datasets of data bands
    // and leaves each on the record it was on.
    bool prepare(const ReportProgress &progress = {});
    const PreparedDocument &prepared() const { return m_prepared; }

    // Drops the template and the prepared pages.
    void clear();

private:
    ReportTemplate m_template;
    bool m_loaded = false;
    QList<ReportDataSet *> m_dataSets;
    ReportDataSet *m_main = nullptr;
    PreparedDocument m_prepared;
};
