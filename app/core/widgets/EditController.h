#pragma once
// The editing cycle every editing window runs on: a window (or one panel of
// it) shows one record of a dataset in its input controls, bound by an
// assignment list, and offers New, Save, Break and Delete.
//
// The controller is not a widget: it holds the window's controls, dataset and
// definitions by reference and owns the cycle and its state.
// - Showing: a record of the dataset is loaded into the inputs (the current
//   one, or the last when the cursor stands past the end), or the inputs are
//   emptied; either way the input counts as unchanged afterwards.
// - New empties the inputs for a new record; Save then appends. Break (the
//   record card's panels) gives the new record up and shows the current one.
// - Save writes the inputs into the new record or into the record shown (found
//   again by its key) and applies it to the database in one transaction. A
//   save either writes or throws: a failed save passes the error on with the
//   database and the dataset as they were and the typed input kept; a record
//   shown that is gone is DatabaseError::recordGone; a list that cannot be
//   modified shows message 5 and throws ActionStopped. Whatever was to
//   follow a save that did not happen (closing, another record) stops.
// - Changed input is guarded: before anything overwrites it (New, Break,
//   another record, closing the window) message 7 asks whether to save it
//   first; Delete asks message 6 and deletes the record on display.
// - After any failure the list's cursor, its highlight and the inputs show
//   the same record: a later Delete or Save never takes a record the user
//   only clicked at. When the record shown is gone from the list, that is the
//   list's record, and what was typed for the gone one is dropped (the error
//   said it could not be stored). The navigator's delete, like Delete, takes
//   the record on display.
// - Every change of state updates the window's edit buttons by its form key.
//
// A window creates the controller once its form exists:
//     m_editor = new EditController({.window = this, .dataset = m_list,
//                                    .keyField = "idDuenger", .assignList = "ZUW_DG",
//                                    .formKey = "Dg", .grid = m_gridFrame}, this);
//     m_editor->bindButtons({.newButton = "bbtnDgNeu", .saveButton = "bbtnDgSave",
//                            .deleteButton = "bbtnDgDel"});
// Every control its assignment list names and every name its button rules set
// must exist: the constructor throws MissingComponentError or TransferError
// otherwise. A window with more to do derives from the controller and
// overrides the steps (how a new record starts, how it is written).

#include "core/widgets/DbNavigator.h"
#include "core/widgets/InputControl.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Dataset;
class QWidget;
class TfrmDBG;

// What a controller edits, by name.
struct EditSetup {
    QWidget *window = nullptr;     // the window that owns the controls and the buttons
    QWidget *inputPanel = nullptr; // New empties the inputs of this panel (null: of the whole window)
    Dataset *dataset = nullptr;    // the records edited
    QString keyField{};            // the dataset's key field
    QString assignList{};          // the assignment list binding the inputs to the fields
    QString formKey{};             // the key of the edit-button rules
    const Dataset *buttonMaster = nullptr; // the rules' master dataset (null: the edited dataset)
    const Dataset *buttonDetail = nullptr; // the rules' detail dataset
    TfrmDBG *grid = nullptr;       // the list of the records, if the window shows one
};

// The buttons the controller answers, by name; an empty name means the
// window has no such button.
struct EditButtons {
    QString newButton{};
    QString saveButton{};
    QString breakButton{};
    QString deleteButton{};
};

// The modes of the edit-button rules.
enum class EditMode { Browse = 0, NewRecord = 1 };

class EditController : public QObject {
    Q_OBJECT
public:
    explicit EditController(EditSetup setup, QObject *parent = nullptr);

    const EditSetup &setup() const { return m_setup; }
    Dataset *dataset() const { return m_setup.dataset; }

    // True from New until the next Save or Break.
    bool isNew() const { return m_new; }
    // True from the user's first change of an input until the record is
    // shown again or saved (or from markModified on).
    bool isModified() const { return m_modified || AnyInputTouched(m_inputs); }
    // The key of the record shown; 0 after the inputs were emptied.
    qint64 shownKey() const { return m_shownKey; }

    // Connects the named buttons to New, Save, Break and Delete; each runs
    // guarded, so an error is shown and the window stays open with the input.
    void bindButtons(const EditButtons &buttons);

