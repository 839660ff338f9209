#pragma once
// A LibreOffice of the test's own. For the lifetime of the object the
// environment points OpenWorkbookAndClear at a pipe no other process uses and
// at a private profile in a temporary folder, without windows; the first call
// then starts this office, and a desktop's office is never met.
//
// At the end the office is asked to quit; whatever of it still runs after a
// bounded wait is killed by process id (the processes whose command line holds
// this pipe's accept string), and the pipe's socket is removed.

#include "core/services/SpreadsheetLibreOffice.h"

#include "scoped_settings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <optional>

#include <sys/types.h>
#include <unistd.h>

class PrivateOffice {
public:
    // With `profileFolder` the office keeps its profile there, beyond this
    // object (an office started before, as on a user's machine); without, the
    // profile is new and goes with the object.
    explicit PrivateOffice(const QString &profileFolder = {})
        : pipe_(QStringLiteral("didud_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter()))
        , pipeVariable_("DIDUD_OFFICE_PIPE", pipe_.toUtf8())
        , profileVariable_("DIDUD_OFFICE_PROFILE",
                           QFile::encodeName(profileFolder.isEmpty() ? profile_.path() : profileFolder))
        , headlessVariable_("DIDUD_OFFICE_HEADLESS", "1")
    {
    }

    ~PrivateOffice() { shutDown(); }
    PrivateOffice(const PrivateOffice &) = delete;
    PrivateOffice &operator=(const PrivateOffice &) = delete;

    QString pipe() const { return pipe_; }

    // The office's processes (the launcher and the office itself).
    QList<pid_t> processes() const
    {
        const QByteArray accept = "pipe,name=" + pipe_.toUtf8() + ";urp;";
        QList<pid_t> found;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool number = false;
            const pid_t pid = static_cast<pid_t>(entry.toLongLong(&number));
            if (!number)
                continue;
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(accept))
                found.append(pid);
        }
        return found;
    }

    // The non-empty cells of `ranges` on `sheet` in the open (unsaved) document
    // of `fileName`, as "<cell>\t<content>" in reading order; nullopt with the
    // helper's reason in `error` when they cannot be read.
    std::optional<QStringList> cells(const QString &fileName, const QString &sheet, const QStringList &ranges,
                                     QString *error = nullptr) const
    {
        QStringList arguments{QStringLiteral("dump"), QStringLiteral("--url"), WorkbookUrl(fileName),
                              QStringLiteral("--sheet"), sheet};
        for (const QString &range : ranges)
            arguments << QStringLiteral("--range") << range;
        QByteArray output;
        if (!runHelper(arguments, &output, error))
            return std::nullopt;
        return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    static int &counter()
    {
        static int count = 0;
        return count;
    }

    bool runHelper(QStringList arguments, QByteArray *output = nullptr, QString *error = nullptr) const
    {
        const LibreOfficeSettings settings = LibreOfficeSettings::FromEnvironment();
        arguments << QStringLiteral("--pipe") << pipe_;
        QProcess helper;
        helper.setStandardInputFile(QProcess::nullDevice());
        helper.start(settings.interpreter, QStringList{settings.helperScript} + arguments);
        const bool done = helper.waitForFinished(HelperWaitMs) && helper.exitStatus() == QProcess::NormalExit;
        if (!done) {
            helper.kill();
            helper.waitForFinished();
        }
        if (output)
            *output = helper.readAllStandardOutput();
        if (error)
            *error = QString::fromUtf8(helper.readAllStandardError()).trimmed();
        return done && helper.exitCode() == 0;
    }

    // Waits until none of `pids` runs this office any more, at most `ms`.
    bool awaitEnd(const QList<pid_t> &pids, qint64 ms) const
    {
        QElapsedTimer clock;
        clock.start();
        while (true) {
            bool running = false;
            for (pid_t pid : pids)
                running = running || processes().contains(pid);
            if (!running)
                return true;
            if (clock.elapsed() >= ms)
                return false;
            QThread::msleep(50);
        }
    }

    void shutDown()
    {
        const QList<pid_t> pids = processes();
        if (!pids.isEmpty()) {
            runHelper({QStringLiteral("quit")});
            if (!awaitEnd(pids, QuitWaitMs)) {
                for (pid_t pid : processes())
                    ::kill(pid, SIGKILL);
                awaitEnd(pids, QuitWaitMs);
            }
        }
        // A killed office leaves its socket behind.
        QFile::remove(QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::getuid()).arg(pipe_));
    }

    static constexpr int HelperWaitMs = 30000;
    static constexpr qint64 QuitWaitMs = 15000;

    QTemporaryDir profile_;
    QString pipe_;
    ScopedEnvironmentVariable pipeVariable_;
    ScopedEnvironmentVariable profileVariable_;
    ScopedEnvironmentVariable headlessVariable_;
};
