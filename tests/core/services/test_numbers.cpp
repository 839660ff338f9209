/*
 * Tests the number service that reads, checks, rounds, formats and calculates the texts of number
 * inputs, with a comma as the usual decimal mark. The parse and format tables run through
 * CheckNumberTables twice, once under the default process locale and once under a German one, so
 * the results must not depend on the C library's locale. Other tests cover integer and decimal
 * validity against the limit of 9999999999, normalizing and range-checking typed entries,
 * fixed-point calculation over four operands, SafeDivide, the Amount type counting
 * ten-thousandths, check-mark flags and calculator expressions. Tests that run a check keep a
 * MessageRecorder in scope to prove the check itself shows no message.
 */
#include "core/services/FormatSettings.h"
#include "core/services/Numbers.h"

#include "messages.h"
#include "scoped_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One reading: the text, the decimals to round to and the double expected back; invalid text
// expects 0.
struct ParseCase {
    const char *text;
    quint16 decimals;
    double expected;
};

// Typed halves round by the extended-precision scale (mostly down), exact halves
// to even. The comments name what a naive version would give instead.
const ParseCase kParseCases[] = {
    {"12,345", 2, 12.34},   {"2,5", 0, 2},          {"3,5", 0, 4},
    {"0,5", 0, 0},          {"0,005", 2, 0},        {"abc", 2, 0},
    {"0,125", 2, 0.12},     {"2,125", 2, 2.12},     {"1,015", 2, 1.01},
    {"1,005", 2, 1.00},     {"0,12345", 4, 0.1234},
    {"0,375", 2, 0.37},   // plain double rounding and half-up: 0,38
    {"0,015", 2, 0.01},   // plain double rounding: 0,02
    {"0,135", 2, 0.14},   // decimal half-down: 0,13
    {"0,165", 2, 0.16},     {"0,995", 2, 0.99},     {"0,00015", 4, 0.0001},
    {"-0,125", 2, -0.12},   {"-2,5", 0, -2},        {"1,5e-2", 2, 0.01},
    {"1.234", 2, 1.23},     {" 7,5 ", 0, 8},        {"9999999999", 0, 9999999999.0},
    {"9999999999,5", 0, 0}, // above the limit: invalid
    {"-1e30", 2, -1e30},    // no lower limit, and no overflow
};

// One formatting: the decimals, the double and the exact text expected, always with the decimals
// written out.
struct FormatCase {
    quint16 decimals;
    double value;
    const char *expected;
};

// Formatting rounds the double itself, so 0.165, stored slightly above, gives 0,17 while the text
// "0,165" reads as 0.16; NaN and infinity both give zero with the asked decimals.
const FormatCase kFormatCases[] = {
    {2, 3, "3,00"},
    {0, 2.5, "2"},
    {4, 0.1, "0,1000"},
    {2, 12.345, "12,35"}, // differs from reading the text "12,345": the double lies above
    {2, 0.165, "0,17"},
    {2, -3.456, "-3,46"},
    {2, 1234.5, "1234,50"}, // no grouping
    {2, 0.125, "0,12"},     // exact binary half, the scale rounded to double decides
    {2, 0.375, "0,37"},
    {2, -0.001, "0,00"},    // never "-0,00"
    {0, 1e20, "100000000000000000000"},
    {2, 123456789012345.67, "123456789012346,00"}, // 15 significant digits
    {2, std::numeric_limits<double>::quiet_NaN(), "0,00"},
    {2, std::numeric_limits<double>::infinity(), "0,00"},
};

// Shared by the two tests below, so the same rows must hold under any process locale.
void CheckNumberTables()
{
    for (const ParseCase &c : kParseCases)
        EXPECT_DOUBLE_EQ(ParseFloatRounded(QString::fromUtf8(c.text), c.decimals), c.expected)
            << c.text << " with " << c.decimals;
    for (const FormatCase &c : kFormatCases)
        EXPECT_EQ(FormatFloatFixed(c.decimals, c.value), QString::fromUtf8(c.expected))
            << c.value << " with " << c.decimals;
    // A point alone is read as a decimal mark, but a point together with a comma is refused.
    EXPECT_TRUE(IsValidFloat(QStringLiteral("1.5")));
    EXPECT_FALSE(IsValidFloat(QStringLiteral("1.234,5")));
    EXPECT_EQ(CalcFixedPoint(QStringLiteral("-"), 2, QStringLiteral("120,00"), QStringLiteral("80,5"),
                             {}, {}),
              QStringLiteral("39,50"));
}

} // namespace

