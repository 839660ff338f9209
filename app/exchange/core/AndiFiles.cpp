// Unpacking the submission ZIP of the subsidy-application software into the
// work folder of one run (AndiWorkFolder.h), and finding its files there.
//
// The ZIP comes from outside the program: every entry name is checked before
// anything is written, so that no entry can reach outside the folder it is
// unpacked into, and no link is ever created.
#include "exchange/core/AndiExchange.h"

#include "core/services/os/FileServices.h"
#include "core/services/SafeFile.h"
#include "exchange/core/LibZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>
#include <memory>
#include <vector>

namespace {

// Limits for what one archive may unpack to, checked on the sizes the
// archive declares before anything is written, and again on the bytes as
// they come (a stream may deliver more than its entry declared). A real
// export is the applicant's XML (a few megabytes even for the largest
// farms), the geometry files of the fields and sub-fields (some megabytes)
// and the application as pdf (some megabytes): some ten entries.
//  - 128 MiB per entry: ten times the largest part a farm of thousands of
//    fields makes; a larger one is no export;
//  - 256 MiB in all: what a refused archive may at worst have cost the disk
//    is harmless on any machine the program runs on;
//  - 1,000 entries: a hundred times what an export holds;
//  - 250 to 1 for an entry of more than 1 MiB: exports compress about 5 to 30
//    to 1 (blank-padded dBase tables the most); a stream of zeros or blanks
//    compresses 1,000 to 1. Small entries may compress as they like.
constexpr qint64 kMaxEntryBytes = qint64(128) << 20;
constexpr qint64 kMaxArchiveBytes = qint64(256) << 20;
constexpr zip_int64_t kMaxEntries = 1000;
constexpr qint64 kRatioCheckedFrom = qint64(1) << 20;
constexpr qint64 kMaxCompressionRatio = 250;
constexpr qsizetype kChunkBytes = 64 * 1024;

// libzip's error in the user's words, with what to do; the library's own
// text follows in brackets.
QString ZipReasonText(int code, const QString &libraryText)
{
    QString reason;
    switch (code) {
    case ZIP_ER_NOZIP:
        reason = QStringLiteral("Sie ist keine ZIP-Datei. Bitte die Abgabedatei \u201EAbgabe_<Registriernummer>.zip\u201C "
                                "wählen, die die Antragssoftware erstellt hat.");
        break;
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPNOTSUPP:
        reason = QStringLiteral("Sie ist beschädigt oder unvollständig. Bitte die Abgabedatei noch einmal aus der "
                                "Antragssoftware exportieren oder neu kopieren.");
        break;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        reason = QStringLiteral("Sie ist verschlüsselt. Bitte die unverschlüsselte Abgabedatei der Antragssoftware "
                                "wählen.");
        break;
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        reason = QStringLiteral("Sie kann nicht gelesen werden. Bitte prüfen, ob die Datei noch da ist und gelesen "
                                "werden darf.");
        break;
    case ZIP_ER_MEMORY:
        reason = QStringLiteral("Der Arbeitsspeicher reicht nicht aus. Bitte andere Programme schließen und es noch "
                                "einmal versuchen.");
        break;
    default:
        reason = QStringLiteral("Sie kann nicht gelesen werden. Bitte die Abgabedatei noch einmal aus der "
                                "Antragssoftware exportieren.");
        break;
    }
    return libraryText.isEmpty() ? reason : reason + QStringLiteral(" (") + libraryText + u')';
}

QString UnreadableZipText(const QString &zipPath, int code, const QString &libraryText)
{
    return QStringLiteral("Die ZIP-Datei %1 kann nicht entpackt werden. %2")
        .arg(QDir::toNativeSeparators(zipPath), ZipReasonText(code, libraryText));
}

// The error of the archive as a whole, or of one entry's stream.
QString UnreadableZipText(const QString &zipPath, zip_error_t *error)
{
    const LibZip &lib = LibZip::get();
    return UnreadableZipText(zipPath, lib.zip_error_code_zip(error),
                             QString::fromUtf8(lib.zip_error_strerror(error)));
}

// Why a file could not be written, from the system's error number, in the
// user's words; the system's own text in brackets.
QString WriteFailureText(const QString &path, int errorNumber)
{
    QString text = QStringLiteral("Die Datei %1 kann nicht geschrieben werden. %2")
                       .arg(QDir::toNativeSeparators(path), FileWriteErrorText(errorNumber));
    if (errorNumber == ENAMETOOLONG)
        return QStringLiteral("Die Datei %1 kann nicht geschrieben werden: Ihr Pfad ist länger, als das "
                              "Dateisystem erlaubt. Bitte einen Ausgabeordner mit kürzerem Pfad wählen.")
            .arg(QDir::toNativeSeparators(path));
    // What helps depends on why: a full disk wants room, a limit of file
    // sizes a start without it, a folder without rights another folder.
    return text + QLatin1Char(' ') + FileWriteAdvice(errorNumber);
}

// The archive file as libzip reads it, counting the bytes it hands out: an
// entry's stream takes its packed bytes from here, so the count tells what
// an entry really occupies, whatever size its headers declare.
class CountingFile {
public:
    CountingFile(int handle, qint64 size) : lib_(LibZip::get()), handle_(handle), size_(size)
    {
        lib_.zip_error_init(&error_);
    }
    ~CountingFile() { lib_.zip_error_fini(&error_); }
    CountingFile(const CountingFile &) = delete;
    CountingFile &operator=(const CountingFile &) = delete;

