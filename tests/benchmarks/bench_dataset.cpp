// Speed of the dataset layer against plain sqlite3 loops doing the same
// work, on a database made from the program's schema:
//   Open:   reading 100,000 fertilising records into a dataset,
//   Append: appending 10,000 records and applying them in one transaction,
//   Sort:   re-sorting 100,000 records locally.
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_dataset.

#include "core/data/DBFunc.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <vector>

namespace {

// Row count of the shared filled database; PlainLoop_Read100k and Dataset_Open100k both check
// their result against it, so changing it needs no other edit.
constexpr int openRows = 100000;
constexpr int appendRows = 10000;

// Order matters: makeRecords marks the entries at indices 5 to 7 as art "O" and all others as "M",
// so inserting or reordering entries changes which records get which art.
const char *const fertilisers[] = {"1 Harnstoff", "2 Ammonsulfatsalpeter", "3 Diammonphosphat", "5 Kornkali",
                                   "7 Kohlensaurer Kalk", "8 Rindergülle", "9 Schweinegülle", "10 Gärrest flüssig",
                                   "12 Kalkammonsalpeter"};
// makeRecords picks from machines with random() % 2 and from operators with random() % 3, not with
// std::size, so extra entries added here would never be chosen.
const char *const machines[] = {"5 Düngerstreuer 24 m", "7 Güllefass 15 m³ Schleppschuh"};
const char *const operators[] = {"1 Hans Becker", "2 Jonas Becker", "3 Lohnunternehmen Sörensen"};

// One fertilising record's values in column order (without the key).
struct Record {
    qint64 idSchlag;
    QString technik, anwender, dung;
    double menge;
    QString art, datum;
    double kost, n, p, k, mg, s, ca;
};

// A fixed seed gives the same records on every run. menge runs from 0.00 to 39.99, and every other
// number is a fixed multiple of it: menge 10.0 gives kost 399, n 270, p 18 and ca 22.
std::vector<Record> makeRecords(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Record> records;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int f = int(random() % std::size(fertilisers));
        const double menge = double(random() % 4000) / 100.0;
        // The date falls between 2019-08-01 and 2599 days later.
        const QDate date = QDate(2019, 8, 1).addDays(qint64(random() % 2600));
        // The braced list evaluates its initialisers left to right, so the random() calls always
        // happen in the same order and a seed always yields the same records. idSchlag lies
        // between 1 and 2000.
        records.push_back({qint64(1 + random() % 2000), QString::fromUtf8(machines[random() % 2]),
                           QString::fromUtf8(operators[random() % 3]), QString::fromUtf8(fertilisers[f]), menge,
                           f >= 5 && f <= 7 ? QStringLiteral("O") : QStringLiteral("M"),
                           date.toString(QStringLiteral("yyyy-MM-dd")), menge * 39.9, menge * 27, menge * 1.8,
                           menge * 5.5, menge * 0.7, menge * 0.4, menge * 2.2});
    }
    return records;
}

// SQLITE_DONE and SQLITE_ROW count as success so that one check can wrap sqlite3_step as well as
// exec and prepare. Any other code throws DatabaseError with the connection's last message.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

// The key idDuengung is left out so SQLite assigns it. The 14 placeholders are bound by position
// in plainInsert.
const char *insertSql = "INSERT INTO duengung (idSchlag, DgTechnik, DgAnwender, DungName, DgMenge, DgArt, DgDatum, "
                        "DgKostHa, N, P2O5, K2O, MgO, S, CaO) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this function
    // returns.
    sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Inserts records with a plain prepared statement in one transaction.
