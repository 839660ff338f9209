// The program's own scratch files and folders: whatever step a kill ends a
// run at, the next run leaves nothing of them behind, and it never removes
// anything of the user's: not a renamed or copied folder, not a file added,
// not a look-alike name, nothing behind a link or on a file system mounted
// inside.
#include "core/services/SafeFile.h"
#include "core/services/ScratchFiles.h"

#include "folder_listing.h"
#include "killed_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Put(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes `content` into a file the run makes in its folder.
void MakeIn(ScratchFolder &folder, const QString &relative, const QByteArray &content)
{
    const int handle = folder.makeFile(folder.path() + u'/' + relative);
    if (handle < 0)
        throw std::runtime_error("makeFile");
    if (::write(handle, content.constData(), size_t(content.size())) != content.size())
        throw std::runtime_error("write");
    ::close(handle);
}

// What the exchange's work folder holds: the applicant's XML and the
// geometries, unpacked by the run.
void FillLikeAnExport(ScratchFolder &folder)
{
    MakeIn(folder, "276031234567890.xml", "<antrag/>");
    if (!folder.makeFolder(folder.path() + "/geometrien"))
        throw std::runtime_error("makeFolder");
    for (const char *name : {"teilschlaege.shp", "teilschlaege.dbf"})
        MakeIn(folder, QStringLiteral("geometrien/") + name, "geometry");
}

// What the office puts into the pdf step's folder: things the run never
// names one by one.
void FillLikeTheOffice(const ScratchFolder &folder)
{
    Put(folder.path() + "/profile/user/registrymodifications.xcu", "<x/>");
    Put(folder.path() + "/out/1234567890_2021.pdf", "%PDF-1.4");
    Put(folder.path() + "/1234567890_2021.xlsx", "PK");
}

TEST(ScratchFiles, AKillAtAnyStepLeavesNothingAfterTheNextRun)
{
    const ScopedJournalHome home;
    const struct {
        const char *what;
        std::function<void(const QString &parent)> run;
        const char *before;  // what the folder holds before the run
        const char *after;   // what it holds after the next run
        const char *content; // of "VXPara.ini" when it is there: old or new
    } cases[] = {
        {"work folder",
         [](const QString &parent) {
             ScratchFolder work(parent + "/1234567890");
             FillLikeAnExport(work);
         },
         "", "", ""},
        {"pdf scratch folder",
         [](const QString &parent) {
             const ScratchFolder scratch(parent + "/didud-pdf-", ScratchFolder::Naming::RandomSuffix,
                                         ScratchFolder::Contents::Helper);
             FillLikeTheOffice(scratch);
         },
         "", "", ""},
        {"layouts written whole",
         [](const QString &parent) {
             if (WriteFileWhole(parent + "/VXPara.ini", "[Dg]\nneu=1\n") != 0)
                 throw std::runtime_error("write");
         },
         "VXPara.ini", "VXPara.ini", "either"},
        {"a copy that keeps an existing file",
         [](const QString &parent) {
             if (WriteFileWhole(parent + "/AnwDvo2026.xlsm", "PK", ExistingFile::Keep) != 0)
                 throw std::runtime_error("write");
         },
         "", "", ""},
    };
    for (const auto &c : cases) {
        bool finished = false;
        for (int steps = 1; steps < 100 && !finished; ++steps) {
            const QTemporaryDir parent;
            if (*c.before)
                Put(parent.filePath(c.before), "[Dg]\nalt=1\n");
            const Ended ended = RunKilledAfter(steps, [&] { c.run(parent.path()); });
            ASSERT_NE(ended, Ended::Failed) << c.what << ", step " << steps;
            finished = ended == Ended::Finished;

            RemoveLeftovers(); // the next run
            const std::string listing = FolderListing(parent.path());
            if (std::string(c.what) == "a copy that keeps an existing file")
                EXPECT_TRUE(listing == "" || listing == "AnwDvo2026.xlsm") << c.what << ", step " << steps << ": " << listing;
            else
                EXPECT_EQ(listing, c.after) << c.what << ", killed after step " << steps;
            if (*c.content) {
                const QByteArray content = Read(parent.filePath("VXPara.ini"));
                EXPECT_TRUE(content == "[Dg]\nalt=1\n" || content == "[Dg]\nneu=1\n") << content.constData();
            }
            EXPECT_EQ(home.deadJournals(), QStringList()) << c.what << ", killed after step " << steps;
        }
        EXPECT_TRUE(finished) << c.what;
    }
    // A clean-up killed at any step: the one after it finishes the work.
    bool cleaned = false;
    for (int steps = 1; steps < 100 && !cleaned; ++steps) {
        const QTemporaryDir parent;
        ASSERT_EQ(RunKilledAfter(0, [&] { FillLikeAnExport(Abandoned<ScratchFolder>(parent.filePath("1234567890"))); }),
                  Ended::Killed);
        const Ended ended = RunKilledAfter(steps, [] { RemoveLeftovers(); });
        ASSERT_NE(ended, Ended::Failed) << "clean-up, step " << steps;
        cleaned = ended == Ended::Finished;
        RemoveLeftovers();
        EXPECT_EQ(FolderListing(parent.path()), "") << "clean-up killed after step " << steps;
        EXPECT_EQ(home.deadJournals(), QStringList()) << "clean-up killed after step " << steps;
    }
    EXPECT_TRUE(cleaned);

    // The work folder's name is free again for the next run.
    const QTemporaryDir parent;
    ASSERT_EQ(RunKilledAfter(6, [&] {
                  ScratchFolder &work = Abandoned<ScratchFolder>(parent.filePath("1234567890"));
                  FillLikeAnExport(work);
              }),
              Ended::Killed);
    const ScratchFolder next(parent.filePath("1234567890"));
    EXPECT_EQ(next.path(), parent.filePath("1234567890"));
}

