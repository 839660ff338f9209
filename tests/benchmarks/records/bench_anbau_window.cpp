// How crop planning feels on a farm that has kept its records for many years
// (card_database.h: 500 fields a year): opening the window until it shows the
// first field of the last year and has drawn itself. The argument is the
// number of crop years stored.
//
// Ratio_PlanningWindowOpen: the same opening (20 years) beside the plain
// window of plain_window.h with crop planning's controls, its grid and its
// three crop lists fed from sqlite3, in rounds A B A B (side_by_side.h).
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_anbau_window;
// it runs offscreen.

#include "card_database.h"
#include "plain_window.h"
#include "side_by_side.h"

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "records/anbau.h"
#include "shell/Application.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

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
    const QString &databasePath() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
    TdmDidud dm_;
};

const PlanningWorld &Use(int years)
{
    static std::unique_ptr<PlanningWorld> world;
    static int made = 0;
    if (made != years) {
        world.reset();
        world = std::make_unique<PlanningWorld>(years);
        made = years;
    }
    return *world;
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

void Ratio_PlanningWindowOpen(benchmark::State &state)
{
    const int years = 20;
    const PlanningWorld &world = Use(years);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(world.databasePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        return;
    }
    const int year = carddb::Shape().firstYear + years - 1;
    const std::string crops = "SELECT KultCode || ' ' || KultName FROM kultur ORDER BY KultCode";
    plainwindow::PlainWindowLayout layout;
    layout.gridSql = "SELECT * FROM schlag WHERE idBetrieb = " + std::to_string(carddb::kFarmId) + " AND Jahr = '"
        + std::to_string(year) + "' ORDER BY SchlagNr";
    layout.comboSqls = {crops, crops, crops};
    layout.lineEdits = 4; // the masked edits and the calculator edit
    layout.spinBoxes = 4; // the float and integer spin edits
    layout.labels = 11;
    layout.buttons = 6;
    const auto ours = [&] {
        std::unique_ptr<TfmAnb> form;
        const double ms = sidebyside::TimeMs([&] {
            form = std::make_unique<TfmAnb>();
            form->resize(1366, 768);
            form->show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(form->meAnbSchlagName->text());
        });
        form.reset();
        QApplication::processEvents();
        return ms;
    };
    const auto yardstick = [&] {
        std::unique_ptr<plainwindow::PlainWindow> window;
        const double ms = sidebyside::TimeMs([&] {
            window = plainwindow::OpenPlainWindow(db, layout);
            window->resize(1366, 768);
            window->show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(window->lineEdits.front()->text());
        });
        window.reset();
        QApplication::processEvents();
        return ms;
    };
    sidebyside::SideBySide("crop planning window open (20 years of 500 fields)", "plain Qt window from sqlite3", 0)
        .run(state, ours, yardstick);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(Ratio_PlanningWindowOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(PlanningWindow_Open)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set up as the program sets itself up.
    SetUpApplication(app);
    SetMessagePresenter([](const MessageRequest &) { return MessageAnswer::No; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
