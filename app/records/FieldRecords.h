#pragma once
// The records that belong to a field (table `schlag`): its soil analyses,
// Nmin samples, tillage, fertilising, plant protection, irrigation, harvests
// and agri-environment measures, each table linked by `idSchlag`.

#include <QtGlobal>

#include <array>

class Database;

// The eight tables of a field's records.
const std::array<const char *, 8> &FieldRecordTables();

// Deletes every record of the field in the eight tables. Run it in the
// transaction that deletes the field itself, so that no record outlives its
// field (and none could ever be taken for another field's).
void DeleteRecordsOfField(Database &connection, qint64 fieldKey);
