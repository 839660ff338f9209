// The rows of t_andi: one per sub-field of a field of the export, each with
// the field's data, the sub-field's data, the sizes and their difference to
// the previous year, the crop texts from the transfer database's catalogue,
// and afterwards the areas measured from the export's shapefiles.
//
// What must stay true:
//  - the rules of a table are tried in their order and the first that holds
//    applies; the entries come sorted by attribute name, so where two
//    attributes feed one column the later name wins (see AndiXml.cpp);
//  - sizes are four-decimal fixed point (ten-thousandths): a value of the
//    export is read with ParseFloatRounded to 4 decimals, an invalid one or
//    one above 9999999999 is 0;
//  - no area is counted twice: SchlagGr of a row is the size the field's
//    own entries give that row when it is above 0, else the size of the
//    row's sub-field (TSchlagGr); a field of 2.5 ha with sub-fields of 2.0,
//    0.3 and 0.2 ha gives 2.5, 0.3 and 0.2. The field's size feeds the new
//    field record and so every per-hectare figure of the crop plan;
//  - a row's areas from the shapefiles go into the row before it is saved;
//    inside a transaction of the connection (the import runs in one) the
//    rows wait and are written together by flush(), so a failed import
//    leaves nothing of itself; without one every row is saved at once;
//  - no text of the file reaches an SQL text: the crop catalogue of the year
//    is read once (its SQL carries only the year) and searched in memory.

#include "exchange/core/AndiExchange.h"

#include <optional>

#include "core/data/DBFunc.h"
#include "core/services/DllFunc.h"
#include "core/services/Numbers.h"
#include "core/services/Texts.h"

#include <QHash>

#include <array>
#include <limits>

namespace {

// The columns the writer sets, in the table's order.
enum Column {
    LfdNr, Flik, SchlagNr, SchlagName, Code, Kult, KTyp, KGrs, CodeVJ, KultVJ, GeoAbw, LE, DGLArt, DGLGr,
    DGLFehler, FlikFehler, H2OFehler, KeineZA, Oeko, Tausch, TauRegNr, TauSchlNr, Green, Verwend, TSchlagName,
    TSchlagGr, Oevf, OevfBez, ZusOevf, AngrSchlOevf, OeffHand, Stiftung, SchutzNr, Moor, Foerderart, SchlagGr,
    SchlagGrVJ, SchlagGrDiff, SchlagGrGrafik, TSchlagGrGrafik, ColumnCount
};

constexpr std::array<const char *, ColumnCount> kColumnNames{
    "LfdNr", "Flik", "SchlagNr", "SchlagName", "Code", "Kult", "KTyp", "KGrs", "CodeVJ", "KultVJ", "GeoAbw", "LE",
    "DGLArt", "DGLGr", "DGLFehler", "FlikFehler", "H2OFehler", "KeineZA", "Oeko", "Tausch", "TauRegNr",
    "TauSchlNr", "Green", "Verwend", "TSchlagName", "TSchlagGr", "Oevf", "OevfBez", "ZusOevf", "AngrSchlOevf",
    "OeffHand", "Stiftung", "SchutzNr", "Moor", "Foerderart", "SchlagGr", "SchlagGrVJ", "SchlagGrDiff",
    "SchlagGrGrafik", "TSchlagGrGrafik"};

// The six parts of the field-block identifier, in the order they are joined.
constexpr std::array<const char *, 6> kFlikParts{"nation", "land", "li_hb", "jahr", "gemarkung", "lfdnr"};

struct Crop {
    QString name;
    QString type;
    QString group;
};

// "name=value" split at the first "=": a value may hold "=" itself.
struct Entry {
    QString name;
    QString value;
};

Entry splitEntry(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('='));
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + 1)};
}

