// How long the reports keep a farmer waiting (card_database.h):
//   Report_CropOverview500Fields: the crop overview of a year of 500 fields,
//                         from the menu item until the preview has drawn its
//                         first page (data, template, layout, pie chart),
//   Report_FieldSheet50Records: the sheet of one field with 50 records of
//                         each of the eight kinds, until the preview has drawn
//                         its first page,
//   Report_PrintAllSheets500Fields: the sheets of all 500 fields of a year as
//                         one print job into a PDF file, with the progress
//                         display told about every sheet.
// The first two time the run up to the rendered page only (manual time): what
// follows it (the user closing the preview, the window freeing its data) is
// not waiting for the report. They keep the program's own progress window,
// which the user sees while the report is prepared; the print run counts the
// progress calls instead, to show that the display keeps moving.
//
// Beside each, in rounds A B A B (side_by_side.h), its yardstick: a plain
// program that reads the same rows with sqlite3 (the statements the report
// ran) and draws the same texts at the same places with QPainter (the first
// page into an image at screen resolution) or QPrinter (every sheet's pages
// into one PDF), with the fonts the layout chose and a plain pie for the
// overview's chart. The pages print "page n of N", so before its first page
// the plain program too measures every wrapping text of the report, as it
// must to know where the pages break:
//   Ratio_CropOverviewFirstPage, Ratio_FieldSheetFirstPage,
//   Ratio_PrintAllSheets.
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_reports; it
// runs offscreen.

#include "card_database.h"
#include "side_by_side.h"

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "reports/ReportRenderer.h"
#include "reports/report.h"
#include "core/services/Utf8.h"
#include "shell/Application.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The generated database of `shape` with the data module on it, standing on
// the farm, and the last crop year selected. The templates are read from the
// build's bin folder, where the build places them.
class ReportWorld {
public:
    explicit ReportWorld(const carddb::Shape &shape) : shape_(shape)
    {
        path_ = dir_.filePath(S("Feldra.db3"));
        carddb::write(QFile::encodeName(path_).toStdString(), DIDUD_SOURCE_DIR "/data/schema.sql", shape);
        const QString bin = S(DIDUD_BIN_DIR "/");
        SetDefinitionsLibraryPath(bin + S("libTabdef32.so"));
        PrgConf = TPrgConf();
        PrgConf.ProgramFolder = bin;
        PrgConf.ParaIniPath = dir_.filePath(S("VXPara.ini"));
        PrgConf.SelectedYear = QString::number(shape.firstYear + shape.years - 1);
        dm_.ucFeldra->open(path_);
        dm_.uqBetr = NewQuery(&dm_, S("uqBetr"));
        dm_.udsBetr = NewDataSource(&dm_, S("udsBetr"));
        SetupQuery(*dm_.uqBetr, *dm_.udsBetr, *dm_.ucFeldra,
                   {.table = S("betrieb"), .keyFields = S("idBetrieb"), .sortOrder = S("idBetrieb")});
        RunSql(*dm_.uqBetr, GetSql(S("BETR")), true);
        dmDidud = &dm_;
    }
    ~ReportWorld() { dmDidud = nullptr; }

    const carddb::Shape &shape() const { return shape_; }
    const QString &databasePath() const { return path_; }
    QString filePath(const char *name) const { return dir_.filePath(S(name)); }
    // The first field of the selected (last) year.
    qint64 firstFieldOfLastYear() const { return carddb::fieldId(shape_, shape_.years - 1, 0); }

private:
    carddb::Shape shape_;
    QTemporaryDir dir_;
    QString path_;
    TdmDidud dm_;
};

bool SameShape(const carddb::Shape &a, const carddb::Shape &b)
{
    return a.firstYear == b.firstYear && a.years == b.years && a.fieldsPerYear == b.fieldsPerYear
           && a.recordsPerKind == b.recordsPerKind;
}

// One world at a time: the data module is a single global.
ReportWorld &Use(const carddb::Shape &shape)
{
    static std::unique_ptr<ReportWorld> world;
    if (!world || !SameShape(world->shape(), shape)) {
        world.reset();
        world = std::make_unique<ReportWorld>(shape);
    }
    return *world;
}

// Boxes are recorded, not shown: a box would wait for a click that never
// comes. A question is answered No, so nothing is deleted or overwritten.
QStringList &ErrorMessages()
{
    static QStringList errors;
    return errors;
}

