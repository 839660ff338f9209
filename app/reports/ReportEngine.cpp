#include "reports/ReportEngine.h"

#include "core/data/Dataset.h"
#include "core/data/FieldValue.h"
#include "core/services/Dates.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

ReportError::ReportError(const QString &message) : std::runtime_error(message.toStdString()) {}

// ============================================================== template

namespace {

bool ReadBool(const QXmlStreamAttributes &attributes, const char *name, bool fallback)
{
    const QStringView value = attributes.value(QLatin1String(name));
    if (value.isNull())
        return fallback;
    return value == u"true" || value == u"1" || value == u"yes";
}

class TemplateReader {
public:
    TemplateReader(const QByteArray &xml, QString sourceName) : m_xml(xml), m_source(std::move(sourceName)) {}

    ReportTemplate read()
    {
        ReportTemplate report;
        if (!m_xml.readNextStartElement() || m_xml.name() != u"report")
            fail(QStringLiteral("kein Berichtsformular (<report> erwartet)"));
        const QXmlStreamAttributes a = m_xml.attributes();
        report.name = a.value(QLatin1String("name")).toString();
        report.pageSize = QSizeF(number(a, "pageWidth", 210), number(a, "pageHeight", 297));
        report.marginLeft = number(a, "marginLeft", report.marginLeft);
        report.marginTop = number(a, "marginTop", report.marginTop);
        report.marginRight = number(a, "marginRight", report.marginRight);
        report.marginBottom = number(a, "marginBottom", report.marginBottom);
        report.font = font(a, report.font);
        if (report.pageSize.width() <= report.marginLeft + report.marginRight
            || report.pageSize.height() <= report.marginTop + report.marginBottom)
            fail(QStringLiteral("die Ränder sind größer als die Seite"));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"page")
                report.pages.push_back(page(report.font));
            else
                fail(QStringLiteral("unbekanntes Element <%1>").arg(m_xml.name()));
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return report;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw ReportError(QStringLiteral("Berichtsformular %1, Zeile %2: %3")
                              .arg(m_source.isEmpty() ? QStringLiteral("?") : m_source)
                              .arg(m_xml.lineNumber())
                              .arg(what));
    }

    double number(const QXmlStreamAttributes &attributes, const char *name, double fallback) const
    {
        const QStringView value = attributes.value(QLatin1String(name));
        if (value.isNull())
            return fallback;
        bool ok = false;
        const double result = value.toDouble(&ok);
        if (!ok || !std::isfinite(result))
            fail(QStringLiteral("%1=\"%2\" ist keine Zahl").arg(QLatin1String(name), value));
        return result;
    }

    QColor color(const QXmlStreamAttributes &attributes, const char *name, const QColor &fallback) const
    {
        const QStringView value = attributes.value(QLatin1String(name));
        if (value.isNull())
            return fallback;
        QColor result = QColor::fromString(value);
        if (!result.isValid())
            fail(QStringLiteral("%1=\"%2\" ist keine Farbe").arg(QLatin1String(name), value));
        return result;
    }

    ReportFont font(const QXmlStreamAttributes &attributes, const ReportFont &base) const
    {
        ReportFont result = base;
        if (attributes.hasAttribute(QLatin1String("font")))
            result.family = attributes.value(QLatin1String("font")).toString();
        if (attributes.hasAttribute(QLatin1String("fontSize")))
            result.pointSize = number(attributes, "fontSize", base.pointSize);
        if (attributes.hasAttribute(QLatin1String("size")))
            result.pointSize = number(attributes, "size", base.pointSize);
        result.bold = ReadBool(attributes, "bold", base.bold);
        result.italic = ReadBool(attributes, "italic", base.italic);
        if (result.pointSize <= 0)
            fail(QStringLiteral("Schriftgröße muss positiv sein"));
        return result;
    }

    QRectF rect(const QXmlStreamAttributes &a) const
    {
        const QRectF result(number(a, "x", 0), number(a, "y", 0), number(a, "w", 0), number(a, "h", 0));
        if (result.width() < 0 || result.height() < 0)
            fail(QStringLiteral("negative Breite oder Höhe"));
        return result;
    }

