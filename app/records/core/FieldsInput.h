#pragma once
// Input typed for several fields at once, without any window: which fields it
// is for, and its write into each of them.
//
// Crop planning (the planning values) and the record card (the sowing values
// of the head, a new record on a page) let the user type one input for the
// fields chosen in the list. Whichever way the input is then saved (the Save
// button, "Ja" on the way to another field, page or window), it goes into the
// fields it is for, each once:
// - the fields chosen when typing began, whatever the list's selection does
//   afterwards (a click asks first, and "Ja" saves into those fields);
// - after a write that stopped part-way, the fields still missing it: the
//   next write completes them, and the fields done are never written again;
// - a field that is gone (another program deleted it) leaves them, named;
//   the write goes on with the others.
//
// What must stay true: every field the input is for ends with it exactly
// once, or it is still held here (the window keeps it chosen and names it).
// A write that fails for any other reason than a field gone (a rule of the
// database, another program's lock, a full disk) stops at that field and
// keeps it and every field after it.

#include <QHash>
#include <QList>
#include <QString>

#include <exception>
#include <functional>

class Database;
class Dataset;

// What a write into the fields did.
struct FieldsWritten {
    QList<qint64> done{};    // written now, in order
    QList<qint64> missing{}; // still without the input: the field the write stopped at, then those after it
    QList<qint64> gone{};    // no longer in the database: they left the fields the input is for
    qint64 stoppedAt = 0;    // the field whose write failed (0: none failed, other than gone ones)
    QString reason{};        // why it failed, without the database's words that nothing was stored
    QString goneReason{};    // what the database said of the first field gone
    bool complete() const { return missing.isEmpty() && gone.isEmpty(); }
    // Every field still there has the input, and one at least was there: the
    // save happened (a field gone is told beside it). Otherwise it did not,
    // and what was to follow it (closing, another field) must not happen.
    bool saved() const { return missing.isEmpty() && !done.isEmpty(); }
};

class FieldsInput {
public:
    // The input is for these fields (in their order). Held fields are kept:
    // the fields of an input are those chosen when typing began, or those a
    // stopped write left.
    void begin(const QList<qint64> &fieldKeys);
    // The input was given up, written completely, or replaced by what a
    // record shows: it is for no field any more.
    void clear() { m_fields.clear(); }
    bool holdsFields() const { return !m_fields.isEmpty(); }
    const QList<qint64> &fields() const { return m_fields; }

    // Writes the input into each field held, in order, each in a transaction
    // of its own on `db`: `writeOne` writes one field and throws when it
    // cannot; after a failure the transaction is rolled back and
    // `dropPending` makes the writer's lists drop what they had not stored. A
    // field that failed and is no longer in the database is gone; any other
    // failure stops the write. Afterwards the input is for the fields still
    // missing it (none when the write completed).
    FieldsWritten write(Database &db, const std::function<void(qint64)> &writeOne,
                        const std::function<void()> &dropPending);
    // The outcome of a write that could not begin (what was typed could not
    // be prepared for the table, `error` says why): every field held is
    // still missing the input.
    FieldsWritten notBegun(const std::exception_ptr &error) const;

private:
    QList<qint64> m_fields;
};

// Number and name ("2 Heide") of each of these fields the list holds, read
// in one pass over the list: taken before a write, they still name a field
// that the write finds gone. A message names a field not listed by its key.
QHash<qint64, QString> FieldTitles(const Dataset &fields, const QList<qint64> &fieldKeys);

// The field's record is no longer in the database. False also when that
// cannot be read now (another program's lock): not known to be gone.
bool FieldGone(Database &db, qint64 fieldKey);

// The database's text of why one field was not written, without its words
// that nothing was: the fields before it were.
QString ReasonForField(const std::exception_ptr &error);

// The one message of a write into several fields that did not complete:
// `what` ("Die Eingabe", "Die Aussaat", "Die Aufzeichnung") names the input.
// It names the field the write stopped at and why, the fields that are gone
// and left the choice, and every field the input is still missing from
// (they stay chosen, and Speichern writes them).
QString FieldsWrittenMessage(const QString &what, const FieldsWritten &outcome,
                             const QHash<qint64, QString> &titles);