    // Bytes read from the file since it was opened.
    qint64 bytesRead() const { return read_; }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<CountingFile *>(state)->answer(data, length, command);
    }

private:
    zip_int64_t fail(int code, int systemError)
    {
        lib_.zip_error_set(&error_, code, systemError);
        return -1;
    }

    zip_int64_t answer(void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            position_ = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const size_t wanted = size_t(std::min(length, zip_uint64_t(size_ - position_)));
            if (wanted == 0)
                return 0;
            ssize_t got;
            do
                got = ::pread(handle_, data, wanted, off_t(position_));
            while (got < 0 && errno == EINTR);
            if (got < 0)
                return fail(ZIP_ER_READ, errno);
            position_ += got;
            read_ += got;
            return got;
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t))
                return fail(ZIP_ER_INVAL, 0);
            auto *stat = static_cast<zip_stat_t *>(data);
            lib_.zip_stat_init(stat);
            stat->size = zip_uint64_t(size_);
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return lib_.zip_error_to_data(&error_, data, length);
        case ZIP_SOURCE_SEEK: {
            if (length < sizeof(zip_source_args_seek_t))
                return fail(ZIP_ER_INVAL, 0);
            const auto *seek = static_cast<const zip_source_args_seek_t *>(data);
            const qint64 from = seek->whence == SEEK_SET ? 0 : seek->whence == SEEK_CUR ? position_ : size_;
            if (seek->whence != SEEK_SET && seek->whence != SEEK_CUR && seek->whence != SEEK_END)
                return fail(ZIP_ER_INVAL, 0);
            const qint64 target = from + seek->offset;
            if (target < 0 || target > size_)
                return fail(ZIP_ER_INVAL, 0);
            position_ = target;
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return position_;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    const LibZip &lib_;
    const int handle_;
    const qint64 size_;
    qint64 position_ = 0;
    qint64 read_ = 0;
    zip_error_t error_;
};

