#pragma once
// Writes XML exports of the subsidy-application software for the tests, the
// benchmark and the fuzzer's seeds: the element names of each group of
// application years (the test's own table, written down independently of
// the program's), fields with their "flik_detn" child, sub-field lists that
// may hold other elements between the sub-fields, and measures.
//
// Attributes are written in the order given, so a test can put them out of
// name order and see the import sort them. The text is indented: the
// whitespace between elements must not count as nodes.

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace andixml {

using Attributes = std::vector<std::pair<QString, QString>>;

// The names of one group of application years.
struct YearGroup {
    int firstYear;
    int lastYear;
    const char *root;
    const char *second;            // nullptr: none
    std::vector<const char *> applicant;
    const char *firstName;
    const char *lastName;
    const char *fieldList;
    const char *subFieldList;
    const char *subField;
    const char *measureList;
    const char *measure;
};

inline const std::vector<YearGroup> &yearGroups()
{
    static const std::vector<YearGroup> groups{
        {2009, 2010, "export", "antragsteller", {"anschrift", "adresse"}, "vorname", "nachname", "schlaege",
         "umweltschlaege", "umweltschlag", "foerderarten", "foerderart"},
        {2011, 2014, "import", "antragsdaten", {"akteur"}, "zweitBezeichnung", "erstBezeichnung", "schlaege",
         "umweltschlaege", "umweltschlag", "foerderarten", "foerderart"},
        {2015, 2015, "import", "antragsdaten", {"akteur"}, "zweitBezeichnung", "erstBezeichnung", "schlaege",
         "teilschlaege", "teilschlag", "massnahme_teilschlaege", "massnahme_teilschlag"},
        {2016, 2018, "import", "antragsdaten", {"akteurSla"}, "vorname", "name", "schlaege", "teilschlaege",
         "teilschlag", "massnahme_teilschlaege", "massnahme_teilschlag"},
        {2019, 2019, "ns2:hauptantrag", nullptr, {"akteurAendern"}, "vorname", "name", "schlag_liste",
         "teilschlag_liste", "teilschlag", "teilschlag_oekoregel_aukm_liste", "teilschlag_oekoregel_aukm"},
        {2020, 2022, "ns2:hauptantrag", nullptr, {"akteurAendern"}, "vorname", "name", "schlag_liste",
         "teilschlag_liste", "teilschlag", "teilschlag_foerdermassnahme_liste", "teilschlag_foerdermassnahme"},
        {2023, 2030, "ns2:hauptantrag", nullptr, {"akteurAendern"}, "vorname", "name", "schlag_liste",
         "teilschlag_liste", "teilschlag", "teilschlag_oekoregel_aukm_liste", "teilschlag_oekoregel_aukm"},
    };
    return groups;
}

inline const YearGroup &groupOf(int year)
{
    for (const YearGroup &group : yearGroups())
        if (year >= group.firstYear && year <= group.lastYear)
            return group;
    return yearGroups().front();
}

// A child of a sub-field list: a sub-field with its measures, or (without
// a value) an element of another name that only takes up a position.
struct SubField {
    Attributes attributes;
    std::vector<Attributes> measures;
};

struct Field {
    Attributes attributes;
    Attributes flikParts;                          // empty: no "flik_detn" child
    std::optional<std::vector<std::optional<SubField>>> subFields; // nullopt: no sub-field list
};

struct Export {
    int year = 2020;
    Attributes applicant;                          // empty: no applicant element
    std::optional<std::vector<Field>> fields = std::vector<Field>{}; // nullopt: no field list
    // Names to use instead of the year's (another year's export, a wrong
    // root or measure list).
    const char *rootOverride = nullptr;
    const char *measureListOverride = nullptr;
    const char *measureOverride = nullptr;
};

inline QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

inline void writeElement(QByteArray &out, int depth, const char *name, const Attributes &attributes, bool empty)
{
    out += QByteArray(depth * 2, ' ') + '<' + name;
    for (const auto &[key, value] : attributes)
        out += ' ' + key.toUtf8() + "=\"" + escaped(value) + '"';
    out += empty ? "/>\n" : ">\n";
}

inline void closeElement(QByteArray &out, int depth, const char *name)
{
    out += QByteArray(depth * 2, ' ') + "</" + name + ">\n";
}

inline QByteArray toXml(const Export &e)
{
    const YearGroup &g = groupOf(e.year);
    const char *root = e.rootOverride ? e.rootOverride : g.root;
    const char *measureList = e.measureListOverride ? e.measureListOverride : g.measureList;
    const char *measure = e.measureOverride ? e.measureOverride : g.measure;

    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Attributes rootAttributes;
    if (QByteArray(root).startsWith("ns2:"))
        rootAttributes.emplace_back(QStringLiteral("xmlns:ns2"), QStringLiteral("urn:test:antrag"));
    writeElement(out, 0, root, rootAttributes, false);
    int depth = 1;
    if (g.second)
        writeElement(out, depth++, g.second, {}, false);

    if (!e.applicant.empty()) {
        for (size_t i = 0; i + 1 < g.applicant.size(); ++i)
            writeElement(out, depth + int(i), g.applicant[i], {}, false);
        writeElement(out, depth + int(g.applicant.size()) - 1, g.applicant.back(), e.applicant, true);
        for (size_t i = g.applicant.size() - 1; i-- > 0;)
            closeElement(out, depth + int(i), g.applicant[i]);
    }

    if (e.fields) {
        writeElement(out, depth, g.fieldList, {}, e.fields->empty());
        for (const Field &field : *e.fields) {
            writeElement(out, depth + 1, "schlag", field.attributes, false);
            if (!field.flikParts.empty())
                writeElement(out, depth + 2, "flik_detn", field.flikParts, true);
            if (field.subFields) {
                writeElement(out, depth + 2, g.subFieldList, {}, false);
                for (const std::optional<SubField> &child : *field.subFields) {
                    if (!child) {
                        writeElement(out, depth + 3, "hinweis", {{QStringLiteral("text"), QStringLiteral("x")}},
                                     true);
                        continue;
                    }
                    writeElement(out, depth + 3, g.subField, child->attributes, child->measures.empty());
                    if (child->measures.empty())
                        continue;
                    writeElement(out, depth + 4, measureList, {}, false);
                    for (const Attributes &m : child->measures)
                        writeElement(out, depth + 5, measure, m, true);
                    closeElement(out, depth + 4, measureList);
                    closeElement(out, depth + 3, g.subField);
                }
                closeElement(out, depth + 2, g.subFieldList);
            }
            closeElement(out, depth + 1, "schlag");
        }
        if (!e.fields->empty())
            closeElement(out, depth, g.fieldList);
    }
    if (g.second)
        closeElement(out, 1, g.second);
    closeElement(out, 0, root);
    return out;
}

// Old attribute names up to 2018, new ones from 2019.
inline bool newStyle(int year)
{
    return year >= 2019;
}

// The field every year group's fixture holds: field number `number` with
// crop code `cropCode`, a "flik_detn" child, and a sub-field list of three
// children: sub-field "A" (2.0 ha, measures 1010 and 2020), an element of
// another name, sub-field "B" (0.3 ha). Attributes are out of name order
// wherever the order decides a column.
inline Field standardField(int year, const QString &number, const QString &cropCode, const QString &name)
{
    Field field;
    if (newStyle(year)) {
        field.attributes = {{QStringLiteral("gela_objekt_id"), number},
                            {QStringLiteral("schlag_bezeichnung"), name},
                            {QStringLiteral("bezeichnung"), QStringLiteral("Alter Name")},
                            {QStringLiteral("kultur_fach_code"), cropCode},
                            {QStringLiteral("kultur_bezeichnung"), QStringLiteral("Name aus der Datei")},
                            {QStringLiteral("geometrie_groesse_abgabe"), QStringLiteral("2.5")},
                            {QStringLiteral("schlag_groesse_vorjahr"), QStringLiteral("2.4")},
                            {QStringLiteral("oekobetrieb"), QStringLiteral("true")},
                            {QStringLiteral("kaza"), QStringLiteral("TRUE")},
                            {QStringLiteral("verwendung_anbauart_text"), QStringLiteral("Nutzung=Futter")}};
    } else {
        field.attributes = {{QStringLiteral("lfd_nr"), QStringLiteral("1")},
                            {QStringLiteral("schlag_nr"), number},
                            {QStringLiteral("schlag_bezeichnung"), name},
                            {QStringLiteral("kultur_code"), cropCode},
                            {QStringLiteral("kultur_bezeichnung"), QStringLiteral("Name aus der Datei")},
                            {QStringLiteral("schlag_groesse"), QStringLiteral("2.5")},
                            {QStringLiteral("schlag_groesse_vorjahr"), QStringLiteral("2.4")},
                            {QStringLiteral("flaeche_oekobetrieb"), QStringLiteral("true")},
                            {QStringLiteral("keine_aktivierung_za_jn"), QStringLiteral("1")},
                            {QStringLiteral("verwendung_anbauart_text"), QStringLiteral("Nutzung=Futter")},
                            {QStringLiteral("flik"), QStringLiteral("ALT")}};
    }
    field.flikParts = {{QStringLiteral("nation"), QStringLiteral("DE")},
                       {QStringLiteral("land"), QStringLiteral("TN")},
                       {QStringLiteral("li_hb"), QStringLiteral("HB")},
                       {QStringLiteral("jahr"), QStringLiteral("09")},
                       {QStringLiteral("gemarkung"), QStringLiteral("1234")},
                       {QStringLiteral("lfdnr"), QStringLiteral("0001")}};

    const QString measureKey = newStyle(year) || year >= 2015 ? QStringLiteral("massnahme_fach_code")
                                                               : QStringLiteral("foerderart");
    SubField a;
    SubField b;
    if (newStyle(year)) {
        a.attributes = {{QStringLiteral("object_id_teilschlag"), QStringLiteral("7")},
                        {QStringLiteral("bezeichnung"), QStringLiteral("A")},
                        {QStringLiteral("geometrie_groesse"), QStringLiteral("2.0")},
                        {QStringLiteral("anteil_oeffentliche_hand"), QStringLiteral("0.12345")}};
        b.attributes = {{QStringLiteral("object_id_teilschlag"), QStringLiteral("8")},
                        {QStringLiteral("bezeichnung"), QStringLiteral("B")},
                        {QStringLiteral("geometrie_groesse"), QStringLiteral("0.3")},
                        {QStringLiteral("moorboden_jn"), QStringLiteral("true")}};
    } else {
        a.attributes = {{QStringLiteral("teilschlag_bezeichnung"), QStringLiteral("A")},
                        {QStringLiteral("bezeichnung"), QStringLiteral("Teil eins")},
                        {QStringLiteral("beantragte_flaeche"), QStringLiteral("2.0")},
                        {QStringLiteral("anteil_oeffentliche_hand"), QStringLiteral("0.12345")}};
        b.attributes = {{QStringLiteral("teilschlag_bezeichnung"), QStringLiteral("B")},
                        {QStringLiteral("beantragte_flaeche"), QStringLiteral("0.3")},
                        {QStringLiteral("moorboden_jn"), QStringLiteral("true")}};
        if (year >= 2016) {
            a.attributes.emplace_back(QStringLiteral("object_id_teilschlag"), QStringLiteral("7"));
            b.attributes.emplace_back(QStringLiteral("object_id_teilschlag"), QStringLiteral("8"));
        }
    }
    a.measures = {{{measureKey, QStringLiteral("1010")}}, {{measureKey, QStringLiteral("2020")}}};
    field.subFields = std::vector<std::optional<SubField>>{a, std::nullopt, b};
    return field;
}

// An export of `year` with the applicant Erika Muster and the given fields.
inline Export standardExport(int year, std::vector<Field> fields)
{
    Export e;
    e.year = year;
    const YearGroup &g = groupOf(year);
    e.applicant = {{QString::fromLatin1(g.lastName), QStringLiteral("Muster")},
                   {QString::fromLatin1(g.firstName), QStringLiteral(" Erika ")}};
    e.fields = std::move(fields);
    return e;
}

} // namespace andixml
