#pragma once
// The control-to-field transfer engine: moves values between a window's
// input controls and the current record of a dataset along an assignment
// list (rows kind|direction|control|field|a|b|c|), so that no window copies a
// value by hand.
//
// Mode "ZUW" loads the record into the controls (rows with direction Z or
// B), "SP" saves the controls into the record (rows with S or B); the caller
// puts the record into edit or insert state before a save and posts and
// applies afterwards. Control and field names are matched without regard to
// case. Loading sets the controls' values through their setters, so their
// change signals fire as the windows expect.
//
// Failures: a row of an unknown kind shows message 21 (text, ": ", field
// name) and the next row goes on. A control the window does not own, a field
// the dataset lacks, a parameter a or b that is no integer, or a value the
// field cannot take stops the transfer with an exception; the rows before it
// have taken effect, except in a save, where the half-written record is
// cancelled (its edit undone, an appended record dropped) so that it can
// never be posted later.

#include <QString>

#include <stdexcept>

class Dataset;
class QWidget;

// A row names a control that the window does not have, or one of a class the
// row's kind cannot use.
class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Transfers along the assignment list `listKey` of the definitions library.
void TransferFields(QWidget *form, Dataset &dataset, const QString &mode, const QString &listKey);

// Transfers along an assignment list given as text.
void TransferFieldsByList(QWidget *form, Dataset &dataset, const QString &mode, const QString &listText);
