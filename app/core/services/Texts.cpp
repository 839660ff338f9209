/*
 * Provides the program's shared text routines, built on two base rules: TrimBlanks removes only
 * codes 32 and below, and UpperAscii raises only a to z. Most search, comparison and copy helpers
 * run their input through these two first. For files, IsValidUtf8 checks bytes one sequence at a
 * time through Utf8SequenceLength, and DetectTextEncoding uses that result to choose one encoding
 * for the whole file. Cp1252ToUnicode holds the single Windows-1252 table that DecodeCp1252,
 * EncodeCp1252 and TransliterateUmlauts all read from. Separate helpers filter pasted one-line
 * input, find all-digit input masks, and quote values for ";"-separated files.
 */
#include "core/services/Texts.h"

#include "core/services/os/Platform.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Tab, CR, LF and NUL all count as blank here, while U+00A0 does not.
bool IsBlankCode(QChar c) { return c.unicode() <= 32; }

QChar UpperAsciiChar(QChar c)
{
    const char16_t u = c.unicode();
    // The gap between a and A is 0x20, so 'b' (0x62) becomes 'B' (0x42); any character outside a
    // to z, such as 'ä', comes back unchanged.
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - (u'a' - u'A'))) : c;
}

// "&" marks the accelerator letter of a caption; "&&" stands for a literal "&".
QString RemoveAcceleratorMarks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone "&" is dropped, including one at the very end. "&&&x" gives "&x": the first pair
        // yields "&", and the third "&" stands before 'x', so it is dropped.
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text.at(i);
    }
    return out;
}

// Length of the well-formed UTF-8 sequence that starts at `pos`, or 0 when the
// byte there does not start one.
qsizetype Utf8SequenceLength(const QByteArray &bytes, qsizetype pos)
{
    const auto at = [&](qsizetype i) { return static_cast<uchar>(bytes.at(i)); };
    const uchar b0 = at(pos);
    if (b0 < 0x80)
        return 1;
    qsizetype len = 0;
    uchar lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // Lead bytes C0 and C1 could only form overlong two-byte forms, so they are rejected.
    // Continuation bytes 80..BF and lead bytes F5..FF also fall through to 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // no overlong forms
        if (b0 == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data counts as malformed.
    if (pos + len > bytes.size())
        return 0;
    // Only the second byte has the narrowed range; for example E0 80 80 fails because 80 is below
    // A0.
    const uchar b1 = at(pos + 1);
    if (b1 < lo || b1 > hi)
        return 0;
    for (qsizetype i = 2; i < len; ++i) {
        const uchar b = at(pos + i);
        if (b < 0x80 || b > 0xBF)
            return 0;
    }
    return len;
}

} // namespace

