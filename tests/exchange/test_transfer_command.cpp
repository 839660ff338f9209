// didud-transfer, the command-line run of the import, as a user starts it:
// an export of each year group where the software leaves it, the transfer
// database given by path; what it prints and returns, what t_andi holds.

#include "core/services/IniFile.h"
#include "core/services/Messages.h"

#include "andi_xml_fixture.h"
#include "db_fixture.h"
#include "exchange_fixture.h"
#include "xlsx_reader.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kRegNr15 = QStringLiteral("276031234567890");
const QString kRegNr10 = QStringLiteral("1234567890");

struct Outcome {
    int exitCode = -1;
    QString errors;
};

Outcome runTransfer(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(DIDUD_TRANSFER_PROGRAM), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// The export of `year` as the software leaves it: up to 2018 the XML in the
// applicant's folder, from 2019 the submission archive.
QString placeExport(const xtest::Sandbox &sandbox, int year, const QByteArray &xml)
{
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
        EXPECT_EQ(outcome.exitCode, 2) << c.regNr;
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(outcome.errors, QString::number(int(c.message)) + QLatin1Char(' ') + text + QLatin1Char('\n'));
    }
}

TEST(TransferCommand, OtherErrorsPrintTheirTextAndFail)
{
    xtest::Sandbox sandbox;
    const Outcome missingDb = runTransfer({"--year", "2017", "--regnr", kRegNr15, "--source",
                                           sandbox.path(QStringLiteral("1234567890.xml")), "--output",
                                           sandbox.dataFolder(), "--transfer-db", sandbox.path("fehlt.db3")});
    EXPECT_EQ(missingDb.exitCode, 1);
    EXPECT_TRUE(missingDb.errors.contains("fehlt.db3")) << missingDb.errors.toStdString();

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
    const bool office = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();

    // "Umwandeln" as workbooks with every list, and pdf where the office is.
    Outcome lists = runTransfer(run + QStringList{"--convert", "xlsx", "--lists", "transfer,plan,grazing,riparian",
                                                  "--pdf"});
    ASSERT_EQ(lists.exitCode, 0) << lists.errors.toStdString();
    EXPECT_EQ(lists.errors, messageLine(Msg::ConversionDone));
    QStringList expected{"1234567890_2021.xlsx", "1234567890_2021_PLAN2022.xlsx", "1234567890_GRS_2021.xlsx",
                         "1234567890_Weide_2021.xlsx"};
    if (office)
        expected << "1234567890_2021.pdf" << "1234567890_2021_PLAN2022.pdf";
    expected.sort();
    EXPECT_EQ(QDir(output).entryList(QDir::Files, QDir::Name), expected);
    const XlsxBook plan = ReadXlsx(QDir(output).filePath(QStringLiteral("1234567890_2021_PLAN2022.xlsx")));
    ASSERT_TRUE(plan.ok) << plan.error.toStdString();
    // Two fields of three rows each, then the five empty rows.
    EXPECT_EQ(plan.sheets.value(0).cellText(QStringLiteral("C4")), QStringLiteral("Am Weg"));
    EXPECT_EQ(plan.sheets.value(0).cellText(QStringLiteral("C9")), QStringLiteral("Wiese"));
    EXPECT_TRUE(plan.sheets.value(0).cellText(QStringLiteral("C10")).isEmpty());
    EXPECT_TRUE(plan.sheets.value(0).cells.contains(QStringLiteral("L14")));
    EXPECT_FALSE(plan.sheets.value(0).cells.contains(QStringLiteral("L15")));

    // As text: the transfer table alone.
    const Outcome text = runTransfer(run + QStringList{"--convert", "csv"});
    ASSERT_EQ(text.exitCode, 0) << text.errors.toStdString();
    QFile csv(QDir(output).filePath(QStringLiteral("1234567890_2021.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 1 + 6);

    // "Import": one new field per field of the export, for farm 4 in 2022.
    dbtest::TempDatabases databases;
    const QString fieldsPath = databases.withSchema();
    const Outcome import = runTransfer(run + QStringList{"--import", "--db", fieldsPath, "--farm", "4", "--crop-year",
                                                         "2022"});
    ASSERT_EQ(import.exitCode, 0) << import.errors.toStdString();
    EXPECT_EQ(import.errors, messageLine(Msg::DataImported) + messageLine(Msg::ConversionDone));
    EXPECT_EQ(testdb::query(fieldsPath, QStringLiteral("SELECT idBetrieb, Jahr, SchlagNr, SchlagName, HauptfrNr "
                                                       "FROM schlag ORDER BY SchlagNr")),
              (QList<QVariantList>{{qint64(4), QStringLiteral("2022"), qint64(12), QStringLiteral("Am Weg"),
                                    QStringLiteral("115 Winterweichweizen")},
                                   {qint64(4), QStringLiteral("2022"), qint64(13), QStringLiteral("Wiese"),
                                    QStringLiteral("451 Wiesen")}}));

    // Choices the window cannot make either are refused before anything runs.
    for (const QStringList &wrong : {QStringList{"--convert", "pdf"}, QStringList{"--convert", "xlsx", "--lists", "grazing"},
                                     QStringList{"--import", "--db", fieldsPath}}) {
        const Outcome refused = runTransfer(run + wrong);
        EXPECT_EQ(refused.exitCode, 1) << wrong.join(' ').toStdString();
    }
}

} // namespace
