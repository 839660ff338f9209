#include "reports/PieChart.h"

#include "core/services/Numbers.h"
#include "core/widgets/InterfaceFunc.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <string>

namespace {

// A slice below this part of the circle is too thin to hold its mark.
constexpr double kThinShare = 0.04;
// Marks inside sit this far out along the slice's middle (in radii): far
// enough from the centre that neighbouring marks part, near enough to stay
// off the rim. Where that would cover a mark already placed, further out and
// then further in are tried before the mark goes beside the pie.
constexpr double kMarkRadii[] = {0.62, 0.8, 0.45};
// The marks' font follows the picture: 3 % of its shorter side, never under
// 8 px so that a small picture stays legible.
constexpr double kFontShare = 0.03;
constexpr int kMinFontPixels = 8;

// Angles are in degrees as QPainterPath takes them: 0 at 3 o'clock,
// counter-clockwise positive. The pie starts at 12 o'clock (90) and runs
// clockwise, so sweeps are negative.
constexpr double kStartAngle = 90.0;

// The share part of a mark: "25,00%", rounded as every number the program
// shows and with its decimal separator, which is the comma wherever a report
// is made.
QString shareText(double value, double total)
{
    return FormatFloatFixed(2, value / total * 100.0) + QLatin1Char('%');
}

QPointF pointOnCircle(const QPointF &centre, double radius, double degrees)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    return centre + QPointF(radius * std::cos(radians), -radius * std::sin(radians));
}

struct SliceArc {
    double fraction = 0; // of the circle; 0 for a value <= 0
    double start = 0;
    double sweep = 0;
    double middle() const { return start + sweep / 2; }
};

// The circle goes to the positive values only, so their parts always add up
// to one whole turn even when a negative value lowers the total.
std::vector<SliceArc> sliceArcs(const std::vector<PieSlice> &slices)
{
    double positive = 0;
    for (const PieSlice &slice : slices)
        positive += std::max(0.0, slice.value);
    std::vector<SliceArc> arcs(slices.size());
    double done = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        const double fraction = positive > 0 ? std::max(0.0, slices[i].value) / positive : 0.0;
        arcs[i] = {fraction, kStartAngle - done * 360.0, -fraction * 360.0};
        done += fraction;
    }
    return arcs;
}

double lineWidth(const QFontMetricsF &metrics, const QStringList &lines)
{
    double width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

// Moves `box` into `area` where it fits; where it does not, its left or top
// edge stays on the area's.
QRectF keptInside(QRectF box, const QRectF &area)
{
    box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() - box.width())));
    box.moveTop(std::max(area.top(), std::min(box.top(), area.bottom() - box.height())));
    return box;
}

} // namespace

void PieChart::clear() { slices_.clear(); }

void PieChart::addSlice(PieSlice slice) { slices_.push_back(std::move(slice)); }

const std::vector<PieSlice> &PieChart::slices() const { return slices_; }

double PieChart::total() const
{
    double sum = 0;
    for (const PieSlice &slice : slices_)
        sum += slice.value;
    return sum;
}

QString PieChart::markText(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= slices_.size())
        throw std::out_of_range("PieChart::markText: no slice " + std::to_string(index));
    const double sum = total();
    if (!(sum > 0))
        return {};
    const PieSlice &slice = slices_[static_cast<size_t>(index)];
    return slice.label + QLatin1Char(' ') + shareText(slice.value, sum);
}