    ReportPage page(const ReportFont &reportFont)
    {
        ReportPage result;
        result.visible = ReadBool(m_xml.attributes(), "visible", true);
        const ReportFont pageFont = font(m_xml.attributes(), reportFont);
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"band")
                result.bands.push_back(band(pageFont));
            else
                fail(QStringLiteral("unbekanntes Element <%1> in <page>").arg(m_xml.name()));
        }
        return result;
    }

    ReportBand band(const ReportFont &pageFont)
    {
        static const QHash<QString, ReportBandKind> kinds = {
            {QStringLiteral("pageHeader"), ReportBandKind::PageHeader},
            {QStringLiteral("title"), ReportBandKind::Title},
            {QStringLiteral("columnHeader"), ReportBandKind::ColumnHeader},
            {QStringLiteral("data"), ReportBandKind::Data},
            {QStringLiteral("footer"), ReportBandKind::Footer},
            {QStringLiteral("summary"), ReportBandKind::Summary},
            {QStringLiteral("pageFooter"), ReportBandKind::PageFooter},
        };
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportBand result;
        const QString kind = a.value(QLatin1String("kind")).toString();
        if (!kinds.contains(kind))
            fail(QStringLiteral("unbekannte Bandart \"%1\"").arg(kind));
        result.kind = kinds.value(kind);
        result.dataset = a.value(QLatin1String("dataset")).toString();
        if (result.kind == ReportBandKind::Data && result.dataset.isEmpty())
            fail(QStringLiteral("ein Datenband braucht dataset=\"…\""));
        result.height = number(a, "height", 0);
        if (result.height < 0)
            fail(QStringLiteral("negative Bandhöhe"));
        result.stretch = ReadBool(a, "stretch", false);
        const ReportFont bandFont = font(a, pageFont);
        while (m_xml.readNextStartElement())
            result.items.push_back(item(bandFont));
        return result;
    }

    ReportItem item(const ReportFont &bandFont)
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportItem result;
        result.font = font(a, bandFont);
        result.color = color(a, "color", Qt::black);
        result.fill = color(a, "fill", QColor());
        result.lineWidth = number(a, "width", result.lineWidth);
        if (m_xml.name() == u"text") {
            result.kind = ReportItemKind::Text;
            result.rect = rect(a);
            result.wrap = ReadBool(a, "wrap", false);
            result.lineWidth = number(a, "frameWidth", result.lineWidth);
            result.align = alignment(a);
            result.frame = frame(a);
            result.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        } else if (m_xml.name() == u"line") {
            result.kind = ReportItemKind::Line;
            result.p1 = QPointF(number(a, "x1", 0), number(a, "y1", 0));
            result.p2 = QPointF(number(a, "x2", 0), number(a, "y2", 0));
            m_xml.skipCurrentElement();
        } else if (m_xml.name() == u"rect") {
            result.kind = ReportItemKind::Rect;
            result.rect = rect(a);
            m_xml.skipCurrentElement();
        } else if (m_xml.name() == u"picture") {
            result.kind = ReportItemKind::Picture;
            result.rect = rect(a);
            result.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        } else {
            fail(QStringLiteral("unbekanntes Element <%1> in <band>").arg(m_xml.name()));
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return result;
    }

    Qt::Alignment alignment(const QXmlStreamAttributes &a) const
    {
        Qt::Alignment result;
        const QStringView h = a.value(QLatin1String("align"));
        if (h.isNull() || h == u"left")
            result |= Qt::AlignLeft;
        else if (h == u"center")
            result |= Qt::AlignHCenter;
        else if (h == u"right")
            result |= Qt::AlignRight;
        else
            fail(QStringLiteral("align=\"%1\" unbekannt").arg(h));
        const QStringView v = a.value(QLatin1String("valign"));
        if (v.isNull() || v == u"top")
            result |= Qt::AlignTop;
        else if (v == u"center")
            result |= Qt::AlignVCenter;
        else if (v == u"bottom")
            result |= Qt::AlignBottom;
        else
            fail(QStringLiteral("valign=\"%1\" unbekannt").arg(v));
        return result;
    }

    unsigned frame(const QXmlStreamAttributes &a) const
    {
        unsigned result = FrameNone;
        const QString value = a.value(QLatin1String("frame")).toString();
        for (const QString &side : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString s = side.trimmed();
            if (s == QLatin1String("all"))
                result |= FrameAll;
            else if (s == QLatin1String("left"))
                result |= FrameLeft;
            else if (s == QLatin1String("top"))
                result |= FrameTop;
            else if (s == QLatin1String("right"))
                result |= FrameRight;
            else if (s == QLatin1String("bottom"))
                result |= FrameBottom;
            else
                fail(QStringLiteral("frame=\"%1\" unbekannt").arg(value));
        }
        return result;
    }

    QXmlStreamReader m_xml;
    QString m_source;
};

} // namespace

ReportTemplate ParseReportTemplate(const QByteArray &xml, const QString &sourceName)
{
    return TemplateReader(xml, sourceName).read();
}

ReportTemplate LoadReportTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Das Berichtsformular %1 kann nicht gelesen werden: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray xml = file.readAll();
    // The file is read for every report, so a changed template takes effect
    // at once; only a text that is the same as last time is not parsed again
    // (printing all sheets reads the same template for every field).
    struct Parsed {
        QByteArray xml;
        ReportTemplate report;
    };
    static QHash<QString, Parsed> parsed;
    const auto known = parsed.constFind(path);
    if (known != parsed.constEnd() && known->xml == xml)
        return known->report;
    ReportTemplate report = ParseReportTemplate(xml, QFileInfo(path).fileName());
    parsed.insert(path, {xml, report});
    return report;
}

