// didud-transfer, the command-line run of the import, as a user starts it:
// an export of each year group where the software leaves it, the transfer
// database given by path; what it prints and returns, what t_andi holds.

#include "core/services/IniFile.h"
#include "core/data/Database.h"
#include "core/services/Messages.h"

#include "andi_xml_fixture.h"
#include "db_fixture.h"
#include "other_program.h"
#include "write_failure.h"
#include "exchange_fixture.h"
#include "xlsx_reader.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QProcess>
#include <QThread>
#include <QDate>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// --regnr takes the 15-digit number, which also names the submission archive and the XML inside
// it. The 10-digit one names the older XML's folder and file. The lists the program writes carry
// the 10-digit number although only the 15-digit one is passed.
const QString kRegNr15 = QStringLiteral("276031234567890");
const QString kRegNr10 = QStringLiteral("1234567890");

// exitCode stays -1 and errors stays empty when a run times out or does not end normally; no real
// exit code matches -1.
struct Outcome {
    int exitCode = -1;
    QString errors;
};

// The runs' log goes here, not into the home folder of whoever runs the tests.
QString logFolder()
{
    // Made once and kept until the test program ends, so every run of every test logs into the
    // same folder.
    static const QTemporaryDir folder;
    return folder.path();
}

// What the runs have noted in their log so far.
QString loggedNotes()
{
    // Reads didud/didud.log below the XDG_STATE_HOME that runTransfer sets. The text is empty
    // while the log does not exist.
    QFile log(logFolder() + QStringLiteral("/didud/didud.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Starts the transfer program with the given arguments and environment and waits up to two
// minutes. Stdout is read only when out is given; stderr comes back as the errors.
Outcome runTransfer(const QStringList &arguments, rlim_t fileSizeLimit = RLIM_INFINITY,
                    QString *out = nullptr,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    QProcessEnvironment withLog = environment;
    // A caller's own XDG_STATE_HOME is kept; otherwise the log goes to the shared folder.
    if (!withLog.contains(QStringLiteral("XDG_STATE_HOME")))
        withLog.insert(QStringLiteral("XDG_STATE_HOME"), logFolder());
    process.setProcessEnvironment(withLog);
    if (fileSizeLimit != RLIM_INFINITY) {
        // The modifier runs in the child between fork and exec. So only the program and whatever
        // it starts are limited, not the test. The soft and hard limits are both set to the same
        // value.
        process.setChildProcessModifier([fileSizeLimit] {
            rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    process.start(QStringLiteral(DIDUD_TRANSFER_PROGRAM), arguments);
    // A timeout or a crash returns the default Outcome, with exit code -1.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    if (out)
        *out = QString::fromLocal8Bit(process.readAllStandardOutput());
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// The export of `year` as the software leaves it: up to 2018 the XML in the
// applicant's folder, from 2019 the submission archive.
QString placeExport(const xtest::Sandbox &sandbox, int year, const QByteArray &xml)
{
    // Before 2019 the XML goes into the folder antragsdaten/<regnr10> as
    // <regnr10>_work_<year>.xml. From 2019 on, a ZIP named after the 15-digit number holds
    // <regnr15>.xml.
    if (year < 2019) {
        const QString path = sandbox.path(QStringLiteral("antragsdaten/%1/%1_work_%2.xml").arg(kRegNr10).arg(year));
        xtest::writeFile(path, xml);
        return path;
    }
    const QString path = sandbox.path(QStringLiteral("abgabe/Abgabe_%1.zip").arg(kRegNr15));
    QDir().mkpath(sandbox.path(QStringLiteral("abgabe")));
    EXPECT_TRUE(ZipBuilder().file(kRegNr15 + QStringLiteral(".xml"), xml).write(path));
    return path;
}

TEST(TransferCommand, ImportsTheExportOfEveryYearGroup)
{
    // Years on both sides of 2019, so both the XML placement and the ZIP placement run.
    for (const int year : {2010, 2013, 2015, 2018, 2019, 2022, 2026}) {
        SCOPED_TRACE(year);
        xtest::Sandbox sandbox;
        sandbox.db(); // places the transfer database
        const QString source = placeExport(
            sandbox, year, andixml::toXml(andixml::standardExport(year, {andixml::standardField(year, "12", "115", "Am Weg")})));
        const QString output = sandbox.path(QStringLiteral("aus"));
        QDir().mkpath(output);

        const Outcome outcome = runTransfer({"--year", QString::number(year), "--regnr", kRegNr15, "--source", source,
                                             "--output", output, "--transfer-db", sandbox.transferDbPath()});

        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        EXPECT_EQ(outcome.errors, QString());
        const std::vector<xtest::Row> rows = sandbox.rows();
        // The one standard field gives three rows. The first carries the crop's name and the third
        // the sub-field name B.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].at("Kult").toString(), "Winterweichweizen");
        EXPECT_EQ(rows[2].at("TSchlagName").toString(), "B");
        EXPECT_TRUE(QDir(output).isEmpty()) << "no work folder left";
    }
}

TEST(TransferCommand, PrintsANumberedMessageAndFails)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    // An export of the 2020 layout, placed where a 2017 export belongs.
    const QString source = placeExport(sandbox, 2017, andixml::toXml(andixml::standardExport(2020, {})));
    // The texts come from the Message.ini beside the program.
    struct Case {
        const char *regNr;
        Msg message;
    } const cases[] = {{"276039999999999", Msg::PathLacksRegistration}, {"276031234567890", Msg::ExportWithoutRoot}};
    for (const Case &c : cases) {
        const Outcome outcome = runTransfer({"--year", "2017", "--regnr", c.regNr, "--source", source, "--output",
                                             sandbox.dataFolder(), "--transfer-db", sandbox.transferDbPath()});
        const QString text = IniValue(QStringLiteral(DIDUD_BIN_DIR "/Message.ini"), false, QStringLiteral("Message"),
                                      QString::number(int(c.message)));
        // Exit code 2 means the run ended with a numbered message. stderr is exactly one line: the
        // number, a blank and the text from Message.ini.
        EXPECT_EQ(outcome.exitCode, 2) << c.regNr;
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(outcome.errors, QString::number(int(c.message)) + QLatin1Char(' ') + text + QLatin1Char('\n'));
    }
}

TEST(TransferCommand, OtherErrorsPrintTheirTextAndFail)
{
    xtest::Sandbox sandbox;
    // A missing transfer database gives exit code 1, and the error names the file.
    const Outcome missingDb = runTransfer({"--year", "2017", "--regnr", kRegNr15, "--source",
                                           sandbox.path(QStringLiteral("1234567890.xml")), "--output",
                                           sandbox.dataFolder(), "--transfer-db", sandbox.path("fehlt.db3")});
    EXPECT_EQ(missingDb.exitCode, 1);
    EXPECT_TRUE(missingDb.errors.contains("fehlt.db3")) << missingDb.errors.toStdString();

    // With only --year given, the error names the missing --regnr.
    const Outcome missingOption = runTransfer({"--year", "2017"});
    EXPECT_EQ(missingOption.exitCode, 1);
    EXPECT_TRUE(missingOption.errors.contains("--regnr")) << missingOption.errors.toStdString();
}

QString messageLine(Msg number)
{
    return QString::number(int(number)) + QLatin1Char(' ')
        + IniValue(QStringLiteral(DIDUD_BIN_DIR "/Message.ini"), false, QStringLiteral("Message"),
                   QString::number(int(number)))
        + QLatin1Char('\n');
}

TEST(TransferCommand, TurnsAnExportIntoTheListsAndIntoTheFieldsOfACropYear)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    const QString source = placeExport(
        sandbox, 2021,
        andixml::toXml(andixml::standardExport(2021, {andixml::standardField(2021, "12", "115", "Am Weg"),
                                                      andixml::standardField(2021, "13", "451", "Wiese")})));
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);
    const QStringList run{"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output,
                          "--transfer-db", sandbox.transferDbPath()};
    // The pdf files are expected only where soffice is found on PATH.
    const bool office = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();

    // "Umwandeln" as workbooks with every list, and pdf where the office is.
    Outcome lists = runTransfer(run + QStringList{"--convert", "xlsx", "--lists", "transfer,plan,grazing,riparian",
                                                  "--pdf"});
    ASSERT_EQ(lists.exitCode, 0) << lists.errors.toStdString();
    EXPECT_EQ(lists.errors, messageLine(Msg::ConversionDone));
    // --lists takes a comma-separated choice. Four lists give four workbooks named after the
    // 10-digit number, and a pdf is added only for the first two.
    QStringList expected{"1234567890_2021.xlsx", "1234567890_2021_PLAN2022.xlsx", "1234567890_GRS_2021.xlsx",
                         "1234567890_Weide_2021.xlsx"};
    if (office)
        expected << "1234567890_2021.pdf" << "1234567890_2021_PLAN2022.pdf";
    expected.sort();
    // Sorted to match the folder's listing by name.
    EXPECT_EQ(QDir(output).entryList(QDir::Files, QDir::Name), expected);
    const XlsxBook plan = ReadXlsx(QDir(output).filePath(QStringLiteral("1234567890_2021_PLAN2022.xlsx")));
    ASSERT_TRUE(plan.ok) << plan.error.toStdString();
    // Two fields of three rows each, then the five empty rows.
    EXPECT_EQ(plan.sheets.value(0).cellText(QStringLiteral("C4")), QStringLiteral("Am Weg"));
    EXPECT_EQ(plan.sheets.value(0).cellText(QStringLiteral("C9")), QStringLiteral("Wiese"));
    // The fields' rows end at row 9, and rows 10 to 14 are the five empty rows. So column L has a
    // cell in row 14 and none in row 15.
    EXPECT_TRUE(plan.sheets.value(0).cellText(QStringLiteral("C10")).isEmpty());
    EXPECT_TRUE(plan.sheets.value(0).cells.contains(QStringLiteral("L14")));
    EXPECT_FALSE(plan.sheets.value(0).cells.contains(QStringLiteral("L15")));

    // As text: the transfer table alone.
    const Outcome text = runTransfer(run + QStringList{"--convert", "csv"});
    ASSERT_EQ(text.exitCode, 0) << text.errors.toStdString();
    QFile csv(QDir(output).filePath(QStringLiteral("1234567890_2021.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // One header line plus two fields of three rows each gives 7 lines, each ended by CRLF.
    EXPECT_EQ(csv.readAll().count("\r\n"), 1 + 6);

    // "Import": one new field per field of the export, for farm 4 in 2022.
    dbtest::TempDatabases databases;
    // A fields database with the schema and only farm 4.
    const QString fieldsPath = databases.withSchema("INSERT INTO betrieb (idBetrieb, Nachname) VALUES (4, 'Hof Vier');");
    const Outcome import = runTransfer(run + QStringList{"--import", "--db", fieldsPath, "--farm", "4", "--crop-year",
                                                         "2022"});
    ASSERT_EQ(import.exitCode, 0) << import.errors.toStdString();
    // The import prints its own message before the conversion's.
    EXPECT_EQ(import.errors, messageLine(Msg::DataImported) + messageLine(Msg::ConversionDone));
    // The crop year is stored as text, and the main crop as its number followed by its name.
    EXPECT_EQ(testdb::query(fieldsPath, QStringLiteral("SELECT idBetrieb, Jahr, SchlagNr, SchlagName, HauptfrNr "
                                                       "FROM schlag ORDER BY SchlagNr")),
              (QList<QVariantList>{{qint64(4), QStringLiteral("2022"), qint64(12), QStringLiteral("Am Weg"),
                                    QStringLiteral("115 Winterweichweizen")},
                                   {qint64(4), QStringLiteral("2022"), qint64(13), QStringLiteral("Wiese"),
                                    QStringLiteral("451 Wiesen")}}));

    // Choices the window cannot make either are refused before anything runs.
    for (const QStringList &wrong : {QStringList{"--convert", "pdf"}, QStringList{"--convert", "xlsx", "--lists", "grazing"},
                                     QStringList{"--import", "--db", fieldsPath}}) {
        // Each choice is refused with exit 1: a pdf conversion, xlsx with only the grazing list,
        // and an import without farm and crop year.
        const Outcome refused = runTransfer(run + wrong);
        EXPECT_EQ(refused.exitCode, 1) << wrong.join(' ').toStdString();
    }
}

TEST(TransferCommand, RefusesEveryArgumentTheWindowRefusesBeforeWritingAnything)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    sandbox.exec("INSERT INTO t_andi (SchlagNr) VALUES ('alt')");
    const QString source = placeExport(
        sandbox, 2021, andixml::toXml(andixml::standardExport(2021, {andixml::standardField(2021, "12", "115", "Am Weg")})));
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);
    dbtest::TempDatabases databases;
    const QString fieldsPath = databases.withSchema("INSERT INTO betrieb (idBetrieb, Nachname) VALUES (4, 'Hof Vier');");
    // Last year, taken from today's date, so the valid crop year moves with the calendar.
    const QString cropYear = QString::number(QDate::currentDate().year() - 1);
    // Builds the full, valid import command and replaces the value after the given option.
    // with(--year, 2021) gives the valid command unchanged, and some cases append to it.
    const auto with = [&](const QString &option, const QString &value) {
        QStringList arguments{"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output,
                              "--transfer-db", sandbox.transferDbPath(), "--import", "--db", fieldsPath,
                              "--farm", "4", "--crop-year", cropYear};
        const qsizetype at = arguments.indexOf(option);
        if (at >= 0)
            arguments[at + 1] = value;
        return arguments;
    };
    // The cases cover: registration numbers of 14 or 16 digits or with a letter; years out of
    // range or not four plain digits; an option given twice; a farm the database lacks or a
    // negative one; crop years out of range; paths that do not exist; an unknown option or a stray
    // word; --lists without --convert; --pdf with csv; --farm without --import; and an option
    // without its value.
    struct Case {
        QStringList arguments;
        const char *names; // what the message must name
    } const cases[] = {
        {with("--regnr", "27603123456789"), "--regnr"},
        {with("--regnr", "2760312345678901"), "--regnr"},
        {with("--regnr", "27603123456789a"), "--regnr"},
        {with("--year", "2008"), "--year"},
        {with("--year", "99999"), "--year"},
        {with("--year", "zwei"), "--year"},
        // Only the year as the spinner shows it: four digits, nothing around.
        {with("--year", " 2021"), "--year"},
        {with("--year", "02021"), "--year"},
        {with("--farm", " 4"), "--farm"},
        // Given twice, one value would silently win.
        {with("--year", "2021") << "--year" << "2022", "--year"},
        {with("--year", "2021") << "--regnr" << kRegNr15, "--regnr"},
        {with("--farm", "999"), "--farm"},
        {with("--farm", "-4"), "--farm"},
        {with("--crop-year", "-5"), "--crop-year"},
        {with("--crop-year", "1800"), "--crop-year"},
        {with("--crop-year", "99999"), "--crop-year"},
        {with("--source", sandbox.path("fehlt.zip")), "--source"},
        {with("--output", sandbox.path("fehlt")), "--output"},
        {with("--db", sandbox.path("fehlt.db3")), "--db"},
        {with("--year", "2021") << "--gruss", "--gruss"},
        {with("--year", "2021") << "übrig", "übrig"},
        {with("--year", "2021") << "--lists" << "plan", "--lists"},
        {QStringList{"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output, "--transfer-db",
                     sandbox.transferDbPath(), "--convert", "csv", "--pdf"},
         "--pdf"},
        {QStringList{"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output, "--transfer-db",
                     sandbox.transferDbPath(), "--farm", "4"},
         "--farm"},
        {QStringList{"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output, "--transfer-db"},
         "Wert"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = runTransfer(c.arguments);
        // Each refusal is exit 1 with a single line that names the wrong argument and points to
        // the help.
        EXPECT_EQ(outcome.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(outcome.errors.contains(QString::fromUtf8(c.names))) << outcome.errors.toStdString();
        EXPECT_TRUE(outcome.errors.contains("didud-transfer --help")) << outcome.errors.toStdString();
        EXPECT_EQ(outcome.errors.count('\n'), 1) << outcome.errors.toStdString();
    }
    // Nothing was written anywhere.
    const std::vector<xtest::Row> rows = sandbox.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("SchlagNr").toString(), "alt");
    EXPECT_TRUE(QDir(output).isEmpty());
    EXPECT_EQ(testdb::value(fieldsPath, "SELECT count(*) FROM schlag").toInt(), 0);

    // The same command with every argument right goes through.
    const Outcome right = runTransfer(with("--year", "2021"));
    EXPECT_EQ(right.exitCode, 0) << right.errors.toStdString();
    EXPECT_EQ(testdb::value(fieldsPath, "SELECT count(*) FROM schlag").toInt(), 1);
}

TEST(TransferCommand, HelpSaysWhatIsNeededAndWhatTheExitCodesMean)
{
    QString usage;
    // RLIM_INFINITY is passed only to reach the out parameter. The usage goes to stdout and
    // nothing goes to stderr.
    const Outcome help = runTransfer({"--help"}, RLIM_INFINITY, &usage);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.errors, QString());
    for (const char *part : {"Aufruf: didud-transfer", "Immer nötig:", "--year JAHR", "--crop-year JAHR",
                             "Rückgabewerte:", "  0  erledigt", "  1  Aufruf fehlerhaft", "  2  der Lauf endete",
                             "  3  erledigt, aber gesperrte Dateien"})
        EXPECT_TRUE(usage.contains(QString::fromUtf8(part))) << part;
}

TEST(TransferCommand, HelpSaysThatFailedListsLeaveTheTransferTableReplaced)
{
    QString usage;
    ASSERT_EQ(runTransfer({"--help"}, RLIM_INFINITY, &usage).exitCode, 0);
    // The text between the lines for exit codes 1 and 2 describes exit code 1. simplified joins
    // its wrapped lines, so the sentence can be found whole.
    const QString exitOne = usage.section(QStringLiteral("\n  1  "), 1).section(QStringLiteral("\n  2  "), 0, 0);
    EXPECT_TRUE(exitOne.simplified().contains(QStringLiteral("ist die Übergabetabelle schon neu gefüllt")))
        << exitOne.toStdString();

    // As it says: the lists fail (their library is broken), exit 1, and
    // t_andi holds the new export.
    xtest::Sandbox sandbox;
    sandbox.db();
    sandbox.exec("INSERT INTO t_andi (SchlagNr) VALUES ('alt')");
    const QString source = placeExport(
        sandbox, 2018, andixml::toXml(andixml::standardExport(2018, {andixml::standardField(2018, "12", "115", "Am Weg")})));
    const QString libraries = sandbox.path(QStringLiteral("lib"));
    QDir().mkpath(libraries);
    // A text file under the library's name, found first through LD_LIBRARY_PATH, makes loading the
    // workbook writer fail.
    xtest::writeFile(libraries + QStringLiteral("/" DIDUD_XLSXWRITER_SONAME), "keine Programmbibliothek");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    const Outcome failed = runTransfer({"--year", "2018", "--regnr", kRegNr15, "--source", source, "--output",
                                        sandbox.dataFolder(), "--transfer-db", sandbox.transferDbPath(), "--convert",
                                        "xlsx"},
                                       RLIM_INFINITY, nullptr, environment);
    // The lists fail with exit 1, yet t_andi already holds the export's three rows in place of the
    // old row.
    EXPECT_EQ(failed.exitCode, 1) << failed.errors.toStdString();
    const std::vector<xtest::Row> rows = sandbox.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("SchlagNr").toString(), "12");
}

TEST(TransferCommand, ImportNamesTheDatabaseThatAnotherProgramHasLocked)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    const QString source = placeExport(
        sandbox, 2021, andixml::toXml(andixml::standardExport(2021, {andixml::standardField(2021, "12", "115", "Am Weg")})));
    dbtest::TempDatabases databases;
    const QString fieldsPath = databases.withSchema("INSERT INTO betrieb (idBetrieb, Nachname) VALUES (4, 'Hof Vier');");
    const QString cropYear = QString::number(QDate::currentDate().year() - 1);
    // BEGIN IMMEDIATE takes SQLite's write lock, which still lets the run read. BEGIN EXCLUSIVE
    // keeps readers out as well.
    const struct {
        QString locked;
        QString other;
        const char *role;
        const char *how;
    } cases[] = {
        {sandbox.transferDbPath(), fieldsPath, "Übergabedatenbank (--transfer-db)", "BEGIN IMMEDIATE"},
        {fieldsPath, sandbox.transferDbPath(), "Schlagkartei-Datenbank (--db)", "BEGIN IMMEDIATE"},
        // Held so that it cannot even be read.
        {fieldsPath, sandbox.transferDbPath(), "Schlagkartei-Datenbank (--db)", "BEGIN EXCLUSIVE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        // OtherProgram holds the lock while the run goes. It is released before the checks, so the
        // next case starts with both databases free.
        OtherProgram other(c.locked);
        other.lock(c.how);
        const Outcome outcome = runTransfer({"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output",
                                             sandbox.dataFolder(), "--transfer-db", sandbox.transferDbPath(),
                                             "--import", "--db", fieldsPath, "--farm", "4", "--crop-year", cropYear});
        other.release();

        EXPECT_EQ(outcome.exitCode, 1) << outcome.errors.toStdString();
        // The role and the path, in the German quotation marks „ and “.
        const QString named = QStringLiteral("%1 \u201E%2\u201C").arg(QString::fromUtf8(c.role), c.locked);
        EXPECT_TRUE(outcome.errors.contains(named)) << outcome.errors.toStdString();
        EXPECT_TRUE(outcome.errors.contains(QStringLiteral("gesperrt"))) << outcome.errors.toStdString();
        EXPECT_TRUE(outcome.errors.contains(QStringLiteral("beenden"))) << outcome.errors.toStdString();
        // Only the locked database is named, not the other one.
        EXPECT_FALSE(outcome.errors.contains(c.other)) << outcome.errors.toStdString();
        EXPECT_EQ(testdb::value(fieldsPath, "SELECT count(*) FROM schlag").toInt(), 0);
        // German alone, each thing said once; SQLite's own text in the log.
        EXPECT_FALSE(outcome.errors.contains(QStringLiteral("didud.database"))) << outcome.errors.toStdString();
        EXPECT_FALSE(outcome.errors.contains(QStringLiteral("SQLite"))) << outcome.errors.toStdString();
        EXPECT_LE(outcome.errors.count(QStringLiteral("kann nicht gelesen werden")), 1) << outcome.errors.toStdString();
        // The technical text is in the log instead, where didud.database is named.
        EXPECT_TRUE(loggedNotes().contains(QStringLiteral("didud.database"))) << loggedNotes().toStdString();
    }
}

// The peak memory of one run of the program (kilobytes); -1 when it did
// not end by itself.
long peakKilobytes(const QStringList &arguments)
{
    // The measuring program runs the transfer program with its arguments and prints the peak in
    // kilobytes. Exit code 125 is treated like a run that did not end by itself.
    QProcess process;
    process.start(QStringLiteral(DIDUD_PEAK_MEMORY_PROGRAM), QStringList{QStringLiteral(DIDUD_TRANSFER_PROGRAM)} + arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() == 125)
        return -1;
    // Output that is not a number reads as 0, which the callers' checks for a positive peak
    // reject.
    return process.readAllStandardOutput().trimmed().toLong();
}

TEST(TransferCommand, AnExportNearTheSizeLimitIsHeldInMemoryOnce)
{
    // 60 MiB of XML that the reader passes over (a comment) around one
    // field: what the run holds beyond a small export's run is the file,
    // and once only.
    xtest::Sandbox sandbox;
    sandbox.db();
    const QByteArray small =
        andixml::toXml(andixml::standardExport(2018, {andixml::standardField(2018, "12", "115", "Am Weg")}));
    const qsizetype bulk = qsizetype(60) << 20;
    const QString source = placeExport(sandbox, 2018, small);
    const QStringList run{"--year", "2018", "--regnr", kRegNr15, "--source", source, "--output", sandbox.dataFolder(),
                          "--transfer-db", sandbox.transferDbPath()};
    // The small export's run is the baseline.
    const long base = peakKilobytes(run);
    ASSERT_GT(base, 0);
    const qsizetype root = small.indexOf("<import");
    ASSERT_GT(root, 0);
    // The comment goes just before the root element, so the file stays well-formed and only grows
    // by 60 MiB.
    QByteArray large = small.left(root) + "<!--" + QByteArray(bulk, 'x') + "-->" + small.mid(root);
    xtest::writeFile(source, large);
    // The test's own copy is no longer needed once it is written.
    large = {};

    const long peak = peakKilobytes(run);

    ASSERT_GT(peak, 0);
    EXPECT_EQ(sandbox.rows().size(), 3u) << "the export was not read";
    // The peak over the baseline, converted to bytes, must stay below 1.5 × 60 MiB = 90 MiB.
    // Holding the file twice would take about 120 MiB.
    EXPECT_LT(double(peak - base) * 1024, 1.5 * double(bulk))
        << "held " << (peak - base) / 1024 << " MB more than a small export's run";
}

TEST(TransferCommand, ALockedListEndsWithItsOwnCodeAndNamesTheFile)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    const QString source = placeExport(
        sandbox, 2021, andixml::toXml(andixml::standardExport(2021, {andixml::standardField(2021, "12", "115", "Am Weg")})));
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);
    // An old workbook, with an office lock file of the form .~lock.<name># beside it that marks it
    // as open elsewhere.
    const QString transfer = QDir(output).filePath(QStringLiteral("1234567890_2021.xlsx"));
    xtest::writeFile(transfer, "alt");
    xtest::writeFile(QDir(output).filePath(QStringLiteral(".~lock.1234567890_2021.xlsx#")), "");

    const Outcome outcome = runTransfer({"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output",
                                         output, "--transfer-db", sandbox.transferDbPath(), "--convert", "xlsx",
                                         "--lists", "transfer,plan"});

    // Exit code 3 means done, but a locked file was not written. stderr names the file when it is
    // found locked, then gives the conversion message, then a closing line for each file not
    // written.
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(outcome.errors, QStringLiteral("Datei %1 gesperrt!\n").arg(transfer) + messageLine(Msg::ConversionDone)
                                  + QStringLiteral("nicht geschrieben (gesperrt): %1\n").arg(transfer));
    // The plan list is not locked and is still written.
    EXPECT_TRUE(QFileInfo::exists(QDir(output).filePath(QStringLiteral("1234567890_2021_PLAN2022.xlsx"))));
}

TEST(TransferCommand, AFileSizeLimitIsAFullDiskWithAMessageAndTheOldFilesKept)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    sandbox.exec("INSERT INTO t_andi (SchlagNr) VALUES ('alt')");
    // An export larger than the limit: unpacking it fails halfway.
    andixml::Field field = andixml::standardField(2021, "12", "115", "Am Weg");
    // A 64 KiB attribute makes the export larger than the 16 KiB file-size limit set below.
    field.attributes.push_back({"verwendung_anbauart_text", QString(64 * 1024, u'v')});
    const QString source = placeExport(sandbox, 2021, andixml::toXml(andixml::standardExport(2021, {field})));
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);

    const Outcome outcome = runTransfer({"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output",
                                         output, "--transfer-db", sandbox.transferDbPath(), "--convert", "csv"},
                                        16 * 1024);

    EXPECT_EQ(outcome.exitCode, 1) << "ended by a signal, or went through";
    // A limit of file sizes is no full disk: the message says which, and
    // what helps.
    EXPECT_TRUE(outcome.errors.contains("überschreitet die erlaubte Größe")) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains("ulimit -f unlimited")) << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.contains("Platz auf dem Datenträger schaffen")) << outcome.errors.toStdString();
    // Neither the lists nor t_andi changed: the output folder is empty and the old row is the only
    // one.
    EXPECT_TRUE(QDir(output).isEmpty());
    const std::vector<xtest::Row> rows = sandbox.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("SchlagNr").toString(), "alt");
}

