#pragma once
// Crop planning's writes into the list of a farm's fields, without any
// window: the subsidy sum a field keeps, and the planning values (main crop,
// variety, value per entitlement) written into several fields at once.
//
// The window captures what was typed and tells which fields get it; nothing
// here reads an input, a selection or where the list's cursor stood.

#include "core/data/RecordValues.h"
#include "records/core/FieldsInput.h"

#include <QList>
#include <QString>

class Dataset;

// The subsidy sum of the field the list stands on (in edit or insert state):
// its value per entitlement times its activated entitlements, as stored in
// that record, kept with four decimals.
void StoreSubsidySum(Dataset &fields);

// Writes `values` into each field the input is for, each with its subsidy
// sum from its own activated entitlements, each in a transaction of its own
// (FieldsInput.h): a field that is gone leaves the input's fields, a refusal
// stops the write and keeps the rest. The list's cursor is left on the last
// field tried.
FieldsWritten WriteIntoFields(Dataset &fields, FieldsInput &input, const RecordValues &values);