// j of a sub-field entry "T<j>_name=value"; -1 when the entry is not so.
int subFieldIndex(const QString &entry)
{
    const qsizetype underscore = entry.indexOf(QLatin1Char('_'));
    if (!entry.startsWith(QLatin1Char('T')) || underscore < 2)
        return -1;
    bool ok = false;
    const int j = entry.mid(1, underscore - 1).toInt(&ok);
    return ok && j >= 0 ? j : -1;
}

// A value of the export as ten-thousandths: 4 decimals, "." or "," as the
// decimal mark, 0 when it is no number or above the input limit.
qint64 numberOf(const QString &value)
{
    return Amount::fromDouble(ParseFloatRounded(value, 4)).value_or(Amount()).count();
}

// Differences of sizes saturate instead of overflowing: sizes up to the
// input limit cannot reach it, but a difference must never be undefined.
qint64 saturatingSub(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return difference;
}

QString flagOf(const QString &value)
{
    return value == QLatin1String("true") ? QStringLiteral("X") : QString();
}

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names)
        if (name == QLatin1String(candidate))
            return true;
    return false;
}

} // namespace

struct AndiRowWriter::Private {
    Database &db;
    int year;
    QString geometryFolder;
    // The two geometry tables, opened on first use and kept for the whole
    // import: a look-up per row must not read the tables again.
    std::optional<std::unique_ptr<GeometryTable>> fieldTable;
    std::optional<std::unique_ptr<GeometryTable>> subFieldTable;
    GeometryTable *table(std::optional<std::unique_ptr<GeometryTable>> &slot, const char *name)
    {
        if (!slot) {
            const QString path = FindEntryIgnoringCase(geometryFolder, QString::fromLatin1(name));
            slot = path.isEmpty() ? nullptr : std::make_unique<GeometryTable>(path);
        }
        return slot->get();
    }
    Dataset rows{nullptr, QStringLiteral("uqAndi")};
    DataSource source{nullptr, QStringLiteral("udsAndi")};
    std::array<Field *, ColumnCount> fields{};
    QHash<QString, Crop> crops;
    int written = 0;

    // State of one field (one call of WriteAndiRows).
    std::array<QString, 6> flikParts;
    qint64 fieldKey = 0;

    // State of one row.
    qint64 size = 0;         // S: the size the field's own entries give the row
    qint64 subFieldSize = 0; // the row's TSchlagGr, 0 when it has none
    qint64 previousSize = 0; // V
    qint64 subFieldKey = 0;  // K
    QString measures;        // M

    Private(Database &database, int applicationYear, const QString &geometry)
        : db(database), year(applicationYear), geometryFolder(geometry)
    {
        readCrops();
        SetupQuery(rows, source, db, {.table = QStringLiteral("t_andi")});
        for (int c = 0; c < ColumnCount; ++c)
            fields[size_t(c)] = &rows.fieldByName(QLatin1String(kColumnNames[size_t(c)]));
    }

    // The catalogue rows valid in the year, ordered by code and first year:
    // the first row of a code is the one a lookup takes.
    void readCrops()
    {
        const QString sql = GetSql(QStringLiteral("KULT"), QString::number(year));
        if (sql.isEmpty())
            throw ExchangeError(QStringLiteral("Die Tabellendefinitionen fehlen: Der Kulturenkatalog der "
                                               "Übergabedatenbank kann nicht gelesen werden."));
        Dataset catalogue(nullptr, QStringLiteral("uqKult"));
        DataSource catalogueSource(nullptr, QStringLiteral("udsKult"));
        SetupQuery(catalogue, catalogueSource, db, {.table = QStringLiteral("kultur")});
        RunSql(catalogue, sql, true);
        const Field &code = catalogue.fieldByName(QStringLiteral("KultCode"));
        const Field &name = catalogue.fieldByName(QStringLiteral("KultName"));
        const Field &type = catalogue.fieldByName(QStringLiteral("KTyp"));
        const Field &group = catalogue.fieldByName(QStringLiteral("KGrs"));
        for (catalogue.first(); !catalogue.eof(); catalogue.next()) {
            if (code.isNull())
                continue;
            const QString key = code.asString();
            if (!crops.contains(key))
                crops.insert(key, {TrimBlanks(name.asString()), TrimBlanks(type.asString()),
                                   TrimBlanks(group.asString())});
        }
    }

