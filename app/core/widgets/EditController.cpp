#include "core/widgets/EditController.h"

#include "core/data/DBFunc.h"
#include "core/data/Dataset.h"
#include "core/services/EditButtonRules.h"
#include "core/services/Messages.h"
#include "core/widgets/ButtonStates.h"
#include "core/widgets/Components.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InputControl.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KartFunc.h"
#include "core/widgets/TransferFields.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

EditController::EditController(EditSetup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_datasetGuard(m_setup.dataset)
{
    if (!m_setup.window || !m_setup.dataset)
        throw MissingComponentError("Ein Bearbeitungsfenster braucht sein Fenster und seine Daten.");
    requireNames();
    wireInputs();
    wireGrid();
}

void EditController::requireNames()
{
    RequireAssignmentControls(m_setup.window, m_setup.assignList);
    // Every button, panel and page the button rules set, and the lookup lists
    // they count.
    RequireNames(m_setup.window, EditButtonControlNames(m_setup.formKey));
    for (const QString &list : EditButtonLookupLists(m_setup.formKey)) {
        if (!m_setup.window->findChild<Dataset *>(list))
            throw MissingComponentError(QStringLiteral("Dem Fenster %1 fehlt die Liste %2.")
                                            .arg(m_setup.window->objectName(), list)
                                            .toStdString());
    }
    if (m_setup.inputPanel && !m_setup.window->isAncestorOf(m_setup.inputPanel))
        throw MissingComponentError(QStringLiteral("Das Eingabefeld %1 liegt nicht im Fenster %2.")
                                        .arg(m_setup.inputPanel->objectName(), m_setup.window->objectName())
                                        .toStdString());
}

void EditController::wireInputs()
{
    QWidget *scope = m_setup.inputPanel ? m_setup.inputPanel : m_setup.window;
    for (QWidget *widget : OwnedComponents(m_setup.window)) {
        if (widget != scope && !scope->isAncestorOf(widget))
            continue;
        // What the user changes is unsaved input; values the program sets
        // while showing a record (recomputed amounts, reloaded totals) are
        // not, nor an entry the input refused and undid.
        if (AsInputControl(widget))
            m_inputs.append(widget);
    }
    MarkInputsUntouched(m_inputs);
}

void EditController::wireGrid()
{
    TfrmDBG *grid = m_setup.grid;
    if (!grid)
        return;
    connect(grid->dbgGrid, &QAbstractItemView::clicked, this, [this] { guarded([this] { listMoved(); }); });
    // A key pressed and released in the list may have moved it.
    connect(grid, &TfrmDBG::listKeyReleased, this, [this] { guarded([this] { listMoved(); }); });
    connect(grid->dbnGrid, &DbNavigator::clicked, this,
            [this](DbNavigator::Button button) { guarded([this, button] { navigatorUsed(button); }); });
    // The navigator's delete takes the record on display, as Delete does.
    grid->dbnGrid->setDeleteCheck([this] { return navigatorMayDelete(); });
}

bool EditController::navigatorMayDelete()
{
    Dataset *ds = m_datasetGuard.data();
    if (!ds || !HasRecords(*ds))
        return true;
    const auto current = [&] { return ds->fieldByName(m_setup.keyField).asInteger(); };
    if (!m_new && m_shownKey != 0 && current() != m_shownKey
        && !ds->locate(m_setup.keyField, QVariant::fromValue<qint64>(m_shownKey))) {
        // The record on display is gone: nothing is deleted in its place.
        // The inputs show the record the list stands on now, for the user to
        // look at before deleting again.
        showRecord(false);
        selectCurrentRow();
        return false;
    }
    return !deleteRefused(current());
}

void EditController::bindButtons(const EditButtons &buttons)
{
    const auto bind = [this](const QString &name, void (EditController::*step)()) {
        if (name.isEmpty())
            return;
        auto *button = qobject_cast<QAbstractButton *>(RequireNamed(m_setup.window, name));
        if (!button)
            throw MissingComponentError(
                QStringLiteral("%1 im Fenster %2 ist keine Schaltfläche.").arg(name, m_setup.window->objectName()).toStdString());
        connect(button, &QAbstractButton::clicked, this, [this, step] { guarded([this, step] { (this->*step)(); }); });
    };
    bind(buttons.newButton, &EditController::newRecord);
    bind(buttons.saveButton, &EditController::save);
    bind(buttons.breakButton, &EditController::breakNew);
    bind(buttons.deleteButton, &EditController::deleteRecord);
}

void EditController::guarded(const std::function<void()> &action)
{
    // No window as the sender: after the error message the user goes on in
    // this window with what was typed, and the list stands on the record the
    // inputs show.
    RunGuarded(nullptr, [this, &action] {
        try {
            action();
        } catch (...) {
            realignList();
            throw;
        }
    });
}

void EditController::realignList() noexcept
{
    Dataset *ds = m_datasetGuard.data();
    if (m_new || !ds || !ds->isActive())
        return;
    const auto onShownRecord = [this, ds] {
        return m_shownKey != 0 && ds->currentRow() >= 0
            && ds->fieldByName(m_setup.keyField).asInteger() == m_shownKey;
    };
    bool held = true;
    try {
        // A lock that refused the action has been waited for already; the
        // details of the record shown are not waited for a second time.
        const LockWaitSkipped noSecondWait(ds->database());
        if (m_shownKey != 0 && !onShownRecord())
            held = ds->locate(m_setup.keyField, QVariant::fromValue<qint64>(m_shownKey));
    } catch (...) {
        // The cursor moved, but a detail of the record could not be read
        // (the error that brought us here is told instead).
    }
    try {
        // A record on display that the list no longer holds (deleted): what
        // was typed for it can be stored nowhere, and the error said so. The
        // inputs show the list's record, the one the highlight names, so that
        // a Delete or Save that follows takes the record the user sees. Input
        // typed with no record shown stays.
        if (!onShownRecord() && (!isModified() || !held))
            showRecord(false);
        // Also when the cursor already stands on the record shown (a failed
        // save found it there): the click that led here highlighted the row
        // the user pointed at, and the cursor's moves leave the highlight
        // alone. The highlight must name the record a Delete would take.
        highlightAfterFailure();
    } catch (...) {
    }
}

void EditController::updateButtons(EditMode mode)
{
    const Dataset *master = m_setup.buttonMaster ? m_setup.buttonMaster : m_datasetGuard.data();
    UpdateEditButtons(m_setup.window, m_setup.formKey, static_cast<int>(mode), master, m_setup.buttonDetail);
}

// ------------------------------------------------------------------ showing

void EditController::showRecord(bool clear)
{
    Dataset *ds = m_datasetGuard.data();
    const bool open = ds && ds->isActive();
    bool loaded = false;
    if (clear) {
        clearForNew();
    } else if (open && !ds->isEmpty() && !ds->eof()) {
        loadCurrentRecord();
        loaded = true;
    } else if (open && HasRecords(*ds)) {
        ds->last();
        loadCurrentRecord();
        loaded = true;
    } else {
        clearForNew();
    }
    recordShown(loaded);
    // A show leaves nothing to save.
    m_modified = false;
    MarkInputsUntouched(m_inputs);
}

void EditController::loadCurrentRecord()
{
    Dataset &ds = *m_datasetGuard;
    m_shownKey = ds.fieldByName(m_setup.keyField).asInteger();
    TransferFields(m_setup.window, ds, TransferDirection::Load, m_setup.assignList);
}

void EditController::clearForNew()
{
    emptyInputs();
    m_shownKey = 0;
}

void EditController::emptyInputs()
{
    if (m_emptyInputs) {
        m_emptyInputs();
        return;
    }
    ClearInputs(m_setup.window, m_setup.inputPanel ? m_setup.inputPanel->objectName() : QString(), QString());
}

void EditController::selectCurrentRow()
{
    if (m_setup.grid)
        m_setup.grid->SelectCurrentRow();
}

void EditController::focusFirstInput()
{
    // The first input in the window's tab order that the user can type into.
    QWidget *scope = m_setup.inputPanel ? m_setup.inputPanel : m_setup.window;
    QWidget *start = m_setup.window;
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!scope->isAncestorOf(w) || !AsInputControl(w))
            continue;
        if (w->isEnabled() && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void EditController::checkPendingEntry()
{
    // What was typed into the input that still has the focus has not been
    // checked yet (a shortcut or a click that takes no focus).
    CheckPendingEntries(m_setup.window);
}

// ---------------------------------------------------------------- the cycle

void EditController::newRecord()
{
    askSaveIfModified();
    updateButtons(EditMode::NewRecord);
    showRecord(true);
    setNew(true);
    focusFirstInput();
}

void EditController::breakNew()
{
    askSaveIfModified();
    updateButtons(EditMode::Browse);
    showRecord(false);
    setNew(false);
}

void EditController::save()
{
    checkPendingEntry();
    const BusyScope busy;
    Dataset *ds = m_datasetGuard.data();
    if (!ds || !ds->canModify()) {
        // Nothing was saved: whatever was to follow the save (closing, another
        // record, a new one) would drop the input, so it stops here too.
        ShowMessageNumber(Msg::CannotSave, MessageKind::Warning);
        throw ActionStopped();
    }
    try {
        if (m_new)
            writeNewRecord();
        else
            writeShownRecord();
    } catch (...) {
        // The database refused the record and holds what it held before. The
        // dataset drops the refused change too, so that a second Save starts
        // afresh; the inputs keep what the user typed.
        if (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert)
            ds->cancel();
        if (ds->updatesPending())
            ds->cancelUpdates();
        throw;
    }
    setNew(false);
    showRecord(false);
    selectCurrentRow();
    Q_EMIT saved();
}

void EditController::writeNewRecord()
{
    AppendRecord(*m_datasetGuard);
    writeCurrentRecord();
}

void EditController::writeShownRecord()
{
    // The record shown, wherever the cursor went meanwhile. One that is gone
    // (the navigator's delete, another program) is not written, and the user
    // hears so instead of a save that silently did nothing.
    Dataset &ds = *m_datasetGuard;
    if (m_shownKey == 0 || !ds.locate(m_setup.keyField, QVariant::fromValue<qint64>(m_shownKey)))
        throw DatabaseError::recordGone(ds.updatingTable().isEmpty() ? ds.objectName() : ds.updatingTable());
    writeCurrentRecord();
}

void EditController::writeCurrentRecord()
{
    SaveRecordFromControls(m_setup.window, *m_datasetGuard, m_setup.assignList);
    updateButtons(EditMode::Browse);
}

void EditController::setDeleteRefusal(std::function<QString(qint64)> whyNot)
{
    // The navigator asks it too (navigatorMayDelete).
    m_deleteRefusal = std::move(whyNot);
}

bool EditController::deleteRefused(qint64 key) const
{
    if (!m_deleteRefusal || key == 0)
        return false;
    const QString why = m_deleteRefusal(key);
    if (why.isEmpty())
        return false;
    ShowMessageKind(why, MessageKind::Warning);
    return true;
}

void EditController::deleteRecord()
{
    Dataset *ds = m_datasetGuard.data();
    if (deleteRefused(m_shownKey))
        return;
    // The record on display goes, wherever the list's cursor stands; with no
    // record on display (inputs emptied for a new one) nothing goes.
    if (AskYes(Msg::AskDelete) && ds && HasRecords(*ds) && m_shownKey != 0
        && ds->locate(m_setup.keyField, QVariant::fromValue<qint64>(m_shownKey))) {
        try {
            // From browse state: the grid follows the removed row at once, and
            // a record in edit state must not be moved while it is deleted.
            if (ds->state() != DatasetState::Browse)
                ds->cancel();
            ds->deleteRecord();
            ApplyInTransaction(*ds);
            NextRecord(*ds);
        } catch (...) {
            // The database kept the record; so does the list.
            if (ds->updatesPending())
                ds->cancelUpdates();
            throw;
        }
    }
    updateButtons(EditMode::Browse);
    showRecord(false);
    selectCurrentRow();
}

void EditController::setNew(bool on)
{
    if (m_new == on)
        return;
    m_new = on;
    Q_EMIT newStateChanged(on);
}

void EditController::navigatorUsed(DbNavigator::Button button)
{
    listMoved();
    // A deleted row takes its highlight along: the row the list stands on
    // now, whose record the inputs show, is highlighted instead.
    if (button == DbNavigator::Delete)
        selectCurrentRow();
}

void EditController::listMoved()
{
    askSaveIfModified();
    updateButtons(EditMode::Browse);
    showRecord(false);
}

void EditController::listReplaced()
{
    if (m_new)
        return;
    updateButtons(EditMode::Browse);
    showRecord(false);
    selectCurrentRow();
}

void EditController::askSaveIfModified()
{
    checkPendingEntry();
    if (isModified() && AskYes(Msg::AskSaveChanges))
        save();
}