PieLayout PieChart::layout(const QRectF &rect, const QPaintDevice *device) const
{
    PieLayout result;
    const double side = std::min(rect.width(), rect.height());
    result.font.setPixelSize(std::max(kMinFontPixels, static_cast<int>(std::lround(side * kFontShare))));
    const double sum = total();
    if (!(sum > 0) || !(side > 0))
        return result;

    const QFontMetricsF metrics = device ? QFontMetricsF(result.font, device) : QFontMetricsF(result.font);
    const double fontPixels = result.font.pixelSize();
    const double lineHeight = metrics.height();
    const double edgeGap = 0.5 * fontPixels; // between any mark and the picture's edge
    const double padX = 0.35 * fontPixels;   // text to box, left and right
    const double padY = 0.1 * fontPixels;    // text to box, top and bottom
    const double leaderLength = 1.5 * fontPixels;
    const double clearance = 0.3 * fontPixels; // between the circle and a mark beside it
    const double spacing = 0.15 * fontPixels;  // between marks stacked beside the pie
    const QRectF area = rect.adjusted(edgeGap, edgeGap, -edgeGap, -edgeGap);
    const QPointF centre = rect.center();
    const std::vector<SliceArc> arcs = sliceArcs(slices_);
    const size_t count = slices_.size();

    // The lines of a mark: one line when it is at most `oneLineRoom` wide,
    // otherwise the label, shortened with "…" to `labelRoom` if need be, over
    // the share.
    auto markLines = [&](size_t i, double oneLineRoom, double labelRoom) -> QStringList {
        const QString share = shareText(slices_[i].value, sum);
        const QString oneLine = slices_[i].label + QLatin1Char(' ') + share;
        if (metrics.horizontalAdvance(oneLine) <= oneLineRoom)
            return {oneLine};
        return {metrics.elidedText(slices_[i].label, Qt::ElideRight, std::max(0.0, labelRoom)), share};
    };
    auto boxSize = [&](const QStringList &lines) {
        return QSizeF(lineWidth(metrics, lines) + 2 * padX, lines.size() * lineHeight + 2 * padY);
    };

    result.marks.resize(count);
    for (size_t i = 0; i < count; ++i)
        result.marks[i].slice = static_cast<int>(i);

    // Marks inside, biggest slices first, on the slice's middle (kMarkRadii).
    // A mark that would cover one placed before it goes beside the pie, as do
    // those of thin slices. Marks beside the pie need room for their leader
    // and two lines above and below the circle, so the circle shrinks once
    // the first of them appears, and the marks inside are placed again for
    // the smaller circle.
    std::vector<bool> outside(count);
    for (size_t i = 0; i < count; ++i)
        outside[i] = arcs[i].fraction < kThinShare;
    std::vector<size_t> bySize(count);
    std::iota(bySize.begin(), bySize.end(), size_t{0});
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&arcs](size_t a, size_t b) { return arcs[a].fraction > arcs[b].fraction; });
    auto anyOutside = [&outside] { return std::find(outside.begin(), outside.end(), true) != outside.end(); };
    double radius = 0;
    std::vector<QRectF> placed; // the boxes of the marks inside
    for (int pass = 0; pass < 2; ++pass) {
        const bool besidePie = anyOutside();
        const double margin = besidePie ? edgeGap + leaderLength + 2 * lineHeight + 2 * padY : edgeGap;
        radius = std::max(0.0, side / 2 - margin);
        placed.clear();
        for (size_t i : bySize) {
            if (outside[i])
                continue;
            PieMark &mark = result.marks[i];
            // Wider than the circle's radius the mark would reach far into
            // the neighbouring slices; two lines keep it compact. A label
            // wider than one and a half radii would cover most of the pie
            // and is shortened.
            const double widest = std::min(area.width() - 2 * padX, 1.5 * radius);
            mark.lines = markLines(i, std::min(radius, widest), widest);
            mark.textColor = MarkTextColor(slices_[i].color);
            QRectF box(QPointF(), boxSize(mark.lines));
            bool free = false;
            for (const double distance : kMarkRadii) {
                box.moveCenter(pointOnCircle(centre, distance * radius, arcs[i].middle()));
                mark.box = keptInside(box, area);
                free = std::none_of(placed.begin(), placed.end(),
                                    [&mark](const QRectF &other) { return other.intersects(mark.box); });
                if (free)
                    break;
            }
            if (free)
                placed.push_back(mark.box);
            else
                outside[i] = true;
        }
        if (anyOutside() == besidePie)
            break;
    }
    result.pie = QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);

    std::vector<size_t> rightSide, leftSide;
    for (size_t i = 0; i < count; ++i) {
        if (!outside[i])
            continue;
        PieMark &mark = result.marks[i];
        mark.outside = true;
        mark.textColor = Qt::black; // on the white background
        const double middle = arcs[i].middle();
        const QPointF knee = pointOnCircle(centre, radius + 0.6 * leaderLength, middle);
        const bool right = std::cos(middle * std::numbers::pi / 180.0) >= -1e-9;
        const double room = right ? area.right() - (knee.x() + clearance) : (knee.x() - clearance) - area.left();
        mark.lines = markLines(i, room - 2 * padX, room - 2 * padX);
        QRectF box(QPointF(), boxSize(mark.lines));
        box.moveCenter(knee);
        mark.box = box;
        mark.leader = QPolygonF{pointOnCircle(centre, radius, middle), knee};
        (right ? rightSide : leftSide).push_back(i);
    }

    // The marks of one side stack without overlapping, in the order of
    // their knees from top to bottom (until a leader gets its end at the
    // box, its last point is the knee). Marks that would meet form a group,
    // and a group sits where it moves its marks least from their knees
    // (their mean), within the picture: so a crowd of thin slices spreads
    // above and below its knees instead of being pushed all one way.
    auto stack = [&](std::vector<size_t> &marks, bool right) {
        std::stable_sort(marks.begin(), marks.end(), [&](size_t a, size_t b) {
            return result.marks[a].leader.back().y() < result.marks[b].leader.back().y();
        });
        struct Group {
            size_t first = 0;
            size_t count = 0;
            double height = 0;
            double top = 0;
        };
        auto settle = [&](Group &group) {
            double offset = 0, wanted = 0;
            for (size_t k = group.first; k < group.first + group.count; ++k) {
                const PieMark &mark = result.marks[marks[k]];
                wanted += mark.leader.back().y() - mark.box.height() / 2 - offset;
                offset += mark.box.height() + spacing;
            }
            const double mean = wanted / static_cast<double>(group.count);
            group.top = std::max(area.top(), std::min(mean, area.bottom() - group.height));
        };
        std::vector<Group> groups;
        for (size_t k = 0; k < marks.size(); ++k) {
            groups.push_back({k, 1, result.marks[marks[k]].box.height(), 0});
            settle(groups.back());
            while (groups.size() > 1) {
                Group &above = groups[groups.size() - 2];
                const Group below = groups.back();
                if (above.top + above.height + spacing <= below.top)
                    break;
                above.count += below.count;
                above.height += spacing + below.height;
                groups.pop_back();
                settle(groups.back());
            }
        }
        for (const Group &group : groups) {
            double top = group.top;
            for (size_t k = group.first; k < group.first + group.count; ++k) {
                QRectF &box = result.marks[marks[k]].box;
                box.moveTop(top);
                top += box.height() + spacing;
            }
        }

        // Outward until the box clears the circle over its whole height.
        for (size_t i : marks) {
            PieMark &mark = result.marks[i];
            QRectF &box = mark.box;
            const double dy = std::max({0.0, box.top() - centre.y(), centre.y() - box.bottom()});
            const double reach = radius + clearance;
            const double clear = dy < reach ? std::sqrt(reach * reach - dy * dy) : 0.0;
            const double kneeX = mark.leader.back().x();
            if (right)
                box.moveLeft(std::max(kneeX + clearance, centre.x() + clear));
            else
                box.moveRight(std::min(kneeX - clearance, centre.x() - clear));
            // And past any mark inside that reaches out over the rim here.
            for (bool moved = true; moved;) {
                moved = false;
                for (const QRectF &inner : placed) {
                    if (!box.intersects(inner))
                        continue;
                    if (right)
                        box.moveLeft(inner.right() + spacing);
                    else
                        box.moveRight(inner.left() - spacing);
                    moved = true;
                }
            }
            // Pushed out, the mark may now reach the edge: shorten its label.
            const double room = (right ? area.right() - box.left() : box.right() - area.left()) - 2 * padX;
            if (box.width() - 2 * padX > room) {
                if (mark.lines.size() == 2) {
                    mark.lines[0] = metrics.elidedText(slices_[i].label, Qt::ElideRight, std::max(0.0, room));
                } else {
                    const QString tail = QLatin1Char(' ') + shareText(slices_[i].value, sum);
                    const double labelRoom = std::max(0.0, room - metrics.horizontalAdvance(tail));
                    mark.lines[0] = metrics.elidedText(slices_[i].label, Qt::ElideRight, labelRoom) + tail;
                }
                const double width = lineWidth(metrics, mark.lines) + 2 * padX;
                if (right)
                    box.setWidth(width);
                else
                    box.setLeft(box.right() - width);
                // A share too wide for what is left gives way to the edge.
                box = keptInside(box, area);
            }
            mark.leader << QPointF(right ? box.left() : box.right(), box.center().y());
        }
    };
    stack(rightSide, true);
    stack(leftSide, false);
    return result;
}

