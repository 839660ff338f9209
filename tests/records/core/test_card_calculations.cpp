// The field record card's totals and picks, without a window: hand-computed
// sums on small databases of the tests' own, and the amounts, costs and
// waiting periods that follow from a picked fertiliser or product.

#include "records/core/CardCalculations.h"

#include "core/data/DBFunc.h"

#include "db_fixture.h"
#include "definitions.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cfenv>
#include <ostream>
#include <vector>

// Readable failures: the values as the card would show them.
void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
void PrintTo(const Amount &amount, std::ostream *os) { *os << amount.toText(4).toStdString(); }
// gtest uses these overloads to print the values of a failed EXPECT_EQ. This one joins the card's
// texts with " | " in the struct's order, so a failure shows which total differs. Amounts print
// with four decimals, so 0,1250 and 0,1200 look different even though the card would show both as
// 0,12.
void PrintTo(const FertiliserTotals &t, std::ostream *os)
{
    *os << (QStringList{t.nGes, t.p2o5Ges, t.k2oGes, t.mgoGes, t.sGes, t.caoGes, t.kostDgGes, t.inclNmin})
               .join(" | ")
               .toStdString();
}
void PrintTo(const PlantProtectionTotals &t, std::ostream *os)
{
    *os << (QStringList{t.herbGes, t.insekGes, t.fungGes, t.sonstGes, t.kostPsmGes, t.kostPsmFlG.toText(4)})
               .join(" | ")
               .toStdString();
}
void PrintTo(const HarvestTotals &t, std::ostream *os)
{
    *os << (QStringList{t.gesErtr.toText(4), t.sumErnte.toText(4), t.sumNeben.toText(4)}).join(" | ").toStdString();
}
void PrintTo(const FertiliserAmounts &a, std::ostream *os)
{
    *os << (QStringList{a.n, a.p2o5, a.k2o, a.mgo, a.s, a.cao, a.kost}).join(" | ").toStdString();
}
void PrintTo(const PickedFertiliser &f, std::ostream *os)
{
    *os << f.dgArt.toStdString() << ' ' << f.n << ' ' << f.p2o5 << ' ' << f.k2o << ' ' << f.mgo << ' ' << f.s << ' '
        << f.cao << " @ " << f.kostKgDt;
}
void PrintTo(const PickedProduct &p, std::ostream *os)
{
    *os << p.typ.toStdString() << " @ " << p.einkPreis << ", " << p.waitingDays << " Tage";
}

namespace {

// The counts in these tests are ten-thousandths. For example, 657500 is 65,75 and 123457 is
// 12,3457.
Amount amountOf(qint64 count) { return Amount::fromCount(count); }

struct CardCalculationsTest : ::testing::Test {
    RealDefinitions definitions;
    // Members are destroyed in reverse order of declaration, so `db` closes its file before `temp`
    // goes away.
    dbtest::TempDatabases temp;
    Database db;
    // Numbers the files that withRows creates. Each call therefore opens a fresh database, and no
    // rows carry over from an earlier case.
    int databases = 0;

    // A new database with the schema and the rows, open on `db`.
    Database &withRows(const QByteArray &rows)
    {
        // The previous file is closed first, so `db` never holds two databases at once.
        db.close();
        db.open(temp.withSchema(rows, QStringLiteral("Feldra%1.db3").arg(++databases)));
        return db;
    }

    // A master-data list as the card holds it, sorted by name.
    struct List {
        Dataset query{nullptr, QStringLiteral("uqList")};
        DataSource source{nullptr, QStringLiteral("udsList")};
    };
    // Builds the list the way the card does: first the dataset on `table` with its key and sort
    // order, then filled by the SQL stored under `sqlKey`.
    void openList(List &list, const QString &table, const QString &key, const QString &sortOrder,
                  const QString &sqlKey)
    {
        SetupQuery(list.query, list.source, db, {.table = table, .keyFields = key, .sortOrder = sortOrder});
        RunSql(list.query, GetSql(sqlKey), true);
    }
};

} // namespace

