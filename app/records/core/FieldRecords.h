#pragma once
// The records that belong to a field (table `schlag`): its soil analyses,
// Nmin samples, tillage, fertilising, plant protection, irrigation, harvests
// and agri-environment measures, each table linked by `idSchlag`.
//
// The eight kinds are one table, in the record card's order. Everything that
// lists them (the card's pages and lists, the delete of a field, the field
// sheet's data) takes them from here, so a ninth kind is added in one place.

#include <QtGlobal>

#include <array>

class Database;

enum class CardPanel { KBunt, KNmin, KBoB, KDg, KPsm, KBer, KErn, KAum };

// Which totals of the field record a kind of record feeds.
enum class FieldTotalsKind { None, Nmin, Fertiliser, PlantProtection, Harvest };

struct FieldRecordKind {
    CardPanel panel;
    const char *key;           // the card's form key of the kind: "KBunt"
    const char *table;         // "bodenunt"
    const char *keyField;      // "idBodenunt"
    const char *sortField;     // the order the card lists the records in
    const char *sqlKey;        // the definition reading the records (the field key as its "?" or A1)
    const char *dataset;       // the card's list: "uqBUnt"
    const char *source;        // its data source: "udsBUnt"
    const char *reportQuery;   // the field sheet's query: "uqRBUnt"
    const char *fullAreaField; // the area that an entry made for several fields sets to each field's size (or null)
    FieldTotalsKind totals;    // the totals a save of such a record stores
};

inline constexpr size_t kFieldRecordKindCount = 8;

// In the card's order (pages, pending checks, shows).
const std::array<FieldRecordKind, kFieldRecordKindCount> &FieldRecordKinds();
const FieldRecordKind &RecordKindOf(CardPanel panel);
inline size_t IndexOf(CardPanel panel) { return static_cast<size_t>(panel); }

// The eight tables of a field's records.
const std::array<const char *, kFieldRecordKindCount> &FieldRecordTables();

// Hands the index of each table on idSchlag down to the data module (one
// read of a field's records then finds them without going through the
// table), and that each row belongs to its field: every write of a record
// checks, in its own transaction, that its field is still there. Called when
// the program starts, before the database is opened.
void RegisterFieldRecordIndexes();

// How many records of the eight kinds the field has (what a delete of the
// field takes with it).
qint64 CountRecordsOfField(const Database &connection, qint64 fieldKey);

// Deletes every record of the field in the eight tables. Run it in the
// transaction that deletes the field itself, so that no record outlives its
// field (and none could ever be taken for another field's).
void DeleteRecordsOfField(Database &connection, qint64 fieldKey);
