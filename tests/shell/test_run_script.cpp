// The start script's data folder: the records and the settings live in the
// user's data folder, outside the build folder, so that deleting the build
// folder for a clean rebuild loses nothing. The script's data part runs on a
// fake build folder with a home of its own; the program then starts on that
// build folder as it would after the build.
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include "program_sandbox.h"
#include "scoped_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

using sandbox::MessageLog;
using sandbox::ProgramSandbox;

namespace {

const QString kPrepareScript = QStringLiteral(DIDUD_TEST_SOURCE_DIR "/scripts/prepare-data.sh");

// What the program found when started on a build folder.
struct Started {
    QString dataFolder;
    qsizetype farms = -1;
    QStringList errors;
};

class StartScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(box_.home().startsWith(QDir::tempPath()));
        makeBuildFolder();
    }

    // The user's data folder the script uses: below XDG_DATA_HOME when it is
    // set, else below ~/.local/share.
    QString dataFolder() const
    {
        return (xdgDataHome_.isEmpty() ? box_.home() + QStringLiteral("/.local/share") : xdgDataHome_)
               + QStringLiteral("/didud");
    }
    QString database() const { return dataFolder() + QStringLiteral("/Feldra.db3"); }
    QString userSettings() const { return dataFolder() + QStringLiteral("/ZEDeza.ini"); }
    QString bin() const { return box_.programFolder(); }
    QString sample() const { return bin() + QStringLiteral("/sample/Feldra.db3"); }

    // A build folder as the build leaves it: the program folder with its
    // sample database and nothing of the user's.
    void makeBuildFolder()
    {
        QDir().mkpath(bin() + QStringLiteral("/sample"));
        testdb::createMasterDataFixture(sample());
    }
    void deleteBuildFolder() { ASSERT_TRUE(QDir(bin()).removeRecursively()); }

    void runScript()
    {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), box_.home());
        if (xdgDataHome_.isEmpty())
            environment.remove(QStringLiteral("XDG_DATA_HOME"));
        else
            environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome_);
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"), {kPrepareScript, bin()});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
    }

    // Starts the program on the build folder, notes what it found and ends it
    // again, so that the build folder can go.
    Started start()
    {
        MessageLog messages;
        StartProgram(bin(), [] { return QDate(2025, 9, 1); });
        Started started;
        started.dataFolder = PrgConf.DataFolder;
        if (dmDidud && dmDidud->uqBetr && dmDidud->uqBetr->isActive())
            started.farms = dmDidud->uqBetr->recordCount();
        for (const auto &request : messages.shown)
            started.errors << request.text;
        delete fmMain.data();
        delete dmDidud.data();
        PrgConf = TPrgConf();
        return started;
    }

    void addFarm(const QString &path, int id)
    {
        testdb::exec(path, QStringLiteral("INSERT INTO betrieb (idBetrieb, Egnr, Nachname) VALUES (%1, "
                                          "'276010000999999', 'Neuhof')")
                               .arg(id));
    }
    static qsizetype farmsIn(const QString &path)
    {
        return testdb::value(path, QStringLiteral("SELECT COUNT(*) FROM betrieb")).toLongLong();
    }

    ProgramSandbox box_;
    QString xdgDataHome_;
};

class StartScriptDataHome : public StartScript, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            xdgDataHome_ = box_.home() + QStringLiteral("/eigene Daten");
        StartScript::SetUp();
    }
};

TEST_P(StartScriptDataHome, FirstRunPutsTheSampleIntoTheDataFolderAndTheProgramWorksThere)
{
    runScript();

    EXPECT_EQ(sandbox::readBytes(database()), sandbox::readBytes(sample()));
    EXPECT_EQ(sandbox::readBytes(userSettings()), "[Datei]\nDB=" + database().toUtf8() + "\n");
    EXPECT_FALSE(QFileInfo::exists(bin() + QStringLiteral("/Daten")));
    // No scratch file is left behind.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("Feldra.db3"), QStringLiteral("ZEDeza.ini")}));

    const Started started = start();
    EXPECT_TRUE(started.errors.isEmpty()) << started.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(started.dataFolder, dataFolder());
    EXPECT_EQ(started.farms, 2);
}

