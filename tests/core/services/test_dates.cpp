/*
 * Checks how dates are parsed, formatted, normalized and stored for the kind "DE", plus the guard
 * that switches the decimal separator. CheckDateTables holds the parse and format tables and runs
 * twice: once as is, and once under a German process locale, so the results must not depend on the
 * process locale. For "DE", unreadable input gives the sentinel 1000-01-01. The storage tests read
 * text the way SQLite's date functions do, including Julian day numbers, time zone offsets and
 * days that roll over into the next month.
 */
#include "core/services/Dates.h"
#include "core/services/FormatSettings.h"

#include "scoped_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds expected values through MakeDateTime, the same helper the code under test uses, with the
// time defaulting to midnight.
QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return MakeDateTime(QDate(y, m, d), QTime(h, min, s));
}

struct ParseCase {
    const char *text;
    QDateTime expected;
};

void CheckDateTables()
{
    // For "DE", every unreadable case, including impossible days such as 31.02 and 29.02.2023,
    // must give this sentinel and not an invalid QDateTime.
    const QDateTime empty = At(1000, 1, 1);
    const ParseCase parseCases[] = {
        {"05.03.2024", At(2024, 3, 5)},
        {" 05.03.2024 ", At(2024, 3, 5)},
        {"05.03.2024 10:30:00", At(2024, 3, 5, 10, 30)},
        {"05.03.2024 10:30", At(2024, 3, 5, 10, 30)},
        {"05.03.24", At(2024, 3, 5)}, // two-digit years get the century 20
        {"5.3.99", At(2099, 3, 5)},
        {"5. 3. 2024", At(2024, 3, 5)},
        {"29.02.2024", At(2024, 2, 29)},
        {"31.12.9999", At(9999, 12, 31)},
        {"", empty},
        {"abc", empty},
        {".  .", empty},
        {"31.02.2024", empty},
        {"29.02.2023", empty},
        {"01.01.0999", empty}, // before the sentinel
        {"05.03.2024.", empty},
        {"05.03.2024 25:00", empty},
        {"05-03-2024", empty},
    };
    // The input text is streamed into the failure message so a failing row names itself.
    for (const ParseCase &c : parseCases)
        EXPECT_EQ(ParseDate(QString::fromUtf8(c.text), QStringLiteral("DE")), c.expected) << c.text;
    // A date without a year takes the current year, so its expected value is computed at run time
    // and cannot sit in the static table.
    EXPECT_EQ(ParseDate(QStringLiteral("5.3"), QStringLiteral("DE")),
              At(QDate::currentDate().year(), 3, 5));

    struct FormatCase {
        bool withTime;
        QDateTime value;
        const char *expected;
    };
    // A midnight time is dropped even when withTime is true. Both sentinels and an invalid
    // QDateTime format as empty text, while 1899-12-30 with a time is printed in full, because
    // only a midnight value counts as empty.
    const FormatCase formatCases[] = {
        {false, At(1000, 1, 1), ""},
        {false, At(1899, 12, 30), ""},
        {false, At(2024, 3, 5), "05.03.2024"},
        {true, At(2024, 3, 5), "05.03.2024"},
        {true, At(2024, 3, 5, 10, 30), "05.03.2024 10:30:00"},
        {true, At(1899, 12, 30, 10, 30), "30.12.1899 10:30:00"},
        {false, QDateTime(), ""},
    };
    for (const FormatCase &c : formatCases)
        EXPECT_EQ(FormatDate(c.withTime, QStringLiteral("DE"), c.value), QString::fromUtf8(c.expected))
            << c.expected;
}

} // namespace

TEST(Dates, ParseAndFormatTypedDates) { CheckDateTables(); }

TEST(Dates, IgnoreAGermanProcessLocale)
{
    // Skipped rather than failed when the locale is not installed, since the check needs the
    // process locale actually switched.
    const ScopedProcessLocale german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    CheckDateTables();
}

