// The XML export of the subsidy-application software, read by application
// year. The export renamed its elements over the years; the names below are
// compared exactly, case and the "ns2:" prefix included (the reader knows no
// namespaces, so the prefix is part of the name).
//
// What the row writer relies on, and must stay true here:
//  - the attributes of one element reach it sorted by name in byte order
//    (upper case before lower case), never in document order: where two
//    attributes feed one column, the later name wins;
//  - j, the position of a sub-field, counts every child node of the
//    sub-field list (elements of other names and text included), while
//    whitespace between elements and comments are no nodes at all, so the
//    layout of the file never shifts j.

#include "exchange/core/AndiExchange.h"

#include "core/services/Messages.h"
#include "core/services/Texts.h"

#include <QFile>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// The element and attribute names of one group of application years.
struct YearNames {
    const char *root;
    const char *second;                      // nullptr: the lists hang at the root
    std::initializer_list<const char *> applicant; // path below root/second
    const char *firstName;
    const char *lastName;
    const char *fieldList;                   // child of root/second
    const char *subFieldList;                // child of a field
    const char *subField;
    const char *measureList;                 // child of a sub-field
    const char *measure;
};

constexpr const char *kField = "schlag";
constexpr const char *kFlikParts = "flik_detn";

const YearNames &namesFor(int year)
{
    static const YearNames y2009{"export",    "antragsteller", {"anschrift", "adresse"},
                                 "vorname",   "nachname",      "schlaege",
                                 "umweltschlaege", "umweltschlag", "foerderarten", "foerderart"};
    static const YearNames y2011{"import",    "antragsdaten",  {"akteur"},
                                 "zweitBezeichnung", "erstBezeichnung", "schlaege",
                                 "umweltschlaege", "umweltschlag", "foerderarten", "foerderart"};
    static const YearNames y2015{"import",    "antragsdaten",  {"akteur"},
                                 "zweitBezeichnung", "erstBezeichnung", "schlaege",
                                 "teilschlaege", "teilschlag", "massnahme_teilschlaege", "massnahme_teilschlag"};
    static const YearNames y2016{"import",    "antragsdaten",  {"akteurSla"},
                                 "vorname",   "name",          "schlaege",
                                 "teilschlaege", "teilschlag", "massnahme_teilschlaege", "massnahme_teilschlag"};
    static const YearNames y2019{"ns2:hauptantrag", nullptr,   {"akteurAendern"},
                                 "vorname",   "name",          "schlag_liste",
                                 "teilschlag_liste", "teilschlag", "teilschlag_oekoregel_aukm_liste",
                                 "teilschlag_oekoregel_aukm"};
    static const YearNames y2020{"ns2:hauptantrag", nullptr,   {"akteurAendern"},
                                 "vorname",   "name",          "schlag_liste",
                                 "teilschlag_liste", "teilschlag", "teilschlag_foerdermassnahme_liste",
                                 "teilschlag_foerdermassnahme"};
    // 2023 went back to the measure names of 2019.
    static const YearNames &y2023 = y2019;

    if (year <= 2010)
        return y2009;
    if (year <= 2014)
        return y2011;
    if (year == 2015)
        return y2015;
    if (year <= 2018)
        return y2016;
    if (year == 2019)
        return y2019;
    if (year <= 2022)
        return y2020;
    return y2023;
}

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// "name=value" per attribute of the element, by name in byte order, each
// with `prefix` in front.
void appendAttributes(QStringList &list, const pugi::xml_node &element, const QString &prefix = {})
{
    std::vector<pugi::xml_attribute> attributes;
    for (const pugi::xml_attribute &attribute : element.attributes())
        attributes.push_back(attribute);
    // Stable: an element cannot repeat a name in well-formed XML, but the
    // order must not depend on the sort's whims if the reader ever lets one
    // through.
    std::stable_sort(attributes.begin(), attributes.end(), [](const auto &a, const auto &b) {
        return std::strcmp(a.name(), b.name()) < 0;
    });
    for (const pugi::xml_attribute &attribute : attributes)
        list.append(prefix + utf8(attribute.name()) + QLatin1Char('=') + utf8(attribute.value()));
}

