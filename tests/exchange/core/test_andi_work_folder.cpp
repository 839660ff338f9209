// The scratch files and folders the exchange makes for itself: whatever
// step a kill ends a run at, the next run leaves nothing of them behind,
// also not what the workbook writer's library leaves when it is killed.
#include "exchange/core/AndiSheet.h"
#include "exchange/core/AndiWorkFolder.h"

#include "folder_listing.h"
#include "killed_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Put(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// What the library leaves when a kill comes between making its temporary
// file and unlinking it: an empty "tmp.XXXXXXXXXX" in the folder it was
// given, the run's folder beside the workbook, while the library may work
// there (the folder is made, with its mark, and its removal not begun).
void LeaveLibraryTemporaryFile(const QString &output)
{
    for (const QString &name : QDir(output).entryList({".didud-xlsx-*"}, QDir::Dirs | QDir::Hidden)) {
        const QString folder = output + u'/' + name;
        if (QFileInfo(folder + "/.didud-arbeitsordner").size() > 0)
            Put(folder + "/tmp.0123456789", "");
    }
}

TEST(ExchangeScratch, AKillAtAnyStepOfAWorkbookWriteLeavesNothingAfterTheNextRun)
{
    const ScopedJournalHome home;
    bool finished = false;
    for (int steps = 1; steps < 100 && !finished; ++steps) {
        const QTemporaryDir output;
        // The user's own files beside the lists stay whatever happens.
        Put(output.filePath(".1234567890_2021.xlsx.backup"), "backup");
        Put(output.filePath("tmp.notizen"), "mine");
        const QString path = output.filePath("1234567890_2021.xlsx");
        const Ended ended = RunKilledAfter(
            steps,
            [&] {
                SheetStreamWriter writer(path, "ANDI2021");
                for (int row = 1; row <= 50; ++row)
                    writer.setText(row, 1, QStringLiteral("Schlag %1").arg(row));
                writer.finish();
            },
            [&] { LeaveLibraryTemporaryFile(output.path()); });
        ASSERT_NE(ended, Ended::Failed) << "step " << steps;
        finished = ended == Ended::Finished;

        RemoveLeftovers(); // the next run
        const std::string listing = FolderListing(output.path());
        EXPECT_TRUE(listing == ".1234567890_2021.xlsx.backup tmp.notizen"
                    || listing == ".1234567890_2021.xlsx.backup 1234567890_2021.xlsx tmp.notizen")
            << "killed after step " << steps << ": " << listing;
        EXPECT_EQ(home.deadJournals(), QStringList()) << "killed after step " << steps;
    }
    EXPECT_TRUE(finished);
}

TEST(ExchangeScratch, AKillAtAnyStepOfAFolderLeavesNothingAfterTheNextRun)
{
    const ScopedJournalHome home;
    const struct {
        const char *what;
        const char *wanted;
        WorkFolder::Naming naming;
        WorkFolder::Contents contents;
    } cases[] = {
        {"work folder", "1234567890", WorkFolder::Naming::NumberedSibling, WorkFolder::Contents::Listed},
        {"pdf scratch folder", "didud-pdf-", WorkFolder::Naming::RandomSuffix, WorkFolder::Contents::Helper},
    };
    for (const auto &c : cases) {
        bool finished = false;
        for (int steps = 1; steps < 100 && !finished; ++steps) {
            const QTemporaryDir parent;
            const QString wanted = parent.filePath(c.wanted);
            const Ended ended = RunKilledAfter(steps, [&] {
                WorkFolder work(wanted, c.naming, c.contents);
                if (c.contents == WorkFolder::Contents::Helper) {
                    Put(work.path() + "/profile/user/registrymodifications.xcu", "<x/>");
                    return;
                }
                const int handle = work.makeFile(work.path() + "/276031234567890.xml");
                if (handle < 0 || ::write(handle, "<x/>", 4) != 4)
                    throw std::runtime_error("write");
                ::close(handle);
            });
            ASSERT_NE(ended, Ended::Failed) << c.what << ", step " << steps;
            finished = ended == Ended::Finished;

            RemoveLeftovers(); // the next run: it clears what the killed one left, and gets its name
            EXPECT_EQ(FolderListing(parent.path()), "") << c.what << ", killed after step " << steps;
            if (c.naming == WorkFolder::Naming::NumberedSibling) {
                const WorkFolder next(wanted);
                EXPECT_EQ(next.path().toStdString(), wanted.toStdString()) << c.what << ", step " << steps;
            }
            EXPECT_EQ(FolderListing(parent.path()), "") << c.what << ", killed after step " << steps;
        }
        EXPECT_TRUE(finished) << c.what;
    }
}

} // namespace