QString TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // "\t ab \n" gives "ab"; a text made only of blanks gives an empty string.
    while (begin < end && IsBlankCode(text.at(begin)))
        ++begin;
    while (end > begin && IsBlankCode(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString UpperAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = UpperAsciiChar(c);
    return out;
}

QString PadString(const QString &text, QChar fill, int width, bool left)
{
    // A width at or below the length, including a negative width, leaves the text as it is.
    if (text.size() >= width)
        return text;
    const QString padding(width - text.size(), fill);
    return left ? padding + text : text + padding;
}

bool OccursIn(const QString &text, const QString &set, bool perCharacter)
{
    if (!perCharacter) {
        const QString trimmed = TrimBlanks(text);
        // This is a substring test, so " BC " is found in the set "ABC", but "AC" is not.
        return !trimmed.isEmpty() && set.contains(trimmed);
    }
    for (QChar c : text) {
        // Blanks never count as a hit, even when the set itself contains a blank.
        if (!IsBlankCode(c) && set.contains(c))
            return true;
    }
    return false;
}

QString ReplaceAndTrim(const QString &text, const QString &oldText, const QString &newText,
                       bool lineBreaks, bool upperCase)
{
    QString work;
    if (oldText.isEmpty()) {
        work = text;
    } else {
        // The search runs on the upper-cased copies, but the pieces are copied from the original
        // text. The indices still match because UpperAscii never changes the length.
        const QString upperText = UpperAscii(text);
        const QString upperOld = UpperAscii(oldText);
        qsizetype from = 0;
        while (true) {
            const qsizetype hit = upperText.indexOf(upperOld, from);
            if (hit < 0)
                break;
            work += QStringView(text).mid(from, hit - from);
            work += newText;
            // Searching resumes after each hit, so matches never overlap and inserted newText is
            // never searched again.
            from = hit + oldText.size();
        }
        work += QStringView(text).mid(from);
    }
    if (lineBreaks)
        work.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    work = TrimBlanks(work);
    return upperCase ? UpperAscii(work) : work;
}

bool IsEmptyText(const QString &text) { return TrimBlanks(text).isEmpty(); }

quint16 TrimmedLength(const QString &text)
{
    const qsizetype len = TrimBlanks(text).size();
    // A length of 70000 is capped to 65535.
    return static_cast<quint16>(qMin<qsizetype>(len, std::numeric_limits<quint16>::max()));
}

QString CopyTrim(const QString &text, int start, int count, bool upperCase)
{
    const QString clean = TrimBlanks(RemoveAcceleratorMarks(text));
    // A start of 0 or below counts as 1. For example, "&Datei" with start 2 and count 3 cleans to
    // "Datei", begins at index 1 and gives "ate".
    const qsizetype from = start < 1 ? 0 : start - 1;
    const QString part = count < 0 ? clean.mid(from) : clean.mid(from, count);
    const QString trimmed = TrimBlanks(part);
    return upperCase ? UpperAscii(trimmed) : trimmed;
}

bool IsInCommaList(const QString &text, const QString &commaList)
{
    const qsizetype comma = commaList.indexOf(u',');
    // For the list "AB,ABC,X" the first entry's length is 2, so "X " (trimmed to "X") matches,
    // while "ABC" fails on its length of 3.
    const qsizetype firstLength = comma < 0 ? commaList.size() : comma;
    if (text.size() != firstLength)
        return false;
    const QString trimmed = TrimBlanks(text);
    return !trimmed.isEmpty() && commaList.contains(trimmed);
}

int FindListIndex(const QStringList &items, const QString &value)
{
    const QString key = TrimBlanks(UpperAscii(value));
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < items.size(); ++i) {
        const QString item = TrimBlanks(RemoveAcceleratorMarks(UpperAscii(items.at(i))));
        // The trimmed prefix is never longer than the key, so contains() holds only when the
        // prefix equals the key. With items "&Weizen" and "Gerste", the value "we" returns 0.
        if (TrimBlanks(item.left(key.size())).contains(key))
            return i;
    }
    return -1;
}

QChar Cp1252ToUnicode(uchar byte)
{
    // 0x80..0x9F are the code page's own; every byte from 0xA0 is Latin-1.
    static constexpr std::array<char16_t, 32> high = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // The table is indexed from 0x80, so byte 0x80 maps to entry 0, U+20AC.
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(high[byte - 0x80]);
    // Bytes below 0x80, and bytes from 0xA0 up, have the same code point as their byte value.
    return QChar(char16_t(byte));
}

QString DecodeCp1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out += Cp1252ToUnicode(static_cast<uchar>(b));
    return out;
}

std::optional<QByteArray> EncodeCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        // The 27 characters the code page keeps in 0x80..0x9F.
        uchar byte = 0;
        // The loop searches the 32 entries of the table. The check against U+FFFD keeps the
        // undefined bytes from matching that character, so U+FFFD itself cannot be encoded; a byte
        // of 0 means not found, since no match can be 0.
        for (uchar b = 0x80; b <= 0x9F && byte == 0; ++b) {
            if (Cp1252ToUnicode(b) == c && u != 0xFFFD)
                byte = b;
        }
        if (byte == 0)
            return std::nullopt;
        out += static_cast<char>(byte);
    }
    return out;
}

