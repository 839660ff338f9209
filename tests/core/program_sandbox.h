#pragma once
// A program folder, a home folder and a message log of their own for the
// tests of start-up, main window, dispatcher and grids: nothing touches the
// real home folder or the build's program folder, and every box the code
// shows is recorded and answered instead of blocking.

#include "core/DataModule.h"
#include "core/DllFunc.h"
#include "core/MainWindow.h"
#include "core/Messages.h"
#include "core/struktur.h"

#include "test_database.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace sandbox {

inline const QString kRealLibrary = QStringLiteral(DIDUD_BIN_DIR "/libTabdef32.so");

// Records every message box and answers it with the next scripted answer
// (OK for boxes without a question, otherwise Yes unless scripted).
class MessageLog {
public:
    MessageLog()
        : scope_([this](const MessageRequest &request) {
              shown.append(request);
              if (!answers.isEmpty())
                  return answers.takeFirst();
              return request.buttons == MessageButtons::YesNo ? MessageAnswerYes : MessageAnswerOk;
          })
    {
    }
    QList<MessageRequest> shown;
    QList<int> answers;

private:
    ScopedMessagePresenter scope_;
};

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
        SetDefinitionsLibraryPath(kRealLibrary);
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
    QString sampleCopy() const { return dataFolder() + QStringLiteral("/Feldra.db3"); }

    // Copies the sample database into the data folder and points the
    // settings file at it.
    void useSampleDatabase()
    {
        ASSERT_TRUE(testdb::copyDatabase(sampleCopy())) << "the build makes sample/Feldra.db3";
        pointSettingsAt(sampleCopy());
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
