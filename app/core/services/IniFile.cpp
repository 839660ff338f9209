#include "core/services/IniFile.h"

#include "core/services/os/FileServices.h"
#include "core/services/Messages.h"
#include "core/services/os/Platform.h"
#include "core/services/SafeFile.h"
#include "core/services/Texts.h"
#include "core/services/struktur.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDeadlineTimer>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Settings files are a few kilobytes; anything this large is not one of ours and
// is neither read into memory nor rewritten.
constexpr qint64 MaxIniFileSize = 32 * 1024 * 1024;

bool SameName(const QString &a, const QString &b) { return UpperAscii(a) == UpperAscii(b); }

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;  // section name or key
    QString value; // value of an entry
};

ParsedLine ParseLine(const QString &line)
{
    ParsedLine parsed;
    const QString t = TrimBlanks(line);
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return parsed;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            parsed.kind = LineKind::Section;
            parsed.name = TrimBlanks(t.mid(1, close - 1));
        }
        return parsed;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return parsed;
    parsed.kind = LineKind::Entry;
    parsed.name = TrimBlanks(t.left(eq));
    parsed.value = TrimBlanks(t.mid(eq + 1));
    return parsed;
}

bool IsAscii(const QByteArray &bytes)
{
    for (const char b : bytes) {
        if (static_cast<uchar>(b) >= 0x80)
            return false;
    }
    return true;
}

QString DecodeLine(const QByteArray &bytes)
{
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : DecodeCp1252(bytes);
}

bool IsStorable(const QString &section, const QString &key, const QString &value)
{
    if (key.isEmpty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    if (section.contains(QLatin1Char(']')) || key.contains(QLatin1Char('=')))
        return false;
    return !key.startsWith(QLatin1Char(';')) && !key.startsWith(QLatin1Char('#'))
        && !key.startsWith(QLatin1Char('['));
}

} // namespace

QString ProgramFolder()
{
    QString folder = TrimBlanks(PrgConf.ProgramFolder);
    if (folder.isEmpty()) {
        if (!QCoreApplication::instance())
            return {};
        folder = QCoreApplication::applicationDirPath();
        if (folder.isEmpty())
            return {};
    }
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

std::optional<IniDocument> IniDocument::load(const QString &path)
{
    IniDocument doc;
    // One look only: the file is opened, and only a file that is not there
    // when it is opened reads as empty. A look before the opening could see
    // a file that is gone by then, or miss one that came meanwhile; the
    // document read then must never be written back in the file's place.
    const QByteArray name = QFile::encodeName(path);
    const int handle = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return errno == ENOENT ? std::optional<IniDocument>(doc) : std::nullopt;
    QFile file;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return std::nullopt;
    }
    QByteArray bytes = file.read(MaxIniFileSize + 1);
    if (bytes.size() > MaxIniFileSize || file.error() != QFileDevice::NoError)
        return std::nullopt;

    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.byteOrderMark_ = bytes.left(3);
        bytes.remove(0, 3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Saved as UTF-16 ("Unicode" in the Windows editor): read as what it
        // says, and written back so.
        doc.byteOrderMark_ = bytes.left(2);
        doc.utf16_ = bytes.startsWith("\xFF\xFE") ? Utf16::LittleEndian : Utf16::BigEndian;
        return doc.loadUtf16(bytes.mid(2)) ? std::optional<IniDocument>(std::move(doc)) : std::nullopt;
    }
    if (bytes.size() >= 2 && (bytes.at(0) == '\0') != (bytes.at(1) == '\0')) {
        // UTF-16 without a mark, as some tools save it: a text file of one
        // byte a letter never holds a NUL among its first two bytes, a
        // UTF-16 one always does when it begins with a plain letter ("[",
        // ";"). Kept so: a line of UTF-8 in it would spoil the file.
        doc.utf16_ = bytes.at(1) == '\0' ? Utf16::LittleEndian : Utf16::BigEndian;
        return doc.loadUtf16(bytes) ? std::optional<IniDocument>(std::move(doc)) : std::nullopt;
    }

    // Lines end at "\n"; a "\r" before it belongs to the line end. Each line
    // keeps its own end, so a file with mixed line ends stays as it is.
    bool anyWindows1252 = false;
    bool anyUtf8 = false;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype breakAt = bytes.indexOf('\n', start);
        Line line;
        if (breakAt < 0) {
            line.bytes = bytes.mid(start);
            start = bytes.size();
        } else {
            const bool crlf = breakAt > start && bytes.at(breakAt - 1) == '\r';
            line.bytes = bytes.mid(start, breakAt - start - (crlf ? 1 : 0));
            line.end = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
            start = breakAt + 1;
        }
        if (!IsAscii(line.bytes)) {
            const bool utf8 = IsValidUtf8(line.bytes);
            anyUtf8 = anyUtf8 || utf8;
            anyWindows1252 = anyWindows1252 || !utf8;
        }
        line.text = DecodeLine(line.bytes);
        doc.lines_.append(std::move(line));
    }
    for (const Line &line : std::as_const(doc.lines_)) {
        if (!line.end.isEmpty()) {
            doc.newLineEnd_ = line.end;
            break;
        }
    }
    doc.windows1252_ = doc.byteOrderMark_.isEmpty() && anyWindows1252 && !anyUtf8;
    return doc;
}

