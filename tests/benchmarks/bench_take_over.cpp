// Speed of the take-over of the previous year: a farm of 500 fields with 3
// soil analyses each in the year before is copied into an empty crop year,
// beside a plain sqlite3 transaction that inserts the same rows:
//   PlainSqlite_InsertYear: the 500 fields and 1,500 analyses, their values
//                           held in memory, written with two prepared
//                           statements in one transaction,
//   TakeOver_CopyYear:      CopyPreviousYearFields on the same database (it
//                           lists both years through the definitions, then
//                           copies field by field inside SQLite).
// The argument is the number of crop years the database holds (each with
// the same 500 fields); the copy goes into the year after the last, and its
// figure must not grow with the years. Every iteration works on a fresh
// copy of the database file; making the copy and opening it are not timed.
// The copy should take under 500 ms and stay within twice the plain figure.
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_take_over.
// The databases are written at the start into a temporary folder.

#include "core/data/Database.h"
#include "core/services/DllFunc.h"
#include "records/core/TakeOver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kFields = 500;
constexpr int kAnalysesPerField = 3;
constexpr int kFirstYear = 2014;
constexpr qint64 kFarm = 1;

const char *const kCrops[] = {"311 Winterweizen", "411 Winterraps", "131 Wintergerste", "171 Mais",
                              "000 Stilllegung"};

// ---- the database -------------------------------------------------------------------

class Connection {
public:
    explicit Connection(const QString &path, int flags = SQLITE_OPEN_READWRITE)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~Connection()
    {
        for (sqlite3_stmt *stmt : statements_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void exec(const char *sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql).substr(0, 60) + ": " + sqlite3_errmsg(db_));
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db_));
        statements_.push_back(stmt);
        return stmt;
    }
    void step(sqlite3_stmt *stmt)
    {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(stmt);
    }
    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
    std::vector<sqlite3_stmt *> statements_;
};

void bindText(sqlite3_stmt *stmt, int index, const std::string &text)
{
    sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_STATIC);
}

// What the take-over writes for one field and its analyses.
struct FieldRow {
    int schlagNr;
    std::string schlagName;
    double schlagHa;
    std::string hauptfrNr, vorfrNr, gemeinde, gemarkung, bodenzahl, bodenart;
};
struct AnalysisRow {
    std::string bodenDatum;
    double ph, p, k, mg, kalk;
    std::string typP, typK, typMg;
};

FieldRow fieldOf(int number)
{
    return {.schlagNr = number,
            .schlagName = "Schlag " + std::to_string(number),
            .schlagHa = double(number % 97) + 0.1234,
            .hauptfrNr = kCrops[number % 5],
            .vorfrNr = kCrops[(number + 1) % 5],
            .gemeinde = "Gemeinde " + std::to_string(number % 7),
            .gemarkung = "Gemarkung " + std::to_string(number % 13),
            .bodenzahl = std::to_string(30 + number % 60),
            .bodenart = "sL"};
}

AnalysisRow analysisOf(int number, int index)
{
    return {.bodenDatum = "2021-0" + std::to_string(index + 3) + "-15",
            .ph = 5.5 + 0.1 * (number % 15),
            .p = 10.0 + index,
            .k = 12.5 + number % 9,
            .mg = 6.0 + index,
            .kalk = 1500.0,
            .typP = "C",
            .typK = index == 0 ? "B" : "C",
            .typMg = "C"};
}

// A farm of kFields fields in each of `years` crop years from kFirstYear on,
// every field with kAnalysesPerField soil analyses and the other columns a
// field of the card has filled (crops, sowing, totals), written once per run.
const QString &databaseOf(int years)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    QString &path = made[years];
    if (!path.isEmpty())
        return path;
    path = dir.filePath(QStringLiteral("Feldra-%1.db3").arg(years));
    QFile schemaFile(QStringLiteral(DIDUD_SOURCE_DIR "/data/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read data/schema.sql");
    const QByteArray schema = schemaFile.readAll();

    Connection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec(schema.constData());
    db.exec("BEGIN");
    db.exec("INSERT INTO betrieb (idBetrieb, Nachname) VALUES (1, 'Hof')");
    sqlite3_stmt *field = db.prepare(
        "INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr, VorfrNr, VorVorfr,"
        " Zwischenfr, Sorte, ZAWert, ZA, Gemeinde, Gemarkung, Erntejahr, SaatDatum, Kqm, Bodenzahl, Bodenart,"
        " NGes, P2O5Ges, K2OGes, KostDgGes, KostPsmGes, SumErnte, GesErtr)"
        " VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?5, 'Senf', 'Sorte', 301.5, 1, ?7, ?8, ?9, '2021-10-01', 320, ?10,"
        " ?11, 180, 60, 80, 245.5, 190.25, 2100, 82.5)");
    sqlite3_stmt *analysis = db.prepare(
        "INSERT INTO bodenunt (idSchlag, BodenDatum, BodenPh, BodenP, BodenK, BodenMg, TypP, TypK, TypMg,"
        " BodenKalk, StandNeu, Risk) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'X', 'gering')");
    for (int year = kFirstYear; year < kFirstYear + years; ++year) {
        const std::string yearText = std::to_string(year), harvestYear = std::to_string(year + 1);
        for (int number = 1; number <= kFields; ++number) {
            const FieldRow f = fieldOf(number);
            bindText(field, 1, yearText);
            sqlite3_bind_int(field, 2, f.schlagNr);
            bindText(field, 3, f.schlagName);
            sqlite3_bind_double(field, 4, f.schlagHa);
            bindText(field, 5, f.hauptfrNr);
            bindText(field, 6, f.vorfrNr);
            bindText(field, 7, f.gemeinde);
            bindText(field, 8, f.gemarkung);
            bindText(field, 9, harvestYear);
            bindText(field, 10, f.bodenzahl);
            bindText(field, 11, f.bodenart);
            db.step(field);
            const sqlite3_int64 key = sqlite3_last_insert_rowid(db.handle());
            for (int index = 0; index < kAnalysesPerField; ++index) {
                const AnalysisRow a = analysisOf(number, index);
                sqlite3_bind_int64(analysis, 1, key);
                bindText(analysis, 2, a.bodenDatum);
                sqlite3_bind_double(analysis, 3, a.ph);
                sqlite3_bind_double(analysis, 4, a.p);
                sqlite3_bind_double(analysis, 5, a.k);
                sqlite3_bind_double(analysis, 6, a.mg);
                bindText(analysis, 7, a.typP);
                bindText(analysis, 8, a.typK);
                bindText(analysis, 9, a.typMg);
                sqlite3_bind_double(analysis, 10, a.kalk);
                db.step(analysis);
            }
        }
    }
    db.exec("COMMIT");
    return path;
}

