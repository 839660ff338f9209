// Speed of the transfer of imported fields into the crop plan: a farm of
// 2,000 fields (4,000 rows in t_andi, sub-fields A and B of each field)
// transferred into the empty field list of a crop year, beside a plain
// sqlite3 transaction that inserts the same 2,000 field records:
//   Transfer_AndiToFields: TransferAndiToFields as the transfer window runs
//                          it (t_andi read, the farm's fields of the year
//                          open as the target), every record built through
//                          the template VXSCHLAG and all saved in one
//                          transaction;
//   PlainSqlite_InsertFields: one prepared INSERT of every schlag column,
//                          its values held in memory, in one transaction;
//   Ratio_TransferToPlainInserts: the two in rounds A B A B (sums:0), with
//                          the ratio and its spread (side_by_side.h).
// The transfer's argument sums:1 takes t_andi rows whose sub-field A has no
// field size, so every field's size is the sum of its sub-fields' areas (a
// statement over t_andi per field); sums:0 has the sizes in the rows.
// Both write to database files on disk. Before every iteration the field
// list is emptied again, untimed. The transfer should take under 500 ms.
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_andi_transfer.

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "exchange/core/AndiTransfer.h"

#include "side_by_side.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kFields = 2000;
constexpr qint64 kFarm = 1;
constexpr int kApplicationYear = 2025;
const QString kCropYear = QStringLiteral("2025");

