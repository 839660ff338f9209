// The import run of the transfer window: the transfer database it opens,
// the checks that refuse a run before anything is written, and the runs
// themselves with the work folder of an archive.

#include "exchange/core/AndiExchange.h"

#include "andi_xml_fixture.h"
#include "killed_run.h"
#include "exchange_fixture.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

namespace {

// kRegNr10 is characters six to fifteen of kRegNr15, as the last test checks through RegNr10;
// archive names use the fifteen-digit form, the pre-2019 paths the ten-digit one.
const QString kRegNr15 = QStringLiteral("276031234567890");
const QString kRegNr10 = QStringLiteral("1234567890");

// One field from the standard fixture; the run tests expect result.rows 3 from it.
QByteArray standardXml(int year)
{
    return andixml::toXml(andixml::standardExport(year, {andixml::standardField(year, "12", "115", "Am Weg")}));
}

// The export before 2019 where the software leaves it:
// <data>/<R10>/<R10>_work_<year>.xml.
QString placeXml(const xtest::Sandbox &sandbox, int year, const QByteArray &xml)
{
    // arg(kRegNr10) fills both %1, giving antragsdaten/1234567890/1234567890_work_<year>.xml below
    // the sandbox.
    const QString path = sandbox.path(QStringLiteral("antragsdaten/%1/%1_work_%2.xml").arg(kRegNr10).arg(year));
    xtest::writeFile(path, xml);
    return path;
}

// Every file and folder below `folder`, relative to it.
QStringList entriesBelow(const QString &folder)
{
    // Hidden entries are included so dot folders left by a run are seen, and the list is sorted so
    // comparisons do not depend on the order the file system returns; an empty list means the
    // folder holds nothing.
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// The first db() places the transfer database in the data folder with the shipped catalogue's row
// count; a later OpenTransferDatabase keeps the user's kultur rows and empties only t_andi.
TEST(AndiRun, OpeningPlacesTheShippedDatabaseOnceAndEmptiesTheTable)
{
    xtest::Sandbox sandbox;
    ASSERT_FALSE(QFileInfo::exists(sandbox.transferDbPath()));
    sandbox.db();
    ASSERT_TRUE(QFileInfo::exists(sandbox.transferDbPath()));
    EXPECT_EQ(testdb::value(sandbox.transferDbPath(), "SELECT count(*) FROM kultur").toInt(),
              testdb::value(xtest::kShippedTransferDb, "SELECT count(*) FROM kultur").toInt());

    // The data folder's copy is the user's: a second opening keeps it and
    // only empties t_andi, with its counter.
    sandbox.exec("INSERT INTO kultur (KultCode, KultName) VALUES ('999', 'Eigene Kultur');"
                 "INSERT INTO t_andi (SchlagNr) VALUES ('1'), ('2')");
    // Two inserted rows bring the counter to 2; after the reopening it must be back at 0, so the
    // next idAndi starts at 1 again.
    ASSERT_EQ(sandbox.counter(), 2);
    Database again;
    OpenTransferDatabase(again, sandbox.dataFolder());
    EXPECT_EQ(testdb::value(sandbox.transferDbPath(), "SELECT KultName FROM kultur WHERE KultCode = '999'"),
              "Eigene Kultur");
    EXPECT_TRUE(sandbox.rows().empty());
    EXPECT_EQ(sandbox.counter(), 0);
}

TEST(AndiRun, OpeningWithoutAShippedDatabaseIsAnError)
{
    xtest::Sandbox sandbox;
    // Removing the program folder's AndiXml.db3 leaves nothing to copy; opening must throw and
    // must not leave a file in the data folder.
    QFile::remove(sandbox.programFolder() + QStringLiteral("AndiXml.db3"));
    Database db;
    EXPECT_THROW(OpenTransferDatabase(db, sandbox.dataFolder()), ExchangeError);
    EXPECT_FALSE(QFileInfo::exists(sandbox.transferDbPath()));
}

// Each case must be refused with its message number and nothing else. Message 36 is for a
// registration number that does not match the source: its ten-digit part is missing from the path,
// the archive is another applicant's, or the number is too short to have one. Message 39 is for an
// umlaut, '&', '#' or a typographic quote in a path.
TEST(AndiRun, RefusesBeforeUnpackingOrWritingAnything)
{
    struct Case {
        const char *what;
        int year;
        QString regNr;
        QString source;      // below the sandbox
        QString output;      // below the sandbox
        int message;
    } const cases[] = {
        {"source path without the number", 2018, "276039999999999", "antragsdaten/1234567890/1234567890_work_2018.xml",
         "aus", 36},
        {"archive of another applicant", 2020, "276039999999999", "ab/Abgabe_276031234567890.zip", "aus", 36},
        {"number too short", 2020, "27603", "ab/Abgabe_276031234567890.zip", "aus", 36},
        {"umlaut in the output folder", 2020, kRegNr15, "ab/Abgabe_276031234567890.zip", "Ausgabe_ä", 39},
        {"'&' in the output folder", 2021, kRegNr15, "ab/Abgabe_276031234567890.zip", "A&B", 39},
        {"'#' in the XML path", 2017, kRegNr15, "da#ten/1234567890/1234567890_work_2017.xml", "aus", 39},
        {"typographic quote in the output folder", 2017, kRegNr15, "antragsdaten/1234567890/1234567890_work.xml",
         QString::fromUtf8("\u201Caus"), 39},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        xtest::Sandbox sandbox;
        MessageRecorder messages;
        sandbox.db();
        // A row placed beforehand proves a refused run does not empty t_andi.
        sandbox.exec("INSERT INTO t_andi (SchlagNr) VALUES ('vorher')");
        const QString output = sandbox.path(c.output);
        QDir().mkpath(output);

        const AndiRunResult result = RunAndiImport(sandbox.db(), {.year = c.year,
                                                                  .regNr15 = c.regNr,
                                                                  .sourceFile = sandbox.path(c.source),
                                                                  .outputFolder = output,
                                                                  .applicantName = {}});

        EXPECT_FALSE(result.imported);
        EXPECT_EQ(result.message, Msg(c.message));
        EXPECT_EQ(messages.numbers(), QList<int>{c.message});
        EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
        ASSERT_EQ(sandbox.rows().size(), 1u) << "t_andi untouched";
        EXPECT_EQ(entriesBelow(output), QStringList()) << "no work folder";
    }
}

// Two thousand empty elements before one sub-field make 2,001 rows for the field, and
// RunAndiImport throws on that; the earlier row must remain and the output folder must end up
// empty.
TEST(AndiRun, AnExportBeyondTheLimitsLeavesTheTableAsItWasAndNothingBehind)
{
    xtest::Sandbox sandbox;
    MessageRecorder messages;
    sandbox.db();
    sandbox.exec("INSERT INTO t_andi (SchlagNr) VALUES ('vorher')");
    // A few kilobytes: one sub-field behind 2,000 other elements would make
    // 2,001 rows.
    QByteArray xml = "<ns2:hauptantrag xmlns:ns2=\"urn:x\"><schlag_liste><schlag gela_objekt_id=\"1\">"
                     "<teilschlag_liste>";
    xml += QByteArray("<x/>").repeated(2000) + "<teilschlag bezeichnung=\"A\"/></teilschlag_liste></schlag>"
                                              "</schlag_liste></ns2:hauptantrag>";
    const QString source = sandbox.path(QStringLiteral("ab/Abgabe_%1.zip").arg(kRegNr15));
    QDir().mkpath(sandbox.path(QStringLiteral("ab")));
    ASSERT_TRUE(ZipBuilder().file(kRegNr15 + QStringLiteral(".xml"), xml).write(source));
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);

    EXPECT_THROW(RunAndiImport(sandbox.db(), {.year = 2021,
                                              .regNr15 = kRegNr15,
                                              .sourceFile = source,
                                              .outputFolder = output,
                                              .applicantName = {}}),
                 ExchangeError);

    const std::vector<xtest::Row> rows = sandbox.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("SchlagNr").toString(), "vorher");
    EXPECT_EQ(entriesBelow(output), QStringList()) << "the work folder goes";
}

