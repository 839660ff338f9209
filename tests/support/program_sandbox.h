#pragma once
// A program folder, a home folder and a message recorder of their own for the
// tests of start-up, main window, dispatcher and grids: nothing touches the
// real home folder or the build's program folder, and every box the code
// shows is recorded and answered instead of blocking.

#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "shell/MainWindow.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"

#include "definitions.h"
#include "messages.h"
#include "test_database.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace sandbox {

// The recorder of the program tests: every question is answered Yes unless
// an answer was scripted.
using MessageLog = MessageRecorder;

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Program folder <tmp>/prog, home <tmp>/home, data <tmp>/data; the real
// definitions library. Frees the main window and data module afterwards
// and clears the settings record.
class ProgramSandbox {
public:
    ProgramSandbox() : oldHome_(qgetenv("HOME"))
    {
        EXPECT_TRUE(dir_.isValid());
        QDir().mkpath(programFolder());
        QDir().mkpath(home());
        QDir().mkpath(dataFolder());
        qputenv("HOME", home().toUtf8());
        SetDefinitionsLibraryPath(kDefinitionsLibrary);
        PrgConf = TPrgConf();
    }
    ~ProgramSandbox()
    {
        delete fmMain.data();
        delete dmDidud.data();
        SetDefinitionsLibraryPath({});
        PrgConf = TPrgConf();
        qputenv("HOME", oldHome_);
    }

    QString programFolder() const { return dir_.filePath(QStringLiteral("prog")); }
    QString home() const { return dir_.filePath(QStringLiteral("home")); }
    QString dataFolder() const { return dir_.filePath(QStringLiteral("data")); }
    QString settingsFile() const { return programFolder() + QStringLiteral("/ZEDeza.ini"); }
    QString paraIni() const { return home() + QStringLiteral("/VORuzuv/Ini/VXPara.ini"); }
    QString databaseFile() const { return dataFolder() + QStringLiteral("/Feldra.db3"); }

    // Makes the master-data fixture in the data folder and points the
    // settings file at it.
    void useFixtureDatabase()
    {
        testdb::createMasterDataFixture(databaseFile());
        pointSettingsAt(databaseFile());
    }
    void pointSettingsAt(const QString &databasePath)
    {
        writeBytes(settingsFile(), "[Datei]\nDB=" + databasePath.toUtf8() + "\n");
    }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_;
};

} // namespace sandbox
