/*
 * Checks that UnzipAll, ExtractAndiXml, WorkFolder and FindEntryIgnoringCase unpack good archives
 * and refuse hostile or broken ones. Each test builds its archive with ZipBuilder, sometimes
 * patching the written bytes to get names or declared sizes that a normal writer would not
 * produce. It then unpacks into a Sandbox whose archive and work folder lie side by side. The
 * outcome is judged by a Listing of the folders afterwards and by the German text of the thrown
 * ExchangeError: a refused archive must leave the work folder empty, and its message must name the
 * archive and say what to do. The WorkFolder tests show that the folder removes what was made
 * through it and keeps anything added beside it.
 */
#include "exchange/core/AndiExchange.h"

#include "write_failure.h"
#include "zip_builder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>
#include <tuple>

namespace {

// Returns the marker "<missing>" instead of an empty array, so a file that was never written does
// not compare equal to a file written empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE inside a helper returns only from the helper, not from the calling test; the caller
// goes on even if the file could not be opened.
void WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// Everything below `folder`, relative and sorted: folders end in "/", links
// show their target. Links are listed, never followed.
QStringList Listing(const QString &folder)
{
    QStringList entries;
    // Hidden and System widen the walk to dot files and special entries, so that the program's own
    // dot-named mark or a stray link cannot hide from the check.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Paths are made relative to `folder` so that expected lists do not depend on the
        // temporary folder's name.
        QString entry = QDir(folder).relativeFilePath(info.filePath());
        // The link test comes first because isDir follows a link to a folder. QDirIterator never
        // descends through a link without FollowSymlinks, so a link's target is shown but never
        // walked.
        if (info.isSymLink())
            entry += QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isDir())
            entry += u'/';
        entries.append(entry);
    }
    // The iteration order depends on the file system; sorting makes the listing comparable with a
    // literal list.
    entries.sort();
    return entries;
}

// A folder of its own per test: the archive and the unpack folder "work"
// lie side by side, so that whatever escapes the work folder shows up.
class Sandbox {
public:
    // The work folder exists from the start, as it would for a real run, so UnzipAll only has to
    // fill it.
    Sandbox() { QDir(dir_.path()).mkdir(QStringLiteral("work")); }
    QString path() const { return dir_.path(); }
    QString work() const { return dir_.filePath(QStringLiteral("work")); }
    QString archive() const { return dir_.filePath(QStringLiteral("archive.zip")); }

private:
    // QTemporaryDir removes itself with all its contents when the Sandbox is destroyed, so each
    // loop pass in a table test starts afresh.
    QTemporaryDir dir_;
};

} // namespace

// ---- unpacking ---------------------------------------------------------------

TEST(UnzipAll, UnpacksEveryEntryWithItsFolders)
{
    const Sandbox box;
    // The entries mix what an export may hold: a file in a folder with no folder entry of its own,
    // a name with backslashes, an empty folder, and both stored and deflated data.
    ASSERT_TRUE(ZipBuilder()
                    .file("276031234567890.xml", "<x/>")
                    .directory("geometrien/")
                    .file("geometrien/teilschlaege.shp", "shp", ZipBuilder::Stored)
                    .file("a/b/c.txt", "c")           // no folder entries before it
                    .file("Sub\\Deep\\notes.txt", "n") // made on Windows
                    .directory("leer/")
                    .write(box.archive()));

    UnzipAll(box.archive(), box.work());

    // The sort is case sensitive, so digits come first and "Sub/" sorts before "a/". "Sub/Deep/"
    // appears as real folders, which shows that backslashes are taken as separators.
    EXPECT_EQ(Listing(box.work()),
              QStringList({"276031234567890.xml", "Sub/", "Sub/Deep/", "Sub/Deep/notes.txt", "a/", "a/b/",
                           "a/b/c.txt", "geometrien/", "geometrien/teilschlaege.shp", "leer/"}));
    EXPECT_EQ(ReadAll(box.work() + "/276031234567890.xml"), "<x/>");
    EXPECT_EQ(ReadAll(box.work() + "/geometrien/teilschlaege.shp"), "shp");
    EXPECT_EQ(ReadAll(box.work() + "/Sub/Deep/notes.txt"), "n");
}