bool IniDocument::loadUtf16(const QByteArray &bytes)
{
    if (bytes.size() % 2 != 0)
        return false;
    QStringDecoder decoder(utf16_ == Utf16::LittleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    // Lines end at "\n"; a "\r" before it belongs to the line end, as in
    // the byte-wise files. Each line keeps its bytes as they were.
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype breakAt = text.indexOf(QLatin1Char('\n'), start);
        Line line;
        QString end;
        if (breakAt < 0) {
            line.text = text.mid(start);
            start = text.size();
        } else {
            const bool crlf = breakAt > start && text.at(breakAt - 1) == QLatin1Char('\r');
            line.text = text.mid(start, breakAt - start - (crlf ? 1 : 0));
            end = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
            start = breakAt + 1;
        }
        line.bytes = encode(line.text);
        line.end = encode(end);
        lines_.append(std::move(line));
    }
    newLineEnd_ = encode(QStringLiteral("\n"));
    for (const Line &line : std::as_const(lines_)) {
        if (!line.end.isEmpty()) {
            newLineEnd_ = line.end;
            break;
        }
    }
    return true;
}

QByteArray IniDocument::encode(const QString &text) const
{
    if (utf16_ != Utf16::None) {
        QStringEncoder encoder(utf16_ == Utf16::LittleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::Stateless);
        return encoder.encode(text);
    }
    if (windows1252_) {
        // Only bytes that cannot be mistaken for UTF-8 when read back; a text
        // the code page cannot hold goes out as UTF-8 on its own line.
        const std::optional<QByteArray> bytes = EncodeCp1252(text);
        if (bytes && (IsAscii(*bytes) || !IsValidUtf8(*bytes)))
            return *bytes;
    }
    return text.toUtf8();
}

void IniDocument::insertLine(qsizetype at, const QString &text)
{
    // The line before gets a line end if it was the file's last line without one.
    if (at > 0 && lines_[at - 1].end.isEmpty())
        lines_[at - 1].end = newLineEnd_;
    lines_.insert(at, Line{encode(text), newLineEnd_, text});
}

void IniDocument::replaceLine(qsizetype at, const QString &text)
{
    Line &line = lines_[at];
    line.bytes = encode(text);
    line.text = text;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const QString wantedSection = TrimBlanks(section);
    const QString wantedKey = TrimBlanks(key);
    bool inSection = false;
    for (const Line &line : lines_) {
        const ParsedLine parsed = ParseLine(line.text);
        if (parsed.kind == LineKind::Section)
            inSection = SameName(parsed.name, wantedSection);
        else if (inSection && parsed.kind == LineKind::Entry && SameName(parsed.name, wantedKey))
            return parsed.value;
    }
    return std::nullopt;
}

bool IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString wantedSection = TrimBlanks(section);
    const QString wantedKey = TrimBlanks(key);
    if (!IsStorable(wantedSection, wantedKey, value))
        return false;

    bool inSection = false;
    bool inFirstSection = false;
    int matchingSections = 0;
    qsizetype insertAt = -1; // after the last entry (or header) of the first matching section
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const ParsedLine parsed = ParseLine(lines_.at(i).text);
        if (parsed.kind == LineKind::Section) {
            inSection = SameName(parsed.name, wantedSection);
            inFirstSection = inSection && ++matchingSections == 1;
            if (inFirstSection)
                insertAt = i + 1;
            continue;
        }
        if (!inSection || parsed.kind != LineKind::Entry)
            continue;
        if (SameName(parsed.name, wantedKey)) {
            replaceLine(i, parsed.name + QLatin1Char('=') + value); // keeps the stored spelling
            return true;
        }
        if (inFirstSection)
            insertAt = i + 1;
    }

    if (insertAt >= 0) {
        insertLine(insertAt, wantedKey + QLatin1Char('=') + value);
        return true;
    }
    if (!lines_.isEmpty() && !TrimBlanks(lines_.constLast().text).isEmpty())
        insertLine(lines_.size(), QString());
    insertLine(lines_.size(), QLatin1Char('[') + wantedSection + QLatin1Char(']'));
    insertLine(lines_.size(), wantedKey + QLatin1Char('=') + value);
    return true;
}