// The archive, opened read-only and released on every path out. Making it
// loads libzip: a library that cannot be loaded throws before anything is
// written.
class Archive {
public:
    explicit Archive(const QString &path) : lib_(LibZip::get())
    {
        zip_error_t zipError;
        lib_.zip_error_init(&zipError);
        handle_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        if (handle_ < 0 || ::fstat(handle_, &status) != 0) {
            lib_.zip_error_set(&zipError, ZIP_ER_OPEN, errno);
        } else if (!S_ISREG(status.st_mode)) {
            lib_.zip_error_set(&zipError, ZIP_ER_OPEN, EISDIR);
        } else {
            file_ = std::make_unique<CountingFile>(handle_, qint64(status.st_size));
            zip_source_t *source = lib_.zip_source_function_create(&CountingFile::callback, file_.get(), &zipError);
            if (source) {
                zip_ = lib_.zip_open_from_source(source, ZIP_RDONLY, &zipError);
                if (!zip_)
                    lib_.zip_source_free(source);
            }
        }
        if (!zip_)
            reason_ = UnreadableZipText(path, &zipError);
        lib_.zip_error_fini(&zipError);
    }
    ~Archive()
    {
        if (zip_)
            lib_.zip_discard(zip_);
        if (handle_ >= 0)
            ::close(handle_);
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;
    zip_t *get() const { return zip_; }
    const QString &reason() const { return reason_; }
    // The bytes read from the archive file so far.
    qint64 bytesRead() const { return file_ ? file_->bytesRead() : 0; }

private:
    const LibZip &lib_;
    int handle_ = -1;
    std::unique_ptr<CountingFile> file_;
    zip_t *zip_ = nullptr;
    QString reason_;
};

// One entry opened for reading, closed on every path out.
class EntryStream {
public:
    EntryStream(zip_t *zip, zip_uint64_t index)
        : lib_(LibZip::get()), file_(lib_.zip_fopen_index(zip, index, 0))
    {
    }
    ~EntryStream()
    {
        if (file_)
            lib_.zip_fclose(file_);
    }
    EntryStream(const EntryStream &) = delete;
    EntryStream &operator=(const EntryStream &) = delete;
    zip_file_t *get() const { return file_; }

private:
    const LibZip &lib_;
    zip_file_t *file_;
};

struct CheckedEntry {
    zip_uint64_t index = 0;
    QString name;         // as the archive gives it, for messages
    QStringList segments; // the relative path below the folder, never empty for a file
    bool directory = false;
    qint64 declaredBytes = 0; // the unpacked size the archive declares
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
    const LibZip &lib = LibZip::get();
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (lib.zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

QString TooLargeText(const QString &zipPath, const QString &entryName, const QString &why = {})
{
    const QString what = entryName.isEmpty()
        ? QStringLiteral("Ihr Inhalt wäre entpackt größer als %1 MB").arg(kMaxArchiveBytes >> 20)
        : QStringLiteral("Der Eintrag \u201E%1\u201C %2")
              .arg(entryName, why.isEmpty() ? QStringLiteral("wäre entpackt zu groß") : why);
    return QStringLiteral("Die ZIP-Datei %1 wird nicht entpackt: %2, eine Abgabedatei der Antragssoftware ist nur "
                          "wenige Megabyte groß. Bitte die richtige Abgabedatei wählen; es wurde nichts "
                          "geschrieben.")
        .arg(QDir::toNativeSeparators(zipPath), what);
}

QString PackedTooTightlyText(const QString &zipPath, const QString &entryName)
{
    return TooLargeText(zipPath, entryName,
                        QStringLiteral("ist stärker gepackt, als es eine Datei der Antragssoftware je ist (mehr als "
                                       "%1 zu 1)")
                            .arg(kMaxCompressionRatio));
}

// An entry no export of the software has: the archive is refused whole.
QString RefusalText(const QString &zipPath, const QString &entryName, const QString &why)
{
    return QStringLiteral("Die ZIP-Datei %1 wird nicht entpackt: Der Eintrag \u201E%2\u201C %3, so einen Eintrag "
                          "hat eine Abgabedatei der Antragssoftware nie. Bitte die richtige Abgabedatei wählen; es "
                          "wurde nichts geschrieben.")
        .arg(QDir::toNativeSeparators(zipPath), entryName, why);
}

// The longest name of one file or folder the file systems the program
// writes to allow, in bytes of the name as it is written.
constexpr qsizetype kMaxNameBytes = 255;

// Letters compared as the program compares them everywhere: a to z only.
QString UpperAsciiLetters(QString text)
{
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    }
    return text;
}

// Every entry of the archive with its path below the folder. Throws on the
// first entry that must not be unpacked, before anything has been written.
std::vector<CheckedEntry> CheckEntries(zip_t *zip, const QString &zipPath)
{
    const LibZip &lib = LibZip::get();
    const zip_int64_t count = lib.zip_get_num_entries(zip, 0);
    if (count < 0 || count > kMaxEntries)
        throw ExchangeError(QStringLiteral("Die ZIP-Datei %1 wird nicht entpackt: Sie hat mehr als %2 Einträge, "
                                           "eine Abgabedatei der Antragssoftware hat etwa zehn. Bitte die "
                                           "richtige Abgabedatei wählen; es wurde nichts geschrieben.")
                                .arg(QDir::toNativeSeparators(zipPath))
                                .arg(kMaxEntries));
    qint64 declaredTotal = 0;
    // The files by their path in capitals: a second entry of a path would
    // overwrite the first, and one in another spelling would be taken for it
    // (names are looked up without regard to case, as on Windows).
    QSet<QString> filePaths;
    std::vector<CheckedEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        const char *rawName = lib.zip_get_name(zip, index, ZIP_FL_ENC_GUESS);
        if (!rawName)
            throw ExchangeError(UnreadableZipText(zipPath, lib.zip_get_error(zip)));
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
        for (const QString &segment : std::as_const(entry.segments)) {
            if (QFile::encodeName(segment).size() > kMaxNameBytes)
                throw ExchangeError(RefusalText(zipPath, entry.name,
                                                QStringLiteral("hat einen zu langen Namen (mehr als %1 Byte für "
                                                               "einen Datei- oder Ordnernamen)")
                                                    .arg(kMaxNameBytes)));
        }
        for (const QString &segment : std::as_const(entry.segments)) {
            if (IsOwnFileName(segment))
                throw ExchangeError(RefusalText(zipPath, entry.name,
                                                QStringLiteral("trägt den Namen einer Datei, die das Programm selbst "
                                                               "anlegt")));
        }
        if (IsLinkEntry(zip, index))
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("ist eine Verknüpfung")));
        if (!entry.directory && entry.segments.isEmpty())
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("hat keinen Dateinamen")));
        if (!entry.directory) {
            const QString key = UpperAsciiLetters(entry.segments.join(u'/'));
            if (filePaths.contains(key))
                throw ExchangeError(RefusalText(
                    zipPath, entry.name, QStringLiteral("steht zweimal darin (auch in anderer Schreibweise)")));
            filePaths.insert(key);
        }
        if (!entry.directory) {
            zip_stat_t stat;
            lib.zip_stat_init(&stat);
            if (lib.zip_stat_index(zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
                || !(stat.valid & ZIP_STAT_COMP_SIZE))
                throw ExchangeError(UnreadableZipText(zipPath, lib.zip_get_error(zip)));
            if (stat.size > static_cast<zip_uint64_t>(kMaxEntryBytes))
                throw ExchangeError(TooLargeText(zipPath, entry.name));
            entry.declaredBytes = qint64(stat.size);
            // A bomb: a few kilobytes that unpack to gigabytes of one byte.
            if (entry.declaredBytes > kRatioCheckedFrom
                && (stat.comp_size == 0 || stat.size / stat.comp_size > zip_uint64_t(kMaxCompressionRatio)))
                throw ExchangeError(PackedTooTightlyText(zipPath, entry.name));
            declaredTotal += entry.declaredBytes;
            if (declaredTotal > kMaxArchiveBytes)
                throw ExchangeError(TooLargeText(zipPath, {}));
        }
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

// `errorNumber`: why the system refused the folder; 0 when a file or a
// link stands where the folder is to be.
QString CannotCreateText(const QString &path, int errorNumber = 0)
{
    const QString folder = QDir::toNativeSeparators(path);
    if (errorNumber == 0)
        return QStringLiteral("Der Ordner %1 kann nicht angelegt werden: An seiner Stelle steht eine Datei oder "
                              "eine Verknüpfung. Bitte einen anderen Ausgabeordner wählen.")
            .arg(folder);
    return QStringLiteral("Der Ordner %1 kann nicht angelegt werden. %2 %3")
        .arg(folder, FileWriteErrorText(errorNumber), FileWriteAdvice(errorNumber));
}

// mkdir, with the system's reason when it fails (0 when it made the folder).
// Makes the folder `path`, through the run's scratch folder `own` when
// given; 0, or why it could not be made.
int MakeFolder(const QString &path, ScratchFolder *own)
{
    errno = 0;
    const bool made = own ? own->makeFolder(path) : ::mkdir(QFile::encodeName(path).constData(), 0777) == 0;
    return made ? 0 : (errno != 0 ? errno : EIO);
}

// The folder `segments` below `root`, made one level at a time. A level that
// exists already must be a real folder: a link there (possible only in a
// folder that held files before) is never followed.
QString MakeFolders(const QString &root, const QStringList &segments, qsizetype count,
                    CreatedPaths &created, ScratchFolder *own)
{
    QString path = root;
    for (qsizetype i = 0; i < count; ++i) {
        path += u'/' + segments.at(i);
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            throw ExchangeError(CannotCreateText(path));
        if (!info.exists()) {
            if (const int error = MakeFolder(path, own); error != 0)
                throw ExchangeError(CannotCreateText(path, error));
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

void WriteEntry(const Archive &archive, const QString &zipPath, const CheckedEntry &entry, const QString &target,
                qint64 &archiveBytes, CreatedPaths &created, ScratchFolder *own)
{
    zip_t *zip = archive.get();
    const LibZip &lib = LibZip::get();
    const QString shownTarget = QDir::toNativeSeparators(target);
    // Only a regular file of an earlier run is written over: never through a
    // link, and never into a pipe or device that would block or go elsewhere.
    const QFileInfo info(target);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        throw ExchangeError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(shownTarget));
    EntryStream stream(zip, entry.index);
    if (!stream.get())
        throw ExchangeError(UnreadableZipText(zipPath, lib.zip_get_error(zip)));
    const bool existed = info.exists();
    // Written through the descriptor itself, so that the system's reason of
    // a failed write (a full disk, a file-size limit) is the one reported.
    const QByteArray name = QFile::encodeName(target);
    const int handle = own ? own->makeFile(target)
                           : ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (handle < 0)
        throw ExchangeError(WriteFailureText(target, errno));
    struct Closer {
        int handle;
        ~Closer()
        {
            if (handle >= 0)
                ::close(handle);
        }
    } closer{handle};
    if (!existed)
        created.addFile(target);
    std::array<char, kChunkBytes> buffer;
    qint64 entryBytes = 0;
    const qint64 packedBefore = archive.bytesRead();
    for (;;) {
        const zip_int64_t read = lib.zip_fread(stream.get(), buffer.data(), buffer.size());
        if (read < 0)
            throw ExchangeError(UnreadableZipText(zipPath, lib.zip_file_get_error(stream.get())));
        if (read == 0)
            break;
        entryBytes += read;
        archiveBytes += read;
        // The declared sizes were checked against the limits; a stream that
        // delivers more than declared is refused at once.
        if (entryBytes > entry.declaredBytes || archiveBytes > kMaxArchiveBytes)
            throw ExchangeError(TooLargeText(zipPath, entry.name));
        // The packing measured on the bytes really read: the packed size an
        // entry declares may be far more than its stream takes.
        if (entryBytes > kRatioCheckedFrom && entryBytes > kMaxCompressionRatio * (archive.bytesRead() - packedBefore))
            throw ExchangeError(PackedTooTightlyText(zipPath, entry.name));
        for (qint64 done = 0; done < read;) {
            const ssize_t written = ::write(handle, buffer.data() + done, size_t(read - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw ExchangeError(WriteFailureText(target, written < 0 ? errno : ENOSPC));
            done += written;
        }
    }
    closer.handle = -1;
    if (::close(handle) != 0)
        throw ExchangeError(WriteFailureText(target, errno));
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

void UnzipAll(const QString &zipPath, const QString &folder, ScratchFolder *own)
{
    const Archive archive(zipPath);
    if (!archive.get())
        throw ExchangeError(archive.reason());
    const std::vector<CheckedEntry> entries = CheckEntries(archive.get(), zipPath);

    CreatedPaths created;
    const QString root = QDir::cleanPath(folder);
    const QFileInfo rootInfo(root);
    if (!rootInfo.exists()) {
        if (const int error = MakeFolder(root, own); error != 0)
            throw ExchangeError(CannotCreateText(root, error));
        created.addDirectory(root);
    } else if (!rootInfo.isDir()) {
        throw ExchangeError(CannotCreateText(root));
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();

    qint64 archiveBytes = 0;
    for (const CheckedEntry &entry : entries) {
        const qsizetype folderDepth = entry.directory ? entry.segments.size() : entry.segments.size() - 1;
        const QString parent = MakeFolders(root, entry.segments, folderDepth, created, own);
        if (entry.directory)
            continue;
        // The levels were checked one by one; this guards the result as a whole.
        if (!IsInside(canonicalRoot, parent))
            throw ExchangeError(RefusalText(zipPath, entry.name, QStringLiteral("führt aus dem Ordner hinaus")));
        WriteEntry(archive, zipPath, entry, parent + u'/' + entry.segments.constLast(), archiveBytes, created, own);
    }
    created.keep();
}

QString ExtractAndiXml(const QString &zipPath, const QString &folder, const QString &name, ScratchFolder *own)
{
    UnzipAll(zipPath, folder, own);
    // Made on Windows, the archive may spell the name in another case
    // ("276031234567890.XML"), as it may the geometry files.
    const QString wanted = name + QStringLiteral(".xml");
    const QString found = FindEntryIgnoringCase(folder, wanted);
    // Named by the archive the user chose: the work folder is gone by the
    // time the message is read.
    if (found.isEmpty() || !QFileInfo(found).isFile())
        throw ExchangeError(QStringLiteral("Die ZIP-Datei %1 enthält die Antragsdatei \u201E%2\u201C nicht. Bitte "
                                           "die Abgabedatei \u201EAbgabe_%3.zip\u201C wählen, die die "
                                           "Antragssoftware für diesen Antrag erstellt hat.")
                                .arg(QDir::toNativeSeparators(zipPath), wanted, name));
    return found;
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
