#include "core/services/IniFile.h"

#include "messages.h"
#include "scoped_settings.h"
#include "write_failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("VXPara.ini")) const { return dir_.filePath(name); }

    void writeBytes(const QString &file, const QByteArray &bytes) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readBytes(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(IniFileTest, ReadsEmptyForMissingFileSectionOrKey)
{
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("x")), QString());
    writeBytes(path(), "[Grid]\na=1\n");
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Other"), QStringLiteral("a")), QString());
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("b")), QString());
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(IniValue(QString(), false, QStringLiteral("Grid"), QStringLiteral("a")), QString());
}

TEST_F(IniFileTest, RoundTripsValuesVerbatim)
{
    // What a general settings class would alter: list commas, comment semicolons,
    // quotes, escapes, "=" and "#" inside values, and umlauts.
    const QStringList values = {
        QStringLiteral("SchlagNr#SchlagNr#1#70;Vorname#Vorname#0#150;"),
        QStringLiteral("D:\\Daten\\Feldra.db3"),
        QStringLiteral("a,b, c"),
        QStringLiteral("\"quoted\" and 'single'"),
        QStringLiteral("x=y==z"),
        QStringLiteral("Müller Straße ÄÖÜ äöü ß €"),
        QStringLiteral("; not a comment"),
        QStringLiteral("%41 \\n \\t"),
        QString(),
    };
    for (int i = 0; i < values.size(); ++i) {
        const QString key = QStringLiteral("dbgGrid%1").arg(i);
        EXPECT_EQ(IniValue(path(), true, QStringLiteral("Grid"), key, values.at(i)), QString());
    }
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("dbgGrid%1").arg(i)), values.at(i))
            << i;
    // Written as UTF-8, the values as given.
    EXPECT_TRUE(readBytes(path()).contains("dbgGrid5=Müller Straße ÄÖÜ äöü ß €\n"));
    // Nothing left behind by the atomic replace.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("VXPara.ini")});
}

TEST_F(IniFileTest, WriteKeepsEveryOtherLineAsItWas)
{
    writeBytes(path(), "; grid layouts\r\n"
                       "[Database]\r\n"
                       "\r\n"
                       "[Grid]\r\n"
                       "dbgGridKBunt = old value \r\n"
                       "# keep me\r\n"
                       "dbgGridKBoBea=A#B#0#200;\r\n"
                       "\r\n"
                       "[grid]\r\n"
                       "other=1\r\n");
    ASSERT_TRUE(WriteIniValue(path(), QStringLiteral("GRID"), QStringLiteral("dbggridkbunt"), QStringLiteral("new")));
    ASSERT_TRUE(WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral("dbgGridAnb"), QStringLiteral("n;")));
    ASSERT_TRUE(WriteIniValue(path(), QStringLiteral("Neu"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(readBytes(path()), QByteArray("; grid layouts\r\n"
                                            "[Database]\r\n"
                                            "\r\n"
                                            "[Grid]\r\n"
                                            "dbgGridKBunt=new\r\n"
                                            "# keep me\r\n"
                                            "dbgGridKBoBea=A#B#0#200;\r\n"
                                            "dbgGridAnb=n;\r\n"
                                            "\r\n"
                                            "[grid]\r\n"
                                            "other=1\r\n"
                                            "\r\n"
                                            "[Neu]\r\n"
                                            "k=v\r\n"));
    // Sections and keys compare without case; a repeated section still reads.
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("grid"), QStringLiteral("DBGGRIDKBOBEA")),
              QStringLiteral("A#B#0#200;"));
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("other")), QStringLiteral("1"));
}