TEST(TransferCommand, ABrokenLibraryIsAMessageAndNothingIsWritten)
{
    // libzip and libxlsxwriter are opened when first needed: a broken file
    // of their name found first stands for a damaged installation.
    const struct {
        const char *soname;
        int year; // from 2019 the export is a ZIP
        const char *convert;
        // From the cases: reading a ZIP export from 2019 on needs libzip, so the import itself
        // fails. libxlsxwriter is needed only for the workbooks of a 2018 XML export.
        bool importFails; // or only the lists do
    } cases[] = {
        {DIDUD_LIBZIP_SONAME, 2021, "csv", true},
        {DIDUD_XLSXWRITER_SONAME, 2018, "xlsx", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.soname);
        xtest::Sandbox sandbox;
        sandbox.db();
        sandbox.exec("INSERT INTO t_andi (SchlagNr) VALUES ('alt')");
        const QString source =
            placeExport(sandbox, c.year,
                        andixml::toXml(andixml::standardExport(
                            c.year, {andixml::standardField(c.year, "12", "115", "Am Weg")})));
        const QString output = sandbox.path(QStringLiteral("aus"));
        const QString libraries = sandbox.path(QStringLiteral("lib"));
        QDir().mkpath(output);
        QDir().mkpath(libraries);
        // A text file carrying the library's name, found first through LD_LIBRARY_PATH.
        xtest::writeFile(libraries + u'/' + QString::fromUtf8(c.soname), "keine Programmbibliothek");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);

        const Outcome outcome = runTransfer({"--year", QString::number(c.year), "--regnr", kRegNr15,
                                             "--source", source, "--output", output, "--transfer-db",
                                             sandbox.transferDbPath(), "--convert", c.convert},
                                            RLIM_INFINITY, nullptr, environment);

        EXPECT_EQ(outcome.exitCode, 1)
            << "ended by a signal, or went through: " << outcome.errors.toStdString();
        EXPECT_TRUE(
            outcome.errors.contains(QStringLiteral("Die Programmbibliothek %1 konnte nicht geladen werden. "
                                                   "Bitte das Programm neu installieren")
                                        .arg(QString::fromUtf8(c.soname))))
            << outcome.errors.toStdString();
        // Hidden entries are included, so no scratch file escapes the check.
        EXPECT_EQ(QDir(output).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList())
            << "no work folder, list or scratch file left";
        // Nothing was written, and the message must not say otherwise.
        EXPECT_FALSE(outcome.errors.contains(QStringLiteral("die übrigen sind geschrieben")))
            << outcome.errors.toStdString();
        // Only where the import itself failed must the old row be the only one.
        if (c.importFails) {
            const std::vector<xtest::Row> rows = sandbox.rows();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].at("SchlagNr").toString(), "alt");
        }
    }
}

