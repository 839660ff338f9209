/*
 * Turns a report template into a prepared document. Report::prepare hands the template, datasets
 * and callbacks to a Preparer. Its run walks the visible template pages and fills each band's
 * texts through compiled references, which read the row of the running data band or a dataset's
 * current record. It flows the bands onto pages between the page header and footer and swaps the
 * page-number marks for real numbers once the page count is known. Compiled texts and the dataset
 * table live only as long as one Preparer, so each prepare reads the template and the data ranges
 * anew.
 */
#include "reports/ReportEngine.h"
#include "reports/ReportTextMeasure.h"

#include "core/data/Dataset.h"
#include "core/data/FieldValue.h"
#include "core/services/Dates.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Page numbers are known only when every page is laid out; until then the
// texts hold these marks.
const QString kPageMark = QStringLiteral("\x01PAGE\x01");
// Both marks contain the \x01 control character, and run only rescans texts that contain it, so no
// template text should use that character.
const QString kPagesMark = QStringLiteral("\x01PAGES\x01");

// Texts never shrink below this share of their size to fit a line.
constexpr double kMinShrink = 0.7;

// Builds a grouped pattern with the given number of decimals: 2 gives "###,##0.00", and 0 or less
// gives "###,##0"; the locale-dependent output comes from FieldValues::formatFloat.
QString FormatNumber(double value, int decimals)
{
    QString format = QStringLiteral("###,##0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return FieldValues::formatFloat(value, format);
}

// Null, blank, unparsable and non-finite values all give nullopt, so callers can skip them;
// numeric variant types convert directly and anything else goes through its trimmed text.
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
    // A comma is taken as the decimal point, so "1,5" reads 1.5.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double result = text.toDouble(&ok);
    return ok && std::isfinite(result) ? std::optional<double>(result) : std::nullopt;
}

// Dates and date-times are used as they are, and other values are parsed as storage text; text
// that doesn't parse is returned unchanged, and an empty date prints as an empty string.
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

// Matches after trimming and upper-casing, so " ja " counts as checked and any other text does
// not.
bool IsCheckedText(const QString &text)
{
    static const QStringList yes = {QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("J"),
                                    QStringLiteral("JA"), QStringLiteral("TRUE")};
    return yes.contains(text.trimmed().toUpper());
}

// One report dataset's row range as fixed when the Preparer is built; all references and data
// bands use this range, not the dataset's later state.
struct Source {
    ReportDataSet *reportDataSet = nullptr;
    Dataset *dataset = nullptr;
    int firstRow = 0;
    int lastRow = -1; // inclusive; empty range when lastRow < firstRow
    // For example, firstRow 3 and lastRow 5 give 3 rows; an inactive or empty dataset keeps
    // lastRow -1 and gives 0.
    int rows() const { return lastRow >= firstRow ? lastRow - firstRow + 1 : 0; }
    // The row of the data band running over the dataset now; -1: none.
    mutable int runningRow = -1;
};

// The measures of texts in one font at the preparation's resolution. Fonts
// and their metrics are made once per font for the program's run, and a
// text's width once per text: the labels and most values of a report come

// A reference of a text, read once per prepared report.
struct CompiledReference {
    // Nothing is used for a value reference whose dataset is missing or inactive, and it evaluates
    // to an empty text.
    enum class Kind { Page, Pages, Date, Count, Sum, Value, Nothing };
    Kind kind = Kind::Nothing;
    // Points into m_sources, which is filled only in the constructor, so the pointer stays valid
    // for the Preparer's whole life.
    const Source *source = nullptr;
    const Field *field = nullptr; // Sum (null when the range is empty), Value
    int sumDecimals = 2;
    // The text after the "|" of the reference, empty when there is none.
    QString format;
};

// A text of the template as literal pieces and references in turn.
struct CompiledText {
    struct Piece {
        QString literal;
        // Pieces keep their template order, so evaluateText only has to concatenate them.
        int reference = -1; // index into references, or -1 for a literal
    };
    std::vector<Piece> pieces;
    std::vector<CompiledReference> references;
};

