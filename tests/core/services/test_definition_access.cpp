/*
 * Tests the functions that fetch SQL, definitions and field assignments from a shared library
 * whose path is set by SetDefinitionsLibraryPath. The tests use the real library, a stub library
 * and a path with no file behind it. A missing library or a missing export must give empty text,
 * not an error. The stub also exposes counters, so the tests can see whether a
 * DefinitionsLibraryHold keeps one loaded copy in use across requests.
 */
#include "core/services/DllFunc.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

const QString realLibrary = QStringLiteral(DIDUD_BIN_DIR "/libTabdef32.so");
const QString stubLibrary = QStringLiteral(DIDUD_BIN_DIR "/libstub_definitions.so");

// Resets the path to empty when the scope ends, so no test passes its library on to the next one.
struct LibraryPath {
    explicit LibraryPath(const QString &path) { SetDefinitionsLibraryPath(path); }
    ~LibraryPath() { SetDefinitionsLibraryPath({}); }
};

TEST(DefinitionAccess, AnswersFromTheRealLibrary)
{
    LibraryPath use(realLibrary);
    // BETR ignores the arguments it does not use. For SCHLAG, a third argument adds the INSTR
    // clause on HauptfrNr, and without that argument the clause is left out.
    EXPECT_EQ(GetSql(QStringLiteral("BETR"), QStringLiteral("x"), QStringLiteral("y")),
              QStringLiteral("SELECT betrieb.* FROM betrieb"));
    EXPECT_EQ(GetSql(QStringLiteral("SCHLAG"), QStringLiteral("3"), QStringLiteral("2024"),
                     QStringLiteral("000")),
              QStringLiteral("SELECT schlag.* FROM schlag WHERE ((schlag.idBetrieb = 3) AND "
                             "(schlag.Jahr = 2024) AND ((INSTR(schlag.HauptfrNr,'000') = 0) OR "
                             "(schlag.HauptfrNr IS NULL))) ORDER BY schlag.SchlagNr"));
    EXPECT_EQ(GetSql(QStringLiteral("SCHLAG"), QStringLiteral("3"), QStringLiteral("2024")),
              QStringLiteral("SELECT schlag.* FROM schlag WHERE ((schlag.idBetrieb = 3) AND "
                             "(schlag.Jahr = 2024)) ORDER BY schlag.SchlagNr"));
    // Byte length and character length differ; the text must arrive whole.
    const QString grid = GetDefinition(QStringLiteral("DGGRID"));
    // The text has two more UTF-8 bytes than characters; a read sized by the character count would
    // cut off its end.
    EXPECT_EQ(grid.size(), 402);
    EXPECT_EQ(grid.toUtf8().size(), 404);
    EXPECT_FALSE(GetFieldAssignments(QStringLiteral("ZUW_KDG")).isEmpty());
    EXPECT_TRUE(GetDefinition(QStringLiteral("NOSUCHKEY")).isEmpty());
    // The lowercase key gives no text.
    EXPECT_TRUE(GetDefinition(QStringLiteral("wjahr")).isEmpty());
}

TEST(DefinitionAccess, MissingLibraryGivesEmptyTexts)
{
    LibraryPath use(QStringLiteral(DIDUD_BIN_DIR "/no-such-library.so"));
    EXPECT_TRUE(GetSql(QStringLiteral("BETR")).isEmpty());
    EXPECT_TRUE(GetDefinition(QStringLiteral("WJAHR")).isEmpty());
    EXPECT_TRUE(GetFieldAssignments(QStringLiteral("ZUW_KDG")).isEmpty());
}

TEST(DefinitionAccess, MissingExportGivesEmptyTextAndOthersStillAnswer)
{
    LibraryPath use(stubLibrary);
    // The stub lacks the field-assignment export, yet its other exports still answer, and umlauts
    // and a quote pass through unchanged in both directions.
    EXPECT_TRUE(GetFieldAssignments(QStringLiteral("ZUW_KDG")).isEmpty());
    EXPECT_EQ(GetDefinition(QStringLiteral("UMLAUT")), QString::fromUtf8("Düngername|;"));
    EXPECT_EQ(GetSql(QStringLiteral("ECHO"), QString::fromUtf8("ä'b")), QString::fromUtf8("ä'b"));
}

TEST(DefinitionAccess, AnswerWhoseLengthChangesBetweenCallsIsRejected)
{
    LibraryPath use(stubLibrary);
    // The stub's GROWS answer has a different length on each call; the result must be empty rather
    // than cut short or overrun.
    EXPECT_TRUE(GetDefinition(QStringLiteral("GROWS")).isEmpty());
}

TEST(DefinitionAccess, HoldKeepsTheLibraryLoadedUntilItEnds)
{
    LibraryPath use(stubLibrary);
    // In the stub, COUNT raises a counter inside the loaded copy and CALLS reads it, so the
    // counter shows whether two requests shared one loaded library.
    const auto count = [] { return GetDefinition(QStringLiteral("COUNT")); };
    const auto calls = [] { return GetDefinition(QStringLiteral("CALLS")); };
    // Without a hold every request loads a fresh library.
    count();
    count();
    // Each request loaded its own copy, so the copy that answers CALLS starts from 0.
    EXPECT_EQ(calls(), QStringLiteral("0"));
    {
        const DefinitionsLibraryHold hold;
        count();
        count();
        // Under the hold both COUNT requests hit the same copy: 2.
        EXPECT_EQ(calls(), QStringLiteral("2"));
        {
            const DefinitionsLibraryHold inner;
            count();
        }
        // The inner hold's end leaves the outer one's library loaded.
        EXPECT_EQ(calls(), QStringLiteral("3"));
        // The exports the library lacks stay missing under a hold.
        EXPECT_TRUE(GetFieldAssignments(QStringLiteral("ZUW_KDG")).isEmpty());
        EXPECT_EQ(GetSql(QStringLiteral("ECHO"), QStringLiteral("a")), QStringLiteral("a"));
    }
    // Once the hold has ended, a replaced library would be read afresh.
    EXPECT_EQ(calls(), QStringLiteral("0"));
}

// A hold does not fix the path: each request still loads from the path current at the time, so
// switching to the real library answers from it, and a path with no file gives empty text.
TEST(DefinitionAccess, RequestsUnderAHoldStillNameTheirFile)
{
    LibraryPath use(stubLibrary);
    const DefinitionsLibraryHold hold;
    SetDefinitionsLibraryPath(realLibrary);
    EXPECT_EQ(GetSql(QStringLiteral("BETR")), QStringLiteral("SELECT betrieb.* FROM betrieb"));
    SetDefinitionsLibraryPath(QStringLiteral(DIDUD_BIN_DIR "/no-such-library.so"));
    EXPECT_TRUE(GetDefinition(QStringLiteral("UMLAUT")).isEmpty());
    SetDefinitionsLibraryPath(stubLibrary);
    EXPECT_EQ(GetDefinition(QStringLiteral("UMLAUT")), QString::fromUtf8("Düngername|;"));
}

TEST(DefinitionAccess, HoldOnAMissingLibraryGivesEmptyTexts)
{
    LibraryPath use(QStringLiteral(DIDUD_BIN_DIR "/no-such-library.so"));
    // A hold taken while the path has no file must not fail; the requests under it still give
    // empty text.
    const DefinitionsLibraryHold hold;
    EXPECT_TRUE(GetSql(QStringLiteral("BETR")).isEmpty());
    EXPECT_TRUE(GetDefinition(QStringLiteral("WJAHR")).isEmpty());
}

} // namespace