QByteArray IniDocument::toBytes() const
{
    QByteArray bytes = byteOrderMark_;
    for (const Line &line : lines_)
        bytes += line.bytes + line.end;
    return bytes;
}

bool IniDocument::save(const QString &path, QString *reason) const
{
    // Whole or not at all: a failed write keeps the user's settings as they
    // were, never an empty or cut-off file in their place.
    if (const int error = WriteFileWhole(path, toBytes()); error != 0) {
        if (reason)
            *reason = FileWriteErrorText(error) + QLatin1Char(' ') + FileWriteAdvice(error);
        return false;
    }
    return true;
}

namespace {

// Held while a program reads, changes and writes an ini file: a lock on the
// folder the file really lies in (flock), which stays the same while the
// file is replaced by a new one and exists when the file does not. A file
// reached through a link is locked in its target's folder, where it is
// replaced, so programs reaching it by different names see each other's
// lock. Every program that writes through UpdateIniFile takes it, so none
// writes back what it read before another's write. A folder that takes no
// lock (some network shares) is written without one.
//
// Another program holds it only for the moment of its write. One that holds
// it longer has stopped with it (frozen, halted, a share that does not
// answer): the lock is waited for a few seconds only, then the write is
// refused, so this program never freezes for good.
class FolderLock {
public:
    explicit FolderLock(const QString &file)
    {
        const QFileInfo info(file);
        const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
        const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
        handle_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle_ < 0) {
            held_ = true; // no lock to be had here
            return;
        }
        QDeadlineTimer deadline(kLockWaitMs);
        for (int pause = 1;; pause = qMin(pause * 2, 50)) {
            if (::flock(handle_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                ::close(std::exchange(handle_, -1));
                held_ = true; // no lock to be had here
                return;
            }
            if (deadline.hasExpired())
                return;
            ::usleep(useconds_t(pause) * 1000);
        }
    }
    ~FolderLock()
    {
        if (handle_ >= 0)
            ::close(handle_); // releases the lock
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // False when another program kept the lock for longer than the wait.
    bool held() const { return held_; }

private:
    static constexpr int kLockWaitMs = 5000;
    int handle_ = -1;
    bool held_ = false;
};

} // namespace

bool UpdateIniFile(const QString &path, const std::function<bool(IniDocument &)> &change, QString *reason)
{
    if (path.isEmpty()) {
        if (reason)
            *reason = FileWriteErrorText(ENOENT);
        return false;
    }
    const FolderLock lock(path);
    if (!lock.held()) {
        if (reason)
            *reason =
                QStringLiteral("Ein anderes Programm schreibt gerade in diese Datei und ist dabei stehen "
                               "geblieben. Bitte das andere Programm beenden und es dann noch einmal "
                               "versuchen.");
        return false;
    }
    std::optional<IniDocument> doc = IniDocument::load(path);
    if (!doc) {
        if (reason)
            *reason = QStringLiteral("Die vorhandene Datei kann nicht gelesen werden.");
        return false;
    }
    if (!change(*doc)) {
        if (reason && reason->isEmpty())
            *reason = QStringLiteral("Die Datei kann den Eintrag nicht aufnehmen.");
        return false;
    }
    return doc->save(path, reason);
}

bool WriteIniValue(const QString &path, const QString &section, const QString &key,
                   const QString &value, QString *reason)
{
    return UpdateIniFile(
        path,
        [&](IniDocument &doc) {
            if (doc.setValue(section, key, value))
                return true;
            if (reason)
                *reason = QStringLiteral("Der Eintrag „%1“ kann in dieser Datei nicht gespeichert werden.").arg(key);
            return false;
        },
        reason);
}

QString IniWriteFailedText(const QString &path, const QString &reason)
{
    return QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: „%1“. %2 "
                          "Die bisherige Datei bleibt unverändert.")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString IniValue(const QString &path, bool write, const QString &section, const QString &key,
                 const QString &value)
{
    if (write) {
        // No result to tell the caller with: the user hears of it here.
        QString reason;
        if (!WriteIniValue(path, section, key, value, &reason))
            ShowMessageKind(IniWriteFailedText(path, reason), MessageKind::Error);
        return {};
    }
    if (path.isEmpty())
        return {};
    const std::optional<IniDocument> doc = IniDocument::load(path);
    if (!doc)
        return {};
    return doc->value(section, key).value_or(QString());
}

QString ProgramIniValue(const QString &key, const QString &fileName, const QString &section)
{
    const QString folder = ProgramFolder();
    if (folder.isEmpty())
        return {};
    return IniValue(folder + fileName, false, section, key);
}