// A run killed when its work is done, before it could tidy up: it leaves a
// work folder "1234567890" with the applicant's files, a pdf step's folder
// and a scratch file of a list.
void LeaveLeftovers(const QString &output, const QString &temp)
{
    ASSERT_EQ(RunKilledAfter(0,
                             [&] {
                                 FillLikeAnExport(Abandoned<ScratchFolder>(output + "/1234567890"));
                                 FillLikeTheOffice(Abandoned<ScratchFolder>(temp + "/didud-pdf-",
                                                                            ScratchFolder::Naming::RandomSuffix,
                                                                            ScratchFolder::Contents::Helper));
                                 ScratchFile &list = Abandoned<ScratchFile>(output + "/1234567890_2021.csv");
                                 if (::write(list.handle(), "half", 4) != 4)
                                     throw std::runtime_error("write");
                             }),
              Ended::Killed);
}

TEST(ScratchFiles, TheNextRunRemovesNothingOfTheUsers)
{
    const ScopedJournalHome home;
    const struct {
        const char *what;
        std::function<void(const QString &output, const QString &temp, const QString &elsewhere)> user; // after the kill
        const char *output;    // what the output folder holds after the next run
        const char *elsewhere; // and the folder elsewhere
        const char *temp = ""; // and the temporary folder
    } cases[] = {
        {"the work folder renamed to keep the shapes, a file added",
         [](const QString &output, const QString &, const QString &) {
             QDir().rename(output + "/1234567890", output + "/Geometrien-2021");
             Put(output + "/Geometrien-2021/auswertung.ods", "mine");
         },
         "Geometrien-2021 Geometrien-2021/.didud-arbeitsordner Geometrien-2021/276031234567890.xml "
         "Geometrien-2021/auswertung.ods Geometrien-2021/geometrien Geometrien-2021/geometrien/teilschlaege.dbf "
         "Geometrien-2021/geometrien/teilschlaege.shp",
         ""},
        {"a folder of the user's with a mark copied in",
         [](const QString &output, const QString &, const QString &) {
             Put(output + "/Fotos/1.jpg", "photo");
             QFile::copy(output + "/1234567890/.didud-arbeitsordner", output + "/Fotos/.didud-arbeitsordner");
         },
         "Fotos Fotos/.didud-arbeitsordner Fotos/1.jpg", ""},
        {"folders named like removals and hidden files named like scratch files",
         [](const QString &output, const QString &temp, const QString &) {
             Put(output + "/.didud-entfernen-Sicherung/brief.odt", "letter");
             Put(temp + "/.didud-entfernen-Entwurf/brief.odt", "draft");
             Put(temp + "/didud-pdf-Urlaub/bild.jpg", "holiday");
             Put(output + "/.1234567890_2021.xlsx.backup", "backup");
             Put(output + "/.1234567890_alt.csv.sicher", "kept");
         },
         ".1234567890_2021.xlsx.backup .1234567890_alt.csv.sicher .didud-entfernen-Sicherung "
         ".didud-entfernen-Sicherung/brief.odt",
         "",
         ".didud-entfernen-Entwurf .didud-entfernen-Entwurf/brief.odt didud-pdf-Urlaub didud-pdf-Urlaub/bild.jpg"},
        {"files the user added to the work folder",
         [](const QString &output, const QString &, const QString &) {
             Put(output + "/1234567890/auswertung.ods", "mine");
             Put(output + "/1234567890/geometrien/eigene.dbf", "mine");
         },
         "1234567890 1234567890/auswertung.ods 1234567890/geometrien 1234567890/geometrien/eigene.dbf", ""},
        {"the work folder replaced by a link to a folder of the same contents",
         [](const QString &output, const QString &, const QString &elsewhere) {
             QDir().rename(output + "/1234567890", elsewhere + "/1234567890");
             QFile::link(elsewhere + "/1234567890", output + "/1234567890");
         },
         "1234567890",
         "1234567890 1234567890/.didud-arbeitsordner 1234567890/276031234567890.xml 1234567890/geometrien "
         "1234567890/geometrien/teilschlaege.dbf 1234567890/geometrien/teilschlaege.shp"},
        {"a folder inside replaced by a link",
         [](const QString &output, const QString &, const QString &elsewhere) {
             QDir().rename(output + "/1234567890/geometrien", elsewhere + "/geometrien");
             QFile::link(elsewhere + "/geometrien", output + "/1234567890/geometrien");
         },
         "1234567890 1234567890/geometrien",
         "geometrien geometrien/teilschlaege.dbf geometrien/teilschlaege.shp"},
    };
    for (const auto &c : cases) {
        const QTemporaryDir output;
        const QTemporaryDir temp;
        const QTemporaryDir elsewhere;
        LeaveLeftovers(output.path(), temp.path());
        c.user(output.path(), temp.path(), elsewhere.path());

        RemoveLeftovers(); // the next run, and a write of a list beside it
        ASSERT_EQ(WriteFileWhole(output.filePath("1234567890_alt.csv"), "neu"), 0);
        QFile::remove(output.filePath("1234567890_alt.csv"));

        EXPECT_EQ(FolderListing(output.path()), c.output) << c.what;
        EXPECT_EQ(FolderListing(temp.path()), c.temp) << c.what;
        EXPECT_EQ(FolderListing(elsewhere.path()), c.elsewhere) << c.what;
        EXPECT_EQ(home.deadJournals(), QStringList()) << c.what;
    }
}

