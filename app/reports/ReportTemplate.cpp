/*
 * Turns the XML text of a report template into a ReportTemplate by reading it from the top down.
 * read() handles <report>, page() handles each <page>, band() handles each <band>, and item()
 * handles each item inside a band. Each level works out its font and hands it down, so an item
 * takes the report's font, then the page's, then the band's, overriding only what its own
 * attributes name. An unknown element, a bad attribute or an XML fault throws ReportError through
 * fail(), which names the source and the reader's current line. LoadReportTemplate reads the file
 * on every call and keeps one parsed result per path, keyed by the file's exact bytes.
 */
#include "reports/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>

ReportError::ReportError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {

// A missing attribute gives the fallback. Any present value other than exactly "true", "1" or
// "yes" reads as false, so bold="on" or bold="True" gives false.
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
        // An empty or malformed input also makes readNextStartElement return false, so it fails
        // here as "no <report>".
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
        // Uses <=, so margins that take up the whole page also fail. For example, pageWidth 210
        // with marginLeft 100 and marginRight 110 leaves no room.
        if (report.pageSize.width() <= report.marginLeft + report.marginRight
            || report.pageSize.height() <= report.marginTop + report.marginBottom)
            fail(QStringLiteral("die Ränder sind größer als die Seite"));
        // The loop stops at </report>, because each child parser consumes its own end tag and
        // leaves the reader at the parent's level.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"page")
                report.pages.push_back(page(report.font));
            else
                fail(QStringLiteral("unbekanntes Element <%1>").arg(m_xml.name()));
        }
        // readNextStartElement also returns false on broken XML. Without this check, a truncated
        // file would return the pages read so far as if it were complete.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return report;
    }

private:
    // The line is wherever the reader stands when the fault is found, which is at or just after
    // the offending element.
    [[noreturn]] void fail(const QString &what) const
    {
        throw ReportError(QStringLiteral("Berichtsformular %1, Zeile %2: %3")
                              .arg(m_source.isEmpty() ? QStringLiteral("?") : m_source)
                              .arg(m_xml.lineNumber())
                              .arg(what));
    }

    // A missing attribute gives the fallback. A present one must parse as a finite number (for
    // example, "inf" or "nan" is rejected), or the template fails.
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

    // A missing attribute gives the fallback, which may itself be an invalid QColor (for fill,
    // meaning "not filled"). Present text that QColor cannot read fails the template.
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

    // Each attribute overrides only its own part of the inherited font. Because "size" is read
    // after "fontSize", size wins when both are given. The positive-size check also applies to an
    // inherited size.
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

    // Missing coordinates read as 0, and a zero-size rectangle is accepted. Only a negative width
    // or height is rejected.
    QRectF rect(const QXmlStreamAttributes &a) const
    {
        const QRectF result(number(a, "x", 0), number(a, "y", 0), number(a, "w", 0), number(a, "h", 0));
        if (result.width() < 0 || result.height() < 0)
            fail(QStringLiteral("negative Breite oder Höhe"));
        return result;
    }

    // The page's own attributes are read before its bands. After that, only <band> children are
    // allowed.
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
        // Built once and shared by every reader. The kind names are matched case-sensitively, and
        // a missing kind attribute reads as an empty string, which is not in the table.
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
        // Only data bands must name a dataset; a dataset given on any other kind is kept but not
        // checked.
        if (result.kind == ReportBandKind::Data && result.dataset.isEmpty())
            fail(QStringLiteral("ein Datenband braucht dataset=\"…\""));
        result.height = number(a, "height", 0);
        if (result.height < 0)
            fail(QStringLiteral("negative Bandhöhe"));
        result.stretch = ReadBool(a, "stretch", false);
        const ReportFont bandFont = font(a, pageFont);
        // Every child element goes to item(), which rejects names it does not know, so nothing
        // inside a band is silently skipped.
        while (m_xml.readNextStartElement())
            result.items.push_back(item(bandFont));
        return result;
    }

    // Font, colour, fill and "width" are read for every kind before the kind is known. For a text,
    // a later "frameWidth" replaces "width": width="0.5" with frameWidth="0.3" gives 0.3.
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
            // This also consumes </text>. A child element inside the text sets the reader's error,
            // which the hasError check below turns into a failure.
            result.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        } else if (m_xml.name() == u"line") {
            result.kind = ReportItemKind::Line;
            result.p1 = QPointF(number(a, "x1", 0), number(a, "y1", 0));
            result.p2 = QPointF(number(a, "x2", 0), number(a, "y2", 0));
            // Any content of a line is ignored. Skipping past its end tag keeps the band's loop at
            // the right level.
            m_xml.skipCurrentElement();
        } else if (m_xml.name() == u"rect") {
            result.kind = ReportItemKind::Rect;
            result.rect = rect(a);
            m_xml.skipCurrentElement();
        } else if (m_xml.name() == u"picture") {
            result.kind = ReportItemKind::Picture;
            result.rect = rect(a);
            // Surrounding white space from the XML indentation is removed from the picture's
            // lines.
            result.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        } else {
            fail(QStringLiteral("unbekanntes Element <%1> in <band>").arg(m_xml.name()));
        }
        // readElementText reports faults only through the reader's error state, so this check is
        // needed after every item.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return result;
    }

    // A missing align reads as left and a missing valign as top. Any other unknown word fails the
    // template.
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

    // A comma-separated list of sides, combined bit by bit. "top, bottom" gives 2|8 = 10. An empty
    // or missing value gives FrameNone, and "all" overlaps harmlessly with single sides.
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

// A fresh reader for each call. sourceName is used only in error messages.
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
    // Kept for the program's lifetime with one entry per path, and replaced whenever that file's
    // bytes change. A hit returns a copy of the stored template.
    static QHash<QString, Parsed> parsed;
    const auto known = parsed.constFind(path);
    if (known != parsed.constEnd() && known->xml == xml)
        return known->report;
    // Error messages name only the file, not its folder.
    ReportTemplate report = ParseReportTemplate(xml, QFileInfo(path).fileName());
    parsed.insert(path, {xml, report});
    return report;
}