void plainInsert(sqlite3 *db, const std::vector<Record> &records)
{
    // BEGIN IMMEDIATE takes the write lock at once, and all rows then share a single commit.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *stmt = nullptr;
    // The statement is prepared once and reused for every row through sqlite3_reset.
    check(sqlite3_prepare_v2(db, insertSql, -1, &stmt, nullptr), db);
    for (const Record &r : records) {
        sqlite3_bind_int64(stmt, 1, r.idSchlag);
        bindText(stmt, 2, r.technik);
        bindText(stmt, 3, r.anwender);
        bindText(stmt, 4, r.dung);
        sqlite3_bind_double(stmt, 5, r.menge);
        bindText(stmt, 6, r.art);
        bindText(stmt, 7, r.datum);
        sqlite3_bind_double(stmt, 8, r.kost);
        sqlite3_bind_double(stmt, 9, r.n);
        sqlite3_bind_double(stmt, 10, r.p);
        sqlite3_bind_double(stmt, 11, r.k);
        sqlite3_bind_double(stmt, 12, r.mg);
        sqlite3_bind_double(stmt, 13, r.s);
        sqlite3_bind_double(stmt, 14, r.ca);
        check(sqlite3_step(stmt), db);
        // Reset is needed before the next row's step. Every parameter is bound again anyway, so no
        // values carry over from one row to the next.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// A database file from the program's schema, removed at exit.
class BenchDatabase {
public:
    // rows 0 leaves the schema's tables empty, as the insert benchmarks need. Any other count
    // fills duengung with seed-42 records.
    explicit BenchDatabase(int rows)
    {
        // dir_ is constructed before this body runs, so the file lives in its own temporary
        // folder, which is removed together with the object.
        path_ = dir_.filePath(QStringLiteral("Feldra.db3"));
        QFile schema(QStringLiteral(DIDUD_SOURCE_DIR "/data/schema.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            throw DatabaseError(QStringLiteral("schema.sql not found"));
        sqlite3 *db = nullptr;
        sqlite3_open(path_.toUtf8().constData(), &db);
        // sqlite3_exec runs the whole schema as one script of several statements.
        check(sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr), db);
        if (rows > 0)
            plainInsert(db, makeRecords(rows, 42));
        sqlite3_close(db);
    }
    QString path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Built on the first call and shared by the read, open and sort benchmarks. Each benchmark calls
// it before its timing loop, so building it is never timed.
BenchDatabase &filledDatabase()
{
    static BenchDatabase db(openRows);
    return db;
}

// ---- (a) opening 100,000 rows -------------------------------------------------

void PlainLoop_Read100k(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(filledDatabase().path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        // The same rows read into memory with their values as Qt values.
        std::vector<std::vector<QVariant>> rows;
        sqlite3_stmt *stmt = nullptr;
        // Prepared inside the loop so that preparing is timed, matching RunSql in
        // Dataset_Open100k.
        check(sqlite3_prepare_v2(db, "SELECT * FROM duengung", -1, &stmt, nullptr), db);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<QVariant> row;
            row.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(qint64(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT:
                    row.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                                       sqlite3_column_bytes(stmt, c)));
                    break;
                default:
                    // NULL and blob columns become an invalid QVariant.
                    row.emplace_back();
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        // Passing the buffer to DoNotOptimize keeps the compiler from discarding the rows it
        // built.
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != size_t(openRows))
            state.SkipWithError("wrong row count");
    }
    sqlite3_close(db);
}

void PlainLoop_Read100kWithoutKeeping(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(filledDatabase().path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        // Only touching every value: the floor any reader has to pay.
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT * FROM duengung", -1, &stmt, nullptr), db);
        const int columns = sqlite3_column_count(stmt);
        // The values are only summed, and the sum goes to DoNotOptimize so that the reads are not
        // optimised away.
        qint64 sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    sum += sqlite3_column_int64(stmt, c);
                    break;
                case SQLITE_FLOAT:
                    sum += qint64(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT:
                    sum += sqlite3_column_bytes(stmt, c) + *sqlite3_column_text(stmt, c);
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
}

void Dataset_Open100k(benchmark::State &state)
{
    Database db;
    db.open(filledDatabase().path());
    Dataset query;
    DataSource source;
    // As the record card sets its fertilising list up; arg 1 with its sort order.
    SetupQuery(query, source, db, {.table = "duengung", .keyFields = "idDuengung", .sortOrder = state.range(0) ? "idDuengung" : ""});
    for (auto _ : state) {
        // The check expects RunSql to return the number of rows read, as text: "100000" here.
        if (RunSql(query, "SELECT * FROM duengung", true) != QString::number(openRows))
            state.SkipWithError("wrong row count");
    }
}

// ---- (b) appending 10,000 rows and applying them in one transaction ------------

void PlainLoop_Insert10k(benchmark::State &state)
{
    // Each insert benchmark has its own empty database. Its records use seed 7, so they differ
    // from those in the filled database.
    BenchDatabase file(0);
    const std::vector<Record> records = makeRecords(appendRows, 7);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        plainInsert(db, records);
        state.PauseTiming();
        // Emptying the table is not timed, so every iteration inserts into an empty duengung.
        check(sqlite3_exec(db, "DELETE FROM duengung", nullptr, nullptr, nullptr), db);
        state.ResumeTiming();
    }
    sqlite3_close(db);
}

void Dataset_AppendAndApply10k(benchmark::State &state)
{
    BenchDatabase file(0);
    const std::vector<Record> records = makeRecords(appendRows, 7);
    Database db;
    db.open(file.path());
    Dataset query;
    DataSource source;
    SetupQuery(query, source, db, {.table = "duengung", .keyFields = "idDuengung", .sortOrder = "idDuengung"});
    const char *const names[] = {"idSchlag", "DgTechnik", "DgAnwender", "DungName", "DgMenge", "DgArt", "DgDatum",
                                 "DgKostHa", "N", "P2O5", "K2O", "MgO", "S", "CaO"};
    for (auto _ : state) {
        state.PauseTiming();
        // The condition 1=0 opens an empty result that still carries the table's columns, so the
        // appends start from zero rows.
        RunSql(query, "SELECT * FROM duengung WHERE (1=0)", true);
        // Field pointers are looked up once per iteration, outside the timing, so the timed loop
        // does not pay for a lookup by name on each value.
        std::vector<Field *> f;
        for (const char *name : names)
            f.push_back(&query.fieldByName(QString::fromLatin1(name)));
        state.ResumeTiming();
        // Appends and posts only fill the dataset. ApplyInTransaction then writes them out, and
        // both steps are timed.
        for (const Record &r : records) {
            query.append();
            f[0]->setAsInteger(r.idSchlag);
            f[1]->setAsString(r.technik);
            f[2]->setAsString(r.anwender);
            f[3]->setAsString(r.dung);
            f[4]->setAsFloat(r.menge);
            f[5]->setAsString(r.art);
            f[6]->setAsString(r.datum);
            f[7]->setAsFloat(r.kost);
            f[8]->setAsFloat(r.n);
            f[9]->setAsFloat(r.p);
            f[10]->setAsFloat(r.k);
            f[11]->setAsFloat(r.mg);
            f[12]->setAsFloat(r.s);
            f[13]->setAsFloat(r.ca);
            query.post();
        }
        ApplyInTransaction(query);
        state.PauseTiming();
        // After applying, the current record must hold a key read back from the database, and no
        // updates may remain pending.
        if (query.fieldByName("idDuengung").isNull() || query.updatesPending())
            state.SkipWithError("keys not read back");
        db.execute("DELETE FROM duengung");
        state.ResumeTiming();
    }
}

// ---- (c) local re-sort of 100,000 rows ----------------------------------------

void Dataset_Sort100k(benchmark::State &state)
{
    // Each row pairs an order with its reverse. Semicolons separate the fields of a compound
    // order.
    static const char *const orders[][2] = {{"DgDatum", "DgDatum DESC"},
                                            {"DungName", "DungName DESC"},
                                            {"N", "N DESC"},
                                            {"idSchlag;DgDatum", "idSchlag DESC;DgDatum"}};
    // The index comes from DenseRange(0, 3), so it is 0 to 3.
    const auto &order = orders[state.range(0)];
    Database db;
    db.open(filledDatabase().path());
    Dataset query;
    DataSource source;
    SetupQuery(query, source, db, {.table = "duengung", .keyFields = "idDuengung"});
    RunSql(query, "SELECT * FROM duengung", true);
    int flip = 0;
    for (auto _ : state)
        query.setIndexFieldNames(QString::fromLatin1(order[flip++ & 1]));
    // The label names the ascending order, which tells the four runs apart in the output.
    state.SetLabel(order[0]);
}

} // namespace

BENCHMARK(PlainLoop_Read100k)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLoop_Read100kWithoutKeeping)->Unit(benchmark::kMillisecond);
// Argument 0 opens unsorted and argument 1 opens sorted by key.
BENCHMARK(Dataset_Open100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLoop_Insert10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Dataset_AppendAndApply10k)->Unit(benchmark::kMillisecond);
// DenseRange(0, 3) runs each of the four sort pairs in orders once.
BENCHMARK(Dataset_Sort100k)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
