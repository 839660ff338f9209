#pragma once
// What the seven master-data windows (farms, fertilisers, products,
// operators, crops, machinery, measures) have in common: a window, its list
// in a grid frame, and the editing controller that runs New, Save, Back and
// Delete on it.
//
// Each window is an input area with the fields of one record and the buttons
// New, Save, Back and Delete, above a read-only list of every record of its
// table. Moving in the list shows the record under the cursor; New empties
// the inputs for a new record; Save appends or updates that record and applies
// it to the database at once; Delete removes the record under the cursor.
// Unsaved input is guarded: before anything overwrites it (New, a move in the
// list, closing the window by any way, Escape included) message 7 asks
// whether to save it first. Placement, the first show and closing are those
// of every task window (TaskWindow.h).
//
// A window is mostly its Designer form and the keys below. Its components
// follow one naming scheme with <X> = the form key ("Dg"): the input panel
// p<X>L, the buttons bbtn<X>Neu, bbtn<X>Save, bbtn<X>Close and bbtn<X>Del,
// and the panel p<X>Grid that receives the list. The assignment list binds
// the inputs to the fields.
//
// A window derives from TMasterEditor, builds its form (setupUi) and calls
// SetupEditor; a new record that starts with more than emptied inputs sets
// its own emptying on the controller.

#include "core/data/DataSource.h"
#include "core/data/Dataset.h"
#include "core/widgets/TaskWindow.h"

#include <QPointer>
#include <QString>

class EditController;
class TfrmDBG;

// The definitions and names that make one master-data window.
struct MasterEditorKeys {
    QString formKey{};    // "Dg": edit-button states, grid layout, component names
    QString caption{};    // "Dünger"
    QString table{};      // "duenger"
    QString keyField{};   // "idDuenger"
    QString sortField{};  // "DungName": the order in which the list shows its rows
    QString sqlKey{};     // "DUNG": the list's SQL
    QString gridList{};   // "DGGRID"
    QString buttonList{}; // "BTNDG"
    QString assignList{}; // "ZUW_DG"
    QString frameName{};  // "frmDg"
    bool keepLayout = true; // the list's column layout is kept in the parameter file
};

class TMasterEditor : public TaskWindow {
    Q_OBJECT
public:
    ~TMasterEditor() override;

    const MasterEditorKeys &Keys() const { return m_keys; }
    // The list the window edits (null when there is none, e.g. the farm list
    // before the database was opened).
    Dataset *ListDataset() const { return m_list.data(); }
    TfrmDBG *GridFrame() const { return m_gridFrame; }
    EditController *Editor() const { return m_editor; }

    // State, for the tests and the window's own rules.
    bool NewEntry() const;
    bool IsModified() const;
    qint64 ShownKey() const;

protected:
    TMasterEditor(QWidget *owner, MasterEditorKeys keys);

    // Builds the list, the grid and the editing controller, once the form's
    // components exist. With `sharedList` the window edits that list (the
    // data module's farm list); otherwise it makes and opens a list of its own
    // on its table. Throws when the form lacks a name its definitions use.
    void SetupEditor(Dataset *sharedList = nullptr, DataSource *sharedSource = nullptr);

    // The whole list was replaced behind the inputs (the crop import).
    void ListReplaced();

    void FormShow() override;
    // Every way of closing (Back, Escape, Alt+F4, the dispatcher) asks about
    // unsaved input first; a failed save keeps the window open.
    bool ConfirmClose() override;
    void FormClose() override;

private:
    void OpenList();

    MasterEditorKeys m_keys;
    TfrmDBG *m_gridFrame = nullptr;
    QPointer<Dataset> m_list;
    QPointer<DataSource> m_source;
    EditController *m_editor = nullptr;
    bool m_ownList = false;
};