TEST(UnzipAll, OverwritesTheFilesOfAnEarlierRun)
{
    const Sandbox box;
    // The earlier text is longer than "<x/>", so a write that did not truncate the file would
    // leave its tail behind and fail the check below.
    WriteFile(box.work() + "/276031234567890.xml", "an earlier, longer text");
    ASSERT_TRUE(ZipBuilder().file("276031234567890.xml", "<x/>").write(box.archive()));

    UnzipAll(box.archive(), box.work());

    EXPECT_EQ(ReadAll(box.work() + "/276031234567890.xml"), "<x/>");
}

TEST(UnzipAll, RefusesAnArchiveWithAnEntryThatLeavesTheFolder)
{
    struct Case {
        const char *what;
        std::function<void(ZipBuilder &, const QString &sandbox)> add;
    };
    // Each case adds one bad entry through a lambda. The sandbox path is passed so that the
    // absolute cases point into the sandbox itself, where an escaped file would show up in the
    // listing.
    const Case cases[] = {
        {"parent", [](ZipBuilder &zip, const QString &) { zip.file("../escape.txt", "x"); }},
        {"parent, Windows", [](ZipBuilder &zip, const QString &) { zip.file("..\\escape.txt", "x"); }},
        {"parent deeper", [](ZipBuilder &zip, const QString &) { zip.file("geometrien/../../escape.txt", "x"); }},
        {"parent folder", [](ZipBuilder &zip, const QString &) { zip.directory("../outside/"); }},
        {"absolute", [](ZipBuilder &zip, const QString &sandbox) { zip.file(sandbox + "/escape.txt", "x"); }},
        {"absolute, Windows", [](ZipBuilder &zip, const QString &) { zip.file("\\escape.txt", "x"); }},
        {"drive", [](ZipBuilder &zip, const QString &) { zip.file("C:/escape.txt", "x"); }},
        {"drive, Windows", [](ZipBuilder &zip, const QString &) { zip.file("c:\\escape.txt", "x"); }},
        {"drive, relative", [](ZipBuilder &zip, const QString &) { zip.file("C:escape.txt", "x"); }},
        {"link", [](ZipBuilder &zip, const QString &sandbox) { zip.symlink("verweis", sandbox); }},
    };
    for (const Case &c : cases) {
        const Sandbox box;
        ZipBuilder zip;
        // A good entry before the bad one and another after it: if checking and writing were
        // interleaved, the first file would already lie in the work folder.
        zip.file("276031234567890.xml", "<x/>");
        c.add(zip, box.path());
        zip.file("geometrien/teilschlaege.shp", "shp");
        ASSERT_TRUE(zip.write(box.archive())) << c.what;

        try {
            UnzipAll(box.archive(), box.work());
            // Reached only when UnzipAll returned normally, which counts as a failure for every
            // case here.
            ADD_FAILURE() << c.what << ": unpacked";
        } catch (const ExchangeError &error) {
            // The archive, the entry, why, and what to do.
            const QString text = QString::fromStdString(error.what());
            // The message starts with the archive's own path, so the user can tell which file was
            // refused.
            EXPECT_TRUE(text.startsWith("Die ZIP-Datei " + box.archive() + " wird nicht entpackt")) << error.what();
            // The opening German quote mark shows that the offending entry is quoted in the text.
            EXPECT_TRUE(text.contains("\u201E")) << error.what();
            EXPECT_TRUE(text.contains("Bitte die richtige Abgabedatei wählen; es wurde nichts geschrieben."))
                << error.what();
        }

        // Nothing outside, and nothing inside either: the entries are checked
        // before the first one is written.
        EXPECT_EQ(Listing(box.path()), QStringList({"archive.zip", "work/"})) << c.what;
    }
}

// `zip` with the entry `from` renamed to `to` (of the same length) in its
// local and its central header: names libzip would not write itself.
QByteArray WithEntryRenamed(QByteArray zip, const QByteArray &from, const QByteArray &to)
{
    // QByteArray::replace changes every occurrence in the whole archive, so both headers get the
    // new name. Equal lengths keep each header's name-length field and every later offset valid,
    // which holds only while `from` appears nowhere in the entries' data.
    return zip.replace(from, to);
}

