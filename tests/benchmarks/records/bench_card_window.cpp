// How the field record card feels on a farm that has kept its records for
// many years (card_database.h: 500 fields a year, 5 records of each of the
// eight kinds per field and year):
//   CardWindow_Open:      the card is made, opens its datasets, fills its
//                         combos, shows the first field with its eight pages
//                         and has drawn itself,
//   CardWindow_NextField: the arrow key in the field list: the head and the
//                         eight pages show the next field and the grids draw,
//   CardWindow_SprayingOnto100Fields: Save of a new plant-protection entry
//                         with 100 fields chosen, at 500 and 4,000 fields
//                         a year: 100 copies, each with its
//                         field's totals in its own transaction; in rounds
//                         A B A B beside the plain program: sqlite3 alone
//                         doing the same 100 transactions (insert, the six
//                         sums, the update of the field), CPU time of each
//                         and their ratio,
//   Ratio_CardNextField:  the arrow key in the card's field list beside the
//                         plain program: a Qt window with the card's field
//                         list, head inputs and eight pages of inputs and
//                         lists, fed for each field straight from sqlite3,
//                         in rounds A B A B, with the ratio,
//   CardWindow_ShowSpraying: a click on another record in the plant-
//                         protection list shows it (and prices it anew).
// The argument is the number of crop years stored (and, for the spraying,
// the fields a year); the card shows the last.
// bench_card_data holds the plain sqlite3 loops that read the same rows.
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_card_window;
// it runs offscreen.

#include "card_database.h"
#include "plain_window.h"
#include "side_by_side.h"

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "core/widgets/ButtonStates.h"
#include "core/widgets/GridFrame.h"
#include "records/dgbilanz.h"
#include "records/kartei.h"
#include "shell/Application.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr int kMoves = 100;

