/*
 * Holds the fields one input is for and writes the input into them one by one, each committed
 * alone, sorting each field into done, gone or missing. write() runs the caller's writeOne for
 * each field, rolls back and calls dropPending on a failure, then asks FieldGone whether the field
 * vanished: a gone field is skipped, and any other failure stops the loop. What is still missing
 * becomes the held fields, so the next write resumes there. FieldTitles and FieldsWrittenMessage
 * turn an outcome into German text, naming fields by number and name or, failing that, by key.
 */
#include "records/core/FieldsInput.h"

#include "core/data/Database.h"
#include "core/data/Dataset.h"

#include <QSet>
#include <QStringList>

namespace {

// "Schlag 2 Heide" or "den Schlägen 2 Heide, 3 Bruch", after a preposition
// taking the dative.
QString titleOf(const QHash<qint64, QString> &titles, qint64 field)
{
    // A field missing from titles is named by its key: key 17 gives "17".
    return titles.value(field, QString::number(field));
}

QString fieldsNamed(const QList<qint64> &fieldKeys, const QHash<qint64, QString> &titles)
{
    QStringList names;
    for (const qint64 field : fieldKeys)
        names << titleOf(titles, field);
    return (fieldKeys.size() == 1 ? QStringLiteral("Schlag ") : QStringLiteral("den Schlägen "))
           + names.join(QStringLiteral(", "));
}

} // namespace

void FieldsInput::begin(const QList<qint64> &fieldKeys)
{
    // A second begin while fields are held changes nothing; only clear or a completed write lets a
    // new selection in.
    if (m_fields.isEmpty())
        m_fields = fieldKeys;
}

FieldsWritten FieldsInput::write(Database &db, const std::function<void(qint64)> &writeOne,
                                 const std::function<void()> &dropPending)
{
    FieldsWritten outcome;
    // Loops over a copy; m_fields is only replaced after the loop ends.
    const QList<qint64> fields = m_fields;
    for (qsizetype at = 0; at < fields.size(); ++at) {
        const qint64 field = fields[at];
        try {
            // A transaction of its own: a failure keeps what the fields
            // before it got, and this field gets nothing.
            const bool own = !db.inTransaction();
            if (own)
                db.startTransaction();
            try {
                writeOne(field);
                if (own)
                    db.commit();
            } catch (...) {
                if (own)
                    db.rollback();
                if (dropPending)
                    dropPending();
                throw;
            }
        } catch (...) {
            // Asked after the rollback; a lock makes FieldGone false, so such a field stops the
            // write instead of being skipped.
            if (FieldGone(db, field)) {
                // Never to be written: it leaves the fields the input is for,
                // and the others still get it.
                if (outcome.gone.isEmpty())
                    outcome.goneReason = ReasonForField(std::current_exception());
                outcome.gone.append(field);
                continue;
            }
            outcome.stoppedAt = field;
            outcome.reason = ReasonForField(std::current_exception());
            // Fields 5, 7 and 9 failing at 7 give done 5, missing 7 and 9, and stoppedAt 7.
            outcome.missing = fields.mid(at);
            break;
        }
        outcome.done.append(field);
    }
    // Gone and done fields are dropped; after a complete write nothing is held.
    m_fields = outcome.missing;
    return outcome;
}

FieldsWritten FieldsInput::notBegun(const std::exception_ptr &error) const
{
    // Nothing is done; when no field is held, stoppedAt is 0.
    return {.missing = m_fields, .stoppedAt = m_fields.value(0), .reason = ReasonForField(error)};
}

QHash<qint64, QString> FieldTitles(const Dataset &fields, const QList<qint64> &fieldKeys)
{
    QHash<qint64, QString> titles;
    const QSet<qint64> wanted(fieldKeys.begin(), fieldKeys.end());
    const int key = fields.fieldIndex(QStringLiteral("idSchlag"));
    const int number = fields.fieldIndex(QStringLiteral("SchlagNr"));
    const int name = fields.fieldIndex(QStringLiteral("SchlagName"));
    if (key < 0 || number < 0 || name < 0)
        return titles;
    // Stops once every distinct wanted key has a title; a key the list lacks makes it scan every
    // row.
    for (int row = 0; row < fields.recordCount() && titles.size() < wanted.size(); ++row) {
        const qint64 field = fields.valueAt(row, key).toLongLong();
        if (wanted.contains(field))
            titles.insert(field, QStringLiteral("%1 %2").arg(fields.valueAt(row, number).toString(),
                                                             fields.valueAt(row, name).toString()));
    }
    return titles;
}

bool FieldGone(Database &db, qint64 fieldKey)
{
    try {
        Statement stmt(db, QByteArrayLiteral("SELECT 1 FROM schlag WHERE idSchlag = ?"));
        Database::bindValue(stmt.get(), 1, QVariant::fromValue(fieldKey));
        // No row for the key means the field is gone.
        return !stmt.step();
    } catch (const DatabaseError &) {
        // Unreadable now (another program's lock): not known to be gone.
        return false;
    }
}

QString ReasonForField(const std::exception_ptr &error)
{
    // Only these two exact suffixes, colon included, shrink to a full stop; any other text passes
    // through unchanged.
    return ExceptionText(error)
        .replace(QStringLiteral(": Es wurde nichts gespeichert."), QStringLiteral("."))
        .replace(QStringLiteral(": Es wurde nichts geändert."), QStringLiteral("."));
}

QString FieldsWrittenMessage(const QString &what, const FieldsWritten &outcome,
                             const QHash<qint64, QString> &titles)
{
    QStringList parts;
    if (outcome.stoppedAt != 0)
        parts << QStringLiteral("%1 wurde für Schlag %2 nicht gespeichert: %3")
                     .arg(what, titleOf(titles, outcome.stoppedAt), outcome.reason);
    if (!outcome.gone.isEmpty()) {
        QStringList names;
        for (const qint64 field : outcome.gone)
            names << titleOf(titles, field);
        parts << QStringLiteral("%1 wurde für %2 nicht gespeichert: %3")
                     .arg(what, fieldsNamed(outcome.gone, titles), outcome.goneReason);
        parts << (outcome.gone.size() == 1
                      ? QStringLiteral(
                          "Der Schlag %1 ist nicht mehr vorhanden und wurde aus der Auswahl genommen.")
                      : QStringLiteral(
                          "Die Schläge %1 sind nicht mehr vorhanden und wurden aus der Auswahl genommen."))
                     .arg(names.join(QStringLiteral(", ")));
    }
    // Told only when some fields got the input, some were gone, and none is still missing.
    if (!outcome.done.isEmpty() && !outcome.gone.isEmpty() && outcome.missing.isEmpty())
        parts << QStringLiteral("%1 wurde in die übrigen gewählten Schläge gespeichert.").arg(what);
    if (outcome.done.isEmpty())
        parts << QStringLiteral("Es wurde nichts gespeichert.");
    // Phrased by count: one missing field takes "er bleibt", several take "sie bleiben".
    if (!outcome.missing.isEmpty())
        parts << QStringLiteral("Sie fehlt noch in %1; %2 gewählt, und Speichern schreibt sie hinein.")
                     .arg(fieldsNamed(outcome.missing, titles), outcome.missing.size() == 1
                                                                    ? QStringLiteral("er bleibt")
                                                                    : QStringLiteral("sie bleiben"));
    return parts.join(QLatin1Char('\n'));
}