TEST_F(IniFileTest, WriteChangesOnlyTheLinesItWrites)
{
    struct Case {
        const char *name;
        QByteArray before;
        const char *key;
        QString value;
        QByteArray after;
    };
    const Case cases[] = {
        {"a file kept in Windows-1252 gets its new line in Windows-1252",
         "; Schl\xE4ge\r\n[Grid]\r\ndbgGridKBunt=D\xFCnger#D\xFCngername#0#90;\r\n", "dbgGridKBunt",
         QStringLiteral("Dünger#Düngermenge#1#80;"),
         "; Schl\xE4ge\r\n[Grid]\r\ndbgGridKBunt=D\xFCnger#D\xFCngermenge#1#80;\r\n"},
        {"a character Windows-1252 lacks is written as UTF-8 on its own line",
         "[Grid]\r\nx=\xE4\r\n", "y", QStringLiteral("≤ 5 €"),
         "[Grid]\r\nx=\xE4\r\ny=\xE2\x89\xA4 5 \xE2\x82\xAC\r\n"},
        {"a UTF-8 file with one line that is not UTF-8",
         "; \xFF\xFE kaputt\n[Grid]\nTitel=D\xC3\xBCngername\nx=1\n", "x", QStringLiteral("Düngung"),
         "; \xFF\xFE kaputt\n[Grid]\nTitel=D\xC3\xBCngername\nx=D\xC3\xBCngung\n"},
        {"mixed line ends and no final line break", "[Grid]\r\na=1\nb=2\r\n[Database]\nc=3", "b",
         QStringLiteral("neu"), "[Grid]\r\na=1\nb=neu\r\n[Database]\nc=3"},
        {"a new key after a last line without line break", "[Grid]\na=1", "b", QStringLiteral("2"),
         "[Grid]\na=1\nb=2\n"},
        {"a byte-order mark", "\xEF\xBB\xBF[Grid]\r\na=1\r\n", "a", QStringLiteral("€"),
         "\xEF\xBB\xBF[Grid]\r\na=\xE2\x82\xAC\r\n"},
    };
    for (const Case &c : cases) {
        writeBytes(path(), c.before);
        ASSERT_TRUE(WriteIniValue(path(), QStringLiteral("Grid"), QLatin1String(c.key), c.value)) << c.name;
        EXPECT_EQ(readBytes(path()), c.after) << c.name;
        EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QLatin1String(c.key)), c.value) << c.name;
    }
    // Each line reads in its own encoding: the untouched lines of the mixed
    // files above still read as they were written.
    writeBytes(path(), "[Grid]\nx=\xE4\ny=\xE2\x89\xA4\nTitel=D\xC3\xBCngername\n");
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("x")), QStringLiteral("ä"));
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("y")), QStringLiteral("≤"));
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("Titel")), QStringLiteral("Düngername"));
}

TEST_F(IniFileTest, AFailedWriteKeepsTheOldFileAndSaysSoOnce)
{
    const QByteArray before = "[Database]\n[Grid]\ndbgGridBetr=Egnr#RegNr#2#130;\n";
    // Nothing fits on the disk, or only the first bytes of the new file do.
    for (const rlim_t room : {rlim_t(0), rlim_t(12)}) {
        writeBytes(path(), before);
        MessageRecorder messages;
        {
            const ScopedFileSizeLimit full(room);
            ASSERT_TRUE(full.active());
            EXPECT_FALSE(WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral("dbgGridKult"),
                                       QStringLiteral("KultName#Kultur#0#200;")))
                << room;
            // The caller of WriteIniValue decides what to tell; IniValue, which
            // has no result to tell it with, tells the user itself.
            EXPECT_TRUE(messages.isEmpty());
            IniValue(path(), true, QStringLiteral("Grid"), QStringLiteral("dbgGridKult"), QStringLiteral("x"));
        }
        EXPECT_EQ(readBytes(path()), before) << room;
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("VXPara.ini")});
        ASSERT_EQ(messages.size(), 1) << room;
        EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
        EXPECT_TRUE(messages.at(0).text.startsWith(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden")))
            << messages.at(0).text.toStdString();
        EXPECT_TRUE(messages.at(0).text.contains(path()));
        // The reason the system gave, in words for the user.
        EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("Die Datei überschreitet die erlaubte Größe.")))
            << messages.at(0).text.toStdString();
        // And what to do about it.
        EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("ulimit -f unlimited")))
            << messages.at(0).text.toStdString();
    }
}