// The applicant's name as the window shows it: a name typed already stays
// (trimmed); otherwise first and last name of the export, so that a missing
// part leaves no blank behind.
void takeApplicantName(const pugi::xml_node &applicant, const YearNames &names, QString &applicantName)
{
    QString first;
    QString last;
    for (const pugi::xml_attribute &attribute : applicant.attributes()) {
        if (std::strcmp(attribute.name(), names.firstName) == 0)
            first = TrimBlanks(utf8(attribute.value()));
        else if (std::strcmp(attribute.name(), names.lastName) == 0)
            last = TrimBlanks(utf8(attribute.value()));
    }
    if (IsEmptyText(applicantName))
        applicantName = TrimBlanks(first + QLatin1Char(' ') + last);
    else
        applicantName = TrimBlanks(applicantName);
}

AndiFieldAttrs fieldAttrs(const pugi::xml_node &field, const YearNames &names)
{
    AndiFieldAttrs result;
    appendAttributes(result.fieldAttrs, field);
    appendAttributes(result.fieldAttrs, field.child(kFlikParts));

    const pugi::xml_node subFields = field.child(names.subFieldList);
    int j = 0;
    for (pugi::xml_node node = subFields.first_child(); node; node = node.next_sibling(), ++j) {
        if (node.type() != pugi::node_element || std::strcmp(node.name(), names.subField) != 0
            || !node.first_attribute())
            continue;
        const QString prefix = QLatin1Char('T') + QString::number(j) + QLatin1Char('_');
        appendAttributes(result.subFieldAttrs, node, prefix);
        for (const pugi::xml_node &measure : node.child(names.measureList).children(names.measure))
            appendAttributes(result.subFieldAttrs, measure, prefix);
    }
    return result;
}

} // namespace

AndiXmlResult ImportAndiXmlData(QByteArrayView xml, int year, QString &applicantName, const AndiFieldSink &sink)
{
    const YearNames &names = namesFor(year);

    pugi::xml_document document;
    // The default parse keeps text and CDATA as nodes and drops whitespace
    // between elements, comments, processing instructions and the doctype.
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), size_t(xml.size()));
    if (!parsed)
        throw ExchangeError(QStringLiteral("Die Antragsdatei ist keine gültige XML-Datei (%1 an Stelle %2).")
                                .arg(utf8(parsed.description()))
                                .arg(parsed.offset));

    const pugi::xml_node root = document.child(names.root);
    if (!root) {
        ShowMessageNumber(Msg::ExportWithoutRoot, MessageKind::Info);
        return AndiXmlResult::NoRoot;
    }
    const pugi::xml_node top = names.second ? root.child(names.second) : root;

    // A missing applicant (or a step of its path) gives no name parts: a
    // blank name stays blank, a typed one is trimmed.
    pugi::xml_node applicant = top;
    for (const char *step : names.applicant)
        applicant = applicant.child(step);
    takeApplicantName(applicant, names, applicantName);

    const pugi::xml_node fields = top.child(names.fieldList);
    if (!fields.first_child())
        return AndiXmlResult::NoFields;
    for (const pugi::xml_node &field : fields.children(kField))
        sink(fieldAttrs(field, names));
    return AndiXmlResult::Imported;
}

AndiXmlResult ImportAndiXml(const QString &xmlPath, int year, QString &applicantName, const AndiFieldSink &sink)
{
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("Die Antragsdatei \u201E%1\u201C kann nicht gelesen werden: %2")
                                .arg(xmlPath, file.errorString()));
    const QByteArray xml = file.readAll();
    return ImportAndiXmlData(xml, year, applicantName, sink);
}
