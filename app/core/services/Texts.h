#pragma once
// Text routines shared by every window.
//
// Two conventions hold program-wide and differ from Qt's own helpers on purpose:
// trimming removes only the characters of code 32 and below (QString::trimmed
// would also take U+00A0 and other Unicode spaces), and upper-casing changes the
// letters a to z only (QString::toUpper would turn "ß" into "SS" and "ä" into "Ä",
// changing lengths and matches). Texts are held in UTF-8 and stored as typed.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Removes the characters of code 32 and below at both ends.
QString TrimBlanks(const QString &text);
// Changes the letters a to z into A to Z; every other character stays.
QString UpperAscii(const QString &text);

// Fills with `fill` on the left (left) or the right until the text has `width`
// characters; a longer text is returned unchanged.
QString PadString(const QString &text, QChar fill, int width, bool left);

// Without perCharacter: the trimmed text is not empty and occurs within `set`.
// With perCharacter: any character of the text above code 32 occurs in `set`.
bool OccursIn(const QString &text, const QString &set, bool perCharacter);

// Replaces every occurrence of oldText (ASCII letters compared without case) by
// newText; with lineBreaks also every CR LF by one blank; trims; with upperCase
// upper-cases the result (a to z only). An empty oldText replaces nothing.
QString ReplaceAndTrim(const QString &text, const QString &oldText, const QString &newText,
                       bool lineBreaks, bool upperCase);

inline bool IfThenBool(bool condition, bool ifTrue, bool ifFalse) { return condition ? ifTrue : ifFalse; }
inline QString IfThenStr(bool condition, const QString &ifTrue, const QString &ifFalse)
{
    return condition ? ifTrue : ifFalse;
}

// True when the text is empty after trimming.
bool IsEmptyText(const QString &text);
// Length after trimming, capped at the 16-bit maximum.
quint16 TrimmedLength(const QString &text);

// Removes accelerator marks ("&" dropped, "&&" kept as "&"), trims, takes `count`
// characters from the 1-based position `start` (start -1 means 1, count -1 the
// whole rest; a count beyond the end stops there), trims again, and upper-cases
// when asked.
QString CopyTrim(const QString &text, int start, int count, bool upperCase);

// True when the untrimmed text is as long as the list's first entry (the part
// before its first ",") and the trimmed text occurs within the list.
bool IsInCommaList(const QString &text, const QString &commaList);

// Index of the first item that, upper-cased, without accelerator marks and
// trimmed, begins with the trimmed upper-cased value; -1 when none does or the
// value is blank.
int FindListIndex(const QStringList &items, const QString &value);

// Decodes one Windows-1252 byte; the five bytes the code page leaves undefined
// become U+FFFD.
QChar Cp1252ToUnicode(uchar byte);
// Decodes a whole Windows-1252 text.
QString DecodeCp1252(const QByteArray &bytes);
// Encodes a text in Windows-1252; nothing when a character has no byte there.
std::optional<QByteArray> EncodeCp1252(const QString &text);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const QByteArray &bytes);

// How the bytes of a text file are to be read.
enum class TextEncoding { Utf8, Windows1252 };
// Decides once for a whole file: bytes that are entirely valid UTF-8 are
// UTF-8, anything else is Windows-1252 throughout. Deciding per line or per
// byte would misread Windows-1252 text whose letters happen to form a UTF-8
// sequence ("Maß²" as bytes DF B2 is a valid UTF-8 letter).
TextEncoding DetectTextEncoding(const QByteArray &bytes);

// Reads a part of a crop list file whose encoding was decided for the whole
// file. UTF-8 keeps its letters; in Windows-1252 the letters ä ö ü Ä Ö Ü ß are
// written out as ae oe ue Ae Oe Ue ss, as crop lists always had them, and any
// other byte becomes its character.
QString TransliterateUmlauts(QByteArrayView bytes, TextEncoding encoding);

// The user's interface language as a lower-case two-letter code ("de").
QString GetLanguageCode();

// What a one-line input takes of a text that arrives in one piece (pasted,
// dropped, committed by an input method) rather than key by key. Only the
// arriving text is judged; what the input holds already is never changed.
// - With a key list (`allowedKeys`, the characters of a definition list such
//   as WZIFF): blanks the list refuses are left out, so that a number pasted
//   in groups still goes in; any other character the list refuses, and any
//   control character (the lists hold Backspace and Enter as keys, not as
//   characters to keep), refuses the whole text: it is never turned into
//   another value. Letters a to z count in their upper-case form, as typed
//   keys do.
// - Without one: every run of control characters (a line break, a tab)
//   becomes one blank between words and nothing at either end.
struct OneLineInsertion {
    QString text;         // what goes in
    bool refused = false; // nothing goes in
};
OneLineInsertion FilterOneLineInsertion(const QString &text, const std::optional<QString> &allowedKeys);

// The characters an input mask (Qt's mask syntax, "00000") takes, when all its
// places are digits: "0123456789"; nothing for any other mask or none.
std::optional<QString> MaskCharacters(const QString &mask);

// A value as one cell of a ";"-separated text file, as spreadsheet programs
// read it: a value holding ";", a double quote, CR or LF is put in double
// quotes with the quotes inside doubled; every other value stays as it is.
QString CsvCell(const QString &value);