bool IsValidUtf8(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    const char *data = bytes.constData();
    for (qsizetype pos = 0; pos < size;) {
        if (static_cast<uchar>(data[pos]) < 0x80) { // most of a file is ASCII
            ++pos;
            continue;
        }
        const qsizetype len = Utf8SequenceLength(bytes, pos);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

TextEncoding DetectTextEncoding(const QByteArray &bytes)
{
    // Empty input is valid UTF-8, so it is read as UTF-8.
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

QString TransliterateUmlauts(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes);
    // ASCII bytes decode the same way in Latin-1 and Windows-1252.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<uchar>(c) < 0x80; }))
        return QString::fromLatin1(bytes); // plain ASCII, as most cells are
    QString text;
    // The extra eighth leaves room for the umlauts that grow to two letters.
    text.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const uchar b = static_cast<uchar>(c);
        switch (b) {
        case 0xE4: text += QLatin1String("ae"); break;
        case 0xF6: text += QLatin1String("oe"); break;
        case 0xFC: text += QLatin1String("ue"); break;
        case 0xC4: text += QLatin1String("Ae"); break;
        case 0xD6: text += QLatin1String("Oe"); break;
        case 0xDC: text += QLatin1String("Ue"); break;
        case 0xDF: text += QLatin1String("ss"); break;
        default: text += Cp1252ToUnicode(b); break;
        }
    }
    return text;
}

QString GetLanguageCode() { return Platform::UserLanguageCode(); }

namespace {

// Characters that only steer (line breaks, tabs, Backspace) and have no place
// in a one-line value.
bool IsControlCharacter(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

OneLineInsertion FilterOneLineInsertion(const QString &text, const std::optional<QString> &allowedKeys)
{
    OneLineInsertion result;
    result.text.reserve(text.size());
    if (allowedKeys) {
        const bool blankAllowed = allowedKeys->contains(QLatin1Char(' '));
        for (const QChar c : text) {
            if (c == QLatin1Char(' ') && !blankAllowed)
                continue;
            // Letters are compared in upper case, so "a" passes a list holding "A". A refusal
            // returns an empty text with refused set.
            if (IsControlCharacter(c) || !allowedKeys->contains(UpperAsciiChar(c)))
                return {QString(), true};
            result.text += c;
        }
        return result;
    }
    bool pendingBreak = false;
    for (const QChar c : text) {
        if (IsControlCharacter(c)) {
            // A break is only noted after some text has been written, and its blank is added only
            // before the next character. That keeps leading and trailing runs out, so
            // "\r\na\r\n\tb\n" gives "a b".
            pendingBreak = !result.text.isEmpty();
            continue;
        }
        if (pendingBreak)
            result.text += QLatin1Char(' ');
        pendingBreak = false;
        result.text += c;
    }
    return result;
}

namespace {

// The characters of a mask that stand for one place each: the mask before
// its ";", without the case switches and with an escaped character as one.
QList<std::pair<QChar, bool>> maskPlaces(const QString &mask)
{
    QList<std::pair<QChar, bool>> places; // character, escaped (a fixed one)
    // Everything from the first ";" onward is ignored when counting places.
    const QString body = mask.section(QLatin1Char(';'), 0, 0);
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // A backslash at the very end of the body has nothing to escape and counts as an ordinary
        // place.
        if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            places.append({body.at(++i), true});
            continue;
        }
        // The case switches take up no place of their own.
        if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('!'))
            continue;
        places.append({c, false});
    }
    return places;
}

} // namespace

std::optional<QString> MaskCharacters(const QString &mask)
{
    const auto places = maskPlaces(mask);
    if (places.isEmpty())
        return std::nullopt;
    for (const auto &[c, escaped] : places)
        if (escaped || !QStringLiteral("09Dd").contains(c))
            return std::nullopt;
    return QStringLiteral("0123456789");
}

QString CsvCell(const QString &value)
{
    // The value a"b comes out as "a""b", and a;b comes out as "a;b" with quotes around it.
    const bool plain = std::none_of(value.cbegin(), value.cend(), [](QChar c) {
        return c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