TEST(UnzipAll, RefusesEntriesNoExportHasAndSaysWhy)
{
    // 300 letters plus ".shp" give a 304-byte name, beyond the 255 bytes that ext4 and many other
    // file systems allow for one name.
    const QByteArray longName = QByteArray(300, 'a') + ".shp";
    const struct {
        const char *what;
        std::function<QByteArray(const QString &scratch)> archive;
        QString entry; // the entry the message names
        const char *why;
    } cases[] = {
        {"a name longer than a file system allows",
         [&](const QString &scratch) {
             EXPECT_TRUE(ZipBuilder().file("276031234567890.xml", "<x/>").file("geometrien/" + longName, "shp").write(
                 scratch));
             // The builder writes to the scratch path; its bytes are handed back for the loop to
             // place as the archive.
             return ReadAll(scratch);
         },
         "geometrien/" + QString::fromLatin1(longName), "zu lang"},
        {"a folder name longer than a file system allows",
         [&](const QString &scratch) {
             EXPECT_TRUE(ZipBuilder().file(longName + "/teilschlaege.shp", "shp").write(scratch));
             return ReadAll(scratch);
         },
         QString::fromLatin1(longName) + "/teilschlaege.shp", "zu lang"},
        // The second, empty XML would overwrite the applicant's.
        {"the XML twice",
         [&](const QString &scratch) {
             EXPECT_TRUE(
                 ZipBuilder().file("276031234567890.xml", "<x/>").file("276031234567890.xmx", "").write(scratch));
             // The second entry is first written as "...xmx" and then renamed, because two entries
             // of the same name cannot be added through the builder. After the rename, the second
             // one, being empty, would overwrite the first on unpacking.
             return WithEntryRenamed(ReadAll(scratch), "276031234567890.xmx", "276031234567890.xml");
         },
         "276031234567890.xml", "zweimal"},
        {"the XML twice, in two spellings",
         [&](const QString &scratch) {
             // The names differ only in case. The message is expected to name the lower-case one,
             // the later of the two in the archive.
             EXPECT_TRUE(ZipBuilder().file("276031234567890.XML", "<x/>").file("276031234567890.xml", "").write(scratch));
             return ReadAll(scratch);
         },
         "276031234567890.xml", "zweimal"},
        // It would take the place of the work folder's mark.
        {"an entry named like the program's own mark",
         [&](const QString &scratch) {
             // An entry with the name the program uses for its own mark file in a work folder.
             EXPECT_TRUE(ZipBuilder().file("276031234567890.xml", "<x/>").file(".didud-arbeitsordner", "").write(scratch));
             return ReadAll(scratch);
         },
         ".didud-arbeitsordner", "den Namen einer Datei, die das Programm selbst anlegt"},
        {"a folder named like the program's own, in other letters",
         [&](const QString &scratch) {
             // Here only the first path part matches the mark's name, and in other letters, so the
             // check looks at every part of a path and ignores case.
             EXPECT_TRUE(ZipBuilder().file(".DIDUD-Arbeitsordner/x.txt", "").write(scratch));
             return ReadAll(scratch);
         },
         ".DIDUD-Arbeitsordner/x.txt", "den Namen einer Datei, die das Programm selbst anlegt"},
    };
    for (const auto &c : cases) {
        const Sandbox box;
        // The archive bytes are written to the archive path and the scratch copy is then removed,
        // so the sandbox holds just the archive and the work folder.
        WriteFile(box.archive(), c.archive(box.path() + "/scratch.zip"));
        QFile::remove(box.path() + "/scratch.zip");
        try {
            UnzipAll(box.archive(), box.work());
            ADD_FAILURE() << c.what << ": unpacked";
        } catch (const ExchangeError &error) {
            const QString text = QString::fromStdString(error.what());
            EXPECT_TRUE(text.startsWith("Die ZIP-Datei " + box.archive() + " wird nicht entpackt")) << error.what();
            // The entry is named between German quote marks, exactly as the archive spells it.
            EXPECT_TRUE(text.contains("\u201E" + c.entry + "\u201C")) << c.what << ": " << error.what();
            EXPECT_TRUE(text.contains(c.why)) << c.what << ": " << error.what();
            EXPECT_TRUE(text.contains("Bitte die richtige Abgabedatei wählen; es wurde nichts geschrieben."))
                << error.what();
            // These refusals are judged on the entries' names, so the message must not carry a
            // library error number.
            EXPECT_FALSE(text.contains("Fehlernummer")) << error.what();
        }
        // An empty work folder shows that the check of every entry ran before anything was
        // written.
        EXPECT_EQ(Listing(box.work()), QStringList()) << c.what;
    }
}

