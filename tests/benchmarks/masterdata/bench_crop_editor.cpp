// How the crop editor feels on a long crop list (5,000 crops): opening the
// window until it shows its first crop, and moving through the list with the
// arrow keys (each move shows the crop under the cursor in the inputs).
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_crop_editor;
// it runs offscreen and works on a copy of the sample database.

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/widgets/GridFrame.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "masterdata/kulturen.h"
#include "shell/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kCrops = 5000;
constexpr int kMoves = 100;

// A copy of the sample database whose crop list holds 5,000 crops, and the
// data module on it.
class CropWorld {
public:
    CropWorld()
    {
        const QString bin = QStringLiteral(DIDUD_BIN_DIR "/");
        path_ = dir_.filePath(QStringLiteral("Feldra.db3"));
        QFile::copy(bin + QStringLiteral("sample/Feldra.db3"), path_);
        QFile(path_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        fill();
        SetDefinitionsLibraryPath(bin + QStringLiteral("libTabdef32.so"));
        PrgConf.ProgramFolder = bin;
        PrgConf.ParaIniPath = dir_.filePath(QStringLiteral("VXPara.ini"));
        dm_.ucFeldra->open(path_);
        dm_.uqBetr = NewQuery(&dm_, QStringLiteral("uqBetr"));
        dm_.udsBetr = NewDataSource(&dm_, QStringLiteral("udsBetr"));
        SetupQuery(*dm_.uqBetr, *dm_.udsBetr, *dm_.ucFeldra, {.table = QStringLiteral("betrieb"), .keyFields = QStringLiteral("idBetrieb"), .sortOrder = QStringLiteral("idBetrieb")});
        RunSql(*dm_.uqBetr, GetSql(QStringLiteral("BETR")), true);
        dmDidud = &dm_;
    }
    ~CropWorld() { dmDidud = nullptr; }

private:
    void fill()
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path_).constData(), &db);
        sqlite3_exec(db, "BEGIN; DELETE FROM kultur;", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO kultur (KultCode, KultName, GVJahr, GBJahr, N, P2O5, K2O, MGO, S, CaO, KTyp, KGrs) "
                           "VALUES (?, ?, '2015', '2030', ?, 60, 80, 15, 10, 0, 'AL', 'Getreide')",
                           -1, &stmt, nullptr);
        for (int i = 0; i < kCrops; ++i) {
            const QByteArray code = QByteArray::number(100 + i % 900);
            const QByteArray name = "Kultur Nummer " + QByteArray::number(i);
            sqlite3_bind_text(stmt, 1, code.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(stmt, 3, 100 + i % 150);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    QTemporaryDir dir_;
    QString path_;
    TdmDidud dm_;
};

CropWorld &World()
{
    static CropWorld world;
    return world;
}

// Opening: the window is made, reads its list, is shown and has drawn itself.
void CropEditor_Open5000(benchmark::State &state)
{
    World();
    for (auto _ : state) {
        auto fm = std::make_unique<TfmKult>();
        fm->resize(1366, 643);
        fm->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(fm->meKultName->text());
        state.PauseTiming();
        fm->close();
        fm.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// Moving: 100 presses of the arrow key in the list, down and back up in
// turn; every release shows the crop under the cursor and draws the grid.
void CropEditor_100Moves(benchmark::State &state)
{
    World();
    auto fm = std::make_unique<TfmKult>();
    fm->resize(1366, 643);
    fm->show();
    QApplication::processEvents();
    QTableView *grid = fm->GridFrame()->dbgGrid;
    grid->setFocus();
    bool down = true;
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        clock.start();
        for (int i = 0; i < kMoves; ++i) {
            QTest::keyClick(grid, down ? Qt::Key_Down : Qt::Key_Up);
            QApplication::processEvents();
        }
        nanoseconds += clock.nsecsElapsed();
        down = !down;
    }
    state.counters["ms_per_move"] = double(nanoseconds) / 1e6 / double(state.iterations() * kMoves);
    fm->close();
}

} // namespace

BENCHMARK(CropEditor_Open5000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(CropEditor_100Moves)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set up as the program sets itself up.
    SetUpApplication(app);
    // No box may wait for an answer while the clock runs.
    SetMessagePresenter([](const MessageRequest &) { return MessageAnswer::No; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