// Only samples of field 1 with NminBer '1' count. Rows marked '0', NULL, '' or 'X' and field 2's
// 100 are left out, so the first case gives 45,5 + 20,25 = 65,75. In the last case -10 + 4 = -6,
// which becomes 0.
TEST_F(CardCalculationsTest, NminTotalSumsMarkedSamplesOfTheFieldAndNeverGoesBelowZero)
{
    struct Case {
        const char *name;
        QByteArray rows;
        qint64 expectedCount;
    };
    const std::vector<Case> cases{
        {"marked samples only",
         "INSERT INTO nmin (idSchlag, NminGes, NminBer) VALUES (1, 45.5, '1'), (1, 30, '0'), (1, 20.25, '1'),"
         " (1, 7, NULL), (1, 8, ''), (1, 9, 'X'), (2, 100, '1');",
         657500},
        {"four decimals kept", "INSERT INTO nmin (idSchlag, NminGes, NminBer) VALUES (1, 12.3456, '1'), (1, 0.0001, '1');",
         123457},
        {"no marked sample", "INSERT INTO nmin (idSchlag, NminGes, NminBer) VALUES (1, 30, '0');", 0},
        {"no sample at all", "", 0},
        {"negative sum", "INSERT INTO nmin (idSchlag, NminGes, NminBer) VALUES (1, -10, '1'), (1, 4, '1');", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeNminTotal(withRows(c.rows), 1), amountOf(c.expectedCount));
    }
}

