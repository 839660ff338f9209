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

#include <QDir>
#include <QFile>

#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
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

// Limits far above any real export and far below harm. An export of the
// largest farms has some thousand fields of a few sub-fields each and is a
// few megabytes; a few kilobytes of hostile XML could otherwise make
// millions of rows.
//  - 64 MiB of XML: ten times the export of a farm of 2,000 fields;
//  - 256 MiB for the reader's tree: about four times the largest file's own
//    size, what a tree of the largest real file needs several times over;
//  - 10,000 fields: five times the largest farm's;
//  - a sub-field at position 999 at most, so 1,000 rows per field: a field
//    has a handful of sub-fields, and every position up to the last makes a
//    row, so another element among them must not leave a gap of millions;
//  - 50,000 rows (ten times a farm of 2,000 fields of a few sub-fields)
//    and 64 MiB of row text (every row repeats its field's texts) in all:
//    the import then holds about 100 MB at worst, and the lists written
//    from the rows some hundred megabytes.
constexpr qint64 kMaxXmlBytes = qint64(64) << 20;
constexpr size_t kMaxTreeBytes = size_t(256) << 20;
constexpr qsizetype kMaxFields = 10000;
constexpr int kMaxSubFieldPosition = 999;
constexpr qint64 kMaxRows = 50000;
constexpr qint64 kMaxRowTextBytes = qint64(64) << 20;

// The reader's memory, counted while an export is read: past the budget an
// allocation fails, and the reader reports running out of memory instead of
// the process taking it all. Outside a read (the pdf step reads workbook
// parts with the same reader) nothing is counted.
struct TreeBudget {
    bool armed = false;
    size_t used = 0;
};
thread_local TreeBudget treeBudget;

// Each block carries its size in front, for the release.
constexpr size_t kHeader = alignof(std::max_align_t);

void *allocateCounted(size_t size)
{
    if (treeBudget.armed && (size > kMaxTreeBytes || treeBudget.used > kMaxTreeBytes - size))
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    if (treeBudget.armed)
        treeBudget.used += size;
    return block + kHeader;
}

void releaseCounted(void *pointer)
{
    if (!pointer)
        return;
    unsigned char *block = static_cast<unsigned char *>(pointer) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    if (treeBudget.armed)
        treeBudget.used -= std::min(size, treeBudget.used);
    std::free(block);
}

// Installed before anything runs: a block the reader took with other
// functions must never come back to these.
const bool countedFunctionsInstalled = [] {
    pugi::set_memory_management_functions(allocateCounted, releaseCounted);
    return true;
}();

// Counting for the lifetime of the object; the tree must be released before
// it ends (blocks freed later are not subtracted, which is harmless).
class CountedRead {
public:
    CountedRead() { treeBudget = {true, 0}; }
    ~CountedRead() { treeBudget = {}; }
    CountedRead(const CountedRead &) = delete;
    CountedRead &operator=(const CountedRead &) = delete;
};

[[noreturn]] void refuseTooLarge(const QString &what)
{
    throw ExchangeError(QStringLiteral("Die Antragsdatei wird nicht übernommen: %1. So groß ist keine Antragsdatei "
                                       "der Antragssoftware; bitte die richtige Datei wählen. Die Übergabetabelle "
                                       "bleibt, wie sie war.")
                            .arg(what));
}

// What the reader says of a file that is no XML, in the user's words.
QString parseErrorText(const pugi::xml_parse_result &parsed)
{
    QString reason;
    switch (parsed.status) {
    case pugi::status_out_of_memory:
        refuseTooLarge(QStringLiteral("Sie braucht zum Lesen mehr als %1 MB Arbeitsspeicher").arg(kMaxTreeBytes >> 20));
    case pugi::status_bad_start_element:
    case pugi::status_bad_end_element:
    case pugi::status_unrecognized_tag:
        reason = QStringLiteral("Ein Element ist fehlerhaft geschrieben");
        break;
    case pugi::status_end_element_mismatch:
        reason = QStringLiteral("Ein Element wird nicht oder mit einem anderen Namen geschlossen");
        break;
    case pugi::status_bad_attribute:
        reason = QStringLiteral("Ein Attribut ist fehlerhaft geschrieben");
        break;
    case pugi::status_bad_pcdata:
    case pugi::status_bad_cdata:
    case pugi::status_bad_comment:
    case pugi::status_bad_pi:
    case pugi::status_bad_doctype:
        reason = QStringLiteral("Ein Text, Kommentar oder eine Anweisung ist fehlerhaft geschrieben");
        break;
    case pugi::status_no_document_element:
        reason = QStringLiteral("Sie enthält kein Element");
        break;
    default:
        reason = QStringLiteral("Sie kann nicht gelesen werden");
        break;
    }
    return QStringLiteral("Die Antragsdatei ist keine gültige XML-Datei: %1 (an Stelle %2). Sie ist wohl beschädigt "
                          "oder unvollständig; bitte sie noch einmal aus der Antragssoftware exportieren. (%3)")
        .arg(reason)
        .arg(parsed.offset)
        .arg(QString::fromUtf8(parsed.description()));
}

// Bytes of the "name=value" texts of an element's attributes.
qint64 attributeBytes(const pugi::xml_node &element)
{
    qint64 bytes = 0;
    for (const pugi::xml_attribute &attribute : element.attributes())
        bytes += qint64(std::strlen(attribute.name()) + std::strlen(attribute.value())) + 8;
    return bytes;
}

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
        // Checked for all fields before the first is handed on (checkSizes).
        Q_ASSERT(j <= kMaxSubFieldPosition);
        const QString prefix = QLatin1Char('T') + QString::number(j) + QLatin1Char('_');
        appendAttributes(result.subFieldAttrs, node, prefix);
        for (const pugi::xml_node &measure : node.child(names.measureList).children(names.measure))
            appendAttributes(result.subFieldAttrs, measure, prefix);
    }
    return result;
}

