// The rows of t_andi: every year group's export end to end, column by
// column; the sizes of a field's rows; the conversions of single values;
// and the crop texts from the catalogue of the application year.

#include "exchange/core/AndiExchange.h"

#include "andi_xml_fixture.h"
#include "exchange_fixture.h"

#include <gtest/gtest.h>

namespace {

using xtest::Row;
using xtest::text;

// The expected value of a column that must hold no value at all; the tables below keep it apart
// from text(""), which several columns expect instead.
const QVariant null;

// Imports the XML of `year` into the sandbox's t_andi.
void importXml(xtest::Sandbox &sandbox, const QByteArray &xml, int year)
{
    // A fresh writer for each call; the callback passes each field the parser reports to
    // WriteAndiRows, which puts that field's rows into t_andi.
    AndiRowWriter writer(sandbox.db(), year, {});
    // ImportAndiXmlData takes it by reference; whatever it receives is not checked by these tests.
    QString name;
    ImportAndiXmlData(xml, year, name, [&writer](const AndiFieldAttrs &field) { writer.WriteAndiRows(field); });
}

// Writes one field from its attribute lists.
void writeField(xtest::Sandbox &sandbox, int year, const QStringList &fieldAttrs, const QStringList &subFieldAttrs)
{
    // Skips the XML parser: entries are "name=value" texts, and sub-field entries carry a
    // T<index>_ prefix that picks the sub-field (T0_, T1_ …), as the cases below use them.
    AndiRowWriter writer(sandbox.db(), year, {});
    writer.WriteAndiRows(fieldAttrs, subFieldAttrs);
}

// Each group year gets the standard field of andi_xml_fixture.h, and every column of all three
// resulting rows is compared. A column added to t_andi, or filled differently in one year,
// therefore shows up here; LfdNr, for one, is text("1") up to 2017 and null from 2019 on.
TEST(AndiRows, EveryYearGroupsFieldLandsColumnByColumn)
{
    // The standard field of each group (andi_xml_fixture.h): three children
    // in the sub-field list, A (2.0 ha, measures 1010 and 2020), another
    // element, B (0.3 ha); field 2.5 ha, previous year 2.4 ha.
    struct Group {
        int year;
        const char *number;
        const char *code;
        const char *name;
        const char *crop;
        const char *type;
        const char *group;
        QVariant lfdNr;
    } const groups[] = {
        {2009, "12", "115", "Am Weg", "Winterweichweizen", "115 Getreide", "115 AL", text("1")},
        {2012, "13", "131", "Hinterm Hof", "Wintergerste", "131 Getreide", "131 AL", text("1")},
        {2015, "14", "311", "Lange Breite", "Winterraps", "311 Ölsaaten", "311 AL", text("1")},
        {2017, "15", "411", "Wiesenstück", "Silomais", "411 Ackerfutter", "411 AL", text("1")},
        {2019, "9000000016", "171", "Am Bach", "Körnermais", "171 Getreide", "171 AL", null},
        {2021, "17", "602", "Kuhle", "Kartoffeln", "602 Hackfrüchte", "602 AL", null},
        {2024, "18", "459", "Aue", "Grünland (Dauergrünland)", "459 Dauergrünland", "459 GL", null},
    };
    // A new sandbox per group, so the rows of one year never mix with those of the next and idAndi
    // starts at 1 each time.
    for (const Group &g : groups) {
        SCOPED_TRACE(g.year);
        xtest::Sandbox sandbox;
        const QString name = QString::fromUtf8(g.name);
        // The same year goes to the fixture that builds the XML and to the import.
        importXml(sandbox, andixml::toXml(andixml::standardExport(
                               g.year, {andixml::standardField(g.year, g.number, g.code, name)})),
                  g.year);

        // Columns every row of the field carries alike.
        const Row field{{"LfdNr", g.lfdNr},
                        {"Flik", text("DETNHB0912340001")},
                        {"SchlagNr", text(g.number)},
                        {"SchlagName", name},
                        {"Code", text(g.code)},
                        {"Kult", text(g.crop)},
                        {"KTyp", text(g.type)},
                        {"KGrs", text(g.group)},
                        {"CodeVJ", null},
                        {"KultVJ", null},
                        {"GeoAbw", null},
                        {"LE", null},
                        {"DGLArt", null},
                        {"DGLGr", null},
                        {"DGLFehler", null},
                        {"FlikFehler", null},
                        {"H2OFehler", null},
                        {"KeineZA", text("")},
                        {"Oeko", text("X")},
                        {"Tausch", null},
                        {"TauRegNr", null},
                        {"TauSchlNr", null},
                        {"Green", null},
                        {"Verwend", text("Nutzung=Futter")},
                        {"Oevf", null},
                        {"OevfBez", null},
                        {"ZusOevf", null},
                        {"AngrSchlOevf", null},
                        {"Stiftung", null},
                        {"SchutzNr", null},
                        {"SchlagGrGrafik", null},
                        {"TSchlagGrGrafik", null}};
        // Row 0 carries the field's own size, row 1 stands for the other
        // element, row 2 is sub-field B with its own size.
        const Row perRow[3] = {
            {{"idAndi", 1}, {"TSchlagName", text("A")}, {"TSchlagGr", 2.0}, {"OeffHand", 0.1234},
             {"Moor", null}, {"Foerderart", text("1010#2020#")}, {"SchlagGr", 2.5}, {"SchlagGrVJ", 2.4},
             {"SchlagGrDiff", 0.1}},
            {{"idAndi", 2}, {"TSchlagName", null}, {"TSchlagGr", null}, {"OeffHand", null}, {"Moor", null},
             {"Foerderart", text("")}, {"SchlagGr", 0.0}, {"SchlagGrVJ", 0.0}, {"SchlagGrDiff", 0.0}},
            {{"idAndi", 3}, {"TSchlagName", text("B")}, {"TSchlagGr", 0.3}, {"OeffHand", null},
             {"Moor", text("X")}, {"Foerderart", text("")}, {"SchlagGr", 0.3}, {"SchlagGrVJ", 0.0},
             {"SchlagGrDiff", 0.3}},
        };

        // One field with three sub-field list children gives three rows, in list order: A, the
        // other element, B.
        const std::vector<Row> rows = sandbox.rows();
        ASSERT_EQ(rows.size(), 3u);
        for (size_t r = 0; r < 3; ++r) {
            // The shared and per-row columns have no name in common, so the merge adds every
            // per-row entry; worked for row 0: SchlagGrDiff 0.1 is SchlagGr 2.5 minus SchlagGrVJ
            // 2.4, and row 2 gives 0.3 minus 0.0 = 0.3.
            Row expected = field;
            expected.insert(perRow[r].begin(), perRow[r].end());
            // differences compares only the columns named in the expected row (later tests pass
            // one or a few), so this size check is what makes sure no column of the table goes
            // unchecked.
            EXPECT_EQ(expected.size(), rows[r].size()) << "every column is checked";
            EXPECT_EQ(xtest::differences(rows[r], expected), "") << "row " << r;
        }
    }
}

// Each case writes one field in 2021 and checks the four size columns of every row; the row count
// is the highest T index plus one, so a lone T1 entry still gives a row 0 without a sub-field
// size.
TEST(AndiRows, SizesOfTheRowsOfOneField)
{
    struct Case {
        const char *what;
        QStringList field;
        QStringList subFields;
        // One entry per expected row; a subFieldSize of -1 means TSchlagGr must be null, as the
        // check below turns it.
        std::vector<double> size, previous, difference, subFieldSize;
    } const cases[] = {
        // No area is counted twice: a row has the size the field's own
        // entries give it, or else the size of its sub-field.
        {"declared size in row 0, the other rows their sub-field's",
         {"schlag_groesse=2.5", "schlag_groesse_vorjahr=2.4"},
         {"T0_beantragte_flaeche=2.0", "T1_beantragte_flaeche=0.3", "T2_beantragte_flaeche=0.2"},
         {2.5, 0.3, 0.2}, {2.4, 0, 0}, {0.1, 0.3, 0.2}, {2.0, 0.3, 0.2}},
        {"geometrie_groesse is every row's size",
         {"geometrie_groesse=1.8"},
         {"T0_geometrie_groesse=1.0", "T1_geometrie_groesse=0.8"},
         {1.8, 1.8}, {0, 0}, {1.8, 1.8}, {1.0, 0.8}},
        {"a sub-field's last size is its own and the row's, counted once",
         {},
         {"T0_beantragte_flaeche=1.0", "T0_geometrie_groesse=0.5", "T0_teilschlag_groesse=0.25"},
         {0.25}, {0}, {0.25}, {0.25}},
        {"no declared size: each row its sub-field's, against the previous year",
         {"schlag_groesse_vorjahr=1.0"},
         {"T0_beantragte_flaeche=0.7", "T1_beantragte_flaeche=0.3"},
         {0.7, 0.3}, {1.0, 0}, {-0.3, 0.3}, {0.7, 0.3}},
        {"a declared size of 0 is none",
         {"schlag_groesse=0"},
         {"T0_beantragte_flaeche=0.7"},
         {0.7}, {0}, {0.7}, {0.7}},
        {"the declared size of the later name wins",
         {"geometrie_groesse=1.8", "geometrie_groesse_abgabe=1.5"},
         {"T1_geometrie_groesse=0.5"},
         {1.5, 0.5}, {0, 0}, {1.5, 0.5}, {-1, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        xtest::Sandbox sandbox;
        // Worked through the fourth case: with no declared size, row 0 takes T0's 0.7 and, against
        // the previous year's 1.0, a difference of 0.7 - 1.0 = -0.3; row 1 has no previous size,
        // so its difference is its own 0.3.
        writeField(sandbox, 2021, c.field, c.subFields);
        const std::vector<Row> rows = sandbox.rows();
        ASSERT_EQ(rows.size(), c.size.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            Row expected{{"SchlagGr", c.size[r]},
                         {"SchlagGrVJ", c.previous[r]},
                         {"SchlagGrDiff", c.difference[r]},
                         {"TSchlagGr", c.subFieldSize[r] < 0 ? null : QVariant(c.subFieldSize[r])}};
            EXPECT_EQ(xtest::differences(rows[r], expected), "") << "row " << r;
        }
    }
}

// Each case writes a single entry into an otherwise empty 2021 field and checks one column.
// Worked: kultur_code=52 becomes Code "052", padded to three digits, while 1234 stays as it is;
// with no catalogue row Kult is empty, and KTyp and KGrs keep the code followed by a space, the
// form "115 Getreide" takes when its text part is empty.
TEST(AndiRows, ConvertsTheValuesOfTheExport)
{
    struct Case {
        const char *entry;
        const char *column;
        QVariant expected;
    } const cases[] = {
        {"kultur_code=52", "Code", text("052")},
        {"kultur_code=52", "Kult", text("")},
        {"kultur_code=52", "KTyp", text("052 ")},
        {"kultur_code=52", "KGrs", text("052 ")},
        {"kultur_code=1234", "Code", text("1234")},
        {"kultur_code_vorjahr=52", "CodeVJ", text("52")},
        {"greeningbefreiung=true", "Green", text("X")},
        {"greeningbefreiung=TRUE", "Green", text("")},
        {"greeningbefreiung=1", "Green", text("")},
        {"greeningbefreiung= true", "Green", text("")},
        {"gruenland_groesse=0.12345", "DGLGr", 0.1234},
        {"gruenland_groesse=1,5", "DGLGr", 1.5},
        {"gruenland_groesse=1e3", "DGLGr", 1000.0},
        {"gruenland_groesse=abc", "DGLGr", 0.0},
        {"gruenland_groesse=", "DGLGr", 0.0},
        {"gruenland_groesse=10000000000", "DGLGr", 0.0},
        {"gruenland_groesse=-0.5", "DGLGr", -0.5},
        {"schlag_bezeichnung=Wiesenstück", "SchlagName", text("Wiesenstück")},
        {"flaechentausch_regnr=276=1", "TauRegNr", text("276=1")},
        {"flik=DETN", "Flik", text("DETN")},
        {"nation=DE", "Flik", text("DE")},
        {"land=TN", "Flik", text("TN")},
        {"nr=7", "Flik", text("")},
        {"code=411", "Code", text("411")},
        {"code=411", "Kult", text("Silomais")},
        {"unbekannt=1", "LfdNr", null},
    };
    // More traced cases: Green is X only for the exact text "true"; DGLGr accepts a comma or an
    // exponent, keeps four decimals (0.12345 gives 0.1234) and gives 0 for text, an empty value or
    // 10000000000; a value containing '=' keeps everything after the first one; flik, nation and
    // land each fill Flik, code= acts as kultur_code, and an unknown name changes nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        xtest::Sandbox sandbox;
        writeField(sandbox, 2021, {QString::fromUtf8(c.entry)}, {});
        const std::vector<Row> rows = sandbox.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(xtest::differences(rows[0], {{c.column, c.expected}}), "");
    }
}

// Each case puts one field with only the listed attributes through the real XML import. In name
// order each expected value comes from the attribute that sorts last: kultur_fach_code after
// kultur_code, schlag_nr after gela_objekt_id after arkos_objekt_id, schlag_bezeichnung after
// bezeichnung. For Kult, the catalogue's name for 115 wins over kultur_bezeichnung, which sorts
// before kultur_code.
TEST(AndiRows, LaterNameWinsWhereTwoAttributesFeedOneColumn)
{
    // The XML import lists attributes by name; these are in document order
    // the other way round.
    struct Case {
        andixml::Attributes attributes;
        const char *column;
        const char *expected;
    } const cases[] = {
        {{{"kultur_fach_code", "411"}, {"kultur_code", "115"}}, "Code", "411"},
        {{{"kultur_code", "115"}, {"kultur_bezeichnung", "aus der Datei"}}, "Kult", "Winterweichweizen"},
        {{{"schlag_nr", "3"}, {"gela_objekt_id", "2"}, {"arkos_objekt_id", "1"}}, "SchlagNr", "3"},
        {{{"gela_objekt_id", "2"}, {"arkos_objekt_id", "1"}}, "SchlagNr", "2"},
        {{{"schlag_bezeichnung", "neu"}, {"bezeichnung", "alt"}}, "SchlagName", "neu"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        xtest::Sandbox sandbox;
        andixml::Field field;
        field.attributes = c.attributes;
        importXml(sandbox, andixml::toXml(andixml::standardExport(2021, {field})), 2021);
        const std::vector<Row> rows = sandbox.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(xtest::differences(rows[0], {{c.column, text(c.expected)}}), "");
    }
}

// T0's foerderart 1010 and massnahme_fach_code 2020 both end up in Foerderart, each followed by
// '#', giving "1010#2020#"; B without measures gets an empty text, not null.
TEST(AndiRows, MeasuresFeedOnlyTheMeasureColumnThroughTheirCodes)
{
    xtest::Sandbox sandbox;
    writeField(sandbox, 2021, {"gela_objekt_id=5"},
               {"T0_bezeichnung=A", "T0_foerderart=1010", "T0_massnahme_fach_code=2020", "T1_bezeichnung=B"});
    const std::vector<Row> rows = sandbox.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(xtest::differences(rows[0], {{"TSchlagName", text("A")}, {"Foerderart", text("1010#2020#")}}), "");
    EXPECT_EQ(xtest::differences(rows[1], {{"TSchlagName", text("B")}, {"Foerderart", text("")}}), "");
}

// Without sub-field entries the single row has null TSchlagName and TSchlagGr, and with no
// previous-year size SchlagGrVJ is 0, so SchlagGrDiff equals the declared 1.25.
TEST(AndiRows, FieldWithoutSubFieldsGivesOneRowWithoutSubFieldColumns)
{
    xtest::Sandbox sandbox;
    writeField(sandbox, 2017, {"schlag_nr=4", "schlag_groesse=1.25"}, {});
    const std::vector<Row> rows = sandbox.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(xtest::differences(rows[0], {{"SchlagNr", text("4")},
                                           {"TSchlagName", null},
                                           {"TSchlagGr", null},
                                           {"Foerderart", text("")},
                                           {"SchlagGr", 1.25},
                                           {"SchlagGrVJ", 0.0},
                                           {"SchlagGrDiff", 1.25}}),
              "");
}

// Two catalogue rows share code 977, with the validity ranges 2009–2019 and 2020–2030. The
// application year picks the row, and both bounds count, so 2019 and 2030 match. A year outside
// both ranges gives an empty Kult. The earlier name is stored with spaces around it and expected
// without them.
TEST(AndiRows, LooksCropsUpAmongTheRowsValidInTheApplicationYear)
{
    struct Case {
        int year;
        const char *crop;
    } const cases[] = {{2019, "Früher Name"}, {2020, "Später Name"}, {2030, "Später Name"}, {2031, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.year);
        xtest::Sandbox sandbox;
        sandbox.db();
        sandbox.exec("INSERT INTO kultur (KultCode, KultName, GVJahr, GBJahr, KTyp, KGrs) VALUES "
                     "('977', 'Später Name', '2020', '2030', 'Neu', 'GL'), "
                     "('977', ' Früher Name ', '2009', '2019', 'Alt', 'AL')");
        writeField(sandbox, c.year, {"kultur_code=977"}, {});
        const std::vector<Row> rows = sandbox.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(xtest::differences(rows[0], {{"Kult", text(c.crop)}}), "");
    }
}

// One sandbox serves all years: a writer is made per year, the ten rows of that year are checked,
// and ClearTransferTable empties t_andi before the next year, so rows() holds only the current
// year's. A crop counts as known when Kult is not empty and KGrs has six characters, as in "115
// AL".
TEST(AndiRows, ShippedCatalogueKnowsTheMainCropsInEveryYear)
{
    xtest::Sandbox sandbox;
    const char *codes[] = {"115", "131", "171", "311", "411", "424", "459", "591", "602", "603"};
    for (int year = 2009; year <= 2030; ++year) {
        QStringList missing;
        AndiRowWriter writer(sandbox.db(), year, {});
        for (const char *code : codes)
            writer.WriteAndiRows({QStringLiteral("kultur_code=") + QLatin1String(code)}, {});
        for (const Row &row : sandbox.rows())
            if (row.at("Kult").toString().isEmpty() || row.at("KGrs").toString().size() != 6)
                missing << row.at("Code").toString();
        EXPECT_TRUE(missing.isEmpty()) << year << ": " << missing.join(' ').toStdString();
        ClearTransferTable(sandbox.db());
    }
}

} // namespace
