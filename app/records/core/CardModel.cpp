#include "records/core/CardModel.h"

#include "core/data/DBFunc.h"
#include "core/data/DataSource.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/services/DllFunc.h"
#include "core/services/Numbers.h"
#include "core/services/Utf8.h"

#include <QHash>
#include <QSet>

#include <stdexcept>

namespace {

// The lookup lists of the pages' combos.
struct LookupList {
    const char *dataset;
    const char *source;
    const char *table;
    const char *keyField;
    const char *sortField;
    const char *sqlKey;
};

constexpr LookupList kLookups[] = {
    {"uqAnw", "udsAnw", "anwender", "idAnw", "AnwName", "ANW"},
    {"uqTech", "udsTech", "technik", "idTechnik", "TechnikTyp", "TECH"},
    {"uqDg", "udsDg", "duenger", "idDuenger", "DungName", "DUNG"},
    {"uqPsm", "udsPsm", "psm", "idPsm", "Produkt", "PSM"},
    {"uqMassn", "udsMassn", "massnahme", "idMassn", "MassnArt", "MASSN"},
    {"uqKult", "udsKult", "kultur", "idKultur", "KultCode", "KULT"},
};

QVariant keyValue(qint64 key) { return QVariant::fromValue<qint64>(key); }

// Per unit of amount: what a stored entry holds divided by its amount (0
// for an entry without an amount).
double perUnit(const Dataset &record, const char *value, double amount)
{
    return amount > 0 ? record.fieldByName(S(value)).asFloat() / amount : 0.0;
}

// A total as the card shows it (a 2-decimal text) into its field, converted
// as the number inputs convert what they show.
void setTotal(Dataset &field, const char *name, const QString &text)
{
    field.fieldByName(S(name)).setAsFixed4(Amount::fromText(text, 2).count());
}

void setFertiliserTotals(Dataset &field, const FertiliserTotals &totals)
{
    setTotal(field, "NGes", totals.nGes);
    setTotal(field, "P2O5Ges", totals.p2o5Ges);
    setTotal(field, "K2OGes", totals.k2oGes);
    setTotal(field, "MgOGes", totals.mgoGes);
    setTotal(field, "SGes", totals.sGes);
    setTotal(field, "CaOGes", totals.caoGes);
    setTotal(field, "KostDgGes", totals.kostDgGes);
    setTotal(field, "InclNmin", totals.inclNmin);
}

// The lists of the other kinds pause while the field list moves from field
// to field for a write (none of them is shown meanwhile) and catch up
// afterwards, with the field the list stands on then.
class OtherListsPaused {
public:
    OtherListsPaused(const std::array<Dataset *, kFieldRecordKindCount> &lists, const Dataset *own)
    {
        for (Dataset *list : lists)
            if (list != own)
                m_paused.append(list);
        for (Dataset *list : std::as_const(m_paused))
            list->setFollowsMaster(false);
    }
    ~OtherListsPaused()
    {
        for (Dataset *list : std::as_const(m_paused)) {
            try {
                list->setFollowsMaster(true);
            } catch (...) {
                // A list that cannot read its rows now reads them at the
                // next move of the field list.
            }
        }
    }
    OtherListsPaused(const OtherListsPaused &) = delete;
    OtherListsPaused &operator=(const OtherListsPaused &) = delete;

private:
    QList<Dataset *> m_paused;
};

// One calculator for the length of a write: a replaced definitions library
// takes effect with the next one.
class CalculatorScope {
public:
    CalculatorScope(std::unique_ptr<FieldTotalsCalculator> &slot, Database &connection)
        : m_slot(slot)
        , m_owner(!slot)
    {
        if (m_owner)
            m_slot = std::make_unique<FieldTotalsCalculator>(connection);
    }
    ~CalculatorScope()
    {
        if (m_owner)
            m_slot.reset();
    }
    CalculatorScope(const CalculatorScope &) = delete;
    CalculatorScope &operator=(const CalculatorScope &) = delete;

private:
    std::unique_ptr<FieldTotalsCalculator> &m_slot;
    bool m_owner;
};

} // namespace