TEST(TransferCommand, ADamagedTransferDatabaseSaysWhatToDo)
{
    xtest::Sandbox sandbox;
    const QString source = placeExport(
        sandbox, 2021, andixml::toXml(andixml::standardExport(2021, {andixml::standardField(2021, "12", "115", "Am Weg")})));
    const QString damaged = sandbox.path(QStringLiteral("AndiXml.db3"));
    // 8 KiB of 'x' under the database's name, which is no database.
    xtest::writeFile(damaged, QByteArray(8192, 'x'));

    const Outcome outcome = runTransfer({"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output",
                                         sandbox.path(QString()), "--transfer-db", damaged});

    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.contains("beschädigt")) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains("Kopie der mitgelieferten AndiXml.db3")) << outcome.errors.toStdString();
    // A bracketed placeholder must not reach the printed text.
    EXPECT_FALSE(outcome.errors.contains("[Datei]")) << outcome.errors.toStdString();
}

// True while the process runs (a zombie has ended).
bool isRunning(qint64 pid)
{
    // /proc/<pid>/stat reads as pid (name) state and so on. The name may itself hold spaces or
    // brackets, so the state is found two characters after the last closing bracket.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2;
    // Z marks a zombie and X a dead process; both count as ended, as does a missing entry.
    return state < text.size() && text.at(state) != 'Z' && text.at(state) != 'X';
}

