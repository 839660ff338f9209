/*
 * Stores a set of values into each given field's row of the field table through the input's
 * per-field write, and recomputes the row's subsidy sum before each store.
 */
#include "records/core/CropPlanning.h"

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/services/Numbers.h"

namespace {

const QString kKeyField = QStringLiteral("idSchlag");

} // namespace

void StoreSubsidySum(Dataset &fields)
{
    const double perEntitlement = fields.fieldByName(QStringLiteral("ZAWert")).asFloat();
    const double entitlements = fields.fieldByName(QStringLiteral("ZA")).asFloat();
    // The sum is ZAWert times ZA, e.g. 300 × 2.5 = 750; when no Amount can be made of the product,
    // 0 is stored instead.
    const std::optional<Amount> sum = Amount::fromDouble(perEntitlement * entitlements);
    fields.fieldByName(QStringLiteral("SumFoerd")).setAsFixed4(sum ? sum->count() : 0);
}

FieldsWritten WriteIntoFields(Dataset &fields, FieldsInput &input, const RecordValues &values)
{
    // Given to the input's write so that a failed field leaves no open edit, insert or cached
    // update behind.
    const auto dropPending = [&fields] {
        // The database holds what it held; so does the list, and a later
        // write of this field starts afresh.
        if (fields.state() == DatasetState::Edit || fields.state() == DatasetState::Insert)
            fields.cancel();
        if (fields.updatesPending())
            fields.cancelUpdates();
    };
    return input.write(
        *fields.database(),
        [&](qint64 field) {
            // A field not listed, or whose row cannot be edited, counts as gone.
            if (!fields.locate(kKeyField, QVariant::fromValue(field)) || !fields.edit())
                throw DatabaseError::recordGone(QStringLiteral("schlag"));
            values.applyTo(fields);
            // After the values are applied, so the sum uses the new ZAWert and ZA.
            StoreSubsidySum(fields);
            fields.applyUpdates();
        },
        dropPending);
}
