// The XML import by application year: which attributes reach the row writer,
// in which order, with which sub-field position; the applicant's name; and
// how a wrong or empty export ends.

#include "exchange/core/AndiExchange.h"

#include "andi_xml_fixture.h"
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

using namespace andixml;

// Holds what one import leaves: its result, each field the sink received in call order, and the
// applicant's name as the import left it.
struct Imported {
    AndiXmlResult result;
    std::vector<AndiFieldAttrs> fields;
    QString name;
};

Imported import(const QByteArray &xml, int year, const QString &name = {})
{
    // result starts as NoFields and is replaced by the import's return value. name starts as the
    // typed name and is handed over by reference, so the import can fill or trim it.
    Imported out{AndiXmlResult::NoFields, {}, name};
    // The sink appends each field as it arrives, so fields keeps the order in which the import
    // hands them on.
    out.result = ImportAndiXmlData(xml, year, out.name,
                                   [&out](const AndiFieldAttrs &field) { out.fields.push_back(field); });
    return out;
}

QByteArray oneFieldExport(int year, Field field)
{
    // A standard export of the year that holds only this one field.
    return toXml(standardExport(year, {std::move(field)}));
}

TEST(AndiXml, ListsAttributesByNameInByteOrderWithTheFlikPartsAfterTheField)
{
    Field field;
    field.attributes = {{"schlag_nr", "12"}, {"schlag_bezeichnung", "Am Weg"}, {"kultur_code", "52"},
                        {"Zahl", "a=b=c"}};
    field.flikParts = {{"nation", "DE"}, {"gemarkung", "1234"}};
    const Imported got = import(oneFieldExport(2017, field), 2017);

    ASSERT_EQ(got.fields.size(), 1u);
    // Names sort by bytes, so upper-case Zahl comes before every lower-case name. The value keeps
    // its own equals signs after the first one. The FLIK parts follow all the field attributes and
    // are sorted among themselves.
    EXPECT_EQ(got.fields[0].fieldAttrs,
              QStringList({"Zahl=a=b=c", "kultur_code=52", "schlag_bezeichnung=Am Weg", "schlag_nr=12",
                           "gemarkung=1234", "nation=DE"}));
    EXPECT_TRUE(got.fields[0].subFieldAttrs.isEmpty());
}

TEST(AndiXml, CountsSubFieldPositionsOverEveryChildNodeOfTheList)
{
    // Position 0 another element, 1 a sub-field without attributes (it and
    // its measures give nothing), 2 a sub-field; the indentation between
    // them is no node.
    SubField bare;
    bare.measures = {{{"massnahme_fach_code", "9999"}}};
    SubField second;
    second.attributes = {{"bezeichnung", "B"}, {"geometrie_groesse", "0.3"}};
    second.measures = {{{"massnahme_fach_code", "1010"}}, {{"massnahme_fach_code", "2020"}}};
    Field field;
    field.attributes = {{"gela_objekt_id", "1"}};
    // Positions 0, 1 and 2; nullopt is the other element at position 0.
    field.subFields = std::vector<std::optional<SubField>>{std::nullopt, bare, second};

    const Imported got = import(oneFieldExport(2021, field), 2021);

    ASSERT_EQ(got.fields.size(), 1u);
    // Only the sub-field at position 2 gives entries, each prefixed T2_. Its attributes come
    // first, then each measure in order, with the repeated code kept twice. The measure under the
    // bare sub-field at position 1 is dropped along with it.
    EXPECT_EQ(got.fields[0].subFieldAttrs,
              QStringList({"T2_bezeichnung=B", "T2_geometrie_groesse=0.3", "T2_massnahme_fach_code=1010",
                           "T2_massnahme_fach_code=2020"}));
}