TEST(UnzipAll, NeverFollowsALinkLyingInTheFolder)
{
    const Sandbox box;
    QDir(box.path()).mkdir("outside");
    // The link lies inside the work folder and points to a folder outside it. Writing
    // "geometrien/teilschlaege.shp" through it would put the file outside.
    ASSERT_TRUE(QFile::link(box.path() + "/outside", box.work() + "/geometrien"));
    ASSERT_TRUE(ZipBuilder().file("geometrien/teilschlaege.shp", "shp").write(box.archive()));

    // UnzipAll must refuse rather than write through the link.
    EXPECT_THROW(UnzipAll(box.archive(), box.work()), ExchangeError);

    // Only the outside folder is checked: the link itself stays in the work folder, because it was
    // not made by the run.
    EXPECT_EQ(Listing(box.path() + "/outside"), QStringList());
}

TEST(UnzipAll, AnArchiveThatFailsHalfwayLeavesNothingBehind)
{
    struct Case {
        const char *what;
        std::function<void(const QString &archive)> damage;
    };
    // 4096 equal bytes, stored unpacked, so they appear verbatim in the archive and can be found
    // and damaged.
    const QByteArray content(4096, 'A');
    const Case cases[] = {
        {"not there", [](const QString &archive) { QFile::remove(archive); }},
        {"not a ZIP", [](const QString &archive) { WriteFile(archive, "<xml/>"); }},
        {"cut off",
         [](const QString &archive) {
             QFile file(archive);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Halving the file cuts away the central directory at the archive's end, so the
             // archive can no longer be opened.
             file.resize(file.size() / 2);
         }},
        // The second file's bytes no longer match their checksum: the first
        // file, already written, is taken away again.
        {"damaged data",
         [&content](const QString &archive) {
             QByteArray bytes = ReadAll(archive);
             // lastIndexOf finds the second entry's data, since both entries hold the same bytes
             // and the second lies later in the file.
             const qsizetype at = bytes.lastIndexOf(content);
             ASSERT_GE(at, 0);
             // One changed byte 100 bytes into the data breaks the stored checksum. This shows
             // only after the first file has been written, so the test proves that written files
             // are removed again.
             bytes[at + 100] = 'B';
             WriteFile(archive, bytes);
         }},
    };
    for (const Case &c : cases) {
        const Sandbox box;
        ASSERT_TRUE(ZipBuilder()
                        .file("first.txt", content, ZipBuilder::Stored)
                        .file("geometrien/second.txt", content, ZipBuilder::Stored)
                        .write(box.archive()));
        // Each case damages the archive in its own way after it has been built.
        c.damage(box.archive());

        EXPECT_THROW(UnzipAll(box.archive(), box.work()), ExchangeError) << c.what;

        // Whatever the failure, from a missing archive to a checksum error, the work folder ends
        // up empty.
        EXPECT_EQ(Listing(box.work()), QStringList()) << c.what;
    }
}

TEST(UnzipAll, AFullDiskLeavesNothingBehind)
{
    const Sandbox box;
    // 256 KiB for one file, far over the 1000-byte limit set below, so the write fails partway.
    ASSERT_TRUE(ZipBuilder().file("geometrien/teilschlaege.shp", QByteArray(256 * 1024, 'S')).write(box.archive()));
    {
        // The limit holds only inside this block, so the listing afterwards runs without it.
        const ScopedFileSizeLimit limit(1000);
        EXPECT_THROW(UnzipAll(box.archive(), box.work()), ExchangeError);
    }
    EXPECT_EQ(Listing(box.work()), QStringList());
}

// The unpacked size an archive declares for `name`, set to `bytes` in its
// local and its central header: an archive that lies about its content.
QByteArray WithDeclaredSize(QByteArray zip, const QByteArray &name, quint32 bytes)
{
    // Writes `value` as four little-endian bytes, the byte order ZIP headers use.
    const auto put = [&zip](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((value >> (8 * i)) & 0xff);
    };
    // Per ZIP header type: its signature, the length of the fixed part after which the name begins
    // (30 for a local header, 46 for a central one), and the offset of the uncompressed size
    // within it (22 and 24).
    for (const auto &[signature, nameAt, sizeAt] : {std::tuple{QByteArray("PK\x03\x04", 4), 30, 22},
                                                     std::tuple{QByteArray("PK\x01\x02", 4), 46, 24}}) {
        // Every occurrence of the signature is visited; searching on from at + 4 skips the
        // signature just found.
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            // A header is patched only when its name field starts with `name`, which also keeps a
            // chance signature inside file data from being touched.
            if (zip.mid(at + nameAt, name.size()) == name)
                put(at + sizeAt, bytes);
        }
    }
    return zip;
}

