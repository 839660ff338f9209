// Speed of the field record card's data on a farm that has kept its records
// for many years (card_database.h: 500 fields a year, 5 records of each of
// the eight kinds per field and year), beside plain sqlite3 loops that read
// the same rows:
//   PlainSqlite_OpenYear:  the year's fields, the first field's records of
//                          the eight kinds and the six lookup lists,
//   Card_Open:             the card's datasets set up and opened as the card
//                          does it (SetupQuery, RunSql, the real definitions),
//   PlainSqlite_NextField: one field's records of the eight kinds,
//   Card_NextField:        the field list moved on by one field, the eight
//                          detail datasets reading that field's records.
// The argument is the number of crop years the database holds: the card
// shows the last of them, and its figures must not grow with the years.
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_card_data.
// The databases are written at the start into a temporary folder.

#include "card_database.h"

#include "core/data/DBFunc.h"
#include "core/services/DllFunc.h"
#include "core/widgets/KartFunc.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The database of `years` crop years, written once per run.
const QString &databaseOf(int years)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    auto &path = made[years];
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("Feldra-%1.db3").arg(years));
        carddb::Shape shape;
        shape.years = years;
        carddb::write(QFile::encodeName(path).toStdString(), DIDUD_SOURCE_DIR "/data/schema.sql", shape);
    }
    return path;
}

carddb::Shape shapeOf(int years)
{
    carddb::Shape shape;
    shape.years = years;
    return shape;
}

// The crop year the card shows: the last one stored.
int shownYear(int years)
{
    return carddb::Shape().firstYear + years - 1;
}

struct Detail {
    const char *name, *table, *key, *sort, *sqlKey, *date;
};
// In the order the card sets them up and opens them.
const std::array<Detail, 8> kDetails{{
    {"uqBBea", "bodenbea", "idBodenbea", "BeaDatum", "BBEA", "BeaDatum"},
    {"uqBUnt", "bodenunt", "idBodenunt", "BodenDatum", "BUNT", "BodenDatum"},
    {"uqNmin", "nmin", "idNmin", "NminDatum", "NMIN", "NminDatum"},
    {"uqDgAnw", "duengung", "idDuengung", "idDuengung", "DGANW", "DgDatum"},
    {"uqPsmAnw", "psmanw", "idPsmAnw", "PsmDatum", "PSMANW", "PsmDatum"},
    {"uqBereg", "bereg", "idBereg", "BerDatum", "BEREG", "BerDatum"},
    {"uqAum", "aum", "idAum", "idAum", "AUM", "AumDatVon"},
    {"uqErnte", "ernte", "idErnte", "ErnDatum", "ERN", "ErnDatum"},
}};
struct Lookup {
    const char *name, *table, *key, *sort, *sqlKey;
};
const std::array<Lookup, 5> kLookups{{
    {"uqAnw", "anwender", "idAnw", "AnwName", "ANW"},
    {"uqTech", "technik", "idTechnik", "TechnikTyp", "TECH"},
    {"uqDg", "duenger", "idDuenger", "DungName", "DUNG"},
    {"uqPsm", "psm", "idPsm", "Produkt", "PSM"},
    {"uqMassn", "massnahme", "idMassn", "MassnArt", "MASSN"},
}};

// ---- plain sqlite3 ---------------------------------------------------------------

class Plain {
public:
    explicit Plain(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the benchmark database");
    }
    ~Plain()
    {
        finalizeAll();
        sqlite3_close(db_);
    }
    Plain(const Plain &) = delete;
    Plain &operator=(const Plain &) = delete;

    sqlite3_stmt *prepare(const std::string &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        statements_.push_back(stmt);
        return stmt;
    }

    void finalizeAll()
    {
        for (sqlite3_stmt *stmt : statements_)
            sqlite3_finalize(stmt);
        statements_.clear();
    }

