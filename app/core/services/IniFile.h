#pragma once
// Ini files: the program's settings beside the program, the messages, and the
// user's parameter file with the grid layouts.
//
// Our own small reader and writer, because values here hold commas, semicolons,
// quotes, "#" and backslashes (grid layouts, Windows-style paths, message texts)
// that must come back exactly as written. Rules:
//  - sections "[name]" and lines "key=value"; section and key compare without
//    regard to ASCII case; the value is the rest of the line after the first "=",
//    with blanks and control characters at both ends removed;
//  - lines starting with ";" or "#" are comments; a missing file, section or key
//    reads as the empty text;
//  - each line reads as UTF-8 when it is valid UTF-8, else as Windows-1252, as
//    lines edited on Windows may be; a byte-order mark is kept; a file with
//    the byte-order mark of UTF-16 (saved as "Unicode" on Windows) is read
//    and written as UTF-16, and so is one without the mark that begins with
//    a letter of UTF-16;
//  - a write changes only the lines it writes: every other byte of the file,
//    its encoding and its line ends stay as they were. A written line is UTF-8,
//    or Windows-1252 in a file kept in that code page (when the line can be);
//  - the file is replaced atomically (temporary file, every write checked,
//    flushed and synced, then renamed), so a full disk or a crash never leaves
//    an empty or half-written file: a failed write keeps the old one;
//  - a write reads, changes and writes the file under a lock (UpdateIniFile),
//    so two programs writing at once never write back an old reading.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The program's folder with a trailing separator: PrgConf.ProgramFolder when set,
// else the folder of the program file. Empty without an application object.
QString ProgramFolder();

// Read mode: the stored value (empty when absent). Write mode: stores `value` at
// once, creating the file if needed, and returns the empty text; when the value
// could not be stored the user is told (kind F) and the file stays as it was.
QString IniValue(const QString &path, bool write, const QString &section, const QString &key,
                 const QString &value = {});

// IniValue in read mode on ProgramFolder() + fileName.
QString ProgramIniValue(const QString &key, const QString &fileName, const QString &section);

// Stores a value and tells whether it reached the disk; shows nothing, so the
// caller can tell the user once for several writes. Refused (nothing is
// written) when the key is empty or the section, key or value would break the
// line structure (line breaks, "=" or a leading comment mark in the key, "]" in
// the section), or when the file cannot be written; `reason` then says why, in
// German, for the user.
bool WriteIniValue(const QString &path, const QString &section, const QString &key,
                   const QString &value, QString *reason = nullptr);

// The German text telling the user that the settings file `path` could not be
// written, with the reason and the assurance that the old file is unchanged.
QString IniWriteFailedText(const QString &path, const QString &reason);

class IniDocument;

// Reads the file, lets `change` change the document and writes it back
// (IniDocument::save), all under a lock on the file's folder that every
// writer through here takes: several programs saving into one file at once
// lose nothing of each other's. A file that is not there when it is opened
// is a new, empty document; one that cannot be read is never replaced.
// False, with the reason in German, when `change` refuses (it may set the
// reason itself) or the file cannot be read or written; the file then stays
// as it was.
bool UpdateIniFile(const QString &path, const std::function<bool(IniDocument &)> &change,
                   QString *reason = nullptr);

// The lines of one ini file held in memory, for several reads or writes at once.
class IniDocument {
public:
    // A missing file gives an empty document; an unreadable or oversized one
    // gives nothing.
    static std::optional<IniDocument> load(const QString &path);

    std::optional<QString> value(const QString &section, const QString &key) const;
    // False when the section, key or value cannot be stored (see WriteIniValue).
    bool setValue(const QString &section, const QString &key, const QString &value);

    // Writes the document atomically; false, with the reason in German, when it
    // could not (the file then stays as it was).
    bool save(const QString &path, QString *reason = nullptr) const;
    QByteArray toBytes() const;

private:
    struct Line {
        QByteArray bytes; // as in the file, without the line end
        QByteArray end;   // "\n" or "\r\n"; empty for a last line without one
        QString text;     // the bytes decoded
    };

    // Lines of a file kept in UTF-16 (after its byte-order mark).
    bool loadUtf16(const QByteArray &bytes);
    QByteArray encode(const QString &text) const;
    void insertLine(qsizetype at, const QString &text);
    void replaceLine(qsizetype at, const QString &text);

    QList<Line> lines_;
    QByteArray byteOrderMark_;
    QByteArray newLineEnd_ = "\n"; // for added lines: the file's first line end
    bool windows1252_ = false;    // the file is kept in Windows-1252
    enum class Utf16 { None, LittleEndian, BigEndian };
    Utf16 utf16_ = Utf16::None; // the file is kept in UTF-16, every line so
};