// Bytes that do not compress: a run of a simple generator.
QByteArray Noise(qsizetype bytes)
{
    // Qt::Uninitialized skips the zero fill, since the loop overwrites every byte.
    QByteArray noise(bytes, Qt::Uninitialized);
    quint32 state = 2463534242u;
    // A 32-bit xorshift step per byte, of which the low eight bits are kept. The fixed start gives
    // the same bytes on every run, and the bytes hardly compress.
    for (char &c : noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The cast keeps only the low byte of the state.
        c = char(state);
    }
    return noise;
}

TEST(UnzipAll, RefusesABombOnWhatItDeclaresBeforeWritingAnything)
{
    struct Case {
        const char *what;
        std::function<QByteArray(const QString &scratch)> archive;
    };
    // Writes the builder's archive to the scratch path and returns its bytes, so that a case can
    // patch them before the loop writes the archive.
    const auto built = [](const ZipBuilder &zip, const QString &scratch) {
        EXPECT_TRUE(zip.write(scratch));
        return ReadAll(scratch);
    };
    const Case cases[] = {
        {"zeros, packed a thousand to one",
         [&](const QString &scratch) {
             // 8 MiB of zeros, a second entry beside a valid XML, so the bomb lies in an entry
             // other than the XML.
             return built(ZipBuilder().file("276031234567890.xml", "<x/>").file("leer.bin", QByteArray(8 << 20, '\0')),
                          scratch);
         }},
        {"blanks, packed a thousand to one",
         [&](const QString &scratch) {
             // A single entry: the XML itself, padded with 4 MiB of blanks, which pack about as
             // well as zeros.
             return built(ZipBuilder().file("276031234567890.xml", "<x/>" + QByteArray(4 << 20, ' ')), scratch);
         }},
        {"more entries than an export",
         [&](const QString &scratch) {
             ZipBuilder zip;
             // i runs from 0 to 1000, which gives 1001 entries, each of them tiny.
             for (int i = 0; i <= 1000; ++i)
                 zip.file(QStringLiteral("f%1.txt").arg(i), "x");
             return built(zip, scratch);
         }},
        {"one entry declared larger than an export",
         [&](const QString &scratch) {
             // The entry really holds 4096 bytes of noise, but both headers claim 200 MiB
             // unpacked, so the refusal can rest only on the declared size.
             return WithDeclaredSize(built(ZipBuilder().file("big.bin", Noise(4096)), scratch), "big.bin",
                                     200u << 20);
         }},
        {"entries declared larger than an export in all",
         [&](const QString &scratch) {
             ZipBuilder zip;
             for (const char *name : {"a.bin", "b.bin", "c.bin"})
                 zip.file(name, Noise(1 << 20));
             QByteArray bytes = built(zip, scratch);
             // Each of the three entries is declared as 100 MiB, 300 MiB together, so this case
             // turns on the sum of what the entries declare.
             for (const char *name : {"a.bin", "b.bin", "c.bin"})
                 bytes = WithDeclaredSize(bytes, name, 100u << 20);
             return bytes;
         }},
    };
    for (const Case &c : cases) {
        const Sandbox box;
        WriteFile(box.archive(), c.archive(box.path() + "/scratch.zip"));
        QFile::remove(box.path() + "/scratch.zip");

        try {
            UnzipAll(box.archive(), box.work());
            ADD_FAILURE() << c.what << ": unpacked";
        } catch (const ExchangeError &error) {
            const QString text = QString::fromStdString(error.what());
            // Only the common parts of the message are checked here, since each case names its own
            // reason.
            EXPECT_TRUE(text.contains("wird nicht entpackt")) << c.what << ": " << error.what();
            EXPECT_TRUE(text.contains("nichts geschrieben")) << c.what << ": " << error.what();
        }
        EXPECT_EQ(Listing(box.work()), QStringList()) << c.what;
    }
}

// The packed size an archive declares for `name`, set to `bytes` in its
// local and its central header.
QByteArray WithDeclaredPackedSize(QByteArray zip, const QByteArray &name, quint32 bytes)
{
    // Same scan as WithDeclaredSize, but it patches the packed size, which lies at offset 18 in a
    // local header and at 20 in a central one.
    for (const auto &[signature, nameAt, sizeAt] : {std::tuple{QByteArray("PK\x03\x04", 4), 30, 18},
                                                     std::tuple{QByteArray("PK\x01\x02", 4), 46, 20}}) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            // The four bytes are written little-endian, as in WithDeclaredSize.
            if (zip.mid(at + nameAt, name.size()) == name) {
                for (int i = 0; i < 4; ++i)
                    zip[at + sizeAt + i] = char((bytes >> (8 * i)) & 0xff);
            }
        }
    }
    return zip;
}

