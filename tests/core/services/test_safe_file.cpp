// Files written whole or not at all: what stands on the disk after a write
// that failed partway, and that no scratch file stays beside the target.
// Failing writes happen in a child process under a file-size limit, so the
// test program's own files are never touched by the limit.

#include "core/services/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// WriteFileWhole in a child process whose files may hold `limit` bytes (the
// signal for a write beyond it ignored, so the write fails with EFBIG as on a
// full disk). Its result, or -1 when the child did not end normally.
int writeInChild(const QString &path, const QByteArray &bytes, rlim_t limit, ExistingFile existing)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        ::_exit(WriteFileWhole(path, bytes, existing));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST(SafeFile, AWriteThatFailsPartwayLeavesThePreviousFileAndNoScratchFile)
{
    // Below and above Qt's 16 KiB write buffer, cut at the start and in the
    // middle.
    struct Case {
        qsizetype size;
        rlim_t limit;
    };
    for (const Case &c : {Case{3000, 0}, Case{3000, 1024}, Case{64 * 1024, 40 * 1024}}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("liste.csv"));
        writeBytes(path, "vorher;\r\n");
        const QByteArray next(c.size, 'x');

        EXPECT_EQ(writeInChild(path, next, c.limit, ExistingFile::Replace), EFBIG) << c.size << " " << c.limit;
        EXPECT_EQ(readBytes(path), QByteArray("vorher;\r\n")) << c.size << " " << c.limit;
        EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("liste.csv")});
    }
}

TEST(SafeFile, AFailedNewFileIsNotThereAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("neu.pdf"));
    EXPECT_EQ(writeInChild(path, QByteArray(20000, 'p'), 16 * 1024, ExistingFile::Replace), EFBIG);
    EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(' ').toStdString();
}

TEST(SafeFile, AWholeWriteReplacesTheFileKeepsItsRightsAndLeavesNoScratchFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.csv"));
    writeBytes(path, "vorher");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    EXPECT_EQ(WriteFileWhole(path, QByteArray(50000, 'n')), 0);
    EXPECT_EQ(readBytes(path), QByteArray(50000, 'n'));
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                          | QFile::WriteUser | QFile::ReadGroup);
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("liste.csv")});

    EXPECT_EQ(WriteFileWhole(dir.filePath(QStringLiteral("leer.csv")), QByteArray()), 0);
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("leer.csv"))), QByteArray());
}

TEST(SafeFile, KeepingAnExistingFileLeavesItAsItIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vorlage.db3"));
    EXPECT_EQ(WriteFileWhole(path, "erste", ExistingFile::Keep), 0);
    EXPECT_EQ(WriteFileWhole(path, "zweite", ExistingFile::Keep), 0);
    EXPECT_EQ(readBytes(path), QByteArray("erste"));
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("Vorlage.db3")});
}

TEST(SafeFile, TheMessageNamesTheFileTheReasonAndWhatToDo)
{
    struct Case {
        int error;
        const char *reason;
        const char *advice;
    };
    for (const Case &c : {Case{ENOSPC, "Der Datenträger ist voll.", "Platz auf dem Datenträger schaffen"},
                          Case{EFBIG, "Die Datei überschreitet die erlaubte Größe.", "ulimit -f unlimited"},
                          Case{EACCES, "Es fehlt die Berechtigung zum Schreiben.", "in den geschrieben werden darf"}}) {
        const QString text = FileWriteFailedText(QStringLiteral("/aus/1234567890_2021.csv"), c.error);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Die Datei /aus/1234567890_2021.csv konnte nicht geschrieben "
                                                   "werden.")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.advice))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("bleibt, wie sie war"))) << text.toStdString();
    }
}
