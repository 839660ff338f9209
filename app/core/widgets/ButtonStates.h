#pragma once
// Edit-button states of the editing windows and the blue labels of the
// inputs that a save writes into every selected row.
//
// A window calls UpdateEditButtons after every change of state (showing,
// New, Break, Save, Delete, moving in the grid) with its form key ("Betr",
// "Dg", ..., "Anb", "Kartei", "KBunt" ... "KAum"), the mode (0 browsing, 1 a
// new record is being entered) and its master and detail datasets. The
// controls are found by their objectName in `window`; the rules themselves
// are in EditButtonRules.h.

#include "core/services/EditButtonRules.h"

#include <QColor>
#include <QString>

class Dataset;
class QAbstractItemView;
class QWidget;

// Gathers the record counts, the editor grid's row, the card's lookup lists
// (the datasets the key's rules name, owned by the window),
// the card's field-grid selection (frame "frmKart") and the farm list, decides
// and applies; shows message 25 or 26 as a warning where the rules ask for it.
void UpdateEditButtons(QWidget *window, const QString &formKey, int mode, const Dataset *master,
                       const Dataset *detail);

// Sets the enabled state of the named controls of `window`. Record-card page
// rules go through EnableKarteiPages. Controls that do not exist are skipped.
void ApplyEditButtonDecision(QWidget *window, const EditButtonDecision &decision);

// The record card (`card`, with its field dataset uqSchlag): the card's own
// buttons, then every sub-record panel, then the field grid's navigator,
// usable only while at most one field row is selected.
void UpdateKarteiButtons(QWidget *card);
// Every record page of the card in mode 0, in the card's order, each with
// the card's dataset of its records.
void UpdateKarteiPanelButtons(QWidget *card);
// Enables or disables the card's field grid panel pKartGrid, its field page
// and its eight sub-record pages, then enables `currentPage` again.
void EnableKarteiPages(QWidget *card, bool enabled, const QString &currentPage);

// While more than one row of `grid` is selected the labels (and radio groups)
// of `window` named in the control-name list `listKey` are blue; `flag` is the
// window's own highlight state. Nothing happens when `text1` and `text2`
// differ (the card passes "tsKartA" and its active page's name, so only its
// field page highlights).
void ToggleMultiSelectHighlight(QWidget *window, QAbstractItemView *grid, bool &flag,
                                const QString &text1, const QString &text2, const QString &listKey);
// Colours the labels and radio groups (exactly those classes) whose name occurs
// within the list text; an invalid colour restores the default.
void HighlightListedLabels(QWidget *window, const QString &listKey, const QColor &colour);
