#pragma once
// The crop overview's pie: the area per main crop as slices of a circle,
// painted with QPainter onto any paint device or into an image of a given
// pixel size.
//
// The slices run clockwise from 12 o'clock in the order they were added.
// Each slice carries a mark "<label> <share>%" (share with two decimals and
// the decimal comma). A mark sits inside its slice, on a small box in the
// slice's colour with the text in white or black, whichever stands out more
// against that colour. A thin slice (under 4 % of the circle), or one whose
// mark would cover another mark inside, has its mark beside the pie with a
// leader line instead; marks beside the pie stack so that none covers
// another. The font grows with the picture, and a mark too wide for it
// wraps into label and share and has its label shortened, so marks stay
// within the picture wherever there is room for them at all. Painting
// depends only on the slices and the target size: the same slices give the
// same picture.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QPaintDevice;
class QPainter;
class QRandomGenerator;

struct PieSlice {
    double x = 0; // carried for the caller; the pie does not read it
    double value = 0;
    QString label;
    QColor color;
};

// Where a mark goes, as PieChart::layout works it out for one target
// rectangle.
struct PieMark {
    int slice = 0;       // index into PieChart::slices()
    QStringList lines;   // one line, or the label and the share on two
    QRectF box;          // the mark's box, text padding included
    bool outside = false; // beside the pie (a thin slice); then `leader` runs
                         // from the slice's edge to the box
    QPolygonF leader;
    QColor textColor;
};

struct PieLayout {
    QRectF pie;  // the square the circle fills; empty when nothing is drawn
    QFont font;  // the marks' font, sized in pixels
    std::vector<PieMark> marks; // one per slice, in slice order; none for a total <= 0
};

class PieChart {
public:
    void clear();
    void addSlice(PieSlice slice);
    const std::vector<PieSlice> &slices() const;

    // "<label> <share>%", the share value / total * 100 with two decimals
    // and the decimal comma, no grouping ("115 Winterweizen 2025 50,00%").
    // Empty when the total is not positive. Throws std::out_of_range for an
    // index that names no slice.
    QString markText(int index) const;
    double total() const;

    // The geometry of a picture in `rect`: the pie's square, the font and
    // every mark's lines, box and leader. `device` gives the font metrics
    // (nullptr: the screen's); pass the device that will be painted on.
    PieLayout layout(const QRectF &rect, const QPaintDevice *device = nullptr) const;

    // Paints a white `rect` and the pie with its marks on it. A total <= 0
    // paints the white rectangle alone. A slice with a negative value takes
    // no part of the circle; its mark still shows its (negative) share.
    void paint(QPainter &painter, const QRectF &rect) const;
    // A white image of that size with the pie painted on it.
    QImage render(const QSize &pixels) const;

private:
    std::vector<PieSlice> slices_;
};

// The text colour that stands out more against `background`: white or black,
// chosen by the background's relative luminance.
QColor MarkTextColor(const QColor &background);

// A colour for an overview slice: a random whole number from 0 to 99999
// written as six upper-case hexadecimal digits and read as RRGGBB, so red
// is 0 or 1 and the slices come out in dark blues and greens.
QColor RandomSliceColor(QRandomGenerator &generator);
