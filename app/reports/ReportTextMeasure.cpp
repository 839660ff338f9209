#include "reports/ReportTextMeasure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

QFont ReportQFont(const ReportFont &font)
{
    QFont result(font.family);
    result.setPointSizeF(font.pointSize);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

namespace {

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

    explicit FontMeasures(const ReportFont &font) : m_metrics(ReportQFont(font), &measureDevice()) {}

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

    static const QImage &measureDevice()
    {
        static const QImage device = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            const int dotsPerMeter = int(std::lround(kMeasureDpi / kReportMmPerInch * 1000.0));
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

constexpr double kPerMm = FontMeasures::kMeasureDpi / kReportMmPerInch;

} // namespace

double ReportTextWidthMm(const ReportFont &font, const QString &text)
{
    return FontMeasures::of(font).widestLine(text) / kPerMm + 2 * kReportTextPadX;
}

double ReportLongestWordMm(const ReportFont &font, const QString &text)
{
    return FontMeasures::of(font).longestWord(text) / kPerMm + 2 * kReportTextPadX;
}

double ReportWrappedHeightMm(const ReportFont &font, const QString &text, double frameWidthMm)
{
    const double width = std::max(1.0, (frameWidthMm - 2 * kReportTextPadX) * kPerMm);
    return FontMeasures::of(font).wrappedHeight(text, width) / kPerMm + 2 * kReportTextPadY;
}