TEST(TransferCommand, AKillDuringThePdfStepTakesTheOfficeAlongAndTheNextRunCleansUp)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    const QString source = placeExport(
        sandbox, 2021, andixml::toXml(andixml::standardExport(2021, {andixml::standardField(2021, "12", "115", "Am Weg")})));
    const QString output = sandbox.path(QStringLiteral("aus"));
    const QString temp = sandbox.path(QStringLiteral("tmp"));
    const QString bin = sandbox.path(QStringLiteral("bin"));
    for (const QString &folder : {output, temp, bin})
        QDir().mkpath(folder);
    // An office that never finishes, and says who it is.
    const QString officePid = sandbox.path(QStringLiteral("office.pid"));
    // The script writes its process number to a .part file and then renames it, so the test never
    // reads a half-written number. exec keeps that number for the sleep that follows.
    xtest::writeFile(bin + QStringLiteral("/soffice"),
                     "#!/bin/sh\necho $$ > " + officePid.toUtf8() + ".part\n/bin/mv " + officePid.toUtf8()
                         + ".part " + officePid.toUtf8() + "\nexec /bin/sleep 120\n");
    QFile::setPermissions(bin + QStringLiteral("/soffice"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR points the scratch folders into the sandbox, and PATH puts this soffice script first.
    environment.insert(QStringLiteral("TMPDIR"), temp);
    environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    // A home of its own: the journal that proves the killed run's folder ours
    // lives there, and any other program of this user (another test running
    // at the same time) would rightly clean the folder up before the next run
    // this test starts.
    const QString home = sandbox.path(QStringLiteral("home"));
    QDir().mkpath(home);
    environment.insert(QStringLiteral("HOME"), home);
    const QStringList run{"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output,
                          "--transfer-db", sandbox.transferDbPath(), "--convert", "xlsx"};

    QProcess transfer;
    transfer.setProcessEnvironment(environment);
    transfer.start(QStringLiteral(DIDUD_TRANSFER_PROGRAM), run + QStringList{"--pdf"});
    ASSERT_TRUE(transfer.waitForStarted());
    // Waits up to 6000 × 10 ms = 60 s for the office to announce itself or for the run to end.
    for (int i = 0; i < 6000 && !QFileInfo::exists(officePid) && transfer.state() != QProcess::NotRunning; ++i)
        QThread::msleep(10);
    QFile pidFile(officePid);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << "the run never reached the pdf step";
    const qint64 office = pidFile.readAll().trimmed().toLongLong();
    ASSERT_TRUE(isRunning(office));
    // On Unix QProcess::kill sends SIGKILL, so the run gets no chance to clean up.
    transfer.kill();
    transfer.waitForFinished();

    // The office ends with the run.
    for (int i = 0; i < 500 && isRunning(office); ++i)
        QThread::msleep(10);
    // After up to 500 × 10 ms = 5 s of waiting, the office must have ended along with the run.
    EXPECT_FALSE(isRunning(office)) << "the office is still running";
    // Its scratch folder, with a copy of the workbook, is left behind ...
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("didud-pdf-*")}, QDir::Dirs).size(), 1);

    // ... until the next run that writes lists.
    QProcess next;
    next.setProcessEnvironment(environment);
    // The same command without --pdf; a run that writes lists removes the scratch folder left
    // behind.
    next.start(QStringLiteral(DIDUD_TRANSFER_PROGRAM), run);
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("didud-pdf-*")}, QDir::Dirs), QStringList());
}

} // namespace