// Puts this process into a mount namespace of its own (as root, or as root
// of a user namespace of its own); false when the kernel refuses it.
bool EnterMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        Put("/proc/self/setgroups", "deny");
        Put("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1");
        Put("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1");
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs `work` in a child in a mount namespace of its own: its exit code,
// 77 when the kernel refuses the namespace or a mount.
int InMountNamespace(const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(EnterMountNamespace() ? work() : 77);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A file system mounted inside the leftovers of a killed run: 0 when
// everything on it stayed.
int CleanAroundMounts(const QString &output, const QString &temp)
{
    LeaveLeftovers(output, temp);
    const QString pdf = temp + u'/' + QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    const QStringList mounts{output + "/1234567890/geometrien", pdf + "/profile"};
    for (const QString &point : mounts) {
        if (::mount("tmpfs", QFile::encodeName(point).constData(), "tmpfs", 0, "size=1m") != 0)
            return 77;
        Put(point + "/Bericht.odt", "report");
        Put(point + "/Fotos/1.jpg", "photo");
        Put(point + "/teilschlaege.shp", "the applicant's archive");
    }
    RemoveLeftovers();
    // What the run made beside the mounts went.
    if (QFileInfo::exists(output + "/1234567890/276031234567890.xml"))
        return 2;
    for (const QString &point : mounts) {
        for (const char *name : {"/Bericht.odt", "/Fotos/1.jpg", "/teilschlaege.shp"}) {
            if (!QFileInfo::exists(point + name))
                return 1;
        }
    }
    return 0;
}

TEST(ScratchFiles, NeverCrossesIntoAFileSystemMountedInside)
{
    const ScopedJournalHome home;
    const QTemporaryDir output;
    const QTemporaryDir temp;
    const int code = InMountNamespace([&] { return CleanAroundMounts(output.path(), temp.path()); });
    if (code == 77)
        GTEST_SKIP() << "the kernel refuses a mount namespace of its own to this process";
    EXPECT_NE(code, 1) << "a file on the mounted file system was removed";
    EXPECT_NE(code, 2) << "the run's own files were not removed";
    EXPECT_EQ(code, 0);
}

TEST(ScratchFiles, AFullHomeFolderNeverStopsAWriteElsewhere)
{
    const ScopedJournalHome home;
    const QTemporaryDir output;
    const int code = InMountNamespace([&] {
        // The journal's folder on a disk that is full.
        const QString journals = ScratchJournalFolder();
        QDir().mkpath(journals);
        if (::mount("tmpfs", QFile::encodeName(journals).constData(), "tmpfs", 0, "size=16k") != 0)
            return 77;
        QFile filler(journals + "/filler");
        if (filler.open(QIODevice::WriteOnly))
            while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
            }
        filler.close();
        if (WriteFileWhole(output.filePath("1234567890_2021.csv"), "neu") != 0)
            return 1;
        return Read(output.filePath("1234567890_2021.csv")) == "neu" && FolderListing(output.path()) == "1234567890_2021.csv"
            ? 0
            : 2;
    });
    if (code == 77)
        GTEST_SKIP() << "the kernel refuses a mount namespace of its own to this process";
    EXPECT_EQ(code, 0);
}

