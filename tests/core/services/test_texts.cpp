/*
 * Tests the small text routines by sample inputs and expected outputs. These cover trimming,
 * ASCII-only upper-casing, padding, substring and list searches, replace-and-trim, copying with
 * ampersand handling, and comma-list membership. They also cover the whole-text choice between
 * UTF-8 and Windows-1252, umlaut transliteration, the Windows-1252 round trip over all 256 byte
 * values, and the form of the language code.
 */
#include "core/services/Texts.h"

#include <gtest/gtest.h>

TEST(Texts, TrimOnlyControlCodesAndUpperCaseOnlyAsciiLetters)
{
    // Tabs, spaces and line ends are trimmed, but a no-break space is not, and letters outside
    // ASCII such as ß and ä keep their case.
    EXPECT_EQ(TrimBlanks(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimBlanks(QStringLiteral("\u00A0a")), QStringLiteral("\u00A0a")); // no-break space stays
    EXPECT_EQ(UpperAscii(QStringLiteral("straße äb")), QStringLiteral("STRAßE äB"));
    EXPECT_EQ(TrimmedLength(QStringLiteral("  abc ")), 3);
    EXPECT_TRUE(IsEmptyText(QStringLiteral(" \t\n")));
    EXPECT_FALSE(IsEmptyText(QStringLiteral(" Müller ")));
}

TEST(Texts, SmallRoutines)
{
    // true pads on the left and false on the right, while a text already longer than the width,
    // like "1234" for width 3, comes back unchanged.
    EXPECT_EQ(PadString(QStringLiteral("7"), u'0', 3, true), QStringLiteral("007"));
    EXPECT_EQ(PadString(QStringLiteral("7"), u' ', 3, false), QStringLiteral("7  "));
    EXPECT_EQ(PadString(QStringLiteral("1234"), u'0', 3, true), QStringLiteral("1234"));

    // With false, the trimmed first text must occur inside the second, and an empty one never
    // does. With true, a single shared non-blank character is enough: "xyb" matches "abc" through
    // 'b'.
    EXPECT_FALSE(OccursIn(QString(), QStringLiteral("abc"), false));
    EXPECT_TRUE(OccursIn(QStringLiteral(" bc "), QStringLiteral("abc"), false));
    EXPECT_FALSE(OccursIn(QStringLiteral(" "), QStringLiteral("a b"), true)); // a blank never matches
    EXPECT_TRUE(OccursIn(QStringLiteral("xyb"), QStringLiteral("abc"), true));

    // The ';' pieces are removed and each line end becomes one blank. In the second call, "from"
    // matches "FROM" regardless of case, and the true in last place upper-cases the result.
    EXPECT_EQ(ReplaceAndTrim(QStringLiteral("a|b|;\r\nc|d|;\r\ne|f|;"), QStringLiteral(";"), QString(), true, false),
              QStringLiteral("a|b| c|d| e|f|"));
    EXPECT_EQ(ReplaceAndTrim(QStringLiteral(" Select x FROM y "), QStringLiteral("from"), QStringLiteral("IN"),
                             false, true),
              QStringLiteral("SELECT X IN Y"));
    // An empty search text leaves the input as it is.
    EXPECT_EQ(ReplaceAndTrim(QStringLiteral("abc"), QString(), QStringLiteral("x"), false, false),
              QStringLiteral("abc"));

    // Positions count from 1 in the trimmed text: "  abcd" from 1 for 2 gives "ab". -1, -1 takes
    // the whole text, a count past the end is cut off, and true drops each single '&', turns "&&"
    // into "&" and upper-cases.
    EXPECT_EQ(CopyTrim(QStringLiteral("  abcd"), 1, 2, false), QStringLiteral("ab"));
    EXPECT_EQ(CopyTrim(QStringLiteral("&Datei && mehr"), -1, -1, true), QStringLiteral("DATEI & MEHR"));
    EXPECT_EQ(CopyTrim(QStringLiteral("abc"), 2, 99, false), QStringLiteral("bc"));

    const QString sentinels = QStringLiteral("30.12.1899,01.01.1000");
    EXPECT_TRUE(IsInCommaList(QStringLiteral("30.12.1899"), sentinels));
    EXPECT_TRUE(IsInCommaList(QStringLiteral("01.01.1000"), sentinels));
    EXPECT_FALSE(IsInCommaList(QStringLiteral("31.12.1899"), sentinels));
    // Membership needs an exact match, so a leading blank makes an eleven-character text that is
    // not in the list.
    EXPECT_FALSE(IsInCommaList(QStringLiteral(" 30.12.1899"), sentinels)); // 11 characters

    // The first entry that starts with the text wins, so "12" finds "120 Weizen" before "12
    // Gerste". The search text is trimmed and matched without regard to case or '&', and a blank
    // one finds nothing.
    EXPECT_EQ(FindListIndex({QStringLiteral("120 Weizen"), QStringLiteral("12 Gerste")}, QStringLiteral("12")), 0);
    EXPECT_EQ(FindListIndex({QStringLiteral("x"), QStringLiteral("&Abc")}, QStringLiteral(" ab ")), 1);
    EXPECT_EQ(FindListIndex({QStringLiteral("x")}, QStringLiteral("  ")), -1);
    EXPECT_EQ(FindListIndex({QStringLiteral("x")}, QStringLiteral("y")), -1);
}

// The encoding is decided once for the whole text: entirely valid UTF-8 is
// UTF-8, anything else Windows-1252 throughout, even where a few of its bytes
// happen to form a UTF-8 sequence.
TEST(Texts, TransliteratesUmlautsOfAWholeWindows1252TextAndKeepsUtf8)
{
    struct Case {
        QByteArray bytes;
        TextEncoding encoding;
        QString expected;
    };
    const Case cases[] = {
        {"M\xFCller", TextEncoding::Windows1252, QStringLiteral("Mueller")},
        {"\xC4rger \xD6l \xDC" "ber gro\xDF \xE4\xF6", TextEncoding::Windows1252, QStringLiteral("Aerger Oel Ueber gross aeoe")},
        {"M\xC3\xBCller Stra\xC3\x9F" "e", TextEncoding::Utf8, QStringLiteral("Müller Straße")},
        {"Ma\xDF\xB2 \xFC", TextEncoding::Windows1252, QStringLiteral("Mass² ue")}, // DF B2 alone would be UTF-8
        {"\xC4\x80 \xD6\xBF \xDC\x9C x\xFC", TextEncoding::Windows1252, QStringLiteral("Ae€ Oe¿ Ueœ xue")},
        {"\xFC\xC3\xB6", TextEncoding::Windows1252, QStringLiteral("ueÃ¶")}, // mixed: Windows-1252 throughout
        {"caf\xE9 \x80", TextEncoding::Windows1252, QStringLiteral("café €")},  // other letters decoded
        {"\xC3", TextEncoding::Windows1252, QStringLiteral("Ã")},               // a sequence cut short is no UTF-8
        {"\xC0\xAF", TextEncoding::Windows1252, QStringLiteral("À¯")},         // overlong form is no UTF-8
        {"\xED\xA0\x80", TextEncoding::Windows1252, QStringLiteral("í\u00A0€")}, // encoded surrogate is no UTF-8
        {"a\x81z", TextEncoding::Windows1252, QStringLiteral("a\uFFFDz")},      // undefined in the code page
        {"", TextEncoding::Utf8, QString()},
    };
    for (const Case &c : cases) {
        // The encoding is detected once and handed to the transliteration, so every byte of a text
        // is read the same way.
        const TextEncoding encoding = DetectTextEncoding(c.bytes);
        EXPECT_EQ(encoding, c.encoding) << c.bytes.toHex().constData();
        EXPECT_EQ(TransliterateUmlauts(c.bytes, encoding), c.expected) << c.bytes.toHex().constData();
    }
}

// Undefined bytes decode to U+FFFD, and encoding that character back gives no result. Every other
// byte must come back unchanged.
TEST(Texts, EncodesWindows1252OnlyWhatTheCodePageHolds)
{
    // Every byte but the five undefined ones decodes and encodes back to itself.
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, static_cast<char>(b));
        const QString decoded = DecodeCp1252(byte);
        if (decoded == QStringLiteral("\uFFFD"))
            EXPECT_FALSE(EncodeCp1252(decoded)) << b;
        else
            EXPECT_EQ(EncodeCp1252(decoded), byte) << b;
    }
    EXPECT_EQ(EncodeCp1252(QStringLiteral("Dünger €/ha")), QByteArray("D\xFCnger \x80/ha"));
    // A single character outside the code page makes the whole encoding fail.
    EXPECT_FALSE(EncodeCp1252(QStringLiteral("≤ 5")));
}

// Only the form is checked, two lower-case characters, not which language it is.
TEST(Texts, LanguageCodeIsTwoLowerCaseLetters)
{
    const QString code = GetLanguageCode();
    ASSERT_EQ(code.size(), 2);
    EXPECT_EQ(code, code.toLower());
}