CardModel::CardModel(QObject *owner, const CardModelSetup &setup)
    : QObject(owner)
    , m_connection(setup.connection)
    , m_farms(setup.farms)
    , m_farmKey(setup.farmKey)
    , m_year(setup.year)
{
    setObjectName(S("CardModel"));
    if (!m_connection || !setup.farmSource || !m_farms)
        throw DatabaseError(S("Es ist keine Datenbank geöffnet."));
    openLists(setup);
}

CardModel::~CardModel() = default;

void CardModel::openLists(const CardModelSetup &setup)
{
    Database &db = *m_connection;
    m_fields = NewQuery(this, S("uqSchlag"));
    m_fieldSource = NewDataSource(this, S("udsSchlag"));
    m_fieldSource->setDataset(m_fields);
    for (const FieldRecordKind &kind : FieldRecordKinds()) {
        const size_t at = IndexOf(kind.panel);
        m_records[at] = NewQuery(this, S(kind.dataset));
        m_recordSources[at] = NewDataSource(this, S(kind.source));
        m_recordSources[at]->setDataset(m_records[at]);
    }
    for (const LookupList &lookup : kLookups)
        NewDataSource(this, S(lookup.source))->setDataset(NewQuery(this, S(lookup.dataset)));

    SetupQuery(*m_fields, *m_fieldSource, db,
               {.table = S("schlag"),
                .keyFields = S("idSchlag"),
                .sortOrder = S("SchlagNr"),
                .masterSource = setup.farmSource,
                .masterFields = S("idBetrieb"),
                .detailFields = S("idBetrieb")});
    RunSql(*m_fields, GetSql(S("SCHLAG"), QString::number(m_farmKey), m_year, S("000")), true);

    for (const FieldRecordKind &kind : FieldRecordKinds()) {
        const size_t at = IndexOf(kind.panel);
        SetupQuery(*m_records[at], *m_recordSources[at], db,
                   {.table = S(kind.table),
                    .keyFields = S(kind.keyField),
                    .sortOrder = S(kind.sortField),
                    .masterSource = m_fieldSource,
                    .masterFields = S("idSchlag"),
                    .detailFields = S("idSchlag"),
                    .detailReadsByKey = true});
        // Each list reads the current field's rows by its key, bound to the
        // "?": the card opens as fast on twenty years as on one.
        RunSql(*m_records[at], GetSql(S(kind.sqlKey), S("?")), true);
        // A record deleted from its list goes with its field's totals, in one
        // transaction: a failure keeps both, and the list shows it again.
        const FieldTotalsKind totals = kind.totals;
        m_records[at]->setAfterDelete([this, totals](Dataset &records) { deleteWithTotals(totals, records); });
    }

    for (const LookupList &lookup : kLookups) {
        Dataset &list = this->lookup(S(lookup.dataset));
        auto *source = findChild<DataSource *>(S(lookup.source), Qt::FindDirectChildrenOnly);
        SetupQuery(list, *source, db,
                   {.table = S(lookup.table), .keyFields = S(lookup.keyField), .sortOrder = S(lookup.sortField)});
        // The crops offered are those valid in the card's crop year.
        const QString sql = QLatin1String(lookup.sqlKey) == QLatin1String("KULT")
                                ? GetSql(S("KULT"), m_year, QString(), QString())
                                : GetSql(S(lookup.sqlKey));
        RunSql(list, sql, true);
    }
}

Dataset &CardModel::lookup(const QString &name) const
{
    auto *dataset = findChild<Dataset *>(name, Qt::FindDirectChildrenOnly);
    if (!dataset)
        throw std::logic_error(QStringLiteral("Der Schlagkartei fehlt die Liste %1.").arg(name).toStdString());
    return *dataset;
}

// ------------------------------------------------------------ where it stands

qint64 CardModel::currentFieldKey() const
{
    // On the last field after a move to the end too (end of data there
    // still has that field as its current record).
    return m_fields->isActive() && m_fields->currentRow() >= 0 ? m_fields->fieldByName(S("idSchlag")).asInteger()
                                                               : 0;
}