TEST(ScratchFiles, ACleanUpBesideARunningProgramLeavesItsThingsAlone)
{
    const ScopedJournalHome home;
    const QTemporaryDir parent;
    ScratchFolder work(parent.filePath("1234567890"));
    FillLikeAnExport(work);
    const ScratchFile list(parent.filePath("1234567890_2021.csv"));
    // Another program cleaning up over and over while this one writes.
    const pid_t cleaner = ::fork();
    ASSERT_GE(cleaner, 0);
    if (cleaner == 0) {
        for (int i = 0; i < 400; ++i)
            RemoveLeftovers();
        ::_exit(0);
    }
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(WriteFileWhole(parent.filePath("VXPara.ini"), QByteArray::number(i)), 0) << i;
    int status = 0;
    ASSERT_EQ(::waitpid(cleaner, &status, 0), cleaner);
    EXPECT_EQ(Read(parent.filePath("VXPara.ini")), "99");
    EXPECT_EQ(FolderListing(parent.path()),
              ("." + QFileInfo(list.path()).fileName().mid(1) + " 1234567890 1234567890/.didud-arbeitsordner "
               "1234567890/276031234567890.xml 1234567890/geometrien 1234567890/geometrien/teilschlaege.dbf "
               "1234567890/geometrien/teilschlaege.shp VXPara.ini")
                  .toStdString());
}

TEST(SafeFile, ReplacesTheFileAtTheEndOfAChainOfLinks)
{
    const ScopedJournalHome home;
    const QTemporaryDir dir;
    Put(dir.filePath("real/data.csv"), "old");
    QDir().mkpath(dir.filePath("out"));
    ASSERT_TRUE(QFile::link("real/data.csv", dir.filePath("link2.csv")));
    ASSERT_TRUE(QFile::link("../link2.csv", dir.filePath("out/1234567890_2021.csv")));

    ASSERT_EQ(WriteFileWhole(dir.filePath("out/1234567890_2021.csv"), "new"), 0);

    EXPECT_TRUE(QFileInfo(dir.filePath("out/1234567890_2021.csv")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("link2.csv")).isSymLink());
    EXPECT_EQ(Read(dir.filePath("real/data.csv")), "new");
    EXPECT_EQ(FolderListing(dir.path()),
              "link2.csv out out/1234567890_2021.csv real real/data.csv");

    // A loop is refused, and nothing is written.
    ASSERT_TRUE(QFile::link("b.csv", dir.filePath("a.csv")));
    ASSERT_TRUE(QFile::link("a.csv", dir.filePath("b.csv")));
    EXPECT_EQ(WriteFileWhole(dir.filePath("a.csv"), "new"), ELOOP);
    EXPECT_EQ(FolderListing(dir.path()),
              "a.csv b.csv link2.csv out out/1234567890_2021.csv real real/data.csv");
}

} // namespace

// A journal of a dead run that is not what this program wrote and this user
// owns: it proves nothing, whatever it names.
namespace {

// Writes a journal as a dead run would have left it (nobody holds it), naming
// `path` as a file the run made beside a target, with its very inode.
QString PlantJournal(const QString &path, const QByteArray &tail = "\n")
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        throw std::runtime_error("lstat");
    const QString folder = ScratchJournalFolder();
    QDir().mkpath(folder);
    const QString journal = folder + "/4242-Fremd123.journal";
    Put(journal, "P 1 0 F " + QByteArray(32, 'A') + " 0 " + QFile::encodeName(path).toHex() + "\nM 1 "
                     + QByteArray::number(quint64(status.st_dev)) + ' ' + QByteArray::number(quint64(status.st_ino))
                     + tail);
    return journal;
}

} // namespace