// The field size of 4 ha does not scale the sums. Field 1 gives N 54 + 27 = 81, the NULL S counts
// as 0, cost 45 + 30,5 = 75,50, and inclNmin 81 + 65,75 = 146,75.
TEST_F(CardCalculationsTest, FertiliserTotalsShowTwoDecimalsAndAddTheStoredNmin)
{
    struct Case {
        const char *name;
        QByteArray rows;
        FertiliserTotals expected;
    };
    const std::vector<Case> cases{
        {"two applications; another field's is not counted",
         "INSERT INTO schlag (idSchlag, SchlagHa, NminGes) VALUES (1, 4, 65.75), (2, 1, 0);"
         "INSERT INTO duengung (idSchlag, N, P2O5, K2O, MgO, S, CaO, DgKostHa) VALUES"
         " (1, 54, 0, 0, 0, 0, 0, 45), (1, 27, 23, 60, 6, NULL, -10, 30.5), (2, 100, 100, 100, 100, 100, 100, 100);",
         {"81,00", "23,00", "60,00", "6,00", "0,00", "-10,00", "75,50", "146,75"}},
        {"no fertilising: zeros and the Nmin alone",
         "INSERT INTO schlag (idSchlag, SchlagHa, NminGes) VALUES (1, 4, 65.75);",
         {"0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "65,75"}},
        // N sums to 12,345 and shows 12,34; the total with Nmin starts from
        // the N shown (the raw sum as a double would show 12,35).
        {"halves round as typed halves do",
         "INSERT INTO schlag (idSchlag, SchlagHa, NminGes) VALUES (1, 1, 0);"
         "INSERT INTO duengung (idSchlag, N, DgKostHa) VALUES (1, 12.3, 0.125), (1, 0.045, NULL);",
         {"12,34", "0,00", "0,00", "0,00", "0,00", "0,00", "0,12", "12,34"}},
        {"a field without a stored Nmin",
         "INSERT INTO schlag (idSchlag, SchlagHa, NminGes) VALUES (1, 1, NULL);"
         "INSERT INTO duengung (idSchlag, N) VALUES (1, 40);",
         {"40,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "40,00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeFertiliserTotals(withRows(c.rows), 1), c.expected);
    }
}

// For field 1 the 'Y' row and the NULL-type row are dropped. Only the empty type's 3 joins the
// typed costs in the total: 19,75 + 4,1 + 20 + 0,125 + 3 = 46,975.
TEST_F(CardCalculationsTest, PlantProtectionTotalsGroupByTypeAndLeaveOutY)
{
    // Rows without a type count nowhere, rows with an empty type only in the
    // sums over all types; the double-quoted type comparisons must run on
    // the SQLite the program links.
    withRows("INSERT INTO schlag (idSchlag, SchlagHa) VALUES (1, 4), (2, 1);"
             "INSERT INTO psmanw (idSchlag, Typ, PsmKostHa, PsmFl) VALUES"
             " (1, 'H', 12.5, 3.5), (1, 'H', 7.25, 1.25), (1, 'F', 20, 2), (1, 'Y', 100, 1),"
             " (1, NULL, 5, 1), (1, '', 3, 1), (1, 'I', 4.1, 2), (1, 'S', 0.125, 4), (2, 'H', 1000, 1);");
    // kostPsmFlG sums PsmKostHa times PsmFl over the counted rows: 43,75 + 9,0625 + 40 + 3 + 8,2 +
    // 0,5 = 104,5125. It is kept at two decimals, as 104,51.
    const PlantProtectionTotals expected{
        .herbGes = "19,75",
        .insekGes = "4,10",
        .fungGes = "20,00",
        .sonstGes = "0,12",     // 0,125
        .kostPsmGes = "46,97",  // 46,975
        .kostPsmFlG = amountOf(1045100), // 104,5125 over the treated areas
    };
    EXPECT_EQ(ComputePlantProtectionTotals(db, 1), expected);

    // A fresh database in which the field's only treatment is of type 'Y'.
    withRows("INSERT INTO schlag (idSchlag, SchlagHa) VALUES (1, 4);"
             "INSERT INTO psmanw (idSchlag, Typ, PsmKostHa, PsmFl) VALUES (1, 'Y', 100, 1);");
    // With nothing counted, the texts read 0,00 and the cost over the areas is an empty Amount
    // rather than zero.
    EXPECT_EQ(ComputePlantProtectionTotals(db, 1),
              (PlantProtectionTotals{"0,00", "0,00", "0,00", "0,00", "0,00", Amount()}));
}

// One calculator serves a save into many fields: the same totals as one
// field at a time, also for records written after it was made.
TEST_F(CardCalculationsTest, OneCalculatorForManyFieldsSeesEveryFieldsRecordsAsTheyAreNow)
{
    // Field 3 has size 0 and field 4 has no row at all. Both must still give the same answers as
    // the one-field functions.
    withRows("INSERT INTO schlag (idSchlag, SchlagHa, NminGes) VALUES (1, 4, 10), (2, 2, 0), (3, 0, 0);"
             "INSERT INTO psmanw (idSchlag, Typ, PsmKostHa, PsmFl) VALUES (1, 'H', 12.5, 4), (2, 'F', 20, 2);"
             "INSERT INTO duengung (idSchlag, N) VALUES (1, 54), (2, 27);"
             "INSERT INTO ernte (idSchlag, ErnMenge, ErnFl) VALUES (1, 80, 4), (3, 50, 1);");
    FieldTotalsCalculator calculator(db);
    for (const qint64 field : {1, 2, 3, 4}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(calculator.plantProtection(field), ComputePlantProtectionTotals(db, field));
        EXPECT_EQ(calculator.fertiliser(field), ComputeFertiliserTotals(db, field));
        EXPECT_EQ(calculator.harvest(field), ComputeHarvestTotals(db, field));
        EXPECT_EQ(calculator.nminTotal(field), ComputeNminTotal(db, field));
    }
    // 54 kg N plus the stored Nmin of 10.
    EXPECT_EQ(calculator.fertiliser(1).inclNmin, QStringLiteral("64,00"));

    // The row is written inside an open transaction. The calculator already counts it before the
    // commit (12,5 + 7,5 = 20), so it reads through the same connection.
    db.startTransaction();
    db.execute(QStringLiteral("INSERT INTO psmanw (idSchlag, Typ, PsmKostHa, PsmFl) VALUES (1, 'H', 7.5, 4)"));
    EXPECT_EQ(calculator.plantProtection(1).herbGes, QStringLiteral("20,00"));
    db.commit();
    EXPECT_EQ(calculator.plantProtection(1).herbGes, QStringLiteral("20,00"));
}

// The quantity is ErnMenge times ErnFl: 80·2 + 60·1 = 220 dt, and 220 / 4 ha = 55. sumErnte is the
// sum of ErnMenge times ErnErlDt: 80·20 + 60·18,5 = 2710. sumNeben sums Nebenleist. None of the
// three looks at field 2.
TEST_F(CardCalculationsTest, HarvestTotalsDivideTheShownQuantityByTheFieldSize)
{
    struct Case {
        const char *name;
        QByteArray rows;
        HarvestTotals expected;
    };
    // In the halves case, 0,5 · 0,25 = 0,125 shows as 0,12. In the size-0 case the yield is empty,
    // but 80·20 = 1600 and 5 are still summed. A NULL size or a missing field leaves all three
    // empty.
    const std::vector<Case> cases{
        {"two harvests on a 4 ha field: 220 dt / 4 ha",
         "INSERT INTO schlag (idSchlag, SchlagHa) VALUES (1, 4), (2, 1);"
         "INSERT INTO ernte (idSchlag, ErnMenge, ErnFl, ErnErlDt, Nebenleist) VALUES"
         " (1, 80, 2, 20, 100), (1, 60, 1, 18.5, 0), (2, 50, 1, 10, 10);",
         {amountOf(550000), amountOf(27100000), amountOf(1000000)}},
        {"a third of a hectare rounds to 2 decimals",
         "INSERT INTO schlag (idSchlag, SchlagHa) VALUES (1, 3);"
         "INSERT INTO ernte (idSchlag, ErnMenge, ErnFl) VALUES (1, 50, 2);",
         {amountOf(333300), Amount(), Amount()}},
        {"halves round as typed halves do",
         "INSERT INTO schlag (idSchlag, SchlagHa) VALUES (1, 1);"
         "INSERT INTO ernte (idSchlag, ErnMenge, ErnFl, ErnErlDt, Nebenleist) VALUES (1, 0.5, 0.25, 0.25, 0.125);",
         {amountOf(1200), amountOf(1200), amountOf(1200)}},
        {"a field of size 0 has no yield per hectare",
         "INSERT INTO schlag (idSchlag, SchlagHa) VALUES (1, 0);"
         "INSERT INTO ernte (idSchlag, ErnMenge, ErnFl, ErnErlDt, Nebenleist) VALUES (1, 80, 2, 20, 5);",
         {Amount(), amountOf(16000000), amountOf(50000)}},
        {"a field without a size",
         "INSERT INTO schlag (idSchlag, SchlagHa) VALUES (1, NULL);"
         "INSERT INTO ernte (idSchlag, ErnMenge, ErnFl) VALUES (1, 80, 2);",
         {Amount(), Amount(), Amount()}},
        {"records of a field that is gone", "INSERT INTO ernte (idSchlag, ErnMenge, ErnFl) VALUES (1, 80, 2);",
         {Amount(), Amount(), Amount()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeHarvestTotals(withRows(c.rows), 1), c.expected);
    }

    // The yield of a field of size 0 is 0 because nothing was divided, not
    // because a division by zero happened to format as 0.
    withRows(cases[3].rows);
    // Clears the flag so that only a floating division inside ComputeHarvestTotals could set it
    // again.
    std::feclearexcept(FE_DIVBYZERO);
    ComputeHarvestTotals(db, 1);
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
}

// Leading blanks are skipped. The key is the digits up to the first blank, or up to the end if
// there is no blank. Text that starts with a word, or digits followed directly by a letter, gives
// 0.
TEST(CardCalculations, ComboItemKeyIsTheNumberBeforeTheFirstBlank)
{
    const std::vector<std::pair<QString, qint64>> cases{
        {"12 Kalkammonsalpeter", 12},
        {"  7 Harnstoff 46 ", 7},
        {"12", 12},
        {"", 0},
        {"Kalk 12", 0},
        {"12a Name", 0},
    };
    for (const auto &[text, key] : cases)
        EXPECT_EQ(ComboItemKey(text), key) << text.toStdString();
}

// Of the row with key 3, only the contents that are non-zero in the database are set. The others
// stay at the struct's zero.
TEST_F(CardCalculationsTest, PickFertiliserTakesTheListedRowOfTheKeyOrNothing)
{
    withRows("INSERT INTO duenger (idDuenger, DungName, N, P2O5, K2O, MgO, S, CaO, KostKgDt, DgArt) VALUES"
             " (3, 'Kalkammonsalpeter', 27, 0, 0, 4, 0, -15, 18, 'M'),"
             " (12, 'Gülle', 0.35, 0.15, 0.4, 0.05, 0.04, NULL, 2.5, 'O');");
    List fertilisers;
    openList(fertilisers, "duenger", "idDuenger", "DungName", "DUNG");

    EXPECT_EQ(PickFertiliser(fertilisers.query, "3 Kalkammonsalpeter"),
              (PickedFertiliser{.dgArt = "M", .n = 27, .mgo = 4, .cao = -15, .kostKgDt = 18}));
    // Picking must not leave the list on the picked row. Here it stands on record 1 again.
    EXPECT_EQ(fertilisers.query.recNo(), 1) << "the list goes back to its first record";
    EXPECT_EQ(PickFertiliser(fertilisers.query, "12 Gülle")->cao, 0) << "a missing content is 0";

    // A key that is no longer listed, an empty text and a name without a number all give no pick.
    for (const QString text : {"99 Gelöscht", "", "Gülle"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(PickFertiliser(fertilisers.query, text), std::nullopt);
    }
}

TEST_F(CardCalculationsTest, PickProductTakesTypePriceAndWaitingDays)
{
    // Wartezeit is stored as text. '35' reads as 35 days, while 'k.A.' and NULL read as 0.
    withRows("INSERT INTO psm (idPsm, Produkt, Typ, Wartezeit, EinkPreis) VALUES"
             " (1, 'Herbizid A', 'H', '35', 12.5), (2, 'Fungizid B', 'F', 'k.A.', 31), (3, 'Ohne', NULL, NULL, NULL);");
    List products;
    openList(products, "psm", "idPsm", "Produkt", "PSM");

    EXPECT_EQ(PickProduct(products.query, "1 Herbizid A"),
              (PickedProduct{.typ = "H", .einkPreis = 12.5, .waitingDays = 35}));
    EXPECT_EQ(PickProduct(products.query, "2 Fungizid B"),
              (PickedProduct{.typ = "F", .einkPreis = 31, .waitingDays = 0}))
        << "a waiting period that is no number is 0 days";
    // A row whose type, price and waiting period are all NULL gives the default pick, not
    // std::nullopt.
    EXPECT_EQ(PickProduct(products.query, "3 Ohne"), PickedProduct{});
    EXPECT_EQ(products.query.recNo(), 1);
    // Key 4 is not in the list.
    EXPECT_EQ(PickProduct(products.query, "4 Gelöscht"), std::nullopt);
}

TEST(CardCalculations, FertiliserAmountsAreTheAmountTimesTheContents)
{
    // With 2,5 dt the contents give N 27·2,5 = 67,5, CaO -15·2,5 = -37,5 and cost 18·2,5 = 45. S
    // gives 0,05·2,5 = 0,125, which shows 0,12.
    const PickedFertiliser kas{.dgArt = "M", .n = 27, .p2o5 = 0.5, .k2o = 1.1, .mgo = 4, .s = 0.05, .cao = -15, .kostKgDt = 18};
    struct Case {
        const char *amount;
        PickedFertiliser fertiliser;
        FertiliserAmounts expected;
    };
    const FertiliserAmounts zero{"0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00"};
    // In the 1,234 row, P2O5 is 0,5·1,23 = 0,615, which shows 0,62. A negative, non-numeric or
    // empty amount, or a pick with all contents and the price zero, gives all zeros.
    const std::vector<Case> cases{
        {"2,50", kas, {"67,50", "1,25", "2,75", "10,00", "0,12", "-37,50", "45,00"}}, // S 0,125
        {"2.5", kas, {"67,50", "1,25", "2,75", "10,00", "0,12", "-37,50", "45,00"}},
        // Read with 2 decimals first: 1,23 dt, not 1,234.
        {"1,234", kas, {"33,21", "0,62", "1,35", "4,92", "0,06", "-18,45", "22,14"}},
        // Held as a 32-bit float: 0,15 is 0,150000006, so 0,075 shows 0,08.
        {"0,15", kas, {"4,05", "0,08", "0,17", "0,60", "0,01", "-2,25", "2,70"}},
        {"-5", kas, zero},
        {"viel", kas, zero},
        {"", kas, zero},
        {"2,50", PickedFertiliser{}, zero},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(CalcFertiliserAmounts(c.fertiliser, c.amount), c.expected);
    }
}

// 0,0013·1000 = 1,30. 1,5·0,25 = 0,375 shows 0,37, just as 0,125 elsewhere shows 0,12. A negative
// or non-numeric amount gives 0,00.
TEST(CardCalculations, ProductCostIsTheAmountWithFourDecimalsTimesThePrice)
{
    const std::vector<std::tuple<const char *, double, QString>> cases{
        {"2,0000", 12.5, "25,00"},
        {"0,7500", 31, "23,25"},
        {"0,00126", 1000, "1,30"}, // read with 4 decimals: 0,0013, not 0,00126
        {"0,1500", 0.5, "0,08"},   // held as a 32-bit float: 0,150000006
        {"1,5", 0.25, "0,37"},     // 0,375 rounds as a typed half
        {"-2", 12.5, "0,00"},
        {"abc", 12.5, "0,00"},
        {"2", 0, "0,00"}, // the empty pick
    };
    for (const auto &[amount, price, expected] : cases) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(CalcProductCost(PickedProduct{.typ = "H", .einkPreis = price}, amount), expected);
    }
}

// 10 May plus 21 days is 31 May, and 14 more days is 14 June, so 35 days in all. A two-digit year
// is read as 20xx, and blanks around the date are ignored. 2024 is a leap year, so 28.02 plus 1 is
// 29.02. An impossible date, an end past the year 9999, an empty text, the separators alone or a
// text in another form give no end.
TEST(CardCalculations, WaitingPeriodEndsTheDaysAfterAValidApplicationDate)
{
    const std::vector<std::tuple<const char *, qint64, std::optional<QString>>> cases{
        {"10.05.2024", 35, "14.06.2024"},
        {"10.05.24", 35, "14.06.2024"},
        {" 10.05.24 ", 35, "14.06.2024"},
        {"28.02.2024", 1, "29.02.2024"},
        {"10.05.2024", 0, "10.05.2024"},
        {"31.12.9999", 1, std::nullopt},
        {"31.02.2024", 1, std::nullopt},
        {"", 35, std::nullopt},
        {".  .", 35, std::nullopt},
        {"Mai 2024", 35, std::nullopt},
    };
    for (const auto &[date, days, expected] : cases) {
        SCOPED_TRACE(date);
        EXPECT_EQ(WaitingPeriodEnd(date, days), expected);
    }
}

// When both dates are usable, the days between them win over the stored text: 10.05 to 14.06 is
// 35, even though "40" is stored. An end of 30.12.1899 falls back to the stored "28". An applied
// date of 30.12.1899 with nothing stored gives nothing, and so does an end before the application
// when the stored text is "x". With no dates, " 7 " is read as 7.
TEST(CardCalculations, StoredWaitingDaysComeFromTheRecordsDatesElseItsStoredPeriod)
{
    const struct {
        QDate applied;
        QDate end;
        const char *stored;
        std::optional<qint64> days;
    } cases[] = {
        {QDate(2026, 5, 10), QDate(2026, 6, 14), "", 35},
        {QDate(2026, 5, 10), QDate(2026, 6, 14), "40", 35},
        {QDate(2026, 5, 10), QDate(1899, 12, 30), "28", 28},
        {QDate(1899, 12, 30), QDate(2026, 6, 14), "", std::nullopt},
        {QDate(2026, 5, 10), QDate(2026, 5, 1), "x", std::nullopt},
        {QDate(), QDate(), " 7 ", 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StoredWaitingDays(c.applied, c.end, QString::fromLatin1(c.stored)), c.days)
            << c.applied.toString().toStdString() << " " << c.stored;
}