TEST(AndiXml, TextInsideTheSubFieldListTakesAPositionToo)
{
    const QByteArray xml = "<import><antragsdaten><schlaege><schlag schlag_nr=\"1\"><teilschlaege>Notiz"
                           "<teilschlag teilschlag_bezeichnung=\"A\"/></teilschlaege></schlag></schlaege>"
                           "</antragsdaten></import>";
    const Imported got = import(xml, 2016);
    ASSERT_EQ(got.fields.size(), 1u);
    // The text Notiz before the sub-field takes position 0, so the sub-field's entries carry T1_.
    EXPECT_EQ(got.fields[0].subFieldAttrs, QStringList({"T1_teilschlag_bezeichnung=A"}));
}

// Each case renames the measure list and its entries; read says whether that year takes them. In
// these cases 2014 reads foerderarten, 2015 massnahme_teilschlaege, 2019 and 2023 the
// oekoregel_aukm list, and 2021 the foerdermassnahme list. The list of another year is not read.
TEST(AndiXml, ReadsTheMeasuresFromTheListOfTheYear)
{
    struct Case {
        int year;
        const char *measureList;
        const char *measure;
        bool read;
    } const cases[] = {
        {2019, "teilschlag_oekoregel_aukm_liste", "teilschlag_oekoregel_aukm", true},
        {2019, "teilschlag_foerdermassnahme_liste", "teilschlag_foerdermassnahme", false},
        {2021, "teilschlag_foerdermassnahme_liste", "teilschlag_foerdermassnahme", true},
        {2021, "teilschlag_oekoregel_aukm_liste", "teilschlag_oekoregel_aukm", false},
        {2023, "teilschlag_oekoregel_aukm_liste", "teilschlag_oekoregel_aukm", true},
        {2014, "foerderarten", "foerderart", true},
        {2015, "massnahme_teilschlaege", "massnahme_teilschlag", true},
        {2015, "foerderarten", "foerderart", false},
    };
    for (const Case &c : cases) {
        SubField sub;
        sub.attributes = {{"bezeichnung", "A"}};
        sub.measures = {{{"massnahme_fach_code", "1010"}}};
        Field field;
        field.attributes = {{"schlag_nr", "1"}};
        field.subFields = std::vector<std::optional<SubField>>{sub};
        Export e = standardExport(c.year, {field});
        e.measureListOverride = c.measureList;
        e.measureOverride = c.measure;

        const Imported got = import(toXml(e), c.year);
        ASSERT_EQ(got.fields.size(), 1u) << c.year;
        // The lone sub-field sits at position 0, hence the T0_ prefix.
        EXPECT_EQ(got.fields[0].subFieldAttrs.contains("T0_massnahme_fach_code=1010"), c.read)
            << c.year << " " << c.measureList;
    }
}

// The name is built from the applicant's parts: surname after the trimmed first name,
// zweitBezeichnung before erstBezeichnung, or a single part alone. A typed name that is not blank
// is kept, only trimmed, even when the export names someone. A blank one, such as two spaces, is
// replaced. With no applicant data, an empty name stays empty.
TEST(AndiXml, TakesTheApplicantsNameOnlyIntoABlankName)
{
    struct Case {
        int year;
        Attributes applicant;
        const char *typed;
        const char *expected;
    } const cases[] = {
        {2010, {{"nachname", "Muster"}, {"vorname", " Erika "}}, "", "Erika Muster"},
        {2012, {{"erstBezeichnung", "Agrar GmbH"}, {"zweitBezeichnung", "Hof"}}, "  ", "Hof Agrar GmbH"},
        {2017, {{"name", "Muster"}}, "", "Muster"},
        {2022, {{"vorname", "Erika"}}, "", "Erika"},
        {2022, {{"vorname", "Erika"}, {"name", "Muster"}}, " Max Mustermann ", "Max Mustermann"},
        {2024, {}, " Max ", "Max"},
        {2024, {}, "", ""},
    };
    for (const Case &c : cases) {
        Export e = standardExport(c.year, {});
        e.applicant = c.applicant;
        const Imported got = import(toXml(e), c.year, QString::fromUtf8(c.typed));
        EXPECT_EQ(got.name, QString::fromUtf8(c.expected)) << c.year << " '" << c.typed << "'";
    }
}

