// Speed of the lists of the subsidy export for a farm of 2,000 fields with
// two sub-fields each (4,000 rows of t_andi): the transfer table as workbook
// and as text, the crop-plan list, the grazing-premium list and the
// riparian-strip form, each written to its file. The pdf prints are left
// out: they are the office's time, not ours.
//
// Beside them, as a yardstick, the same transfer-table cells written
// straight through libxlsxwriter, without the program's sheet model and
// dataset.

#include "core/data/DBFunc.h"
#include "core/data/DataSource.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/services/DllFunc.h"
#include "core/services/FormatSettings.h"
#include "core/services/Messages.h"
#include "exchange/core/AndiExchange.h"
#include "exchange/core/AndiLists.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <stdexcept>

namespace {

constexpr int kFields = 2000;

struct ListFixture {
    QTemporaryDir dir;
    Database db{nullptr, QStringLiteral("ucAndi")};
    Dataset *rows = nullptr;
    DataSource *source = nullptr;

    ListFixture()
    {
        SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
        const QString data = dir.filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        OpenTransferDatabase(db, data, QStringLiteral(DIDUD_BIN_DIR));
        db.startTransaction();
        for (int i = 1; i <= kFields; ++i) {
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
        if (rows->recordCount() != 2 * kFields)
            throw std::runtime_error("the transfer table was not filled");
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

ListFixture &fixture()
{
    static ListFixture f;
    return f;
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

// The yardstick: the transfer table's cells read with sqlite3 and written
// with libxlsxwriter directly.
void BM_PlainXlsxWriter(benchmark::State &state)
{
    ListFixture &f = fixture();
    const QByteArray dbPath = QFile::encodeName(f.dir.filePath(QStringLiteral("data/AndiXml.db3")));
    const QByteArray out = QFile::encodeName(f.file("plain.xlsx"));
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(dbPath.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM t_andi ORDER BY SchlagNr", -1, &stmt, nullptr);
        lxw_workbook *workbook = workbook_new(out.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), sqlite3_column_name(stmt, c), nullptr);
        lxw_row_t row = 1;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    worksheet_write_number(sheet, row, lxw_col_t(c), sqlite3_column_double(stmt, c), nullptr);
                    break;
                case SQLITE_TEXT:
                    worksheet_write_string(sheet, row, lxw_col_t(c),
                                           reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)), nullptr);
                    break;
                default:
                    break;
                }
            }
            ++row;
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (workbook_close(workbook) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
}
BENCHMARK(BM_PlainXlsxWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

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
