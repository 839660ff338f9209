// The SQL statements: exact texts for given parameters, and every statement
// prepared (and run) against an in-memory database with the program's tables.
#include "tabdef_library.h"

#include <sqlite3.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One expected text: a key, its first three parameters and the exact statement the library must
// answer. Only three parameters are varied because the protocol tests show the fourth and fifth
// are never read.
struct SqlCase {
    const char* key;
    const char* a1;
    const char* a2;
    const char* a3;
    const char* expected;
};

// Values go in verbatim, except that the SCHLAG filter and the KULT code have their single quotes
// doubled, so 0'0 becomes '0''0' and 4'1 becomes '4''1'. A year given as '2024' keeps its quotes.
// An empty parameter drops its clause: SCHLAG without a third text loses the INSTR test, and a
// KULT third text of 5 becomes LIMIT 5. PSMSUMGES and PSMSUMHA take the whole comparison, operator
// included, as their second text.
const SqlCase kSqlCases[] = {
    {"BETR", "", "", "", "SELECT betrieb.* FROM betrieb"},
    {"SCHLAG", "3", "2024", "000",
     "SELECT schlag.* FROM schlag WHERE ((schlag.idBetrieb = 3) AND (schlag.Jahr = 2024) AND "
     "((INSTR(schlag.HauptfrNr,'000') = 0) OR (schlag.HauptfrNr IS NULL))) ORDER BY "
     "schlag.SchlagNr"},
    {"SCHLAG", "3", "2024", "",
     "SELECT schlag.* FROM schlag WHERE ((schlag.idBetrieb = 3) AND (schlag.Jahr = 2024)) "
     "ORDER BY schlag.SchlagNr"},
    {"SCHLAG", "3", "2024", "0'0",
     "SELECT schlag.* FROM schlag WHERE ((schlag.idBetrieb = 3) AND (schlag.Jahr = 2024) AND "
     "((INSTR(schlag.HauptfrNr,'0''0') = 0) OR (schlag.HauptfrNr IS NULL))) ORDER BY "
     "schlag.SchlagNr"},
    {"KULT", "", "", "",
     "SELECT kultur.* FROM kultur WHERE ((1=1)) ORDER BY kultur.KultCode,kultur.GVJahr"},
    {"KULT", "2024", "411", "1",
     "SELECT kultur.* FROM kultur WHERE ((1=1) AND ((CAST(kultur.GVJahr AS INTEGER) <= 2024) "
     "AND (CAST(kultur.GBJahr AS INTEGER) >= 2024)) AND (kultur.KultCode = '411')) ORDER BY "
     "kultur.KultCode,kultur.GVJahr LIMIT 1"},
    {"KULT", "", "4'1", "",
     "SELECT kultur.* FROM kultur WHERE ((1=1) AND (kultur.KultCode = '4''1')) ORDER BY "
     "kultur.KultCode,kultur.GVJahr"},
    {"KULT", "'2024'", "", "",
     "SELECT kultur.* FROM kultur WHERE ((1=1) AND ((CAST(kultur.GVJahr AS INTEGER) <= '2024') "
     "AND (CAST(kultur.GBJahr AS INTEGER) >= '2024'))) ORDER BY kultur.KultCode,kultur.GVJahr"},
    {"KULT", "", "", "5",
     "SELECT kultur.* FROM kultur WHERE ((1=1)) ORDER BY kultur.KultCode,kultur.GVJahr LIMIT 5"},
    {"BUNT", "", "", "", "SELECT bodenunt.* FROM bodenunt ORDER BY bodenunt.BodenDatum"},
    {"BUNT", "5", "", "",
     "SELECT bodenunt.* FROM bodenunt WHERE (bodenunt.idSchlag = 5) ORDER BY bodenunt.BodenDatum"},
    // A blank is not empty: the clause stands, with the blank inserted verbatim.
    {"BUNT", " ", "", "",
     "SELECT bodenunt.* FROM bodenunt WHERE (bodenunt.idSchlag =  ) ORDER BY bodenunt.BodenDatum"},
    {"ANW", "", "", "", "SELECT anwender.* FROM anwender"},
    {"DUNG", "", "", "", "SELECT duenger.* FROM duenger"},
    {"TECH", "", "", "", "SELECT technik.* FROM technik"},
    {"PSM", "", "", "", "SELECT psm.* FROM psm"},
    {"MASSN", "", "", "", "SELECT massnahme.* FROM massnahme"},
    {"RSCHLAG", "17", "", "",
     "SELECT schlag.* FROM schlag WHERE (schlag.idSchlag = 17) ORDER BY schlag.SchlagNr"},
    {"USCHLAG", "2", "2023", "",
     "SELECT Vorname, Nachname, schlag.* FROM betrieb LEFT OUTER JOIN schlag ON "
     "(betrieb.idBetrieb = schlag.idBetrieb) WHERE ((betrieb.idBetrieb = 2) AND (schlag.Jahr = "
     "2023) AND ((INSTR(schlag.HauptfrNr,'000') = 0) OR (schlag.HauptfrNr IS NULL))) ORDER BY "
     "schlag.SchlagNr"},
    {"BBEA", "4", "", "",
     "SELECT bodenbea.* FROM bodenbea WHERE (bodenbea.idSchlag = 4) ORDER BY bodenbea.BeaDatum"},
    {"BBEA", "", "", "", "SELECT bodenbea.* FROM bodenbea ORDER BY bodenbea.BeaDatum"},
    {"NMIN", "4", "", "",
     "SELECT nmin.* FROM nmin WHERE (nmin.idSchlag = 4) ORDER BY nmin.NminDatum"},
    {"NMIN", "", "", "", "SELECT nmin.* FROM nmin ORDER BY nmin.NminDatum"},
    {"DGANW", "4", "", "",
     "SELECT duengung.* FROM duengung WHERE (duengung.idSchlag = 4) ORDER BY duengung.DgDatum"},
    {"DGANW", "", "", "", "SELECT duengung.* FROM duengung ORDER BY duengung.DgDatum"},
    {"PSMANW", "4", "", "",
     "SELECT psmanw.* FROM psmanw WHERE (psmanw.idSchlag = 4) ORDER BY psmanw.PsmDatum"},
    {"PSMANW", "", "", "", "SELECT psmanw.* FROM psmanw ORDER BY psmanw.PsmDatum"},
    {"BEREG", "4", "", "",
     "SELECT bereg.* FROM bereg WHERE (bereg.idSchlag = 4) ORDER BY bereg.BerDatum"},
    {"BEREG", "", "", "", "SELECT bereg.* FROM bereg ORDER BY bereg.BerDatum"},
    {"AUM", "4", "", "", "SELECT aum.* FROM aum WHERE (aum.idSchlag = 4) ORDER BY aum.AumDatVon"},
    {"AUM", "", "", "", "SELECT aum.* FROM aum ORDER BY aum.AumDatVon"},
    {"ERN", "4", "", "",
     "SELECT ernte.* FROM ernte WHERE (ernte.idSchlag = 4) ORDER BY ernte.ErnDatum"},
    {"ERN", "", "", "", "SELECT ernte.* FROM ernte ORDER BY ernte.ErnDatum"},
    {"NMINGES", "9", "", "",
     "SELECT TOTAL(nmin.NminGes) AS NMGES FROM nmin WHERE ((nmin.idSchlag = 9) AND "
     "(nmin.NminBer = '1'))"},
    {"DGGES", "9", "", "",
     "SELECT TOTAL(N) As vSumN, TOTAL(P2O5) As vSumP, TOTAL(K2O) As vSumK, TOTAL(MgO) As "
     "vSumMg, TOTAL(S) As vSumS, TOTAL(CaO) As vSumCa, TOTAL(DgKostHa) As vSumKost FROM "
     "duengung WHERE (duengung.idSchlag = 9)"},
    {"PSMSUMGES", "7", "<> \"Y\"", "",
     "SELECT TOTAL(PsmKostHa * PsmFl) As vSumPsm FROM psmanw WHERE ((psmanw.idSchlag = 7) AND "
     "(psmanw.Typ <> \"Y\"))"},
    {"PSMSUMHA", "7", "= \"H\"", "",
     "SELECT TOTAL(PsmKostHa) As vSumPsm FROM psmanw WHERE ((psmanw.idSchlag = 7) AND "
     "(psmanw.Typ = \"H\"))"},
    {"ERNGES", "9", "", "",
     "SELECT TOTAL(ErnMenge*ErnFl) As GesErn,TOTAL(ErnMenge*ErnErlDt) As "
     "SumErn,TOTAL(Nebenleist) As SumNeb FROM ernte WHERE (ernte.idSchlag = 9)"},
    {"ANBGES", "2", "2023", "",
     "SELECT idBetrieb,Jahr,HauptfrNr,Erntejahr,TOTAL(SchlagHa) AS SUMHA FROM schlag WHERE "
     "((schlag.idBetrieb = 2) AND (schlag.Jahr = 2023) AND ((INSTR(schlag.HauptfrNr,'000') = 0) "
     "OR (schlag.HauptfrNr IS NULL))) GROUP BY schlag.HauptfrNr,schlag.Erntejahr"},
    {"DELDAT", "kultur", "", "",
     "DELETE FROM kultur;UPDATE SQLITE_SEQUENCE SET seq = 0 WHERE (name = 'kultur')"},
    {"ANDI", "", "", "", "SELECT * FROM t_andi ORDER BY t_andi.SchlagNr"},
    {"SUMANDI", "TSchlagGr", "12", "",
     "SELECT IFNULL(ROUND(CAST(SUM(IFNULL(t_andi.TSchlagGr,0)) AS REAL(18,4)),4),0) AS FSUM "
     "FROM t_andi WHERE (t_andi.SchlagNr = 12)"},
};

} // namespace