TEST(TransferCommand, AWorkbookCutByAFileSizeLimitIsNotWrittenAndThePreviousOneStays)
{
    // The export, the transfer database and the packed workbook fit under the
    // limit; the workbook's sheet, as the writer first sets it down, does not.
    xtest::Sandbox sandbox;
    sandbox.db();
    std::vector<andixml::Field> fields;
    // 2000 fields make a sheet that, as first set down, exceeds the 2000 × 1024-byte file-size
    // limit passed below.
    for (int n = 1; n <= 2000; ++n)
        fields.push_back(andixml::standardField(2018, QString::number(n), "115", QStringLiteral("Schlag %1").arg(n)));
    const QString source = placeExport(sandbox, 2018, andixml::toXml(andixml::standardExport(2018, fields)));
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);
    const QString workbook = QDir(output).filePath(QStringLiteral("1234567890_2018.xlsx"));
    xtest::writeFile(workbook, "die vorige Arbeitsmappe");

    const Outcome outcome = runTransfer({"--year", "2018", "--regnr", kRegNr15, "--source", source, "--output",
                                         output, "--transfer-db", sandbox.transferDbPath(), "--convert", "xlsx",
                                         "--lists", "transfer"},
                                        2000 * 1024);

    EXPECT_EQ(outcome.exitCode, 1) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(workbook)))
        << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("überschreitet die erlaubte Größe")))
        << outcome.errors.toStdString();
    // Nothing of the writer's own English.
    EXPECT_FALSE(outcome.errors.contains(QStringLiteral("[ERROR]"))) << outcome.errors.toStdString();
    // The conversion's message would claim success.
    EXPECT_FALSE(outcome.errors.contains(messageLine(Msg::ConversionDone))) << outcome.errors.toStdString();
    QFile kept(workbook);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("die vorige Arbeitsmappe"));
    // Only the old workbook remains, hidden and system files included, so no scratch or partial
    // file is left.
    EXPECT_EQ(QDir(output).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("1234567890_2018.xlsx")});
}