bool CardModel::locateFarm() const
{
    return m_farms->isActive() && m_farms->locate(S("idBetrieb"), keyValue(m_farmKey));
}

bool CardModel::showField(qint64 fieldKey)
{
    if (fieldKey == 0 || !locateFarm() || !m_fields->isActive())
        return false;
    if (currentFieldKey() == fieldKey)
        return true;
    return m_fields->locate(S("idSchlag"), keyValue(fieldKey));
}

void CardModel::catchUp()
{
    for (Dataset *list : m_records)
        list->catchUpWithMaster();
}

qint64 CardModel::fieldSize(qint64 fieldKey) const
{
    if (fieldKey != 0 && currentFieldKey() == fieldKey)
        return m_fields->fieldByName(S("SchlagHa")).asFixed4();
    const int column = m_fields->fieldIndex(S("idSchlag"));
    for (int row = 0; row < m_fields->recordCount(); ++row)
        if (m_fields->valueAt(row, column).toLongLong() == fieldKey)
            return Amount::fromDouble(m_fields->valueAt(row, m_fields->fieldIndex(S("SchlagHa"))).toDouble())
                .value_or(Amount())
                .count();
    return 0;
}

void CardModel::requireField(qint64 fieldKey)
{
    if (!showField(fieldKey))
        throw DatabaseError(QStringLiteral("Der Schlag %1 ist nicht mehr in der Liste; es wurde nichts gespeichert.")
                                .arg(fieldKey));
}

// ----------------------------------------------------------- entry records

Dataset &CardModel::entryOf(Dataset *&entry, const QString &name, const QString &table, const QString &keyField)
{
    if (entry)
        return *entry;
    // Made when first needed; one that could not be opened (another
    // program's lock) is made again next time.
    std::unique_ptr<Dataset> made(NewQuery(nullptr, S("uq") + name));
    std::unique_ptr<DataSource> source(NewDataSource(nullptr, S("uds") + name));
    SetupQuery(*made, *source, *m_connection, {.table = table, .keyFields = keyField});
    source->setParent(made.get());
    made->setParent(this);
    entry = made.release();
    return *entry;
}

Dataset &CardModel::fieldEntry()
{
    return entryOf(m_fieldEntry, S("SchlagEingabe"), S("schlag"), S("idSchlag"));
}

Dataset &CardModel::recordEntry(CardPanel panel)
{
    const FieldRecordKind &kind = RecordKindOf(panel);
    return entryOf(m_recordEntries[IndexOf(panel)], S(kind.key) + S("Eingabe"), S(kind.table), S(kind.keyField));
}

// ------------------------------------------------------------------ writes

void CardModel::dropPending(Dataset &list)
{
    if (!list.isActive())
        return;
    if (list.state() == DatasetState::Edit || list.state() == DatasetState::Insert)
        list.cancel();
    if (list.updatesPending())
        list.cancelUpdates();
}

void CardModel::dropAllPending()
{
    dropPending(*m_fields);
    for (Dataset *list : m_records)
        dropPending(*list);
}

template <class Write>
void CardModel::inTransaction(Write &&write)
{
    Database &db = *m_connection;
    if (db.inTransaction()) {
        // Part of a write that has its transaction already.
        write();
        return;
    }
    db.startTransaction();
    try {
        write();
        db.commit();
    } catch (...) {
        db.rollback();
        dropAllPending();
        throw;
    }
}

void CardModel::rereadFields(const FieldsWritten &outcome)
{
    QVariantList keys;
    for (const qint64 field : outcome.done + outcome.gone)
        keys.append(keyValue(field));
    if (keys.isEmpty())
        return;
    try {
        m_fields->refreshRows(keys);
    } catch (...) {
        // What was written is stored and told; a list that cannot be read
        // now (another program took the database meanwhile) is read again
        // with the next move.
    }
}

void CardModel::saveHead(qint64 fieldKey, const RecordValues &values)
{
    requireField(fieldKey);
    inTransaction([&] {
        m_fields->edit();
        values.applyTo(*m_fields);
        m_fields->applyUpdates();
    });
}