TEST(Dates, NormalizeTheTextOfADateInput)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // A "DD.MM.YY" entry has its year expanded to 20YY, and a space inside it is removed.
    // Impossible dates and dates up to 01.01.1000 give empty text: 29.02.2100 fails because 2100
    // is no leap year, while 29.02.00 becomes 2000, which is one.
    const Case cases[] = {
        {".  .", ""},         {"", ""},           {"   ", ""},
        {"05.03.24", "05.03.2024"},
        {"05 .03.24", "05.03.2024"},
        {"5.3.24", "5.3.24"}, // not "DD.MM.YY": kept as typed, it reads as a date
        {"32.13.24", ""},     {"abc", ""},        {"05.03.2024", "05.03.2024"},
        {"29.02.2100", ""}, {"00.01.2026", ""}, {"31.12.99", "31.12.2099"}, {"01.01.10000", ""},
        {"29.02.00", "29.02.2000"}, {"31.12.0999", ""}, {"01.01.1000", ""}, {"02.01.1000", "02.01.1000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeDateText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(Dates, SentinelsByKind)
{
    // The boolean adds 1899-12-30 to the sentinel list. "CA" writes it in ISO order, and lowercase
    // "de" does not match "DE", so it gets only the 1899 value, as does the unknown kind "XX" when
    // parsing fails.
    EXPECT_EQ(EmptyDateSentinel(QStringLiteral("DE"), false), QStringLiteral("01.01.1000"));
    EXPECT_EQ(EmptyDateSentinel(QStringLiteral("DE"), true), QStringLiteral("01.01.1000,30.12.1899"));
    EXPECT_EQ(EmptyDateSentinel(QStringLiteral("CA"), true), QStringLiteral("1000-01-01,1899-12-30"));
    EXPECT_EQ(EmptyDateSentinel(QStringLiteral("de"), true), QStringLiteral("30.12.1899"));
    EXPECT_EQ(ParseDate(QStringLiteral("x"), QStringLiteral("CA")), At(1000, 1, 1));
    EXPECT_EQ(ParseDate(QStringLiteral("x"), QStringLiteral("XX")), At(1899, 12, 30));
    EXPECT_TRUE(IsEmptyDateValue(At(1000, 1, 1)));
    EXPECT_TRUE(IsEmptyDateValue(At(1899, 12, 30)));
    EXPECT_FALSE(IsEmptyDateValue(At(1899, 12, 30, 10, 30)));
    EXPECT_FALSE(IsEmptyDateValue(At(2024, 3, 5)));
}

TEST(Dates, StoredAsIsoTextAndReadLikeSqlite)
{
    // Storage text is ISO, and a midnight time is left out entirely.
    EXPECT_EQ(DateToStorageText(At(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(DateToStorageText(At(2024, 3, 5, 10, 30)), QStringLiteral("2024-03-05 10:30:00"));
    EXPECT_EQ(DateToStorageText(EmptyDateValue()), QStringLiteral("1000-01-01"));
    EXPECT_EQ(DateToStorageText(EmptyDateValue(QStringLiteral("other"))), QStringLiteral("1899-12-30"));

    struct Case {
        const char *text;
        QDateTime expected; // invalid: not readable
    };
    // Time-only text gets the date 2000-01-01, and an offset is turned into UTC, so 10:30+02:00
    // becomes 08:30. 2024-02-30 rolls over to 2024-03-01 because February 2024 has 29 days.
    // Single-digit month or day fields are rejected.
    const Case cases[] = {
        {"2024-03-05", At(2024, 3, 5)},
        {"1000-01-01", At(1000, 1, 1)},
        {"2024-03-05 10:30", At(2024, 3, 5, 10, 30)},
        {"2024-03-05T10:30:15.250", At(2024, 3, 5, 10, 30, 15).addMSecs(250)},
        {"2024-03-05 10:30:00Z", At(2024, 3, 5, 10, 30)},
        {"2024-03-05 10:30+02:00", At(2024, 3, 5, 8, 30)},
        {"10:30", At(2000, 1, 1, 10, 30)},
        {"2460374.5", At(2024, 3, 5)}, // Julian day number
        {"2024-02-30", At(2024, 3, 1)}, // days roll over as in SQLite
        {"05.03.2024", At(2024, 3, 5)},
        {"2024-13-01", QDateTime()},
        {"2024-3-5", QDateTime()},
        {"garbage", QDateTime()},
        {"", QDateTime()},
    };
    for (const Case &c : cases) {
        QDateTime read;
        const bool ok = StorageTextToDate(QString::fromUtf8(c.text), &read);
        EXPECT_EQ(ok, c.expected.isValid()) << c.text;
        // The value is compared only when both sides say it is readable, so a wrong ok flag is
        // reported once and not twice.
        if (ok && c.expected.isValid()) {
            EXPECT_EQ(read, c.expected) << c.text;
        }
    }
}

TEST(FormatSettings, GuardRestoresTheDecimalComma)
{
    // SetFormatSettings returns the previous decimal separator, so these two calls switch to a
    // point and back to the program's comma.
    EXPECT_EQ(SetFormatSettings(QLatin1Char('.')), QLatin1Char(','));
    EXPECT_EQ(SetFormatSettings(QLatin1Char(',')), QLatin1Char('.'));
    EXPECT_EQ(ProgramFormatSettings().ThousandSeparator, QLatin1Char('.'));

    try {
        const DecimalSeparatorGuard point(QLatin1Char('.'));
        EXPECT_EQ(CurrentDecimalSeparator(), QLatin1Char('.'));
        // While the decimal point is a '.', the thousands separator must move off '.' so the two
        // never collide.
        EXPECT_NE(ProgramFormatSettings().ThousandSeparator, QLatin1Char('.'));
        throw std::runtime_error("conversion failed");
    } catch (const std::runtime_error &) {
    }
    // The guard ended during exception unwinding and still put the comma back.
    EXPECT_EQ(CurrentDecimalSeparator(), QLatin1Char(','));

    // MakeFormatSettings overwrites the record's decimal separator for "DE" but leaves the
    // thousands separator null, so it does not copy the program-wide '.'.
    TFormatSettings local;
    local.DecimalSeparator = QLatin1Char('.');
    MakeFormatSettings(QStringLiteral("DE"), local);
    EXPECT_EQ(local.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(local.ShortDateFormat, QStringLiteral("DD.MM.YYYY"));
    EXPECT_TRUE(local.ThousandSeparator.isNull());
}
