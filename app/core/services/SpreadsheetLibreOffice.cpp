#include "core/services/SpreadsheetLibreOffice.h"

#include "core/services/os/FileServices.h"
#include "core/services/IniFile.h"
#include "core/services/Messages.h"
#include "core/services/os/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Installed beside the program by the build (cmake/calc_helper.cmake).
constexpr const char *HelperFileName = "calc_workbook.py";
constexpr const char *kInstallCalc = "Installieren Sie LibreOffice Calc mit „sudo apt-get install "
                                     "libreoffice-calc python3-uno“.";
// LibreOffice names its pipes per user, so one fixed name is one per user.
constexpr const char *DailyPipeName = "didud_office";

// Debian's python3-uno installs the "uno" module for the system's Python only;
// a Python of the user's own (a virtual or version-managed one) found first
// on the search path cannot import it.
QString SystemPython()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    if (QFileInfo(debian).isExecutable())
        return debian;
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

struct HelperRun {
    enum class End { NotStarted, TimedOut, Crashed, Exited } end = End::NotStarted;
    int exitCode = -1;
    QString errorText; // what the helper wrote to its error stream
};

// Runs the helper and waits for it, at most `timeoutMs`. With an application
// the window keeps painting meanwhile; what the user types or clicks waits, so
// a second click cannot start a second helper.
HelperRun RunHelper(const LibreOfficeSettings &settings, const QStringList &arguments)
{
    HelperRun run;
    QProcess process;
    // The office the helper starts shows its dialogs in the program's language.
    process.setProcessEnvironment(Platform::UserProgramEnvironment());
    process.setProgram(settings.interpreter);
    process.setArguments(QStringList{settings.helperScript} + arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) {
        run.errorText = process.errorString();
        return run;
    }
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        deadline.start(settings.timeoutMs);
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        process.waitForFinished(settings.timeoutMs);
    }
    if (process.state() != QProcess::NotRunning) {
        // Only the helper goes: an office it started runs on by itself.
        process.kill();
        process.waitForFinished();
        run.end = HelperRun::End::TimedOut;
        return run;
    }
    run.errorText = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() == QProcess::CrashExit) {
        run.end = HelperRun::End::Crashed;
        return run;
    }
    run.end = HelperRun::End::Exited;
    run.exitCode = process.exitCode();
    return run;
}

} // namespace

LibreOfficeSettings LibreOfficeSettings::FromEnvironment()
{
    LibreOfficeSettings settings;
    settings.interpreter = SystemPython();
    const QString folder = ProgramFolder();
    if (!folder.isEmpty())
        settings.helperScript = folder + QLatin1String(HelperFileName);
    settings.pipeName = qEnvironmentVariable("DIDUD_OFFICE_PIPE", QLatin1String(DailyPipeName));
    settings.profileFolder = qEnvironmentVariable("DIDUD_OFFICE_PROFILE");
    settings.headless = qEnvironmentVariable("DIDUD_OFFICE_HEADLESS") == QLatin1String("1");
    return settings;
}

void LibreOfficeCalc::OpenWorkbookAndClear(const QString &fileName, const QString &sheetName, bool clear,
                                           const QString &firstCells, const QString &lastCells)
{
    // Lists that do not pair up are found before anything opens.
    const QStringList ranges = clear ? CellRanges(firstCells, lastCells) : QStringList();

    QStringList arguments{QStringLiteral("open"), QStringLiteral("--pipe"), settings_.pipeName};
    if (!settings_.profileFolder.isEmpty())
        arguments << QStringLiteral("--profile") << settings_.profileFolder;
    if (settings_.headless)
        arguments << QStringLiteral("--headless");
    arguments << QStringLiteral("--url") << WorkbookUrl(fileName) << QStringLiteral("--sheet") << sheetName;
    for (const QString &range : ranges)
        arguments << QStringLiteral("--range") << range;

    // Without Python or the helper the office cannot be started either.
    const bool runnable = !settings_.interpreter.isEmpty() && QFileInfo(settings_.helperScript).isFile();
    const HelperRun run = runnable ? RunHelper(settings_, arguments) : HelperRun();
    switch (run.end) {
    case HelperRun::End::NotStarted:
        ShowCannotOpen(fileName,
                       settings_.interpreter.isEmpty()
                           ? QStringLiteral("Python 3 fehlt, das LibreOffice Calc startet. %1").arg(QLatin1String(kInstallCalc))
                       : !QFileInfo(settings_.helperScript).isFile()
                           ? QStringLiteral("Das Hilfsprogramm „%1“ fehlt im Programmordner. Bauen Sie das Programm "
                                            "neu (scripts/run.sh).")
                                 .arg(settings_.helperScript)
                           : QStringLiteral("Python 3 ließ sich nicht starten: %1 %2")
                                 .arg(run.errorText, QLatin1String(kInstallCalc)),
                       MessageKind::Error);
        return;
    case HelperRun::End::TimedOut:
        ShowCannotOpen(fileName, QStringLiteral("LibreOffice Calc antwortete nicht."), MessageKind::Error);
        return;
    case HelperRun::End::Crashed:
        throw SpreadsheetError(QStringLiteral("Das Hilfsprogramm für LibreOffice ist abgestürzt: %1")
                                   .arg(run.errorText));
    case HelperRun::End::Exited:
        break;
    }
    switch (static_cast<CalcHelperExit>(run.exitCode)) {
    case CalcHelperExit::Done:
        return;
    case CalcHelperExit::CannotOpen:
        // The helper says why: no office, no Python binding, no answer, a
        // workbook that does not load.
        ShowCannotOpen(fileName, run.errorText, MessageKind::Error);
        return;
    case CalcHelperExit::ClearFailed:
        throw SpreadsheetError(run.errorText);
    case CalcHelperExit::ReadOnly:
        // Open for the user to read, but what they fill in cannot be saved
        // there, and the old entries still stand.
        ShowMessageKind(QStringLiteral("Die Mappe wurde nur zum Lesen geöffnet; ihre Eingabebereiche wurden nicht "
                                       "geleert.\n\n%1\n\nSie ist an einem anderen Arbeitsplatz oder in einem "
                                       "anderen Programm geöffnet, oder die Datei ist schreibgeschützt. Schließen "
                                       "Sie die Mappe in LibreOffice Calc und dort, wo sie sonst geöffnet ist, und "
                                       "öffnen Sie sie dann erneut.")
                            .arg(QDir::toNativeSeparators(fileName)),
                        MessageKind::Warning);
        return;
    }
    // Wrong arguments, or a fault of the helper itself.
    throw SpreadsheetError(QStringLiteral("Das Hilfsprogramm für LibreOffice endete mit dem Code %1: %2")
                               .arg(run.exitCode)
                               .arg(run.errorText));
}

#if !defined(Q_OS_WIN)
std::unique_ptr<SpreadsheetAutomation> PlatformSpreadsheetAutomation()
{
    return std::make_unique<LibreOfficeCalc>(LibreOfficeSettings::FromEnvironment());
}
#endif
