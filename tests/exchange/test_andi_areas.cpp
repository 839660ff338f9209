// The runs that read shapefiles: the areas added to the rows by year, where
// the geometries lie, and the work folder of an archive.

#include "exchange/core/AndiExchange.h"

#include "andi_xml_fixture.h"
#include "exchange_fixture.h"
#include "shape_files.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

namespace {

using xtest::Row;
using xtest::text;

const QString kRegNr15 = QStringLiteral("276031234567890");
const QString kRegNr10 = QStringLiteral("1234567890");
const QVariant null;

// Field 12 (declared 2.5 ha, 1.2 ha the year before) with sub-field A (id 7,
// 2.0 ha), another element, sub-field B (id 8, 0.3 ha): rows 0, 1, 2; or,
// without its sub-fields, the field alone in one row.
QByteArray exportXml(int year, bool withSubFields = true)
{
    andixml::Field field = andixml::standardField(year, "12", "115", "Am Weg");
    for (auto &[name, value] : field.attributes)
        if (name == "schlag_groesse_vorjahr")
            value = "1.2";
    if (!withSubFields)
        field.subFields.reset();
    return andixml::toXml(andixml::standardExport(year, {field}));
}

// The shapefiles of the export in `folder`: fields keyed in column 3, field
// 12 measuring 12345.67 m² in record 1; sub-fields keyed in column 1 up to
// 2018 and in column 0 from 2019: 8 (3000 m²), 7 (9999.99 m²) and one
// without a key (500 m²).
void writeShapes(const QString &folder, int year, const QString &fieldName = QStringLiteral("gfn_schlaege"),
                 const QString &subFieldName = QStringLiteral("teilschlaege"))
{
    QDir().mkpath(folder);
    ASSERT_TRUE(WriteShapes(folder + "/" + fieldName + ".shp",
                            {{{Rectangle(0, 0, 50, 100)}}, {{Rectangle(0, 0, 123.4567, 100)}}}));
    ASSERT_TRUE(WriteTable(folder + "/" + fieldName + ".dbf",
                           {{"ID", FTInteger, 10}, {"FLIK", FTString, 16}, {"NAME", FTString, 20},
                            {"SCHLAGNR", FTInteger, 10}},
                           {{"1", "DETNHB", "Anderer", "99"}, {"2", "DETNHB", "Am Weg", "12"}}));
    ASSERT_TRUE(WriteShapes(folder + "/" + subFieldName + ".shp",
                            {{{Rectangle(0, 0, 60, 50)}}, {{Rectangle(0, 0, 99.9999, 100)}}, {{Rectangle(0, 0, 25, 20)}}}));
    if (year <= 2018)
        ASSERT_TRUE(WriteTable(folder + "/" + subFieldName + ".dbf",
                               {{"SCHLAGNR", FTInteger, 10}, {"TS_ID", FTInteger, 10}},
                               {{"12", "8"}, {"12", "7"}, {"12", ""}}));
    else
        ASSERT_TRUE(WriteTable(folder + "/" + subFieldName + ".dbf", {{"TS_ID", FTInteger, 10}},
                               {{"8"}, {"7"}, {""}}));
}

QStringList entriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// The archive of a year from 2019: the XML at its root, the files of
// `geometries` (when given) below `geometryFolder`.
QString writeArchive(const xtest::Sandbox &sandbox, int year, const QString &geometries,
                     const QString &geometryFolder = QStringLiteral("geometrien"))
{
    ZipBuilder zip;
    zip.file(kRegNr15 + QStringLiteral(".xml"), exportXml(year));
    if (!geometries.isEmpty())
        for (const QString &name : QDir(geometries).entryList(QDir::Files)) {
            QFile file(QDir(geometries).filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            zip.file(geometryFolder + "/" + name, file.readAll());
        }
    const QString path = sandbox.path(QStringLiteral("abgabe/Abgabe_%1.zip").arg(kRegNr15));
    QDir().mkpath(sandbox.path(QStringLiteral("abgabe")));
    EXPECT_TRUE(zip.write(path));
    return path;
}

TEST(AndiAreas, AddsTheAreasOfTheYearsShapefilesToTheRows)
{
    struct Case {
        int year;
        const char *fieldFile;
        const char *subFieldFile;
        // Per row: SchlagGrGrafik, SchlagGrDiff, TSchlagGrGrafik.
        QVariant field[3];
        QVariant difference[3];
        QVariant subField[3];
    } const cases[] = {
        // Field area only in the row named "A", against its previous-year
        // size; a row without a sub-field id takes the record without a key.
        {2017, "gfn_schlaege", "teilschlaege", {1.2345, null, null}, {0.0345, 0.0, 0.3}, {0.9999, 0.05, 0.3}},
        {2016, "GFN_Schlaege", "TeilSchlaege", {1.2345, null, null}, {0.0345, 0.0, 0.3}, {0.9999, 0.05, 0.3}},
        // No shapefile is read before 2016; the difference is then the
        // declared size's, 2.5 against 1.2.
        {2015, "gfn_schlaege", "teilschlaege", {null, null, null}, {1.3, 0.0, 0.3}, {null, null, null}},
        // From 2019 no field area, even with the fields' shapefile there.
        {2021, "gfn_schlaege", "teilschlaege", {null, null, null}, {1.3, 0.0, 0.3}, {0.9999, 0.05, 0.3}},
        {2024, "gfn_schlaege", "TEILSCHLAEGE", {null, null, null}, {1.3, 0.0, 0.3}, {0.9999, 0.05, 0.3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.year);
        xtest::Sandbox sandbox;
        MessageRecorder messages;
        QString source;
        if (c.year < 2019) {
            const QString applicant = sandbox.path(QStringLiteral("antragsdaten/") + kRegNr10);
            source = applicant + QStringLiteral("/%1_work_%2.xml").arg(kRegNr10).arg(c.year);
            xtest::writeFile(source, exportXml(c.year));
            writeShapes(applicant + QStringLiteral("/antragsabgabe"), c.year, c.fieldFile, c.subFieldFile);
        } else {
            const QString geometries = sandbox.path(QStringLiteral("geometrien"));
            writeShapes(geometries, c.year, c.fieldFile, c.subFieldFile);
            source = writeArchive(sandbox, c.year, geometries);
        }

        const AndiRunResult result = RunAndiImport(sandbox.db(), {.year = c.year,
                                                                  .regNr15 = kRegNr15,
                                                                  .sourceFile = source,
                                                                  .outputFolder = sandbox.dataFolder(),
                                                                  .applicantName = {}});

        EXPECT_EQ(result.rows, 3);
        EXPECT_TRUE(messages.isEmpty());
        const std::vector<Row> rows = sandbox.rows();
        ASSERT_EQ(rows.size(), 3u);
        for (size_t r = 0; r < 3; ++r)
            EXPECT_EQ(xtest::differences(rows[r], {{"SchlagGrGrafik", c.field[r]},
                                                   {"SchlagGrDiff", c.difference[r]},
                                                   {"TSchlagGrGrafik", c.subField[r]}}),
                      "")
                << "row " << r;
    }
}

TEST(AndiAreas, FieldWithoutSubFieldsGetsItsFieldAreaInItsOnlyRow)
{
    for (const int year : {2016, 2018}) {
        SCOPED_TRACE(year);
        xtest::Sandbox sandbox;
        MessageRecorder messages;
        const QString applicant = sandbox.path(QStringLiteral("antragsdaten/") + kRegNr10);
        const QString source = applicant + QStringLiteral("/%1_work_%2.xml").arg(kRegNr10).arg(year);
        xtest::writeFile(source, exportXml(year, false));
        writeShapes(applicant + QStringLiteral("/antragsabgabe"), year);

        RunAndiImport(sandbox.db(), {.year = year,
                                     .regNr15 = kRegNr15,
                                     .sourceFile = source,
                                     .outputFolder = sandbox.dataFolder(),
                                     .applicantName = {}});

        const std::vector<Row> rows = sandbox.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(xtest::differences(rows[0], {{"TSchlagName", null},
                                               {"SchlagGr", 2.5},
                                               {"SchlagGrGrafik", 1.2345},
                                               {"SchlagGrDiff", 0.0345}}),
                  "");
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST(AndiAreas, ArchiveIsReadFromItsOwnWorkFolderWhichGoesAfterwards)
{
    // An output folder holding a folder of the work folder's name already:
    // the run takes another name, and what was there stays untouched.
    xtest::Sandbox sandbox;
    const QString output = sandbox.path(QStringLiteral("aus"));
    xtest::writeFile(output + QStringLiteral("/") + kRegNr10 + QStringLiteral("/eigene.txt"), "bleibt");
    const QString geometries = sandbox.path(QStringLiteral("geometrien"));
    writeShapes(geometries, 2022);
    const QString source = writeArchive(sandbox, 2022, geometries, QStringLiteral("Geometrien"));

    const AndiRunResult result = RunAndiImport(
        sandbox.db(), {.year = 2022, .regNr15 = kRegNr15, .sourceFile = source, .outputFolder = output, .applicantName = {}});

    EXPECT_TRUE(result.imported);
    EXPECT_EQ(result.applicantName, "Erika Muster");
    const std::vector<Row> rows = sandbox.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(xtest::differences(rows[0], {{"TSchlagGrGrafik", 0.9999}}), "");
    EXPECT_EQ(entriesBelow(output), QStringList({kRegNr10, kRegNr10 + QStringLiteral("/eigene.txt")}));
}

TEST(AndiAreas, WorkFolderGoesAlsoWhenTheArchiveHoldsNoExport)
{
    xtest::Sandbox sandbox;
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);
    const QString source = sandbox.path(QStringLiteral("abgabe/Abgabe_%1.zip").arg(kRegNr15));
    QDir().mkpath(sandbox.path(QStringLiteral("abgabe")));
    ASSERT_TRUE(ZipBuilder().file(QStringLiteral("anderes.xml"), "<x/>").write(source));

    EXPECT_THROW(RunAndiImport(sandbox.db(), {.year = 2020,
                                              .regNr15 = kRegNr15,
                                              .sourceFile = source,
                                              .outputFolder = output,
                                              .applicantName = {}}),
                 ExchangeError);
    EXPECT_EQ(entriesBelow(output), QStringList());
}

} // namespace