FieldsWritten CardModel::saveSowing(const QList<qint64> &fieldKeys, const RecordValues &values)
{
    FieldsInput input;
    input.begin(fieldKeys);
    return saveSowing(input, values);
}

FieldsWritten CardModel::saveSowing(FieldsInput &input, const RecordValues &values)
{
    // The field list's move from field to field must not make the record
    // lists read each field's rows.
    FieldsWritten outcome;
    {
        const OtherListsPaused paused(m_records, nullptr);
        outcome = input.write(
            *m_connection,
            [&](qint64 field) {
                requireField(field);
                m_fields->edit();
                values.applyTo(*m_fields);
                m_fields->applyUpdates();
            },
            [this] { dropAllPending(); });
    }
    // A field that is gone leaves the list.
    if (!outcome.gone.isEmpty())
        rereadFields({.gone = outcome.gone});
    return outcome;
}

void CardModel::saveRecord(CardPanel panel, qint64 fieldKey, qint64 recordKey, const RecordValues &values)
{
    const FieldRecordKind &kind = RecordKindOf(panel);
    requireField(fieldKey);
    Dataset &records = *m_records[IndexOf(panel)];
    if (recordKey == 0 || !records.locate(S(kind.keyField), keyValue(recordKey)))
        throw DatabaseError::recordGone(S(kind.table));
    const CalculatorScope scope(m_calculator, *m_connection);
    inTransaction([&] {
        records.edit();
        values.applyTo(records);
        records.applyUpdates();
        writeTotals(kind.totals, fieldKey);
    });
    if (kind.totals != FieldTotalsKind::None)
        Q_EMIT totalsStored();
}

FieldsWritten CardModel::appendRecord(CardPanel panel, const QList<qint64> &fieldKeys, const RecordValues &values)
{
    FieldsInput input;
    input.begin(fieldKeys);
    return appendRecord(panel, input, values);
}

FieldsWritten CardModel::appendRecord(CardPanel panel, FieldsInput &input, const RecordValues &values)
{
    const QList<qint64> fieldKeys = input.fields();
    const FieldRecordKind &kind = RecordKindOf(panel);
    const size_t at = IndexOf(panel);
    // The copies go through lists of their own, which nothing shows and no
    // field list moves: the card's lists are read again once, afterwards.
    Dataset &writer = entryOf(m_recordWriters[at], S(kind.key) + S("Neu"), S(kind.table), S(kind.keyField));
    Dataset &fieldWriter = fieldTotalsWriter();
    const CalculatorScope scope(m_calculator, *m_connection);
    const DefinitionsLibraryHold definitions;
    // With several fields each copy covers its own field's whole area.
    const bool fullArea = fieldKeys.size() > 1 && kind.fullAreaField;
    const int keyColumn = m_fields->fieldIndex(S("idSchlag"));
    const int sizeColumn = m_fields->fieldIndex(S("SchlagHa"));
    // The rows of the fields to write; a year may list thousands, so the
    // search ends once every field asked for is found.
    QHash<qint64, int> listed;
    const QSet<qint64> wanted(fieldKeys.begin(), fieldKeys.end());
    listed.reserve(wanted.size());
    for (int row = 0; row < m_fields->recordCount() && listed.size() < wanted.size(); ++row) {
        const qint64 key = m_fields->valueAt(row, keyColumn).toLongLong();
        if (wanted.contains(key))
            listed.insert(key, row);
    }

    m_copies.clear();
    QHash<qint64, qint64> copies;
    Database &db = *m_connection;
    const FieldsWritten outcome = input.write(
        db,
        [&](qint64 field) {
            const int row = listed.value(field, -1);
            if (row < 0)
                throw DatabaseError(
                    QStringLiteral("Der Schlag %1 ist nicht mehr in der Liste; es wurde nichts gespeichert.").arg(field));
            // A field that another program deleted gets no record.
            openFieldRecord(fieldWriter, field);
            writer.append();
            values.applyTo(writer);
            writer.fieldByName(S("idSchlag")).setAsInteger(field);
            if (fullArea)
                writer.fieldByName(S(kind.fullAreaField))
                    .setAsFixed4(Amount::fromDouble(m_fields->valueAt(row, sizeColumn).toDouble())
                                     .value_or(Amount())
                                     .count());
            writer.applyUpdates();
            // The key the database gave the copy (the totals only update).
            copies.insert(field, db.lastInsertRowId());
            if (kind.totals != FieldTotalsKind::None) {
                applyTotals(kind.totals, field, fieldWriter);
                fieldWriter.applyUpdates();
            }
        },
        [&] {
            dropPending(writer);
            dropPending(fieldWriter);
        });
    // Only the copies whose transaction committed.
    for (const qint64 field : outcome.done)
        m_copies.append({field, copies.value(field)});
    // The writers keep nothing; the card's lists show what the database
    // holds now: the fields written with their new totals (only their rows
    // are read: a year may list thousands), the copy of the field the list
    // stands on.
    reopenEmpty(m_recordWriters[at]);
    rereadFields(outcome);
    if (!outcome.done.isEmpty()) {
        try {
            m_records[at]->refresh();
        } catch (...) {
            // Read again with the next move, as above.
        }
        if (kind.totals != FieldTotalsKind::None)
            Q_EMIT totalsStored();
    }
    return outcome;
}