// The generated database of `years` crop years with the data module on it,
// standing on the farm, and the last year selected.
class CardWorld {
public:
    CardWorld(int years, int fieldsPerYear)
    {
        path_ = dir_.filePath(QStringLiteral("Feldra.db3"));
        carddb::Shape shape;
        shape.years = years;
        shape.fieldsPerYear = fieldsPerYear;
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
    const QString &path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
    TdmDidud dm_;
};

// One world at a time: the data module is a single global.
CardWorld &Use(int years, int fieldsPerYear = 500)
{
    static std::unique_ptr<CardWorld> world;
    static std::pair<int, int> made{0, 0};
    if (made != std::pair(years, fieldsPerYear)) {
        world.reset();
        world = std::make_unique<CardWorld>(years, fieldsPerYear);
        made = {years, fieldsPerYear};
    }
    return *world;
}

double CpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The plain program: what the card's Save of one spraying for 100 fields
// does to the database, written with sqlite3 alone: per field a transaction
// with the insert, the five sums by type and the sum over the treated area,
// and the update of the field's totals.
class PlainSpraying {
public:
    explicit PlainSpraying(const QString &path)
    {
        check(sqlite3_open(QFile::encodeName(path).constData(), &db_));
        sqlite3_busy_timeout(db_, 5000);
        insert_ = prepare("INSERT INTO psmanw (idSchlag, PsmTechnik, PsmAnwender, Produkt, PsmMenge, PsmFl, PsmDatum, "
                          "PsmMassn, PsmKostHa, PsmWasser, PsmDuesen, PsmTemp, PsmWind, PsmWarte, PsmBemerk, Typ) "
                          "VALUES (?, '', '', '5 Produkt', 1.5, ?, '', '', 30.0, 0, '', 0, '', '', '', 'F')");
        size_ = prepare("SELECT SchlagHa FROM schlag WHERE idSchlag = ?");
        for (const char *type : {"= 'H'", "= 'I'", "= 'F'", "= 'S'", "<> 'Y'"})
            sums_.push_back(prepare((std::string("SELECT TOTAL(PsmKostHa) FROM psmanw WHERE idSchlag = ? AND Typ ")
                                     + type)
                                        .c_str()));
        area_ = prepare("SELECT TOTAL(PsmKostHa * PsmFl) FROM psmanw WHERE idSchlag = ? AND Typ <> 'Y'");
        update_ = prepare("UPDATE schlag SET HerbGes = ?, InsekGes = ?, FungGes = ?, SonstGes = ?, KostPsmGes = ?, "
                          "KostPsmFlG = ? WHERE idSchlag = ?");
    }
    ~PlainSpraying()
    {
        for (sqlite3_stmt *stmt : all_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    void save(const std::vector<long long> &fields)
    {
        for (const long long field : fields) {
            check(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
            sqlite3_bind_int64(size_, 1, field);
            const double size = sqlite3_step(size_) == SQLITE_ROW ? sqlite3_column_double(size_, 0) : 0.0;
            sqlite3_reset(size_);
            sqlite3_bind_int64(insert_, 1, field);
            sqlite3_bind_double(insert_, 2, size);
            stepDone(insert_);
            std::vector<double> totals;
            for (sqlite3_stmt *sum : sums_)
                totals.push_back(single(sum, field));
            totals.push_back(single(area_, field));
            for (int i = 0; i < 6; ++i)
                sqlite3_bind_double(update_, i + 1, totals[size_t(i)]);
            sqlite3_bind_int64(update_, 7, field);
            stepDone(update_);
            check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr));
        }
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr));
        all_.push_back(stmt);
        return stmt;
    }
    void stepDone(sqlite3_stmt *stmt) const
    {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(stmt);
    }
    static double single(sqlite3_stmt *stmt, long long field)
    {
        sqlite3_bind_int64(stmt, 1, field);
        const double value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_double(stmt, 0) : 0.0;
        sqlite3_reset(stmt);
        return value;
    }

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr;
    sqlite3_stmt *size_ = nullptr;
    std::vector<sqlite3_stmt *> sums_;
    sqlite3_stmt *area_ = nullptr;
    sqlite3_stmt *update_ = nullptr;
    std::vector<sqlite3_stmt *> all_;
};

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
    CardWorld &world = Use(int(state.range(0)), int(state.range(1)));
    auto card = OpenCard();
    card->pcKart->setCurrentWidget(card->tsKartpsm);
    QTableView *fields = card->FieldGrid()->dbgGrid;
    // The plain program writes into the 100 fields after them in the list.
    std::vector<long long> plainFields;
    const Dataset &listed = *card->Fields();
    for (int row = 100; row < 200 && row < listed.recordCount(); ++row)
        plainFields.push_back(listed.valueAt(row, listed.fieldIndex(QStringLiteral("idSchlag"))).toLongLong());
    PlainSpraying plain(world.path());
    double oursCpu = 0;
    double plainCpu = 0;
    std::vector<double> oursRounds;
    std::vector<double> plainRounds;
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
        const double start = CpuMilliseconds();
        QTest::mouseClick(card->bbtnKPsmSave, Qt::LeftButton);
        QApplication::processEvents();
        const double ours = CpuMilliseconds() - start;
        state.PauseTiming();
        const double plainStart = CpuMilliseconds();
        plain.save(plainFields);
        const double plainRound = CpuMilliseconds() - plainStart;
        state.ResumeTiming();
        oursCpu += ours;
        plainCpu += plainRound;
        oursRounds.push_back(ours);
        plainRounds.push_back(plainRound);
    }
    if (card->Panel(CardPanel::KPsm)->isNew())
        state.SkipWithError("the entry was not saved");
    (void)oursCpu;
    (void)plainCpu;
    const sidebyside::Summary summary = sidebyside::Summarise(oursRounds, plainRounds);
    sidebyside::SideBySide("card: spraying saved into 100 fields with totals (CPU ms)",
                           "sqlite3 alone, the same transactions", 2.0)
        .report(state, summary);
}