    void set(Column column, const QString &text) { fields[size_t(column)]->setAsString(text); }
    void setFixed(Column column, qint64 tenThousandths) { fields[size_t(column)]->setAsFixed4(tenThousandths); }

    void applyFieldEntry(const Entry &entry, int row)
    {
        const QString &name = entry.name;
        const QString &value = entry.value;
        if (name == QLatin1String("lfd_nr")) {
            set(LfdNr, value);
        } else if (OccursIn(name, QStringLiteral("nation,land,li_hb,jahr,gemarkung,lfdnr"), false)) {
            // "Inside" over-matches on purpose of the rule (a name "land"
            // or "nr" rewrites Flik too): only an exact part name sets a part.
            for (size_t p = 0; p < kFlikParts.size(); ++p)
                if (name == QLatin1String(kFlikParts[p]))
                    flikParts[p] = value;
            set(Flik, flikParts[0] + flikParts[1] + flikParts[2] + flikParts[3] + flikParts[4] + flikParts[5]);
        } else if (name == QLatin1String("flik")) {
            set(Flik, value);
        } else if (name == QLatin1String("kultur_code_vorjahr")) {
            set(CodeVJ, value);
        } else if (name == QLatin1String("kultur_bezeichnung_vorjahr")) {
            set(KultVJ, value);
        } else if (name == QLatin1String("schlag_groesse_vorjahr")) {
            previousSize = row == 0 ? numberOf(value) : 0;
        } else if (name == QLatin1String("geometrieabweichung_vorjahr")) {
            set(GeoAbw, flagOf(value));
        } else if (isOneOf(name, {"schlag_nr", "arkos_objekt_id", "gela_objekt_id"})) {
            set(SchlagNr, value);
            fieldKey = StrToInt64Checked(value);
        } else if (isOneOf(name, {"schlag_bezeichnung", "bezeichnung"})) {
            set(SchlagName, value);
        } else if (OccursIn(name, QStringLiteral("kultur_code,kultur_fach_code"), false)) {
            const QString code = PadString(value, QLatin1Char('0'), 3, true);
            const Crop crop = crops.value(code);
            set(Code, code);
            set(Kult, crop.name);
            set(KTyp, code + QLatin1Char(' ') + crop.type);
            set(KGrs, code + QLatin1Char(' ') + crop.group);
        } else if (name == QLatin1String("kultur_bezeichnung")) {
            set(Kult, value);
        } else if (isOneOf(name, {"schlag_groesse", "geometrie_groesse_abgabe"})) {
            size = row == 0 ? numberOf(value) : 0;
        } else if (name == QLatin1String("geometrie_groesse")) {
            size = numberOf(value);
        } else if (isOneOf(name, {"leTeilschlaege_jn", "le"})) {
            set(LE, flagOf(value));
        } else if (name == QLatin1String("gruenland_art")) {
            set(DGLArt, value);
        } else if (name == QLatin1String("gruenland_groesse")) {
            setFixed(DGLGr, numberOf(value));
        } else if (isOneOf(name, {"gruenlandstatus_fehlerhaft_jn", "gruenland_fehler"})) {
            set(DGLFehler, flagOf(value));
        } else if (isOneOf(name, {"flikfehler_jn", "feldblock_fehler"})) {
            set(FlikFehler, flagOf(value));
        } else if (isOneOf(name, {"wasserwinderosion_fehlerhaft_jn", "erosions_fehler"})) {
            set(H2OFehler, flagOf(value));
        } else if (isOneOf(name, {"keine_aktivierung_za_jn", "kaza"})) {
            set(KeineZA, flagOf(value));
        } else if (isOneOf(name, {"flaeche_oekobetrieb", "oekobetrieb"})) {
            set(Oeko, flagOf(value));
        } else if (name == QLatin1String("flaechentausch")) {
            set(Tausch, flagOf(value));
        } else if (isOneOf(name, {"flaechentausch_regnr", "flaechentausch_reg_nr"})) {
            set(TauRegNr, value);
        } else if (isOneOf(name, {"flaechentausch_schlagnr", "flaechentausch_schlag_nr"})) {
            set(TauSchlNr, value);
        } else if (name == QLatin1String("greeningbefreiung")) {
            set(Green, flagOf(value));
        } else if (name == QLatin1String("verwendung_anbauart_text")) {
            set(Verwend, value);
        }
    }

