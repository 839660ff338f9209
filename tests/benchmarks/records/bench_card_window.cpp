// How the field record card feels on a farm that has kept its records for
// many years (card_database.h: 500 fields a year, 5 records of each of the
// eight kinds per field and year):
//   CardWindow_Open:      the card is made, opens its datasets, fills its
//                         combos, shows the first field with its eight pages
//                         and has drawn itself,
//   CardWindow_NextField: the arrow key in the field list: the head and the
//                         eight pages show the next field and the grids draw,
//   CardWindow_SprayingOnto100Fields: Save of a new plant-protection entry
//                         with 100 fields chosen: 100 copies, each with its
//                         field's totals in its own transaction,
//   CardWindow_ShowSpraying: a click on another record in the plant-
//                         protection list shows it (and prices it anew).
// The argument is the number of crop years stored; the card shows the last.
// bench_card_data holds the plain sqlite3 loops that read the same rows.
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_card_window;
// it runs offscreen.

#include "card_database.h"

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "core/widgets/ButtonStates.h"
#include "core/widgets/GridFrame.h"
#include "records/dgbilanz.h"
#include "records/kartei.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kMoves = 100;

// The generated database of `years` crop years with the data module on it,
// standing on the farm, and the last year selected.
class CardWorld {
public:
    explicit CardWorld(int years)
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
    ~CardWorld() { dmDidud = nullptr; }

private:
    QTemporaryDir dir_;
    QString path_;
    TdmDidud dm_;
};

// One world at a time: the data module is a single global.
void Use(int years)
{
    static std::unique_ptr<CardWorld> world;
    static int made = 0;
    if (made != years) {
        world.reset();
        world = std::make_unique<CardWorld>(years);
        made = years;
    }
}

void CardWindow_Open(benchmark::State &state)
{
    Use(int(state.range(0)));
    for (auto _ : state) {
        auto card = std::make_unique<TfmKart>();
        card->resize(1366, 768);
        card->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(card->meKASchlagName->text());
        state.PauseTiming();
        card.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void CardWindow_NextField(benchmark::State &state)
{
    Use(int(state.range(0)));
    auto card = std::make_unique<TfmKart>();
    card->resize(1366, 768);
    card->show();
    QApplication::processEvents();
    QTableView *grid = card->FieldGrid()->dbgGrid;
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
    benchmark::DoNotOptimize(card->meKASchlagName->text());
}

std::unique_ptr<TfmKart> OpenCard()
{
    auto card = std::make_unique<TfmKart>();
    card->resize(1366, 768);
    card->show();
    QApplication::processEvents();
    return card;
}

void CardWindow_SprayingOnto100Fields(benchmark::State &state)
{
    Use(int(state.range(0)));
    auto card = OpenCard();
    card->pcKart->setCurrentWidget(card->tsKartpsm);
    QTableView *fields = card->FieldGrid()->dbgGrid;
    for (auto _ : state) {
        state.PauseTiming();
        fields->selectionModel()->select(
            QItemSelection(fields->model()->index(0, 0), fields->model()->index(99, 0)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        UpdateKarteiButtons(card.get());
        QTest::mouseClick(card->bbtnKPsmNeu, Qt::LeftButton);
        const int product = card->cbKPsmProdukt->findText(QStringLiteral("5 "), Qt::MatchStartsWith);
        card->cbKPsmProdukt->setCurrentIndex(product);
        Q_EMIT card->cbKPsmProdukt->activated(product);
        card->fseKPsmMenge->setText(QStringLiteral("1,5"));
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::mouseClick(card->bbtnKPsmSave, Qt::LeftButton);
        QApplication::processEvents();
    }
    if (card->Panel(CardPanel::KPsm)->isNew())
        state.SkipWithError("the entry was not saved");
}

void CardWindow_ShowSpraying(benchmark::State &state)
{
    Use(int(state.range(0)));
    auto card = OpenCard();
    card->pcKart->setCurrentWidget(card->tsKartpsm);
    QTableView *grid = card->PanelGrid(CardPanel::KPsm)->dbgGrid;
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % grid->model()->rowCount();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(card->meKPsmKost->text());
}

// The fertiliser balance of the field shown, from making the dialog until it
// has drawn itself (it reads the crop list of the year and the field's
// totals).
void CardWindow_BalanceDialog(benchmark::State &state)
{
    Use(int(state.range(0)));
    auto card = OpenCard();
    fmKart = card.get();
    const QString code = card->meKAHauptfrNr->text().trimmed().section(QLatin1Char(' '), 0, 0);
    for (auto _ : state) {
        auto *dialog = TfmDgBlz::CreateFor(nullptr, card->Model(), code);
        dialog->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog->meDgBNSal->text());
        state.PauseTiming();
        dialog->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    fmKart = nullptr;
}

} // namespace

BENCHMARK(CardWindow_BalanceDialog)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(CardWindow_SprayingOnto100Fields)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CardWindow_ShowSpraying)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(CardWindow_Open)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(CardWindow_NextField)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No box may wait for an answer while the clock runs.
    SetMessagePresenter([](const MessageRequest &) { return MessageAnswer::No; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
