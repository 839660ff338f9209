// Speed of the import of a subsidy-application export: a 2021 archive of a
// farm with 1,000 or 8,000 fields of two sub-fields each, with the
// shapefiles of the fields and sub-fields, run through RunAndiImport into
// t_andi (unpacking, emptying, two rows per field written in one
// transaction, and the sub-field areas measured from the shapefile).
//
// Two switches show where the time goes: shapes:0 imports the same archive
// without its shapefiles, sync:0 runs with the transfer database's
// PRAGMA synchronous = OFF (the commit does not wait for the disk; the program
// itself leaves SQLite's safe default).
//
// Beside it, as a yardstick, GDAL's converter turning the same two
// shapefiles into one SQLite file (ogr2ogr -f SQLite), a separate program:
// most of its time at these sizes is its own start-up, which the import
// inside the program does not pay. Ratio_ImportBesideOgr2ogr therefore runs
// both at 1,000 and at 8,000 fields in alternating rounds and prints, beside
// the figures of each size, the time per 1,000 fields (the difference
// between the two sizes over 7) and ogr2ogr's start-up (the same conversion
// of a one-field export). Skipped when ogr2ogr is not installed (Debian:
// gdal-bin).

#include "core/data/Database.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "exchange/core/AndiExchange.h"

#include "andi_xml_fixture.h"
#include "side_by_side.h"
#include "shape_files.h"
#include "zip_builder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kYear = 2021;
const QString kRegNr15 = QStringLiteral("276031234567890");

// The export: fields 1..n, sub-fields 2i-1 and 2i of field i, every shape a
// rectangle whose area differs by field.
struct ExportFixture {
    int fields;
    QTemporaryDir dir;
    QString zipPath;
    QString zipWithoutShapesPath;
    QString geometryFolder;
    QString transferDb;
    QString output;

