// A save interrupted by the end of the process (power cut, killed program)
// must leave the database exactly as it was before the save.

#include "core/data/DBFunc.h"

#include "db_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using dbtest::scalar;

namespace {

struct Signal {
    int fd;
    bool sent = false;
};

// Called by SQLite while statements run: once the apply has written a good
// part of its rows, tell the parent and wait to be killed.
int reportMidApply(void *context)
{
    auto *signal = static_cast<Signal *>(context);
    if (!signal->sent) {
        signal->sent = true;
        const char byte = 1;
        if (write(signal->fd, &byte, 1) != 1)
            _exit(3);
        for (;;)
            pause();
    }
    return 0;
}

} // namespace

TEST(DatasetReliability, ProcessKilledDuringAnApplyLeavesTheDatabaseAsBefore)
{
    dbtest::TempDatabases temp;
    const QString path = temp.withSchema(dbtest::sampleSql());
    const std::string before = scalar(path, "SELECT count(*) || '/' || max(idKultur) || '/' || total(N) FROM kultur");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        Signal signal{fds[1]};
        try {
            Database db;
            db.open(path);
            Dataset crops;
            DataSource source;
            SetupQuery(crops, source, db, {.table = "kultur", .keyFields = "idKultur", .sortOrder = "KultCode"});
            RunSql(crops, "SELECT * FROM kultur", true);
            crops.first();
            crops.edit();
            crops.fieldByName("N").setAsFloat(999); // an update of a stored row
            for (int i = 0; i < 20000; ++i) {
                crops.append();
                crops.fieldByName("KultCode").setAsString(QString::number(100 + i % 900));
                crops.fieldByName("KultName").setAsString(QStringLiteral("Kultur %1").arg(i));
                crops.fieldByName("N").setAsFloat(i);
            }
            crops.post();
            // Progress callbacks come every 1000 steps of SQLite's machine;
            // thousands of rows are written before this one fires.
            int calls = 0;
            struct Context {
                Signal *signal;
                int *calls;
            } context{&signal, &calls};
            sqlite3_progress_handler(
                db.handle(), 1000,
                [](void *p) {
                    auto *c = static_cast<Context *>(p);
                    return ++*c->calls == 200 ? reportMidApply(c->signal) : 0;
                },
                &context);
            ApplyInTransaction(crops);
        } catch (...) {
            _exit(2);
        }
        _exit(1); // the apply ended without being killed: the test cannot show anything
    }
    close(fds[1]);
    pollfd waiting{fds[0], POLLIN, 0};
    const int ready = poll(&waiting, 1, 120000);
    char byte = 0;
    const bool midApply = ready == 1 && read(fds[0], &byte, 1) == 1;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(midApply) << "the child never reached the middle of its apply (exit "
                          << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
    ASSERT_TRUE(WIFSIGNALED(status));

    // Opening rolls the interrupted transaction back from its journal.
    Database db;
    db.open(path);
    Dataset check;
    check.setDatabase(&db);
    check.setSql("PRAGMA integrity_check");
    check.open();
    EXPECT_EQ(check.field(0).asString(), "ok");
    EXPECT_EQ(scalar(path, "SELECT count(*) || '/' || max(idKultur) || '/' || total(N) FROM kultur"), before);
}
