#pragma once
// Which edit buttons, panels and pages of an editing window are usable. The
// rules depend only on the numbers below, so they are decided here without any
// window; ButtonStates.h applies the decision to a window's controls.

#include "core/services/Messages.h"

#include <QList>
#include <QString>

#include <optional>

// Everything the rules look at, gathered by the caller at the moment of the call.
struct EditButtonInput {
    QString formKey;             // "Betr", "Anb", "Kartei", "KDg", ... (compared exactly)
    int mode = 0;                // 0 browsing, 1 a new record is being entered
    qint64 masterCount = 0;      // records of the master dataset (0 when none is passed)
    qint64 detailCount = 0;      // records of the detail dataset (0 when none is passed)
    bool editorRowValid = true;  // the editor grid stands on a data row (see below)
    qint64 farmCount = 0;        // records of the farm list (crop planning only)
    // Record-card lookup lists that some sub-records need.
    qint64 techCount = 0;        // machinery
    qint64 fertiliserCount = 0;  // fertilisers
    qint64 operatorCount = 0;    // operators
    qint64 productCount = 0;     // plant-protection products
    qint64 cropCount = 0;        // crops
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
    bool knownKey = false;       // false: the key matches no window, nothing changes
    QList<ControlState> controls;
    // Record-card sub-records: afterwards the card's pages are all set to
    // `pagesEnabled`, and `ownPage` is enabled again.
    bool setsPages = false;
    bool pagesEnabled = false;
    QString ownPage;
    std::optional<Msg> warning;  // the message to show as a warning, if any

    bool enabled(const QString &name) const; // state of a named control (false if absent)
};

EditButtonDecision DecideEditButtons(const EditButtonInput &in);

// Every control, panel and page name the rules of `formKey` set, and the
// lookup lists (datasets of the window) they count: a window checks at its
// construction that it has them all.
QStringList EditButtonControlNames(const QString &formKey);
QStringList EditButtonLookupLists(const QString &formKey);

// The card's field page and its eight sub-record pages, in the card's order.
const QStringList &KarteiPageNames();
// The eight sub-record keys of the card, in the order the card updates them.
const QStringList &KarteiPanelKeys();