void PieChart::paint(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, Qt::white);

    const PieLayout layout = this->layout(rect, painter.device());
    if (layout.pie.isEmpty()) {
        painter.restore();
        return;
    }
    const QPointF centre = layout.pie.center();
    const double radius = layout.pie.width() / 2;
    const std::vector<SliceArc> arcs = sliceArcs(slices_);

    painter.setPen(Qt::NoPen);
    int drawn = 0;
    for (size_t i = 0; i < slices_.size(); ++i) {
        if (arcs[i].fraction <= 0)
            continue;
        QPainterPath path(centre);
        path.arcTo(layout.pie, arcs[i].start, arcs[i].sweep);
        path.closeSubpath();
        painter.fillPath(path, slices_[i].color);
        ++drawn;
    }

    // White separators between the slices; they also hide the faint seam
    // that antialiasing leaves where two slices meet.
    const double separatorWidth = std::max(1.0, std::min(rect.width(), rect.height()) / 250.0);
    if (drawn > 1) {
        painter.setPen(QPen(Qt::white, separatorWidth, Qt::SolidLine, Qt::FlatCap));
        for (size_t i = 0; i < slices_.size(); ++i)
            if (arcs[i].fraction > 0)
                painter.drawLine(centre, pointOnCircle(centre, radius, arcs[i].start));
    }

    painter.setFont(layout.font);
    const double fontPixels = layout.font.pixelSize();
    const double padX = 0.35 * fontPixels;
    const double padY = 0.1 * fontPixels;
    auto drawLines = [&](const PieMark &mark, int alignment) {
        painter.setPen(mark.textColor);
        const QRectF text = mark.box.adjusted(padX, padY, -padX, -padY);
        const double lineHeight = text.height() / static_cast<double>(mark.lines.size());
        for (qsizetype line = 0; line < mark.lines.size(); ++line) {
            const QRectF lineRect(text.left(), text.top() + static_cast<double>(line) * lineHeight, text.width(),
                                  lineHeight);
            painter.drawText(lineRect, alignment | Qt::AlignVCenter | Qt::TextDontClip, mark.lines[line]);
        }
    };
    // Leaders before the boxes inside: where a mark inside reaches over the
    // rim, it stays readable and the leader passes beneath it.
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), std::max(1.0, fontPixels / 10.0)));
    painter.setBrush(Qt::NoBrush);
    for (const PieMark &mark : layout.marks)
        if (mark.outside)
            painter.drawPolyline(mark.leader);
    for (const PieMark &mark : layout.marks) {
        if (mark.outside) {
            drawLines(mark, mark.box.center().x() >= centre.x() ? Qt::AlignLeft : Qt::AlignRight);
            continue;
        }
        // The box keeps the mark on its slice's colour where it reaches over
        // the rim or into a neighbour.
        painter.setPen(QPen(Qt::white, separatorWidth));
        painter.setBrush(slices_[static_cast<size_t>(mark.slice)].color);
        painter.drawRoundedRect(mark.box, 0.25 * fontPixels, 0.25 * fontPixels);
        drawLines(mark, Qt::AlignHCenter);
    }
    painter.restore();
}

QImage PieChart::render(const QSize &pixels) const
{
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.end();
    return image;
}

QColor MarkTextColor(const QColor &background)
{
    // Relative luminance of the sRGB colour, and the contrast ratio of white
    // and of black against it; the larger ratio wins.
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(background.redF()) + 0.7152 * linear(background.greenF()) +
                             0.0722 * linear(background.blueF());
    const double whiteContrast = 1.05 / (luminance + 0.05);
    const double blackContrast = (luminance + 0.05) / 0.05;
    return whiteContrast >= blackContrast ? QColor(Qt::white) : QColor(Qt::black);
}

QColor RandomSliceColor(QRandomGenerator &generator)
{
    const quint32 number = generator.bounded(100000u);
    return HexToQColor(QStringLiteral("%1").arg(number, 6, 16, QLatin1Char('0')).toUpper());
}
