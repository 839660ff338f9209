#pragma once
// The input controls of the program's editing windows, one class per control
// kind of the assignment lists (se, fse, me, mem, cb, de, chb, rg, ce) plus the
// check list box. They are placed in Designer .ui files as promoted widgets
// (header "core/InputControls.h", base class as named below).
//
// What every control guarantees:
// - text()/setText() give the text the transfer engine reads and writes; a
//   programmatically set text is never clamped or reformatted on the way in;
// - changed() fires on every change of the value, typed or set by the
//   program (the forms' modified flag and the change handlers that the
//   record card relies on while loading hang on it);
// - the background shows the tooltip colour while the control has the focus;
// - number controls check their text when the user leaves them: an invalid
//   or empty text becomes "0" or "0,00" and the message
//   "Eingabe FALSCH oder FEHLEND!" is shown; a date edit expands a two-digit
//   year and silently empties a text that is not a date.

#include "core/widgets/InterfaceFunc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QRadioButton;

// What the controls below share. These are templates over the Qt base class
// rather than a QObject base of their own, since moc takes no template
// classes: each control stays a Q_OBJECT class that declares its own
// changed() signal and properties. (The radio group colours itself from its
// buttons' focus, see its eventFilter.)

// The background shows the tooltip colour while the control has the focus.
template <class Base>
class InputControl : public Base {
public:
    using Base::Base;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        SetFocusColor(this);
        Base::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        SetDefaultColor(this);
        Base::focusOutEvent(event);
    }
};

// A control whose text is checked when the user leaves it. Control is the
// class deriving from this one: the check reads and puts the text with
// Control's own text() and setText() (a spin edit's are not the spin box's).
template <class Control, class Base>
class CheckedInputControl : public InputControl<Base> {
public:
    using InputControl<Base>::InputControl;

protected:
    // Whether the text is checked at all.
    virtual bool checksOnExit() const { return true; }
    // The text the control is to show once the user has left it; it may
    // change the text itself first.
    virtual QString checkedText() = 0;

    void focusOutEvent(QFocusEvent *event) override
    {
        if (checksOnExit() && !m_inExitCheck && isExit(event) && this->isEnabled()
            && !this->isReadOnly()) {
            m_inExitCheck = true;
            auto *control = static_cast<Control *>(this);
            const QString checked = checkedText();
            if (checked != control->text())
                control->setText(checked);
            m_inExitCheck = false;
        }
        InputControl<Base>::focusOutEvent(event);
    }

private:
    // The user left the control for another control of the window. Focus that
    // moves to another window (a message box, a popup) is no exit: the
    // exit check does not run then, and the check must not run twice.
    static bool isExit(const QFocusEvent *event)
    {
        switch (event->reason()) {
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            return false;
        default:
            return true;
        }
    }

    bool m_inExitCheck = false;
};

// What the two spin edits share: their text is the line edit's, a text may
// be held as set rather than shown as a value, changed() fires once per new
// text, and the exit check can be switched off.
template <class Control, class Base>
class SpinInputControl : public CheckedInputControl<Control, Base> {
public:
    using CheckedInputControl<Control, Base>::CheckedInputControl;

    QString text() const { return this->lineEdit()->text(); }

    bool checkOnExit() const { return m_checkOnExit; }
    void setCheckOnExit(bool on) { m_checkOnExit = on; }

protected:
    // Called at the end of the constructor, once the range is set.
    void watchText()
    {
        m_lastText = text();
        // The spin box redraws its text with the line edit's signals blocked, so
        // both the line edit's and the spin box's own text signal are watched.
        QObject::connect(this->lineEdit(), &QLineEdit::textChanged, this,
                         &SpinInputControl::noteTextChange);
        QObject::connect(this, &Base::textChanged, this, &SpinInputControl::noteTextChange);
    }

    // Shows `text` exactly, held as set unless `plain` (the plain form of its
    // value); the value (for stepping) follows whenever the text is a number.
    // An out-of-range value widens the range instead of being clamped.
    template <class Value>
    void showText(const QString &text, bool plain, std::optional<Value> value)
    {
        if (plain)
            m_held.reset();
        else
            m_held = text;
        if (value) {
            if (*value < this->minimum())
                this->setMinimum(*value);
            if (*value > this->maximum())
                this->setMaximum(*value);
            this->setValue(*value);
        }
        // setValue does not redraw a text when the value stays the same.
        if (this->lineEdit()->text() != text)
            this->lineEdit()->setText(text);
    }

    void stepBy(int steps) override
    {
        m_held.reset();
        Base::stepBy(steps);
        // With nothing held this is the plain form of the stepped value.
        const QString shown = this->textFromValue(this->value());
        if (this->lineEdit()->text() != shown)
            this->lineEdit()->setText(shown);
    }

    bool checksOnExit() const override { return m_checkOnExit; }

    mutable std::optional<QString> m_held; // text shown as set, not as a value

private:
    void noteTextChange()
    {
        if (text() == m_lastText)
            return;
        m_lastText = text();
        Q_EMIT static_cast<Control *>(this)->changed();
    }

    QString m_lastText; // changed() fires once per new text
    bool m_checkOnExit = true;
};

// Spin edit (`se`, base QSpinBox): an integer, or an integer kept as text.
// A text that is not the plain decimal form of an int (an empty text, "0030",
// a number beyond the int range) is shown exactly as set until the user edits
// the control; an integer outside the range widens the range instead of being
// clamped.
class SpinEdit : public SpinInputControl<SpinEdit, QSpinBox> {
    Q_OBJECT
    Q_PROPERTY(bool checkOnExit READ checkOnExit WRITE setCheckOnExit)
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    void setText(const QString &text);

Q_SIGNALS:
    void changed();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
    QString checkedText() override;
};

