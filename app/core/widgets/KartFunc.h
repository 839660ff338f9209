#pragma once
// Shared form routines of the editing windows (unit KartFunc): the common
// save step, filling a lookup combo with "<code> <name>" items, the SQL of
// the crops valid in a year, closing a form, and a conditional warning.

#include <QString>

class Dataset;
class QComboBox;
class QWidget;

// The common save step of every editing window: the current record goes
// into edit state (a record the caller has just appended stays in insert
// state), the window's controls are written into it along the assignment
// list `listKey` (rows with direction S or B), and the change is applied in
// one database transaction. An error rolls back and passes on unchanged; the
// controls keep the typed values, and the dataset drops the refused change
// (unless it joined a transaction of the caller's, whose end decides): left
// pending there, the next apply of any other change would write it unasked.
// Also a record saved unchanged is checked to be still there (with the row
// it belongs to); a gone one throws DatabaseError::recordGone.
// Returns false, writing nothing, when the dataset has no record to edit.
bool SaveRecordFromControls(QWidget *form, Dataset &dataset, const QString &listKey);

// Fills the combo with "<code> <name>" (one blank) for each row of the
// dataset, or only for the rows whose flag text occurs within "J,j,1,X,x"
// when `flagField` is not empty (an empty flag never does). The dataset is
// left on its first row.
void FillLookupCombo(QComboBox *combo, Dataset &dataset, const QString &codeField,
                     const QString &nameField, const QString &flagField = {});

// The SQL of the crops valid in `year` (definition KULT, the year passed
// unchanged as its first parameter).
QString GetKultSql(const QString &year);

// Closes the form when there is one (its close handling frees it).
void CloseForm(QWidget *form);

// Shows `text` as a warning (kind W) when `condition` holds and `skip` is
// not set.
void WarnIf(const QString &text, bool skip, bool condition);
