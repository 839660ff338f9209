// Where the export of the subsidy-application software lies, and unpacking
// its submission ZIP into a work folder of one run.
//
// The ZIP comes from outside the program: every entry name is checked before
// anything is written, so that no entry can reach outside the folder it is
// unpacked into, and no link is ever created. The work folder is removed
// recursively at the end of a run, so it must be one that this run created.
#include "exchange/core/AndiExchange.h"

#include "core/services/Platform.h"
#include "core/services/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Limits for what one archive may unpack to. The declared sizes in the
// archive are not trusted (a deflate stream can expand far beyond them); the
// bytes are counted as they are written. An export is a few megabytes.
constexpr qint64 kMaxEntryBytes = qint64(2) << 30;   // 2 GiB per file
constexpr qint64 kMaxArchiveBytes = qint64(4) << 30; // 4 GiB in all
constexpr zip_int64_t kMaxEntries = 100000;
constexpr qsizetype kChunkBytes = 64 * 1024;

// The archive, opened read-only and released on every path out.
class Archive {
public:
    explicit Archive(const QString &path)
    {
        int error = 0;
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!zip_) {
            zip_error_t zipError;
            zip_error_init_with_code(&zipError, error);
            reason_ = QString::fromUtf8(zip_error_strerror(&zipError));
            zip_error_fini(&zipError);
        }
    }
    ~Archive()
    {
        if (zip_)
            zip_discard(zip_);
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;
    zip_t *get() const { return zip_; }
    const QString &reason() const { return reason_; }

private:
    zip_t *zip_ = nullptr;
    QString reason_;
};

// One entry opened for reading, closed on every path out.
class EntryStream {
public:
    EntryStream(zip_t *zip, zip_uint64_t index) : file_(zip_fopen_index(zip, index, 0)) {}
    ~EntryStream()
    {
        if (file_)
            zip_fclose(file_);
    }
    EntryStream(const EntryStream &) = delete;
    EntryStream &operator=(const EntryStream &) = delete;
    zip_file_t *get() const { return file_; }

private:
    zip_file_t *file_;
};

struct CheckedEntry {
    zip_uint64_t index = 0;
    QString name;         // as the archive gives it, for messages
    QStringList segments; // the relative path below the folder, never empty for a file
    bool directory = false;
};

bool StartsWithDriveLetter(const QString &name)
{
    if (name.size() < 2 || name.at(1) != u':')
        return false;
    const char16_t c = name.at(0).unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The Unix file type is kept in the upper half of the external attributes.
// It is looked at whatever system the archive names as its maker: a link is
// refused wherever it claims to come from.
bool IsLinkEntry(zip_t *zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

QString RefusalText(const QString &zipPath, const QString &entryName, const QString &why)
{
    return QStringLiteral("Die ZIP-Datei %1 wird nicht entpackt: der Eintrag \"%2\" %3.")
        .arg(QDir::toNativeSeparators(zipPath), entryName, why);
}

// Every entry of the archive with its path below the folder. Throws on the
// first entry that must not be unpacked, before anything has been written.
std::vector<CheckedEntry> CheckEntries(zip_t *zip, const QString &zipPath)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || count > kMaxEntries)
        throw ExchangeError(QStringLiteral("Die ZIP-Datei %1 hat zu viele Einträge.")
                                .arg(QDir::toNativeSeparators(zipPath)));
    std::vector<CheckedEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        const char *rawName = zip_get_name(zip, index, ZIP_FL_ENC_GUESS);
        if (!rawName)
            throw ExchangeError(QStringLiteral("Die ZIP-Datei %1 kann nicht gelesen werden: %2")
                                    .arg(QDir::toNativeSeparators(zipPath),
                                         QString::fromUtf8(zip_strerror(zip))));
        CheckedEntry entry;
        entry.index = index;
        entry.name = QString::fromUtf8(rawName);
        // Archives made on Windows may separate folders with "\".
        QString name = entry.name;
        name.replace(u'\\', u'/');
        if (name.startsWith(u'/'))
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("hat einen absoluten Pfad")));
        if (StartsWithDriveLetter(name))
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("nennt ein Laufwerk")));
        entry.directory = name.endsWith(u'/');
        for (const QString &segment : name.split(u'/', Qt::SkipEmptyParts)) {
            if (segment == QLatin1String(".."))
                throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("führt aus dem Ordner hinaus")));
            if (segment != QLatin1String("."))
                entry.segments.append(segment);
        }
        if (IsLinkEntry(zip, index))
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("ist eine Verknüpfung")));
        if (!entry.directory && entry.segments.isEmpty())
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("hat keinen Dateinamen")));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (!entry.directory && zip_stat_index(zip, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)
            && stat.size > static_cast<zip_uint64_t>(kMaxEntryBytes))
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("ist zu groß")));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// What one unpacking created, taken away again (newest first) when it fails
// halfway, so that a refused archive leaves nothing behind. Files that were
// there before and have been overwritten cannot be restored.
class CreatedPaths {
public:
    ~CreatedPaths()
    {
        if (kept_)
            return;
        for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
            if (it->directory)
                QDir().rmdir(it->path);
            else
                QFile::remove(it->path);
        }
    }
    void addFile(const QString &path) { paths_.push_back({path, false}); }
    void addDirectory(const QString &path) { paths_.push_back({path, true}); }
    void keep() { kept_ = true; }

