#include "core/services/os/FileServices.h"
#include "core/services/os/Platform.h"

#include "messages.h"
#include "scoped_settings.h"
#include "standin_opener.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString MakeFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("data");
    return path;
}

// A second process that holds a file open, with `openFlags`, and optionally a
// byte-range lock on it, until released.
class OtherProcess {
public:
    OtherProcess(const QString &path, int openFlags, int lockCommand = 0, short lockType = F_UNLCK)
    {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
            return;
        const QByteArray native = QFile::encodeName(path);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Child: only async-signal-safe calls from here on.
            ::close(ready_[0]);
            ::close(release_[1]);
            const int fd = ::open(native.constData(), openFlags);
            struct flock lock {};
            lock.l_type = lockType;
            lock.l_whence = SEEK_SET;
            const bool locked = lockCommand == 0 || (fd >= 0 && ::fcntl(fd, lockCommand, &lock) == 0);
            const char ok = (fd >= 0 && locked) ? '1' : '0';
            if (::write(ready_[1], &ok, 1) != 1)
                ::_exit(2);
            char buffer = 0;
            while (::read(release_[0], &buffer, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready_[1]);
        ::close(release_[0]);
        char ok = '0';
        ready = pid_ > 0 && ::read(ready_[0], &ok, 1) == 1 && ok == '1';
    }

    ~OtherProcess() { release(); }

    void release()
    {
        if (pid_ <= 0)
            return;
        ::close(release_[1]);
        ::close(ready_[0]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    bool ready = false; // the file is open (and locked, when asked)

private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
};

class EventCounter : public QObject {
public:
    int events = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            ++events;
            return true;
        }
        return QObject::event(e);
    }
};

// A desktop as a bare X server or ssh -X gives it: no session bus, and the
// desktop's files in folders of the test's own. Its default program for PDF
// files is "betrachter", listed with the single-instance option that asks a
// running instance over the session bus, as PDF viewers list it. The viewer
// notes its arguments, one a line, and then runs `body`.
class DesktopWithoutSessionBus {
public:
    explicit DesktopWithoutSessionBus(const QByteArray &viewerBody, bool defaultViewer = true)
    {
        const QString share = dir_.filePath(QStringLiteral("share"));
        QDir().mkpath(share + QStringLiteral("/applications"));
        QDir().mkpath(dir_.filePath(QStringLiteral("config")));
        // The system's types of files, without its programs.
        QFile::link(QStringLiteral("/usr/share/mime"), share + QStringLiteral("/mime"));
        write(QStringLiteral("betrachter"),
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(dir_.filePath(QStringLiteral("arguments")))
                  + "'\n" + viewerBody + "\n");
        QFile::setPermissions(dir_.filePath(QStringLiteral("betrachter")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!defaultViewer)
            return;
        write(QStringLiteral("share/applications/betrachter.desktop"),
              "[Desktop Entry]\nType=Application\nName=Betrachter\nMimeType=application/pdf;\n"
              "Exec=\"" + QFile::encodeName(dir_.filePath(QStringLiteral("betrachter"))) + "\" --unique %U\n");
        write(QStringLiteral("config/mimeapps.list"), "[Default Applications]\napplication/pdf=betrachter.desktop\n");
    }
    DesktopWithoutSessionBus(const DesktopWithoutSessionBus &) = delete;
    DesktopWithoutSessionBus &operator=(const DesktopWithoutSessionBus &) = delete;

    // The viewer's arguments when it ran; empty when it never did.
    QStringList viewerArguments() const
    {
        QFile file(dir_.filePath(QStringLiteral("arguments")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    void write(const QString &name, const QByteArray &text) const
    {
        QFile file(dir_.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QTemporaryDir dir_;
    const QByteArray root_ = QFile::encodeName(dir_.path());
    ScopedEnvironmentVariable bus_{"DBUS_SESSION_BUS_ADDRESS", QByteArray()};
    ScopedEnvironmentVariable desktop_{"XDG_CURRENT_DESKTOP", QByteArray()};
    ScopedEnvironmentVariable runtime_{"XDG_RUNTIME_DIR", root_}; // holds no bus socket
    ScopedEnvironmentVariable configHome_{"XDG_CONFIG_HOME", root_ + "/config"};
    ScopedEnvironmentVariable configDirs_{"XDG_CONFIG_DIRS", root_ + "/etc"};
    ScopedEnvironmentVariable dataHome_{"XDG_DATA_HOME", root_ + "/data"};
    ScopedEnvironmentVariable dataDirs_{"XDG_DATA_DIRS", root_ + "/share"};
};

// What the desktop's opener writes when the viewer it started cannot reach
// the session bus, before it ends with 4 ("the action failed").
const QByteArray NoBusText = "Not connected to D-Bus server";

} // namespace

TEST(FileLock, MissingOrFreeFileIsNotLockedAndShowsNothing)
{
    QTemporaryDir dir;
    MessageRecorder presenter;
    EXPECT_FALSE(IsFileLocked(dir.filePath(QStringLiteral("missing.xlsx"))));
    EXPECT_FALSE(IsFileLocked(MakeFile(dir, QStringLiteral("free.xlsx"))));
    EXPECT_TRUE(presenter.shown.isEmpty());
}

TEST(FileLock, LockHeldByAnotherProcessIsReportedOnce)
{
    struct Case {
        const char *name;
        int command;
        short type;
    };
    const Case cases[] = {
        {"open-file-description write lock", F_OFD_SETLK, F_WRLCK},
        {"classic read lock", F_SETLK, F_RDLCK},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = MakeFile(dir, QStringLiteral("Anbau.xlsx"));
        OtherProcess other(path, c.type == F_RDLCK ? O_RDONLY : O_RDWR, c.command, c.type);
        ASSERT_TRUE(other.ready) << c.name;

        MessageRecorder presenter;
        EXPECT_TRUE(IsFileLocked(path)) << c.name;
        ASSERT_EQ(presenter.shown.size(), 1) << c.name;
        EXPECT_EQ(presenter.shown.front().text, QStringLiteral("Datei ") + path + QStringLiteral(" gesperrt!"));
        EXPECT_EQ(presenter.shown.front().caption, QStringLiteral("FEHLER"));

        other.release();
        EXPECT_FALSE(IsFileLocked(path)) << c.name;
        EXPECT_EQ(presenter.shown.size(), 1);
    }
}

TEST(FileLock, FileAnotherProcessHoldsOpenForWritingWithoutALockIsLocked)
{
    struct Case {
        const char *name;
        int flags;
        bool throughHardLink; // the other program reached the file by another name
        bool locked;
    };
    const Case cases[] = {
        {"open for writing", O_WRONLY, false, true},
        {"open for reading and writing", O_RDWR, false, true},
        {"appending, under another name", O_WRONLY | O_APPEND, true, true},
        {"open for reading only", O_RDONLY, false, false},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = MakeFile(dir, QStringLiteral("Anbau.csv"));
        const QString otherName = dir.filePath(QStringLiteral("Kopie.csv"));
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()), 0);
        OtherProcess other(c.throughHardLink ? otherName : path, c.flags);
        ASSERT_TRUE(other.ready) << c.name;

        MessageRecorder presenter;
        EXPECT_EQ(IsFileLocked(path), c.locked) << c.name;
        EXPECT_EQ(presenter.size(), c.locked ? 1 : 0) << c.name;
        other.release();
        EXPECT_FALSE(IsFileLocked(path)) << c.name;
    }

    // This program's own open file is no other program's.
    QTemporaryDir dir;
    QFile own(MakeFile(dir, QStringLiteral("Liste.csv")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Append));
    MessageRecorder presenter;
    EXPECT_FALSE(IsFileLocked(own.fileName()));
}

TEST(FileLock, OfficeLockFileOrNoWriteAccessCountsAsLocked)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir, QStringLiteral("Liste.xlsx"));
    MakeFile(dir, QStringLiteral(".~lock.Liste.xlsx#"));
    MessageRecorder presenter;
    EXPECT_TRUE(IsFileLocked(path));
    EXPECT_TRUE(IsFileLocked(dir.path())); // a folder cannot be written as a file
    if (::geteuid() != 0) {                // the superuser may write anyway
        const QString readOnly = MakeFile(dir, QStringLiteral("ro.csv"));
        QFile::setPermissions(readOnly, QFile::ReadOwner);
        EXPECT_TRUE(IsFileLocked(readOnly));
    }
    EXPECT_EQ(presenter.shown.size(), ::geteuid() != 0 ? 3 : 2);
}

TEST(FileServices, TryOpenDocumentChecksThePathFirst)
{
    QTemporaryDir dir;
    QStringList opened;
    bool accept = true;
    const ScopedDocumentOpener opener([&](const QString &path, QString *) {
        opened << path;
        return accept;
    });
    MessageRecorder presenter;

    // Missing: message 20 naming it, with the caller's advice or a plain
    // "missing".
    const QString aum = dir.filePath(QStringLiteral("AUM"));
    TryOpenDocument(aum);
    TryOpenDocument(aum, QStringLiteral("Legen Sie den Ordner an."));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(presenter.shown.size(), 2);
    EXPECT_EQ(presenter.shown.front().caption, QStringLiteral("HINWEIS"));
    const QString named = MessageText(Msg::CannotOpen) + QStringLiteral("\n\n") + aum + QLatin1Char('\n');
    EXPECT_EQ(presenter.shown.at(0).text, named + QStringLiteral("Diese Datei oder dieser Ordner fehlt."));
    EXPECT_EQ(presenter.shown.at(1).text, named + QStringLiteral("Legen Sie den Ordner an."));
    presenter.shown.clear();

    const QString manual = MakeFile(dir, QStringLiteral("Feldrahilfe.pdf"));
    TryOpenDocument(manual);
    TryOpenDocument(dir.path()); // a folder
    EXPECT_EQ(opened, (QStringList{manual, dir.path()}));
    EXPECT_TRUE(presenter.shown.isEmpty());

    accept = false;
    TryOpenDocument(manual);
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_TRUE(presenter.shown.at(0).text.contains(QLatin1Char('\n') + manual)) << presenter.shown.at(0).text.toStdString();
}

TEST(FileServices, TryOpenDocumentReportsTheOpenersOutcomeNotItsStart)
{
    QTemporaryDir dir;
    const QString manual = MakeFile(dir, QStringLiteral("Feldrahilfe.pdf"));
    struct Case {
        const char *name;
        QByteArray opener;
        bool opens;
        bool stillRunning; // the opener runs the viewer itself
        const char *advice; // what message 20 tells to install
    };
    const Case cases[] = {
        {"the desktop hands it to its viewer", "exit 0", true, false, {}},
        {"no program for the type", "exit 3", false, false, "einen PDF-Betrachter"},
        // Killed, it tells nothing about programs for the type.
        {"the opener dies", "kill -9 $$", false, false, "abgebrochen"},
        {"the viewer runs inside the opener", "exec sleep 30", true, true, {}},
        {"no opener installed", "", false, false, "sudo apt-get install xdg-utils"},
    };
    for (const Case &c : cases) {
        const StandInOpener opener(c.opener);
        MessageRecorder presenter;
        bool eventsFlowed = false;
        if (c.stillRunning)
            QTimer::singleShot(0, [&eventsFlowed] { eventsFlowed = true; });
        QElapsedTimer clock;
        clock.start();

        TryOpenDocument(manual);

        if (!c.opener.isEmpty()) {
            EXPECT_EQ(opener.opened(), manual) << c.name;
        }
        EXPECT_EQ(presenter.size(), c.opens ? 0 : 1) << c.name;
        if (!c.opens && presenter.size() == 1) {
            EXPECT_EQ(presenter.at(0).caption, QStringLiteral("HINWEIS")) << c.name;
            EXPECT_TRUE(presenter.at(0).text.startsWith(MessageText(Msg::CannotOpen) + QStringLiteral("\n\n") + manual))
                << c.name;
            EXPECT_TRUE(presenter.at(0).text.contains(QString::fromUtf8(c.advice))) << c.name;
        }
        if (c.stillRunning) {
            // Neither waits for the viewer to close nor freezes the window.
            EXPECT_LT(clock.elapsed(), 10000) << c.name;
            EXPECT_TRUE(eventsFlowed) << c.name;
        }
    }
}

TEST(FileServices, AViewerThatNeedsTheSessionBusStillOpensTheDocumentWithoutOne)
{
    QTemporaryDir dir;
    const QString manual = MakeFile(dir, QStringLiteral("Feldrahilfe.pdf"));
    const DesktopWithoutSessionBus desktop("exit 0");
    const StandInOpener opener("exit 4", NoBusText);
    MessageRecorder presenter;

    TryOpenDocument(manual);

    EXPECT_EQ(opener.opened(), manual);
    // Started by the program itself, without the option that needs the bus.
    EXPECT_EQ(desktop.viewerArguments(), QStringList{manual});
    EXPECT_TRUE(presenter.isEmpty()) << presenter.at(0).text.toStdString();
}

TEST(FileServices, AProgramThatCannotStartIsToldApartFromNoProgram)
{
    QTemporaryDir dir;
    const QString manual = MakeFile(dir, QStringLiteral("Feldrahilfe.pdf"));
    struct Case {
        const char *name;
        QByteArray viewer;  // the viewer's body, started without the bus
        bool defaultViewer; // the desktop names one for PDF files
        QByteArray bus;     // null: no session bus
        QStringList said;   // what message 20 says below the path
        bool viewerStarted;
    };
    const Case cases[] = {
        {"without a bus the viewer fails on its own too", "echo 'Kann die Anzeige :0 nicht öffnen' >&2; exit 1",
         true, QByteArray(),
         {QStringLiteral("„betrachter“ ließ sich nicht starten"), QStringLiteral("Kann die Anzeige :0 nicht öffnen")},
         true},
        {"with a bus the opener's failure stands", "exit 0", true, "unix:path=/nonexistent/bus",
         {QStringLiteral("ließ sich nicht starten"), QString::fromUtf8(NoBusText)}, false},
        {"no program named for the type to start directly", "exit 0", false, QByteArray(),
         {QStringLiteral("ließ sich nicht starten"), QString::fromUtf8(NoBusText)}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopWithoutSessionBus desktop(c.viewer, c.defaultViewer);
        const ScopedEnvironmentVariable bus("DBUS_SESSION_BUS_ADDRESS", c.bus);
        const StandInOpener opener("exit 4", NoBusText);
        MessageRecorder presenter;

        TryOpenDocument(manual);

        EXPECT_EQ(desktop.viewerArguments().isEmpty(), !c.viewerStarted);
        ASSERT_EQ(presenter.size(), 1);
        const QString text = presenter.at(0).text;
        EXPECT_EQ(presenter.at(0).caption, QStringLiteral("HINWEIS"));
        EXPECT_TRUE(text.startsWith(MessageText(Msg::CannotOpen) + QStringLiteral("\n\n") + manual + QLatin1Char('\n')))
            << text.toStdString();
        for (const QString &part : c.said)
            EXPECT_TRUE(text.contains(part)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Es ist kein"))) << text.toStdString();
    }
}

// Under a system language other than German, the programs the user meets in
// the middle of a German task (the viewer the desktop's opener starts, the
// viewer started directly without a session bus, a program run directly)
// show their menus in the program's language; the user's formats (LC_ALL)
// stay, and the program's own environment is left as it was.
TEST(FileServices, ProgramsStartedForTheUserSpeakTheProgramsLanguage)
{
    const ScopedEnvironmentVariable all("LC_ALL", "en_US.UTF-8");
    const ScopedEnvironmentVariable language("LANGUAGE", "en_US:en");
    const ScopedEnvironmentVariable messages("LC_MESSAGES", "en_GB.UTF-8");
    QTemporaryDir dir;
    const QString manual = MakeFile(dir, QStringLiteral("Feldrahilfe.pdf"));
    const QString noted = dir.filePath(QStringLiteral("language"));
    const QByteArray noteLanguage = "printf '%s|%s|%s|%s' \"$LANGUAGE\" \"$LC_MESSAGES\" \"${LC_ALL-ohne}\" \"$LANG\" > '"
                                    + QFile::encodeName(noted) + "'";
    const QString program = dir.filePath(QStringLiteral("programm.sh"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + noteLanguage + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const auto languageSeen = [&noted] {
        QElapsedTimer clock;
        clock.start();
        QFile file(noted);
        while (!file.exists() && clock.elapsed() < 5000)
            QThread::msleep(20);
        QThread::msleep(50);
        const std::string text = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
        QFile::remove(noted);
        return text;
    };
    const std::string german = "de_DE:de|de_DE.UTF-8|ohne|en_US.UTF-8";
    MessageRecorder presenter;
    {
        SCOPED_TRACE("the desktop's opener");
        const StandInOpener opener(noteLanguage + "\nexit 0");
        TryOpenDocument(manual);
        EXPECT_EQ(languageSeen(), german);
    }
    {
        SCOPED_TRACE("the viewer started directly");
        const DesktopWithoutSessionBus desktop(noteLanguage);
        const StandInOpener opener("exit 4", NoBusText);
        TryOpenDocument(manual);
        EXPECT_EQ(languageSeen(), german);
    }
    {
        SCOPED_TRACE("a program run directly");
        EXPECT_TRUE(RunOrOpen(true, program));
        EXPECT_EQ(languageSeen(), german);
        EXPECT_TRUE(RunOrOpen(false, program));
        EXPECT_EQ(languageSeen(), german);
    }
    EXPECT_TRUE(presenter.isEmpty()) << presenter.at(0).text.toStdString();
    EXPECT_EQ(qgetenv("LC_ALL"), "en_US.UTF-8");
    EXPECT_EQ(qgetenv("LANGUAGE"), "en_US:en");
}

// A machine without the German locale: a program told LC_MESSAGES (or LANG)
// of a locale it cannot load drops every setting of the user's and runs
// in "C", without the character set for umlauts. The translations
// (LANGUAGE) still apply in the user's own locale.
TEST(FileServices, ProgramsStartedForTheUserKeepTheUsersLocaleWhenGermanIsMissing)
{
    QTemporaryDir noLocales;
    const ScopedEnvironmentVariable locales("LOCPATH", QFile::encodeName(noLocales.path()));
    const ScopedEnvironmentVariable all("LC_ALL", QByteArray());
    const ScopedEnvironmentVariable messages("LC_MESSAGES", QByteArray());
    for (const QByteArray &lang : {QByteArray("en_US.UTF-8"), QByteArray("C")}) {
        SCOPED_TRACE(lang.constData());
        const ScopedEnvironmentVariable language("LANG", lang);
        const QProcessEnvironment environment = Platform::UserProgramEnvironment();
        EXPECT_EQ(environment.value(QStringLiteral("LANG")), QString::fromLatin1(lang));
        EXPECT_FALSE(environment.contains(QStringLiteral("LC_MESSAGES")));
        EXPECT_EQ(environment.value(QStringLiteral("LANGUAGE")), QStringLiteral("de_DE:de"));
    }
}

TEST(FileServices, WebAddressesGoToTheDesktopsOpener)
{
    const StandInOpener opener("exit 0");
    const QString address = QStringLiteral("https://www.example.de/agrarfoerderung/schlaginfo/");
    EXPECT_TRUE(OpenWebAddress(address));
    // Handed over without waiting: the opener notes it a moment later.
    QElapsedTimer clock;
    clock.start();
    while (opener.opened().isEmpty() && clock.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_EQ(opener.opened(), address);

    EXPECT_FALSE(OpenWebAddress(QStringLiteral("/usr/bin/xterm")));
}

TEST(FileServices, AWebAddressWithoutABrowserSaysWhatToInstall)
{
    const StandInOpener opener("exit 3");
    QString reason;
    EXPECT_FALSE(OpenWebAddress(QStringLiteral("https://www.example.de/agrarfoerderung/schlaginfo/"), &reason));
    for (const char *part : {"kein Browser", "firefox-esr", "chromium"})
        EXPECT_TRUE(reason.contains(QString::fromUtf8(part))) << reason.toStdString();
}

TEST(FileServices, RunOrOpenReportsTheRealOutcome)
{
    QTemporaryDir dir;
    QStringList opened;
    const ScopedDocumentOpener opener([&](const QString &path, QString *) {
        opened << path;
        return true;
    });
    MessageRecorder presenter;

    // A missing file is a failure, with the system's text.
    EXPECT_FALSE(RunOrOpen(false, dir.filePath(QStringLiteral("none.xlsx"))));
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown.front().caption, QStringLiteral("FEHLER"));
    EXPECT_FALSE(presenter.shown.front().text.isEmpty());

    // A document goes to its default program.
    const QString workbook = MakeFile(dir, QStringLiteral("Anbau.xlsx"));
    EXPECT_TRUE(RunOrOpen(false, workbook));
    EXPECT_EQ(opened, QStringList{workbook});

    // A program is run; waiting gives its exit code, and events keep flowing.
    bool eventHandled = false;
    QTimer::singleShot(0, [&] { eventHandled = true; });
    EXPECT_TRUE(RunOrOpen(true, QStringLiteral("/bin/sh"), QStringLiteral("-c \"sleep 0.2\"")));
    EXPECT_TRUE(eventHandled);
    EXPECT_FALSE(RunOrOpen(true, QStringLiteral("/bin/sh"), QStringLiteral("-c \"exit 3\"")));
    EXPECT_TRUE(RunOrOpen(false, QStringLiteral("sh"), QStringLiteral("-c true")));
    EXPECT_EQ(presenter.shown.size(), 1);
}

TEST(FileServices, ProcessMessagesEveryIntervalTimes)
{
    EventCounter counter;
    const auto post = [&] { QCoreApplication::postEvent(&counter, new QEvent(QEvent::User)); };

    post();
    ProcessMessagesEvery(7, 3);
    EXPECT_EQ(counter.events, 0);
    ProcessMessagesEvery(9, 3);
    EXPECT_EQ(counter.events, 1);
    post();
    ProcessMessagesEvery(5, 0); // an interval of 0 counts as 1
    EXPECT_EQ(counter.events, 2);
}