// The run is cut off after 1, 2, … steps until one completes untouched; after every cut a full run
// must still import, and the output folder must then hold only the user's entries, whatever the
// cut-off run left there.
TEST(AndiRun, AKillAtAnyStepLeavesNothingOfTheRunAfterTheNextOne)
{
    const ScopedJournalHome home;
    xtest::Sandbox sandbox;
    MessageRecorder messages;
    const QString output = sandbox.path(QStringLiteral("aus"));
    // The user's own folders of such names stay.
    QDir().mkpath(output + QStringLiteral("/1234567890_eigen"));
    xtest::writeFile(output + QStringLiteral("/.didud-entfernen-Sicherung/brief.odt"), "letter");
    const QString source = sandbox.path(QStringLiteral("ab/Abgabe_%1.zip").arg(kRegNr15));
    QDir().mkpath(sandbox.path(QStringLiteral("ab")));
    // Besides the XML the archive holds a shapefile in a subfolder, so unpacking it creates nested
    // content that has to go again.
    ASSERT_TRUE(ZipBuilder()
                    .file(QStringLiteral("geometrien/teilschlaege.shp"), "shp")
                    .file(kRegNr15 + QStringLiteral(".xml"), standardXml(2021))
                    .write(source));
    const AndiRunInput input{
        .year = 2021, .regNr15 = kRegNr15, .sourceFile = source, .outputFolder = output, .applicantName = {}};
    bool finished = false;
    for (int steps = 1; steps < 100 && !finished; ++steps) {
        const Ended ended = RunKilledAfter(steps, [&] {
            Database db;
            OpenTransferDatabase(db, sandbox.dataFolder());
            RunAndiImport(db, input);
        });
        // Any outcome but Failed is accepted; Finished ends the loop, which must happen before 100
        // steps.
        ASSERT_NE(ended, Ended::Failed) << "step " << steps;
        finished = ended == Ended::Finished;
        // The recovery run uses the sandbox's own connection, not the one opened inside the
        // cut-off body.
        EXPECT_TRUE(RunAndiImport(sandbox.db(), input).imported) << "step " << steps;
        EXPECT_EQ(entriesBelow(output), QStringList({QStringLiteral(".didud-entfernen-Sicherung"),
                                                     QStringLiteral(".didud-entfernen-Sicherung/brief.odt"),
                                                     QStringLiteral("1234567890_eigen")}))
            << "killed after step " << steps;
    }
    EXPECT_TRUE(finished);
}