private:
    struct Created {
        QString path;
        bool directory;
    };
    std::vector<Created> paths_;
    bool kept_ = false;
};

QString CannotCreateText(const QString &path)
{
    return QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(path));
}

// The folder `segments` below `root`, made one level at a time. A level that
// exists already must be a real folder: a link there (possible only in a
// folder that held files before) is never followed.
QString MakeFolders(const QString &root, const QStringList &segments, qsizetype count,
                    CreatedPaths &created)
{
    QString path = root;
    for (qsizetype i = 0; i < count; ++i) {
        path += u'/' + segments.at(i);
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            throw ExchangeError(CannotCreateText(path));
        if (!info.exists()) {
            if (!QDir().mkdir(path))
                throw ExchangeError(CannotCreateText(path));
            created.addDirectory(path);
        }
    }
    return path;
}

bool IsInside(const QString &canonicalRoot, const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty()
        && (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + u'/'));
}

void WriteEntry(zip_t *zip, const QString &zipPath, const CheckedEntry &entry, const QString &target,
                qint64 &archiveBytes, CreatedPaths &created)
{
    const QString shownTarget = QDir::toNativeSeparators(target);
    // Only a regular file of an earlier run is written over: never through a
    // link, and never into a pipe or device that would block or go elsewhere.
    const QFileInfo info(target);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        throw ExchangeError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(shownTarget));
    EntryStream stream(zip, entry.index);
    if (!stream.get())
        throw ExchangeError(QStringLiteral("Der Eintrag \"%1\" der ZIP-Datei %2 kann nicht gelesen werden: %3")
                                .arg(entry.name, QDir::toNativeSeparators(zipPath),
                                     QString::fromUtf8(zip_strerror(zip))));
    const bool existed = info.exists();
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ExchangeError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                .arg(shownTarget, file.errorString()));
    if (!existed)
        created.addFile(target);
    std::array<char, kChunkBytes> buffer;
    qint64 entryBytes = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(stream.get(), buffer.data(), buffer.size());
        if (read < 0)
            throw ExchangeError(QStringLiteral("Der Eintrag \"%1\" der ZIP-Datei %2 kann nicht gelesen werden: %3")
                                    .arg(entry.name, QDir::toNativeSeparators(zipPath),
                                         QString::fromUtf8(zip_file_strerror(stream.get()))));
        if (read == 0)
            break;
        entryBytes += read;
        archiveBytes += read;
        if (entryBytes > kMaxEntryBytes || archiveBytes > kMaxArchiveBytes)
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("ist zu groß")));
        if (file.write(buffer.data(), read) != read)
            throw ExchangeError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                    .arg(shownTarget, file.errorString()));
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw ExchangeError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                .arg(shownTarget, file.errorString()));
}

