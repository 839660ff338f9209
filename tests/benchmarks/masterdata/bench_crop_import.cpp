// The crop list import of 70,000 crops, side by side with the least work that
// replacing the crop table can take:
//   PlainSqlite: one sqlite3 transaction deleting the old crops and inserting
//                the same crops (values ready in memory) with one prepared
//                statement;
//   Editor:      the crop editor's Import button, shown with its grid, from
//                the click to the list drawn again: reading the file,
//                checking it, replacing the crops and showing the new list.
// Every run starts from a fresh copy of the sample database, whose crop list
// is either its own few crops (oldListLong:0) or the 70,000 crops of the
// same file imported before (oldListLong:1), the same for both sides; only
// the replacement itself is timed. The import should stay within three times
// the plain figure.
//
// Build with -DDIDUD_BENCHMARKS=ON (Release) and run bin/bench_crop_import;
// it runs offscreen.

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "masterdata/kulturen.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kCrops = 70000;

// One crop, its texts in UTF-8 as the table holds them (the file has them in
// Windows-1252, with the umlauts that the import writes out).
struct Crop {
    QByteArray code, name, from, to;
    double need[6];
    QByteArray type, group;
};

std::vector<Crop> MakeCrops()
{
    const QByteArray names[] = {"Winterweizen", "Gemuese", "Zuckerrueben", "Oelrettich", "Suesslupine", "Gruenland"};
    std::vector<Crop> crops;
    crops.reserve(kCrops);
    for (int i = 0; i < kCrops; ++i) {
        const QByteArray n = QByteArray::number(i);
        crops.push_back({QByteArray::number(100 + i % 900), names[i % 6] + ' ' + n, "2015", "2030",
                         {100.5 + i % 150, 60, 80, 15, 10, -20}, "AL", names[(i / 6) % 6]});
    }
    return crops;
}

QByteArray Decimal(double value) { return QByteArray::number(value, 'g', 15).replace('.', ','); }

// How the crop list file writes a text: umlauts in Windows-1252.
QByteArray Windows1252(const QByteArray &text)
{
    QByteArray bytes = text;
    return bytes.replace("ue", "\xFC").replace("ss", "\xDF").replace("Oe", "\xD6");
}

QByteArray CropFile(const std::vector<Crop> &crops)
{
    QByteArray bytes = "Nr;Code;Name;von;bis;N;P2O5;K2O;MgO;S;CaO;Typ;Gruppe\r\n";
    bytes.reserve(qsizetype(crops.size()) * 80);
    int nr = 0;
    for (const Crop &c : crops) {
        bytes += QByteArray::number(++nr) + ';' + c.code + ';' + Windows1252(c.name) + ';' + c.from + ';' + c.to;
        for (double v : c.need)
            bytes += ';' + Decimal(v);
        bytes += ';' + c.type + ';' + Windows1252(c.group) + "\r\n";
    }
    return bytes;
}

void Check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// A copy of the sample database in a folder of its own.
QString CopySample(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile::copy(QStringLiteral(DIDUD_BIN_DIR "/sample/Feldra.db3"), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void PlainReplace(sqlite3 *db, const std::vector<Crop> &crops)
{
    Check(sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM kultur; UPDATE sqlite_sequence SET seq = 0 WHERE name = 'kultur'",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt *stmt = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO kultur (KultCode, KultName, GVJahr, GBJahr, N, P2O5, K2O, MGO, S, CaO, KTyp, KGrs) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &stmt, nullptr),
          db);
    const auto text = [stmt](int index, const QByteArray &utf8) {
        sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    };
    for (const Crop &c : crops) {
        text(1, c.code);
        text(2, c.name);
        text(3, c.from);
        text(4, c.to);
        for (int k = 0; k < 6; ++k)
            sqlite3_bind_double(stmt, 5 + k, c.need[k]);
        text(11, c.type);
        text(12, c.group);
        Check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// The old crop list of each run: Arg 0 the sample database's few crops,
// Arg 1 the 70,000 crops of the same file imported before.
bool OldListIsLong(const benchmark::State &state) { return state.range(0) != 0; }

void CropImport_PlainSqlite(benchmark::State &state)
{
    const std::vector<Crop> crops = MakeCrops();
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(CopySample(*dir, QStringLiteral("Plain.db3"))).constData(), &db);
        if (OldListIsLong(state))
            PlainReplace(db, crops);
        state.ResumeTiming();

        PlainReplace(db, crops);

        state.PauseTiming();
        sqlite3_close(db);
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kCrops;
}

// The program's data module on a copy of the sample database.
class Program {
public:
    Program()
    {
        const QString bin = QStringLiteral(DIDUD_BIN_DIR "/");
        SetDefinitionsLibraryPath(bin + QStringLiteral("libTabdef32.so"));
        PrgConf.ProgramFolder = bin;
        PrgConf.ParaIniPath = dir_.filePath(QStringLiteral("VXPara.ini"));
        path_ = CopySample(dir_, QStringLiteral("Feldra.db3"));
        dm_.ucFeldra->open(path_);
        dm_.uqBetr = NewQuery(&dm_, QStringLiteral("uqBetr"));
        dm_.udsBetr = NewDataSource(&dm_, QStringLiteral("udsBetr"));
        SetupQuery(*dm_.uqBetr, *dm_.udsBetr, *dm_.ucFeldra,
                   {.table = QStringLiteral("betrieb"), .keyFields = QStringLiteral("idBetrieb"), .sortOrder = QStringLiteral("idBetrieb")});
        RunSql(*dm_.uqBetr, GetSql(QStringLiteral("BETR")), true);
        dmDidud = &dm_;
    }
    ~Program() { dmDidud = nullptr; }
    const QString &database() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
    TdmDidud dm_;
};

// What the import left in the database, for a check outside the timing.
QString CropSample(const QString &database)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(database).constData(), &db);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) || '|' || (SELECT KultName || '|' || KGrs FROM kultur WHERE idKultur = 5) FROM kultur",
                       -1, &stmt, nullptr);
    QString text;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return text;
}

void CropImport_Editor(benchmark::State &state)
{
    QTemporaryDir files;
    const QString csv = files.filePath(QStringLiteral("kulturen.csv"));
    {
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the crop file");
        file.write(CropFile(MakeCrops()));
    }
    bool failed = false;
    ScopedMessagePresenter answers([&failed](const MessageRequest &request) {
        failed = failed || request.kind == MessageKind::Error;
        return MessageAnswer::Yes; // replace the crops
    });
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        auto fm = std::make_unique<TfmKult>();
        fm->resize(1366, 643);
        fm->setFileChooser([csv] { return csv; });
        fm->show();
        if (OldListIsLong(state))
            fm->bbtnKultEinl->click();
        QApplication::processEvents();
        state.ResumeTiming();

        fm->bbtnKultEinl->click();
        QApplication::processEvents(); // the new list is drawn

        state.PauseTiming();
        const bool replaced = !failed && fm->ListDataset()->recordCount() == kCrops
            && CropSample(program->database()) == QStringLiteral("%1|Suesslupine 4|Winterweizen").arg(kCrops);
        fm->close();
        fm.reset();
        program.reset();
        QApplication::processEvents();
        if (!replaced) {
            state.SkipWithError("the import did not replace the crops as it should");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = kCrops;
}

} // namespace

BENCHMARK(CropImport_PlainSqlite)->ArgName("oldListLong")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(CropImport_Editor)->ArgName("oldListLong")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
