// The start script's data folder: the records and the settings live in the
// user's data folder, outside the build folder, so that deleting the build
// folder for a clean rebuild loses nothing. The script's data part runs on a
// fake build folder with a home of its own; the program then starts on that
// build folder as it would after the build.
#include "core/services/IniFile.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include "program_sandbox.h"
#include "scoped_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

using sandbox::MessageLog;
using sandbox::ProgramSandbox;

namespace {

const QString kPrepareScript = QStringLiteral(DIDUD_TEST_SOURCE_DIR "/scripts/prepare-data.sh");

// What the script said, and how it ended.
struct ScriptRun {
    int exitCode = -1;
    QString output;
};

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
        return (xdgDataHome_.isEmpty() ? home_ + QStringLiteral("/.local/share") : xdgDataHome_)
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

    // Runs the script's data part as the user of home_ (and xdgDataHome_).
    ScriptRun runScriptAs()
    {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_);
        if (xdgDataHome_.isEmpty())
            environment.remove(QStringLiteral("XDG_DATA_HOME"));
        else
            environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome_);
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"), {kPrepareScript, bin()});
        ScriptRun run;
        EXPECT_TRUE(script.waitForFinished(60000));
        EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
        run.exitCode = script.exitCode();
        run.output = QString::fromUtf8(script.readAll());
        return run;
    }
    // A run that must succeed; what it said.
    QString runScript()
    {
        const ScriptRun run = runScriptAs();
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        return run.output;
    }
    // What an editor that saves by writing a new file and renaming it over
    // the old one does to the program folder's settings link.
    void saveAsAnEditorDoes(const QByteArray &text)
    {
        const QString scratch = bin() + QStringLiteral("/.ZEDeza.ini.swp");
        sandbox::writeBytes(scratch, text);
        ASSERT_EQ(std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(programSettings()).constData()), 0);
        ASSERT_FALSE(QFileInfo(programSettings()).isSymLink());
    }
    QString programSettings() const { return bin() + QStringLiteral("/ZEDeza.ini"); }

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
    QString home_ = box_.home();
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
    const QString said = runScript();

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

    // The first run tells in one line where the records now live and how to
    // back them up; later runs say nothing of it.
    const QStringList told = said.split(QLatin1Char('\n')).filter(database());
    ASSERT_EQ(told.size(), 1) << said.toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("Sicherung"))) << said.toStdString();
    EXPECT_TRUE(told.first().contains(dataFolder())) << said.toStdString();
    EXPECT_EQ(runScript(), QString());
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

// An editor that saves by writing a new file and renaming it replaces the
// program folder's link by a file of its own: the keys typed there go into
// the data folder's file (which the next clean rebuild links to again), and
// none of the data folder's keys is overwritten.
TEST_F(StartScript, KeysTypedIntoAFileThatReplacedTheLinkGoIntoTheDataFolder)
{
    runScript();
    saveAsAnEditorDoes("[Datei]\nDB=" + database().toUtf8() + "\n[Gis]\nLea=lea.example.org\nsla=https://gis.example.org/\n");

    const QString said = runScript();

    EXPECT_EQ(sandbox::readBytes(userSettings()), "[Datei]\nDB=" + database().toUtf8()
                                                      + "\n[Gis]\nLea=lea.example.org\nsla=https://gis.example.org/\n");
    // Nothing of the file is lost now: the link is back.
    EXPECT_EQ(QFileInfo(programSettings()).symLinkTarget(), userSettings());
    for (const QString &part : {programSettings(), userSettings(), QStringLiteral("[Gis] Lea"), QStringLiteral("[Gis] sla")})
        EXPECT_TRUE(said.contains(part)) << said.toStdString();

    deleteBuildFolder();
    makeBuildFolder();
    runScript();
    EXPECT_EQ(IniValue(programSettings(), false, QStringLiteral("Gis"), QStringLiteral("Lea")),
              QStringLiteral("lea.example.org"));
    const Started started = start();
    EXPECT_TRUE(started.errors.isEmpty()) << started.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(started.farms, 2);
}

// A key whose value differs between the two files keeps the data folder's
// value there; the program folder's file, which the program reads, stays
// until the user has settled it, and the script says which key and what to do.
TEST_F(StartScript, AFileThatReplacedTheLinkWithAnotherValueStaysAndTheKeyIsNamed)
{
    runScript();
    sandbox::writeBytes(userSettings(), "[Datei]\r\nDB=" + database().toUtf8() + "\r\n\r\n[Gis]\r\nLea=lea.example.org\r\n");
    const QString own = box_.home() + QStringLiteral("/Acker/Feldra.db3");
    QDir().mkpath(QFileInfo(own).absolutePath());
    testdb::createFromSchema(own);
    const QByteArray typed = "[gis]\nSla=https://gis.example.org/\n[Datei]\nDB = " + own.toUtf8() + "\n";
    saveAsAnEditorDoes(typed);

    const QString said = runScript();

    EXPECT_EQ(sandbox::readBytes(userSettings()), "[Datei]\r\nDB=" + database().toUtf8()
                                                      + "\r\n\r\n[Gis]\r\nLea=lea.example.org\r\nSla=https://gis.example.org/\r\n");
    EXPECT_EQ(sandbox::readBytes(programSettings()), typed);
    EXPECT_FALSE(QFileInfo(programSettings()).isSymLink());
    for (const QString &part : {programSettings(), userSettings(), QStringLiteral("[gis] Sla"), QStringLiteral("[Datei] DB")})
        EXPECT_TRUE(said.contains(part)) << said.toStdString();
    const Started started = start();
    EXPECT_EQ(started.dataFolder, box_.home() + QStringLiteral("/Acker"));
}

