#include "core/widgets/TransferFields.h"

#include "core/data/Dataset.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/Texts.h"
#include "core/widgets/Components.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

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

namespace {

// An assignment list as a window uses it: its rows read once, and each row's
// control found once. A window keeps the lists it has used while it lives,
// so that loading a record (several lists, each a few dozen rows) no longer
// walks all of the window's controls for every row.
struct ResolvedRow {
    AssignmentRow row;
    bool known = false;        // a kind the lists know
    QPointer<QWidget> control; // found at the first use of the row
};

using ResolvedList = std::vector<ResolvedRow>;

// The parsed rows of `listText`, or nothing when a row cannot be read (its
// error is then raised by the plain walk, at its row).
std::optional<ResolvedList> parseList(const QString &listText)
{
    ResolvedList rows;
    try {
        for (const TFeldArr &fields : SplitTable(listText, 7)) {
            ResolvedRow resolved;
            resolved.row = ReadAssignmentRow(fields);
            resolved.known = IsAssignmentKind(resolved.row.kind);
            rows.push_back(std::move(resolved));
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return rows;
}

// The lists each living window has used, by their text.
QHash<const QWidget *, QHash<QString, std::shared_ptr<ResolvedList>>> &listsOfWindows()
{
    // Never freed: a window destroyed during the program's exit still finds
    // it to take itself out.
    static auto *lists = new QHash<const QWidget *, QHash<QString, std::shared_ptr<ResolvedList>>>();
    return *lists;
}

std::shared_ptr<ResolvedList> resolvedList(QWidget *form, const QString &listText)
{
    auto &windows = listsOfWindows();
    auto window = windows.find(form);
    if (window == windows.end()) {
        window = windows.insert(form, {});
        QObject::connect(form, &QObject::destroyed, [form] { listsOfWindows().remove(form); });
    }
    auto list = window->constFind(listText);
    if (list != window->constEnd())
        return *list;
    std::optional<ResolvedList> parsed = parseList(listText);
    if (!parsed)
        return nullptr;
    auto made = std::make_shared<ResolvedList>(std::move(*parsed));
    window->insert(listText, made);
    return made;
}

// Names compare as the component search compares them: a to z without
// regard to case, every other character as it is.
bool sameNameIgnoringCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upper(a[i].unicode()) != upper(b[i].unicode()))
            return false;
    return true;
}

// A control found earlier still counts while it lives, keeps its name and
// still sits in the window.
bool stillTheControl(const QWidget *form, const QWidget *control, const QString &name)
{
    if (!control || !sameNameIgnoringCase(control->objectName(), name))
        return false;
    for (const QWidget *up = control->parentWidget(); up; up = up->parentWidget())
        if (up == form)
            return true;
    return false;
}

// One row: a load notes what it showed; a save writes a value the control
// still shows as loaded back as stored, and converts anything else.
void transferRow(InputControl &control, Field &field, const AssignmentRow &row, bool saving)
{
    if (saving) {
        if (!control.saveLoadedIfShown(field))
            control.saveField(field, row);
    } else {
        control.loadField(field, row);
        control.noteLoaded(field);
    }
}

// The plain walk over an assignment list, for a list with a row that cannot
// be read or for no window at all: it stops at the faulty row as always.
void transferUnresolved(QWidget *form, Dataset &dataset, bool saving, const QString &listText)
{
    const QList<QWidget *> components = OwnedComponents(form);
    const QString applies = saving ? QStringLiteral("SB") : QStringLiteral("ZB");
    for (const TFeldArr &fields : SplitTable(listText, 7)) {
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
        transferRow(control, field, row, saving);
    }
}

void transferResolved(QWidget *form, Dataset &dataset, bool saving, ResolvedList &rows)
{
    const QString applies = saving ? QStringLiteral("SB") : QStringLiteral("ZB");
    std::optional<QList<QWidget *>> components; // walked only when a control must be found
    for (ResolvedRow &resolved : rows) {
        const AssignmentRow &row = resolved.row;
        if (!resolved.known) {
            ShowMessageKind(MessageText(Msg::UnknownControlKind) + QStringLiteral(": ") + row.field,
                            MessageKind::Error);
            continue;
        }
        if (!directionApplies(row.direction, applies))
            continue;
        InputControl *control = nullptr;
        if (stillTheControl(form, resolved.control, row.control)) {
            control = AsInputControl(resolved.control.data());
            if (!control || control->assignmentKind() != row.kind)
                control = nullptr; // reported by the search below
        }
        if (!control) {
            if (!components)
                components = OwnedComponents(form);
            control = &requireInputControlIn(form, *components, row.control, row.kind);
            resolved.control = FindComponentIn(*components, row.control);
        }
        Field &field = dataset.fieldByName(row.field);
        transferRow(*control, field, row, saving);
    }
}

} // namespace

void TransferFieldsByList(QWidget *form, Dataset &dataset, TransferDirection direction, const QString &listText)
{
    const bool saving = direction == TransferDirection::Save;
    // What was typed and not checked yet (a save reached by a shortcut that
    // takes no focus) meets the inputs' gate first: a refused entry never
    // reaches the record, whichever window saves.
    if (saving && form)
        CheckPendingEntries(form);
    try {
        // Held by this call too: a handler run by a load may not take the
        // rows from under it.
        const std::shared_ptr<ResolvedList> rows = form ? resolvedList(form, listText) : nullptr;
        if (rows)
            transferResolved(form, dataset, saving, *rows);
        else
            transferUnresolved(form, dataset, saving, listText);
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
    if (form)
        CheckPendingEntries(form);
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

QList<QWidget *> InputsOnlySavedBy(QWidget *form, const QString &listKey, const QString &narrowerKey)
{
    QSet<QString> narrower;
    for (const AssignmentRow &row : AssignmentRows(narrowerKey))
        narrower.insert(row.control.toLower());
    QList<QWidget *> inputs;
    for (const AssignmentRow &row : AssignmentRows(listKey)) {
        if (row.direction == QLatin1String("Z") || narrower.contains(row.control.toLower()))
            continue;
        inputs.append(RequireNamed(form, row.control));
    }
    return inputs;
}
