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

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QRadioButton;

// Spin edit (`se`, base QSpinBox): an integer, or an integer kept as text.
// A text that is not the plain decimal form of an int (an empty text, "0030",
// a number beyond the int range) is shown exactly as set until the user edits
// the control; an integer outside the range widens the range instead of being
// clamped.
class SpinEdit : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(bool checkOnExit READ checkOnExit WRITE setCheckOnExit)
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    bool checkOnExit() const { return m_checkOnExit; }
    void setCheckOnExit(bool on) { m_checkOnExit = on; }

Q_SIGNALS:
    void changed();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
    void stepBy(int steps) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void noteTextChange();

    mutable std::optional<QString> m_held; // text shown as set, not as a value
    QString m_lastText;                    // changed() fires once per new text
    bool m_checkOnExit = true;
    bool m_inExitCheck = false;
};

// Float spin edit (`fse`, base QDoubleSpinBox): a decimal amount written with
// "," and `decimals` places (the engine sets the binding's count on load); a
// "." typed by the user counts as ",".
class FloatSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
    Q_PROPERTY(bool checkOnExit READ checkOnExit WRITE setCheckOnExit)
public:
    explicit FloatSpinEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    bool checkOnExit() const { return m_checkOnExit; }
    void setCheckOnExit(bool on) { m_checkOnExit = on; }

Q_SIGNALS:
    void changed();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
    void fixup(QString &input) const override;
    void stepBy(int steps) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void noteTextChange();

    mutable std::optional<QString> m_held;
    QString m_lastText;
    bool m_checkOnExit = true;
    bool m_inExitCheck = false;
};

// Masked edit (`me`, base QLineEdit): plain text, or an amount when
// `numberDecimals` is 0 or more (then checked like a number edit on exit).
class MaskEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int numberDecimals READ numberDecimals WRITE setNumberDecimals)
public:
    explicit MaskEdit(QWidget *parent = nullptr);

    int numberDecimals() const { return m_numberDecimals; }
    void setNumberDecimals(int decimals) { m_numberDecimals = decimals; }

Q_SIGNALS:
    void changed();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_numberDecimals = -1; // -1: a text, not a number
    bool m_inExitCheck = false;
};

// Memo (`mem`, base QPlainTextEdit). The stored form of its text has CR LF
// line breaks (as the database and the other routines expect); the widget
// itself holds LF.
class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MemoEdit(QWidget *parent = nullptr);

    QString text() const;                // line breaks as CR LF
    void setText(const QString &text);   // CR LF, CR or LF accepted

Q_SIGNALS:
    void changed();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// Combo box (`cb`, base QComboBox). A stored lookup text that matches no item
// is kept (and shown in the closed combo) so that a save in which the
// user never touched the combo writes it back unchanged; choosing any item,
// or clearSelection(), drops it. With `sorted` set, FillLookupCombo lists
// the items in text order (ignoring case) rather than the dataset's order.
class ComboBox : public QComboBox {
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
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_keptText;
    bool m_keeping = false;
    bool m_sorted = false;
};

// Date edit (`de`, base QLineEdit): "DD.MM.YYYY", may be empty; free typing,
// checked leniently when left; a button opens a calendar.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

Q_SIGNALS:
    void changed();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showCalendar();
    bool m_inExitCheck = false;
};

// Check box (`chb`, base QCheckBox); the stored form is the check mark.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr);

Q_SIGNALS:
    void changed();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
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
class CalcEdit : public QLineEdit {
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
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_decimals = 2;
    bool m_inExitCheck = false;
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

// Evaluates an arithmetic expression of decimal numbers ("," or "." as the
// decimal mark) with + - * / and brackets. Empty when it is not one or
// divides by zero.
std::optional<double> EvaluateExpression(const QString &expression);