TEST(TabdefSql, ExactTexts)
{
    REQUIRE_TABDEF();
    for (const SqlCase& c : kSqlCases) {
        // The trace shows the three parameters in brackets, so an empty or blank parameter is
        // visible in a failure.
        SCOPED_TRACE(std::string(c.key) + " [" + c.a1 + "][" + c.a2 + "][" + c.a3 + "]");
        EXPECT_EQ(tabdef_test::sql(c.key, c.a1, c.a2, c.a3), c.expected);
    }
}

TEST(TabdefSql, UnknownKeysAnswerNothing)
{
    REQUIRE_TABDEF();
    // Keys of the other exports (ZUW_BETR, BETGRID), a different case, a trailing blank and a
    // longer key all answer the empty text, even when parameters are given.
    for (const char* key : {"", "schlag", "SCHLAG ", "SCHLAGX", "KULTUR", "ZUW_BETR", "BETGRID"})
        EXPECT_EQ(tabdef_test::sql(key, "1", "2", "3"), "") << key;
}

// ---------------------------------------------------------------------------
// Every statement against the program's tables.

namespace {

// The tables of the field-record database and the columns of the transfer table
// that the statements use. Keys are AUTOINCREMENT so that SQLITE_SEQUENCE exists.
const char* const kSchema = R"SQL(
CREATE TABLE betrieb (
  idBetrieb INTEGER PRIMARY KEY AUTOINCREMENT,
  Egnr TEXT, Vorname TEXT, Nachname TEXT, Strasse TEXT, Plz TEXT, Ort TEXT, UaidNr TEXT);
CREATE TABLE schlag (
  idSchlag INTEGER PRIMARY KEY AUTOINCREMENT,
  idBetrieb INTEGER, Jahr TEXT, SchlagNr INTEGER, SchlagName TEXT, SchlagHa REAL,
  HauptfrNr TEXT, VorfrNr TEXT, VorVorfr TEXT, Zwischenfr TEXT, Sorte TEXT,
  ZAWert REAL, ZA REAL, Versicherung REAL, SumFoerd REAL,
  ZFAusDat TEXT, ZFErn TEXT, ZFErtr REAL, Gemeinde TEXT, Gemarkung TEXT, Erntejahr TEXT,
  Beize TEXT, SaatDatum TEXT, SaatDatum2 TEXT, SaatVerfahren TEXT, Kqm INTEGER DEFAULT '0',
  Eha REAL, Tkg REAL, SaatKost REAL, BeizKost REAL, AnerkNr TEXT, RAbstand REAL, PAbstand REAL,
  Vorkeim TEXT, KeimSt TEXT, Bodenzahl TEXT, Bodenart TEXT, Nematoden TEXT, ErtrErw REAL,
  NminGes REAL, NGes REAL, P2O5Ges REAL, K2OGes REAL, MGOGes REAL, SGes REAL, CaOGes REAL,
  InclNmin REAL, KostDgGes REAL, HerbGes REAL, InsekGes REAL, FungGes REAL, SonstGes REAL,
  KostPsmGes REAL, KostPsmFlG REAL, SumErnte REAL, SumNeben REAL, GesErtr REAL);
CREATE TABLE kultur (
  idKultur INTEGER PRIMARY KEY AUTOINCREMENT,
  KultCode TEXT, KultName TEXT, GVJahr TEXT, GBJahr TEXT,
  N REAL, P2O5 REAL, K2O REAL, MGO REAL, S REAL, CaO REAL, KTyp TEXT, KGrs TEXT);
CREATE TABLE duenger (
  idDuenger INTEGER PRIMARY KEY AUTOINCREMENT,
  DungName TEXT, BN REAL, NAnr REAL, N REAL, P2O5 REAL, K2O REAL, MgO REAL, S REAL, CaO REAL,
  KostKgDt REAL, TM REAL, DgArt TEXT, DgAusw TEXT);
CREATE TABLE psm (
  idPsm INTEGER PRIMARY KEY AUTOINCREMENT,
  Produkt TEXT, Wirkstoff TEXT, Typ TEXT, Wartezeit TEXT, EinkPreis REAL, PsmAusw TEXT);
CREATE TABLE anwender (idAnw INTEGER PRIMARY KEY AUTOINCREMENT, AnwName TEXT);
CREATE TABLE technik (idTechnik INTEGER PRIMARY KEY AUTOINCREMENT, TechnikTyp TEXT);
CREATE TABLE massnahme (idMassn INTEGER PRIMARY KEY AUTOINCREMENT, MassnArt TEXT);
CREATE TABLE bodenunt (
  idBodenunt INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER,
  BodenDatum TEXT, BodenPh REAL, BodenP REAL, BodenK REAL, BodenMg REAL,
  TypP TEXT, TypK TEXT, TypMg TEXT, BodenKalk REAL, StandNeu TEXT, Risk TEXT);
CREATE TABLE nmin (
  idNmin INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER,
  NminDatum TEXT, Nmin0 REAL, Nmin30 REAL, Nmin60 REAL, NminGes REAL, NminBer TEXT);
CREATE TABLE bodenbea (
  idBodenbea INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER,
  BeaTechnik TEXT, BeaDatum TEXT, BeaTiefe REAL, BeaBemerk TEXT);
CREATE TABLE duengung (
  idDuengung INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER,
  DgTechnik TEXT, DgAnwender TEXT, DungName TEXT, DgMenge REAL, DgArt TEXT, DgDatum TEXT,
  DgKostHa REAL, N REAL, P2O5 REAL, K2O REAL, MgO REAL, S REAL, CaO REAL);
CREATE TABLE psmanw (
  idPsmAnw INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER,
  PsmTechnik TEXT, PsmAnwender TEXT, Produkt TEXT, PsmMenge REAL, PsmFl REAL, PsmDatum TEXT,
  PsmMassn TEXT, PsmKostHa REAL, PsmWasser TEXT, PsmDuesen TEXT, PsmTemp REAL, PsmWind TEXT,
  PsmWarte TEXT, PsmBemerk TEXT, Typ TEXT, Wartezeit TEXT);
CREATE TABLE bereg (
  idBereg INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER,
  BerArt TEXT, BerDatum TEXT, BerMenge TEXT, BerStadium TEXT);
CREATE TABLE ernte (
  idErnte INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER,
  ErnDatum TEXT, ErnVerfahr TEXT, ErnStadium TEXT, ErnFrucht TEXT, ErnMenge REAL, ErnFl REAL,
  Fallzahl REAL, Protein REAL, Oel REAL, Zucker REAL, Staerke REAL, ErnErlDt REAL,
  Nebenleist REAL, ErnBem TEXT, ErnParz TEXT, ErnSatz TEXT, ErnBonitur TEXT, ErnBoden TEXT,
  ErnWitt TEXT, ErnZust TEXT, ErnInnen TEXT, ErnInnenP REAL, ErnAussen TEXT, ErnAussenP REAL,
  ErnLiefer TEXT, ErnLager TEXT, ErnNeben TEXT, ErnBesond TEXT);
CREATE TABLE aum (
  idAum INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER,
  AumVerf TEXT, NDurchg TEXT, AumDatVon TEXT, AumDatBis TEXT, AumZusAng TEXT, AumMahd TEXT);
CREATE TABLE t_andi (
  idAndi INTEGER PRIMARY KEY AUTOINCREMENT,
  LfdNr TEXT, Flik TEXT, SchlagNr TEXT, SchlagName TEXT, TSchlagName TEXT, TSchlagGr REAL,
  SchlagGrGrafik REAL, TSchlagGrGrafik REAL);
)SQL";

