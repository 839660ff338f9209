// The take-over of the previous year without a window: what the new fields
// and soil analyses hold, which years it refuses, and that a failure half-way
// leaves nothing behind and a second attempt copies everything once.

#include "records/core/TakeOver.h"

#include "core/data/Database.h"

#include "db_fixture.h"
#include "definitions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

void PrintTo(const TakeOverOutcome &outcome, std::ostream *os)
{
    switch (outcome) {
    case TakeOverOutcome::Copied: *os << "Copied"; break;
    case TakeOverOutcome::NothingToCopy: *os << "NothingToCopy"; break;
    case TakeOverOutcome::YearNotEmpty: *os << "YearNotEmpty"; break;
    }
}

namespace {

// Farm 1 has three fields in 2023, keyed out of field-number order; field 5
// has two analyses whose dates run against their keys. Around them: farm 1's
// field of 2022, farm 2's fields of 2023 and 2024, and their analyses, none
// of which the take-over of farm 1 into 2024 may touch.
const QByteArray kFarmRows =
    "INSERT INTO betrieb (idBetrieb, Nachname) VALUES (1, 'Hof Eins'), (2, 'Hof Zwei');"
    "INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr, VorfrNr, VorVorfr,"
    " Zwischenfr, Sorte, ZAWert, ZA, Gemeinde, Gemarkung, Bodenzahl, Bodenart, Erntejahr, Kqm, NGes, SaatDatum)"
    " VALUES"
    " (1, 1, '2022', 1, 'Alt', 1, '411 Winterraps', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
    "  '2023', 0, NULL, NULL),"
    " (2, 1, '2023', 7, 'Am Weg', 3.5, '311 Winterweizen', '411 Winterraps', '120 Hafer', 'Senf', 'Kerubino',"
    "  310.25, 2, 'Dorf', 'Flur 3', '55', 'sL', '2023', 320, 180, '2022-10-05'),"
    " (3, 2, '2023', 1, 'Fremd', 2, '311 Winterweizen', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
    "  NULL, '2024', 0, NULL, NULL),"
    " (4, 2, '2024', 1, 'Fremd', 2, NULL, '311 Winterweizen', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
    "  NULL, '2025', 0, NULL, NULL),"
    " (5, 1, '2023', 2, 'Hinterm Hof', 12.3456, '411 Winterraps', NULL, NULL, NULL, NULL, NULL, NULL, 'Dorf',"
    "  'Flur 1', NULL, 'L', '2022', 0, NULL, NULL),"
    " (7, 1, '2023', 5, 'Brache', 0.75, '000 Stilllegung', '311 Winterweizen', NULL, NULL, NULL, NULL, NULL,"
    "  NULL, NULL, '30', NULL, NULL, 0, NULL, NULL);"
    "INSERT INTO bodenunt (idBodenunt, idSchlag, BodenDatum, BodenPh, BodenP, BodenK, BodenMg, TypP, TypK, TypMg,"
    " BodenKalk, StandNeu, Risk) VALUES"
    " (1, 1, '2021-04-01', 6, 10, 10, 5, 'C', 'C', 'C', 0, NULL, NULL),"
    " (2, 3, '2021-04-01', 6, 10, 10, 5, 'C', 'C', 'C', 0, 'X', NULL),"
    " (10, 5, '2022-03-15', 6.4, 12.5, 0.0025, 8, 'C', 'D', 'B', 1500, 'X', 'hoch'),"
    " (11, 5, '1000-01-01', 5.9, NULL, 20, 7, 'B', 'C', NULL, 0, NULL, 'mittel');";

// Every row of a query, each as its columns joined with " | ": texts in
// quotes, numbers as SQLite holds them (a REAL with a ".0" when whole, in the
// shortest form that reads back as the same double), NULL as NULL.
std::vector<std::string> rowsOf(const QString &path, const char *sql)
{
    testdb::Connection db(path, SQLITE_OPEN_READONLY);
    std::vector<std::string> rows;
    const int count = db.forEachRow(QByteArray(sql), [&rows](sqlite3_stmt *stmt) {
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL: columns << QStringLiteral("NULL"); break;
            case SQLITE_INTEGER: columns << QString::number(sqlite3_column_int64(stmt, c)); break;
            case SQLITE_FLOAT: {
                QString text = QString::number(sqlite3_column_double(stmt, c), 'g', QLocale::FloatingPointShortest);
                if (!text.contains(u'.') && !text.contains(u'e'))
                    text += QStringLiteral(".0");
                columns << text;
                break;
            }
            default:
                columns << u'\'' + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)))
                                + u'\'';
            }
        }
        rows.push_back(columns.join(QStringLiteral(" | ")).toStdString());
        return true;
    });
    EXPECT_GE(count, 0) << db.error();
    return rows;
}

