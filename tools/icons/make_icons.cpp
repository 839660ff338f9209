// Paints the button icons of the program (Icons/<name>.png beside the
// program) as simple pictograms, so that no artwork has to be taken from
// elsewhere. Usage: make_icons <output folder> [name ...]; without names all
// icons are written. Every icon name of the button lists (BTN... in the
// definitions library) must have a painter here.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Every icon is a kSize by kSize image, and the coordinates in all painters below assume a
// 24-pixel canvas, so a different size would crop or leave empty space unless the painters scale.
constexpr int kSize = 24;

// The shared palette; the painters make their other shades with darker() and lighter() from these.
const QColor kOutline(50, 50, 50);
const QColor kPaper(250, 250, 250);
const QColor kRed(200, 40, 40);
const QColor kGreen(40, 150, 60);
const QColor kBlue(40, 90, 190);
const QColor kYellow(235, 185, 50);
const QColor kGrey(150, 150, 150);

// Draws a sheet with its top right corner folded down. The default rectangle's half-pixel edges
// put the 1-pixel outline on pixel centres, so antialiasing keeps it sharp. With the default,
// right() is 18.5, so the cut runs from (14.5, 2.5) to (18.5, 6.5).
void page(QPainter &p, QRectF r = QRectF(4.5, 2.5, 14, 19))
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kPaper);
    p.drawPath(path);
    // These two lines draw the flap's edges inside the cut-off corner; the path alone only shows
    // the diagonal.
    p.drawLine(QPointF(r.right() - 4, r.top()), QPointF(r.right() - 4, r.top() + 4));
    p.drawLine(QPointF(r.right() - 4, r.top() + 4), QPointF(r.right(), r.top() + 4));
}

// Draws count grey rules 3 pixels apart, starting at top. For example, New's call lines(p, 7, 14,
// 10, 3) draws rules at y = 10, 13 and 16. The grey pen stays set for the caller.
void lines(QPainter &p, double left, double right, double top, int count)
{
    p.setPen(QPen(kGrey, 1));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * 3), QPointF(right, top + i * 3));
}

