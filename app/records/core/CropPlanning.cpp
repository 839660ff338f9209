#include "records/core/CropPlanning.h"

#include "core/data/DBFunc.h"
#include "core/data/Dataset.h"
#include "core/services/Numbers.h"

#include <QStringList>

namespace {

const QString kKeyField = QStringLiteral("idSchlag");

// Number and name of a listed field ("2 Heide"); its key when it is gone.
QString fieldTitle(const Dataset &fields, qint64 fieldKey)
{
    const int key = fields.fieldIndex(kKeyField);
    for (int row = 0; row < fields.recordCount(); ++row) {
        if (fields.valueAt(row, key).toLongLong() != fieldKey)
            continue;
        return QStringLiteral("%1 %2").arg(
            fields.valueAt(row, fields.fieldIndex(QStringLiteral("SchlagNr"))).toString(),
            fields.valueAt(row, fields.fieldIndex(QStringLiteral("SchlagName"))).toString());
    }
    return QString::number(fieldKey);
}

} // namespace

void StoreSubsidySum(Dataset &fields)
{
    const double perEntitlement = fields.fieldByName(QStringLiteral("ZAWert")).asFloat();
    const double entitlements = fields.fieldByName(QStringLiteral("ZA")).asFloat();
    const std::optional<Amount> sum = Amount::fromDouble(perEntitlement * entitlements);
    fields.fieldByName(QStringLiteral("SumFoerd")).setAsFixed4(sum ? sum->count() : 0);
}

PlanningWritten WriteIntoFields(Dataset &fields, const QList<qint64> &fieldKeys, const RecordValues &values)
{
    PlanningWritten outcome;
    for (qsizetype at = 0; at < fieldKeys.size(); ++at) {
        const qint64 field = fieldKeys[at];
        try {
            if (!fields.locate(kKeyField, QVariant::fromValue(field)))
                throw DatabaseError::recordGone(QStringLiteral("schlag"));
            if (!fields.edit())
                throw DatabaseError::recordGone(QStringLiteral("schlag"));
            values.applyTo(fields);
            StoreSubsidySum(fields);
            ApplyInTransaction(fields);
        } catch (...) {
            // The database holds what it held; so does the list, and a later
            // write of this field starts afresh.
            if (fields.state() == DatasetState::Edit || fields.state() == DatasetState::Insert)
                fields.cancel();
            if (fields.updatesPending())
                fields.cancelUpdates();
            // The fields before it were saved: the reason alone, without the
            // words that nothing was.
            outcome.error =
                ExceptionText(std::current_exception())
                    .replace(QStringLiteral(": Es wurde nichts gespeichert."), QStringLiteral("."))
                    .replace(QStringLiteral(": Es wurde nichts geändert."), QStringLiteral("."));
            outcome.notDone = fieldKeys.mid(at);
            break;
        }
        outcome.done.append(field);
    }
    return outcome;
}

DatabaseError PlanningStopped(const Dataset &fields, const PlanningWritten &outcome)
{
    QStringList missing;
    for (const qint64 field : outcome.notDone)
        missing << fieldTitle(fields, field);
    const QString failed = missing.value(0);
    return DatabaseError(
        QStringLiteral("Die Eingabe wurde für Schlag %1 nicht gespeichert: %2\n").arg(failed, outcome.error)
        + (outcome.done.isEmpty() ? QStringLiteral("Es wurde nichts gespeichert. ") : QString())
        + QStringLiteral("Sie fehlt noch in %1 %2; %3 gewählt, und Speichern schreibt sie hinein.")
              .arg(missing.size() == 1 ? QStringLiteral("Schlag") : QStringLiteral("den Schlägen"),
                   missing.join(QStringLiteral(", ")),
                   missing.size() == 1 ? QStringLiteral("er bleibt") : QStringLiteral("sie bleiben")));
}
