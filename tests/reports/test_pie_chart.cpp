// The crop overview's pie: the marks' texts on hand-computed shares, what a
// rendered picture shows (each slice in its colour, readable marks, nothing
// cut off by the edge, thin slices marked beside the pie), and the random
// slice colours.

#include "reports/PieChart.h"

#include "core/widgets/InterfaceFunc.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

// Each test builds a PieChart from hectare-and-label pairs, then checks what it gives back: the
// mark texts, the layout (pie rectangle, mark boxes, lines, leaders, outside flags, font) or the
// rendered image, against shares worked out by hand and sampled pixels. chartOf and marksOf turn
// plain area lists into a chart and its marks. piePoint and distanceFromCentre turn layout
// geometry into pixel samples and distances. The RandomSliceColor tests draw from seeded
// generators so that each run repeats. These PrintTo overloads let gtest print a QString or QColor
// in failure messages.
static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
static void PrintTo(const QColor &color, std::ostream *os) { *os << color.name().toStdString(); }

namespace {

// The input of one slice: its area in hectares and its label as UTF-8 text.
struct Area {
    double hectares;
    const char *label;
};

// Slice i gets i + 1 as its first value. Its colour comes from `colors` when that list reaches
// index i; otherwise a shade whose green part grows with i % 5, so i = 1 gives green 0x70.
PieChart chartOf(const std::vector<Area> &areas, const std::vector<QColor> &colors = {})
{
    PieChart chart;
    for (size_t i = 0; i < areas.size(); ++i) {
        const QColor color = i < colors.size() ? colors[i] : QColor(0, 0x40 + 0x30 * int(i % 5), 0x80);
        chart.addSlice({double(i + 1), areas[i].hectares, QString::fromUtf8(areas[i].label), color});
    }
    return chart;
}

// One text per slice in slice order, empty ones included, so a chart with no positive total yields
// a list of empty strings.
QStringList marksOf(const PieChart &chart)
{
    QStringList marks;
    for (int i = 0; i < int(chart.slices().size()); ++i)
        marks << chart.markText(i);
    return marks;
}

// A point of the pie `fraction` of the radius out, `degrees` clockwise from
// 12 o'clock.
QPoint piePoint(const QRectF &pie, double degrees, double fraction)
{
    // x uses sin and y uses minus cos, so 0 degrees points straight up and angles grow clockwise
    // in image coordinates, where y grows downward; 90 degrees gives (centre.x + r, centre.y).
    const double radians = degrees * std::numbers::pi / 180.0;
    const double radius = pie.width() / 2 * fraction;
    const QPointF point = pie.center() + QPointF(radius * std::sin(radians), -radius * std::cos(radians));
    return point.toPoint();
}

// The distance from the circle's centre to the nearest point of the box.
double distanceFromCentre(const QRectF &box, const QPointF &centre)
{
    // Each gap is zero when the centre lies within the box's span on that axis, else the distance
    // to the nearer side; hypot then gives 0 for a centre inside the box.
    const double dx = std::max({0.0, box.left() - centre.x(), centre.x() - box.right()});
    const double dy = std::max({0.0, box.top() - centre.y(), centre.y() - box.bottom()});
    return std::hypot(dx, dy);
}

// 10 + 5 + 5 = 20 ha, so the shares are 50 %, 25 % and 25 %.
const std::vector<Area> kHandCase{
    {10, "115 Winterweizen 2025"}, {5, "311 Winterraps 2025"}, {5, "411 Silomais 2025"}};

} // namespace

