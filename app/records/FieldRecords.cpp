/*
 * Names the eight tables that hold a field's records and deletes one field's rows from each of
 * them, issuing one DELETE per table in the listed order.
 */
#include "records/FieldRecords.h"

#include "core/data/Database.h"

#include <QString>
#include <QVariant>

// Hands out a reference to a single function-local static array, so every caller sees the same
// names in the same order.
const std::array<const char *, 8> &FieldRecordTables()
{
    static constexpr std::array<const char *, 8> kTables{"bodenunt", "nmin",  "bodenbea", "duengung",
                                                          "psmanw",   "bereg", "ernte",    "aum"};
    return kTables;
}

void DeleteRecordsOfField(Database &connection, qint64 fieldKey)
{
    // The table names are the program's own; the key is bound.
    for (const char *table : FieldRecordTables())
        connection.execute(QStringLiteral("DELETE FROM %1 WHERE idSchlag = ?").arg(QLatin1String(table)),
                           {QVariant::fromValue(fieldKey)});
}