QStringList PreparedPage::texts() const
{
    QStringList result;
    for (const PreparedBand &band : bands) {
        std::vector<const PreparedItem *> items;
        for (const PreparedItem &item : band.items)
            if (item.kind == ReportItemKind::Text && !item.text.isEmpty())
                items.push_back(&item);
        std::stable_sort(items.begin(), items.end(), [](const PreparedItem *a, const PreparedItem *b) {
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
    const double perMm = kPictureDpi / 25.4;
    return QSize(int(std::lround(m_item.rect.width() * perMm)), int(std::lround(m_item.rect.height() * perMm)));
}

void ReportView::setPicture(const QImage &picture)
{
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

namespace {

// Page numbers are known only when every page is laid out; until then the
// texts hold these marks.
const QString kPageMark = QStringLiteral("\x01PAGE\x01");
const QString kPagesMark = QStringLiteral("\x01PAGES\x01");

constexpr double kMmPerInch = 25.4;
// Room between a text and its frame, in millimetres; the renderer uses the
// same, so a measured text fits where it is drawn.
constexpr double kPadX = 0.6;
constexpr double kPadY = 0.3;

// Texts never shrink below this share of their size to fit a line.
constexpr double kMinShrink = 0.7;

QString FormatNumber(double value, int decimals)
{
    QString format = QStringLiteral("###,##0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return FieldValues::formatFloat(value, format);
}

std::optional<double> NumberOf(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble();
    default:
        break;
    }
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double result = text.toDouble(&ok);
    return ok && std::isfinite(result) ? std::optional<double>(result) : std::nullopt;
}

QString FormatDateValue(const QVariant &value)
{
    if (value.isNull())
        return {};
    QDateTime dateTime;
    if (value.typeId() == QMetaType::QDate)
        dateTime = MakeDateTime(value.toDate());
    else if (value.typeId() == QMetaType::QDateTime)
        dateTime = value.toDateTime();
    else if (!StorageTextToDate(value.toString().trimmed(), &dateTime))
        return value.toString();
    if (IsEmptyDateValue(dateTime))
        return {};
    return dateTime.date().toString(QStringLiteral("dd.MM.yyyy"));
}

bool IsCheckedText(const QString &text)
{
    static const QStringList yes = {QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("J"),
                                    QStringLiteral("JA"), QStringLiteral("TRUE")};
    return yes.contains(text.trimmed().toUpper());
}

struct Source {
    ReportDataSet *reportDataSet = nullptr;
    Dataset *dataset = nullptr;
    int firstRow = 0;
    int lastRow = -1; // inclusive; empty range when lastRow < firstRow
    int rows() const { return lastRow >= firstRow ? lastRow - firstRow + 1 : 0; }
    // The row of the data band running over the dataset now; -1: none.
    mutable int runningRow = -1;
};

// ---- measuring texts ----------------------------------------------------

// The measures of texts in one font at the preparation's resolution. Fonts
// and their metrics are made once per font for the program's run, and a
// text's width once per text: the labels and most values of a report come
// again on every row and every sheet. What is measured here is exactly what
// was measured afresh before, so the layout stays the same.
class FontMeasures {
public:
    static constexpr double kMeasureDpi = 1200.0;

    static FontMeasures &of(const ReportFont &font)
    {
        // Few fonts per report, asked for by every text: the last one first.
        // Never freed: font metrics must not outlive the application object,
        // and static destruction comes after it.
        static auto &fonts = *new std::vector<std::pair<ReportFont, std::unique_ptr<FontMeasures>>>();
        static size_t last = 0;
        if (last < fonts.size() && fonts[last].first == font)
            return *fonts[last].second;
        for (last = 0; last < fonts.size(); ++last)
            if (fonts[last].first == font)
                return *fonts[last].second;
        fonts.emplace_back(font, std::make_unique<FontMeasures>(font));
        return *fonts[last].second;
    }

    explicit FontMeasures(const ReportFont &font) : m_metrics(qfont(font), &measureDevice()) {}

    double width(const QString &text) { return cached(m_widths, text, [this](const QString &t) {
        return m_metrics.horizontalAdvance(t);
    }); }

    // The widest of the text's lines.
    double widestLine(const QString &text)
    {
        if (!text.contains(QLatin1Char('\n')))
            return width(text);
        return cached(m_widestLines, text, [this](const QString &t) {
            double widest = 0;
            for (const QString &line : t.split(QLatin1Char('\n')))
                widest = std::max(widest, width(line));
            return widest;
        });
    }

    // The widest of the text's words (parted by white space).
    double longestWord(const QString &text)
    {
        return cached(m_longestWords, text, [this](const QString &t) {
            static const QRegularExpression blanks(QStringLiteral("\\s+"));
            double widest = 0;
            for (const QString &word : t.split(blanks, Qt::SkipEmptyParts))
                widest = std::max(widest, width(word));
            return widest;
        });
    }

    // The height of `text` wrapped at words within `width` (device pixels).
    double wrappedHeight(const QString &text, double width)
    {
        const std::pair<QString, double> key(text, width);
        const auto known = m_heights.constFind(key);
        if (known != m_heights.constEnd())
            return *known;
        if (m_heights.size() > kKeep)
            m_heights.clear();
        const QRectF bounds = m_metrics.boundingRect(QRectF(0, 0, width, 1e6),
                                                     int(Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop), text);
        m_heights.insert(key, bounds.height());
        return bounds.height();
    }

private:
    // Texts kept per font; beyond it the cache starts again.
    static constexpr qsizetype kKeep = 50000;

    template <typename Measure>
    static double cached(QHash<QString, double> &cache, const QString &text, Measure measure)
    {
        const auto known = cache.constFind(text);
        if (known != cache.constEnd())
            return *known;
        const double value = measure(text);
        if (cache.size() > kKeep)
            cache.clear();
        cache.insert(text, value);
        return value;
    }

    static QFont qfont(const ReportFont &font)
    {
        QFont result(font.family);
        result.setPointSizeF(font.pointSize);
        result.setBold(font.bold);
        result.setItalic(font.italic);
        result.setHintingPreference(QFont::PreferNoHinting);
        return result;
    }

    static const QImage &measureDevice()
    {
        static const QImage device = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            const int dotsPerMeter = int(std::lround(kMeasureDpi / 25.4 * 1000.0));
            image.setDotsPerMeterX(dotsPerMeter);
            image.setDotsPerMeterY(dotsPerMeter);
            return image;
        }();
        return device;
    }

    QFontMetricsF m_metrics;
    QHash<QString, double> m_widths;
    QHash<QString, double> m_widestLines;
    QHash<QString, double> m_longestWords;
    QHash<std::pair<QString, double>, double> m_heights;
};

// A reference of a text, read once per prepared report.
struct CompiledReference {
    enum class Kind { Page, Pages, Date, Count, Sum, Value, Nothing };
    Kind kind = Kind::Nothing;
    const Source *source = nullptr;
    const Field *field = nullptr; // Sum (null when the range is empty), Value
    int sumDecimals = 2;
    QString format;
};

// A text of the template as literal pieces and references in turn.
struct CompiledText {
    struct Piece {
        QString literal;
        int reference = -1; // index into references, or -1 for a literal
    };
    std::vector<Piece> pieces;
    std::vector<CompiledReference> references;
};

class Preparer {
public:
    Preparer(const ReportTemplate &report, const QList<ReportDataSet *> &dataSets,
             const std::function<void(const QStringList &, ReportView &)> &onEnterView, const ReportProgress &progress)
        : m_report(report), m_onEnterView(onEnterView), m_progress(progress)
    {
        for (ReportDataSet *dataSet : dataSets) {
            if (!dataSet)
                continue;
            Source source;
            source.reportDataSet = dataSet;
            source.dataset = dataSet->dataset();
            if (source.dataset && source.dataset->isActive() && !source.dataset->isEmpty()) {
                const int current = std::max(0, source.dataset->currentRow());
                source.firstRow = dataSet->rangeBegin() == ReportRangeBegin::First ? 0 : current;
                source.lastRow = dataSet->rangeEnd() == ReportRangeEnd::Last ? source.dataset->recordCount() - 1
                                                                            : current;
            }
            m_sources.insert(dataSet->objectName().toLower(), source);
        }
    }

    // False when cancelled.
    bool run(PreparedDocument &document)
    {
        document = PreparedDocument();
        document.name = m_report.name;
        m_document = &document;
        m_total = 0;
        for (const ReportPage &page : m_report.pages)
            if (page.visible)
                for (const ReportBand &band : page.bands)
                    if (band.kind == ReportBandKind::Data)
                        m_total += source(band.dataset).rows();
        if (!tick())
            return false;
        for (size_t p = 0; p < m_report.pages.size(); ++p) {
            if (!m_report.pages[p].visible)
                continue;
            if (!layOutPage(int(p)))
                return false;
        }
        const QString pages = QString::number(document.pages.size());
        for (size_t p = 0; p < document.pages.size(); ++p) {
            const QString number = QString::number(p + 1);
            for (PreparedBand &band : document.pages[p].bands)
                for (PreparedItem &item : band.items)
                    if (item.kind == ReportItemKind::Text && item.text.contains(QLatin1Char('\x01')))
                        item.text.replace(kPageMark, number).replace(kPagesMark, pages);
        }
        return true;
    }

private:
    const Source &source(const QString &name) const
    {
        const auto found = m_sources.constFind(name.toLower());
        if (found == m_sources.constEnd())
            throw ReportError(QStringLiteral("Der Bericht %1 kennt den Datenbestand \"%2\" nicht.")
                                  .arg(m_report.name, name));
        return *found;
    }

    bool tick()
    {
        if (!m_progress)
            return true;
        return m_progress(m_done, m_total);
    }

    // ---- references ------------------------------------------------------

    // The row a reference to the dataset reads: the row of the data band
    // that runs over it, otherwise its current record (the first of its
    // range when the current one lies outside it). -1: no record.
    int rowFor(const Source &src) const
    {
        if (src.runningRow >= 0)
            return src.runningRow;
        if (src.rows() == 0)
            return -1;
        const int current = src.dataset->currentRow();
        return current >= src.firstRow && current <= src.lastRow ? current : src.firstRow;
    }

    Field &fieldOf(const Source &src, const QString &datasetName, const QString &fieldName) const
    {
        Field *field = src.dataset && src.dataset->isActive() ? src.dataset->findField(fieldName) : nullptr;
        if (!field)
            throw ReportError(QStringLiteral("Der Bericht %1 kennt das Feld \"%2.%3\" nicht.")
                                  .arg(m_report.name, datasetName, fieldName));
        return *field;
    }

    QString formatValue(const QVariant &value, const Field &field, const QString &format) const
    {
        if (format.isEmpty()) {
            if (field.type() == FieldType::Date)
                return FormatDateValue(value);
            return FieldValues::displayText(value, field.type(), field.displayFormat());
        }
        if (format.size() == 2 && format[0] == QLatin1Char('n') && format[1].isDigit()) {
            // An empty amount reads 0, as the inputs show it.
            const bool blank = value.isNull() || value.toString().trimmed().isEmpty();
            const std::optional<double> number = blank ? std::optional<double>(0.0) : NumberOf(value);
            if (!number)
                return value.toString();
            return FormatNumber(*number, format[1].digitValue());
        }
        if (format == QLatin1String("date"))
            return FormatDateValue(value);
        if (format == QLatin1String("check"))
            return IsCheckedText(value.toString()) ? QStringLiteral("X") : QString();
        if (format.startsWith(QLatin1String("choice:"))) {
            // A choice never made shows its first item, as the radio group
            // shows it; "-1" (no item chosen) shows nothing.
            const QStringList items = format.mid(7).split(QLatin1Char(';'));
            const QString stored = value.toString().trimmed();
            if (stored.isEmpty())
                return items.value(0);
            bool ok = false;
            const int index = stored.toInt(&ok);
            if (ok && index >= 0 && index < items.size())
                return items[index];
            if (ok && index < 0)
                return {};
            return stored;
        }
        throw ReportError(QStringLiteral("Der Bericht %1 kennt das Format \"%2\" nicht.").arg(m_report.name, format));
    }

    // Reads a reference once: which dataset and field it names, its format.
    // Throws ReportError for what the template names and the data lack.
    CompiledReference compileReference(const QString &reference) const
    {
        CompiledReference compiled;
        QString expression = reference;
        QString format;
        const qsizetype bar = reference.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            expression = reference.left(bar).trimmed();
            format = reference.mid(bar + 1).trimmed();
        }
        compiled.format = format;
        if (expression == QLatin1String("PAGE")) {
            compiled.kind = CompiledReference::Kind::Page;
            return compiled;
        }
        if (expression == QLatin1String("PAGES")) {
            compiled.kind = CompiledReference::Kind::Pages;
            return compiled;
        }
        if (expression == QLatin1String("DATE")) {
            compiled.kind = CompiledReference::Kind::Date;
            return compiled;
        }
        static const QRegularExpression aggregate(QStringLiteral("^(SUM|COUNT)\\(\\s*([^.)\\s]+)(?:\\.([^)\\s]+))?\\s*\\)$"));
        const QRegularExpressionMatch match = aggregate.match(expression);
        if (match.hasMatch()) {
            const QString datasetName = match.captured(2);
            const Source &src = source(datasetName);
            compiled.source = &src;
            if (match.captured(1) == QLatin1String("COUNT")) {
                compiled.kind = CompiledReference::Kind::Count;
                return compiled;
            }
            const QString fieldName = match.captured(3);
            if (fieldName.isEmpty())
                throw ReportError(QStringLiteral("SUM braucht ein Feld: [%1]").arg(reference));
            compiled.kind = CompiledReference::Kind::Sum;
            compiled.field = src.rows() > 0 ? &fieldOf(src, datasetName, fieldName) : nullptr;
            compiled.sumDecimals = format.size() == 2 && format[1].isDigit() ? format[1].digitValue() : 2;
            return compiled;
        }
        const qsizetype dot = expression.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            throw ReportError(QStringLiteral("Der Bericht %1 kennt den Verweis [%2] nicht.").arg(m_report.name, reference));
        const QString datasetName = expression.left(dot);
        const QString fieldName = expression.mid(dot + 1);
        const Source &src = source(datasetName);
        if (!src.dataset || !src.dataset->isActive())
            return compiled; // nothing to show
        compiled.kind = CompiledReference::Kind::Value;
        compiled.source = &src;
        compiled.field = &fieldOf(src, datasetName, fieldName);
        return compiled;
    }

    QString valueOf(const CompiledReference &reference) const
    {
        switch (reference.kind) {
        case CompiledReference::Kind::Page:
            return kPageMark;
        case CompiledReference::Kind::Pages:
            return kPagesMark;
        case CompiledReference::Kind::Date:
            return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        case CompiledReference::Kind::Count:
            return QString::number(reference.source->rows());
        case CompiledReference::Kind::Sum: {
            const Source &src = *reference.source;
            const int column = reference.field ? reference.field->index() : -1;
            // Summed in ten-thousandths so that the total equals the sum
            // of the amounts as they are printed with four decimals.
            qint64 sum = 0;
            for (int row = src.firstRow; row <= src.lastRow; ++row)
                if (const std::optional<double> number = NumberOf(src.dataset->valueAt(row, column)))
                    sum += qint64(std::llround(*number * 10000.0));
            const double total = double(sum) / 10000.0;
            return FormatNumber(total, reference.sumDecimals);
        }
        case CompiledReference::Kind::Value: {
            const int row = rowFor(*reference.source);
            if (row < 0)
                return {};
            return formatValue(reference.source->dataset->valueAt(row, reference.field->index()), *reference.field,
                               reference.format);
        }
        case CompiledReference::Kind::Nothing:
            break;
        }
        return {};
    }

    // The text split into literals and references, once per template text.
    const CompiledText &compiledText(const QString &text) const
    {
        const auto known = m_texts.constFind(text);
        if (known != m_texts.constEnd())
            return **known;
        CompiledText compiled;
        QString literal;
        const auto endLiteral = [&] {
            if (!literal.isEmpty())
                compiled.pieces.push_back({literal, -1});
            literal.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('[')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
                    literal += c;
                    ++i;
                    continue;
                }
                const qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
                if (end < 0)
                    throw ReportError(QStringLiteral("Der Bericht %1: \"[\" ohne \"]\" in \"%2\".").arg(m_report.name, text));
                endLiteral();
                compiled.references.push_back(compileReference(text.mid(i + 1, end - i - 1).trimmed()));
                compiled.pieces.push_back({QString(), int(compiled.references.size() - 1)});
                i = end;
            } else {
                literal += c;
            }
        }
        endLiteral();
        auto made = std::make_shared<const CompiledText>(std::move(compiled));
        m_texts.insert(text, made);
        return *made;
    }

    QString evaluateText(const QString &text) const
    {
        const CompiledText &compiled = compiledText(text);
        if (compiled.references.empty())
            return compiled.pieces.empty() ? QString() : compiled.pieces.front().literal;
        QString result;
        result.reserve(text.size());
        for (const CompiledText::Piece &piece : compiled.pieces)
            result += piece.reference < 0 ? piece.literal : valueOf(compiled.references[size_t(piece.reference)]);
        return result;
    }

    // ---- measuring -------------------------------------------------------

    double textHeightMm(const PreparedItem &item) const
    {
        const double perMm = FontMeasures::kMeasureDpi / kMmPerInch;
        const double width = std::max(1.0, (item.rect.width() - 2 * kPadX) * perMm);
        return FontMeasures::of(item.font).wrappedHeight(item.text, width) / perMm + 2 * kPadY;
    }

    double textWidthMm(const PreparedItem &item) const
    {
        const double perMm = FontMeasures::kMeasureDpi / kMmPerInch;
        return FontMeasures::of(item.font).widestLine(item.text) / perMm + 2 * kPadX;
    }

    // A one-line text wider than its place first gets a smaller font; if
    // it still does not fit, it wraps (and its band may grow). A wrapping
    // text whose longest word is wider than its place gets a smaller font
    // too, so no word is cut at the edge.
    void fitText(PreparedItem &item) const
    {
        if (item.text.isEmpty() || item.rect.width() <= 0)
            return;
        if (item.wrap) {
            const double needed = longestWordMm(item);
            if (needed > item.rect.width())
                item.font.pointSize = std::floor(item.font.pointSize * std::max(0.5, item.rect.width() / needed) * 10.0) / 10.0;
            return;
        }
        const double needed = textWidthMm(item);
        if (needed <= item.rect.width())
            return;
        const double shrink = item.rect.width() / needed;
        if (shrink >= kMinShrink) {
            item.font.pointSize = std::floor(item.font.pointSize * shrink * 10.0) / 10.0;
            return;
        }
        item.font.pointSize = std::floor(item.font.pointSize * kMinShrink * 10.0) / 10.0;
        item.wrap = true;
        fitText(item);
    }

    double longestWordMm(const PreparedItem &item) const
    {
        const double perMm = FontMeasures::kMeasureDpi / kMmPerInch;
        return FontMeasures::of(item.font).longestWord(item.text) / perMm + 2 * kPadX;
    }

    // ---- bands and pages -----------------------------------------------

    // The band's items with their texts, and the band's height. A wrapped
    // text of a stretching band takes the height it needs; what stands
    // below it moves down by as much, and items as tall as the band (the
    // framed cells of a table row) and lines on its bottom edge follow the
    // band's new bottom, so frames stay closed and rules stay under the row.
    PreparedBand evaluateBand(const ReportBand &band, double &height) const
    {
        PreparedBand result;
        result.kind = band.kind;
        result.dataset = band.dataset;
        struct Growth {
            double oldBottom;
            double delta;
            size_t item;
        };
        std::vector<Growth> growths;
        for (const ReportItem &source : band.items) {
            PreparedItem item;
            item.kind = source.kind;
            item.rect = source.rect;
            item.p1 = source.p1;
            item.p2 = source.p2;
            item.font = source.font;
            item.align = source.align;
            item.wrap = source.wrap;
            item.color = source.color;
            item.fill = source.fill;
            item.frame = source.frame;
            item.lineWidth = source.lineWidth;
            if (source.kind == ReportItemKind::Text) {
                item.text = evaluateText(source.text);
                fitText(item);
                if (item.wrap && band.stretch && !item.text.isEmpty()) {
                    const double needed = textHeightMm(item);
                    if (needed > item.rect.height() + 1e-6) {
                        growths.push_back({item.rect.bottom(), needed - item.rect.height(), result.items.size()});
                        item.rect.setHeight(needed);
                    }
                }
            } else {
                item.text = source.text;
            }
            result.items.push_back(std::move(item));
        }
        height = band.height;
        if (growths.empty())
            return result;
        const auto shiftFor = [&](double top, size_t self) {
            double shift = 0;
            for (const Growth &g : growths)
                if (g.item != self && g.oldBottom <= top + 0.01)
                    shift = std::max(shift, g.delta);
            return shift;
        };
        double bottom = band.height;
        for (const Growth &g : growths)
            bottom = std::max(bottom, result.items[g.item].rect.bottom() + shiftFor(result.items[g.item].rect.top(), g.item));
        for (size_t i = 0; i < result.items.size(); ++i) {
            PreparedItem &item = result.items[i];
            if (item.kind == ReportItemKind::Line) {
                if (std::abs(item.p1.y() - band.height) < 0.01 && std::abs(item.p2.y() - band.height) < 0.01) {
                    item.p1.setY(-1); // placed on the new bottom below
                    item.p2.setY(-1);
                    continue;
                }
                const double shift = shiftFor(std::min(item.p1.y(), item.p2.y()), i);
                item.p1.ry() += shift;
                item.p2.ry() += shift;
                bottom = std::max(bottom, std::max(item.p1.y(), item.p2.y()));
                continue;
            }
            const QRectF &designed = band.items[i].rect;
            const bool fullHeight = designed.top() < 0.01 && std::abs(designed.bottom() - band.height) < 0.01;
            const double shift = shiftFor(item.rect.top(), i);
            item.rect.translate(0, shift);
            bottom = std::max(bottom, item.rect.bottom());
            if (fullHeight)
                item.rect.setBottom(-1); // stretched to the new bottom below
        }
        height = bottom;
        for (PreparedItem &item : result.items) {
            if (item.kind == ReportItemKind::Line) {
                if (item.p1.y() < 0)
                    item.p1.setY(height), item.p2.setY(height);
            } else if (item.rect.bottom() < item.rect.top()) {
                item.rect.setBottom(height);
            }
        }
        return result;
    }

    double contentTop() const { return m_report.marginTop; }
    double contentBottom() const { return m_report.pageSize.height() - m_report.marginBottom; }

    void place(PreparedBand band, double height)
    {
        PreparedPage &page = m_document->pages.back();
        const QPointF offset(m_report.marginLeft, m_y);
        band.rect = QRectF(offset, QSizeF(m_report.pageSize.width() - m_report.marginLeft - m_report.marginRight, height));
        for (PreparedItem &item : band.items) {
            item.rect.translate(offset);
            item.p1 += offset;
            item.p2 += offset;
        }
        page.bands.push_back(std::move(band));
        if (m_onEnterView) {
            for (PreparedItem &item : page.bands.back().items) {
                if (item.kind == ReportItemKind::Line || item.kind == ReportItemKind::Rect)
                    continue;
                const QStringList lines = item.text.isEmpty() ? QStringList() : item.text.split(QLatin1Char('\n'));
                ReportView view(item);
                m_onEnterView(lines, view);
            }
        }
        m_y += height;
    }

    void startPage(int templatePage)
    {
        finishPage();
        PreparedPage page;
        page.size = m_report.pageSize;
        page.templatePage = templatePage;
        m_document->pages.push_back(std::move(page));
        m_y = contentTop();
        m_bottom = contentBottom();
        if (m_pageFooter) {
            double height = 0;
            evaluateBand(*m_pageFooter, height);
            m_bottom -= height;
        }
        if (m_pageHeader)
            placeBand(*m_pageHeader);
        m_pageOpen = true;
    }

    void finishPage()
    {
        if (!m_pageOpen)
            return;
        if (m_pageFooter) {
            double height = 0;
            PreparedBand band = evaluateBand(*m_pageFooter, height);
            m_y = contentBottom() - height;
            place(std::move(band), height);
        }
        m_pageOpen = false;
    }

    void placeBand(const ReportBand &band)
    {
        double height = 0;
        PreparedBand prepared = evaluateBand(band, height);
        place(std::move(prepared), height);
    }

    // Places a flowing band, on a new page when it does not fit; a band
    // taller than a whole page is placed anyway (and runs over the footer)
    // rather than looping.
    void flow(const ReportBand &band, int templatePage, const ReportBand *columnHeader)
    {
        double height = 0;
        PreparedBand prepared = evaluateBand(band, height);
        if (m_y + height > m_bottom + 1e-6 && m_y > m_bodyTop + 1e-6) {
            startPage(templatePage);
            m_bodyTop = m_y;
            if (columnHeader) {
                placeBand(*columnHeader);
                m_bodyTop = m_y;
            }
            // The texts may read page marks only; the evaluation stays.
        }
        place(std::move(prepared), height);
    }

    bool layOutPage(int templatePage)
    {
        const ReportPage &page = m_report.pages[size_t(templatePage)];
        m_pageHeader = nullptr;
        m_pageFooter = nullptr;
        for (const ReportBand &band : page.bands) {
            if (band.kind == ReportBandKind::PageHeader && !m_pageHeader)
                m_pageHeader = &band;
            if (band.kind == ReportBandKind::PageFooter && !m_pageFooter)
                m_pageFooter = &band;
        }
        startPage(templatePage);
        m_bodyTop = m_y;
        const ReportBand *columnHeader = nullptr;
        for (const ReportBand &band : page.bands) {
            switch (band.kind) {
            case ReportBandKind::PageHeader:
            case ReportBandKind::PageFooter:
                break;
            case ReportBandKind::ColumnHeader: {
                // A header with no room for a row under it goes to the next page.
                double height = 0;
                evaluateBand(band, height);
                if (m_y + height + 5.0 > m_bottom && m_y > m_bodyTop + 1e-6) {
                    startPage(templatePage);
                    m_bodyTop = m_y;
                }
                placeBand(band);
                columnHeader = &band;
                break;
            }
            case ReportBandKind::Data: {
                const Source &src = source(band.dataset);
                for (int row = src.firstRow; row <= src.lastRow; ++row) {
                    src.runningRow = row;
                    flow(band, templatePage, columnHeader);
                    ++m_done;
                    if (!tick()) {
                        src.runningRow = -1;
                        return false;
                    }
                }
                src.runningRow = -1;
                columnHeader = nullptr;
                break;
            }
            default:
                flow(band, templatePage, nullptr);
                columnHeader = nullptr;
                break;
            }
        }
        finishPage();
        return true;
    }

    const ReportTemplate &m_report;
    const std::function<void(const QStringList &, ReportView &)> &m_onEnterView;
    const ReportProgress &m_progress;
    QHash<QString, Source> m_sources;
    // Held by pointer: a reference handed out stays valid while the hash grows.
    mutable QHash<QString, std::shared_ptr<const CompiledText>> m_texts;
    PreparedDocument *m_document = nullptr;
    const ReportBand *m_pageHeader = nullptr;
    const ReportBand *m_pageFooter = nullptr;
    bool m_pageOpen = false;
    double m_y = 0;
    double m_bottom = 0;
    double m_bodyTop = 0;
    int m_done = 0;
    int m_total = 0;
};

} // namespace

bool Report::prepare(const ReportProgress &progress)
{
    m_prepared = PreparedDocument();
    if (!m_loaded)
        throw ReportError(QStringLiteral("Es ist kein Berichtsformular geladen."));
    QList<ReportDataSet *> dataSets = m_dataSets;
    if (m_main && !dataSets.contains(m_main))
        dataSets << m_main;
    PreparedDocument document;
    Preparer preparer(m_template, dataSets, onEnterView, progress);
    if (!preparer.run(document))
        return false;
    m_prepared = std::move(document);
    return true;
}
