#pragma once
// The one interface of the program's input controls. The transfer engine, the
// clearing of a panel, the change wiring of the editing controller and the
// texts of controls know a control only through it; what a kind of control
// does with a field lives in its own class, so a new kind is one more class.

#include "core/services/struktur.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <stdexcept>

class Field;
class QObject;
class QWidget;

// One row of an assignment list (kind|direction|control|field|a|b|c|): which
// control shows which field, and how.
struct AssignmentRow {
    QString kind{};          // "se", "fse", "me", "mem", "cb", "de", "chb", "rg" or "ce"
    QString direction{};     // "B" load and save, "Z" load only, "S" save only
    QString control{};       // the control's name
    QString field{};         // the field's name
    qint16 a = 0;            // the kind's first parameter
    qint16 b = 0;            // its second; for numbers the decimals
    bool negatives = false;  // c: a negative number may be stored
};

// The kinds the assignment lists know.
bool IsAssignmentKind(const QString &kind);

// Reads one split row of an assignment list. a and b must be integers (a
// definition that is not raises ConversionError); c allows negatives from 1 on.
AssignmentRow ReadAssignmentRow(const TFeldArr &fields);

// A row names a control that the window does not have, or one of a class the
// row's kind cannot use.
class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputControl {
public:
    virtual ~InputControl() = default;

    // The kind of the assignment lists this control is; empty for a control
    // that no list binds to a field (the list boxes).
    virtual QString assignmentKind() const = 0;

    // The control's value as text: a memo's line breaks as CR LF, a combo's
    // chosen or kept text, a check box's mark, a radio group's item index.
    virtual QString inputText() const = 0;
    // Shows a text set by the program; never clamped or reformatted.
    virtual void setInputText(const QString &text) = 0;
    // Empties the control the way a new record starts.
    virtual void clearInput() = 0;

    // Calls `handler` on every change of the value, typed or set by the
    // program, for as long as `context` lives.
    virtual QMetaObject::Connection connectChanged(QObject *context, std::function<void()> handler) = 0;
    // Calls `handler` on every change the user makes (typing, picking an
    // item, ticking, stepping), not on values the program sets: what counts
    // as unsaved input.
    virtual QMetaObject::Connection connectEdited(QObject *context, std::function<void()> handler) = 0;

    // Shows the field's value, read by the row's parameters.
    virtual void loadField(const Field &field, const AssignmentRow &row);
    // Writes the control's value into the field, by the row's parameters.
    virtual void saveField(Field &field, const AssignmentRow &row) const;

    // Runs the check the control makes when the user leaves it, for what was
    // typed since the last check: a save reached by a shortcut or a click
    // that takes no focus must not store an unchecked entry.
    virtual void checkEntry() {}

    // A stored value survives a save of other inputs byte for byte, also one
    // its control cannot show faithfully (more decimals than shown, a sign
    // the input refuses, a date in another stored form, a mark other than
    // "X", a text the mask or the list would change). So a load notes the
    // value it showed and the text it showed it as; while the control still
    // shows that text, a save writes the noted value instead of converting
    // the text. Emptying the control forgets it: a new record never takes a
    // value that belonged to another.
    // Once the user has changed the input, what it shows is what is saved,
    // also when it reads as the text shown at the load: typing "0" over a
    // stored value shown as "0" stores 0.
    void noteLoaded(const Field &field);
    void forgetLoaded() { m_loaded.reset(); }
    // Writes the noted value of `field` when the control still shows it and
    // the user has not changed it; false when the control's own rule must
    // convert what it shows.
    bool saveLoadedIfShown(Field &field) const;

    // Whether the user changed the input since markUntouched() (or since it
    // was first watched). An entry the input refused and undid leaves the
    // input as it was before that entry: a refused typo is no change.
    bool isTouched() const { return m_touched; }
    void markUntouched();

    // The steps of a checked entry, called by the input itself: the user
    // starts typing an entry; the entry was accepted; the entry was refused
    // and the text before it is shown again.
    void entryStarts();
    void entryRefused();

private:
    void watchEdits();
    void noteEdited();

    struct Loaded {
        QString field;  // the field's name
        QVariant value; // as the record held it
        QString shown;  // the control's text right after the load
        bool touched = false;        // changed by the user since the load
        bool touchedAtEntry = false; // as it was when the entry started
    };
    std::optional<Loaded> m_loaded;
    bool m_touched = false;
    bool m_touchedAtEntry = false;
    bool m_watching = false;
};

// Whether the user changed any of the inputs; and marking them all untouched,
// as a show or a save of their record leaves them.
bool AnyInputTouched(const QList<QPointer<QWidget>> &inputs);
void MarkInputsUntouched(const QList<QPointer<QWidget>> &inputs);

// The input control a widget is, or null.
InputControl *AsInputControl(QWidget *widget);
const InputControl *AsInputControl(const QWidget *widget);
