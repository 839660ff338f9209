#include "core/services/IniFile.h"

#include "core/services/Texts.h"
#include "core/services/struktur.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QFile file(path);
    if (!file.exists())
        return doc;
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxIniFileSize)
        return std::nullopt;
    QByteArray bytes = file.read(MaxIniFileSize + 1);
    if (bytes.size() > MaxIniFileSize)
        return std::nullopt;

    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.byteOrderMark_ = true;
        bytes.remove(0, 3);
    }
    const QString text = IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : DecodeCp1252(bytes);
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    doc.crlf_ = firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r');

    doc.lines_ = text.split(QLatin1Char('\n'));
    if (!doc.lines_.isEmpty() && doc.lines_.constLast().isEmpty())
        doc.lines_.removeLast(); // the file's final line break
    for (QString &line : doc.lines_) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return doc;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const QString wantedSection = TrimBlanks(section);
    const QString wantedKey = TrimBlanks(key);
    bool inSection = false;
    for (const QString &line : lines_) {
        const ParsedLine parsed = ParseLine(line);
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
        const ParsedLine parsed = ParseLine(lines_.at(i));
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
            lines_[i] = parsed.name + QLatin1Char('=') + value; // keeps the stored spelling
            return true;
        }
        if (inFirstSection)
            insertAt = i + 1;
    }

    if (insertAt >= 0) {
        lines_.insert(insertAt, wantedKey + QLatin1Char('=') + value);
        return true;
    }
    if (!lines_.isEmpty() && !TrimBlanks(lines_.constLast()).isEmpty())
        lines_.append(QString());
    lines_.append(QLatin1Char('[') + wantedSection + QLatin1Char(']'));
    lines_.append(wantedKey + QLatin1Char('=') + value);
    return true;
}

QByteArray IniDocument::toBytes() const
{
    const QString lineEnd = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString &line : lines_)
        text += line + lineEnd;
    QByteArray bytes = text.toUtf8();
    if (byteOrderMark_)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

bool IniDocument::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = toBytes();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit(); // flushes, syncs and renames over the old file
}

bool WriteIniValue(const QString &path, const QString &section, const QString &key,
                   const QString &value)
{
    if (path.isEmpty())
        return false;
    std::optional<IniDocument> doc = IniDocument::load(path);
    if (!doc || !doc->setValue(section, key, value))
        return false;
    return doc->save(path);
}

QString IniValue(const QString &path, bool write, const QString &section, const QString &key,
                 const QString &value)
{
    if (write) {
        WriteIniValue(path, section, key, value);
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