// A work folder that cannot be made in the output folder: the message says
// why and what to do.
TEST(TransferCommand, AReadOnlyOutputFolderSaysWhyAndWhatToDo)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    const QString source = placeExport(
        sandbox, 2021, andixml::toXml(andixml::standardExport(2021, {andixml::standardField(2021, "12", "115", "Am Weg")})));
    const QString output = sandbox.path(QStringLiteral("nur-lesen"));
    QDir().mkpath(output);
    // RunOnSmallDisk runs the lambda with the output folder on a small disk, here read-only, and
    // reports its code and text. kNoSmallDisk means no such disk could be set up, and the test is
    // skipped.
    const ChildOutcome outcome = RunOnSmallDisk(
        output, 1024 * 1024,
        [&] {
            return RunProgramHere(QStringLiteral(DIDUD_TRANSFER_PROGRAM),
                                  {"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output,
                                   "--transfer-db", sandbox.transferDbPath(), "--convert", "csv"});
        },
        SmallDisk::ReadOnly);
    if (outcome.code == kNoSmallDisk)
        GTEST_SKIP() << "no disk can be mounted here: " << outcome.text.toStdString();

    EXPECT_EQ(outcome.code, 1) << outcome.text.toStdString();
    EXPECT_TRUE(outcome.text.contains(QStringLiteral("Der Datenträger ist schreibgeschützt."))) << outcome.text.toStdString();
    EXPECT_TRUE(outcome.text.contains(QStringLiteral("Bitte einen Ordner wählen, in den geschrieben werden darf")))
        << outcome.text.toStdString();
}

