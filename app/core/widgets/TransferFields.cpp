#include "core/widgets/TransferFields.h"

#include "core/data/Dataset.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/Texts.h"
#include "core/widgets/Components.h"

#include <QWidget>

namespace {

// Trimmed direction is a non-empty part of `allowed` ("ZB" or "SB").
bool directionApplies(const QString &direction, const QString &allowed)
{
    const QString trimmed = TrimBlanks(direction);
    return !trimmed.isEmpty() && allowed.contains(trimmed);
}

} // namespace

namespace {

InputControl &requireInputControlIn(const QWidget *form, const QList<QWidget *> &components, const QString &name,
                                    const QString &kind)
{
    const QString window = form ? form->objectName() : QString();
    QWidget *widget = FindComponentIn(components, name);
    if (!widget)
        throw TransferError(
            QStringLiteral("Das Fenster %1 hat kein Eingabefeld %2.").arg(window, name).toStdString());
    InputControl *control = AsInputControl(widget);
    if (!control || control->assignmentKind() != kind)
        throw TransferError(QStringLiteral("Das Eingabefeld %1 passt nicht zur Art %2.").arg(name, kind).toStdString());
    return *control;
}

} // namespace

InputControl &RequireInputControl(QWidget *form, const QString &name, const QString &kind)
{
    return requireInputControlIn(form, OwnedComponents(form), name, kind);
}

void RequireAssignmentControls(QWidget *form, const QString &listKey)
{
    const QList<QWidget *> components = OwnedComponents(form);
    for (const AssignmentRow &row : AssignmentRows(listKey)) {
        if (IsAssignmentKind(row.kind))
            requireInputControlIn(form, components, row.control, row.kind);
    }
}

void CheckPendingEntries(QWidget *form)
{
    for (QWidget *widget : OwnedComponents(form)) {
        if (InputControl *input = AsInputControl(widget))
            input->checkEntry();
    }
}

QList<AssignmentRow> AssignmentRows(const QString &listKey)
{
    QList<AssignmentRow> rows;
    for (const TFeldArr &fields : SplitTable(GetFieldAssignments(listKey), 7))
        rows.append(ReadAssignmentRow(fields));
    return rows;
}

void TransferFields(QWidget *form, Dataset &dataset, TransferDirection direction, const QString &listKey)
{
    TransferFieldsByList(form, dataset, direction, GetFieldAssignments(listKey));
}

void TransferFieldsByList(QWidget *form, Dataset &dataset, TransferDirection direction, const QString &listText)
{
    const TDim2Arr table = SplitTable(listText, 7);
    const bool saving = direction == TransferDirection::Save;
    const QList<QWidget *> components = OwnedComponents(form);
    const QString applies = saving ? QStringLiteral("SB") : QStringLiteral("ZB");
    try {
        for (const TFeldArr &fields : table) {
            const AssignmentRow row = ReadAssignmentRow(fields);
            if (!IsAssignmentKind(row.kind)) {
                ShowMessageKind(MessageText(Msg::UnknownControlKind) + QStringLiteral(": ") + row.field,
                                MessageKind::Error);
                continue;
            }
            if (!directionApplies(row.direction, applies))
                continue;
            InputControl &control = requireInputControlIn(form, components, row.control, row.kind);
            Field &field = dataset.fieldByName(row.field);
            if (saving)
                control.saveField(field, row);
            else
                control.loadField(field, row);
        }
    } catch (...) {
        // A save that stops half-way must not leave its half-written record
        // to be posted by the next move or append.
        if (saving && (dataset.state() == DatasetState::Edit || dataset.state() == DatasetState::Insert))
            dataset.cancel();
        throw;
    }
}

RecordValues CaptureFieldValues(QWidget *form, Dataset &entry, const QString &listKey)
{
    const QString listText = GetFieldAssignments(listKey);
    QStringList written;
    for (const TFeldArr &fields : SplitTable(listText, 7)) {
        const AssignmentRow row = ReadAssignmentRow(fields);
        if (IsAssignmentKind(row.kind) && directionApplies(row.direction, QStringLiteral("SB")))
            written.append(row.field);
    }
    if (entry.state() == DatasetState::Edit || entry.state() == DatasetState::Insert)
        entry.cancel();
    entry.append();
    RecordValues values;
    try {
        TransferFieldsByList(form, entry, TransferDirection::Save, listText);
        values = RecordValues::fromCurrent(entry, written);
    } catch (...) {
        if (entry.state() == DatasetState::Insert)
            entry.cancel();
        throw;
    }
    entry.cancel();
    return values;
}
