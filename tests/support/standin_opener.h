#pragma once
// A stand-in for the desktop's document opener (xdg-open): a small shell script
// the test writes into a folder of its own, which alone, or first, is on PATH
// for the lifetime of the object. The script notes the path it was asked to
// open and its process id, writes `errorOutput` (when given) to its error
// stream as the program it ran would, then runs `body` ("exit 0", "exit 3",
// "exec sleep 30", ...). A stand-in still running at the end is stopped.
//
// With `body` empty there is no opener at all: PATH holds only the empty folder.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

class StandInOpener {
public:
    explicit StandInOpener(const QByteArray &body, const QByteArray &errorOutput = {})
        : previousPath_(qgetenv("PATH"))
    {
        const QByteArray folder = QFile::encodeName(dir_.path());
        if (body.isEmpty()) {
            qputenv("PATH", folder);
            return;
        }
        QFile script(dir_.filePath(QStringLiteral("xdg-open")));
        if (script.open(QIODevice::WriteOnly)) {
            // Its output must not hold the test's output open after the test.
            QByteArray quoted = errorOutput;
            quoted.replace('\'', "'\\''");
            script.write("#!/bin/sh\n" + (errorOutput.isEmpty() ? QByteArray() : "printf '%s\\n' '" + quoted + "' >&2\n")
                         + "exec >/dev/null 2>&1 </dev/null\n"
                         "printf '%s' \"$1\" > '" + folder + "/opened'\n"
                         "echo $$ > '" + folder + "/pid'\n" + body + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", folder + ':' + previousPath_);
    }

    ~StandInOpener()
    {
        // Only a process that still runs the stand-in (or the sleep it became)
        // is stopped.
        const qint64 pid = read(dir_.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
        const QByteArray command = pid > 0 ? read(QStringLiteral("/proc/%1/cmdline").arg(pid)) : QByteArray();
        if (command.startsWith("sleep") || command.contains(QFile::encodeName(dir_.path())))
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        qputenv("PATH", previousPath_);
    }
    StandInOpener(const StandInOpener &) = delete;
    StandInOpener &operator=(const StandInOpener &) = delete;

    // The path the opener was asked to open; empty when it never ran.
    QString opened() const { return QFile::decodeName(read(dir_.filePath(QStringLiteral("opened")))); }

private:
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QByteArray previousPath_;
};