// Refuses an export beyond the limits before any field is handed on: the
// number of fields, the rows they make, and the text those rows repeat.
void checkSizes(const pugi::xml_node &fields, const YearNames &names)
{
    qsizetype fieldCount = 0;
    qint64 rows = 0;
    qint64 rowText = 0;
    for (const pugi::xml_node &field : fields.children(kField)) {
        if (++fieldCount > kMaxFields)
            refuseTooLarge(QStringLiteral("Sie hat mehr als %1 Schläge").arg(kMaxFields));
        const qint64 fieldText = attributeBytes(field) + attributeBytes(field.child(kFlikParts));
        int j = 0;
        int lastRow = 0;
        qint64 subFieldText = 0;
        for (pugi::xml_node node = field.child(names.subFieldList).first_child(); node;
             node = node.next_sibling(), ++j) {
            if (node.type() != pugi::node_element || std::strcmp(node.name(), names.subField) != 0
                || !node.first_attribute())
                continue;
            if (j > kMaxSubFieldPosition)
                refuseTooLarge(QStringLiteral("Ein Teilschlag des Schlags Nr. %1 steht an Stelle %2 seiner Liste, "
                                              "erlaubt sind %3 Stellen")
                                   .arg(fieldCount)
                                   .arg(j + 1)
                                   .arg(kMaxSubFieldPosition + 1));
            lastRow = j;
            subFieldText += attributeBytes(node);
            for (const pugi::xml_node &measure : node.child(names.measureList).children(names.measure))
                subFieldText += attributeBytes(measure);
        }
        rows += lastRow + 1;
        rowText += fieldText * (lastRow + 1) + subFieldText;
        if (rows > kMaxRows)
            refuseTooLarge(QStringLiteral("Ihre Schläge ergäben mehr als %1 Zeilen").arg(kMaxRows));
        if (rowText > kMaxRowTextBytes)
            refuseTooLarge(QStringLiteral("Ihre Schläge ergäben mehr als %1 MB Text").arg(kMaxRowTextBytes >> 20));
    }
}

} // namespace

namespace {

// The fields of a parsed export handed to `sink`.
AndiXmlResult importDocument(const pugi::xml_document &document, const pugi::xml_parse_result &parsed, int year,
                             QString &applicantName, const AndiFieldSink &sink)
{
    const YearNames &names = namesFor(year);
    if (!parsed)
        throw ExchangeError(parseErrorText(parsed));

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
    checkSizes(fields, names);
    for (const pugi::xml_node &field : fields.children(kField))
        sink(fieldAttrs(field, names));
    return AndiXmlResult::Imported;
}

} // namespace

AndiXmlResult ImportAndiXmlData(QByteArrayView xml, int year, QString &applicantName, const AndiFieldSink &sink)
{
    if (xml.size() > kMaxXmlBytes)
        refuseTooLarge(QStringLiteral("Sie ist größer als %1 MB").arg(kMaxXmlBytes >> 20));
    const CountedRead counted;
    pugi::xml_document document;
    // The default parse keeps text and CDATA as nodes and drops whitespace
    // between elements, comments, processing instructions and the doctype.
    // The reader parses a copy of the text, taken from its counted memory.
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), size_t(xml.size()));
    return importDocument(document, parsed, year, applicantName, sink);
}

AndiXmlResult ImportAndiXml(const QString &xmlPath, int year, QString &applicantName, const AndiFieldSink &sink)
{
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("Die Antragsdatei \u201E%1\u201C kann nicht gelesen werden. Bitte prüfen, "
                                           "ob sie noch da ist und gelesen werden darf. (%2)")
                                .arg(QDir::toNativeSeparators(xmlPath), file.errorString()));
    // Looked at before reading: a file of gigabytes is never loaded.
    if (file.size() > kMaxXmlBytes)
        refuseTooLarge(QStringLiteral("Sie ist größer als %1 MB").arg(kMaxXmlBytes >> 20));
    // One copy of the file in memory, and that one counted: it is read
    // straight into a block of the reader's budget, which the reader parses
    // in place and frees with its tree. (Read into a buffer of its own and
    // handed over, the file would be held twice, the first copy outside the
    // budget: 64 MiB more at the largest file.)
    const CountedRead counted;
    pugi::xml_document document;
    const size_t size = size_t(file.size());
    void *buffer = pugi::get_memory_allocation_function()(std::max<size_t>(size, 1));
    if (!buffer)
        refuseTooLarge(QStringLiteral("Sie braucht zum Lesen mehr als %1 MB Arbeitsspeicher").arg(kMaxTreeBytes >> 20));
    if (file.read(static_cast<char *>(buffer), qint64(size)) != qint64(size)) {
        pugi::get_memory_deallocation_function()(buffer);
        throw ExchangeError(QStringLiteral("Die Antragsdatei \u201E%1\u201C kann nicht gelesen werden. Bitte prüfen, "
                                           "ob sie noch da ist und gelesen werden darf. (%2)")
                                .arg(QDir::toNativeSeparators(xmlPath), file.errorString()));
    }
    file.close();
    const pugi::xml_parse_result parsed = document.load_buffer_inplace_own(buffer, size);
    return importDocument(document, parsed, year, applicantName, sink);
}
