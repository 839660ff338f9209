// didud-transfer, the command-line run of the import, as a user starts it:
// an export of each year group where the software leaves it, the transfer
// database given by path; what it prints and returns, what t_andi holds.

#include "core/services/IniFile.h"
#include "core/services/Messages.h"

#include "andi_xml_fixture.h"
#include "exchange_fixture.h"
#include "zip_builder.h"

#include <gtest/gtest.h>

#include <QProcess>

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

} // namespace