// Each test gets its own in-memory database holding the full schema, so rows inserted by one test
// never reach another.
class SqlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp keeps the test body from running when the database cannot be opened.
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        exec(kSchema);
    }
    void TearDown() override { sqlite3_close(db_); }

    // Runs every statement in the text, which makes it the helper that can take DELDAT's two
    // statements. A failure is recorded with SQLite's message and the text, and the test goes on.
    void exec(const std::string& text)
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message != nullptr ? message : "") << "\n" << text;
        // sqlite3_free does nothing on null, so the message is freed whether or not an error was
        // reported.
        sqlite3_free(message);
    }

    // Prepares one statement; fails the test when it does not prepare or when
    // there is text left over after it.
    bool prepares(const std::string& text)
    {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        // With length -1 SQLite reads up to the NUL and sets tail just past the first statement. A
        // text holding two statements therefore leaves a non-empty tail and fails the check below.
        const int rc = sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, &tail);
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db_) << "\n" << text;
        EXPECT_NE(stmt, nullptr) << text;
        EXPECT_TRUE(tail == nullptr || *tail == '\0') << "text after the statement: " << tail;
        sqlite3_finalize(stmt);
        return rc == SQLITE_OK && stmt != nullptr;
    }

    // First column of the first row as a double (0 when there is no row).
    double scalar(const std::string& text)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_) << "\n" << text;
        double value = 0;
        // Only the first row is stepped. TOTAL aggregates always give exactly one row, and
        // sqlite3_column_double reads NULL as 0.0.
        if (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_double(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }

    // Counts every row the statement yields. If preparing fails, stmt stays null and the count is
    // 0.
    int rows(const std::string& text)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_) << "\n" << text;
        int count = 0;
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW)
            ++count;
        sqlite3_finalize(stmt);
        return count;
    }

    // Column names of a table, upper-cased (fields are matched without regard to case).
    std::set<std::string> columns(const std::string& table)
    {
        std::set<std::string> names;
        sqlite3_stmt* stmt = nullptr;
        // table_info gives one row per column, with the name in result column 1. The table name is
        // appended unquoted. An unknown table gives no rows, which the caller catches through the
        // empty set.
        const std::string text = "PRAGMA table_info(" + table + ")";
        EXPECT_EQ(sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW)
            names.insert(upper(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
        sqlite3_finalize(stmt);
        return names;
    }

    static std::string upper(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }

    // Opened in SetUp and closed in TearDown.
    sqlite3* db_ = nullptr;
};

// One call as a caller makes it. A key can appear in several rows to cover its optional clause
// both present and left out.
struct SampleCall {
    const char* key;
    const char* a1;
    const char* a2;
    const char* a3;
};

// Every key with the parameters its callers pass (and the optional clauses left out).
const SampleCall kSampleCalls[] = {
    {"BETR", "", "", ""},
    {"SCHLAG", "1", "2024", "000"},
    {"SCHLAG", "1", "2024", ""},
    {"KULT", "2024", "411", "1"},
    {"KULT", "'2024'", "", ""},
    {"KULT", "", "", ""},
    {"BUNT", "1", "", ""},
    {"BUNT", "", "", ""},
    {"ANW", "", "", ""},
    {"DUNG", "", "", ""},
    {"TECH", "", "", ""},
    {"PSM", "", "", ""},
    {"MASSN", "", "", ""},
    {"RSCHLAG", "1", "", ""},
    {"USCHLAG", "1", "2024", ""},
    {"BBEA", "1", "", ""},
    {"BBEA", "", "", ""},
    {"NMIN", "1", "", ""},
    {"NMIN", "", "", ""},
    {"DGANW", "1", "", ""},
    {"DGANW", "", "", ""},
    {"PSMANW", "1", "", ""},
    {"PSMANW", "", "", ""},
    {"BEREG", "1", "", ""},
    {"BEREG", "", "", ""},
    {"AUM", "1", "", ""},
    {"AUM", "", "", ""},
    {"ERN", "1", "", ""},
    {"ERN", "", "", ""},
    {"NMINGES", "1", "", ""},
    {"DGGES", "1", "", ""},
    {"PSMSUMGES", "1", "<> \"Y\"", ""},
    {"PSMSUMHA", "1", "= \"H\"", ""},
    {"PSMSUMHA", "1", "= \"I\"", ""},
    {"PSMSUMHA", "1", "= \"F\"", ""},
    {"PSMSUMHA", "1", "= \"S\"", ""},
    {"PSMSUMHA", "1", "<> \"Y\"", ""},
    {"ERNGES", "1", "", ""},
    {"ANBGES", "1", "2024", ""},
    {"ANDI", "", "", ""},
    {"SUMANDI", "TSchlagGr", "12", ""},
    {"SUMANDI", "TSchlagGrGrafik", "'012'", ""},
};

} // namespace