// The transfer table of 2,000 fields into a folder with a few megabytes
// free: at every size the run either writes the workbook whole (every row,
// numbered without a gap) or says it could not, in German alone, keeps the
// previous workbook and prints no pdf.
TEST(TransferCommand, AWorkbookOnAFullDiskIsWholeOrNotWrittenAndNoPdfIsPrinted)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    std::vector<andixml::Field> fields;
    for (int n = 1; n <= 2000; ++n)
        fields.push_back(andixml::standardField(2018, QString::number(n), "115", QStringLiteral("Schlag %1").arg(n)));
    const QString source = placeExport(sandbox, 2018, andixml::toXml(andixml::standardExport(2018, fields)));
    const QString output = sandbox.path(QStringLiteral("aus"));
    QDir().mkpath(output);
    const QString workbook = QDir(output).filePath(QStringLiteral("1234567890_2018.xlsx"));
    const QString pdf = QDir(output).filePath(QStringLiteral("1234567890_2018.pdf"));

    // Three disk sizes in megabytes, so the disk fills at different points of the writing.
    for (const qulonglong megabytes : {3, 5, 7}) {
        SCOPED_TRACE(megabytes);
        // The lambda judges the run on the disk and returns a code. 0 is a whole workbook; 1 is a
        // proper refusal; 2 is a claimed success with a broken or incomplete workbook. 3 is a
        // refusal that replaced the old workbook, printed a pdf, or let the writer's English
        // through.
        const ChildOutcome outcome = RunOnSmallDisk(output, megabytes * 1024 * 1024, [&]() -> std::pair<int, QString> {
            // The previous workbook is set down again before each run.
            xtest::writeFile(workbook, "die vorige Arbeitsmappe");
            const auto [code, errors] = RunProgramHere(
                QStringLiteral(DIDUD_TRANSFER_PROGRAM),
                {"--year", "2018", "--regnr", kRegNr15, "--source", source, "--output", output, "--transfer-db",
                 sandbox.transferDbPath(), "--convert", "xlsx", "--lists", "transfer", "--pdf"});
            if (code != 0) {
                QFile kept(workbook);
                if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != "die vorige Arbeitsmappe")
                    return {3, QStringLiteral("previous workbook replaced; ") + errors};
                if (QFile::exists(pdf))
                    return {3, QStringLiteral("pdf printed; ") + errors};
                if (errors.contains(QStringLiteral("[ERROR]")) || errors.contains(QStringLiteral("workbook_close"))
                    || !errors.contains(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(workbook)))
                    return {3, QStringLiteral("not in German alone: ") + errors};
                return {1, errors};
            }
            const XlsxBook book = ReadXlsx(workbook);
            if (!book.ok)
                return {2, QStringLiteral("done, unreadable: ") + book.error};
            // One header row plus one row per t_andi record. Every row from 1 to that number needs
            // a cell in column A, and no row may follow.
            const int rows = testdb::value(sandbox.transferDbPath(), "SELECT count(*) FROM t_andi").toInt() + 1;
            QStringList missing;
            for (int row = 1; row <= rows; ++row)
                if (!book.sheets.value(0).cells.contains(QStringLiteral("A%1").arg(row)))
                    missing.append(QString::number(row));
            if (!missing.isEmpty() || book.sheets.value(0).lastRow() != rows)
                return {2, QStringLiteral("done, %1 of %2 rows missing, first %3")
                               .arg(missing.size())
                               .arg(rows)
                               .arg(missing.value(0))};
            return {0, QString()};
        });
        if (outcome.code == kNoSmallDisk)
            GTEST_SKIP() << "no small disk can be mounted here: " << outcome.text.toStdString();
        // At every size the run must end either whole or refused.
        EXPECT_TRUE(outcome.code == 0 || outcome.code == 1) << outcome.code << ": " << outcome.text.toStdString();
    }
}

