#pragma once
// The dataset routines every window shares: making queries and data
// sources, setting a query up on a table, master/detail links, saving inside
// a transaction, deleting, appending and moving, running SQL texts, sorting
// by a grid column, and reading single values.
//
// Every database error is passed on to the caller as DatabaseError; nothing
// here reports or swallows one.

#include "core/data/DataSource.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"

#include <QString>
#include <QVariant>

#include <functional>

// A new query (dataset) owned by owner (or by nobody), named e.g. "uqKult".
Dataset *NewQuery(QObject *owner, const QString &name);
// A new data source owned by owner (or by nobody), named e.g. "udsKult".
DataSource *NewDataSource(QObject *owner, const QString &name);
// A report dataset on a dataset with the range of records it hands over.
ReportDataSet *NewReportDataSet(QObject *owner, const QString &name, Dataset *dataset, ReportRangeBegin rangeBegin,
                                ReportRangeEnd rangeEnd);

// How SetupQuery sets a query up, by name:
//     SetupQuery(*uqSchlag, *udsSchlag, db, {.table = "schlag", .keyFields = "idSchlag",
//                                            .sortOrder = "idSchlag", .masterSource = udsBetr,
//                                            .masterFields = "idBetrieb", .detailFields = "idBetrieb"});
struct QuerySetup {
    QString table{};                      // the updating table
    QString keyFields{};                  // ";"-separated; blank keeps the earlier setting
    QString sortOrder{};                  // local sort order; blank keeps the earlier setting
    DataSource *masterSource = nullptr; // the master of a detail query
    QString masterFields{};
    QString detailFields{};
    // The detail reads only its master's rows: its SQL takes the master
    // fields' values as its ?-parameters ("... WHERE (bodenunt.idSchlag = ?)")
    // and runs again whenever the master's current record changes, instead
    // of reading the whole table once and filtering it (Dataset::
    // setDetailReadsByKey).
    bool detailReadsByKey = false;
    bool defaultValues = true;          // new rows get the columns' defaults
    bool cachedUpdates = true;          // changes wait for applyUpdates
};

// Sets the query up for a table and leaves it open with no rows
// ("SELECT * FROM <table> WHERE (1=0)"): connection (opened when closed),
// default values and cached updates, the after-delete handler, key fields and
// local sort order (each only when not blank), the data source's dataset, and
// the master link with the way the detail reads its master's rows.
void SetupQuery(Dataset &query, DataSource &dataSource, Database &connection, const QuerySetup &setup);
// Closes the query, sets the master link (also when empty) and opens it.
void LinkMasterDetail(Dataset &query, DataSource *masterSource, const QString &masterFields,
                      const QString &detailFields);
// When the query exists: closes and frees it and the data source; both
// pointers are then null.
void FreeQuery(Dataset *&query, DataSource *&dataSource);

// Applies the query's cached changes in a transaction of the connection:
// start, apply, commit. On an error the transaction is rolled back, the
// changes stay pending and the error is passed on unchanged. When the caller
// has a transaction open already, the changes are written inside it and are
// stored (or dropped) with it.
void ApplyInTransaction(Dataset &query);
// Deletes the current record and applies at once, then moves to the next
// record unless the dataset stands at its end. Does nothing on an empty
// dataset. When the apply fails, the record is listed again with the cursor
// on it, the delete is no longer pending, and the error is passed on.
void DeleteRecord(Dataset &dataset);
// Posts a changed current record (an unchanged one is dropped) and appends
// a new empty record.
void AppendRecord(Dataset &dataset);
// Moves to the next record unless the dataset stands at its end.
void NextRecord(Dataset &dataset);
qint64 GetRecordCount(const Dataset &dataset);
bool HasRecords(const Dataset &dataset);

// Runs an SQL text on the query. Open flag set: the text becomes the
// query's SQL and is opened, floating-point fields show "###,##0.00", the
// first record is current, and the result is the record count as text.
// Open flag clear: every statement of the text is executed (result "0").
// Values for ?-placeholders go in params, never into the text.
QString RunSql(Dataset &query, const QString &sql, bool openFlag, const QVariantList &params = {});
// What RunSql does around a run: the interface sets the wait cursor and
// restores it. Pending events (not user input) are processed after each.
void SetRunSqlCursorHooks(std::function<void()> setWaitCursor, std::function<void()> restoreCursor);

// An action that runs many queries (a save with the totals that follow it):
// the wait cursor shows while it lives, and the queries inside neither set
// it again nor let queued events run between them. Scopes nest.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

// Title click of a grid: sortTag is the grid's sort state (1 ascending,
// 2 descending, anything else: not sorted yet); the query is sorted
// locally by the field, ascending on the first click and then alternately.
// A column without a field is ignored.
void ToggleSortOrder(Dataset &query, int &sortTag, const QString &fieldName);

// The trimmed text of resultField of the record whose keyField equals
// keyValue exactly; with a blank keyField, of the only record. Without a
// dataset a temporary query on the table runs sql. defaultText otherwise.
QString LookupValue(Database &connection, Dataset *dataset, const QString &table, const QString &sql,
                    const QString &keyField, const QVariant &keyValue, const QString &resultField,
                    const QString &defaultText);
// The text of resultField in the first row of the definition sqlKey with
// the parameters a1..a5 (empty when there is no row).
QString QueryValue(Database &connection, const QString &table, const QString &sqlKey, const QString &a1,
                   const QString &a2, const QString &a3, const QString &a4, const QString &a5,
                   const QString &resultField);
// QueryValue read as a number with the given decimals (invalid: 0) and
// returned as four-decimal fixed point (ten-thousandths, ties to even).
qint64 QueryFixedPointValue(Database &connection, const QString &table, const QString &resultField,
                            const QString &sqlKey, const QString &a1, const QString &a2, const QString &a3,
                            const QString &a4, const QString &a5, int decimals);
// A field as display text: with the decimal flag the number with the given
// decimals ("1234,50"), otherwise the whole number ("12"); null gives "0,00"
// or "0".
QString FieldDisplayText(const Dataset &dataset, const QString &fieldName, int decimals, bool decimalFlag);

// The after-delete handler of every query set up here: applies the
// dataset's cached changes at once, in no transaction of the program's own.
struct TDBDelete {
    TDBDelete() = delete;
    static void ApplyAfterDelete(Dataset &dataset);
};