// Float spin edit (`fse`, base QDoubleSpinBox): a decimal amount written with
// "," and `decimals` places (the engine sets the binding's count on load); a
// "." typed by the user counts as ",".
class FloatSpinEdit : public SpinInputControl<FloatSpinEdit, QDoubleSpinBox> {
    Q_OBJECT
    Q_PROPERTY(bool checkOnExit READ checkOnExit WRITE setCheckOnExit)
public:
    explicit FloatSpinEdit(QWidget *parent = nullptr);

    void setText(const QString &text);

Q_SIGNALS:
    void changed();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
    void fixup(QString &input) const override;
    QString checkedText() override;
};

// Masked edit (`me`, base QLineEdit): plain text, or an amount when
// `numberDecimals` is 0 or more (then checked like a number edit on exit).
class MaskEdit : public CheckedInputControl<MaskEdit, QLineEdit> {
    Q_OBJECT
    Q_PROPERTY(int numberDecimals READ numberDecimals WRITE setNumberDecimals)
public:
    explicit MaskEdit(QWidget *parent = nullptr);

    int numberDecimals() const { return m_numberDecimals; }
    void setNumberDecimals(int decimals) { m_numberDecimals = decimals; }

Q_SIGNALS:
    void changed();

protected:
    bool checksOnExit() const override { return m_numberDecimals >= 0; }
    QString checkedText() override;

private:
    int m_numberDecimals = -1; // -1: a text, not a number
};

// Memo (`mem`, base QPlainTextEdit). The stored form of its text has CR LF
// line breaks (as the database and the other routines expect); the widget
// itself holds LF.
class MemoEdit : public InputControl<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit MemoEdit(QWidget *parent = nullptr);

    QString text() const;                // line breaks as CR LF
    void setText(const QString &text);   // CR LF, CR or LF accepted

Q_SIGNALS:
    void changed();
};

// Combo box (`cb`, base QComboBox). A stored lookup text that matches no item
// is kept (and shown in the closed combo) so that a save in which the
// user never touched the combo writes it back unchanged; choosing any item,
// or clearSelection(), drops it. With `sorted` set, FillLookupCombo lists
// the items in text order (ignoring case) rather than the dataset's order.
class ComboBox : public InputControl<QComboBox> {
    Q_OBJECT
    Q_PROPERTY(bool sorted READ isSorted WRITE setSorted)
public:
    explicit ComboBox(QWidget *parent = nullptr);

    // The selected item's text, the edit text of an editable combo, or the
    // kept text when no item is selected.
    QString text() const;
    QString keptText() const { return m_keptText; }
    // No item selected, showing and keeping `text`.
    void keepUnmatchedText(const QString &text);
    // No item selected and nothing kept.
    void clearSelection();
    bool isSorted() const { return m_sorted; }
    void setSorted(bool sorted) { m_sorted = sorted; }

Q_SIGNALS:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_keptText;
    bool m_keeping = false;
    bool m_sorted = false;
};

// Date edit (`de`, base QLineEdit): "DD.MM.YYYY", may be empty; free typing,
// checked leniently when left; a button opens a calendar.
class DateEdit : public CheckedInputControl<DateEdit, QLineEdit> {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

Q_SIGNALS:
    void changed();

protected:
    QString checkedText() override;

private:
    void showCalendar();
};

// Check box (`chb`, base QCheckBox); the stored form is the check mark.
class CheckBox : public InputControl<QCheckBox> {
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr);

Q_SIGNALS:
    void changed();
};

// Radio group (`rg`, base QGroupBox): its choice is an item index, -1 for
// none. The items come from the `items` property (one radio button each,
// laid out in `columns` columns) or, when that is empty, are the radio
// buttons placed into the group in Designer, in their order.
class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    QStringList items() const;
    void setItems(const QStringList &items);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    int count() const;
    // -1 when no item is chosen.
    int itemIndex() const;
    // An index outside 0..count-1 chooses nothing.
    void setItemIndex(int index);
    QRadioButton *button(int index) const;

Q_SIGNALS:
    void itemIndexChanged(int index);
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adoptButtons() const;
    void addButton(QRadioButton *button) const;
    void rebuild();

    QButtonGroup *m_group;
    QStringList m_items;
    mutable QList<QRadioButton *> m_buttons;
    QList<QRadioButton *> m_ownButtons;
    int m_columns = 1;
    int m_lastIndex = -1;
};

// Calculator edit (`ce`, base QLineEdit): an amount with `decimals` places
// (default 2). Its button, or the "=" key, replaces an arithmetic expression
// typed into it (+ - * / and brackets, "," or "." as decimal mark) by its
// value.
class CalcEdit : public CheckedInputControl<CalcEdit, QLineEdit> {
    Q_OBJECT
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
public:
    explicit CalcEdit(QWidget *parent = nullptr);

    int decimals() const { return m_decimals; }
    void setDecimals(int decimals) { m_decimals = decimals; }
    // Evaluates the text as an expression; an invalid one leaves it alone.
    // Returns whether the text was replaced.
    bool calculate();

Q_SIGNALS:
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QString checkedText() override;

private:
    int m_decimals = 2;
};

// Check list box (base QListWidget): a list whose items carry a tick.
class CheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CheckListBox(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    void uncheckAll();
};
