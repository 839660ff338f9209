#pragma once
// Crop planning's writes into the list of a farm's fields, without any
// window: the subsidy sum a field keeps, and the planning values (main crop,
// variety, value per entitlement) written into several fields at once.
//
// The window captures what was typed and tells which fields get it; nothing
// here reads an input, a selection or where the list's cursor stood.

#include "core/data/Database.h"
#include "core/data/RecordValues.h"

#include <QList>
#include <QString>

class Dataset;

// What a write into several fields did.
struct PlanningWritten {
    QList<qint64> done;    // the fields written, in order
    QList<qint64> notDone; // the fields not written: the one that failed first, then those after it
    QString error;         // why that one failed
    bool complete() const { return notDone.isEmpty(); }
};

// The subsidy sum of the field the list stands on (in edit or insert state):
// its value per entitlement times its activated entitlements, as stored in
// that record, kept with four decimals.
void StoreSubsidySum(Dataset &fields);

// Writes `values` into each of the fields (by idSchlag, in the given order),
// each with its subsidy sum from its own activated entitlements, each in a
// transaction of its own. Stops at the first field that is no longer listed
// or that the database refuses: the list drops that field's change and keeps
// what the database holds. The list's cursor is left on the last field tried.
PlanningWritten WriteIntoFields(Dataset &fields, const QList<qint64> &fieldKeys, const RecordValues &values);

// The error of a write that stopped: which field refused and why, and every
// field that is still missing the values, by number and name.
DatabaseError PlanningStopped(const Dataset &fields, const PlanningWritten &outcome);