Dataset &CardModel::fieldTotalsWriter()
{
    return entryOf(m_fieldWriter, S("SchlagSummen"), S("schlag"), S("idSchlag"));
}

void CardModel::openFieldRecord(Dataset &fieldWriter, qint64 fieldKey)
{
    // Only the columns applyTotals sets: the field record has nearly sixty,
    // read once per field of a save into many fields. A total added there
    // and missing here fails by name, it is not dropped.
    static const QString sql = S("SELECT idSchlag, NminGes, NGes, P2O5Ges, K2OGes, MgOGes, SGes, CaOGes, KostDgGes, "
                                 "InclNmin, HerbGes, InsekGes, FungGes, SonstGes, KostPsmGes, KostPsmFlG, GesErtr, "
                                 "SumErnte, SumNeben FROM schlag WHERE idSchlag = ?");
    fieldWriter.setParams({QVariant::fromValue(fieldKey)});
    if (fieldWriter.sql() != sql || !fieldWriter.isActive()) {
        fieldWriter.close();
        fieldWriter.setSql(sql);
        fieldWriter.open();
    } else {
        fieldWriter.refresh();
    }
    if (fieldWriter.recordCount() != 1)
        throw DatabaseError::recordGone(S("schlag"));
}

void CardModel::reopenEmpty(Dataset *&list)
{
    try {
        dropPending(*list);
        list->close();
        list->open();
    } catch (...) {
        // Made again when it is next needed.
        delete list;
        list = nullptr;
    }
}

void CardModel::deleteWithTotals(FieldTotalsKind totals, Dataset &records)
{
    // The record's field is the one the field list stands on: its list holds
    // that field's records only.
    const qint64 field = currentFieldKey();
    const CalculatorScope scope(m_calculator, *m_connection);
    Database &db = *m_connection;
    db.startTransaction();
    try {
        records.applyUpdates();
        writeTotals(totals, field);
        db.commit();
    } catch (...) {
        // The list itself takes the delete back; the field's totals are
        // dropped here.
        db.rollback();
        dropPending(*m_fields);
        throw;
    }
    if (totals != FieldTotalsKind::None)
        Q_EMIT totalsStored();
}

qint64 CardModel::copyKey(qint64 fieldKey) const
{
    for (const auto &[field, record] : m_copies)
        if (field == fieldKey)
            return record;
    return 0;
}

void CardModel::storeAllTotals(qint64 fieldKey)
{
    if (!m_fields->canModify() || !showField(fieldKey))
        return;
    const CalculatorScope scope(m_calculator, *m_connection);
    inTransaction([&] {
        // The Nmin total also stores the fertiliser totals that include it.
        applyTotals(FieldTotalsKind::Nmin, fieldKey);
        applyTotals(FieldTotalsKind::PlantProtection, fieldKey);
        applyTotals(FieldTotalsKind::Harvest, fieldKey);
        m_fields->applyUpdates();
    });
    Q_EMIT totalsStored();
}