TEST(UnzipAll, MeasuresThePackingOnTheBytesItReallyReads)
{
    // 16 MiB of zeros pack to some 16 KiB; the entry claims 1 MiB packed (16
    // to 1), and the noise after it fills the archive so far.
    const Sandbox box;
    // The stored noise after the entry makes the archive long enough that reading 1 MiB of packed
    // bytes from leer.bin stays inside the file.
    ASSERT_TRUE(ZipBuilder()
                    .file("276031234567890.xml", "<x/>")
                    .file("leer.bin", QByteArray(16 << 20, '\0'))
                    .file("rauschen.bin", Noise(1 << 20), ZipBuilder::Stored)
                    .write(box.archive()));
    // With 1 MiB declared as packed for 16 MiB unpacked, the declared ratio is only 16 to 1. Only
    // by counting the bytes the inflater really consumes, some 16 KiB, does the ratio of roughly
    // 1000 to 1 show.
    WriteFile(box.archive(), WithDeclaredPackedSize(ReadAll(box.archive()), "leer.bin", 1u << 20));

    try {
        UnzipAll(box.archive(), box.work());
        ADD_FAILURE() << "unpacked";
    } catch (const ExchangeError &error) {
        const QString text = QString::fromStdString(error.what());
        EXPECT_TRUE(text.contains("leer.bin")) << error.what();
        // The message is expected to give the ratio as the text "250 zu 1".
        EXPECT_TRUE(text.contains("250 zu 1")) << error.what();
        EXPECT_TRUE(text.contains("nichts geschrieben")) << error.what();
    }
    EXPECT_EQ(Listing(box.work()), QStringList());

    // What an export holds unpacks as before, however it packs.
    const Sandbox real;
    QByteArray table;
    // Each record is a number padded to 60 bytes, plus "Am Weg" and 120 blanks: 186 bytes,
    // repeated until at least 3 MiB (about 16,913 records). Mostly blanks, it packs well, yet it
    // must not count as a bomb.
    for (int record = 0; table.size() < (3 << 20); ++record)
        table += QByteArray::number(record).leftJustified(60, ' ') + "Am Weg" + QByteArray(120, ' ');
    ASSERT_TRUE(ZipBuilder()
                    .file("geometrien/teilschlaege.dbf", table)
                    .file("geometrien/teilschlaege.shp", Noise(2 << 20))
                    .write(real.archive()));
    UnzipAll(real.archive(), real.work());
    // The table comes back byte for byte, so the limit on packing did not cut it short.
    EXPECT_EQ(ReadAll(real.work() + "/geometrien/teilschlaege.dbf"), table);
}

TEST(UnzipAll, StopsAStreamThatDeliversMoreThanItsEntryDeclared)
{
    const Sandbox box;
    ASSERT_TRUE(ZipBuilder().file("first.txt", "1").file("geometrien/teilschlaege.shp", Noise(256 * 1024)).write(
        box.archive()));
    // The entry declares 1000 bytes unpacked but its stream delivers 256 KiB. The unpacking must
    // stop at what was declared, and first.txt, already written, must go again.
    WriteFile(box.archive(), WithDeclaredSize(ReadAll(box.archive()), "geometrien/teilschlaege.shp", 1000));

    EXPECT_THROW(UnzipAll(box.archive(), box.work()), ExchangeError);

    EXPECT_EQ(Listing(box.work()), QStringList());
}

