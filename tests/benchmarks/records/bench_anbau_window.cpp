// How crop planning feels on a farm that has kept its records for many years
// (card_database.h: 500 fields a year): opening the window until it shows the
// first field of the last year and has drawn itself. The argument is the
// number of crop years stored.
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_anbau_window;
// it runs offscreen.

#include "card_database.h"

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "records/anbau.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The generated database with the data module on it and its last year
// selected.
class PlanningWorld {
public:
    explicit PlanningWorld(int years)
    {
        path_ = dir_.filePath(QStringLiteral("Feldra.db3"));
        carddb::Shape shape;
        shape.years = years;
        carddb::write(QFile::encodeName(path_).toStdString(), DIDUD_SOURCE_DIR "/data/schema.sql", shape);
        const QString bin = QStringLiteral(DIDUD_BIN_DIR "/");
        SetDefinitionsLibraryPath(bin + QStringLiteral("libTabdef32.so"));
        PrgConf = TPrgConf();
        PrgConf.ProgramFolder = bin;
        PrgConf.ParaIniPath = dir_.filePath(QStringLiteral("VXPara.ini"));
        PrgConf.SelectedYear = QString::number(shape.firstYear + years - 1);
        dm_.ucFeldra->open(path_);
        dm_.uqBetr = NewQuery(&dm_, QStringLiteral("uqBetr"));
        dm_.udsBetr = NewDataSource(&dm_, QStringLiteral("udsBetr"));
        SetupQuery(*dm_.uqBetr, *dm_.udsBetr, *dm_.ucFeldra,
                   {.table = QStringLiteral("betrieb"),
                    .keyFields = QStringLiteral("idBetrieb"),
                    .sortOrder = QStringLiteral("idBetrieb")});
        RunSql(*dm_.uqBetr, GetSql(QStringLiteral("BETR")), true);
        dmDidud = &dm_;
    }
    ~PlanningWorld() { dmDidud = nullptr; }

private:
    QTemporaryDir dir_;
    QString path_;
    TdmDidud dm_;
};

void Use(int years)
{
    static std::unique_ptr<PlanningWorld> world;
    static int made = 0;
    if (made != years) {
        world.reset();
        world = std::make_unique<PlanningWorld>(years);
        made = years;
    }
}

void PlanningWindow_Open(benchmark::State &state)
{
    Use(int(state.range(0)));
    for (auto _ : state) {
        auto form = std::make_unique<TfmAnb>();
        form->resize(1366, 768);
        form->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form->meAnbSchlagName->text());
        state.PauseTiming();
        form.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(PlanningWindow_Open)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetMessagePresenter([](const MessageRequest &) { return MessageAnswer::No; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