// Prepares the answer to every sample call without running it, then runs DELDAT. The covered set
// gathers distinct keys: 26 from kSampleCalls plus DELDAT make the 27 SQL keys.
TEST_F(SqlFixture, EveryStatementPreparesOnTheTables)
{
    REQUIRE_TABDEF();
    std::set<std::string> covered;
    for (const SampleCall& c : kSampleCalls) {
        SCOPED_TRACE(c.key);
        const std::string text = tabdef_test::sql(c.key, c.a1, c.a2, c.a3);
        // An empty answer means the key is unknown, and preparing an empty text would give no
        // statement.
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(prepares(text));
        covered.insert(c.key);
    }

    // DELDAT holds two statements: run both, on both tables it is used for.
    for (const char* table : {"kultur", "t_andi"}) {
        SCOPED_TRACE(table);
        // DELDAT goes through exec, not prepares, because prepares would reject the second
        // statement left in the tail.
        exec(tabdef_test::sql("DELDAT", table));
        covered.insert("DELDAT");
    }
    // Adding a sample call for a new key without raising this count, or the other way round, fails
    // here.
    EXPECT_EQ(covered.size(), 27u);
}

TEST_F(SqlFixture, StatementsComputeTheExpectedValues)
{
    REQUIRE_TABDEF();
    // Field 1 gets two duengung rows and field 2 one. psmanw mixes types for field 7 and adds one
    // field-8 row. schlag has three 2024 fields, one with a '000' main crop and one with NULL, and
    // one 2023 field.
    exec("INSERT INTO betrieb (Vorname, Nachname) VALUES ('Anna', 'Huber');"
         "INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagHa, HauptfrNr, Erntejahr) VALUES"
         " (1, '2024', 2, 1.5, '411 Winterweizen', '2025'),"
         " (1, '2024', 1, 2.0, '000 Stilllegung', '2025'),"
         " (1, '2024', 3, 0.5, NULL, '2025'),"
         " (1, '2023', 1, 9.0, '411 Winterweizen', '2024');"
         "INSERT INTO duengung (idSchlag, N, P2O5, K2O, MgO, S, CaO, DgKostHa) VALUES"
         " (1, 40, 10, 20, 5, 2, 1, 30.5), (1, 60.25, 0, 0, 0, 0, 0, 10),"
         " (2, 99, 9, 9, 9, 9, 9, 9);"
         "INSERT INTO psmanw (idSchlag, PsmKostHa, PsmFl, Typ) VALUES"
         " (7, 10.5, 2, 'H'), (7, 20, 1, 'F'), (7, 3.5, 4, 'Y'), (8, 100, 1, 'H');"
         "INSERT INTO nmin (idSchlag, NminGes, NminBer) VALUES"
         " (1, 30, '1'), (1, 12.5, '1'), (1, 50, '0');"
         "INSERT INTO ernte (idSchlag, ErnMenge, ErnFl, ErnErlDt, Nebenleist) VALUES"
         " (1, 80, 1.5, 20, 100), (1, 40, 0.5, 10, 0);"
         "INSERT INTO kultur (KultCode, KultName, GVJahr, GBJahr) VALUES"
         " ('411', 'Winterweizen', '2010', '2022'), ('411', 'Winterweizen neu', '2023', '2030'),"
         " ('311', 'Gerste', '2010', '2030');"
         "INSERT INTO t_andi (SchlagNr, TSchlagGr) VALUES ('12', 0.7), ('12', 0.3), ('012', 0.5),"
         " ('2', 1.25);");

    // TOTAL(N) for field 1 is 40 + 60.25 = 100.25. The field-2 row with 99 is left out.
    EXPECT_DOUBLE_EQ(scalar(tabdef_test::sql("DGGES", "1")), 100.25);
    // Only the H row of field 7 counts, giving 10.5; the H row of field 8 is left out.
    EXPECT_DOUBLE_EQ(scalar(tabdef_test::sql("PSMSUMHA", "7", "= \"H\"")), 10.5);
    // Every field-7 type except Y: 10.5 + 20 = 30.5.
    EXPECT_DOUBLE_EQ(scalar(tabdef_test::sql("PSMSUMHA", "7", "<> \"Y\"")), 30.5);
    // Cost times area over the non-Y rows: 10.5*2 + 20*1 = 41.
    EXPECT_DOUBLE_EQ(scalar(tabdef_test::sql("PSMSUMGES", "7", "<> \"Y\"")), 41.0);
    // Only rows with NminBer '1' count: 30 + 12.5 = 42.5. The 50 marked '0' is left out.
    EXPECT_DOUBLE_EQ(scalar(tabdef_test::sql("NMINGES", "1")), 42.5);
    // The first column, GesErn, is 80*1.5 + 40*0.5 = 120 + 20 = 140.
    EXPECT_DOUBLE_EQ(scalar(tabdef_test::sql("ERNGES", "1")), 140.0);
    // SchlagNr is a TEXT column, so 12 compares as the text '12'. That gives 0.7 + 0.3 = 1.0, and
    // the '012' row does not match.
    EXPECT_DOUBLE_EQ(scalar(tabdef_test::sql("SUMANDI", "TSchlagGr", "12")), 1.0);
    // The quoted '012' matches only its own row, giving 0.5.
    EXPECT_DOUBLE_EQ(scalar(tabdef_test::sql("SUMANDI", "TSchlagGr", "'012'")), 0.5);
    // No row matches, and IFNULL turns the empty SUM into 0.
    EXPECT_DOUBLE_EQ(scalar(tabdef_test::sql("SUMANDI", "TSchlagGr", "99")), 0.0);

    // Fields whose main crop contains "000" are left out only when asked to.
    EXPECT_EQ(rows(tabdef_test::sql("SCHLAG", "1", "2024", "000")), 2);
    // Without a third text all three 2024 fields remain; the 2023 field is still excluded by its
    // year.
    EXPECT_EQ(rows(tabdef_test::sql("SCHLAG", "1", "2024")), 3);
    // USCHLAG applies the '000' filter without being asked, so it also gives 2 rows.
    EXPECT_EQ(rows(tabdef_test::sql("USCHLAG", "1", "2024")), 2);
    // The two remaining fields form two groups: '411 Winterweizen'/2025 and NULL/2025.
    EXPECT_EQ(rows(tabdef_test::sql("ANBGES", "1", "2024")), 2);
    // Only the 411 row whose 2023–2030 range covers 2024 matches. The 2010–2022 row ends too
    // early, and LIMIT 1 caps the result anyway.
    EXPECT_EQ(rows(tabdef_test::sql("KULT", "2024", "411", "1")), 1);
    // The quoted year still selects the two rows whose range covers 2024: the newer 411 row and
    // 311.
    EXPECT_EQ(rows(tabdef_test::sql("KULT", "'2024'")), 2);
    EXPECT_EQ(rows(tabdef_test::sql("KULT")), 3);
    EXPECT_EQ(rows(tabdef_test::sql("DGANW")), 3);
    EXPECT_EQ(rows(tabdef_test::sql("DGANW", "1")), 2);
    EXPECT_EQ(rows(tabdef_test::sql("ANDI")), 4);

    // DELDAT empties the table and resets its counter.
    exec(tabdef_test::sql("DELDAT", "t_andi"));
    EXPECT_EQ(rows("SELECT * FROM t_andi"), 0);
    // The counter stood at 4 after the four inserts into t_andi; DELDAT sets it back to 0.
    EXPECT_DOUBLE_EQ(scalar("SELECT seq FROM SQLITE_SEQUENCE WHERE name = 't_andi'"), 0.0);
    exec("INSERT INTO t_andi (SchlagNr) VALUES ('1')");
    // With the counter back at 0 the next key is 1 instead of 5.
    EXPECT_DOUBLE_EQ(scalar("SELECT idAndi FROM t_andi"), 1.0);
}