TEST(Numbers, RoundsTypedDecimalsByTheExtendedScale) { CheckNumberTables(); }

TEST(Numbers, IgnoreAGermanProcessLocale)
{
    // A German locale uses a comma as its decimal mark, so any parse or format leaning on the C
    // library would disagree with the tables; where the locale is not installed the test is
    // skipped.
    const ScopedProcessLocale german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    CheckNumberTables();
}

TEST(Numbers, ChecksIntegerTextsAgainstTheLimit)
{
    struct Case {
        const char *text;
        bool valid;
    };
    // Leading blanks pass and trailing ones fail; prefixed forms such as $1F are read in another
    // base, and "&18" fails where "&17" passes. Only positive values are held to the limit:
    // "-99999999999" passes, and "9223372036854775808", one past the largest qint64, fails.
    const Case cases[] = {
        {"9999999999", true},       {"10000000000", false},   {"-99999999999", true},
        {" 12", true},              {"\t12", true},           {"12 ", false},
        {"", false},                {"-", false},             {"$1F", true},
        {"0x10", true},             {"%101", true},           {"&17", true},
        {"&18", false},             {"1,5", false},           {"9223372036854775808", false},
        {"-9223372036854775808", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidInteger(QString::fromUtf8(c.text)), c.valid) << c.text;
    EXPECT_FALSE(IsValidInteger(QStringLiteral("１２"))); // full-width digits are no digits
    // Passing false drops the limit check, so 10000000000 passes.
    EXPECT_TRUE(IsValidInteger(QStringLiteral("10000000000"), false));

    // $1F reads as hexadecimal 31; invalid text and values above the limit both give 0.
    EXPECT_EQ(StrToInt64Checked(QStringLiteral("$1F")), 31);
    EXPECT_EQ(StrToInt64Checked(QStringLiteral("-5")), -5);
    for (const char *invalid : {"abc", "", "10000000000"})
        EXPECT_EQ(StrToInt64Checked(QString::fromUtf8(invalid)), 0) << invalid;
}

TEST(Numbers, ChecksDecimalTextsAgainstGrammarAndLimit)
{
    struct Case {
        const char *text;
        bool valid;
    };
    // Each mark is accepted alone but not the two together; exponents count, "1e11" fails as it
    // exceeds the limit, and negative values have no lower bound until the double overflows.
    const Case cases[] = {
        {"1.5", true},      {"1,5", true},     {"1.234,5", false},    {"9999999999,5", false},
        {"", false},        {"inf", false},    {"nan", false},        {",5", true},
        {"5,", true},       {"1e3", true},     {"1e", false},         {"1e11", false},
        {"-1e300", true},   {" 2,5 ", true},   {"2,5x", false},       {"+3", true},
        {"1e-5000", true},  {"1e99999", false}, {"-1e99999", false},  {"1 000", false},
        // Beyond what a double holds is no number: it would read as an infinity.
        {"-1e308", true},   {"-1e400", false}, {"-2e308", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidFloat(QString::fromUtf8(c.text)), c.valid) << c.text;
    EXPECT_FALSE(IsValidFloat(QStringLiteral("٣"))); // Arabic-Indic digit three
    // An underflowing exponent is valid and reads as zero rather than failing.
    EXPECT_EQ(ParseFloatRounded(QStringLiteral("1e-5000"), 2), 0.0);
}

TEST(Numbers, ReadsBothMarksWhileTheSeparatorIsAPoint)
{
    // While the guard sets a point as the separator, a comma is still read as a decimal mark, and
    // formatting writes the point.
    const DecimalSeparatorGuard point(QLatin1Char('.'));
    EXPECT_DOUBLE_EQ(ParseFloatRounded(QStringLiteral("2,5"), 1), 2.5);
    EXPECT_DOUBLE_EQ(ParseFloatRounded(QStringLiteral("2.5"), 1), 2.5);
    EXPECT_EQ(FormatFloatFixed(4, 2.5), QStringLiteral("2.5000"));
}

TEST(Numbers, NormalizesNumberEditsAndReportsInvalidOnes)
{
    struct Case {
        const char *text;
        quint16 decimals;
        bool decimalMode;
        const char *expected;
        bool invalid;
    };
    // NormalizeNumberText returns the normalized text and sets invalid through the reference; an
    // invalid text becomes zero with the asked decimals. In integer mode a decimal text is rounded
    // with ties to even, 12,5 to 12 and 13,5 to 14, and "$1F" becomes 31.
    const Case cases[] = {
        // A number edit never changes the sign of what was typed.
        {"-3,456", 2, true, "-3,46", false},
        {"abc", 2, true, "0,00", true},
        {"", 2, true, "0,00", true},
        {"-0,001", 2, true, "0,00", false},
        {"-7", 0, false, "-7", false},
        {"12,5", 0, false, "12", false},
        {"13,5", 0, false, "14", false},
        {"$1F", 0, false, "31", false},
        {"", 0, false, "0", true},
        // Beyond the limit on either side: refused, not kept.
        {"-99999999999", 0, false, "0", true},
        {"-9223372036854775808", 0, false, "0", true},
        {"-99999999999,5", 2, true, "0,00", true},
    };
    for (const Case &c : cases) {
        MessageRecorder none;
        bool invalid = !c.invalid; // the check must set it either way
        EXPECT_EQ(NormalizeNumberText(QString::fromUtf8(c.text), c.decimals, c.decimalMode, invalid),
                  QString::fromUtf8(c.expected))
            << c.text;
        EXPECT_EQ(invalid, c.invalid) << c.text;
        // The input that runs the check shows the message, not the check.
        EXPECT_TRUE(none.isEmpty()) << c.text;
    }
}

TEST(Numbers, ChecksATypedNumberAgainstTheInputsRange)
{
    using enum NumberEntryCheck;
    struct Case {
        const char *text;
        quint16 decimals;
        bool decimalMode;
        double minimum, maximum;
        NumberEntryCheck result;
        const char *shown; // the text the input then shows (for Accepted)
    };
    // The limit applies to the value as typed, while the range test uses the rounded value:
    // "9999,004" rounds to 9999,00 and fits a maximum of 9999, but "9999999999,004" is OutOfRange
    // although it would round to the limit. Text that is no number is Invalid; "-1e400" parses but
    // overflows a double and is OutOfRange, not Invalid.
    const Case cases[] = {
        {"12,5", 2, true, 0, 9999, Accepted, "12,50"},
        {"-60", 2, true, -9999, 9999, Accepted, "-60,00"},
        {"-60", 2, true, 0, 9999, OutOfRange, ""},
        {"99999", 2, true, 0, 9999, OutOfRange, ""},
        {"9999,004", 2, true, 0, 9999, Accepted, "9999,00"},
        {"1000", 0, false, 0, 999, OutOfRange, ""},
        {"999", 0, false, 0, 999, Accepted, "999"},
        // An integer beyond 32 bits is a number like any other.
        {"5000000000", 0, false, 0, 9999999999.0, Accepted, "5000000000"},
        {"99999999999", 0, false, 0, 9999999999.0, OutOfRange, ""},
        {"", 2, true, 0, 9999, Invalid, ""},
        {"1,2,3", 2, true, 0, 9999, Invalid, ""},
        {"-1e400", 2, true, -9999, 9999, OutOfRange, ""},
        {"abc", 0, false, 0, 999, Invalid, ""},
        // Probes of a hostile round: other digits, other blanks, exponents,
        // a rounding over the limit, a minus on zero.
        {"-0,004", 2, true, 0, 9999, Accepted, "0,00"},
        {"-0,00", 2, true, -9999, 9999, Accepted, "0,00"},
        {"\u0661\u0662\u0663", 0, false, 0, 999, Invalid, ""},
        {"\uFF11\uFF12\uFF13", 2, true, 0, 9999, Invalid, ""},
        {"1\u00A0234", 0, false, 0, 9999, Invalid, ""},
        {"1 234,5", 2, true, 0, 9999, Invalid, ""},
        {"1.234", 2, true, 0, 9999, Accepted, "1,23"},
        {"1e5", 2, true, 0, 999999, Accepted, "100000,00"},
        {"9999999999,995", 2, true, -9999999999.0, 9999999999.0, OutOfRange, ""},
        {"9999999999,004", 2, true, -9999999999.0, 9999999999.0, OutOfRange, ""},
        {"00000000000000000000042", 0, false, 0, 999, Accepted, "42"},
        {"99999999999999999999999", 0, false, 0, 9999999999.0, OutOfRange, ""},
    };
    for (const Case &c : cases) {
        MessageRecorder none;
        const CheckedNumberEntry checked = CheckNumberEntry(QString::fromUtf8(c.text), c.decimals, c.decimalMode,
                                                            c.minimum, c.maximum);
        EXPECT_EQ(checked.result, c.result) << c.text;
        // The shown text only has a meaning for Accepted, so other rows leave it unchecked.
        if (c.result == Accepted) {
            EXPECT_EQ(checked.text, QString::fromUtf8(c.shown)) << c.text;
        }
        EXPECT_TRUE(none.isEmpty()) << "the check itself shows nothing";
    }
}

TEST(Numbers, CalculatesInFixedPoint)
{
    struct Case {
        const char *op;
        const char *a, *b, *c, *d;
        const char *expected;
    };
    // Each row gives the operator, four operand texts and the result at 2 decimals; 150,00 -
    // 180,00 - 0 - 0 shows that the operator runs across all four operands and that the result may
    // be negative.
    const Case cases[] = {
        {"-", "120,00", "80,5", "", "", "39,50"},
        {"-", "1", "0,005", "", "", "1,00"}, // 0,005 counts as 0 with 2 decimals
        {"-", "150,00", "180,00", "0", "0", "-30,00"},
        {"-", "0", "-50,00", "0", "0", "50,00"},
        {"*", "2", "3", "", "", "0,00"}, // an empty operand makes the product 0
        {"*", "2", "3", "1", "1", "6,00"},
        {"/", "1", "0", "", "", "0,00"},
        {"/", "1", "3", "", "", "0,33"},
        {"/", "2", "3", "", "", "0,67"},
        {"%", "1", "1", "", "", "0,00"},
        {"+", "9999999999", "9999999999", "9999999999", "9999999999", "39999999996,00"},
        // Results beyond the 64-bit amount range give the invalid result 0.
        {"*", "9999999999", "9999999999", "9999999999", "9999999999", "0,00"},
        // An operand beyond the amount range is invalid and counts as 0.
        {"+", "-1e15", "5", "", "", "5,00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalcFixedPoint(QString::fromUtf8(c.op), 2, QString::fromUtf8(c.a), QString::fromUtf8(c.b),
                                 QString::fromUtf8(c.c), QString::fromUtf8(c.d)),
                  QString::fromUtf8(c.expected))
            << c.a << c.op << c.b;
}

TEST(Numbers, SafeDivideRoundsHalfAwayFromZero)
{
    // The first argument is the decimals: 0,25 at one place becomes 0,3 and 0,125 at two becomes
    // 0,13, away from zero on both signs. A zero divisor or an infinite dividend gives 0, and 0
    // decimals leaves the quotient unrounded.
    EXPECT_EQ(SafeDivide(0, 1, 0), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(SafeDivide(1, 0.25L, 1)), 0.3);
    EXPECT_DOUBLE_EQ(static_cast<double>(SafeDivide(1, -0.25L, 1)), -0.3);
    EXPECT_DOUBLE_EQ(static_cast<double>(SafeDivide(2, 1, 8)), 0.13);
    EXPECT_EQ(static_cast<double>(SafeDivide(0, 1, 3)), 1.0 / 3.0); // the quotient as a double
    EXPECT_EQ(SafeDivide(0, std::numeric_limits<long double>::infinity(), 1), 0);
}

TEST(Numbers, AmountsCountTenThousandthsWithTiesToEven)
{
    // 1/32 and 3/32 are exact binary halves of a ten-thousandth.
    EXPECT_EQ(Amount::fromDouble(0.03125)->count(), 312);
    EXPECT_EQ(Amount::fromDouble(0.09375)->count(), 938);
    EXPECT_EQ(Amount::fromDouble(-0.03125)->count(), -312);
    // 9e14 is 9e18 ten-thousandths, still inside qint64, while 1e15 would need 1e19, above its
    // maximum of about 9.22e18, so fromDouble gives no value; NaN gives none either.
    EXPECT_EQ(Amount::fromDouble(9e14)->count(), 9000000000000000000LL);
    EXPECT_FALSE(Amount::fromDouble(1e15).has_value());
    EXPECT_FALSE(Amount::fromDouble(std::numeric_limits<double>::quiet_NaN()).has_value());

    // fromText rounds the typed text first, so 12,345 at 2 decimals becomes 12,34 and counts
    // 123400; unreadable text gives the default Amount.
    const Amount typed = Amount::fromText(QStringLiteral("12,345"), 2);
    EXPECT_EQ(typed.count(), 123400);
    EXPECT_EQ(typed.toText(2), QStringLiteral("12,34"));
    EXPECT_EQ(Amount::fromText(QStringLiteral("Unsinn"), 2), Amount());

    // plus and minus return no value when the count would leave the qint64 range.
    const Amount top = Amount::fromCount(std::numeric_limits<qint64>::max());
    EXPECT_FALSE(top.plus(Amount::fromCount(1)).has_value());
    EXPECT_FALSE(Amount::fromCount(std::numeric_limits<qint64>::min()).minus(Amount::fromCount(1)).has_value());
    EXPECT_EQ(Amount::fromCount(5).minus(Amount::fromCount(7))->count(), -2);
}

TEST(Numbers, ReadsCheckMarks)
{
    // Blanks around a mark are ignored, and "xX" also counts as set, while "Ja", "N", an empty
    // text and a lone blank count as unset.
    for (const char *set : {"X", " j ", "1", "xX"})
        EXPECT_TRUE(IsYesFlag(QString::fromUtf8(set))) << set;
    for (const char *unset : {"Ja", "N", "", " "})
        EXPECT_FALSE(IsYesFlag(QString::fromUtf8(unset))) << unset;
    // The second argument chooses "1" and "0" over "X" and an empty text.
    EXPECT_EQ(BoolToFlag(true, true), QStringLiteral("1"));
    EXPECT_EQ(BoolToFlag(false, true), QStringLiteral("0"));
    EXPECT_EQ(BoolToFlag(true, false), QStringLiteral("X"));
    EXPECT_EQ(BoolToFlag(false, false), QString());
    // IsPositive is strict: zero is not positive.
    EXPECT_TRUE(IsPositive(1));
    EXPECT_FALSE(IsPositive(0));
}

TEST(Numbers, ExpressionsOfTheCalculatorEdit)
{
    // Precedence and parentheses are honoured and both decimal marks are read; division by zero, a
    // dangling operator and empty text give no value.
    EXPECT_EQ(EvaluateExpression(QStringLiteral("-2 * (3 + 4.5)")), std::optional<double>(-15.0));
    EXPECT_EQ(EvaluateExpression(QStringLiteral("1,5 + 2.5")), std::optional<double>(4.0));
    EXPECT_FALSE(EvaluateExpression(QStringLiteral("1/0")).has_value());
    EXPECT_FALSE(EvaluateExpression(QStringLiteral("2*")).has_value());
    EXPECT_FALSE(EvaluateExpression(QString()).has_value());
}