TEST_P(StartScriptDataHome, RecordsSurviveDeletingAndRebuildingTheBuildFolder)
{
    runScript();
    addFarm(database(), 3);
    const QByteArray records = sandbox::readBytes(database());

    deleteBuildFolder();
    makeBuildFolder();
    runScript();
    runScript();

    EXPECT_EQ(sandbox::readBytes(database()), records);
    const Started started = start();
    EXPECT_TRUE(started.errors.isEmpty()) << started.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(started.dataFolder, dataFolder());
    EXPECT_EQ(started.farms, 3);
}

INSTANTIATE_TEST_SUITE_P(XdgDataHomeSetOrNot, StartScriptDataHome, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "XdgDataHome" : "LocalShare"; });

TEST_F(StartScript, NeverOverwritesADatabaseThatIsThere)
{
    QDir().mkpath(dataFolder());
    testdb::createFromSchema(database());
    addFarm(database(), 7);
    const QByteArray records = sandbox::readBytes(database());

    runScript();

    EXPECT_EQ(sandbox::readBytes(database()), records);
    const Started started = start();
    EXPECT_EQ(started.dataFolder, dataFolder());
    EXPECT_EQ(started.farms, 1);
}

TEST_F(StartScript, TheUsersOwnDatabaseSettingSurvivesARebuild)
{
    runScript();
    const QString own = box_.home() + QStringLiteral("/Acker/Feldra.db3");
    QDir().mkpath(QFileInfo(own).absolutePath());
    testdb::createFromSchema(own);
    addFarm(own, 5);
    sandbox::writeBytes(userSettings(),
                        "[Datei]\nDB=" + own.toUtf8() + "\n[Gis]\nSla=https://example.org/\n");
    const QByteArray settings = sandbox::readBytes(userSettings());

    deleteBuildFolder();
    makeBuildFolder();
    runScript();

    EXPECT_EQ(sandbox::readBytes(userSettings()), settings);
    const Started started = start();
    EXPECT_EQ(started.dataFolder, box_.home() + QStringLiteral("/Acker"));
    EXPECT_EQ(started.farms, 1);
}

// Earlier runs of the start script kept the working copy in the build folder's
// Daten/ and the settings file beside the program: the first run after the
// change takes both into the data folder, so that the next clean rebuild
// loses nothing.
TEST_F(StartScript, RecordsKeptInTheBuildFolderByEarlierRunsMoveIntoTheDataFolder)
{
    const QString old = bin() + QStringLiteral("/Daten");
    QDir().mkpath(old + QStringLiteral("/AUM"));
    ASSERT_TRUE(QFile::copy(sample(), old + QStringLiteral("/Feldra.db3")));
    addFarm(old + QStringLiteral("/Feldra.db3"), 4);
    sandbox::writeBytes(old + QStringLiteral("/AUM/Antrag.pdf"), "%PDF");
    sandbox::writeBytes(bin() + QStringLiteral("/ZEDeza.ini"),
                        "[Datei]\nDB=" + old.toUtf8() + "/Feldra.db3\n[Gis]\nLea=lea.example.org\n");

    runScript();
    deleteBuildFolder();
    makeBuildFolder();
    runScript();

    EXPECT_EQ(farmsIn(database()), 3);
    EXPECT_EQ(sandbox::readBytes(dataFolder() + QStringLiteral("/AUM/Antrag.pdf")), "%PDF");
    EXPECT_EQ(sandbox::readBytes(userSettings()),
              "[Datei]\nDB=" + database().toUtf8() + "\n[Gis]\nLea=lea.example.org\n");
    const Started started = start();
    EXPECT_TRUE(started.errors.isEmpty()) << started.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(started.dataFolder, dataFolder());
    EXPECT_EQ(started.farms, 3);
}

} // namespace