TEST(ScratchFiles, AJournalOfAnotherUserRemovesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can hand a file to another user";
    const ScopedJournalHome home;
    const QTemporaryDir parent;
    Put(parent.filePath("Acker.db"), "the farm");
    const QString journal = PlantJournal(parent.filePath("Acker.db"));
    // Another user wrote it, into a journal folder open to everybody.
    ASSERT_EQ(::chmod(QFile::encodeName(ScratchJournalFolder()).constData(), 0777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0666), 0);
    { const ScratchFile file(parent.filePath("other.csv")); }
    EXPECT_EQ(Read(parent.filePath("Acker.db")), "the farm");
}

TEST(ScratchFiles, ALineCutShortByAPowerCutNamesNothing)
{
    const ScopedJournalHome home;
    const QTemporaryDir parent;
    // The power failed while the run wrote down ".notiz.Ab12Cd" down to its
    // last letters: the line, never ended, was all that happened (nothing is
    // made before its line is on the disk), and its path cut short is the
    // name of an (empty) file the user makes later.
    const QString folder = ScratchJournalFolder();
    QDir().mkpath(folder);
    const QByteArray planned = QFile::encodeName(parent.filePath(".notiz.Ab12Cd")).toHex();
    Put(folder + "/4242-Fremd123.journal",
        "P 1 0 F " + QByteArray(32, 'A') + " 0 " + planned.left(planned.size() - 14));
    Put(parent.filePath(".notiz"), "");
    { const ScratchFile file(parent.filePath("other.csv")); }
    EXPECT_TRUE(QFileInfo::exists(parent.filePath(".notiz")));
}

TEST(ScratchFiles, AFolderWithoutItsMarkLosesNothingOfTheUsersToARecycledInode)
{
    const ScopedJournalHome home;
    const QTemporaryDir parent;
    // A run removed its work folder, the mark last but the folder, and was
    // killed before it could write that down. The user then unpacked the
    // same export by hand into a folder of the same name, and the disk gave
    // the folder and the file the inodes just freed.
    Put(parent.filePath("1234567890/276031234567890.xml"), "<antrag>the user's</antrag>");
    struct stat folder;
    struct stat file;
    ASSERT_EQ(::lstat(QFile::encodeName(parent.filePath("1234567890")).constData(), &folder), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(parent.filePath("1234567890/276031234567890.xml")).constData(), &file), 0);
    const auto made = [](int id, const struct stat &status) {
        return "M " + QByteArray::number(id) + ' ' + QByteArray::number(quint64(status.st_dev)) + ' '
            + QByteArray::number(quint64(status.st_ino)) + '\n';
    };
    const QByteArray token(32, 'T');
    const QString journals = ScratchJournalFolder();
    QDir().mkpath(journals);
    Put(journals + "/4242-Tot12345.journal",
        "P 1 0 D " + token + " 0 " + QFile::encodeName(parent.filePath("1234567890")).toHex() + '\n' + made(1, folder)
            + "P 2 1 m - 0 " + QFile::encodeName(parent.filePath("1234567890/.didud-arbeitsordner")).toHex() + '\n'
            + "M 2 1 1\n" + "P 3 1 f - 0 " + QFile::encodeName(parent.filePath("1234567890/276031234567890.xml")).toHex()
            + '\n' + made(3, file));
    { const ScratchFile other(parent.filePath("other.csv")); }
    EXPECT_EQ(Read(parent.filePath("1234567890/276031234567890.xml")), "<antrag>the user's</antrag>");
}

TEST(ScratchFiles, AnEmptyFolderTheUserMakesLaterUnderAPlannedNameStays)
{
    const ScopedJournalHome home;
    const QTemporaryDir parent;
    // A run wrote down its work folder and was killed before making it; two
    // minutes later the user makes an empty folder of that very name. What
    // the run would have made is born right after its line, not minutes on.
    const QString folder = ScratchJournalFolder();
    QDir().mkpath(folder);
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const qint64 twoMinutesAgo = (qint64(clock.tv_sec) - 120) * 1000000000;
    Put(folder + "/4242-Fremd123.journal",
        "P 1 0 D " + QByteArray(32, 'A') + ' ' + QByteArray::number(twoMinutesAgo) + ' '
            + QFile::encodeName(parent.filePath("1234567890")).toHex() + '\n');
    ASSERT_TRUE(QDir().mkpath(parent.filePath("1234567890")));
    { const ScratchFile file(parent.filePath("other.csv")); }
    EXPECT_TRUE(QFileInfo(parent.filePath("1234567890")).isDir());
}