// Two diagonals through c that reach r along both axes, so each arm is r·√2 long. The round caps
// add half the width at each end.
void cross(QPainter &p, QPointF c, double r, const QColor &colour, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

// The upright counterpart of cross: arms of length r along the axes.
void plus(QPainter &p, QPointF c, double r, const QColor &colour, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
    p.drawLine(c + QPointF(0, -r), c + QPointF(0, r));
}

// The shaft is drawn first, then a filled head. u is the unit direction and n its perpendicular.
// The tip lies 2 pixels past `to`, and the base lies 4 pixels back with corners 4 pixels to either
// side. Example: from (12,2) to (12,14) gives a tip at (12,16) and corners at (8,10) and (16,10).
// The brush stays set to colour afterwards.
void arrow(QPainter &p, QPointF from, QPointF to, const QColor &colour)
{
    p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << to + u * 2.0 << to - u * 4.0 + n * 4.0 << to - u * 4.0 - n * 4.0;
    p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPolygon(head);
}

// A stem rises h pixels from base, with two leaves as cubic curves. The left leaf starts at half
// height and bulges 7 pixels left; the right leaf starts at 0.35·h and bulges right. The fill
// closes each curve back to the stem. The darker pen also outlines the leaves.
void leaf(QPainter &p, QPointF base, double h, const QColor &colour)
{
    p.setPen(QPen(colour.darker(140), 1.5));
    p.drawLine(base, base - QPointF(0, h));
    QPainterPath left;
    left.moveTo(base - QPointF(0, h * 0.5));
    left.cubicTo(base - QPointF(7, h * 0.6), base - QPointF(7, h * 1.0), base - QPointF(0, h * 0.95));
    QPainterPath right;
    right.moveTo(base - QPointF(0, h * 0.35));
    right.cubicTo(base - QPointF(-7, h * 0.4), base - QPointF(-7, h * 0.8), base - QPointF(0, h * 0.75));
    p.setBrush(colour);
    p.drawPath(left);
    p.drawPath(right);
}

// Maps each icon name to its painter. The table is built once, on the first call, and keys iterate
// in sorted order. main uses it both to list all icons and to look names up. Each painter gets a
// fresh antialiased QPainter on a transparent canvas, so pen and brush changes don't carry over to
// the next icon.
const std::map<QString, std::function<void(QPainter &)>> &painters()
{
    static const std::map<QString, std::function<void(QPainter &)>> map = {
        {QStringLiteral("Close"), [](QPainter &p) {
             p.setPen(QPen(kRed.darker(130), 1));
             p.setBrush(kRed);
             p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
             // The cross centre (12,12) equals the circle's centre, 2.5 + 19/2.
             cross(p, QPointF(12, 12), 4.5, Qt::white, 2.5);
         }},
        {QStringLiteral("New"), [](QPainter &p) {
             page(p);
             lines(p, 7, 14, 10, 3);
             p.setPen(Qt::NoPen);
             p.setBrush(kGreen);
             // The green disc overlaps the page's lower right; its centre 12 + 11/2 = 17.5 is
             // where the plus goes.
             p.drawEllipse(QRectF(12, 12, 11, 11));
             plus(p, QPointF(17.5, 17.5), 3, Qt::white, 2);
         }},
        {QStringLiteral("Save"), [](QPainter &p) {
             p.setPen(QPen(kOutline, 1));
             p.setBrush(kBlue);
             // Blue body, a light rectangle along the top edge with a dark slot in it, and a grey
             // rectangle resting on the bottom edge.
             p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
             p.setBrush(kPaper);
             p.drawRect(QRectF(6.5, 3.5, 11, 7));
             p.setBrush(kGrey);
             p.drawRect(QRectF(7.5, 14.5, 9, 6));
             p.fillRect(QRectF(14, 5, 2, 4), kOutline);
         }},
        {QStringLiteral("Delete"), [](QPainter &p) {
             p.setPen(QPen(kOutline, 1));
             p.setBrush(kGrey.lighter(130));
             QPolygonF can;
             // The can narrows towards its foot. The lid and the handle follow, then three
             // vertical grooves.
             can << QPointF(6.5, 7.5) << QPointF(17.5, 7.5) << QPointF(16.5, 21.5) << QPointF(7.5, 21.5);
             p.drawPolygon(can);
             p.drawRect(QRectF(4.5, 4.5, 15, 3));
             p.drawRect(QRectF(9.5, 2.5, 5, 2));
             p.setPen(QPen(kOutline, 1));
             for (double x : {9.5, 12.0, 14.5})
                 p.drawLine(QPointF(x, 10), QPointF(x, 19));
         }},
        {QStringLiteral("Show"), [](QPainter &p) {
             QPainterPath eye;
             // Two quadratic curves between the corners (2,12) and (22,12), bending up and then
             // down, give the eye's outline. The iris and the pupil share its centre.
             eye.moveTo(2, 12);
             eye.quadTo(12, 2, 22, 12);
             eye.quadTo(12, 22, 2, 12);
             p.setPen(QPen(kOutline, 1.2));
             p.setBrush(kPaper);
             p.drawPath(eye);
             p.setBrush(kBlue);
             p.drawEllipse(QPointF(12, 12), 4, 4);
             p.setBrush(kOutline);
             p.drawEllipse(QPointF(12, 12), 1.8, 1.8);
         }},
        {QStringLiteral("Zf"), [](QPainter &p) {
             // A strip of soil, and two plants standing on it at y = 19, the right one taller and
             // lighter.
             p.fillRect(QRectF(2, 19, 20, 3), QColor(140, 95, 50));
             leaf(p, QPointF(7, 19), 11, kGreen);
             leaf(p, QPointF(16, 19), 14, kGreen.lighter(120));
         }},
        {QStringLiteral("Import"), [](QPainter &p) {
             p.setPen(QPen(kOutline, 1));
             p.setBrush(kGrey.lighter(140));
             p.drawRect(QRectF(3.5, 15.5, 17, 6));
             // The arrow's tip reaches y = 16, past the tray's top edge at 15.5, so it points into
             // the tray.
             arrow(p, QPointF(12, 2), QPointF(12, 14), kGreen);
         }},
        {QStringLiteral("Trans"), [](QPainter &p) {
             // Two arrows in opposite directions: blue pointing right above, green pointing left
             // below.
             arrow(p, QPointF(3, 8), QPointF(19, 8), kBlue);
             arrow(p, QPointF(21, 16), QPointF(5, 16), kGreen);
         }},
        {QStringLiteral("Clear"), [](QPainter &p) {
             // save/restore keeps the turn to the eraser alone. Rotating by -35 about (12,13)
             // turns it counterclockwise on screen, and the baseline below is drawn unrotated.
             p.save();
             p.translate(12, 13);
             p.rotate(-35);
             p.setPen(QPen(kOutline, 1));
             p.setBrush(QColor(230, 120, 150));
             p.drawRect(QRectF(-8, -4, 10, 8));
             p.setBrush(kBlue.lighter(150));
             p.drawRect(QRectF(2, -4, 7, 8));
             p.restore();
             p.setPen(QPen(kGrey, 1));
             p.drawLine(QPointF(3, 21.5), QPointF(21, 21.5));
         }},
        {QStringLiteral("Help"), [](QPainter &p) {
             p.setPen(QPen(kBlue.darker(130), 1));
             p.setBrush(kBlue);
             p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
             p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             // drawArc angles are in sixteenths of a degree. The arc starts at 180° and spans
             // -250°, clockwise over the top, so it ends just below and right of the arc's centre
             // (12, 9.5). The short stem at x = 12 continues from there.
             p.drawArc(QRectF(8.5, 6, 7, 7), 180 * 16, -250 * 16);
             p.drawLine(QPointF(12, 13), QPointF(12, 14.5));
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(12, 18), 1.4, 1.4);
         }},
        {QStringLiteral("Folder"), [](QPainter &p) {
             p.setPen(QPen(kYellow.darker(150), 1));
             p.setBrush(kYellow.darker(110));
             QPolygonF back;
             // The back panel carries the tab. The front panel is slanted, with its top reaching x
             // = 23.5 to suggest an open cover.
             back << QPointF(2.5, 5.5) << QPointF(9.5, 5.5) << QPointF(11.5, 7.5) << QPointF(21.5, 7.5)
                  << QPointF(21.5, 19.5) << QPointF(2.5, 19.5);
             p.drawPolygon(back);
             p.setBrush(kYellow);
             QPolygonF front;
             front << QPointF(4.5, 10.5) << QPointF(23.5, 10.5) << QPointF(21.5, 19.5) << QPointF(2.5, 19.5);
             p.drawPolygon(front);
         }},
        {QStringLiteral("Gis"), [](QPainter &p) {
             p.setPen(QPen(kOutline, 1));
             p.setBrush(kGreen.lighter(160));
             QPolygonF map;
             // Zigzag top and bottom edges make a folded map. The pin is a teardrop from its tip
             // at (12,19) up to a round head with a white dot.
             map << QPointF(2.5, 6.5) << QPointF(8.5, 4.5) << QPointF(15.5, 6.5) << QPointF(21.5, 4.5)
                 << QPointF(21.5, 19.5) << QPointF(15.5, 21.5) << QPointF(8.5, 19.5) << QPointF(2.5, 21.5);
             p.drawPolygon(map);
             QPainterPath pin;
             pin.moveTo(12, 19);
             pin.cubicTo(7, 12, 7.5, 6, 12, 6);
             pin.cubicTo(16.5, 6, 17, 12, 12, 19);
             p.setBrush(kRed);
             p.drawPath(pin);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(12, 10), 1.8, 1.8);
         }},
        {QStringLiteral("Break"), [](QPainter &p) {
             p.setPen(QPen(QColor(220, 120, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             // Starting at 150° and spanning -280° leaves an 80° gap on the left, and the filled
             // triangle sits there as the arrowhead.
             p.drawArc(QRectF(5, 5, 15, 15), 150 * 16, -280 * 16);
             QPolygonF head;
             head << QPointF(2.5, 9) << QPointF(9.5, 10.5) << QPointF(5, 15.5);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(220, 120, 30));
             p.drawPolygon(head);
         }},
        {QStringLiteral("Trn"), [](QPainter &p) {
             // A table: a green header band, three row rules and two column rules.
             p.setPen(QPen(kOutline, 1));
             p.setBrush(kPaper);
             p.drawRect(QRectF(2.5, 3.5, 19, 17));
             p.fillRect(QRectF(3, 4, 18.5, 4), kGreen);
             p.setPen(QPen(kGrey, 1));
             for (double y : {11.5, 14.5, 17.5})
                 p.drawLine(QPointF(3, y), QPointF(21, y));
             for (double x : {8.5, 14.5})
                 p.drawLine(QPointF(x, 8), QPointF(x, 20));
         }},
        {QStringLiteral("Rechner"), [](QPainter &p) {
             // A calculator's body and display, then a 3×3 grid of keys at x = 7, 10.5 and 14 and
             // at y = 11, 14.3 and 17.6.
             p.setPen(QPen(kOutline, 1));
             p.setBrush(kGrey.lighter(150));
             p.drawRoundedRect(QRectF(4.5, 2.5, 15, 19), 2, 2);
             p.setBrush(QColor(170, 210, 170));
             p.drawRect(QRectF(6.5, 4.5, 11, 4));
             p.setPen(Qt::NoPen);
             p.setBrush(kOutline);
             for (int row = 0; row < 3; ++row)
                 for (int col = 0; col < 3; ++col)
                     p.drawRect(QRectF(7 + col * 3.5, 11 + row * 3.3, 2.2, 2));
         }},
        {QStringLiteral("Vx"), [](QPainter &p) {
             // A clipboard with a clip and a paper sheet, marked with a green tick.
             p.setPen(QPen(kOutline, 1));
             p.setBrush(QColor(190, 140, 80));
             p.drawRoundedRect(QRectF(4.5, 3.5, 15, 18), 1.5, 1.5);
             p.setBrush(kPaper);
             p.drawRect(QRectF(6.5, 6.5, 11, 13));
             p.setBrush(kGrey);
             p.drawRect(QRectF(9.5, 2.5, 5, 3));
             p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             QPolygonF tick;
             tick << QPointF(8.5, 13) << QPointF(11, 16) << QPointF(15.5, 9.5);
             p.drawPolyline(tick);
         }},
        {QStringLiteral("Andi"), [](QPainter &p) {
             page(p);
             lines(p, 7, 15, 7, 2);
             p.setPen(QPen(kBlue.darker(120), 1));
             p.setBrush(kBlue);
             p.drawEllipse(QPointF(12, 16), 4.5, 4.5);
             p.setPen(QPen(kYellow, 1.2));
             // Six dots at 60° steps (π/3) on a circle of radius 3 around the disc's centre
             // (12,16).
             for (int i = 0; i < 6; ++i) {
                 const double a = i * 3.14159265 / 3.0;
                 p.drawPoint(QPointF(12 + 3 * std::cos(a), 16 + 3 * std::sin(a)));
             }
         }},
    };
    return map;
}

} // namespace