    // Reads every column of every row, as a dataset does; the rows read.
    static long long readAll(sqlite3_stmt *stmt, long long &checksum)
    {
        long long rows = 0;
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    checksum += sqlite3_column_int64(stmt, c);
                    break;
                case SQLITE_FLOAT:
                    checksum += static_cast<long long>(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT:
                    checksum += sqlite3_column_bytes(stmt, c) + *sqlite3_column_text(stmt, c);
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_reset(stmt);
        return rows;
    }

private:
    sqlite3 *db_ = nullptr;
    std::vector<sqlite3_stmt *> statements_;
};

std::vector<sqlite3_stmt *> prepareDetails(Plain &plain)
{
    std::vector<sqlite3_stmt *> details;
    for (const Detail &d : kDetails)
        details.push_back(plain.prepare(std::string("SELECT * FROM ") + d.table + " WHERE idSchlag = ? ORDER BY " + d.date));
    return details;
}

void PlainSqlite_OpenYear(benchmark::State &state)
{
    const int years = int(state.range(0));
    Plain plain(databaseOf(years));
    long long checksum = 0;
    long long rows = 0;
    for (auto _ : state) {
        // Prepared anew each time, as opening a window does; the farm list
        // is open already, as the card finds it.
        sqlite3_stmt *fields = plain.prepare("SELECT * FROM schlag WHERE idBetrieb = ? AND Jahr = ? "
                                             "AND (INSTR(HauptfrNr, '000') = 0 OR HauptfrNr IS NULL) ORDER BY SchlagNr");
        sqlite3_bind_int(fields, 1, carddb::kFarmId);
        sqlite3_bind_text(fields, 2, std::to_string(shownYear(years)).c_str(), -1, SQLITE_TRANSIENT);
        rows = Plain::readAll(fields, checksum);
        for (sqlite3_stmt *detail : prepareDetails(plain)) {
            sqlite3_bind_int64(detail, 1, carddb::fieldId(shapeOf(years), years - 1, 0));
            rows += Plain::readAll(detail, checksum);
        }
        for (const Lookup &l : kLookups)
            rows += Plain::readAll(plain.prepare(std::string("SELECT * FROM ") + l.table), checksum);
        sqlite3_stmt *crops = plain.prepare("SELECT * FROM kultur WHERE CAST(GVJahr AS INTEGER) <= ?1 AND "
                                            "CAST(GBJahr AS INTEGER) >= ?1 ORDER BY KultCode, GVJahr");
        sqlite3_bind_int(crops, 1, shownYear(years));
        rows += Plain::readAll(crops, checksum);
        plain.finalizeAll();
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["rows"] = double(rows);
}

void PlainSqlite_NextField(benchmark::State &state)
{
    const int years = int(state.range(0));
    const carddb::Shape shape = shapeOf(years);
    Plain plain(databaseOf(years));
    const std::vector<sqlite3_stmt *> details = prepareDetails(plain);
    long long checksum = 0;
    long long rows = 0;
    int field = 0;
    for (auto _ : state) {
        field = (field + 1) % shape.fieldsPerYear;
        rows = 0;
        for (sqlite3_stmt *detail : details) {
            sqlite3_bind_int64(detail, 1, carddb::fieldId(shape, years - 1, field));
            rows += Plain::readAll(detail, checksum);
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["rows"] = double(rows);
}

// ---- the card's datasets -----------------------------------------------------------

// The data module's connection and farm list, open before the card opens.
class Program {
public:
    explicit Program(const QString &path)
    {
        SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
        db_.open(path);
        SetupQuery(farms_, farmsSource_, db_, {.table = "betrieb", .keyFields = "idBetrieb", .sortOrder = "idBetrieb"});
        RunSql(farms_, GetSql("BETR"), true);
    }
    Database &db() { return db_; }
    Dataset &farms() { return farms_; }
    DataSource &farmsSource() { return farmsSource_; }

private:
    Database db_;
    Dataset farms_{nullptr, QStringLiteral("uqBetr")};
    DataSource farmsSource_{nullptr, QStringLiteral("udsBetr")};
};

// The card's fifteen datasets, opened the way the card opens them.
class CardData {
public:
    CardData(Program &program, int year)
    {
        const QString farm = QString::number(program.farms().fieldByName("idBetrieb").asInteger());
        DataSource &fieldsSource = add("uqSchlag");
        SetupQuery(fields(), fieldsSource, program.db(),
                   {.table = "schlag", .keyFields = "idSchlag", .sortOrder = "SchlagNr",
                    .masterSource = &program.farmsSource(), .masterFields = "idBetrieb", .detailFields = "idBetrieb"});
        RunSql(fields(), GetSql("SCHLAG", farm, QString::number(year), "000"), true);

        for (const Detail &d : kDetails) {
            DataSource &source = add(d.name);
            SetupQuery(*queries_.back(), source, program.db(),
                       {.table = d.table, .keyFields = d.key, .sortOrder = d.sort, .masterSource = &fieldsSource,
                        .masterFields = "idSchlag", .detailFields = "idSchlag", .detailReadsByKey = true});
        }
        for (const Lookup &l : kLookups) {
            DataSource &source = add(l.name);
            SetupQuery(*queries_.back(), source, program.db(), {.table = l.table, .keyFields = l.key, .sortOrder = l.sort});
        }
        DataSource &cropsSource = add("uqKult");
        Dataset &crops = *queries_.back();
        SetupQuery(crops, cropsSource, program.db(), {.table = "kultur", .keyFields = "idKultur", .sortOrder = "KultCode"});

        for (size_t i = 0; i < kDetails.size(); ++i)
            RunSql(*queries_[1 + i], GetSql(kDetails[i].sqlKey, "?"), true);
        for (size_t i = 0; i < kLookups.size(); ++i)
            RunSql(*queries_[1 + kDetails.size() + i], GetSql(kLookups[i].sqlKey), true);
        RunSql(crops, GetKultSql(QString::number(year)), true);
    }

    Dataset &fields() { return *queries_.front(); }
    // The records listed by the eight details.
    long long detailRows() const
    {
        long long rows = 0;
        for (size_t i = 1; i <= kDetails.size(); ++i)
            rows += queries_[i]->recordCount();
        return rows;
    }
    long long rows() const
    {
        long long rows = 0;
        for (const auto &q : queries_)
            rows += q->recordCount();
        return rows;
    }

private:
    // A new query "uq<X>" and its data source "uds<X>".
    DataSource &add(const char *name)
    {
        queries_.push_back(std::make_unique<Dataset>(nullptr, QString::fromLatin1(name)));
        sources_.push_back(std::make_unique<DataSource>(nullptr, QString::fromLatin1(name).replace(0, 2, "uds")));
        return *sources_.back();
    }

    std::vector<std::unique_ptr<Dataset>> queries_;
    std::vector<std::unique_ptr<DataSource>> sources_;
};

void Card_Open(benchmark::State &state)
{
    const int years = int(state.range(0));
    Program program(databaseOf(years));
    long long rows = 0;
    for (auto _ : state) {
        auto card = std::make_unique<CardData>(program, shownYear(years));
        state.PauseTiming();
        rows = card->rows();
        const int fieldsRead = card->fields().recordCount();
        const long long detailsRead = card->detailRows();
        const bool right = fieldsRead == shapeOf(years).fieldsPerYear && detailsRead == 8 * 5;
        card.reset();
        if (!right) {
            const std::string why = QStringLiteral("the card's datasets hold %1 fields and %2 records of the first field")
                                        .arg(fieldsRead)
                                        .arg(detailsRead)
                                        .toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

void Card_NextField(benchmark::State &state)
{
    const int years = int(state.range(0));
    Program program(databaseOf(years));
    CardData card(program, shownYear(years));
    Dataset &fields = card.fields();
    long long rows = 0;
    for (auto _ : state) {
        if (fields.recNo() == fields.recordCount())
            fields.first();
        else
            fields.next();
        rows = card.detailRows();
    }
    if (rows != 8 * 5)
        state.SkipWithError("the details do not follow the field list");
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(PlainSqlite_OpenYear)->ArgName("years")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(Card_Open)->ArgName("years")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSqlite_NextField)->ArgName("years")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(Card_NextField)->ArgName("years")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The databases are written before any timing starts.
    for (int years : {1, 20})
        databaseOf(years);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