TEST(UnzipAll, SaysInGermanWhatHappenedAndWhatToDo)
{
    struct Case {
        const char *what;
        QByteArray archive;
        const char *says;
        const char *library; // the library's own text, in brackets
    };
    const QByteArray content(4096, 'A');
    QByteArray damaged;
    {
        const Sandbox box;
        ASSERT_TRUE(ZipBuilder().file("a.txt", content).write(box.archive()));
        damaged = ReadAll(box.archive());
        // Inside the packed bytes: the stream no longer inflates.
        const qsizetype at = damaged.indexOf("a.txt") + 5;
        for (int i = 2; i < 12; ++i)
            damaged[at + i] = char(0xff);
    }
    // "not a ZIP" must quote the library's own text exactly; for damaged data an opening bracket
    // is enough, as the library's wording for a broken stream is not fixed here.
    const Case cases[] = {
        {"not a ZIP", "<xml/>", "keine ZIP-Datei", "(Not a zip archive)"},
        {"damaged data", damaged, "beschädigt", "("},
    };
    for (const Case &c : cases) {
        const Sandbox box;
        WriteFile(box.archive(), c.archive);
        try {
            UnzipAll(box.archive(), box.work());
            ADD_FAILURE() << c.what;
        } catch (const ExchangeError &error) {
            const QString text = QString::fromStdString(error.what());
            // Every message starts with the archive, says what happened, asks for an action with
            // "Bitte" and adds the library's text.
            EXPECT_TRUE(text.startsWith("Die ZIP-Datei ")) << error.what();
            EXPECT_TRUE(text.contains(c.says)) << error.what();
            EXPECT_TRUE(text.contains("Bitte")) << error.what();
            EXPECT_TRUE(text.contains(c.library)) << error.what();
        }
    }

    // A limit of file sizes is told as such, with what to do (not as a full
    // disk: room on the disk would not help).
    const Sandbox box;
    ASSERT_TRUE(ZipBuilder().file("geometrien/teilschlaege.shp", Noise(256 * 1024)).write(box.archive()));
    // The limit stays in force until the end of the test.
    const ScopedFileSizeLimit limit(1000);
    try {
        UnzipAll(box.archive(), box.work());
        ADD_FAILURE() << "written beyond the limit";
    } catch (const ExchangeError &error) {
        const QString text = QString::fromStdString(error.what());
        // An exceeded file size limit is reported in its own words and with the shell command that
        // lifts the limit.
        EXPECT_TRUE(text.contains("überschreitet die erlaubte Größe")) << error.what();
        EXPECT_TRUE(text.contains("ulimit -f unlimited")) << error.what();
        // The advice to free disk space must be absent, as more space would not help with a size
        // limit.
        EXPECT_FALSE(text.contains("Platz auf dem Datenträger schaffen")) << error.what();
    }
}

TEST(ExtractAndiXml, FindsTheXmlWhateverTheCaseOfItsName)
{
    const Sandbox box;
    ASSERT_TRUE(ZipBuilder().file("276031234567890.XML", "<x/>").write(box.archive()));

    // The number is passed without an extension; the XML is found although its extension is upper
    // case.
    const QString xml = ExtractAndiXml(box.archive(), box.work(), "276031234567890");

    // The returned path keeps the archive's own spelling, so the file can be opened on a
    // case-sensitive file system.
    EXPECT_EQ(xml, box.work() + "/276031234567890.XML");
    EXPECT_EQ(ReadAll(xml), "<x/>");
}

TEST(ExtractAndiXml, AnArchiveWithoutTheXmlIsNamedWithWhatToDo)
{
    const Sandbox box;
    ASSERT_TRUE(ZipBuilder().file("geometrien/teilschlaege.shp", "shp").file("276031234567899.xml", "<x/>").write(
        box.archive()));

    try {
        // The archive holds an XML, but for a different number, so the wanted one is missing.
        ExtractAndiXml(box.archive(), box.work(), "276031234567890");
        ADD_FAILURE() << "no error";
    } catch (const ExchangeError &error) {
        // The archive the user chose, not a file of the work folder that the
        // run removes before the message is read.
        const QString text = QString::fromStdString(error.what());
        EXPECT_TRUE(text.startsWith("Die ZIP-Datei " + box.archive())) << error.what();
        EXPECT_TRUE(text.contains("\u201E276031234567890.xml\u201C")) << error.what();
        EXPECT_TRUE(text.contains("Bitte die Abgabedatei \u201EAbgabe_276031234567890.zip\u201C")) << error.what();
        // The work folder must not be named, because the run removes it before the user reads the
        // message.
        EXPECT_FALSE(text.contains(box.work())) << error.what();
    }
}

// ---- the work folder ---------------------------------------------------------

TEST(WorkFolder, MakesTheWantedFolderAndRemovesItWithItsContents)
{
    const QTemporaryDir output;
    const QString wanted = output.filePath("1234567890");
    {
        // The wanted folder does not exist yet, so WorkFolder makes it under that exact name.
        WorkFolder work(wanted);
        EXPECT_EQ(work.path(), wanted);
        ASSERT_TRUE(work.makeFolder(wanted + "/geometrien"));
        // makeFile returns a POSIX file handle, negative on failure. The test closes it before the
        // WorkFolder is destroyed.
        const int handle = work.makeFile(wanted + "/geometrien/teilschlaege.shp");
        ASSERT_GE(handle, 0);
        ::close(handle);
    }
    // When the WorkFolder goes out of scope, the folder it made is removed with everything made
    // through it, leaving the output folder empty.
    EXPECT_EQ(Listing(output.path()), QStringList());
}

