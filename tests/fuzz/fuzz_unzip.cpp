// libFuzzer harness of the unpacker: whatever a ZIP holds, unpacking it must
// not crash, must write nothing beside the folder it unpacks into, must
// never make a link, and when it refuses the archive must leave nothing.
#include "exchange/core/AndiExchange.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

const QTemporaryDir &Folder()
{
    static const QTemporaryDir folder;
    return folder;
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool HoldsALink(const QString &folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // <folder>/archive.zip and <folder>/out/work: an entry that escapes the
    // work folder by a level or two lands in "out" or beside the archive.
    const QString root = Folder().path();
    const QString archive = root + "/archive.zip";
    const QString out = root + "/out";
    const QString work = out + "/work";
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();
    if (!QDir().mkpath(out))
        std::abort();

    bool refused = false;
    try {
        UnzipAll(archive, work);
    } catch (const ExchangeError &) {
        refused = true;
    }

    if (Entries(root) != QStringList({"archive.zip", "out"}))
        std::abort();
    const QStringList beside = Entries(out);
    if (refused ? !beside.isEmpty() : beside != QStringList({"work"}))
        std::abort();
    if (!refused && HoldsALink(work))
        std::abort();
    if (!QDir(out).removeRecursively())
        std::abort();
    return 0;
}