// Letters compared as the program compares them everywhere: a to z only.
bool EqualIgnoringAsciiCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - (u'a' - u'A'));
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - (u'a' - u'A'));
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

QString GetAndiDataPath(int year)
{
    const QString value = Platform::UserEnvironmentValue(QStringLiteral("ANDI_DATA_PATH_%1").arg(year));
    // A value of blanks counts as missing; any other value is taken as it is.
    if (!TrimBlanks(value).isEmpty())
        return value + QStringLiteral("/antragsdaten/");
    return Platform::AndiDefaultDataRoot() + QString::number(year) + QStringLiteral("/antragsdaten/");
}

WorkFolder::WorkFolder(const QString &wanted)
{
    const QString base = QDir::cleanPath(wanted);
    // mkdir fails on an existing name, so a folder made here is this run's own
    // even when another process takes a name at the same moment.
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = n == 0 ? base : QStringLiteral("%1_%2").arg(base).arg(n);
        const QFileInfo info(candidate);
        if (info.exists() || info.isSymLink())
            continue;
        if (QDir().mkdir(candidate)) {
            m_path = candidate;
            return;
        }
        if (!QFileInfo(candidate).exists())
            break;
    }
    throw ExchangeError(QStringLiteral("Der Arbeitsordner %1 kann nicht angelegt werden.")
                            .arg(QDir::toNativeSeparators(base)));
}

WorkFolder::~WorkFolder()
{
    // Links inside are removed as links; nothing outside the folder is touched.
    QDir(m_path).removeRecursively();
}

void UnzipAll(const QString &zipPath, const QString &folder)
{
    const Archive archive(zipPath);
    if (!archive.get())
        throw ExchangeError(QStringLiteral("Die ZIP-Datei %1 kann nicht gelesen werden: %2")
                                .arg(QDir::toNativeSeparators(zipPath), archive.reason()));
    const std::vector<CheckedEntry> entries = CheckEntries(archive.get(), zipPath);

    CreatedPaths created;
    const QString root = QDir::cleanPath(folder);
    const QFileInfo rootInfo(root);
    if (!rootInfo.exists()) {
        if (!QDir().mkdir(root))
            throw ExchangeError(CannotCreateText(root));
        created.addDirectory(root);
    } else if (!rootInfo.isDir()) {
        throw ExchangeError(CannotCreateText(root));
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();

    qint64 archiveBytes = 0;
    for (const CheckedEntry &entry : entries) {
        const qsizetype folderDepth = entry.directory ? entry.segments.size() : entry.segments.size() - 1;
        const QString parent = MakeFolders(root, entry.segments, folderDepth, created);
        if (entry.directory)
            continue;
        // The levels were checked one by one; this guards the result as a whole.
        if (!IsInside(canonicalRoot, parent))
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("führt aus dem Ordner hinaus")));
        WriteEntry(archive.get(), zipPath, entry, parent + u'/' + entry.segments.constLast(), archiveBytes, created);
    }
    created.keep();
}

QString ExtractAndiXml(const QString &zipPath, const QString &folder, const QString &name)
{
    UnzipAll(zipPath, folder);
    return folder + u'/' + name + QStringLiteral(".xml");
}

QString FindEntryIgnoringCase(const QString &folder, const QString &relativePath)
{
    QString path = folder;
    for (const QString &segment : QString(relativePath).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        const QString exact = path + u'/' + segment;
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        // Sorted by name, so that of several spellings the same one is found every time.
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        const auto match = std::find_if(names.cbegin(), names.cend(), [&segment](const QString &candidate) {
            return EqualIgnoringAsciiCase(candidate, segment);
        });
        if (match == names.cend())
            return {};
        path += u'/' + *match;
    }
    return path;
}
