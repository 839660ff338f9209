#pragma once
// Which edit buttons, panels and pages of an editing window are usable. The
// rules depend only on the numbers below, so they are decided here without any
// window; ButtonStates.h applies the decision to a window's controls.

#include "core/services/Messages.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Everything the rules look at, gathered by the caller at the moment of the call.
struct EditButtonInput {
    QString formKey;             // "Betr", "Anb", "Kartei", "KDg", ... (compared exactly)
    int mode = 0;                // 0 browsing, 1 a new record is being entered
    qint64 masterCount = 0;      // records of the master dataset (0 when none is passed)
    qint64 detailCount = 0;      // records of the detail dataset (0 when none is passed)
    bool editorRowValid = true;  // the editor grid stands on a data row (see below)
    qint64 farmCount = 0;        // records of the farm list (crop planning only)
    // Records of the lookup lists the key's page needs (EditButtonLookupLists),
    // by list name; a list not given counts as empty.
    QHash<QString, qint64> lookupCounts{};
    bool fieldRowsSelected = false; // at least one row of the card's field grid is selected
    bool fieldHasArea = false;      // SchlagHa of the card's current field is greater than 0
};

// The enabled state of one control, named by its objectName.
struct ControlState {
    QString name;
    bool enabled = false;
    bool operator==(const ControlState &) const = default;
};

struct EditButtonDecision {
    QList<ControlState> controls;
    // Record-card sub-records: afterwards the card's pages are all set to
    // `pagesEnabled`, and `ownPage` is enabled again.
    bool setsPages = false;
    bool pagesEnabled = false;
    QString ownPage;
    std::optional<Msg> warning;  // the message to show as a warning, if any

    bool enabled(const QString &name) const; // state of a named control (false if absent)
};

// What the rules know of the windows is handed down by the modules that own
// them when the program starts (the shell's form registrations), and again by
// a window made on its own; handing the same rows twice changes nothing.
//
// A page of the record card for one kind of a field's records: its form key
// (also the buttons' infix: bbtn<key>Neu, Save, Break) and the names of its
// controls and lists.
struct RecordPageButtons {
    QString key;
    QString page;              // the card's page
    QString inputPanel;        // usable while an entry can be typed
    QString buttonPanel;       // New, Break and Save
    QString gridPanel;         // the list of the page's records
    QString records;           // the card's dataset of these records
    QStringList lookupLists;   // lists that must hold a row before an entry is made
    QStringList recordButtons; // actions on the record shown: usable while the list has one
};
// The card's head page and its record pages, in the card's order.
void RegisterRecordCardPages(const QString &headPage, const QList<RecordPageButtons> &pages);
const QList<RecordPageButtons> &RecordCardPages();
// The form keys of the master-data editors (their controls are named after
// the key: bbtn<key>Neu, p<key>L, p<key>Grid, ...).
void RegisterMasterEditorKeys(const QStringList &keys);

// Decides for a known form key; a key no module handed down is a programming
// error (std::invalid_argument): its window's buttons would stay as they are.
EditButtonDecision DecideEditButtons(const EditButtonInput &in);

// Every control, panel and page name the rules of `formKey` set, and the
// lookup lists (datasets of the window) they count: a window checks at its
// construction that it has them all.
QStringList EditButtonControlNames(const QString &formKey);
QStringList EditButtonLookupLists(const QString &formKey);

// The card's field page and its record pages, in the card's order.
QStringList KarteiPageNames();
// The record pages' keys of the card, in the order the card updates them.
QStringList KarteiPanelKeys();