int targetYear(int years) { return kFirstYear + years; }

// A fresh copy of the database for one iteration.
QString freshCopy(int years)
{
    static QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("run.db3"));
    QFile::remove(copy);
    if (!QFile::copy(databaseOf(years), copy))
        throw std::runtime_error("cannot copy the benchmark database");
    return copy;
}

// ---- plain sqlite3 ---------------------------------------------------------------------

void PlainSqlite_InsertYear(benchmark::State &state)
{
    const int years = int(state.range(0));
    const std::string year = std::to_string(targetYear(years)), harvestYear = std::to_string(targetYear(years) + 1);
    std::vector<FieldRow> fields;
    std::vector<std::vector<AnalysisRow>> analyses;
    for (int number = 1; number <= kFields; ++number) {
        fields.push_back(fieldOf(number));
        analyses.emplace_back();
        for (int index = 0; index < kAnalysesPerField; ++index)
            analyses.back().push_back(analysisOf(number, index));
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCopy(years);
        {
            Connection db(path);
            state.ResumeTiming();
            sqlite3_stmt *field = db.prepare(
                "INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, VorfrNr, VorVorfr, Gemeinde,"
                " Gemarkung, Bodenzahl, Bodenart, Erntejahr) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11,"
                " ?12)");
            sqlite3_stmt *analysis = db.prepare(
                "INSERT INTO bodenunt (idSchlag, BodenDatum, BodenPh, BodenP, BodenK, BodenMg, BodenKalk, TypP,"
                " TypK, TypMg) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
            db.exec("BEGIN IMMEDIATE");
            for (size_t i = 0; i < fields.size(); ++i) {
                const FieldRow &f = fields[i];
                sqlite3_bind_int64(field, 1, kFarm);
                bindText(field, 2, year);
                sqlite3_bind_int(field, 3, f.schlagNr);
                bindText(field, 4, f.schlagName);
                sqlite3_bind_double(field, 5, f.schlagHa);
                bindText(field, 6, f.hauptfrNr);
                bindText(field, 7, f.vorfrNr);
                bindText(field, 8, f.gemeinde);
                bindText(field, 9, f.gemarkung);
                bindText(field, 10, f.bodenzahl);
                bindText(field, 11, f.bodenart);
                bindText(field, 12, harvestYear);
                db.step(field);
                const sqlite3_int64 key = sqlite3_last_insert_rowid(db.handle());
                for (const AnalysisRow &a : analyses[i]) {
                    sqlite3_bind_int64(analysis, 1, key);
                    bindText(analysis, 2, a.bodenDatum);
                    sqlite3_bind_double(analysis, 3, a.ph);
                    sqlite3_bind_double(analysis, 4, a.p);
                    sqlite3_bind_double(analysis, 5, a.k);
                    sqlite3_bind_double(analysis, 6, a.mg);
                    sqlite3_bind_double(analysis, 7, a.kalk);
                    bindText(analysis, 8, a.typP);
                    bindText(analysis, 9, a.typK);
                    bindText(analysis, 10, a.typMg);
                    db.step(analysis);
                }
            }
            db.exec("COMMIT");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["fields"] = kFields;
}

// ---- the take-over ----------------------------------------------------------------------

void TakeOver_CopyYear(benchmark::State &state)
{
    const int years = int(state.range(0));
    SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
    const QString year = QString::number(targetYear(years));
    TakeOverResult result;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCopy(years);
        {
            Database db;
            db.open(path);
            state.ResumeTiming();
            result = CopyPreviousYearFields(db, kFarm, year);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (result.outcome != TakeOverOutcome::Copied || result.fields != kFields
        || result.analyses != kFields * kAnalysesPerField)
        state.SkipWithError("the take-over did not copy the year");
    state.counters["fields"] = result.fields;
}

} // namespace

BENCHMARK(PlainSqlite_InsertYear)->ArgName("years")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TakeOver_CopyYear)->ArgName("years")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The databases are written before any timing starts.
    for (int years : {1, 10})
        databaseOf(years);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