// An office that fails prints its own English (a stack trace): that goes to
// the log, and the message says in German why and what to do. Under a limit
// of file sizes, which the office inherits, the limit is the reason, not a
// full temporary folder.
TEST(TransferCommand, AFailedPdfSaysWhyInGermanAndKeepsTheOfficesTextInTheLog)
{
    xtest::Sandbox sandbox;
    sandbox.db();
    const QString source = placeExport(
        sandbox, 2021, andixml::toXml(andixml::standardExport(2021, {andixml::standardField(2021, "12", "115", "Am Weg")})));
    const QString output = sandbox.path(QStringLiteral("aus"));
    const QString bin = sandbox.path(QStringLiteral("bin"));
    for (const QString &folder : {output, bin})
        QDir().mkpath(folder);
    // A soffice script that prints an error and a stack trace and exits with 134.
    xtest::writeFile(bin + QStringLiteral("/soffice"),
                     "#!/bin/sh\necho 'Unspecified Application Error'\necho 'Fatal exception: Signal 6' >&2\n"
                     "echo 'Stack:' >&2\necho '/usr/lib/libreoffice/program/libuno_sal.so.3(+0x41d93)' >&2\nexit 134\n");
    QFile::setPermissions(bin + QStringLiteral("/soffice"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

    // Runs once without a limit and once with 256 MiB, a limit the office inherits and these small
    // files stay far below.
    for (const rlim_t limit : {RLIM_INFINITY, rlim_t(256) * 1024 * 1024}) {
        SCOPED_TRACE(limit == RLIM_INFINITY ? "no limit" : "a limit of file sizes");
        const Outcome outcome =
            runTransfer({"--year", "2021", "--regnr", kRegNr15, "--source", source, "--output", output,
                         "--transfer-db", sandbox.transferDbPath(), "--convert", "xlsx", "--lists", "transfer", "--pdf"},
                        limit, nullptr, environment);

        EXPECT_EQ(outcome.exitCode, 1) << outcome.errors.toStdString();
        EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Die PDF-Datei %1 konnte nicht erstellt werden")
                                                .arg(QDir(output).filePath(QStringLiteral("1234567890_2021.pdf")))))
            << outcome.errors.toStdString();
        // The office's English stays out of the message.
        EXPECT_FALSE(outcome.errors.contains(QStringLiteral("Stack"))) << outcome.errors.toStdString();
        EXPECT_FALSE(outcome.errors.contains(QStringLiteral("Fatal exception"))) << outcome.errors.toStdString();
        // Under a limit, the message names the limit and the way to lift it, and does not blame
        // the scratch files.
        if (limit != RLIM_INFINITY) {
            EXPECT_TRUE(outcome.errors.contains(QStringLiteral("ulimit -f unlimited"))) << outcome.errors.toStdString();
            EXPECT_FALSE(outcome.errors.contains(QStringLiteral("Zwischendateien"))) << outcome.errors.toStdString();
        }
        // The office's own text is kept in the shared log.
        EXPECT_TRUE(loggedNotes().contains(QStringLiteral("Fatal exception: Signal 6"))) << loggedNotes().toStdString();
    }
}