    // Entries of the sub-field of this row and of its measures.
    void applySubFieldEntry(const Entry &entry)
    {
        const QString &name = entry.name;
        const QString &value = entry.value;
        if (isOneOf(name, {"object_id_teilschlag", "arkos_objekt_id", "gela_objekt_id"})) {
            subFieldKey = StrToInt64Checked(value);
        } else if (isOneOf(name, {"teilschlag_bezeichnung", "bezeichnung"})) {
            set(TSchlagName, value);
        } else if (isOneOf(name, {"beantragte_flaeche", "teilschlag_groesse", "geometrie_groesse"})) {
            // Several size entries of one sub-field name the same area: the
            // last is its size, never their sum.
            subFieldSize = numberOf(value);
            setFixed(TSchlagGr, subFieldSize);
        } else if (isOneOf(name, {"oeko_vorrangflaeche_fach_code", "oevf_typ_fach_code"})) {
            set(Oevf, value);
        } else if (name == QLatin1String("oeko_vorrangflaeche_bezeichnung")) {
            set(OevfBez, value);
        } else if (isOneOf(name, {"oeko_vorrangflaeche_zusatz", "oevf_zusatz"})) {
            set(ZusOevf, value);
        } else if (isOneOf(name, {"oeko_vorrangfl_angr_schlag", "oevf_angr_schlag_nr"})) {
            set(AngrSchlOevf, value);
        } else if (name == QLatin1String("anteil_oeffentliche_hand")) {
            setFixed(OeffHand, numberOf(value));
        } else if (isOneOf(name, {"anteil_stiftungen", "anteil_stiftung"})) {
            setFixed(Stiftung, numberOf(value));
        } else if (isOneOf(name, {"schutzgebiets_nr", "schutzgebiet"})) {
            set(SchutzNr, value);
        } else if (name == QLatin1String("moorboden_jn")) {
            set(Moor, flagOf(value));
        } else if (isOneOf(name, {"foerderart", "massnahme_fach_code"})) {
            measures += value + QLatin1Char('#');
        }
    }

    void save()
    {
        rows.post();
        // Inside the run's transaction the rows are written together at its
        // end (flush); on their own each row is stored at once.
        if (!db.inTransaction())
            ApplyInTransaction(rows);
    }

    // The areas of the row being written. The field area only from 2016 to
    // 2018 and only in the row that stands for the field, as in the
    // transfer into the crop plan: the row named "A", or the only row of
    // its field when that row has no sub-field name (a field without
    // sub-fields); the sub-field area from 2016 on. A file, record or shape
    // that cannot be read leaves its column empty.
    void addAreas(bool onlyRowOfItsField)
    {
        if (geometryFolder.isEmpty() || year < 2016)
            return;
        const QString subFieldName = TrimBlanks(fields[TSchlagName]->asString());
        const bool fieldRow =
            subFieldName == QLatin1String("A") || (onlyRowOfItsField && subFieldName.isEmpty());
        // A shapefile is read through its dBase table's path: the area
        // reader takes the ".shp" and ".shx" of the same base name.
        if (year <= 2018 && fieldRow) {
            GeometryTable *shapes = table(fieldTable, "gfn_schlaege.dbf");
            if (const int record = shapes ? shapes->findRecord(3, fieldKey) : -1; record != -1) {
                if (const auto area = shapes->area(record)) {
                    const qint64 hectares = SquareMetresToHectareFixed(*area);
                    setFixed(SchlagGrGrafik, hectares);
                    setFixed(SchlagGrDiff, saturatingSub(hectares, fields[SchlagGrVJ]->asFixed4()));
                }
            }
        }
        GeometryTable *shapes = table(subFieldTable, "teilschlaege.dbf");
        const int keyColumn = year <= 2018 ? 1 : 0;
        if (const int record = shapes ? shapes->findRecord(keyColumn, subFieldKey) : -1; record != -1) {
            if (const auto area = shapes->area(record))
                setFixed(TSchlagGrGrafik, SquareMetresToHectareFixed(*area));
        }
    }

