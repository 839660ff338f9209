// Writes the starting corpora of the fuzzers into <folder>/unzip,
// <folder>/shapes and <folder>/xml, with the fixture builders of the tests:
// archives as the subsidy export makes them and as an attacker would,
// shapefiles with several parts and holes beside their dBase tables, and the
// XML export of each group of application years.
#include "andi_xml_fixture.h"
#include "fuzz_shape_input.h"
#include "shape_files.h"
#include "zip_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Each seed is built into the scratch folder first and then copied into the corpus folder, so only
// the archive bytes reach the corpus.
bool WriteArchives(const QString &folder, const QTemporaryDir &scratch)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><ns2:hauptantrag xmlns:ns2=\"urn:test\"/>";
    // Each pair gives a seed's file name and its archive: a well-formed export with a directory
    // entry and an uncompressed table, Windows backslash paths in mixed case with an empty entry
    // ending in a backslash, and entries whose paths climb with "..", start at the root, name a
    // drive, or pass through a symbolic link.
    const std::pair<const char *, ZipBuilder> archives[] = {
        {"export", ZipBuilder()
                       .file("276031234567890.xml", xml)
                       .directory("geometrien/")
                       .file("geometrien/teilschlaege.shp", QByteArray(300, 's'))
                       .file("geometrien/teilschlaege.dbf", QByteArray(100, 'd'), ZipBuilder::Stored)},
        {"windows", ZipBuilder().file("Geometrien\\Teilschlaege.SHP", "shp").file("leer\\", "")},
        {"parent", ZipBuilder().file("a.txt", "a").file("../escape.txt", "x")},
        {"absolute", ZipBuilder().file("/tmp/escape.txt", "x")},
        {"drive", ZipBuilder().file("C:\\escape.txt", "x")},
        {"link", ZipBuilder().symlink("verweis", "/etc").file("verweis/passwd", "x")},
    };
    for (const auto &[name, builder] : archives) {
        // The corpus copy takes the bare name, without ".zip".
        const QString path = scratch.filePath(QString::fromLatin1(name) + ".zip");
        // An unreadable scratch file reads as an empty array, and Write still stores it as an
        // empty seed.
        if (!builder.write(path) || !Write(folder + "/" + name, ReadAll(path)))
            return false;
    }
    return true;
}

bool WriteShapeFiles(const QString &folder, const QTemporaryDir &scratch)
{
    // The ".shp", the ".dbf" and the ".shx" read below share this base name.
    const QString base = scratch.filePath("teilschlaege");
    // The shapes are a plain rectangle, a square with a reversed inner ring, a shape with no
    // parts, and two separate rings. The table has empty cells and a TS_ID of 4294967308, which
    // does not fit in 32 bits.
    const bool written =
        WriteShapes(base + ".shp",
                    {
                        {{Rectangle(500000, 5900000, 123.4567, 100)}},
                        {{Rectangle(0, 0, 200, 200), Reversed(Rectangle(50, 50, 100, 100))}},
                        {},
                        {{Rectangle(0, 0, 100, 100), Rectangle(300, 0, 50, 20)}},
                    })
        && WriteTable(base + ".dbf",
                      {{"SCHLAGNR", FTInteger, 10}, {"TS_ID", FTInteger, 18}, {"NAME", FTString, 12},
                       {"GFN", FTDouble, 12, 2}},
                      {{"12", "7", "A", "1.50"}, {"12", "", "B", ""}, {"13", "4294967308", "", "2.00"}});
    if (!written)
        return false;
    const QByteArray shp = ReadAll(base + ".shp");
    const QByteArray shx = ReadAll(base + ".shx");
    const QByteArray dbf = ReadAll(base + ".dbf");
    // There are three seeds: all parts joined; an empty ".shx" part, so SplitShapeInput derives
    // the index from the ".shp"; and the ".shp" alone, with no separator and so no table.
    return Write(folder + "/complete", JoinShapeInput(shp, shx, dbf))
        && Write(folder + "/derived_index", JoinShapeInput(shp, {}, dbf))
        && Write(folder + "/shapes_only", shp);
}

// One export per year group, after the byte by which fuzz_xml_import picks
// the group (its years in the order of andixml::yearGroups()).
bool WriteExports(const QString &folder)
{
    for (size_t group = 0; group < andixml::yearGroups().size(); ++group) {
        const int year = andixml::yearGroups()[group].firstYear;
        const QByteArray xml = andixml::toXml(andixml::standardExport(
            year, {andixml::standardField(year, QStringLiteral("12"), QStringLiteral("115"), QStringLiteral("Am Weg"))}));
        // The seed is named after the group's first year, and its XML follows the one leading
        // byte.
        if (!Write(folder + "/" + QString::number(year), QByteArray(1, char(group)) + xml))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The exit code is 2 for wrong usage, 1 for a failed write and 0 on success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The scratch folder is removed when main returns.
    const QTemporaryDir scratch;
    // The chain stops at the first failure, so no later corpus is written after it.
    if (!QDir().mkpath(folder + "/unzip") || !QDir().mkpath(folder + "/shapes") || !QDir().mkpath(folder + "/xml")
        || !WriteArchives(folder + "/unzip", scratch) || !WriteShapeFiles(folder + "/shapes", scratch)
        || !WriteExports(folder + "/xml")) {
        std::fprintf(stderr, "%s: cannot write the corpora into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
