#include "core/services/DllFunc.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

const QString realLibrary = QStringLiteral(DIDUD_BIN_DIR "/libTabdef32.so");
const QString stubLibrary = QStringLiteral(DIDUD_BIN_DIR "/libstub_definitions.so");

struct LibraryPath {
    explicit LibraryPath(const QString &path) { SetDefinitionsLibraryPath(path); }
    ~LibraryPath() { SetDefinitionsLibraryPath({}); }
};

TEST(DefinitionAccess, AnswersFromTheRealLibrary)
{
    LibraryPath use(realLibrary);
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
    EXPECT_EQ(grid.size(), 402);
    EXPECT_EQ(grid.toUtf8().size(), 404);
    EXPECT_FALSE(GetFieldAssignments(QStringLiteral("ZUW_KDG")).isEmpty());
    EXPECT_TRUE(GetDefinition(QStringLiteral("NOSUCHKEY")).isEmpty());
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
    EXPECT_TRUE(GetFieldAssignments(QStringLiteral("ZUW_KDG")).isEmpty());
    EXPECT_EQ(GetDefinition(QStringLiteral("UMLAUT")), QString::fromUtf8("Düngername|;"));
    EXPECT_EQ(GetSql(QStringLiteral("ECHO"), QString::fromUtf8("ä'b")), QString::fromUtf8("ä'b"));
}

TEST(DefinitionAccess, AnswerWhoseLengthChangesBetweenCallsIsRejected)
{
    LibraryPath use(stubLibrary);
    EXPECT_TRUE(GetDefinition(QStringLiteral("GROWS")).isEmpty());
}

} // namespace