TEST_F(IniFileTest, RefusesWhatWouldBreakTheFile)
{
    writeBytes(path(), "[Grid]\na=1\n");
    const QByteArray before = readBytes(path());
    EXPECT_FALSE(WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral("a"), QStringLiteral("x\n[Evil]")));
    EXPECT_FALSE(WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral("k=v"), QStringLiteral("1")));
    EXPECT_FALSE(WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral(" "), QStringLiteral("1")));
    EXPECT_FALSE(WriteIniValue(path(), QStringLiteral("Gr]id"), QStringLiteral("k"), QStringLiteral("1")));
    EXPECT_EQ(readBytes(path()), before);

    const QString nowhere = dir_.filePath(QStringLiteral("missing/VXPara.ini"));
    EXPECT_FALSE(WriteIniValue(nowhere, QStringLiteral("Grid"), QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_EQ(IniValue(nowhere, true, QStringLiteral("Grid"), QStringLiteral("a"), QStringLiteral("1")), QString());
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(IniFileTest, ReadsFilesWrittenOnWindows)
{
    writeBytes(path(), "\xEF\xBB\xBF[Message]\r\n21=Schl\xC3\xA4ge\r\n");
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Message"), QStringLiteral("21")), QStringLiteral("Schläge"));
    // Not UTF-8: read as Windows-1252.
    writeBytes(path(), "[Message]\r\n21=Schl\xE4ge \x80\r\n");
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Message"), QStringLiteral("21")), QStringLiteral("Schläge €"));
}

// A settings file saved as UTF-16 ("Unicode" in the Windows editor) reads as
// what it says, and a write keeps it UTF-16 with every other line as it was.
TEST_F(IniFileTest, ReadsAndWritesFilesSavedAsUtf16)
{
    const QString text = QStringLiteral("[Datei]\r\nDB=D:\\Daten\\Feldra.db3\r\n[Gis]\r\nSla=Schläge\r\n");
    const auto utf16 = [](const QString &t, bool bigEndian) {
        QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE,
                               QStringEncoder::Flag::WriteBom);
        return QByteArray(encoder.encode(t));
    };
    for (const bool bigEndian : {false, true}) {
        writeBytes(path(QStringLiteral("ZEDeza.ini")), utf16(text, bigEndian));
        EXPECT_EQ(IniValue(path(QStringLiteral("ZEDeza.ini")), false, QStringLiteral("Datei"), QStringLiteral("DB")),
                  QStringLiteral("D:\\Daten\\Feldra.db3"))
            << bigEndian;
        EXPECT_EQ(IniValue(path(QStringLiteral("ZEDeza.ini")), false, QStringLiteral("Gis"), QStringLiteral("Sla")),
                  QStringLiteral("Schläge"));
        EXPECT_TRUE(WriteIniValue(path(QStringLiteral("ZEDeza.ini")), QStringLiteral("Gis"), QStringLiteral("Lea"),
                                  QStringLiteral("Weiß")));
        EXPECT_EQ(readBytes(path(QStringLiteral("ZEDeza.ini"))),
                  utf16(text + QStringLiteral("Lea=Weiß\r\n"), bigEndian))
            << bigEndian;
    }
}

TEST_F(IniFileTest, ProgramIniValueReadsBesideTheProgram)
{
    {
        const ScopedProgramFolder folder(dir_.path() + QLatin1Char('/'));
        writeBytes(path(QStringLiteral("ZEDeza.ini")), "[Datei]\nDB=D:\\Daten\\Feldra.db3\n");
        EXPECT_EQ(ProgramFolder(), dir_.path() + QLatin1Char('/'));
        EXPECT_EQ(ProgramIniValue(QStringLiteral("DB"), QStringLiteral("ZEDeza.ini"), QStringLiteral("Datei")),
                  QStringLiteral("D:\\Daten\\Feldra.db3"));
    }
    const ScopedProgramFolder unset{QString()};
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

namespace {

// Runs `work(i)` for i = 0 .. count - 1 in forked children at the same time
// and gives each child's exit code (-1: it did not end normally).
std::vector<int> RunAtOnce(int count, const std::function<int(int)> &work)
{
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(work(i) & 0xff);
        children.push_back(child);
    }
    std::vector<int> codes;
    for (const pid_t child : children) {
        int status = 0;
        codes.push_back(child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
                            ? WEXITSTATUS(status)
                            : -1);
    }
    return codes;
}

} // namespace

// Several programs saving their settings into one file at once: each change
// is read, made and written under a lock, so none is lost and no program
// reads the file while another replaces it; nothing of the file is ever
// written anew from nothing.
TEST_F(IniFileTest, ProgramsWritingAtOnceLoseNothing)
{
    writeBytes(path(), "[Database]\nPfad=/daten/Feldra.db3\n[Grid]\ndbgGridBetr=Egnr#RegNr#2#130;\n");
    constexpr int kWriters = 4;
    constexpr int kWrites = 20;
    constexpr int kLoads = 3000;
    const std::vector<int> codes = RunAtOnce(kWriters + 1, [&](int i) {
        if (i == kWriters) {
            // A reader beside the writers: the file is always there whole.
            int broken = 0;
            for (int load = 0; load < kLoads; ++load) {
                const std::optional<IniDocument> doc = IniDocument::load(path());
                if (!doc || doc->value(QStringLiteral("Database"), QStringLiteral("Pfad")) != QStringLiteral("/daten/Feldra.db3"))
                    ++broken;
            }
            return std::min(broken, 100);
        }
        for (int n = 1; n <= kWrites; ++n)
            if (QString reason; !WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral("dbgGridW%1").arg(i),
                                               QStringLiteral("Spalte#%1;").arg(n), &reason)) {
                std::fprintf(stderr, "writer %d, write %d: %s\n", i, n, qUtf8Printable(reason));
                return 101;
            }
        return 0;
    });
    EXPECT_EQ(codes[kWriters], 0) << "loads that found the file empty or without its keys";
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_EQ(codes[size_t(i)], 0) << "writer " << i;
        EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("dbgGridW%1").arg(i)),
                  QStringLiteral("Spalte#%1;").arg(kWrites))
            << "writer " << i;
    }
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Database"), QStringLiteral("Pfad")),
              QStringLiteral("/daten/Feldra.db3"));
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("dbgGridBetr")),
              QStringLiteral("Egnr#RegNr#2#130;"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("VXPara.ini")});
}