// Files the awk merge cannot read as lines of text, or that hold nothing: the
// data folder's file keeps every byte (its comments too), and a file whose
// keys were not understood is never replaced by the link, since the program
// reads it (UTF-16 as a Windows editor saves it) and its keys would be lost.
TEST_F(StartScript, AFileThatReplacedTheLinkLosesNothingWhenItIsEmptyOrUtf16)
{
    const QByteArray kept = "; vom Betrieb eingetragen\n[Datei]\nDB=" + database().toUtf8() + "\nohne Gleichheitszeichen\n";
    QByteArray utf16("\xFF\xFE", 2);
    for (const char c : QByteArray("[Datei]\r\nDB=" + database().toUtf8() + "\r\n[Gis]\r\nLea=lea.example.org\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    struct Case {
        const char *name;
        QByteArray own;
        bool linkBack;
    };
    for (const Case &c : {Case{"empty", QByteArray(), true}, Case{"UTF-16", utf16, false}}) {
        SCOPED_TRACE(c.name);
        deleteBuildFolder();
        makeBuildFolder();
        runScript();
        sandbox::writeBytes(userSettings(), kept);
        saveAsAnEditorDoes(c.own);

        const QString said = runScript();

        EXPECT_EQ(sandbox::readBytes(userSettings()), kept);
        EXPECT_EQ(QFileInfo(programSettings()).isSymLink(), c.linkBack) << said.toStdString();
        if (!c.linkBack) {
            EXPECT_EQ(sandbox::readBytes(programSettings()), c.own);
            EXPECT_EQ(IniValue(programSettings(), false, QStringLiteral("Gis"), QStringLiteral("Lea")),
                      QStringLiteral("lea.example.org"));
            EXPECT_TRUE(said.contains(programSettings())) << said.toStdString();
        }
        EXPECT_FALSE(said.contains(QStringLiteral("Übernommen"))) << said.toStdString();
    }
}

// The data folder's settings file may be a link of the user's own (to a
// folder that is backed up): keys taken over land in the file it points to,
// the link stays, and the file keeps who may read it.
TEST_F(StartScript, KeysTakenOverGoThroughTheUsersOwnLinkToTheSettings)
{
    runScript();
    const QString elsewhere = box_.home() + QStringLiteral("/Sicherung/ZEDeza.ini");
    QDir().mkpath(QFileInfo(elsewhere).absolutePath());
    sandbox::writeBytes(elsewhere, "[Datei]\nDB=" + database().toUtf8() + "\n");
    QFile(elsewhere).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::remove(userSettings());
    ASSERT_TRUE(QFile::link(elsewhere, userSettings()));
    saveAsAnEditorDoes("[Datei]\nDB=" + database().toUtf8() + "\n[Gis]\nLea=lea.example.org\n");

    runScript();

    EXPECT_EQ(QFileInfo(userSettings()).symLinkTarget(), elsewhere);
    EXPECT_EQ(sandbox::readBytes(elsewhere), "[Datei]\nDB=" + database().toUtf8() + "\n[Gis]\nLea=lea.example.org\n");
    EXPECT_TRUE(QFile(elsewhere).permissions() & QFile::ReadOther);
    EXPECT_EQ(QFileInfo(programSettings()).symLinkTarget(), userSettings());
}

// A second user on the same build folder (another home, or another
// XDG_DATA_HOME) would work in the first user's records through the link:
// the script stops before the program starts, changes nothing, makes no data
// folder and says what to do.
TEST_F(StartScript, ALinkIntoAnotherDataFolderStopsTheScriptAndSaysWhatToDo)
{
    runScript();
    addFarm(database(), 6);
    const QString firstSettings = userSettings();
    const QByteArray records = sandbox::readBytes(database());

    struct SecondUser {
        const char *name;
        QString home;
        QString xdgDataHome;
    };
    const QString other = QDir::cleanPath(box_.home() + QStringLiteral("/../zweiter"));
    for (const SecondUser &user : {SecondUser{"another home", other, {}},
                                   SecondUser{"another XDG_DATA_HOME", box_.home(), other + QStringLiteral("/daten")}}) {
        SCOPED_TRACE(user.name);
        home_ = user.home;
        xdgDataHome_ = user.xdgDataHome;
        const ScriptRun run = runScriptAs();
        EXPECT_NE(run.exitCode, 0);
        for (const QString &part : {programSettings(), firstSettings, dataFolder(), bin() + QStringLiteral("/didud")})
            EXPECT_TRUE(run.output.contains(part)) << run.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dataFolder()));
        EXPECT_EQ(QFileInfo(programSettings()).symLinkTarget(), firstSettings);
    }
    EXPECT_EQ(sandbox::readBytes(firstSettings.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/Feldra.db3")), records);
}

} // namespace
