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
//  - files are UTF-8 (a byte-order mark is kept); a file that is not valid UTF-8
//    is read as Windows-1252, as files edited on Windows may be;
//  - a write keeps every other line as it was and replaces the file atomically
//    (temporary file, flush, rename), so a crash never leaves half a file.

#include <QString>
#include <QStringList>

#include <optional>

// The program's folder with a trailing separator: PrgConf.ProgramFolder when set,
// else the folder of the program file. Empty without an application object.
QString ProgramFolder();

// Read mode: the stored value (empty when absent). Write mode: stores `value` at
// once, creating the file if needed, and returns the empty text.
QString IniValue(const QString &path, bool write, const QString &section, const QString &key,
                 const QString &value = {});

// IniValue in read mode on ProgramFolder() + fileName.
QString ProgramIniValue(const QString &key, const QString &fileName, const QString &section);

// Stores a value and tells whether it reached the disk. Refused (nothing is
// written) when the key is empty or the section, key or value would break the
// line structure (line breaks, "=" or a leading comment mark in the key, "]" in
// the section), or when the folder cannot be written.
bool WriteIniValue(const QString &path, const QString &section, const QString &key,
                   const QString &value);

// The lines of one ini file held in memory, for several reads or writes at once.
class IniDocument {
public:
    // A missing file gives an empty document; an unreadable or oversized one
    // gives nothing.
    static std::optional<IniDocument> load(const QString &path);

    std::optional<QString> value(const QString &section, const QString &key) const;
    // False when the section, key or value cannot be stored (see WriteIniValue).
    bool setValue(const QString &section, const QString &key, const QString &value);

    // Writes the document atomically; false when it could not.
    bool save(const QString &path) const;
    QByteArray toBytes() const;

private:
    QStringList lines_;
    bool byteOrderMark_ = false;
    bool crlf_ = false;
};
