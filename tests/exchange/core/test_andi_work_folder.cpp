// The folders a run makes for itself: whatever step of their removal a kill
// ends the run at, the next run leaves nothing of them behind.
#include "exchange/core/AndiWorkFolder.h"
#include "folder_listing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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

// What a run of the export leaves in its folder: the applicant's XML and
// pdf, the geometries and a protocol.
void FillLikeAnExport(const QString &folder)
{
    Put(folder + "/276031234567890.xml", "<antrag/>");
    Put(folder + "/Antrag_276031234567890.pdf", "%PDF-1.4");
    Put(folder + "/protokoll.txt", "Protokoll");
    for (const char *name : {"gfn_schlaege", "teilschlaege"}) {
        for (const char *extension : {".shp", ".shx", ".dbf", ".prj"})
            Put(folder + "/geometrien/" + name + extension, "geometry");
    }
    QDir(folder).mkpath("profil/user/config");
    Put(folder + "/profil/user/config/registrymodifications.xcu", "<x/>");
}

enum class Ended { Killed, Finished, Failed };

// A run in a process of its own that makes its folder as `naming` says,
// fills it, and is killed after `steps` (from 1) steps of removing it (never when the
// removal takes fewer).
Ended RunKilledAfter(const QString &wanted, WorkFolder::Naming naming, int steps)
{
    const pid_t child = ::fork();
    if (child < 0)
        return Ended::Failed;
    if (child == 0) {
        try {
            // Made as the run makes it and never destroyed: removed below as
            // its destructor removes it, with its mark held, but with the kill.
            const WorkFolder *made = new WorkFolder(wanted, naming);
            const QString folder = made->path();
            FillLikeAnExport(folder);
            int done = 0;
            RemoveMarkedFolder(folder, [&done, steps] {
                if (++done == steps)
                    ::raise(SIGKILL);
            });
            ::_exit(0);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return Ended::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return Ended::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ended::Finished : Ended::Failed;
}

TEST(WorkFolderRemoval, AKillAtAnyStepLeavesNothingAfterTheNextRun)
{
    const struct {
        const char *what;
        const char *wanted;
        WorkFolder::Naming naming;
        const char *nameFilter; // what the next run looks for
    } cases[] = {
        {"work folder", "1234567890", WorkFolder::Naming::NumberedSibling, ""},
        {"pdf scratch folder", "didud-pdf-", WorkFolder::Naming::RandomSuffix, "didud-pdf-*"},
    };
    for (const auto &c : cases) {
        bool finished = false;
        for (int steps = 1; steps < 200 && !finished; ++steps) {
            const QTemporaryDir parent;
            const QString wanted = parent.filePath(c.wanted);
            const Ended ended = RunKilledAfter(wanted, c.naming, steps);
            ASSERT_NE(ended, Ended::Failed) << c.what << ", step " << steps;
            finished = ended == Ended::Finished;

            // The next run: it clears what the killed one left, and gets the
            // name it asks for.
            RemoveLeftoverFolders(parent.path(), QString::fromLatin1(c.nameFilter));
            EXPECT_EQ(FolderListing(parent.path()), "") << c.what << ", killed after step " << steps;
            if (c.naming == WorkFolder::Naming::NumberedSibling) {
                const WorkFolder next(wanted);
                EXPECT_EQ(next.path().toStdString(), wanted.toStdString()) << c.what << ", killed after step " << steps;
            }
            EXPECT_EQ(FolderListing(parent.path()), "") << c.what << ", killed after step " << steps;
        }
        EXPECT_TRUE(finished) << c.what;
    }
}

} // namespace