    void writeField(const QStringList &fieldAttrs, const QStringList &subFieldAttrs)
    {
        // Entries split once; the sub-field entries keep their j.
        std::vector<Entry> fieldEntries;
        fieldEntries.reserve(size_t(fieldAttrs.size()));
        for (const QString &text : fieldAttrs)
            fieldEntries.push_back(splitEntry(text));
        std::vector<std::pair<int, Entry>> subFieldEntries;
        subFieldEntries.reserve(size_t(subFieldAttrs.size()));
        for (const QString &text : subFieldAttrs) {
            const int j = subFieldIndex(text);
            const qsizetype underscore = text.indexOf(QLatin1Char('_'));
            subFieldEntries.emplace_back(j, splitEntry(text.mid(underscore + 1)));
        }

        // The sub-fields come in document order, so the last one has the
        // highest position; rows are made for the positions in between too.
        const int rowCount = subFieldEntries.empty() ? 1 : std::max(subFieldEntries.back().first, 0) + 1;

        flikParts = {};
        fieldKey = 0;
        for (int row = 0; row < rowCount; ++row) {
            size = 0;
            subFieldSize = 0;
            previousSize = 0;
            rows.append();
            for (const Entry &entry : fieldEntries)
                applyFieldEntry(entry, row);
            subFieldKey = 0;
            measures.clear();
            for (const auto &[j, entry] : subFieldEntries)
                if (j == row)
                    applySubFieldEntry(entry);
            // The field's own size where it gives one, else the sub-field's:
            // the sub-field's area is part of the field's, not added to it.
            const qint64 rowSize = size > 0 ? size : subFieldSize;
            setFixed(SchlagGr, rowSize);
            setFixed(SchlagGrDiff, saturatingSub(rowSize, previousSize));
            setFixed(SchlagGrVJ, previousSize);
            set(Foerderart, measures);
            // The areas go into the row before it is written: the same
            // values as writing the row and then its areas, with one write
            // per row instead of three.
            addAreas(rowCount == 1);
            save();
            ++written;
        }
    }
};

void AndiRowWriter::flush()
{
    if (d->rows.updatesPending())
        ApplyInTransaction(d->rows);
}

AndiRowWriter::AndiRowWriter(Database &transferDb, int year, const QString &geometryFolder)
    : d(std::make_unique<Private>(transferDb, year, geometryFolder))
{
}

AndiRowWriter::~AndiRowWriter() = default;

void AndiRowWriter::WriteAndiRows(const QStringList &fieldAttrs, const QStringList &subFieldAttrs)
{
    d->writeField(fieldAttrs, subFieldAttrs);
}

int AndiRowWriter::rows() const
{
    return d->written;
}

QString AndiGeometryFolder(int year, const QString &submitFolder, const QString &unpackFolder)
{
    // Exports made on Windows may spell the folders in other cases.
    if (year < 2016)
        return {};
    if (year <= 2018)
        return submitFolder.isEmpty() ? QString() : FindEntryIgnoringCase(submitFolder, QStringLiteral("antragsabgabe"));
    return unpackFolder.isEmpty() ? QString() : FindEntryIgnoringCase(unpackFolder, QStringLiteral("geometrien"));
}