MessageAnswer RecordMessage(const MessageRequest &request)
{
    if (request.kind == MessageKind::Error)
        ErrorMessages() << request.text;
    return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

// Runs one report operation as the menu does; false (and the benchmark
// skipped) when it failed or an error box came up.
bool RunReport(benchmark::State &state, const std::function<void(TfmRep &form)> &operation)
{
    ErrorMessages().clear();
    try {
        WithReportForm(operation);
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return false;
    }
    if (!ErrorMessages().isEmpty()) {
        state.SkipWithError(ErrorMessages().join(S(" | ")).toStdString().c_str());
        return false;
    }
    return true;
}

// The preview replaced by what it does first: the first page drawn at screen
// resolution. Stops `clock` there and keeps the size of the report.
struct FirstPage {
    std::optional<qint64> nanoseconds;
    int pages = 0;
    int records = 0; // rows the report window had loaded, over all its queries
};

void PreviewRendersFirstPage(const QElapsedTimer &clock, FirstPage &seen)
{
    ReportOutputs().preview = [&clock, &seen](const PreparedDocument &document) {
        if (document.pages.empty())
            throw ReportError(S("Der Bericht hat keine Seiten."));
        const QImage first = RenderPageImage(document.pages.front(), 96);
        benchmark::DoNotOptimize(first.constBits());
        seen.nanoseconds = clock.nsecsElapsed();
        seen.pages = int(document.pages.size());
        seen.records = 0;
        for (int query = 0; fmRep && query < TfmRep::QueryCount; ++query)
            if (fmRep->Query(query)->isActive())
                seen.records += fmRep->Query(query)->recordCount();
    };
}

void TimeFirstPage(benchmark::State &state, const std::function<void(TfmRep &form)> &operation)
{
    ResetReportOutput();
    QElapsedTimer clock;
    FirstPage seen;
    PreviewRendersFirstPage(clock, seen);
    for (auto _ : state) {
        seen.nanoseconds.reset();
        clock.start();
        if (!RunReport(state, operation))
            break;
        if (!seen.nanoseconds) {
            state.SkipWithError("Die Vorschau wurde nicht gezeigt.");
            break;
        }
        state.SetIterationTime(double(*seen.nanoseconds) / 1e9);
        // Deletions the run deferred happen now, not in the next run's time.
        QApplication::processEvents();
    }
    state.counters["pages"] = seen.pages;
    state.counters["records"] = seen.records;
    ResetReportOutput();
}

// The farms the reports run on: 500 fields a year for the overview and for
// printing all sheets, a field with 50 records of each kind for one sheet.
carddb::Shape Farm(int years, int fieldsPerYear, int recordsPerKind)
{
    carddb::Shape shape;
    shape.years = years;
    shape.fieldsPerYear = fieldsPerYear;
    shape.recordsPerKind = recordsPerKind;
    return shape;
}
carddb::Shape OverviewFarm() { return Farm(3, 500, 1); }
carddb::Shape SheetFarm() { return Farm(2, 20, 50); }
carddb::Shape PrintAllFarm() { return Farm(1, 500, 2); }

void Report_CropOverview500Fields(benchmark::State &state)
{
    const carddb::Shape shape = OverviewFarm();
    Use(shape);
    TimeFirstPage(state, [](TfmRep &form) { form.ShowUebersichtReport(); });
}

void Report_FieldSheet50Records(benchmark::State &state)
{
    const carddb::Shape shape = SheetFarm();
    const qint64 field = Use(shape).firstFieldOfLastYear();
    TimeFirstPage(state, [field](TfmRep &form) { form.ShowSchlagInfoReport(field); });
}

// The page count of a PDF file as its page tree states it.
int PdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression pages(S("/Type\\s*/Pages\\b[^>]*?/Count\\s+(\\d+)"));
    const QRegularExpressionMatch match = pages.match(QString::fromLatin1(pdf));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void Report_PrintAllSheets500Fields(benchmark::State &state)
{
    const carddb::Shape shape = PrintAllFarm();
    const ReportWorld &world = Use(shape);
    const QString pdf = world.filePath("alle_schlaege.pdf");

    ResetReportOutput();
    ReportOutputs().preview = [](const PreparedDocument &) {
        throw ReportError(S("Der Druck aller Schläge darf keine Vorschau zeigen."));
    };
    ReportOutputs().printer = [&pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    };
    int progressCalls = 0;
    QSet<QString> labels;
    ReportOutputs().progress = [&progressCalls, &labels](const QString &label, int, int) {
        ++progressCalls;
        labels.insert(label);
        return true;
    };

    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(pdf);
        progressCalls = 0;
        labels.clear();
        state.ResumeTiming();
        if (!RunReport(state, [](TfmRep &form) { form.PrintAllSchlagInfo(); }))
            break;
    }

    QFile file(pdf);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    state.counters["fields"] = shape.fieldsPerYear;
    state.counters["progress_calls"] = progressCalls;
    state.counters["progress_labels"] = labels.size();
    state.counters["pdf_pages"] = PdfPageCount(bytes);
    state.counters["pdf_MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    ResetReportOutput();
}

// ---- the yardsticks ------------------------------------------------------

// What a plain program draws: the texts, frames, lines and boxes of a
// prepared page, in millimetres, with the font the layout chose.
struct PlainItem {
    ReportItemKind kind = ReportItemKind::Text;
    QRectF rect;
    QLineF line;
    QString text;
    int font = 0;
    int flags = 0;
    unsigned frame = FrameNone;
    double lineWidth = 0.2;
    QColor color;
    QColor fill;
};

struct PlainDocument {
    std::vector<std::vector<PlainItem>> pages;
};

// The fonts of all captured pages; a plain program makes each once per run.
std::vector<ReportFont> &PlainFonts()
{
    static std::vector<ReportFont> fonts;
    return fonts;
}

int PlainFontIndex(const ReportFont &font)
{
    std::vector<ReportFont> &fonts = PlainFonts();
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font)
            return int(i);
    fonts.push_back(font);
    return int(fonts.size() - 1);
}