// 8,192 bytes of 'x' are no database; the error must name the file's native path and tell the user
// to delete it so the shipped database is copied again, and the final lines show that doing so
// works.
TEST(AndiRun, ADamagedTransferDatabaseNamesItsRemedy)
{
    xtest::Sandbox sandbox;
    xtest::writeFile(sandbox.transferDbPath(), QByteArray(8192, 'x'));
    Database db;
    try {
        OpenTransferDatabase(db, sandbox.dataFolder());
        ADD_FAILURE() << "opened";
    } catch (const ExchangeError &error) {
        const QString text = QString::fromStdString(error.what());
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(sandbox.transferDbPath()))) << error.what();
        EXPECT_TRUE(text.contains("diese Datei löschen")) << error.what();
        EXPECT_TRUE(text.contains("kopiert das Programm die mitgelieferte Übergabedatenbank")) << error.what();
        EXPECT_FALSE(text.contains("[Datei]")) << error.what();
    }
    // The remedy works.
    ASSERT_TRUE(QFile::remove(sandbox.transferDbPath()));
    // The same Database object opens without error once the damaged file is gone.
    EXPECT_NO_THROW(OpenTransferDatabase(db, sandbox.dataFolder()));
}

// An XML before 2019 is read in place: three rows, no message, nothing below the output folder,
// and with no applicantName given the result carries the name from the export.
TEST(AndiRun, ImportsTheSourceXmlBefore2019)
{
    xtest::Sandbox sandbox;
    MessageRecorder messages;
    const QString source = placeXml(sandbox, 2017, standardXml(2017));
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);

    const AndiRunResult result = RunAndiImport(
        sandbox.db(), {.year = 2017, .regNr15 = kRegNr15, .sourceFile = source, .outputFolder = output, .applicantName = {}});

    EXPECT_TRUE(result.imported);
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(result.applicantName, "Erika Muster");
    EXPECT_FALSE(result.message);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(sandbox.rows().size(), 3u);
    EXPECT_EQ(entriesBelow(output), QStringList()) << "an XML is read where it lies";
}