TEST(AndiXml, ExportOfAnotherYearGroupShowsMessage40AndHandsOnNothing)
{
    xtest::Sandbox sandbox; // message texts that name their number
    MessageRecorder messages;
    const QByteArray xml2020 = oneFieldExport(2020, standardField(2020, "12", "115", "Am Weg"));

    // A 2020 export read for 2018 finds no root of its year. The result is NoRoot with no field,
    // and the typed name stays exactly as given, blanks included. Message 40 is shown once, as
    // information.
    const Imported got = import(xml2020, 2018, " Max ");

    EXPECT_EQ(got.result, AndiXmlResult::NoRoot);
    EXPECT_TRUE(got.fields.empty());
    EXPECT_EQ(got.name, " Max ");
    EXPECT_EQ(messages.numbers(), QList<int>{40});
    EXPECT_EQ(messages.at(0).kind, MessageKind::Info);
}

TEST(AndiXml, MissingOrEmptyFieldListEndsWithoutMessage)
{
    xtest::Sandbox sandbox;
    MessageRecorder messages;
    Export noList = standardExport(2021, {});
    // One export has no field list element at all; the other has a list that is empty.
    noList.fields = std::nullopt;
    const Export emptyList = standardExport(2021, {});

    for (const Export &e : {noList, emptyList}) {
        const Imported got = import(toXml(e), e.year);
        EXPECT_EQ(got.result, AndiXmlResult::NoFields);
        EXPECT_EQ(got.name, "Erika Muster") << "the name is taken before the fields";
    }
    // Neither case shows any message.
    EXPECT_TRUE(messages.isEmpty());
}

TEST(AndiXml, UnreadableOrMalformedFileIsAnError)
{
    QString name;
    const AndiFieldSink ignore = [](const AndiFieldAttrs &) {};
    // Cut-off XML throws ExchangeError instead of returning a result, and so does a path that
    // cannot be opened.
    EXPECT_THROW(ImportAndiXmlData("<import><antragsdaten>", 2016, name, ignore), ExchangeError);
    EXPECT_THROW(ImportAndiXml(QStringLiteral("/nonexistent/276031234567890.xml"), 2020, name, ignore),
                 ExchangeError);
}

// A 2020 export with `fields` fields; each gets `filler` other elements in
// its sub-field list before one sub-field, and the attribute text `extra`.
QByteArray hostileExport(int fields, int filler, const QByteArray &extra = {})
{
    // The sub-field follows filler <x/> elements, so it sits at position filler and the field has
    // filler + 1 positions in all. extra fills one attribute whose text each row repeats.
    QByteArray field = "<schlag gela_objekt_id=\"1\" bezeichnung=\"" + extra + "\"><teilschlag_liste>";
    for (int i = 0; i < filler; ++i)
        field += "<x/>";
    field += "<teilschlag bezeichnung=\"A\"/></teilschlag_liste></schlag>";
    QByteArray xml = "<ns2:hauptantrag xmlns:ns2=\"urn:x\"><schlag_liste>";
    // Reserved once for all fields, since up to 10001 copies are appended.
    xml.reserve(xml.size() + field.size() * fields + 64);
    for (int i = 0; i < fields; ++i)
        xml += field;
    return xml + "</schlag_liste></ns2:hauptantrag>";
}