void CardModel::writeTotals(FieldTotalsKind kind, qint64 fieldKey)
{
    if (kind == FieldTotalsKind::None)
        return;
    applyTotals(kind, fieldKey);
    m_fields->applyUpdates();
}

void CardModel::applyTotals(FieldTotalsKind kind, qint64 fieldKey)
{
    if (currentFieldKey() != fieldKey)
        throw DatabaseError(S("Die Summen des Schlags konnten nicht gespeichert werden."));
    applyTotals(kind, fieldKey, *m_fields);
}

void CardModel::applyTotals(FieldTotalsKind kind, qint64 fieldKey, Dataset &field)
{
    FieldTotalsCalculator &totals = calculator();
    switch (kind) {
    case FieldTotalsKind::None:
        return;
    case FieldTotalsKind::Nmin: {
        // "incl. Nmin" of the fertiliser totals holds the Nmin total: both are
        // stored together.
        const Amount nmin = totals.nminTotal(fieldKey);
        const FertiliserTotals fertiliser = totals.fertiliser(fieldKey, nmin);
        field.edit();
        field.fieldByName(S("NminGes")).setAsFixed4(nmin.count());
        setFertiliserTotals(field, fertiliser);
        return;
    }
    case FieldTotalsKind::Fertiliser: {
        const FertiliserTotals fertiliser = totals.fertiliser(fieldKey);
        field.edit();
        setFertiliserTotals(field, fertiliser);
        return;
    }
    case FieldTotalsKind::PlantProtection: {
        const PlantProtectionTotals plant = totals.plantProtection(fieldKey);
        field.edit();
        setTotal(field, "HerbGes", plant.herbGes);
        setTotal(field, "InsekGes", plant.insekGes);
        setTotal(field, "FungGes", plant.fungGes);
        setTotal(field, "SonstGes", plant.sonstGes);
        setTotal(field, "KostPsmGes", plant.kostPsmGes);
        field.fieldByName(S("KostPsmFlG")).setAsFixed4(plant.kostPsmFlG.count());
        return;
    }
    case FieldTotalsKind::Harvest: {
        const HarvestTotals harvest = totals.harvest(fieldKey);
        field.edit();
        field.fieldByName(S("GesErtr")).setAsFixed4(harvest.gesErtr.count());
        field.fieldByName(S("SumErnte")).setAsFixed4(harvest.sumErnte.count());
        field.fieldByName(S("SumNeben")).setAsFixed4(harvest.sumNeben.count());
        return;
    }
    }
}

FieldTotalsCalculator &CardModel::calculator()
{
    if (!m_calculator)
        m_calculator = std::make_unique<FieldTotalsCalculator>(*m_connection);
    return *m_calculator;
}

// ------------------------------------------------------------------- picks

void CardModel::forgetPicks(CardPanel panel)
{
    if (panel == CardPanel::KDg) {
        m_fertiliserPick = {};
        m_shownFertilising.reset();
    } else if (panel == CardPanel::KPsm) {
        m_productPick = {};
        m_shownSpraying.reset();
    }
}