// The second run with the same input replaces the first run's rows rather than adding to them:
// still three, and idAndi counts from 1. A given applicantName is returned unchanged.
TEST(AndiRun, EverySecondRunStartsFromAnEmptyTable)
{
    xtest::Sandbox sandbox;
    const QString source = placeXml(sandbox, 2012, standardXml(2012));
    const AndiRunInput input{.year = 2012,
                             .regNr15 = kRegNr15,
                             .sourceFile = source,
                             .outputFolder = sandbox.dataFolder(),
                             .applicantName = QStringLiteral("Hof Muster")};
    RunAndiImport(sandbox.db(), input);
    const AndiRunResult second = RunAndiImport(sandbox.db(), input);

    EXPECT_EQ(second.rows, 3);
    EXPECT_EQ(second.applicantName, "Hof Muster");
    const std::vector<xtest::Row> rows = sandbox.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.front().at("idAndi").toLongLong(), 1) << "the counter starts again";
}

// An export of 2020 placed under a 2018 path ends with message 40; unlike the refusals above, the
// table is emptied, so the earlier row is gone.
TEST(AndiRun, ExportOfAnotherYearEndsWithMessage40AndAnEmptyTable)
{
    xtest::Sandbox sandbox;
    MessageRecorder messages;
    sandbox.db();
    sandbox.exec("INSERT INTO t_andi (SchlagNr) VALUES ('vorher')");
    const QString source = placeXml(sandbox, 2018, standardXml(2020));

    const AndiRunResult result = RunAndiImport(sandbox.db(), {.year = 2018,
                                                              .regNr15 = kRegNr15,
                                                              .sourceFile = source,
                                                              .outputFolder = sandbox.dataFolder(),
                                                              .applicantName = {}});

    EXPECT_FALSE(result.imported);
    EXPECT_EQ(result.message, Msg::ExportWithoutRoot);
    EXPECT_EQ(messages.numbers(), QList<int>{40});
    EXPECT_TRUE(sandbox.rows().empty());
}

// An export with no fields is not imported, raises no message and leaves t_andi empty.
TEST(AndiRun, ExportWithoutFieldsEndsQuietly)
{
    xtest::Sandbox sandbox;
    MessageRecorder messages;
    const QString source = placeXml(sandbox, 2016, andixml::toXml(andixml::standardExport(2016, {})));

    const AndiRunResult result = RunAndiImport(sandbox.db(), {.year = 2016,
                                                              .regNr15 = kRegNr15,
                                                              .sourceFile = source,
                                                              .outputFolder = sandbox.dataFolder(),
                                                              .applicantName = {}});

    EXPECT_FALSE(result.imported);
    EXPECT_FALSE(result.message);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(sandbox.rows().empty());
}

// Characters six to fifteen of 276031234567890 are 1234567890; a number shorter than that gives an
// empty string, the case the refusal tests use for message 36.
TEST(AndiRun, RegistrationNumberPartIsCharactersSixToFifteen)
{
    EXPECT_EQ(RegNr10(kRegNr15), kRegNr10);
    EXPECT_EQ(RegNr10(QStringLiteral("27603")), QString());
}

} // namespace
