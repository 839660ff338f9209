#pragma once
// What the seven master-data windows (farms, fertilisers, products,
// operators, crops, machinery, measures) have in common.
//
// Each window is an input area with the fields of one record and the buttons
// New, Save, Back and Delete, above a read-only list of every record of its
// table. Moving in the list shows the record under the cursor; New empties
// the inputs for a new record; Save appends or updates that record and applies
// it to the database at once; Delete removes the record under the cursor.
// Unsaved input is guarded: before anything overwrites it (New, Back, a move
// in the list) message 7 asks whether to save it first.
//
// A window is mostly its Designer form and the keys below. Its components
// follow one naming scheme with <X> = the form key ("Dg"): the top panel
// p<X>Maske holding the input panel p<X>L and the button panel p<X>R with
// bbtn<X>Neu, bbtn<X>Save, bbtn<X>Close and bbtn<X>Del, and the panel p<X>Grid
// that receives the list. The assignment list binds the inputs to the fields.
//
// A window derives from TMasterEditor, builds its form (setupUi) and calls
// SetupEditor; it overrides EmptyInputs when a new record starts with more
// than emptied inputs.

#include "core/data/DataSource.h"
#include "core/data/Dataset.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QPushButton;
class TfrmDBG;

// The definitions and names that make one master-data window.
struct MasterEditorKeys {
    QString formKey;    // "Dg": edit-button states, grid layout, component names
    QString caption;    // "Dünger"
    QString table;      // "duenger"
    QString keyField;   // "idDuenger"
    QString sortField;  // "DungName": the order in which the list shows its rows
    QString sqlKey;     // "DUNG": the list's SQL
    QString gridList;   // "DGGRID"
    QString buttonList; // "BTNDG"
    QString assignList; // "ZUW_DG"
    QString frameName;  // "frmDg"
    bool keepLayout = true; // the list's column layout is kept in the parameter file
};

class TMasterEditor : public QDialog {
    Q_OBJECT
public:
    ~TMasterEditor() override;

    const MasterEditorKeys &Keys() const { return m_keys; }
    // The list the window edits (null when there is none, e.g. the farm list
    // before the database was opened).
    Dataset *ListDataset() const { return m_list.data(); }
    TfrmDBG *GridFrame() const { return m_gridFrame; }

    // State, for the tests and the window's own rules.
    bool NewEntry() const { return m_newEntry; }
    bool IsModified() const { return m_modified; }
    qint32 ShownKey() const { return m_shownKey; }

public Q_SLOTS:
    // The buttons.
    void bbtnNeuClick();
    void bbtnSaveClick();
    void bbtnCloseClick();
    void bbtnDelClick();
    // Change of any input: the record shown has unsaved input.
    void Change();

protected:
    TMasterEditor(QWidget *owner, MasterEditorKeys keys);

    // Builds the list and binds it, once the form's components exist. With
    // `sharedList` the window edits that list (the data module's farm list);
    // otherwise it makes and opens a list of its own on its table.
    void SetupEditor(Dataset *sharedList = nullptr, DataSource *sharedSource = nullptr);

    // Empties the inputs for a new record; the default empties every input of
    // the window.
    virtual void EmptyInputs();

    // The whole list was replaced behind the inputs (the crop import): the
    // record they show is gone and its key may now belong to another record,
    // so they show the list's current record, unless a new record is being
    // typed (its Save appends and is safe).
    void ListReplaced();

    // A component of the form by name (null when it has none).
    QWidget *Component(const QString &name) const;

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Closing by any way (Back, the dispatcher) ends here once.
    void done(int result) override;

private:
    void FormShow();
    void FormClose();
    void OpenList();
    void WireGridEvents();
    void WireInputs();

    void LoadOrClear(bool clear);
    void ClearForNew();
    void LoadCurrentRecord();
    void SaveEntry();
    void DeleteCurrentRecord();
    void WriteEntry();
    void AskSaveIfModified();
    void ListMoved();
    void UpdateButtons(int mode);

    // Runs a handler; an error is shown as an error message and leaves the
    // window open with what the user typed.
    void Guarded(const std::function<void()> &action);

    MasterEditorKeys m_keys;
    TfrmDBG *m_gridFrame = nullptr;
    QPointer<Dataset> m_list;
    QPointer<DataSource> m_source;
    bool m_ownList = false;
    bool m_newEntry = false;
    bool m_modified = false;
    qint32 m_shownKey = 0;
    bool m_closed = false;
};