TEST(WorkFolder, AFolderThatExistedBeforeKeepsItsContents)
{
    const QTemporaryDir output;
    const QString wanted = output.filePath("1234567890");
    QDir(output.path()).mkdir("1234567890");
    QDir(output.path()).mkdir("1234567890_1");
    WriteFile(wanted + "/1234567890_work_2018.xml", "applicant's own");
    {
        WorkFolder work(wanted);
        // Both "1234567890" and "1234567890_1" exist, so the first free suffix is "_2".
        EXPECT_EQ(work.path(), wanted + "_2");
        EXPECT_TRUE(QFileInfo(work.path()).isDir());
        const int handle = work.makeFile(work.path() + "/276031234567890.xml");
        ASSERT_GE(handle, 0);
        ::close(handle);
    }
    // The "_2" folder is gone with its file, while the two folders that existed before, and the
    // user's file in one of them, stay.
    EXPECT_EQ(Listing(output.path()),
              QStringList({"1234567890/", "1234567890/1234567890_work_2018.xml", "1234567890_1/"}));
}

TEST(WorkFolder, RemovesOnlyWhatTheRunMadeInIt)
{
    const QTemporaryDir output;
    const QString wanted = output.filePath("1234567890");
    ZipBuilder zip;
    zip.file("276031234567890.xml", "<x/>").file("geometrien/teilschlaege.shp", "shp");
    const Sandbox box;
    ASSERT_TRUE(zip.write(box.archive()));
    {
        WorkFolder work(wanted);
        // Passing &work lets UnzipAll record each folder and file it makes, so the WorkFolder
        // later knows what belongs to the run.
        UnzipAll(box.archive(), work.path(), &work);
        // Added while the run works: the user's, never the run's.
        WriteFile(wanted + "/auswertung.ods", "mine");
        WriteFile(wanted + "/geometrien/eigene.dbf", "mine");
    }
    // The unpacked XML and shapefile are gone. geometrien stays because it still holds the user's
    // file, and the work folder itself stays for the same reason.
    EXPECT_EQ(Listing(output.path()), QStringList({"1234567890/", "1234567890/auswertung.ods",
                                                   "1234567890/geometrien/", "1234567890/geometrien/eigene.dbf"}));
}

TEST(WorkFolder, ThrowsWhenNoFolderCanBeMade)
{
    const QTemporaryDir output;
    // The parent "missing" does not exist; WorkFolder does not make the parents, and throws.
    EXPECT_THROW(WorkFolder(output.filePath("missing/1234567890")), ExchangeError);
}

// ---- names in other cases ----------------------------------------------------

TEST(FindEntryIgnoringCase, FindsEachLevelInAnyCase)
{
    const QTemporaryDir dir;
    QDir(dir.path()).mkpath("GEOMETRIEN");
    QDir(dir.path()).mkpath("antragsabgabe");
    QDir(dir.path()).mkpath("x");
    // "x/a.dbf" and "x/A.DBF" differ only in case, to test which one wins when both match.
    for (const char *name : {"GEOMETRIEN/Teilschlaege.DBF", "GEOMETRIEN/teilschlaege.shp", "x/a.dbf", "x/A.DBF"})
        WriteFile(dir.filePath(name), "");
    const struct {
        const char *wanted;
        const char *found; // "" when none
    } cases[] = {
        {"geometrien/teilschlaege.dbf", "GEOMETRIEN/Teilschlaege.DBF"},
        {"Geometrien\\TEILSCHLAEGE.SHP", "GEOMETRIEN/teilschlaege.shp"},
        {"ANTRAGSABGABE", "antragsabgabe"},
        {"x/a.dbf", "x/a.dbf"}, // the exact spelling wins
        {"x/A.dbf", "x/A.DBF"}, // else the first by name
        {"geometrien/gfn_schlaege.dbf", ""},
    };
    for (const auto &c : cases) {
        // An empty `found` means no match is expected, which FindEntryIgnoringCase reports with a
        // null QString.
        const QString expected = *c.found ? dir.filePath(c.found) : QString();
        // Backslashes in the wanted path are taken as separators, and every level is matched
        // without regard to case.
        EXPECT_EQ(FindEntryIgnoringCase(dir.path(), c.wanted), expected) << c.wanted;
    }
}