PlainDocument Capture(const PreparedDocument &document, int pages)
{
    PlainDocument plain;
    for (int p = 0; p < int(document.pages.size()) && p < pages; ++p) {
        std::vector<PlainItem> items;
        for (const PreparedBand &band : document.pages[size_t(p)].bands)
            for (const PreparedItem &item : band.items) {
                PlainItem out;
                out.kind = item.kind;
                out.rect = item.rect;
                out.line = QLineF(item.p1, item.p2);
                out.text = item.text;
                out.font = PlainFontIndex(item.font);
                out.flags = int(item.align) | (item.wrap ? int(Qt::TextWordWrap) : 0);
                out.frame = item.frame;
                out.lineWidth = item.lineWidth;
                out.color = item.color;
                out.fill = item.fill;
                items.push_back(std::move(out));
            }
        plain.pages.push_back(std::move(items));
    }
    return plain;
}

std::vector<QFont> MakeFonts()
{
    std::vector<QFont> fonts;
    for (const ReportFont &font : PlainFonts()) {
        QFont made(font.family);
        made.setPointSizeF(font.pointSize);
        made.setBold(font.bold);
        made.setItalic(font.italic);
        fonts.push_back(made);
    }
    return fonts;
}

void DrawPlain(QPainter &painter, const std::vector<PlainItem> &items, const std::vector<QFont> &fonts, double k,
               const std::vector<double> &pie)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PlainItem &item : items) {
        const QRectF rect(item.rect.left() * k, item.rect.top() * k, item.rect.width() * k, item.rect.height() * k);
        QPen pen(item.color);
        pen.setWidthF(std::max(0.5, item.lineWidth * k));
        switch (item.kind) {
        case ReportItemKind::Text:
            if (item.fill.isValid())
                painter.fillRect(rect, item.fill);
            if (!item.text.isEmpty()) {
                painter.setFont(fonts[size_t(item.font)]);
                painter.setPen(item.color);
                painter.drawText(rect.adjusted(0.6 * k, 0.3 * k, -0.6 * k, -0.3 * k), item.flags, item.text);
            }
            if (item.frame != FrameNone) {
                painter.setPen(pen);
                if (item.frame & FrameLeft)
                    painter.drawLine(rect.topLeft(), rect.bottomLeft());
                if (item.frame & FrameTop)
                    painter.drawLine(rect.topLeft(), rect.topRight());
                if (item.frame & FrameRight)
                    painter.drawLine(rect.topRight(), rect.bottomRight());
                if (item.frame & FrameBottom)
                    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
            }
            break;
        case ReportItemKind::Line:
            painter.setPen(pen);
            painter.drawLine(QLineF(item.line.p1() * k, item.line.p2() * k));
            break;
        case ReportItemKind::Rect:
            if (item.fill.isValid())
                painter.fillRect(rect, item.fill);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
            break;
        case ReportItemKind::Picture: {
            // A plain pie of the values read.
            double total = 0;
            for (double value : pie)
                total += value;
            if (total <= 0)
                break;
            const double side = std::min(rect.width(), rect.height());
            const QRectF square(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            int start = 0;
            for (size_t i = 0; i < pie.size(); ++i) {
                const int span = int(std::lround(pie[i] / total * 5760));
                painter.setBrush(QColor::fromHsv(int(i * 37 % 360), 160, 220));
                painter.drawPie(square, start, span);
                start += span;
            }
            painter.setBrush(Qt::NoBrush);
            break;
        }
        }
    }
}