    explicit ExportFixture(int fieldCount) : fields(fieldCount)
    {
        const QString source = dir.filePath(QStringLiteral("abgabe"));
        geometryFolder = source + QStringLiteral("/geometrien");
        output = dir.filePath(QStringLiteral("aus"));
        QDir().mkpath(geometryFolder);
        QDir().mkpath(output);

        std::vector<andixml::Field> fields;
        std::vector<TestShape> fieldShapes;
        std::vector<TestShape> subFieldShapes;
        std::vector<std::vector<std::string>> fieldRows;
        std::vector<std::vector<std::string>> subFieldRows;
        for (int i = 1; i <= fieldCount; ++i) {
            andixml::Field field;
            field.attributes = {{"gela_objekt_id", QString::number(i)},
                                {"bezeichnung", QStringLiteral("Schlag %1").arg(i)},
                                {"kultur_fach_code", i % 2 ? "115" : "411"},
                                {"geometrie_groesse_abgabe", "2.5"}};
            field.flikParts = {{"nation", "DE"}, {"land", "TN"}, {"li_hb", "HB"},
                               {"jahr", "09"},   {"gemarkung", "1234"}, {"lfdnr", QString::number(i)}};
            std::vector<std::optional<andixml::SubField>> subFields;
            for (int part = 0; part < 2; ++part) {
                const int id = 2 * i - 1 + part;
                andixml::SubField sub;
                sub.attributes = {{"object_id_teilschlag", QString::number(id)},
                                  {"bezeichnung", part == 0 ? "A" : "B"},
                                  {"geometrie_groesse", "1.2"}};
                sub.measures = {{{"massnahme_fach_code", "1010"}}};
                subFields.emplace_back(sub);
                subFieldShapes.push_back({{Rectangle(i * 300.0, part * 150.0, 100.0 + i % 50, 100.0)}});
                subFieldRows.push_back({std::to_string(id)});
            }
            field.subFields = std::move(subFields);
            fields.push_back(std::move(field));
            fieldShapes.push_back({{Rectangle(i * 300.0, 0, 100.0 + i % 50, 250.0)}});
            fieldRows.push_back({"0", "DETNHB", "Schlag", std::to_string(i)});
        }
        const QByteArray xml = andixml::toXml(andixml::standardExport(kYear, std::move(fields)));

        if (!WriteShapes(geometryFolder + QStringLiteral("/gfn_schlaege.shp"), fieldShapes)
            || !WriteTable(geometryFolder + QStringLiteral("/gfn_schlaege.dbf"),
                           {{"ID", FTInteger, 10}, {"FLIK", FTString, 16}, {"NAME", FTString, 20},
                            {"SCHLAGNR", FTInteger, 10}},
                           fieldRows)
            || !WriteShapes(geometryFolder + QStringLiteral("/teilschlaege.shp"), subFieldShapes)
            || !WriteTable(geometryFolder + QStringLiteral("/teilschlaege.dbf"), {{"TS_ID", FTInteger, 10}},
                           subFieldRows))
            throw std::runtime_error("cannot write the shapefiles");

        ZipBuilder zip;
        zip.file(kRegNr15 + QStringLiteral(".xml"), xml);
        zipWithoutShapesPath = dir.filePath(QStringLiteral("ohne/Abgabe_") + kRegNr15 + QStringLiteral(".zip"));
        QDir().mkpath(dir.filePath(QStringLiteral("ohne")));
        if (!zip.write(zipWithoutShapesPath))
            throw std::runtime_error("cannot write the archive");
        for (const QString &name : QDir(geometryFolder).entryList(QDir::Files)) {
            QFile file(QDir(geometryFolder).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read a shapefile");
            zip.file(QStringLiteral("geometrien/") + name, file.readAll());
        }
        zipPath = source + QStringLiteral("/Abgabe_") + kRegNr15 + QStringLiteral(".zip");
        if (!zip.write(zipPath))
            throw std::runtime_error("cannot write the archive");

        transferDb = dir.filePath(QStringLiteral("AndiXml.db3"));
        if (!QFile::copy(QStringLiteral(DIDUD_BIN_DIR "/AndiXml.db3"), transferDb))
            throw std::runtime_error("no AndiXml.db3 in the build's output folder");
        QFile(transferDb).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
};

ExportFixture &fixture(int fields)
{
    static std::map<int, std::unique_ptr<ExportFixture>> made;
    std::unique_ptr<ExportFixture> &f = made[fields];
    if (!f)
        f = std::make_unique<ExportFixture>(fields);
    return *f;
}

// One import of the fixture's archive; its rows.
int importOnce(Database &db, const ExportFixture &f, bool shapes)
{
    const AndiRunInput input{.year = kYear,
                             .regNr15 = kRegNr15,
                             .sourceFile = shapes ? f.zipPath : f.zipWithoutShapesPath,
                             .outputFolder = f.output,
                             .applicantName = {}};
    return RunAndiImport(db, input).rows;
}

// One run of ogr2ogr on the fixture's shapefiles; false when it failed.
bool ogr2ogrOnce(const QString &ogr2ogr, const ExportFixture &f)
{
    const QString out = f.dir.filePath(QStringLiteral("out.sqlite"));
    QFile::remove(out);
    QProcess process;
    process.start(ogr2ogr, {QStringLiteral("-f"), QStringLiteral("SQLite"), out, f.geometryFolder});
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void BM_RunAndiImport(benchmark::State &state)
{
    SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
    ScopedMessagePresenter silent([](const MessageRequest &) { return MessageAnswer::Ok; });
    ExportFixture &f = fixture(int(state.range(0)));
    const bool shapes = state.range(1) != 0;
    const bool sync = state.range(2) != 0;
    Database db;
    db.open(f.transferDb);
    db.execute(sync ? QStringLiteral("PRAGMA synchronous = FULL") : QStringLiteral("PRAGMA synchronous = OFF"));
    int rows = 0;
    for (auto _ : state) {
        rows = importOnce(db, f, shapes);
        if (rows != 2 * f.fields)
            state.SkipWithError("the import wrote another number of rows");
    }
    state.counters["rows"] = rows;
    state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RunAndiImport)
    ->ArgNames({"fields", "shapes", "sync"})
    ->Args({1000, 1, 1})
    ->Args({1000, 0, 1})
    ->Args({1000, 1, 0})
    ->Args({1000, 0, 0})
    ->Args({8000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

// The import and ogr2ogr at both sizes, and ogr2ogr on one field, in
// alternating rounds; the per-1,000-field figures take the start-up out of
// both sides.
void Ratio_ImportBesideOgr2ogr(benchmark::State &state)
{
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    if (ogr2ogr.isEmpty()) {
        state.SkipWithError("ogr2ogr is not installed (gdal-bin)");
        return;
    }
    SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
    ScopedMessagePresenter silent([](const MessageRequest &) { return MessageAnswer::Ok; });
    ExportFixture &one = fixture(1);
    ExportFixture &small = fixture(1000);
    ExportFixture &large = fixture(8000);
    Database smallDb;
    smallDb.open(small.transferDb);
    Database largeDb;
    largeDb.open(large.transferDb);

    bool failed = false;
    const auto import = [&](Database &db, const ExportFixture &f) {
        return sidebyside::TimeMs([&] { failed |= importOnce(db, f, true) != 2 * f.fields; });
    };
    const auto convert = [&](const ExportFixture &f) {
        return sidebyside::TimeMs([&] { failed |= !ogr2ogrOnce(ogr2ogr, f); });
    };
    std::vector<double> ours1, ogr1, ours8, ogr8, startUp, oursPer1000, ogrPer1000;
    for (auto _ : state) {
        // Once untimed, so that both start warm.
        import(smallDb, small);
        convert(small);
        convert(one);
        for (int round = 0; round < sidebyside::Rounds(); ++round) {
            ours1.push_back(import(smallDb, small));
            ogr1.push_back(convert(small));
            ours8.push_back(import(largeDb, large));
            ogr8.push_back(convert(large));
            startUp.push_back(convert(one));
            oursPer1000.push_back((ours8.back() - ours1.back()) / 7);
            ogrPer1000.push_back((ogr8.back() - ogr1.back()) / 7);
        }
        state.SetIterationTime(sidebyside::Median(ours1) / 1000.0);
    }
    if (failed) {
        state.SkipWithError("an import wrote another number of rows, or ogr2ogr failed");
        return;
    }
    const sidebyside::Summary at1000 = sidebyside::Summarise(ours1, ogr1);
    const sidebyside::Summary at8000 = sidebyside::Summarise(ours8, ogr8);
    const sidebyside::Summary per1000 = sidebyside::Summarise(oursPer1000, ogrPer1000);
    const double ogrStartUp = sidebyside::Median(startUp);
    state.counters["ours_1000_ms"] = at1000.ours;
    state.counters["ogr2ogr_1000_ms"] = at1000.yardstick;
    state.counters["ours_8000_ms"] = at8000.ours;
    state.counters["ogr2ogr_8000_ms"] = at8000.yardstick;
    state.counters["ours_per_1000_ms"] = per1000.ours;
    state.counters["ogr2ogr_per_1000_ms"] = per1000.yardstick;
    state.counters["ogr2ogr_startup_ms"] = ogrStartUp;
    const auto line = [](const char *what, const sidebyside::Summary &s) {
        std::fprintf(stderr, "ratio: import %s %.1f ms vs ogr2ogr %.1f ms: %.2fx (spread %.2f-%.2fx, %d rounds)\n", what,
                     s.ours, s.yardstick, s.ratio, s.ratioMin, s.ratioMax, s.rounds);
    };
    line("of 1,000 fields", at1000);
    line("of 8,000 fields", at8000);
    line("per 1,000 fields", per1000);
    std::fprintf(stderr, "ratio: ogr2ogr's start-up (one field) %.1f ms of its %.1f ms at 1,000 fields\n", ogrStartUp,
                 at1000.yardstick);
}
BENCHMARK(Ratio_ImportBesideOgr2ogr)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The exports are written before any timing starts.
    for (const int fields : {1, 1000, 8000})
        fixture(fields);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