// Everything the two tables hold, to show that nothing changed.
std::vector<std::string> everyRow(const QString &path)
{
    std::vector<std::string> rows = rowsOf(path, "SELECT * FROM schlag ORDER BY idSchlag");
    for (std::string &row : rowsOf(path, "SELECT * FROM bodenunt ORDER BY idBodenunt"))
        rows.push_back(std::move(row));
    return rows;
}

struct TakeOverTest : ::testing::Test {
    RealDefinitions definitions;
    dbtest::TempDatabases temp;
    Database db;
    QString path;
    int databases = 0;

    // A new database with the schema and the rows, open on `db`.
    Database &withRows(const QByteArray &rows)
    {
        db.close();
        path = temp.withSchema(rows, QStringLiteral("Feldra%1.db3").arg(++databases));
        db.open(path);
        return db;
    }

    std::vector<std::string> farmOneFieldsOf2024() const
    {
        return rowsOf(path, "SELECT idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr, VorfrNr, VorVorfr,"
                            " Zwischenfr, Sorte, ZAWert, ZA, Gemeinde, Gemarkung, Bodenzahl, Bodenart, Erntejahr,"
                            " Kqm, NGes, SaatDatum FROM schlag WHERE idBetrieb = 1 AND Jahr = '2024'"
                            " ORDER BY idSchlag");
    }
    std::vector<std::string> farmOneAnalysesOf2024() const
    {
        return rowsOf(path, "SELECT s.SchlagNr, b.BodenDatum, b.BodenPh, b.BodenP, b.BodenK, b.BodenMg, b.BodenKalk,"
                            " b.TypP, b.TypK, b.TypMg, b.StandNeu, b.Risk FROM bodenunt b"
                            " JOIN schlag s ON s.idSchlag = b.idSchlag WHERE s.idBetrieb = 1 AND s.Jahr = '2024'"
                            " ORDER BY b.idBodenunt");
    }
};

const std::vector<std::string> kCopiedFields{
    // Key order of the sources (2, 5, 7), not field-number order. Main crop
    // gone, the old main and previous crop one year back, harvest year
    // 2025 whatever the source had; catch crop, variety, entitlements,
    // sowing and totals not written: NULL, and Kqm its default 0.
    "1 | '2024' | 7 | 'Am Weg' | 3.5 | NULL | '311 Winterweizen' | '411 Winterraps' | NULL | NULL | NULL | NULL"
    " | 'Dorf' | 'Flur 3' | '55' | 'sL' | '2025' | 0 | NULL | NULL",
    "1 | '2024' | 2 | 'Hinterm Hof' | 12.3456 | NULL | '411 Winterraps' | NULL | NULL | NULL | NULL | NULL"
    " | 'Dorf' | 'Flur 1' | NULL | 'L' | '2025' | 0 | NULL | NULL",
    // A field marked "000" is copied like the others.
    "1 | '2024' | 5 | 'Brache' | 0.75 | NULL | '000 Stilllegung' | '311 Winterweizen' | NULL | NULL | NULL | NULL"
    " | NULL | NULL | '30' | NULL | '2025' | 0 | NULL | NULL",
};

const std::vector<std::string> kCopiedAnalyses{
    // In key order, dates as stored (the sentinel too), no standing or risk.
    "2 | '2022-03-15' | 6.4 | 12.5 | 0.0025 | 8.0 | 1500.0 | 'C' | 'D' | 'B' | NULL | NULL",
    "2 | '1000-01-01' | 5.9 | NULL | 20.0 | 7.0 | 0.0 | 'B' | 'C' | NULL | NULL | NULL",
};

} // namespace