TEST(AndiXml, RefusesAnExportBeyondTheLimitsBeforeHandingOnAnyField)
{
    struct Case {
        const char *what;
        QByteArray xml;
        const char *says;
    };
    // Worked limits: 1 field with 1000 fillers has 1001 positions. 51 fields × 1000 positions =
    // 51,000 rows, above 50,000. 1000 rows × 70,000 characters = 70 million characters. The last
    // input has 15 × 2^20 elements of four bytes, about 60 MiB, which is under the file size
    // limit, so only the reader's memory budget stops it.
    const Case cases[] = {
        // Other elements before the sub-field: every position makes a row.
        {"a sub-field at position 1001", hostileExport(1, 1000), "an Stelle 1001"},
        {"10,001 fields", hostileExport(10001, 0), "mehr als 10000 Schläge"},
        {"51,000 rows", hostileExport(51, 999), "mehr als 50000 Zeilen"},
        // Each of the 1,000 rows repeats the field's 70,000 characters.
        {"70 MB of row text", hostileExport(1, 999, QByteArray(70000, 'a')), "MB Text"},
        // A tree of millions of elements needs far more than the file's size.
        {"a tree beyond the reader's budget", "<a>" + QByteArray("<b/>").repeated(15 << 20) + "</a>",
         "Arbeitsspeicher"},
    };
    for (const Case &c : cases) {
        QString name;
        int handedOn = 0;
        try {
            ImportAndiXmlData(c.xml, 2020, name, [&handedOn](const AndiFieldAttrs &) { ++handedOn; });
            ADD_FAILURE() << c.what << ": imported";
        } catch (const ExchangeError &error) {
            const QString text = QString::fromStdString(error.what());
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.what << ": " << error.what();
            // Every refusal also says that the existing data stays as it was.
            EXPECT_TRUE(text.contains("bleibt, wie sie war")) << c.what << ": " << error.what();
        }
        // Nothing reaches the sink, so every check finishes before the first field is handed on.
        EXPECT_EQ(handedOn, 0) << c.what;
    }

    // Within the limits the same shapes are read: 1,000 rows of one field.
    QString name;
    int handedOn = 0;
    // 999 fillers give 1000 positions, which is accepted where 1001 is not, and the one field is
    // handed on.
    ImportAndiXmlData(hostileExport(1, 999), 2020, name, [&handedOn](const AndiFieldAttrs &) { ++handedOn; });
    EXPECT_EQ(handedOn, 1);
}

TEST(AndiXml, AFileLargerThanAnyExportIsNotRead)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("276031234567890.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<ns2:hauptantrag xmlns:ns2=\"urn:x\"><schlag_liste><schlag bezeichnung=\"A\"/>");
    // Blanks to 65 MiB, without writing them: the file has a hole.
    ASSERT_TRUE(file.resize(qint64(65) << 20));
    file.close();

    QString name;
    try {
        ImportAndiXml(path, 2020, name, [](const AndiFieldAttrs &) {});
        ADD_FAILURE() << "read";
    } catch (const ExchangeError &error) {
        EXPECT_TRUE(QString::fromStdString(error.what()).contains("größer als 64 MB")) << error.what();
    }
}

TEST(AndiXml, SaysInGermanWhatIsWrongWithTheFileAndWhatToDo)
{
    QString name;
    try {
        ImportAndiXmlData("<import><antragsdaten></schlaege></import>", 2016, name, [](const AndiFieldAttrs &) {});
        ADD_FAILURE() << "read";
    } catch (const ExchangeError &error) {
        // The first 22 bytes are the two opening tags, so the mismatch is reported at 24, at the
        // closing tag. The parser's own English reason comes last, in parentheses.
        EXPECT_EQ(QString::fromStdString(error.what()),
                  "Die Antragsdatei ist keine gültige XML-Datei: Ein Element wird nicht oder mit einem anderen Namen "
                  "geschlossen (an Stelle 24). Sie ist wohl beschädigt oder unvollständig; bitte sie noch einmal aus "
                  "der Antragssoftware exportieren. (Start-end tags mismatch)");
    }
}

TEST(AndiXml, ReadsAnExportDeclaredInLatin1)
{
    const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                      "<ns2:hauptantrag xmlns:ns2=\"urn:x\"><schlag_liste>"
                                      "<schlag bezeichnung=\"Wiesenst")
                           + char(0xFC) + "ck\"/></schlag_liste></ns2:hauptantrag>";
    const Imported got = import(xml, 2020);
    ASSERT_EQ(got.fields.size(), 1u);
    // char(0xFC) is ü in ISO-8859-1. The declared encoding must be honoured for the attribute to
    // read Wiesenstück.
    EXPECT_EQ(got.fields[0].fieldAttrs, QStringList({QString::fromUtf8("bezeichnung=Wiesenstück")}));
}

} // namespace
