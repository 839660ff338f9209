// Speed of the lists of the subsidy export for a farm of 2,000 fields with
// two sub-fields each (4,000 rows of t_andi): the transfer table as workbook
// and as text, the crop-plan list, the grazing-premium list and the
// riparian-strip form, each written to its file. The pdf prints are left
// out: they are the office's time, not ours.
//
// Beside them, as a yardstick, the plainest program writing the same
// transfer-table cells: it reads the rows with sqlite3 and holds them, as the
// program holds the rows it reopens ordered by field number, and writes them
// through libxlsxwriter streaming row by row (constant memory), as the
// program does, without the program's dataset and sheet writer.
// Ratio_TransferTableXlsx runs the two in rounds A B A B for
// 2,000 fields; Ratio_TransferTableXlsxMemory compares the peak memory each
// run adds to its process (a child process per run, so that no run inherits
// another's peak, and the program's rows counted from a closed dataset) for
// 10,000 fields.

#include "core/data/DBFunc.h"
#include "core/data/DataSource.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/services/DllFunc.h"
#include "core/services/FormatSettings.h"
#include "core/services/Messages.h"
#include "exchange/core/AndiExchange.h"
#include "exchange/core/AndiLists.h"

#include "side_by_side.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kFields = 2000;

struct ListFixture {
    QTemporaryDir dir;
    Database db{nullptr, QStringLiteral("ucAndi")};
    Dataset *rows = nullptr;
    DataSource *source = nullptr;