void CardModel::rememberShownRecord(CardPanel panel)
{
    const Dataset &record = *m_records[IndexOf(panel)];
    const auto shown = [&](const char *name) {
        return FormatFloatFixed(2, record.fieldByName(S(name)).asFloat());
    };
    if (panel == CardPanel::KDg) {
        // A record is history: shown and saved unchanged it keeps what it was
        // stored with. Another amount is priced with its fertiliser as the
        // master data hold it now: the stored figures are rounded to the
        // cent, and divided by the amount they are no price.
        const double amount = record.fieldByName(S("DgMenge")).asFloat();
        const QString dgArt = record.fieldByName(S("DgArt")).asString();
        m_shownFertilising = StoredFertilising{.amount = amount,
                                               .figures = {.n = shown("N"),
                                                           .p2o5 = shown("P2O5"),
                                                           .k2o = shown("K2O"),
                                                           .mgo = shown("MgO"),
                                                           .s = shown("S"),
                                                           .cao = shown("CaO"),
                                                           .kost = shown("DgKostHa")}};
        if (const std::optional<PickedFertiliser> listed =
                PickFertiliser(lookup(S("uqDg")), record.fieldByName(S("DungName")).asString())) {
            m_fertiliserPick = *listed;
        } else if (amount > 0) {
            // A fertiliser no longer listed: what the record tells is all
            // there is.
            m_fertiliserPick = {.dgArt = dgArt,
                                .n = perUnit(record, "N", amount),
                                .p2o5 = perUnit(record, "P2O5", amount),
                                .k2o = perUnit(record, "K2O", amount),
                                .mgo = perUnit(record, "MgO", amount),
                                .s = perUnit(record, "S", amount),
                                .cao = perUnit(record, "CaO", amount),
                                .kostKgDt = perUnit(record, "DgKostHa", amount)};
        } else {
            m_fertiliserPick = {};
        }
        m_fertiliserPick.dgArt = dgArt;
    } else if (panel == CardPanel::KPsm) {
        // The same for the product's price and type; the waiting period is
        // the application's own (from its dates) until the product is
        // picked anew.
        const double amount = record.fieldByName(S("PsmMenge")).asFloat();
        const QString typ = record.fieldByName(S("Typ")).asString();
        m_shownSpraying = StoredSpraying{.amount = amount, .cost = shown("PsmKostHa"), .typ = typ};
        const std::optional<PickedProduct> listed =
            PickProduct(lookup(S("uqPsm")), record.fieldByName(S("Produkt")).asString());
        const std::optional<qint64> waitingDays = StoredWaitingDays(
            record.fieldByName(S("PsmDatum")).asDate(), record.fieldByName(S("PsmWarte")).asDate(),
            record.fieldByName(S("Wartezeit")).asString());
        m_productPick = {.typ = listed ? listed->typ : typ,
                         .einkPreis = listed ? listed->einkPreis : perUnit(record, "PsmKostHa", amount),
                         .waitingDays = waitingDays ? *waitingDays : (listed ? listed->waitingDays : 0)};
    }
}

namespace {

// The amount typed is the amount stored, to the decimals the input takes.
bool sameAmount(double stored, const QString &amountText, int decimals)
{
    const double scale = decimals == 4 ? 10000.0 : 100.0;
    return qRound64(stored * scale) == qRound64(ParseFloatRounded(amountText, quint16(decimals)) * scale);
}

} // namespace

FertiliserAmounts CardModel::fertiliserAmounts(const QString &amountText) const
{
    if (m_shownFertilising && sameAmount(m_shownFertilising->amount, amountText, 2))
        return m_shownFertilising->figures;
    return CalcFertiliserAmounts(m_fertiliserPick, amountText);
}

QString CardModel::productCost(const QString &amountText) const
{
    if (m_shownSpraying && sameAmount(m_shownSpraying->amount, amountText, 4))
        return m_shownSpraying->cost;
    return CalcProductCost(m_productPick, amountText);
}

QString CardModel::productType(const QString &amountText) const
{
    if (m_shownSpraying && sameAmount(m_shownSpraying->amount, amountText, 4))
        return m_shownSpraying->typ;
    return m_productPick.typ;
}

bool CardModel::pickFertiliser(const QString &comboText)
{
    Dataset &fertilisers = lookup(S("uqDg"));
    if (!fertilisers.isActive() || fertilisers.eof())
        return false;
    const std::optional<PickedFertiliser> picked = PickFertiliser(fertilisers, comboText);
    if (!picked)
        return false;
    m_fertiliserPick = *picked;
    // Picked anew: the record's stored figures no longer count.
    m_shownFertilising.reset();
    return true;
}

bool CardModel::pickProduct(const QString &comboText)
{
    Dataset &products = lookup(S("uqPsm"));
    if (!products.isActive() || products.eof())
        return false;
    const std::optional<PickedProduct> picked = PickProduct(products, comboText);
    if (!picked)
        return false;
    m_productPick = *picked;
    m_shownSpraying.reset();
    return true;
}