// Every row of every statement read as a plain program reads it: each
// column's text. Returns the doubles of the column `pieColumn` of the
// statement `pieStatement` (-1: none).
std::vector<double> ReadPlain(sqlite3 *db, const std::vector<QByteArray> &statements, int pieStatement = -1,
                              const char *pieColumn = nullptr)
{
    std::vector<double> pie;
    size_t bytes = 0;
    for (size_t i = 0; i < statements.size(); ++i) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, statements[i].constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        const int columns = sqlite3_column_count(stmt);
        int pieAt = -1;
        for (int c = 0; int(i) == pieStatement && c < columns; ++c)
            if (qstricmp(sqlite3_column_name(stmt, c), pieColumn) == 0)
                pieAt = c;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                if (const unsigned char *text = sqlite3_column_text(stmt, c))
                    bytes += std::strlen(reinterpret_cast<const char *>(text));
            if (pieAt >= 0)
                pie.push_back(sqlite3_column_double(stmt, pieAt));
        }
        sqlite3_finalize(stmt);
    }
    benchmark::DoNotOptimize(bytes);
    return pie;
}

class PlainConnection {
public:
    explicit PlainConnection(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database");
    }
    ~PlainConnection() { sqlite3_close(db_); }
    PlainConnection(const PlainConnection &) = delete;
    PlainConnection &operator=(const PlainConnection &) = delete;
    sqlite3 *get() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

// One run of ours up to the first page, and what the yardstick needs of it:
// the statements the report window ran and the first page.
struct FirstPageCapture {
    std::vector<QByteArray> statements;
    int chartStatement = -1;
    PlainDocument pages; // all of them; the first is drawn
};

// What a plain program measures to break the pages: the height of every
// wrapping text within its width.
double MeasureWrapped(const PlainDocument &document, const std::vector<QFont> &fonts, double dpi)
{
    QImage device(1, 1, QImage::Format_ARGB32);
    const int dotsPerMeter = int(std::lround(dpi / 25.4 * 1000.0));
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    std::vector<QFontMetricsF> metrics;
    for (const QFont &font : fonts)
        metrics.emplace_back(font, &device);
    const double k = dpi / 25.4;
    double total = 0;
    for (const std::vector<PlainItem> &page : document.pages)
        for (const PlainItem &item : page)
            if (item.kind == ReportItemKind::Text && (item.flags & Qt::TextWordWrap) && !item.text.isEmpty())
                total += metrics[size_t(item.font)]
                             .boundingRect(QRectF(0, 0, item.rect.width() * k, 1e6), item.flags, item.text)
                             .height();
    return total;
}

FirstPageCapture CaptureFirstPage(const std::function<void(TfmRep &form)> &operation)
{
    FirstPageCapture capture;
    ResetReportOutput();
    ReportOutputs().preview = [&capture](const PreparedDocument &document) {
        capture.pages = Capture(document, int(document.pages.size()));
        for (int query = 0; fmRep && query < TfmRep::QueryCount; ++query)
            if (fmRep->Query(query)->isActive() && !fmRep->Query(query)->sql().isEmpty()) {
                if (query == TfmRep::RKult)
                    capture.chartStatement = int(capture.statements.size());
                capture.statements.push_back(fmRep->Query(query)->sql().toUtf8());
            }
    };
    WithReportForm(operation);
    ResetReportOutput();
    return capture;
}

void RatioFirstPage(benchmark::State &state, const ReportWorld &world, const char *what,
                    const std::function<void(TfmRep &form)> &operation)
{
    const FirstPageCapture capture = CaptureFirstPage(operation);
    if (capture.pages.pages.empty()) {
        state.SkipWithError("no first page");
        return;
    }
    const PlainConnection db(world.databasePath());
    ResetReportOutput();
    QElapsedTimer clock;
    FirstPage seen;
    PreviewRendersFirstPage(clock, seen);
    bool failed = false;
    const auto ours = [&] {
        seen.nanoseconds.reset();
        clock.start();
        failed = !RunReport(state, operation) || !seen.nanoseconds || failed;
        const double ms = seen.nanoseconds ? double(*seen.nanoseconds) / 1e6 : 0;
        QApplication::processEvents();
        return ms;
    };
    const auto yardstick = [&] {
        return sidebyside::TimeMs([&] {
            const std::vector<double> pie = ReadPlain(db.get(), capture.statements, capture.chartStatement, "SUMHA");
            const std::vector<QFont> fonts = MakeFonts();
            benchmark::DoNotOptimize(MeasureWrapped(capture.pages, fonts, 96));
            const double k = 96 / 25.4;
            QImage image(QSize(int(std::ceil(210 * k)), int(std::ceil(297 * k))), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            DrawPlain(painter, capture.pages.pages.front(), fonts, k, pie);
            painter.end();
            benchmark::DoNotOptimize(image.constBits());
        });
    };
    sidebyside::SideBySide(what, "plain sqlite3 + QPainter", 2.0).run(state, ours, yardstick);
    if (failed)
        state.SkipWithError("a report run failed");
    ResetReportOutput();
}

void Ratio_CropOverviewFirstPage(benchmark::State &state)
{
    const carddb::Shape shape = OverviewFarm();
    RatioFirstPage(state, Use(shape), "crop overview, first page (500 fields)",
                   [](TfmRep &form) { form.ShowUebersichtReport(); });
}

void Ratio_FieldSheetFirstPage(benchmark::State &state)
{
    const carddb::Shape shape = SheetFarm();
    const ReportWorld &world = Use(shape);
    const qint64 field = world.firstFieldOfLastYear();
    RatioFirstPage(state, world, "field sheet, first page (50 records of each kind)",
                   [field](TfmRep &form) { form.ShowSchlagInfoReport(field); });
}

// The statements of one field's sheet, as the report window asks for them.
std::vector<QByteArray> SheetStatements(qint64 field)
{
    static const char *const keys[] = {"RSCHLAG", "BUNT", "NMIN", "BBEA", "DGANW", "PSMANW", "BEREG", "ERN", "AUM"};
    std::vector<QByteArray> statements;
    for (const char *key : keys)
        statements.push_back(GetSql(S(key), QString::number(field)).toUtf8());
    return statements;
}

void Ratio_PrintAllSheets(benchmark::State &state)
{
    const carddb::Shape shape = PrintAllFarm();
    const ReportWorld &world = Use(shape);
    const QString pdf = world.filePath("alle_schlaege.pdf");
    const QString plainPdf = world.filePath("plain.pdf");

    // Every sheet once, for its pages and its statements.
    struct Sheet {
        std::vector<QByteArray> statements;
        PlainDocument pages;
    };
    std::vector<Sheet> sheets;
    for (int f = 0; f < shape.fieldsPerYear; ++f) {
        const qint64 field = carddb::fieldId(shape, 0, f);
        Sheet sheet;
        sheet.statements = SheetStatements(field);
        ResetReportOutput();
        ReportOutputs().preview = [&sheet](const PreparedDocument &document) {
            sheet.pages = Capture(document, int(document.pages.size()));
        };
        WithReportForm([field](TfmRep &form) { form.ShowSchlagInfoReport(field); });
        sheets.push_back(std::move(sheet));
    }
    ResetReportOutput();
    const PlainConnection db(world.databasePath());

    ReportOutputs().preview = [](const PreparedDocument &) {
        throw ReportError(S("Der Druck aller Schläge darf keine Vorschau zeigen."));
    };
    ReportOutputs().printer = [&pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    };
    ReportOutputs().progress = [](const QString &, int, int) { return true; };
    bool failed = false;
    const auto ours = [&] {
        QFile::remove(pdf);
        return sidebyside::TimeMs([&] {
            failed = !RunReport(state, [](TfmRep &form) { form.PrintAllSchlagInfo(); }) || failed;
        });
    };
    const auto yardstick = [&] {
        QFile::remove(plainPdf);
        return sidebyside::TimeMs([&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(plainPdf);
            printer.setFullPage(true);
            QPainter painter(&printer);
            const std::vector<QFont> fonts = MakeFonts();
            const double k = printer.logicalDpiX() / 25.4;
            bool first = true;
            for (const Sheet &sheet : sheets) {
                ReadPlain(db.get(), sheet.statements);
                for (const std::vector<PlainItem> &page : sheet.pages.pages) {
                    if (!first)
                        printer.newPage();
                    first = false;
                    DrawPlain(painter, page, fonts, k, {});
                }
            }
            painter.end();
        });
    };
    sidebyside::SideBySide("all field sheets of 500 fields to one PDF", "plain sqlite3 + QPrinter", 1.5)
        .run(state, ours, yardstick);
    if (failed)
        state.SkipWithError("the print run failed");
    ResetReportOutput();
}

} // namespace

BENCHMARK(Report_CropOverview500Fields)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(Report_FieldSheet50Records)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(Report_PrintAllSheets500Fields)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Ratio_CropOverviewFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(Ratio_FieldSheetFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(Ratio_PrintAllSheets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set up as the program sets itself up.
    SetUpApplication(app);
    const ScopedMessagePresenter presenter(RecordMessage);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
