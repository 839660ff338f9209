#pragma once
// A report's template: what it is made of, and the reader of its file.
//
// Template format (all lengths in millimetres, fonts in points):
//
//   <report name="..." pageWidth="210" pageHeight="297" marginLeft="15"
//           marginTop="12" marginRight="12" marginBottom="12"
//           font="DejaVu Sans" fontSize="9">
//     <page visible="true">
//       <band kind="pageHeader" height="20"> items </band>
//       <band kind="title" height="10"> items </band>
//       <band kind="columnHeader" height="8"> items </band>
//       <band kind="data" dataset="frdsDgAnw" height="5" stretch="true"> items </band>
//       <band kind="footer" height="12"> items </band>
//       <band kind="summary" height="12"> items </band>
//       <band kind="pageFooter" height="8"> items </band>
//     </page>
//   </report>
//
// Every <page> of the template becomes one or more printed pages. The page
// header and page footer repeat on each of them; the other bands flow from
// top to bottom in the order they stand: a data band once per record of its
// dataset's range, every other band once. A column header repeats at the top
// of each continuation page while the data band after it runs. A band that
// does not fit on what is left of a page starts the next one.
//
// Items (x, y, w, h relative to their band):
//   <text x y w h align="left|center|right" valign="top|center|bottom"
//         font size bold="true" italic="true" color="#333333" fill="#eeeeee"
//         frame="all|top|bottom|left|right[,…]" frameWidth="0.2"
//         wrap="true">Menge: [frdsDgAnw.DgMenge|n2] dt/ha</text>
//   <line x1 y1 x2 y2 width="0.3" color/>
//   <rect x y w h width="0.3" color fill/>
//   <picture x y w h>text lines</picture>
// A wrapped text grows its band when the band has stretch="true" (the
// other items keep their place), so no text is ever clipped.
//
// References in texts, in square brackets:
//   [dataset.Field]           the field's text as a grid shows it (dates
//                             "DD.MM.YYYY", the empty-date marks blank)
//   [dataset.Field|n2]        2 decimals with the decimal comma ("1.234,50");
//                             n0, n1, n4 likewise; an empty amount reads 0
//   [dataset.Field|date]      "DD.MM.YYYY", blank for the empty-date marks
//   [dataset.Field|choice:Nein;Ja]
//                             the stored whole number picks the item (0 the
//                             first); nothing stored shows the first item, a
//                             negative number nothing, any other text itself
//   [dataset.Field|check]     "X" for "1", "X", "J", "Ja", "true"; else blank
//   [SUM(dataset.Field)|n2]   the sum over the dataset's range
//   [COUNT(dataset)]          its number of records in range
//   [PAGE] [PAGES]            page number and number of pages of the document
//   [DATE]                    today, "DD.MM.YYYY"
// Field names are matched without regard to case. "[[" prints "[".
// A reference to a dataset or field that does not exist is an error of the
// template (ReportError) when the report is prepared.

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <stdexcept>
#include <vector>


// A template that cannot be read, or that names what does not exist.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message);
};

// ---- the template -------------------------------------------------------

struct ReportFont {
    QString family;
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const ReportFont &, const ReportFont &) = default;
};

// Frame sides of a text item.
enum ReportFrameSide : unsigned {
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15,
};

enum class ReportItemKind { Text, Line, Rect, Picture };

struct ReportItem {
    ReportItemKind kind = ReportItemKind::Text;
    QRectF rect;           // text, rect, picture; millimetres within the band
    QPointF p1, p2;        // line
    QString text;          // text with references; picture: its text lines
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    QColor color = Qt::black;
    QColor fill;           // invalid: not filled
    unsigned frame = FrameNone;
    double lineWidth = 0.2; // millimetres
};

enum class ReportBandKind { PageHeader, Title, ColumnHeader, Data, Footer, Summary, PageFooter };

struct ReportBand {
    ReportBandKind kind = ReportBandKind::Title;
    QString dataset;       // data band: the report dataset it runs over
    double height = 0;     // millimetres
    bool stretch = false;
    std::vector<ReportItem> items;
};

struct ReportPage {
    bool visible = true;
    std::vector<ReportBand> bands;
};

struct ReportTemplate {
    QString name;
    QSizeF pageSize{210, 297};
    double marginLeft = 15, marginTop = 12, marginRight = 12, marginBottom = 12;
    ReportFont font{QStringLiteral("DejaVu Sans"), 9, false, false};
    std::vector<ReportPage> pages;
};

// Reads a template file. A missing or unreadable file or a text that is not
// a template throws ReportError naming the file (and the line).
ReportTemplate LoadReportTemplate(const QString &path);
ReportTemplate ParseReportTemplate(const QByteArray &xml, const QString &sourceName = {});
