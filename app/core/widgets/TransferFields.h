#pragma once
// The control-to-field transfer engine: moves values between a window's
// input controls and the current record of a dataset along an assignment
// list (rows kind|direction|control|field|a|b|c|), so that no window copies a
// value by hand.
//
// Load moves the record into the controls (rows with direction Z or B),
// Save moves the controls into the record (rows with S or B); the caller puts
// the record into edit or insert state before a save and posts and applies
// afterwards. Control and field names are matched without regard to case.
// What a row does with its field is the control's own rule (InputControl);
// a value a control still shows as it was loaded is saved back as it was
// stored, byte for byte, whatever the control could show of it;
// loading goes through the controls' setters, so their change signals fire
// as the windows expect.
//
// Failures: a row of an unknown kind shows message 21 (text, ": ", field
// name) and the next row goes on. A control the window does not own, one
// whose kind differs from the row's, a field the dataset lacks, a parameter a
// or b that is no integer, or a value the field cannot take stops the
// transfer with an exception; the rows before it have taken effect, except in
// a save, where the half-written record is cancelled (its edit undone, an
// appended record dropped) so that it can never be posted later.

#include "core/data/RecordValues.h"
#include "core/widgets/InputControl.h"

#include <QList>
#include <QString>

class Dataset;
class QWidget;

enum class TransferDirection {
    Load, // record -> controls
    Save, // controls -> record
};

// Transfers along the assignment list `listKey` of the definitions library.
void TransferFields(QWidget *form, Dataset &dataset, TransferDirection direction, const QString &listKey);

// Transfers along an assignment list given as text.
void TransferFieldsByList(QWidget *form, Dataset &dataset, TransferDirection direction, const QString &listText);

// What the controls would store along the assignment list `listKey`,
// converted exactly as a save converts them: written into an appended record
// of `entry` (a dataset of the table the values are meant for), taken from
// there and dropped again, so nothing is ever stored. A write is then told
// these values and the record to put them into.
RecordValues CaptureFieldValues(QWidget *form, Dataset &entry, const QString &listKey);

// The rows of an assignment list of the definitions library, for a window that
// checks at construction that it has every control a list names.
QList<AssignmentRow> AssignmentRows(const QString &listKey);

// The controls of `form` that the assignment list `listKey` saves and the
// list `narrowerKey` does not name: the inputs a save along the narrower list
// (a save into several records) would drop. Throws as RequireNamed does.
QList<QWidget *> InputsOnlySavedBy(QWidget *form, const QString &listKey, const QString &narrowerKey);

// The input control `name` of `form` that a row of `kind` can use; throws
// TransferError naming the window and the control when there is none.
InputControl &RequireInputControl(QWidget *form, const QString &name, const QString &kind);

// Every control the assignment list `listKey` names, of its row's kind: a
// window calls it at construction, so that a missing or misplaced control
// stops the window from opening instead of failing a later load or save.
// Throws TransferError for the first one missing.
void RequireAssignmentControls(QWidget *form, const QString &listKey);

// Runs the exit check of every input control the form owns on what was typed
// and not checked yet: a save reached by a shortcut, or by a click that takes
// no focus, must not store an unchecked entry.
void CheckPendingEntries(QWidget *form);
