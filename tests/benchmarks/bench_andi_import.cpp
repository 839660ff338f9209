// Speed of the import of a subsidy-application export: a 2021 archive of a
// farm with 2,000 fields of two sub-fields each, with the shapefiles of the
// fields and sub-fields, run through RunAndiImport into t_andi (unpacking,
// then the emptying and 4,000 rows with their sub-field areas measured from
// the shapefile, all saved in one transaction).
//
// Two switches show where the time goes: shapes:0 imports the same archive
// without its shapefiles, sync:0 runs with the transfer database's
// PRAGMA synchronous = OFF (the commit does not wait for the disk; the program
// itself leaves SQLite's safe default).
//
// Beside it, as a yardstick, GDAL's converter turning the same two
// shapefiles into one SQLite file (ogr2ogr -f SQLite); skipped when ogr2ogr
// is not installed (Debian: gdal-bin).

#include "core/data/Database.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "exchange/core/AndiExchange.h"

#include "andi_xml_fixture.h"
#include "shape_files.h"
#include "zip_builder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

constexpr int kYear = 2021;
constexpr int kFields = 2000;
const QString kRegNr15 = QStringLiteral("276031234567890");

// The export: fields 1..2000, sub-fields 2i-1 and 2i of field i, every
// shape a rectangle whose area differs by field.
struct ExportFixture {
    QTemporaryDir dir;
    QString zipPath;
    QString zipWithoutShapesPath;
    QString geometryFolder;
    QString transferDb;
    QString output;

    ExportFixture()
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
        for (int i = 1; i <= kFields; ++i) {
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

ExportFixture &fixture()
{
    static ExportFixture f;
    return f;
}

void BM_RunAndiImport(benchmark::State &state)
{
    SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
    ScopedMessagePresenter silent([](const MessageRequest &) { return MessageAnswer::Ok; });
    ExportFixture &f = fixture();
    const bool shapes = state.range(0) != 0;
    const bool sync = state.range(1) != 0;
    Database db;
    db.open(f.transferDb);
    db.execute(sync ? QStringLiteral("PRAGMA synchronous = FULL") : QStringLiteral("PRAGMA synchronous = OFF"));
    const AndiRunInput input{.year = kYear,
                             .regNr15 = kRegNr15,
                             .sourceFile = shapes ? f.zipPath : f.zipWithoutShapesPath,
                             .outputFolder = f.output,
                             .applicantName = {}};
    int rows = 0;
    for (auto _ : state) {
        const AndiRunResult result = RunAndiImport(db, input);
        if (result.rows != 2 * kFields)
            state.SkipWithError("the import wrote another number of rows");
        rows = result.rows;
    }
    state.counters["rows"] = rows;
    state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RunAndiImport)
    ->ArgNames({"shapes", "sync"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5);

void BM_Ogr2ogrToSqlite(benchmark::State &state)
{
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    if (ogr2ogr.isEmpty()) {
        state.SkipWithError("ogr2ogr is not installed (gdal-bin)");
        return;
    }
    ExportFixture &f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("out.sqlite"));
    for (auto _ : state) {
        QFile::remove(out);
        QProcess process;
        process.start(ogr2ogr, {QStringLiteral("-f"), QStringLiteral("SQLite"), out, f.geometryFolder});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            state.SkipWithError("ogr2ogr failed");
    }
}
BENCHMARK(BM_Ogr2ogrToSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The export is written before any timing starts.
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