// Another program that took the settings' lock and then stopped (halted in
// a debugger, frozen, on a share that never answers) must not freeze this
// one for good: a write waits a short while, then refuses with the reason,
// and the file stays as it was. The lock is the one of the folder the file
// really lies in, also when the file is reached through a link from
// elsewhere, or two programs reaching it by different names would not see
// each other's lock.
TEST_F(IniFileTest, ALockHeldForGoodIsWaitedForOnlyAWhile)
{
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("echt")));
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("verweis")));
    const QString real = path(QStringLiteral("echt/VXPara.ini"));
    const QString link = path(QStringLiteral("verweis/VXPara.ini"));
    const QByteArray before = "[Database]\nPfad=/daten/Feldra.db3\n";
    writeBytes(real, before);
    ASSERT_TRUE(QFile::link(real, link));

    for (const QString &written : {real, link}) {
        // The holder: takes the lock of the real file's folder and stays.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            const int folder =
                ::open(QFile::encodeName(path(QStringLiteral("echt"))).constData(), O_RDONLY | O_DIRECTORY);
            const char ok = folder >= 0 && ::flock(folder, LOCK_EX) == 0 ? '1' : '0';
            (void)::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = '0';
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(ok, '1');

        // The writer, in a child of its own so a wait without an end shows
        // as a failure rather than a test that never ends.
        const pid_t writer = ::fork();
        if (writer == 0) {
            QString reason;
            const bool done = WriteIniValue(written, QStringLiteral("Grid"), QStringLiteral("dbgGridBetr"),
                                            QStringLiteral("Egnr#RegNr#2#130;"), &reason);
            ::_exit(done ? 1 : reason.contains(QStringLiteral("anderes Programm")) ? 0 : 2);
        }
        int status = 0;
        bool ended = false;
        for (int waited = 0; waited < 600 && !ended; ++waited) {
            ended = ::waitpid(writer, &status, WNOHANG) == writer;
            if (!ended)
                ::usleep(50 * 1000);
        }
        if (!ended) {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, &status, 0);
        }
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        EXPECT_TRUE(ended) << "the write still waits after 30 s: " << qPrintable(written);
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "wrote or refused without the reason: " << qPrintable(written);
        EXPECT_EQ(readBytes(real), before) << qPrintable(written);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

// UTF-16 saved without a byte-order mark (some tools write it so): read as
// what it is, and a write keeps it UTF-16 without a mark, never a UTF-8 line
// in the middle of UTF-16 text.
TEST_F(IniFileTest, ReadsAndWritesUtf16WithoutByteOrderMark)
{
    const QString text = QStringLiteral("[Datei]\r\nDB=D:\\Daten\\Feldra.db3\r\n");
    for (const bool bigEndian : {false, true}) {
        const auto utf16 = [&](const QString &t) {
            QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE);
            return QByteArray(encoder.encode(t));
        };
        writeBytes(path(QStringLiteral("ZEDeza.ini")), utf16(text));
        EXPECT_EQ(IniValue(path(QStringLiteral("ZEDeza.ini")), false, QStringLiteral("Datei"),
                           QStringLiteral("DB")),
                  QStringLiteral("D:\\Daten\\Feldra.db3"))
            << bigEndian;
        EXPECT_TRUE(WriteIniValue(path(QStringLiteral("ZEDeza.ini")), QStringLiteral("Datei"),
                                  QStringLiteral("Weg"), QStringLiteral("Weiß")));
        EXPECT_EQ(readBytes(path(QStringLiteral("ZEDeza.ini"))), utf16(text + QStringLiteral("Weg=Weiß\r\n")))
            << bigEndian;
    }
}
