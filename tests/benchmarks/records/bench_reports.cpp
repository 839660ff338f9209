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
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_reports; it
// runs offscreen.

#include "card_database.h"

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "reports/ReportRenderer.h"
#include "reports/report.h"
#include "core/services/Utf8.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

void Report_CropOverview500Fields(benchmark::State &state)
{
    carddb::Shape shape;
    shape.years = 3;
    shape.fieldsPerYear = 500;
    shape.recordsPerKind = 1;
    Use(shape);
    TimeFirstPage(state, [](TfmRep &form) { form.ShowUebersichtReport(); });
}

void Report_FieldSheet50Records(benchmark::State &state)
{
    carddb::Shape shape;
    shape.years = 2;
    shape.fieldsPerYear = 20;
    shape.recordsPerKind = 50;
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
    carddb::Shape shape;
    shape.years = 1;
    shape.fieldsPerYear = 500;
    shape.recordsPerKind = 2;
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

} // namespace

BENCHMARK(Report_CropOverview500Fields)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(Report_FieldSheet50Records)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(Report_PrintAllSheets500Fields)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ScopedMessagePresenter presenter(RecordMessage);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