    explicit ListFixture(int fieldCount = kFields)
    {
        SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
        const QString data = dir.filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        OpenTransferDatabase(db, data, QStringLiteral(DIDUD_BIN_DIR));
        db.startTransaction();
        for (int i = 1; i <= fieldCount; ++i) {
            for (int part = 0; part < 2; ++part) {
                const bool grass = i % 3 == 0;
                db.execute(QStringLiteral("INSERT INTO t_andi (LfdNr, Flik, SchlagNr, SchlagName, Code, Kult, KTyp, "
                                          "KGrs, CodeVJ, TSchlagName, TSchlagGr, Oevf, Foerderart, SchlagGr, "
                                          "SchlagGrVJ, SchlagGrDiff, TSchlagGrGrafik) VALUES "
                                          "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '1010#', ?, 2.4, 0.1, ?)"),
                           {QString::number(i), QStringLiteral("DETNHB09%1").arg(1234000 + i / 4, 8, 10, QChar('0')),
                            QString::number(i), QStringLiteral("Schlag %1").arg(i), grass ? "451" : "115",
                            grass ? "Wiesen" : "Winterweichweizen", grass ? "451 Grünland" : "115 Getreide",
                            grass ? "451 GL" : "115 AL", "115", part == 0 ? "A" : "B", 1.2345 + part,
                            part == 0 ? 2.5 : 0.0, 1.2344 + part});
            }
        }
        db.commit();
        rows = NewQuery(nullptr, QStringLiteral("uqAndi"));
        source = NewDataSource(nullptr, QStringLiteral("udsAndi"));
        SetupQuery(*rows, *source, db, {.table = QStringLiteral("t_andi")});
        OpenImportedRows(*rows);
        if (rows->recordCount() != 2 * fieldCount)
            throw std::runtime_error("the transfer table was not filled");
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

ListFixture &fixture(int fields = kFields)
{
    static std::map<int, std::unique_ptr<ListFixture>> made;
    std::unique_ptr<ListFixture> &f = made[fields];
    if (!f)
        f = std::make_unique<ListFixture>(fields);
    return *f;
}

const AndiListHeader kHeader{.regNr = QStringLiteral("276031234567890"),
                             .applicantName = QStringLiteral("Erika Muster"),
                             .applicationYear = 2024};

template <typename Write>
void run(benchmark::State &state, Write write)
{
    ListFixture &f = fixture();
    const DecimalSeparatorGuard point(QLatin1Char('.'));
    ScopedMessagePresenter silent([](const MessageRequest &) { return MessageAnswer::Ok; });
    for (auto _ : state) {
        if (!write(f))
            state.SkipWithError("the list was not written");
    }
}

void BM_TransferTableXlsx(benchmark::State &state)
{
    run(state, [](ListFixture &f) { return ExportAndiXlsx(*f.rows, f.file("transfer.xlsx")); });
}
BENCHMARK(BM_TransferTableXlsx)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_TransferTableCsv(benchmark::State &state)
{
    run(state, [](ListFixture &f) { return ExportAndiCsv(*f.rows, f.file("transfer.csv")); });
}
BENCHMARK(BM_TransferTableCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CropPlanList(benchmark::State &state)
{
    run(state, [](ListFixture &f) {
        return ExportPlanList(*f.rows, QStringLiteral("ANDINJ"), f.file("plan.xlsx"), QStringLiteral("ANDI2024"),
                              kHeader);
    });
}
BENCHMARK(BM_CropPlanList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_GrazingList(benchmark::State &state)
{
    run(state, [](ListFixture &f) {
        return ExportGrazingList(*f.rows, QStringLiteral("WEIDEHB"), f.file("weide.xlsx"), QStringLiteral("2024"),
                                 kHeader);
    });
}
BENCHMARK(BM_GrazingList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_RiparianStripList(benchmark::State &state)
{
    run(state, [](ListFixture &f) {
        return ExportRiparianStripList(*f.rows, QStringLiteral("GRSLST"), f.file("grs.xlsx"), QStringLiteral("2024"),
                                       kHeader, QStringLiteral(DIDUD_BIN_DIR "/"));
    });
}
BENCHMARK(BM_RiparianStripList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The yardstick: the transfer table's rows read with sqlite3 and held, then
// their cells written with libxlsxwriter in its streaming mode.
bool PlainXlsxWriter(const ListFixture &f, const QByteArray &out)
{
    struct Cell {
        int type = SQLITE_NULL;
        double number = 0;
        std::string text;
    };
    const QByteArray dbPath = QFile::encodeName(f.dir.filePath(QStringLiteral("data/AndiXml.db3")));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbPath.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t_andi ORDER BY SchlagNr", -1, &stmt, nullptr);
    const int columns = sqlite3_column_count(stmt);
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c)
        names.emplace_back(sqlite3_column_name(stmt, c));
    std::vector<std::vector<Cell>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<Cell> &cells = rows.emplace_back(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            Cell &cell = cells[size_t(c)];
            cell.type = sqlite3_column_type(stmt, c);
            if (cell.type == SQLITE_INTEGER || cell.type == SQLITE_FLOAT)
                cell.number = sqlite3_column_double(stmt, c);
            else if (cell.type == SQLITE_TEXT)
                cell.text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(out.constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), names[size_t(c)].c_str(), nullptr);
    lxw_row_t row = 1;
    for (const std::vector<Cell> &cells : rows) {
        for (int c = 0; c < columns; ++c) {
            const Cell &cell = cells[size_t(c)];
            if (cell.type == SQLITE_INTEGER || cell.type == SQLITE_FLOAT)
                worksheet_write_number(sheet, row, lxw_col_t(c), cell.number, nullptr);
            else if (cell.type == SQLITE_TEXT)
                worksheet_write_string(sheet, row, lxw_col_t(c), cell.text.c_str(), nullptr);
        }
        ++row;
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

void BM_PlainXlsxWriter(benchmark::State &state)
{
    ListFixture &f = fixture();
    const QByteArray out = QFile::encodeName(f.file("plain.xlsx"));
    for (auto _ : state) {
        if (!PlainXlsxWriter(f, out))
            state.SkipWithError("libxlsxwriter failed");
    }
}
BENCHMARK(BM_PlainXlsxWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

bool OursXlsx(ListFixture &f)
{
    const DecimalSeparatorGuard point(QLatin1Char('.'));
    return ExportAndiXlsx(*f.rows, f.file("transfer.xlsx"));
}

void Ratio_TransferTableXlsx(benchmark::State &state)
{
    ListFixture &f = fixture();
    ScopedMessagePresenter silent([](const MessageRequest &) { return MessageAnswer::Ok; });
    const QByteArray out = QFile::encodeName(f.file("plain.xlsx"));
    bool written = true;
    sidebyside::SideBySide("transfer-table workbook, 2,000 fields", "held rows streamed by libxlsxwriter", 1.2)
        .run(
            state, [&] { return sidebyside::TimeMs([&] { written = OursXlsx(f) && written; }); },
            [&] { return sidebyside::TimeMs([&] { written = PlainXlsxWriter(f, out) && written; }); });
    if (!written)
        state.SkipWithError("a workbook was not written");
}
BENCHMARK(Ratio_TransferTableXlsx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Reads a "Vm...: <n> kB" line of the process's status, in KiB.
long StatusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The memory `work` adds to the process at its peak, in MiB, measured in a
// child process: the child starts from the parent's memory, runs `prepare`,
// gives what is free back to the system, resets its peak mark and reports
// how far above its start the peak went.
double PeakMiB(const std::function<void()> &prepare, const std::function<bool()> &work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        prepare();
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const long start = StatusKiB("VmRSS");
        const bool ok = work();
        const long peak = StatusKiB("VmHWM");
        const double mib = ok && start >= 0 && peak >= 0 ? double(peak - start) / 1024.0 : -1;
        [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &mib, sizeof mib);
        _exit(0);
    }
    close(pipeEnds[1]);
    double mib = -1;
    if (child < 0 || read(pipeEnds[0], &mib, sizeof mib) != ssize_t(sizeof mib))
        mib = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return mib;
}

void Ratio_TransferTableXlsxMemory(benchmark::State &state)
{
    ListFixture &f = fixture(10000);
    ScopedMessagePresenter silent([](const MessageRequest &) { return MessageAnswer::Ok; });
    const QByteArray out = QFile::encodeName(f.file("plain.xlsx"));
    const sidebyside::Summary s =
        sidebyside::SideBySide("transfer-table workbook peak memory, 10,000 fields",
                               "held rows streamed by libxlsxwriter", 2.0,
                               "MiB")
            .run(
                state,
                // The transfer window's rows are read anew by the export:
                // counted from a closed dataset, so that they count too.
                [&] { return PeakMiB([&] { f.rows->close(); }, [&] { return OursXlsx(f); }); },
                [&] { return PeakMiB([] {}, [&] { return PlainXlsxWriter(f, out); }); });
    if (s.ours < 0 || s.yardstick <= 0)
        state.SkipWithError("a run did not report its memory");
}
BENCHMARK(Ratio_TransferTableXlsxMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The table is filled before any timing starts.
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