int main(int argc, char **argv)
{
    // This is set before QGuiApplication exists, so the tool runs without a display whatever the
    // environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icons <output folder> [name ...]\n");
        return 2;
    }
    // mkpath also creates missing parent folders, and it succeeds when the folder already exists.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "make_icons: cannot create %s\n", argv[1]);
        return 1;
    }
    QStringList names;
    for (int i = 2; i < argc; ++i)
        names.append(QString::fromLocal8Bit(argv[i]));
    // With no names given, all icons in the table are written, in its sorted key order.
    if (names.isEmpty()) {
        for (const auto &entry : painters())
            names.append(entry.first);
    }
    for (const QString &name : names) {
        // An unknown name ends the run with exit code 1. Icons earlier in the list have already
        // been written by then.
        const auto painter = painters().find(name);
        if (painter == painters().end()) {
            std::fprintf(stderr, "make_icons: no pictogram for icon '%s'\n", qPrintable(name));
            return 1;
        }
        // The transparent fill leaves every pixel that a painter doesn't touch see-through in the
        // PNG.
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            painter->second(p);
        }
        // The file name is the icon name exactly as given, case kept, plus ".png".
        const QString path = folder.filePath(name + QStringLiteral(".png"));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // The tool reaches 0 only when every requested icon has been saved.
    return 0;
}
