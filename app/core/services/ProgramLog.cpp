/*
 * Sends the program's Qt notes to a log file instead of the error stream. RouteNotesToProgramLog
 * installs LogNote as Qt's message handler and keeps the handler it replaces, which gets only
 * fatal notes. LogNote turns every other note into one text line (time, program name, kind,
 * category, message) and hands it to AppendToLog. AppendToLog opens, appends and closes the file
 * for each note, first renaming a log that has grown past a megabyte.
 */
#include "core/services/ProgramLog.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxLogBytes = 1024 * 1024;

QtMessageHandler previousHandler = nullptr;

const char *KindName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "note";
}

void AppendToLog(const QByteArray &line)
{
    // The path is worked out once, on the first note, so later changes to the environment or the
    // home folder are not seen; an empty path (no home folder) drops every note.
    static const QByteArray path = QFile::encodeName(ProgramLogPath());
    if (path.isEmpty())
        return;
    struct stat info {};
    // The size is checked before the write, so a log can end a little above 1048576 bytes; the
    // rename replaces any earlier didud.log.1, and the open below starts a new file.
    if (::stat(path.constData(), &info) == 0 && info.st_size > kMaxLogBytes)
        ::rename(path.constData(), (path + ".1").constData());
    int handle = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // ENOENT on the first note of a fresh account means the folder is missing: it is made and the
    // open is tried once more.
    if (handle < 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(QFile::decodeName(path)).absolutePath());
        handle = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    if (handle < 0)
        return;
    // One write per note: notes of two programs do not interleave.
    const ssize_t written = ::write(handle, line.constData(), size_t(line.size()));
    (void)written; // a note that does not fit is lost, nothing else
    ::close(handle);
}

void LogNote(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A fatal note goes only to the previous handler, so it ends the program as before and is not
    // written here.
    if (type == QtFatalMsg && previousHandler) {
        previousHandler(type, context, message);
        return;
    }
    QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
    line += ' ';
    line += QCoreApplication::applicationName().toUtf8();
    line += ' ';
    line += KindName(type);
    // Qt's "default" category is left out, so a plain qWarning line reads as time, name,
    // "warning", ": " and the message.
    if (context.category && qstrcmp(context.category, "default") != 0) {
        line += ' ';
        line += context.category;
    }
    line += ": ";
    line += message.toUtf8();
    line += '\n';
    AppendToLog(line);
}

} // namespace

QString ProgramLogPath()
{
    QString state = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    // A relative XDG_STATE_HOME counts as unset, and the ~/.local/state fallback is used instead.
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        const QString home = QDir::homePath();
        if (home.isEmpty() || home == QDir::rootPath())
            return {};
        state = home + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/didud/didud.log");
}

void RouteNotesToProgramLog()
{
    previousHandler = qInstallMessageHandler(LogNote);
}