// Every field named in a grid, template or ZUW_ list must be a column of the table that list
// shows.
TEST_F(SqlFixture, ListAndAssignmentFieldsExistInTheirTables)
{
    REQUIRE_TABDEF();
    struct Source {
        const char* key;
        bool assignment; // field in column 3 of a ZUW_ list, else a grid/template list
        const char* table;
    };
    const Source sources[] = {
        {"BETGRID", false, "betrieb"},       {"ANBGRID", false, "schlag"},
        {"ANWGRID", false, "anwender"},      {"DGGRID", false, "duenger"},
        {"PSMGRID", false, "psm"},           {"KULGRID", false, "kultur"},
        {"TECGRID", false, "technik"},       {"MASSGRID", false, "massnahme"},
        {"KARTGRID", false, "schlag"},       {"KBUNTGRID", false, "bodenunt"},
        {"KNMINGRID", false, "nmin"},        {"KBOBGRID", false, "bodenbea"},
        {"KDGGRID", false, "duengung"},      {"KPSMGRID", false, "psmanw"},
        {"KBERGRID", false, "bereg"},        {"KERNGRID", false, "ernte"},
        {"KAUMGRID", false, "aum"},          {"VXSCHLAG", false, "schlag"},
        {"ZUW_BETR", true, "betrieb"},       {"ZUW_ANB", true, "schlag"},
        {"ZUW_S_ANB", true, "schlag"},       {"ZUW_AZF", true, "schlag"},
        {"ZUW_ANW", true, "anwender"},       {"ZUW_DG", true, "duenger"},
        {"ZUW_PSM", true, "psm"},            {"ZUW_KULT", true, "kultur"},
        {"ZUW_MASS", true, "massnahme"},     {"ZUW_TECH", true, "technik"},
        {"ZUW_SCHLAG", true, "schlag"},      {"ZUW_S_SCHLAG", true, "schlag"},
        {"ZUW_KBU", true, "bodenunt"},       {"ZUW_KNMIN", true, "nmin"},
        {"ZUW_KBOB", true, "bodenbea"},      {"ZUW_KDG", true, "duengung"},
        {"ZUW_KDGS", true, "schlag"},        {"ZUW_KPSM", true, "psmanw"},
        {"ZUW_KPSMS", true, "schlag"},       {"ZUW_KBER", true, "bereg"},
        {"ZUW_KERNTE", true, "ernte"},       {"ZUW_DGBILDG", true, "schlag"},
        {"ZUW_DGBILKULT", true, "kultur"},   {"ZUW_KVXERNTE", true, "ernte"},
        {"ZUW_KAUM", true, "aum"},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.key);
        const std::set<std::string> known = columns(s.table);
        ASSERT_FALSE(known.empty()) << s.table;
        const std::string text =
            s.assignment ? tabdef_test::assignments(s.key) : tabdef_test::list(s.key);
        const auto rowsOfList = tabdef_test::splitRows(text);
        ASSERT_FALSE(rowsOfList.empty());
        const bool template_ = std::string(s.key) == "VXSCHLAG";
        // ZUW_ lists carry the field in cell 3, VXSCHLAG in cell 0, and the grid lists in cell 1.
        const std::size_t column = s.assignment ? 3 : (template_ ? 0 : 1);
        for (const auto& row : rowsOfList) {
            // A row too short to hold the field cell ends the whole test here.
            ASSERT_GT(row.size(), column);
            // Both sides are upper-cased, so a field spelled in a different case from the schema
            // still counts as present.
            EXPECT_TRUE(known.count(upper(row[column])) == 1)
                << row[column] << " is no column of " << s.table;
        }
    }
}