TEST(PieChart, MarkShowsLabelAndShareWithTwoDecimalsAndDecimalComma)
{
    struct Case {
        const char *name;
        std::vector<Area> areas;
        QStringList marks;
    };
    // Thirds round 33,333 down to 33,33; 7.5 of 7.5 ha is 100,00 %; 1999 of 2000 ha is exactly
    // 99,95 % and 1 of 2000 is 0,05 %.
    const std::vector<Case> cases{
        {"hand-computed",
         kHandCase,
         {"115 Winterweizen 2025 50,00%", "311 Winterraps 2025 25,00%", "411 Silomais 2025 25,00%"}},
        {"thirds", {{1, "A"}, {1, "B"}, {1, "C"}}, {"A 33,33%", "B 33,33%", "C 33,33%"}},
        {"one zero slice", {{7.5, "115 Winterweizen 2025"}, {0, "411 Silomais 2025"}},
         {"115 Winterweizen 2025 100,00%", "411 Silomais 2025 0,00%"}},
        {"no grouping, rounded", {{1999, "A"}, {1, "B"}}, {"A 99,95%", "B 0,05%"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marksOf(chartOf(c.areas)), c.marks);
    }
}

TEST(PieChart, TotalWithoutPositiveSumGivesNoMarksAndAWhitePicture)
{
    // An all-zero list and an empty list both lack a positive total; the second case expects an
    // empty list of marks.
    for (const std::vector<Area> &areas : {std::vector<Area>{{0, "A"}, {0, "B"}}, std::vector<Area>{}}) {
        const PieChart chart = chartOf(areas);
        EXPECT_EQ(marksOf(chart), QStringList(QList<QString>(qsizetype(areas.size()), QString())));
        EXPECT_TRUE(chart.layout(QRectF(0, 0, 300, 200)).marks.empty());

        const QImage image = chart.render(QSize(300, 200));
        ASSERT_EQ(image.size(), QSize(300, 200));
        // Any pixel that differs from pure white would mean a slice or text was drawn.
        int nonWhite = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                nonWhite += image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(nonWhite, 0);
    }
}

TEST(PieChart, ClearRemovesAllSlices)
{
    PieChart chart = chartOf(kHandCase);
    chart.clear();
    EXPECT_TRUE(chart.slices().empty());
    // Clearing also brings the total back to zero, not just the slice list.
    EXPECT_EQ(chart.total(), 0.0);
}

TEST(PieChart, MarkOfAMissingSliceIsAProgrammingError)
{
    const PieChart chart = chartOf(kHandCase);
    // Index 3 is one past the last of three slices; -1 lies before the first.
    EXPECT_THROW(chart.markText(3), std::out_of_range);
    EXPECT_THROW(chart.markText(-1), std::out_of_range);
}

// 10 + 5 + 5 ha run clockwise from 12 o'clock: the first half to 6 o'clock,
// then a quarter to 9 o'clock, then a quarter back to 12.
TEST(PieChart, SlicesRunClockwiseFromTwelveEachInItsColour)
{
    const std::vector<QColor> colors{QColor(0x01, 0x23, 0x45), QColor(0x00, 0x60, 0x80), QColor(0x01, 0xC0, 0x10)};
    const PieChart chart = chartOf(kHandCase, colors);
    // A landscape and a portrait size, so the pie's placement differs between the two runs.
    for (const QSize size : {QSize(400, 300), QSize(300, 500)}) {
        SCOPED_TRACE(size.width());
        const QImage image = chart.render(size);
        const PieLayout layout = chart.layout(QRectF(QPointF(), QSizeF(size)));
        const struct {
            double degrees;
            int slice;
        } samples[]{{20, 0}, {160, 0}, {200, 1}, {250, 1}, {290, 2}, {340, 2}};
        for (const auto &sample : samples) {
            // At 0.92 of the radius the sample is near the rim; the assertion makes sure no mark
            // box covers it, so the colour read is the slice's own.
            const QPoint point = piePoint(layout.pie, sample.degrees, 0.92);
            for (const PieMark &mark : layout.marks)
                ASSERT_FALSE(mark.box.contains(point)) << "sample at " << sample.degrees << " lies on a mark";
            EXPECT_EQ(image.pixelColor(point), colors[size_t(sample.slice)]) << "at " << sample.degrees;
        }
        // The corner lies outside the pie and shows the white background.
        EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    }
}

TEST(PieChart, MarkTextStandsOutAgainstItsSlice)
{
    const struct {
        QColor background;
        QColor text;
    } cases[]{
        {QColor(0x01, 0x23, 0x45), Qt::white}, {QColor(0x00, 0x60, 0x80), Qt::white},
        {QColor(0x01, 0xFF, 0x00), Qt::black}, {QColor(0x01, 0xE0, 0x9F), Qt::black},
        {QColor(Qt::black), Qt::white},        {QColor(Qt::white), Qt::black},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkTextColor(c.background), c.text) << c.background.name().toStdString();
}

// What a reader sees: inside the box of a dark slice's mark there is text in
// near-white, inside a light slice's in near-black.
TEST(PieChart, RenderedMarksAreReadableOnDarkAndLightSlices)
{
    const QColor dark(0x01, 0x20, 0x40), light(0x01, 0xF0, 0x90);
    const PieChart chart = chartOf({{3, "115 Winterweizen 2025"}, {2, "311 Winterraps 2025"}}, {dark, light});
    const QImage image = chart.render(QSize(500, 400));
    const PieLayout layout = chart.layout(QRectF(0, 0, 500, 400));
    ASSERT_EQ(layout.marks.size(), 2u);
    auto countInBox = [&image](const QRectF &box, auto predicate) {
        int count = 0;
        // The box is widened to whole pixels and clipped to the image so that no pixel outside it
        // is read.
        const QRect pixels = box.toAlignedRect().intersected(image.rect());
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                count += predicate(image.pixelColor(x, y).lightness());
        return count;
    };
    // The check needs more than 30 near-white pixels (lightness above 220) in the dark slice's
    // mark box; the next line needs more than 30 near-black ones (below 35) in the light slice's.
    EXPECT_GT(countInBox(layout.marks[0].box, [](int l) { return l > 220; }), 30);
    EXPECT_GT(countInBox(layout.marks[1].box, [](int l) { return l < 35; }), 30);
}

// Marks stay within the picture, whatever its shape, and never cover one
// another; a mark too wide for one line becomes the label over the share.
TEST(PieChart, MarksStayInsideThePictureApartFromEachOther)
{
    // The areas sum to 100 ha, so hectares equal percent; the long first label must wrap and the 1
    // and 0.5 slices are thin.
    const PieChart chart = chartOf({{40, "115 Winterweizen mit einer sehr langen Sortenbezeichnung 2025"},
                                    {30, "311 Winterraps 2025"},
                                    {20, "411 Silomais 2025"},
                                    {1, "601 Zuckerrüben mit langem Namen 2025"},
                                    {0.5, "701 Kartoffeln 2025"},
                                    {8.5, "801 Hafer 2025"}});
    // The sizes run from a tiny 160 by 120 to a wide 1200 by 400.
    for (const QSize size : {QSize(160, 120), QSize(400, 300), QSize(300, 600), QSize(1200, 400)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QRectF picture{QPointF(), QSizeF(size)};
        const PieLayout layout = chart.layout(picture);
        ASSERT_EQ(layout.marks.size(), chart.slices().size());
        // Even at 160 by 120 the font stays at 8 pixels or more.
        EXPECT_GE(layout.font.pixelSize(), 8);
        for (size_t i = 0; i < layout.marks.size(); ++i) {
            const PieMark &mark = layout.marks[i];
            EXPECT_TRUE(picture.contains(mark.box)) << mark.lines.join('|').toStdString();
            EXPECT_TRUE(mark.lines.last().endsWith('%'));
            for (size_t j = i + 1; j < layout.marks.size(); ++j) {
                EXPECT_FALSE(mark.box.intersects(layout.marks[j].box)) << i << " and " << j;
            }
        }
        // The first label is too wide for one line, so its share 40 of 100 ha stands alone on a
        // second line.
        const QStringList first = layout.marks[0].lines;
        ASSERT_EQ(first.size(), 2);
        EXPECT_EQ(first[1], "40,00%");
    }
}

// Slices under 4 % have their marks beside the pie, joined to their slice by
// a leader, clear of the circle and of each other; the others inside.
TEST(PieChart, ThinSlicesAreMarkedBesideThePie)
{
    // Shares are 90, 3, 2, 0 and 5 %; only those under 4 %, the second to fourth slices, go
    // outside.
    const PieChart chart = chartOf({{90, "115 Winterweizen 2025"},
                                    {3, "311 Winterraps 2025"},
                                    {2, "411 Silomais 2025"},
                                    {0, "511 Sommergerste 2025"},
                                    {5, "601 Zuckerrüben 2025"}});
    const PieLayout layout = chart.layout(QRectF(0, 0, 600, 400));
    const std::vector<bool> outside{false, true, true, true, false};
    ASSERT_EQ(layout.marks.size(), outside.size());
    const double radius = layout.pie.width() / 2;
    for (size_t i = 0; i < outside.size(); ++i) {
        const PieMark &mark = layout.marks[i];
        SCOPED_TRACE(mark.lines.join('|').toStdString());
        EXPECT_EQ(mark.outside, outside[i]);
        if (!mark.outside)
            continue;
        // The nearest point of the box lies at least one radius from the centre, so the mark does
        // not overlap the circle.
        EXPECT_GE(distanceFromCentre(mark.box, layout.pie.center()), radius);
        ASSERT_GE(mark.leader.size(), 2);
        // The leader starts on the circle's rim, within half a pixel.
        EXPECT_NEAR(QLineF(layout.pie.center(), mark.leader.first()).length(), radius, 0.5);
        for (size_t j = i + 1; j < outside.size(); ++j) {
            if (layout.marks[j].outside) {
                EXPECT_FALSE(mark.box.intersects(layout.marks[j].box)) << j;
            }
        }
    }
    // A zero-area slice still gets a mark, with 0,00 %.
    EXPECT_EQ(layout.marks[3].lines.join(' '), "511 Sommergerste 2025 0,00%");
}

TEST(PieChart, SameSlicesPaintTheSamePicture)
{
    const PieChart chart = chartOf(kHandCase);
    // Two renders of the same chart at the same size must match pixel for pixel.
    EXPECT_EQ(chart.render(QSize(320, 240)), chart.render(QSize(320, 240)));
}

TEST(RandomSliceColor, RedIsZeroOrOneAndTheNumberBelowHundredThousand)
{
    // A fixed seed makes the 2000 draws repeat on every run.
    QRandomGenerator generator(20250);
    bool sawRedOne = false;
    for (int i = 0; i < 2000; ++i) {
        const QColor color = RandomSliceColor(generator);
        ASSERT_TRUE(color.red() == 0 || color.red() == 1) << color.name().toStdString();
        // Read back as RRGGBB the six digits give the drawn number.
        EXPECT_LT(color.red() * 65536 + color.green() * 256 + color.blue(), 100000);
        sawRedOne = sawRedOne || color.red() == 1;
    }
    // Red 1 must turn up at least once, not only red 0.
    EXPECT_TRUE(sawRedOne);
}

TEST(RandomSliceColor, SeedsGiveTheirOwnSequences)
{
    auto sequence = [](quint32 seed) {
        QRandomGenerator generator(seed);
        std::vector<QColor> colors;
        for (int i = 0; i < 6; ++i)
            colors.push_back(RandomSliceColor(generator));
        return colors;
    };
    // Different seeds give different sequences; the same seed gives the same one.
    EXPECT_NE(sequence(1), sequence(2));
    EXPECT_EQ(sequence(7), sequence(7));
}