TEST_F(TakeOverTest, CopiesEveryFieldWithItsAnalysesAndCropsMovedBackByOneYear)
{
    withRows(kFarmRows);
    const std::vector<std::string> before = everyRow(path);

    const TakeOverResult result = CopyPreviousYearFields(db, 1, QStringLiteral("2024"));

    EXPECT_EQ(result.outcome, TakeOverOutcome::Copied);
    EXPECT_EQ(result.fields, 3);
    EXPECT_EQ(result.analyses, 2);
    EXPECT_EQ(farmOneFieldsOf2024(), kCopiedFields);
    EXPECT_EQ(farmOneAnalysesOf2024(), kCopiedAnalyses);
    // Every row that was there is as it was; only the copies are new.
    EXPECT_EQ(rowsOf(path, "SELECT COUNT(*) FROM schlag"), std::vector<std::string>{"9"});
    EXPECT_EQ(rowsOf(path, "SELECT COUNT(*) FROM bodenunt"), std::vector<std::string>{"6"});
    EXPECT_EQ(rowsOf(path, "SELECT * FROM schlag WHERE idSchlag <= 7 ORDER BY idSchlag"),
              std::vector<std::string>(before.begin(), before.begin() + 6));
    EXPECT_EQ(rowsOf(path, "SELECT * FROM bodenunt WHERE idBodenunt <= 11 ORDER BY idBodenunt"),
              std::vector<std::string>(before.begin() + 6, before.end()));
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(TakeOverTest, RefusesAYearWithFieldsOrAPreviousYearWithoutAndWritesNothing)
{
    struct Case {
        const char *name;
        QByteArray moreRows;
        const char *year;
        TakeOverOutcome expected;
    };
    const std::vector<Case> cases{
        {"a single field marked 000 in the year",
         "INSERT INTO schlag (idBetrieb, Jahr, HauptfrNr) VALUES (1, '2024', '000 Stilllegung');", "2024",
         TakeOverOutcome::YearNotEmpty},
        {"a single field without any crop in the year", "INSERT INTO schlag (idBetrieb, Jahr) VALUES (1, '2024');",
         "2024", TakeOverOutcome::YearNotEmpty},
        {"a previous year with fields of another farm only", "", "2025", TakeOverOutcome::NothingToCopy},
        {"no fields in either year", "", "2030", TakeOverOutcome::NothingToCopy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        withRows(kFarmRows + c.moreRows);
        const std::vector<std::string> before = everyRow(path);

        const TakeOverResult result = CopyPreviousYearFields(db, 1, QString::fromLatin1(c.year));

        EXPECT_EQ(result.outcome, c.expected);
        EXPECT_EQ(result.fields, 0);
        EXPECT_EQ(result.analyses, 0);
        EXPECT_EQ(everyRow(path), before);
        EXPECT_FALSE(db.inTransaction());
    }
}

TEST_F(TakeOverTest, AYearThatIsNoCropYearIsRefusedBeforeTheDatabaseIsAsked)
{
    withRows(kFarmRows);
    const std::vector<std::string> before = everyRow(path);
    for (const char *year : {"", "abcd", "202", "20245", " 2024", "2024 ", "0999", "-202", "2O24", "２０２４"}) {
        SCOPED_TRACE(year);
        EXPECT_THROW(CopyPreviousYearFields(db, 1, QString::fromUtf8(year)), DatabaseError);
        EXPECT_FALSE(db.inTransaction());
    }
    EXPECT_EQ(everyRow(path), before);
}

TEST_F(TakeOverTest, AFailureHalfWayLeavesNothingAndASecondAttemptCopiesEverythingOnce)
{
    struct Case {
        const char *name;
        const char *trigger;
    };
    const std::vector<Case> cases{
        {"the second field",
         "CREATE TRIGGER failing BEFORE INSERT ON schlag WHEN NEW.Jahr = '2024' AND"
         " (SELECT COUNT(*) FROM schlag WHERE idBetrieb = 1 AND Jahr = '2024') = 1"
         " BEGIN SELECT RAISE(ABORT, 'zweiter Schlag'); END;"},
        {"the second analysis",
         "CREATE TRIGGER failing BEFORE INSERT ON bodenunt WHEN NEW.BodenDatum = '1000-01-01'"
         " BEGIN SELECT RAISE(ABORT, 'zweite Bodenuntersuchung'); END;"},
        {"the last field",
         "CREATE TRIGGER failing BEFORE INSERT ON schlag WHEN NEW.SchlagName = 'Brache'"
         " BEGIN SELECT RAISE(ABORT, 'letzter Schlag'); END;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        withRows(kFarmRows + c.trigger);
        const std::vector<std::string> before = everyRow(path);

        EXPECT_THROW(CopyPreviousYearFields(db, 1, QStringLiteral("2024")), DatabaseError);
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(everyRow(path), before);

        testdb::exec(path, QStringLiteral("DROP TRIGGER failing"));
        const TakeOverResult retry = CopyPreviousYearFields(db, 1, QStringLiteral("2024"));
        EXPECT_EQ(retry.outcome, TakeOverOutcome::Copied);
        EXPECT_EQ(retry.fields, 3);
        EXPECT_EQ(retry.analyses, 2);
        EXPECT_EQ(farmOneFieldsOf2024(), kCopiedFields);
        EXPECT_EQ(farmOneAnalysesOf2024(), kCopiedAnalyses);
    }
}