class Connection {
public:
    explicit Connection(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void exec(const char *sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    sqlite3_stmt *prepare(const std::string &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
        return stmt;
    }
    void step(sqlite3_stmt *stmt)
    {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
        sqlite3_reset(stmt);
    }

private:
    sqlite3 *db_ = nullptr;
};

QString copyOfBuilt(const QTemporaryDir &dir, const char *name)
{
    const QString to = dir.filePath(QString::fromLatin1(name));
    if (!QFile::copy(QStringLiteral(DIDUD_BIN_DIR "/") + QString::fromLatin1(name), to))
        throw std::runtime_error(std::string("no ") + name + " in the build's output folder");
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

// The transfer database with the import of 2,000 fields, and two empty
// field-record databases (the program's template), one for each contender.
struct Fixture {
    QTemporaryDir dir;
    QString transferDb;     // sizes in the rows of sub-field A
    QString transferDbSums; // sizes to be summed from the sub-fields
    QString programFields;
    QString plainFields;

    Fixture()
    {
        transferDb = copyOfBuilt(dir, "AndiXml.db3");
        transferDbSums = dir.filePath(QStringLiteral("AndiXmlSums.db3"));
        QFile::copy(transferDb, transferDbSums);
        fillTransferTable(transferDb, true);
        fillTransferTable(transferDbSums, false);
        programFields = copyOfBuilt(dir, "Feldra.db3");
        QFile::copy(programFields, dir.filePath(QStringLiteral("plain.db3")));
        plainFields = dir.filePath(QStringLiteral("plain.db3"));
    }

    static void fillTransferTable(const QString &path, bool sized)
    {
        Connection db(path);
        db.exec("BEGIN");
        sqlite3_stmt *insert = db.prepare(
            "INSERT INTO t_andi (SchlagNr, SchlagName, TSchlagName, Code, CodeVJ, SchlagGr, TSchlagGr) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (int i = 1; i <= kFields; ++i) {
            const std::string number = std::to_string(i);
            const std::string name = "Schlag " + number;
            for (const char *subField : {"A", "B"}) {
                const bool a = subField[0] == 'A';
                sqlite3_bind_text(insert, 1, number.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, subField, -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 4, i % 2 ? "115" : "411", -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 5, i % 3 ? "131" : "999", -1, SQLITE_STATIC);
                sqlite3_bind_double(insert, 6, a && sized ? 2.5 + (i % 7) * 0.1 : 0.0);
                sqlite3_bind_double(insert, 7, a ? 2.1 : 0.4);
                db.step(insert);
            }
        }
        sqlite3_finalize(insert);
        db.exec("COMMIT");
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void emptyFields(const QString &path)
{
    Connection db(path);
    db.exec("DELETE FROM schlag");
}

// The transfer table opened and read as the window reads it, the program's
// field records, and the transfer's settings.
struct TransferRun {
    TransferRun(const QString &transferFile, const QString &fieldsFile)
    {
        transferDb.open(transferFile);
        SetupQuery(uqAndi, udsAndi, transferDb, {.table = QStringLiteral("t_andi")});
        RunSql(uqAndi, GetSql(QStringLiteral("ANDI")), true);
        fieldRecords.open(fieldsFile);
    }
    Database transferDb;
    Dataset uqAndi{nullptr, QStringLiteral("uqAndi")};
    DataSource udsAndi{nullptr, QStringLiteral("udsAndi")};
    Database fieldRecords;
    const AndiTransferInput input{.farmId = kFarm,
                                  .templateKey = QStringLiteral("VXSCHLAG"),
                                  .applicationYear = kApplicationYear,
                                  .selectedYear = kCropYear};
};

void BM_Transfer_AndiToFields(benchmark::State &state)
{
    SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
    ScopedMessagePresenter silent([](const MessageRequest &) { return MessageAnswer::Ok; });
    Fixture &f = fixture();
    TransferRun run(state.range(0) ? f.transferDbSums : f.transferDb, f.programFields);
    int fields = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyFields(f.programFields);
        std::unique_ptr<FarmFieldsOfYear> target = OpenFarmFieldsOfYear(run.fieldRecords, kFarm, kCropYear);
        state.ResumeTiming();

        TransferAndiToFields(run.uqAndi, run.transferDb, target->query, run.input);

        state.PauseTiming();
        fields = target->query.recordCount();
        target.reset();
        state.ResumeTiming();
    }
    if (fields != kFields)
        state.SkipWithError("the transfer appended another number of fields");
    state.counters["fields"] = fields;
}
BENCHMARK(BM_Transfer_AndiToFields)->ArgName("sums")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The yardstick: every column but the key, each with the value the
// transfer gives it (the field's own values, then by type the template's
// defaults), through one prepared INSERT in one transaction.
class PlainInserts {
public:
    explicit PlainInserts(const QString &path) : db_(path)
    {
        sqlite3_stmt *info = db_.prepare("SELECT name, type FROM pragma_table_info('schlag') WHERE pk = 0");
        while (sqlite3_step(info) == SQLITE_ROW) {
            columns_.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(info, 0)));
            types_.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(info, 1)));
        }
        sqlite3_finalize(info);
        std::string sql = "INSERT INTO schlag (";
        std::string marks;
        for (size_t c = 0; c < columns_.size(); ++c) {
            sql += (c ? ", " : "") + columns_[c];
            marks += c ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        insert_ = db_.prepare(sql);
    }
    ~PlainInserts() { sqlite3_finalize(insert_); }
    PlainInserts(const PlainInserts &) = delete;
    PlainInserts &operator=(const PlainInserts &) = delete;

    void empty() { db_.exec("DELETE FROM schlag"); }

    void insertAll()
    {
        db_.exec("BEGIN IMMEDIATE");
        for (int i = 1; i <= kFields; ++i) {
            const std::string name = "Schlag " + std::to_string(i);
            for (size_t c = 0; c < columns_.size(); ++c) {
                const int p = int(c) + 1;
                const std::string &column = columns_[c];
                const std::string &type = types_[c];
                if (column == "idBetrieb")
                    sqlite3_bind_int64(insert_, p, kFarm);
                else if (column == "Jahr")
                    sqlite3_bind_text(insert_, p, "2025", -1, SQLITE_STATIC);
                else if (column == "SchlagNr")
                    sqlite3_bind_int64(insert_, p, i);
                else if (column == "SchlagName")
                    sqlite3_bind_text(insert_, p, name.c_str(), -1, SQLITE_TRANSIENT);
                else if (column == "SchlagHa")
                    sqlite3_bind_double(insert_, p, 2.5 + (i % 7) * 0.1);
                else if (column == "HauptfrNr")
                    sqlite3_bind_text(insert_, p, i % 2 ? "115 Winterweichweizen" : "411 Silomais", -1,
                                      SQLITE_STATIC);
                else if (column == "VorfrNr")
                    sqlite3_bind_text(insert_, p, i % 3 ? "131 Wintergerste" : "", -1, SQLITE_STATIC);
                else if (type == "DATE")
                    sqlite3_bind_text(insert_, p, "1899-12-30", -1, SQLITE_STATIC);
                else if (type == "REAL")
                    sqlite3_bind_double(insert_, p, 0.0);
                else if (type == "INTEGER")
                    sqlite3_bind_int64(insert_, p, 0);
                else
                    sqlite3_bind_null(insert_, p);
            }
            db_.step(insert_);
        }
        db_.exec("COMMIT");
    }

private:
    Connection db_;
    std::vector<std::string> columns_;
    std::vector<std::string> types_;
    sqlite3_stmt *insert_ = nullptr;
};

void BM_PlainSqlite_InsertFields(benchmark::State &state)
{
    PlainInserts plain(fixture().plainFields);
    for (auto _ : state) {
        state.PauseTiming();
        plain.empty();
        state.ResumeTiming();
        plain.insertAll();
    }
    state.counters["fields"] = kFields;
}
BENCHMARK(BM_PlainSqlite_InsertFields)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void Ratio_TransferToPlainInserts(benchmark::State &state)
{
    SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
    ScopedMessagePresenter silent([](const MessageRequest &) { return MessageAnswer::Ok; });
    Fixture &f = fixture();
    TransferRun run(f.transferDb, f.programFields);
    PlainInserts plain(f.plainFields);
    bool complete = true;
    const auto ours = [&] {
        emptyFields(f.programFields);
        std::unique_ptr<FarmFieldsOfYear> target = OpenFarmFieldsOfYear(run.fieldRecords, kFarm, kCropYear);
        const double ms = sidebyside::TimeMs(
            [&] { TransferAndiToFields(run.uqAndi, run.transferDb, target->query, run.input); });
        complete = complete && target->query.recordCount() == kFields;
        return ms;
    };
    const auto yardstick = [&] {
        plain.empty();
        return sidebyside::TimeMs([&] { plain.insertAll(); });
    };
    sidebyside::SideBySide("transfer into the crop plan, 2,000 fields", "plain sqlite3 inserts", 3.0)
        .run(state, ours, yardstick);
    if (!complete)
        state.SkipWithError("the transfer appended another number of fields");
}
BENCHMARK(Ratio_TransferToPlainInserts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The databases are written before any timing starts.
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