class Preparer {
public:
    // Stores the callbacks by reference, so they must outlive the Preparer; Report::prepare keeps
    // both alive for the whole run.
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
                // A current row of -1 is clamped to 0, so a range that starts or ends at the
                // current record still has a row.
                const int current = std::max(0, source.dataset->currentRow());
                // A range begins at the first record or at the current one, and ends at the last
                // record or at the current one; with both on the current record it holds exactly
                // one row.
                source.firstRow = dataSet->rangeBegin() == ReportRangeBegin::First ? 0 : current;
                source.lastRow = dataSet->rangeEnd() == ReportRangeEnd::Last ? source.dataset->recordCount() - 1
                                                                            : current;
            }
            // Keys are lower-cased, so template names match case-insensitively, and a later
            // dataset with the same name replaces an earlier one.
            m_sources.insert(dataSet->objectName().toLower(), source);
        }
    }

    // False when cancelled.
    bool run(PreparedDocument &document)
    {
        // The caller's document is reset up front, so a cancel or a throw leaves it without old
        // pages.
        document = PreparedDocument();
        document.name = m_report.name;
        m_document = &document;
        m_total = 0;
        // The total counts the rows of every data band on the visible pages; a dataset run by two
        // bands counts twice, matching the two passes layOutPage makes.
        for (const ReportPage &page : m_report.pages)
            if (page.visible)
                for (const ReportBand &band : page.bands)
                    if (band.kind == ReportBandKind::Data)
                        m_total += source(band.dataset).rows();
        // Gives the progress callback an early chance to cancel, with done 0 of the total.
        if (!tick())
            return false;
        for (size_t p = 0; p < m_report.pages.size(); ++p) {
            if (!m_report.pages[p].visible)
                continue;
            if (!layOutPage(int(p)))
                return false;
        }
        // Page marks can only be replaced here, after the last page exists; with three pages, the
        // second page's "[PAGE]/[PAGES]" becomes "2/3".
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
    // Throws ReportError for a name that matches no report dataset; case doesn't matter.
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
        // Without a progress callback the preparation can't be cancelled.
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
        // Inside a data band every reference to its dataset reads the band's row, and references
        // to other datasets read their current record.
        if (src.runningRow >= 0)
            return src.runningRow;
        if (src.rows() == 0)
            return -1;
        const int current = src.dataset->currentRow();
        return current >= src.firstRow && current <= src.lastRow ? current : src.firstRow;
    }

    // Throws ReportError when the dataset is missing or inactive, as well as for an unknown field.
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
        // Without a format, date fields print as dd.MM.yyyy and every other field uses its own
        // display format.
        if (format.isEmpty()) {
            if (field.type() == FieldType::Date)
                return FormatDateValue(value);
            return FieldValues::displayText(value, field.type(), field.displayFormat());
        }
        // "n" plus one digit gives that many decimals: "n2" turns 1234.5 into the "###,##0.00"
        // pattern, and a blank value prints as 0 in the same pattern; text that isn't a number
        // prints unchanged.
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
        // Any other format throws ReportError while the text is first compiled, before anything is
        // placed.
        throw ReportError(QStringLiteral("Der Bericht %1 kennt das Format \"%2\" nicht.").arg(m_report.name, format));
    }

    // Reads a reference once: which dataset and field it names, its format.
    // Throws ReportError for what the template names and the data lack.
    CompiledReference compileReference(const QString &reference) const
    {
        CompiledReference compiled;
        QString expression = reference;
        QString format;
        // "Orders.Total|n2" splits into the expression "Orders.Total" and the format "n2"; without
        // a bar the whole reference is the expression.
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
        // Matches SUM(dataset.field) and COUNT(dataset); COUNT doesn't use a field part, and SUM
        // without one throws.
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
            // The field is looked up only when the range has rows, so summing an empty or inactive
            // dataset prints 0 instead of throwing.
            compiled.field = src.rows() > 0 ? &fieldOf(src, datasetName, fieldName) : nullptr;
            // The second character of the format sets the decimals, so "|n0" gives none; anything
            // else keeps 2.
            compiled.sumDecimals = format.size() == 2 && format[1].isDigit() ? format[1].digitValue() : 2;
            return compiled;
        }
        const qsizetype dot = expression.indexOf(QLatin1Char('.'));
        // Throws when there is no dot or the dot comes first; the split is at the first dot, so
        // "a.b.c" names field "b.c" of dataset "a".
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
            // The date is read at each evaluation, so it is the date of the run.
            return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        case CompiledReference::Kind::Count:
            // COUNT is the size of the fixed range, not the number of rows placed so far.
            return QString::number(reference.source->rows());
        case CompiledReference::Kind::Sum: {
            const Source &src = *reference.source;
            // The column is -1 only when the range is empty, and then the loop below doesn't run.
            const int column = reference.field ? reference.field->index() : -1;
            // Summed in ten-thousandths so that the total equals the sum
            // of the amounts as they are printed with four decimals.
            qint64 sum = 0;
            // SUM always covers the whole range, whichever band and row it stands in; values that
            // aren't numbers are skipped.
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
        // The cache is keyed by the template text, so the same label in many bands or rows is
        // parsed once; only the values are read again each time.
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
                // A doubled "[[" stands for one literal "["; a "]" outside a reference stays
                // literal.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
                    literal += c;
                    ++i;
                    continue;
                }
                const qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
                if (end < 0)
                    throw ReportError(QStringLiteral("Der Bericht %1: \"[\" ohne \"]\" in \"%2\".").arg(m_report.name, text));
                endLiteral();
                // Compiling here means an unknown dataset, field or format throws the first time
                // the text is evaluated.
                compiled.references.push_back(compileReference(text.mid(i + 1, end - i - 1).trimmed()));
                compiled.pieces.push_back({QString(), int(compiled.references.size() - 1)});
                i = end;
            } else {
                literal += c;
            }
        }
        endLiteral();
        // Stored by shared pointer, so the reference returned stays valid when later inserts make
        // the hash grow.
        auto made = std::make_shared<const CompiledText>(std::move(compiled));
        m_texts.insert(text, made);
        return *made;
    }

    QString evaluateText(const QString &text) const
    {
        const CompiledText &compiled = compiledText(text);
        // A text without references returns its single literal, or an empty text, with no
        // concatenation.
        if (compiled.references.empty())
            return compiled.pieces.empty() ? QString() : compiled.pieces.front().literal;
        QString result;
        result.reserve(text.size());
        for (const CompiledText::Piece &piece : compiled.pieces)
            result += piece.reference < 0 ? piece.literal : valueOf(compiled.references[size_t(piece.reference)]);
        return result;
    }

    // ---- measuring -------------------------------------------------------

    static double textHeightMm(const PreparedItem &item)
    {
        // Wrapped height for the item's current font and width, so fitText must run first.
        return ReportWrappedHeightMm(item.font, item.text, item.rect.width());
    }

    static double textWidthMm(const PreparedItem &item) { return ReportTextWidthMm(item.font, item.text); }

    // A one-line text wider than its place first gets a smaller font; if
    // it still does not fit, it wraps (and its band may grow). A wrapping
    // text whose longest word is wider than its place gets a smaller font
    // too, so no word is cut at the edge.
    void fitText(PreparedItem &item) const
    {
        // Empty texts and items without width keep their font.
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
        // For example, width 40 mm and needed 50 mm give 0.8, so 10 pt becomes 8 pt; needed 80 mm
        // gives 0.5, below kMinShrink.
        const double shrink = item.rect.width() / needed;
        if (shrink >= kMinShrink) {
            item.font.pointSize = std::floor(item.font.pointSize * shrink * 10.0) / 10.0;
            return;
        }
        // Shrinks to the limit, turns wrapping on and runs again, so the longest-word check of the
        // wrap branch applies as well.
        item.font.pointSize = std::floor(item.font.pointSize * kMinShrink * 10.0) / 10.0;
        item.wrap = true;
        fitText(item);
    }

    static double longestWordMm(const PreparedItem &item) { return ReportLongestWordMm(item.font, item.text); }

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
        // Records, for each text that grew, its designed bottom, how much it grew and its index in
        // result.items.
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
                // Only wrapping texts of stretching bands grow; in other bands a text keeps its
                // designed height.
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
        // Without growth the band keeps its designed height, and items keep their designed places.
        height = band.height;
        if (growths.empty())
            return result;
        // An item moves down by the largest growth of any other text that ended above its top,
        // with a tolerance of 0.01 mm; overlapping growths don't add up.
        const auto shiftFor = [&](double top, size_t self) {
            double shift = 0;
            for (const Growth &g : growths)
                if (g.item != self && g.oldBottom <= top + 0.01)
                    shift = std::max(shift, g.delta);
            return shift;
        };
        // For example, band height 10 with a text at 0..5 growing to 9 (delta 4): an item at 5..10
        // moves to 9..14, so the band becomes 14 high.
        double bottom = band.height;
        for (const Growth &g : growths)
            bottom = std::max(bottom, result.items[g.item].rect.bottom() + shiftFor(result.items[g.item].rect.top(), g.item));
        for (size_t i = 0; i < result.items.size(); ++i) {
            PreparedItem &item = result.items[i];
            if (item.kind == ReportItemKind::Line) {
                if (std::abs(item.p1.y() - band.height) < 0.01 && std::abs(item.p2.y() - band.height) < 0.01) {
                    // -1 serves as a marker here, because designed lines lie within the band.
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
            // The indices of band.items and result.items match, since exactly one prepared item
            // was pushed per template item.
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

    // The content area runs between the margins; startPage reserves room for the footer inside it.
    double contentTop() const { return m_report.marginTop; }
    double contentBottom() const { return m_report.pageSize.height() - m_report.marginBottom; }

    // Moves the band's items from band coordinates to page coordinates, measured from the page
    // margins and the current m_y.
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
        // The callback runs after the band is stored, so changes made through the view reach the
        // page; lines and rectangles aren't passed to it.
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
        // Closes the previous page first, placing its footer there.
        finishPage();
        PreparedPage page;
        page.size = m_report.pageSize;
        page.templatePage = templatePage;
        m_document->pages.push_back(std::move(page));
        m_y = contentTop();
        m_bottom = contentBottom();
        // The footer is evaluated here only for its height, so the body stops above it.
        if (m_pageFooter) {
            double height = 0;
            evaluateBand(*m_pageFooter, height);
            m_bottom -= height;
        }
        if (m_pageHeader)
            placeBand(*m_pageHeader);
        // Set last; finishPage uses it to skip the footer before the first page and when called
        // twice.
        m_pageOpen = true;
    }

    void finishPage()
    {
        if (!m_pageOpen)
            return;
        // The footer is evaluated again at closing, so its texts read the data as it stands when
        // the page ends; it sits flush at the content bottom.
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
        // It breaks only when the band doesn't fit and the body already holds something, so an
        // oversized band on an empty body is placed without another break.
        if (m_y + height > m_bottom + 1e-6 && m_y > m_bodyTop + 1e-6) {
            startPage(templatePage);
            m_bodyTop = m_y;
            // The column header of the running data band is repeated at the top of every
            // continuation page.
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
        // Call only for an existing template page.
        const ReportPage &page = m_report.pages[size_t(templatePage)];
        m_pageHeader = nullptr;
        m_pageFooter = nullptr;
        // Only the first page header and first page footer of a page are used; any others are
        // skipped in the loop below.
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
                // Needs the header's height plus 5 mm below it; otherwise it moves to a fresh
                // page, unless it already stands at the top of the body.
                if (m_y + height + 5.0 > m_bottom && m_y > m_bodyTop + 1e-6) {
                    startPage(templatePage);
                    m_bodyTop = m_y;
                }
                placeBand(band);
                // Kept until the next band, so it repeats only for a data band that follows it
                // directly.
                columnHeader = &band;
                break;
            }
            case ReportBandKind::Data: {
                const Source &src = source(band.dataset);
                for (int row = src.firstRow; row <= src.lastRow; ++row) {
                    // Makes every reference to this dataset read this row during the band's
                    // evaluation.
                    src.runningRow = row;
                    flow(band, templatePage, columnHeader);
                    ++m_done;
                    if (!tick()) {
                        // Reset before returning, so later rowFor calls don't read a stale row.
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
    // Report datasets by lower-cased name; filled only in the constructor.
    QHash<QString, Source> m_sources;
    // Held by pointer: a reference handed out stays valid while the hash grows.
    mutable QHash<QString, std::shared_ptr<const CompiledText>> m_texts;
    PreparedDocument *m_document = nullptr;
    const ReportBand *m_pageHeader = nullptr;
    const ReportBand *m_pageFooter = nullptr;
    bool m_pageOpen = false;
    // The next free position on the page in millimetres; m_bottom is the lowest point the body may
    // reach, and m_bodyTop is where the body began below the header and column header.
    double m_y = 0;
    double m_bottom = 0;
    double m_bodyTop = 0;
    // Rows laid out and rows in all, as reported to the progress callback.
    int m_done = 0;
    int m_total = 0;
};

} // namespace

bool Report::prepare(const ReportProgress &progress)
{
    // Cleared first, so after a throw or a cancel the prepared document is empty.
    m_prepared = PreparedDocument();
    if (!m_loaded)
        throw ReportError(QStringLiteral("Es ist kein Berichtsformular geladen."));
    QList<ReportDataSet *> dataSets = m_dataSets;
    // The main dataset counts only once, even when it is also in the list.
    if (m_main && !dataSets.contains(m_main))
        dataSets << m_main;
    // Prepared into a local document and moved in only on success.
    PreparedDocument document;
    Preparer preparer(m_template, dataSets, onEnterView, progress);
    if (!preparer.run(document))
        return false;
    m_prepared = std::move(document);
    return true;
}