// The plain card: what a program written for this window alone would do on
// a move to another field: read the field and its records of the eight
// kinds by its key, put them into the lists and the inputs, and draw.
class PlainCard : public QWidget {
public:
    PlainCard(const QString &path, const QString &year)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the database");
        auto *layout = new QVBoxLayout(this);
        auto *pages = new QTabWidget;
        layout->addWidget(pages, 1);
        auto *head = new QWidget;
        auto *headInputs = new QGridLayout(head);
        for (int i = 0; i < 30; ++i) {
            headEdits_.push_back(new QLineEdit);
            headInputs->addWidget(new QLabel(QStringLiteral("Kopf %1").arg(i + 1)), i / 3, (i % 3) * 2);
            headInputs->addWidget(headEdits_.back(), i / 3, (i % 3) * 2 + 1);
        }
        pages->addTab(head, QStringLiteral("Aussaat"));
        for (const FieldRecordKind &kind : FieldRecordKinds()) {
            Page page;
            auto *widget = new QWidget;
            auto *box = new QHBoxLayout(widget);
            auto *inputs = new QGridLayout;
            for (int i = 0; i < 14; ++i) {
                page.edits.push_back(new QLineEdit);
                inputs->addWidget(new QLabel(QStringLiteral("Wert %1").arg(i + 1)), i, 0);
                inputs->addWidget(page.edits.back(), i, 1);
            }
            box->addLayout(inputs);
            page.rows = std::make_unique<plainwindow::RowsModel>();
            page.grid = new QTableView;
            page.grid->setModel(page.rows.get());
            box->addWidget(page.grid, 1);
            page.sql = std::string("SELECT * FROM ") + kind.table + " WHERE idSchlag = ? ORDER BY " + kind.sortField;
            sqlite3_prepare_v2(db_, page.sql.c_str(), -1, &page.stmt, nullptr);
            pages_.push_back(std::move(page));
            pages->addTab(widget, QString::fromUtf8(kind.key));
        }
        QStringList names;
        fields_ = plainwindow::ReadRows(db_, "SELECT * FROM schlag WHERE idBetrieb = 1 AND Jahr = '"
                                                 + year.toStdString() + "' ORDER BY SchlagNr",
                                        &names);
        fieldRows_.setRows(fields_, names);
        grid_ = new QTableView;
        grid_->setModel(&fieldRows_);
        layout->addWidget(grid_, 1);
        showField(0);
    }
    ~PlainCard() override
    {
        for (Page &page : pages_)
            sqlite3_finalize(page.stmt);
        sqlite3_close(db_);
    }
    int fieldCount() const { return int(fields_.size()); }

    void showField(int row)
    {
        const QStringList &field = fields_[size_t(row)];
        for (size_t i = 0; i < headEdits_.size(); ++i)
            headEdits_[i]->setText(field.value(int(i) % field.size()));
        const long long key = field.value(0).toLongLong();
        for (Page &page : pages_) {
            sqlite3_bind_int64(page.stmt, 1, key);
            const int columns = sqlite3_column_count(page.stmt);
            QStringList names;
            for (int c = 0; c < columns; ++c)
                names.append(QString::fromUtf8(sqlite3_column_name(page.stmt, c)));
            std::vector<QStringList> rows;
            while (sqlite3_step(page.stmt) == SQLITE_ROW) {
                QStringList values;
                for (int c = 0; c < columns; ++c)
                    values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(page.stmt, c))));
                rows.push_back(std::move(values));
            }
            sqlite3_reset(page.stmt);
            const QStringList first = rows.empty() ? QStringList() : rows.front();
            page.rows->setRows(std::move(rows), std::move(names));
            for (size_t i = 0; i < page.edits.size(); ++i)
                page.edits[i]->setText(first.value(int(i)));
        }
        grid_->selectRow(row);
    }

private:
    struct Page {
        std::vector<QLineEdit *> edits;
        std::unique_ptr<plainwindow::RowsModel> rows;
        QTableView *grid = nullptr;
        std::string sql;
        sqlite3_stmt *stmt = nullptr;
    };
    sqlite3 *db_ = nullptr;
    std::vector<QLineEdit *> headEdits_;
    std::vector<Page> pages_;
    std::vector<QStringList> fields_;
    plainwindow::RowsModel fieldRows_;
    QTableView *grid_ = nullptr;
};

void Ratio_CardNextField(benchmark::State &state)
{
    CardWorld &world = Use(int(state.range(0)));
    auto card = OpenCard();
    QTableView *grid = card->FieldGrid()->dbgGrid;
    grid->setFocus();
    PlainCard plain(world.path(), PrgConf.SelectedYear);
    plain.resize(1366, 768);
    plain.show();
    QApplication::processEvents();
    bool down = true;
    int plainRow = 0;
    bool plainDown = true;
    const sidebyside::SideBySide pair("card: next field (ms per move)", "plain Qt card from sqlite3", 2.0);
    pair.run(
        state,
        [&] {
            const double ms = sidebyside::TimeMs([&] {
                for (int i = 0; i < kMoves; ++i) {
                    QTest::keyClick(grid, down ? Qt::Key_Down : Qt::Key_Up);
                    QApplication::processEvents();
                }
            });
            down = !down;
            return ms / kMoves;
        },
        [&] {
            const double ms = sidebyside::TimeMs([&] {
                for (int i = 0; i < kMoves; ++i) {
                    plainRow += plainDown ? 1 : -1;
                    plain.showField(plainRow);
                    QApplication::processEvents();
                }
            });
            plainDown = !plainDown;
            return ms / kMoves;
        });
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
// Crop years stored and fields a year: 500 over 20 years, and a large farm's
// 4,000 over 3; 15 rounds A B each.
BENCHMARK(CardWindow_SprayingOnto100Fields)
    ->Args({20, 500})
    ->Args({3, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(CardWindow_ShowSpraying)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(CardWindow_Open)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(CardWindow_NextField)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Ratio_CardNextField)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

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