    // How the inputs are emptied for a new record; the default empties every
    // input of the input panel.
    void setEmptyInputs(std::function<void()> emptyInputs) { m_emptyInputs = std::move(emptyInputs); }

    // Why the record of a key may not be deleted (empty: it may). A refused
    // record is kept, by Delete and by the list's navigator alike, and the
    // reason is shown as a warning instead of the question.
    void setDeleteRefusal(std::function<QString(qint64 key)> whyNot);

    // ---- the cycle ----------------------------------------------------------
    // Shows the current record (clear: empties the inputs instead).
    void showRecord(bool clear = false);
    void newRecord();
    void breakNew();
    void save();
    // Asks message 6 and deletes the record on display on Yes (found again
    // by its key, wherever the list's cursor stands).
    void deleteRecord();
    // The list moved (a click, a key, the navigator): unsaved input is asked
    // about, then the record under the cursor is shown.
    virtual void listMoved();
    // The whole list was replaced behind the inputs (an import): unless a new
    // record is being typed, the inputs show the list's current record.
    void listReplaced();

    // Message 7 when the input was changed, and a save on Yes. Throws what the
    // save throws, so that the caller does not overwrite the input (a window
    // about to close stays open, TaskWindow.h).
    void askSaveIfModified();
    // A save the window asked for (askSaveIfModified) failed: the list, its
    // highlight and the inputs show one record again, as after a failure of
    // the controller's own buttons. Never throws.
    void realignAfterFailure() noexcept { realignList(); }

    void updateButtons(EditMode mode);
    void markModified() { m_modified = true; }
    // Nothing counts as unsaved or new any more (the inputs stay as they are).
    void resetState()
    {
        setNew(false);
        m_modified = false;
        MarkInputsUntouched(m_inputs);
    }

Q_SIGNALS:
    // A record was written (after New or in place).
    void saved();
    // New was pressed (true), or the new record was saved or broken off.
    void newStateChanged(bool isNew);

protected:
    // Empties the inputs as a new record starts (see setEmptyInputs).
    virtual void emptyInputs();
    // After a show: `loaded` tells a record was loaded rather than the inputs
    // emptied. Values derived from the record are shown here.
    virtual void recordShown(bool loaded) { Q_UNUSED(loaded); }
    // The list's navigator was used; by default the list moved.
    virtual void navigatorUsed(DbNavigator::Button button);
    // Writes the inputs as a new record: appended, then written.
    virtual void writeNewRecord();
    // Writes the inputs into the record shown, found again by its key.
    virtual void writeShownRecord();
    // Writes the inputs into the dataset's current record and applies it.
    virtual void writeCurrentRecord();

    // Runs an action of the window; an error is shown and the window stays,
    // with the list back on the record the inputs show.
    void guarded(const std::function<void()> &action);
    // After a failure: the list's cursor goes back to the record on display
    // (or, when the list no longer holds it and nothing was typed, the inputs
    // show the list's record). Never throws.
    void realignList() noexcept;
    // After a failure: the list's highlight names the record shown. A window
    // whose failed save leaves several rows chosen on purpose keeps those.
    virtual void highlightAfterFailure() { selectCurrentRow(); }

private:
    void setNew(bool on);
    void loadCurrentRecord();
    void clearForNew();
    void focusFirstInput();
    void selectCurrentRow();
    void checkPendingEntry();
    void wireInputs();
    void wireGrid();
    void requireNames();
    // Shows the refusal when the record of `key` may not be deleted.
    bool deleteRefused(qint64 key) const;
    // Before the list's navigator deletes: its cursor stands on the record
    // on display; false (nothing deleted) when that record is gone or
    // refused.
    bool navigatorMayDelete();

    EditSetup m_setup;
    QPointer<Dataset> m_datasetGuard;
    std::function<void()> m_emptyInputs;
    std::function<QString(qint64)> m_deleteRefusal;
    bool m_new = false;
    bool m_modified = false;           // set by the window: markModified
    QList<QPointer<QWidget>> m_inputs; // the inputs the user may change
    qint64 m_shownKey = 0;
};
