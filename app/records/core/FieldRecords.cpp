/*
 * Keeps one constant table of the eight record kinds, indexed by CardPanel, and derives everything
 * else from it: the list of table names, the index and ownership registrations, and the per-field
 * count and delete. Count and delete run one statement per table, building the SQL from the table
 * name and binding the field key.
 */
#include "records/core/FieldRecords.h"

#include "core/data/DataModule.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"

#include <QString>
#include <QVariant>

namespace {

// Row order must match CardPanel's, which is checked below; the KDg and KAum rows sort by their
// own key column instead of a date column.
constexpr std::array<FieldRecordKind, kFieldRecordKindCount> kKinds{{
    {CardPanel::KBunt, "KBunt", "bodenunt", "idBodenunt", "BodenDatum", "BUNT", "uqBUnt", "udsBUnt", "uqRBUnt",
     nullptr, FieldTotalsKind::None},
    {CardPanel::KNmin, "KNmin", "nmin", "idNmin", "NminDatum", "NMIN", "uqNmin", "udsNmin", "uqRNmin", nullptr,
     FieldTotalsKind::Nmin},
    {CardPanel::KBoB, "KBoB", "bodenbea", "idBodenbea", "BeaDatum", "BBEA", "uqBBea", "udsBBea", "uqRBoBea",
     nullptr, FieldTotalsKind::None},
    {CardPanel::KDg, "KDg", "duengung", "idDuengung", "idDuengung", "DGANW", "uqDgAnw", "udsDgAnw", "uqRDgAnw",
     nullptr, FieldTotalsKind::Fertiliser},
    {CardPanel::KPsm, "KPsm", "psmanw", "idPsmAnw", "PsmDatum", "PSMANW", "uqPsmAnw", "udsPsmAnw", "uqRPsmAnw",
     "PsmFl", FieldTotalsKind::PlantProtection},
    {CardPanel::KBer, "KBer", "bereg", "idBereg", "BerDatum", "BEREG", "uqBereg", "udsBereg", "uqRBereg", nullptr,
     FieldTotalsKind::None},
    {CardPanel::KErn, "KErn", "ernte", "idErnte", "ErnDatum", "ERN", "uqErnte", "udsErnte", "uqRErnte", "ErnFl",
     FieldTotalsKind::Harvest},
    {CardPanel::KAum, "KAum", "aum", "idAum", "idAum", "AUM", "uqAum", "udsAum", "uqRAum", nullptr,
     FieldTotalsKind::None},
}};

// Evaluated at compile time, so a row moved out of CardPanel order fails the build instead of
// making RecordKindOf hand back another kind's row.
constexpr bool kindsInPanelOrder()
{
    for (size_t at = 0; at < kKinds.size(); ++at)
        if (static_cast<size_t>(kKinds[at].panel) != at)
            return false;
    return true;
}
static_assert(kindsInPanelOrder(), "the kinds are listed in the order of CardPanel");

} // namespace

const std::array<FieldRecordKind, kFieldRecordKindCount> &FieldRecordKinds() { return kKinds; }

// Indexes by the enum's value, which the static_assert ties to the row; there is no bounds check,
// so only the eight CardPanel values are valid.
const FieldRecordKind &RecordKindOf(CardPanel panel) { return kKinds[IndexOf(panel)]; }

const std::array<const char *, kFieldRecordKindCount> &FieldRecordTables()
{
    // Built once, on the first call, from each kind's table, in the kinds' order; every later call
    // gets the same array.
    static const std::array<const char *, kFieldRecordKindCount> tables = [] {
        std::array<const char *, kFieldRecordKindCount> names{};
        for (size_t at = 0; at < kKinds.size(); ++at)
            names[at] = kKinds[at].table;
        return names;
    }();
    return tables;
}

void RegisterFieldRecordIndexes()
{
    std::vector<LookupIndex> indexes;
    for (const FieldRecordKind &kind : kKinds) {
        const QString table = QLatin1String(kind.table);
        // One index per table on its field key, named after the table: table nmin gives
        // ix_nmin_schlag.
        indexes.push_back({QStringLiteral("ix_%1_schlag").arg(table), table, QStringLiteral("idSchlag")});
        // Whichever window or dialog writes it: a record is stored only while
        // its field is there.
        RegisterOwnedTable(table, QStringLiteral("schlag"), QStringLiteral("idSchlag"));
    }
    // Handed over as one list, after every table has been registered as owned by schlag.
    RegisterLookupIndexes(indexes);
}

qint64 CountRecordsOfField(const Database &connection, qint64 fieldKey)
{
    qint64 count = 0;
    // The table names are the program's own; the key is bound.
    for (const char *table : FieldRecordTables()) {
        // One prepared statement per table; the counts are summed, so 3 analyses and 2 harvests
        // give 5.
        Statement records(connection,
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idSchlag = ?").arg(QLatin1String(table)).toUtf8());
        Database::bindValue(records.get(), 1, QVariant::fromValue(fieldKey));
        if (records.step())
            count += Database::columnValue(records.get(), 0).toLongLong();
    }
    return count;
}

// Eight separate deletes, and this code opens no transaction itself, so only the caller's
// transaction makes them all-or-nothing.
void DeleteRecordsOfField(Database &connection, qint64 fieldKey)
{
    // The table names are the program's own; the key is bound.
    for (const char *table : FieldRecordTables())
        connection.execute(QStringLiteral("DELETE FROM %1 WHERE idSchlag = ?").arg(QLatin1String(table)),
                           {QVariant::fromValue(fieldKey)});
}
