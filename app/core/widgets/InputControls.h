#pragma once
// The input controls of the program's editing windows, one class per control
// kind of the assignment lists (se, fse, me, mem, cb, de, chb, rg, ce) plus
// the two list boxes. They are placed in Designer .ui files as promoted
// widgets (header "core/widgets/InputControls.h", base class as named below),
// and each implements InputControl: the kind's rules for loading and saving a
// field live in its class, the change wiring comes from WiredInputControl.
//
// What every control guarantees:
// - inputText()/setInputText() give the text the transfer engine reads and
//   writes; a text set by the program is never clamped or reformatted;
// - a one-line input never takes a control character from the user: a text
//   pasted or dropped into it passes FilterOneLineInsertion (line breaks
//   and tabs become blanks, or, under a key list, the text is refused), and
//   a number edit refuses such a text whole;
// - changed() fires on every change of the value, typed or set by the
//   program (the windows' modified flag and the change handlers that the
//   record card relies on while loading hang on it);
// - the background shows the tooltip colour while the control has the focus;
// - one gate per kind decides what an input takes (checkTyped), whatever way
//   the text came in: typed, pasted or dropped (checked when the user leaves
//   the input, presses Enter, or a save or the question about unsaved input
//   runs the pending check), from the calculator or the calendar, or entered
//   by the program in the user's place (enterText). A number within the
//   control's range is shown formatted; an emptied number input becomes "0"
//   or "0,00" with the message "Eingabe FALSCH oder FEHLEND!"; a text that is
//   no number ("1.234,5") or a number out of range is refused with it, and
//   the input shows the value before again. The sign of a number is never
//   changed; where the input takes no negatives (its range, or the key list
//   of an amount typed as text) the minus key and a negative value are
//   refused with the hint "Nur folgende Eingaben erlaubt: …", and so is a
//   decimal mark where it shows no decimals. A date edit expands a two-digit
//   year and refuses a text that is not a date, or a date the database keeps
//   as no date (before the year 1000), showing again the date before; an
//   emptied date stays empty. A masked or key-listed text meets its mask, key
//   list and length limit also where a stored text set them aside. A refused
//   entry leaves the input as untouched as it was before it;
// - a text the program sets (a stored value, a calculated result) is shown
//   whole, whatever the input's length limit or mask (ShowWholeText), and a
//   combo shows a stored text as stored unless an item gives it back;
// - number controls and combos ignore the mouse wheel unless they have the
//   focus: scrolling over a window must not change its values.

#include "core/services/Numbers.h"
#include "core/widgets/InputControl.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KeyFilter.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringList>
#include <QWheelEvent>

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>

class QButtonGroup;
class QRadioButton;

// The message a number input gives when it refuses what the user typed
// (empty, no number, or out of range): "Eingabe FALSCH oder FEHLEND!", an
// error with OK only. The number checks of the core only report a refusal;
// showing it is the input's part.
void ShowInvalidEntryMessage();

// Shows a text the program sets (a stored value, a calculated result) in a
// one-line input whole: the input's length limit and mask bound what the
// user types, never what is shown. A text they would cut or change is shown
// as it is, the limit widened and the mask off while it stands there.
void ShowWholeText(QLineEdit &edit, const QString &text);

// The mask and the length limit the window gave a one-line input for typing,
// also while a text the program showed whole has stepped them aside.
QString TypingMaskOf(const QLineEdit &edit);
int TypingLengthOf(const QLineEdit &edit);

// The change wiring every input control shares: connectChanged and
// connectEdited hang a handler on the control's own changed() and edited()
// signals. Control is the class deriving from this one; it declares the two
// signals (moc takes them only from the Q_OBJECT class itself) and writes no
// wiring of its own.
template <class Control>
class WiredInputControl : public InputControl {
public:
    QMetaObject::Connection connectChanged(QObject *context, std::function<void()> handler) final
    {
        return QObject::connect(control(), &Control::changed, context, std::move(handler));
    }
    QMetaObject::Connection connectEdited(QObject *context, std::function<void()> handler) final
    {
        return QObject::connect(control(), &Control::edited, context, std::move(handler));
    }

private:
    Control *control() { return static_cast<Control *>(this); }
};

// What the controls below share. These are templates over the Qt base class
// rather than a QObject base of their own, since moc takes no template
// classes: each control stays a Q_OBJECT class that declares its own
// changed() signal and properties. (The radio group colours itself from its
// buttons' focus, see its eventFilter.)

// The background shows the tooltip colour while the control has the focus;
// a read-only value stays readable on a disabled panel.
template <class Base>
class FocusColoured : public Base {
public:
    using Base::Base;

protected:
    void changeEvent(QEvent *event) override
    {
        Base::changeEvent(event);
        if constexpr (requires(const Base &base) { base.isReadOnly(); }) {
            if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::PaletteChange)
                KeepReadOnlyTextReadable(this, this->isReadOnly());
        }
    }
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

// The wheel changes the value only while the control has the focus; a wheel
// over it otherwise scrolls what holds it. Wheel focus is not taken either.
template <class Base>
class WheelWithFocusOnly : public FocusColoured<Base> {
public:
    explicit WheelWithFocusOnly(QWidget *parent = nullptr)
        : FocusColoured<Base>(parent)
    {
        this->setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        if (!this->hasFocus()) {
            event->ignore();
            return;
        }
        Base::wheelEvent(event);
    }
};

// A control whose typed text is checked when the user leaves it or presses
// Enter. Control is the class deriving from this one; the check goes through
// its checkTyped() and setInputText(). What the user typed is told apart from
// what the program set by the line edit's textEdited signal: only a typed
// text is checked, and the text before it is what an entry out of range
// gives way to.
template <class Control, class Base>
class CheckedInput : public Base {
public:
    using Base::Base;

    bool checkOnExit() const { return m_checkOnExit; }
    void setCheckOnExit(bool on) { m_checkOnExit = on; }

    // Runs the check now when something was typed since the last one.
    // False when it refused what was typed.
    bool runEntryCheck()
    {
        if (!m_checkOnExit || m_inCheck || !typedSinceCheck() || !this->isEnabled() || isReadOnlyInput())
            return true;
        m_inCheck = true;
        auto *control = static_cast<Control *>(this);
        const QString typed = control->inputText();
        const std::optional<QString> checked = control->checkTyped(typed);
        m_typed.reset();
        // Shown as the program shows a value, also when it reads as typed: a
        // spin box then holds a number beyond its own int range instead of
        // correcting it when it takes the focus out. A refused entry gives
        // way to the text before it, and leaves the input as it was then.
        control->setInputText(checked.value_or(m_accepted));
        if (!checked)
            control->entryRefused();
        m_accepted = control->inputText();
        m_inCheck = false;
        return checked.has_value();
    }

    // The gate of a value that comes in one piece from the program or a tool
    // of the input (the calculator, the calendar): it meets the check of a
    // typed entry. Refused, the input keeps its text and the check has shown
    // why. Returns whether the input's text changed.
    bool enterText(const QString &text)
    {
        auto *control = static_cast<Control *>(this);
        const std::optional<QString> checked = control->checkTyped(text);
        if (!checked || *checked == control->inputText())
            return false;
        control->setInputText(*checked);
        m_typed.reset();
        m_accepted = control->inputText();
        return true;
    }

protected:
    // Called by the constructor once the line edit exists.
    void watchTyping(QLineEdit *edit)
    {
        m_edit = edit;
        m_accepted = edit->text();
        // Connected before the control's edited(): the entry starts before
        // the change counts.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (!m_typed)
                static_cast<Control *>(this)->entryStarts();
            m_typed = text;
        });
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            // A change the user did not type is the program's, and accepted.
            if (!m_typed || *m_typed != text) {
                m_typed.reset();
                m_accepted = text;
            }
        });
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        if (isExit(event))
            runEntryCheck();
        Base::focusOutEvent(event);
    }

    // The user left the control for another control of the window. Focus that
    // moves to another window (a message box, a popup) is no exit: the check
    // does not run then, and the check must not run twice.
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

    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter checks as leaving does, before the control takes the text.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            runEntryCheck();
        Base::keyPressEvent(event);
    }

    bool typedSinceCheck() const { return m_typed && m_edit && m_edit->text() == *m_typed; }
    QString acceptedText() const { return m_accepted; }
    // The program showed `text`: it is accepted as it is (a spin box redraws
    // its text with the line edit's signals blocked, so it tells so itself).
    void acceptText(const QString &text)
    {
        m_typed.reset();
        m_accepted = text;
    }
    // After the base class reworded a typed text that was not checked yet:
    // the text counts as typed again, and `accepted` as the text before it.
    void restoreTyped(const QString &typed, const QString &accepted)
    {
        m_typed = typed;
        m_accepted = accepted;
    }

private:
    bool isReadOnlyInput() const { return m_edit && m_edit->isReadOnly(); }

    QLineEdit *m_edit = nullptr;
    QString m_accepted;               // the text the program set or the last check accepted
    std::optional<QString> m_typed;   // what the user typed since then
    bool m_checkOnExit = true;
    bool m_inCheck = false;
};

// What the two spin edits share: their text is the line edit's, a text may
// be held as set rather than shown as a value, changed() fires once per new
// text, typed numbers are checked against the range the window designed, and
// a value the program loads widens the range rather than being clamped.
template <class Control, class Base, class Value>
class SpinInput : public CheckedInput<Control, WheelWithFocusOnly<Base>> {
    using Checked = CheckedInput<Control, WheelWithFocusOnly<Base>>;

public:
    using Checked::Checked;

    QString text() const { return this->lineEdit()->text(); }

    // The range typed values must keep: the window's, even while a loaded
    // value has widened the control's own.
    Value designMinimum() const { return m_design ? m_design->first : this->minimum(); }
    Value designMaximum() const { return m_design ? m_design->second : this->maximum(); }

protected:
    // Called at the end of the constructor, once the range is set.
    void watchText()
    {
        m_lastText = text();
        // The spin box redraws its text with the line edit's signals blocked, so
        // both the line edit's and the spin box's own text signal are watched.
        QObject::connect(this->lineEdit(), &QLineEdit::textChanged, this, &SpinInput::noteTextChange);
        QObject::connect(this, &Base::textChanged, this, &SpinInput::noteTextChange);
        this->watchTyping(this->lineEdit());
        QObject::connect(this->lineEdit(), &QLineEdit::textEdited, this,
                         [this] { Q_EMIT static_cast<Control *>(this)->edited(); });
    }

    // Shows `text` exactly, held as set unless `plain` (the plain form of its
    // value); the value (for stepping) follows whenever the text is a number.
    // A value outside the window's range widens the control's range instead of
    // being clamped; a value inside it brings the window's range back.
    void showText(const QString &text, bool plain, std::optional<Value> value)
    {
        if (plain)
            m_held.reset();
        else
            m_held = text;
        if (value) {
            if (*value < designMinimum() || *value > designMaximum()) {
                if (!m_design)
                    m_design = std::pair(this->minimum(), this->maximum());
                this->setRange(std::min(*value, m_design->first), std::max(*value, m_design->second));
            } else if (m_design) {
                const auto design = *m_design;
                m_design.reset();
                this->setRange(design.first, design.second);
            }
            this->setValue(*value);
        }
        // setValue does not redraw a text when the value stays the same.
        if (this->lineEdit()->text() != text)
            this->lineEdit()->setText(text);
        this->acceptText(text);
    }

    void stepBy(int steps) override
    {
        // A number typed and not checked yet meets the gate before it is
        // stepped from: the spin box would otherwise correct a number past
        // its range to the nearest limit without a word.
        if (!this->runEntryCheck())
            return;
        // A stored value beyond the window's range widened the control's
        // own: a step never lands outside the window's range, where typing
        // the value would be refused.
        const Value target = this->value() + Value(steps) * this->singleStep();
        if (target < designMinimum() || target > designMaximum()) {
            ShowInvalidEntryMessage();
            return;
        }
        const QString before = this->lineEdit()->text();
        m_held.reset();
        Base::stepBy(steps);
        // With nothing held this is the plain form of the stepped value.
        const QString shown = this->textFromValue(this->value());
        const bool moved = before != shown;
        if (this->lineEdit()->text() != shown)
            this->lineEdit()->setText(shown);
        this->acceptText(shown);
        // Stepping is the user's doing: the arrow keys, the wheel, the buttons.
        if (moved)
            Q_EMIT static_cast<Control *>(this)->edited();
    }

    // A minus sign only where the window's range has negatives.
    bool negativesAllowed() const { return designMinimum() < 0; }

    bool decimalsAllowed() const
    {
        if constexpr (std::is_same_v<Value, double>)
            return this->decimals() > 0;
        return false;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // A minus where the range has no negatives, and a decimal mark where
        // the input shows no decimals, are refused as any key the input does
        // not take: with the hint, never quietly ("1.234" must not be taken
        // as 1234, nor as 1).
        // A pasted text that is no number (letters, a line break inside) is
        // refused with the message, not dropped without a word by the
        // spin box's own check.
        if (event->matches(QKeySequence::Paste)) {
            const QString pasted = QGuiApplication::clipboard()->text().trimmed();
            if (!pasted.isEmpty() && !IsNumberDraft(pasted)) {
                ShowInvalidEntryMessage();
                event->accept();
                return;
            }
        }
        const QString key = event->text();
        const bool refusedMinus = !negativesAllowed() && key == QStringLiteral("-");
        const bool refusedMark =
            !decimalsAllowed() && (key == QStringLiteral(",") || key == QStringLiteral("."));
        if ((refusedMinus || refusedMark) && InsertsText(*event)) {
            QString allowed = QStringLiteral("0123456789");
            if (negativesAllowed())
                allowed += QLatin1Char('-');
            if (decimalsAllowed())
                allowed += QLatin1Char(',');
            ShowAllowedKeys(allowed);
            event->accept();
            return;
        }
        Checked::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        // Leaving for another window runs no check, and the spin box must not
        // correct the typed text behind the user's back meanwhile: it is kept
        // as typed and checked when the user really leaves the control.
        const bool unchecked = this->typedSinceCheck() && !Checked::isExit(event);
        const QString text = this->text();
        const QString accepted = this->acceptedText();
        Checked::focusOutEvent(event);
        if (unchecked && this->text() != text) {
            m_held = text;
            this->lineEdit()->setText(text);
            this->restoreTyped(text, accepted);
        }
    }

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
    std::optional<std::pair<Value, Value>> m_design;
};

// Spin edit (`se`, base QSpinBox): an integer, or an integer kept as text.
// A text that is not the plain decimal form of an int (an empty text, "0030",
// a number beyond the int range) is shown exactly as set until the user edits
// the control. Without a maximum of the window's own it takes any number up
// to the input limit, beyond 32 bits included.
class SpinEdit : public SpinInput<SpinEdit, QSpinBox, int>, public WiredInputControl<SpinEdit> {
    Q_OBJECT
    Q_PROPERTY(bool checkOnExit READ checkOnExit WRITE setCheckOnExit)
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    void setText(const QString &text);

    QString assignmentKind() const override { return QStringLiteral("se"); }
    QString inputText() const override { return text(); }
    void setInputText(const QString &text) override { setText(text); }
    void clearInput() override { forgetLoaded(); setText(QStringLiteral("0")); }
    void loadField(const Field &field, const AssignmentRow &row) override;
    void saveField(Field &field, const AssignmentRow &row) const override;
    void checkEntry() override { runEntryCheck(); }

    // The gate of the input: the text to show for an entry, or nothing when
    // it is refused (the hint or the message was shown).
    std::optional<QString> checkTyped(const QString &typed);

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};

// Float spin edit (`fse`, base QDoubleSpinBox): a decimal amount written with
// "," and `decimals` places (the engine sets the binding's count on load); a
// "." typed by the user counts as ",".
class FloatSpinEdit : public SpinInput<FloatSpinEdit, QDoubleSpinBox, double>,
                      public WiredInputControl<FloatSpinEdit> {
    Q_OBJECT
    Q_PROPERTY(bool checkOnExit READ checkOnExit WRITE setCheckOnExit)
public:
    explicit FloatSpinEdit(QWidget *parent = nullptr);

    void setText(const QString &text);

    QString assignmentKind() const override { return QStringLiteral("fse"); }
    QString inputText() const override { return text(); }
    void setInputText(const QString &text) override { setText(text); }
    // "0,0000" cut to the places shown: "0,00", or "0," without decimals.
    void clearInput() override;
    void loadField(const Field &field, const AssignmentRow &row) override;
    void saveField(Field &field, const AssignmentRow &row) const override;
    void checkEntry() override { runEntryCheck(); }

    // The gate of the input: the text to show for an entry, or nothing when
    // it is refused (the hint or the message was shown).
    std::optional<QString> checkTyped(const QString &typed);

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
    void fixup(QString &input) const override;

private:
    void showDecimals(int count);
};

// Masked edit (`me`, base QLineEdit): plain text, or an amount when
// `numberDecimals` is 0 or more (then checked like a number edit, with the
// input limit as its range). With an input mask (PLZ, crop code) an empty
// edit takes its first character at the start, wherever it was clicked.
class MaskEdit : public CheckedInput<MaskEdit, FocusColoured<QLineEdit>>, public WiredInputControl<MaskEdit> {
    Q_OBJECT
    Q_PROPERTY(int numberDecimals READ numberDecimals WRITE setNumberDecimals)
public:
    explicit MaskEdit(QWidget *parent = nullptr);

    int numberDecimals() const { return m_numberDecimals; }
    void setNumberDecimals(int decimals) { m_numberDecimals = decimals; }

    QString assignmentKind() const override { return QStringLiteral("me"); }
    QString inputText() const override { return text(); }
    void setInputText(const QString &text) override { ShowWholeText(*this, text); }
    void clearInput() override { forgetLoaded(); ShowWholeText(*this, QString()); }
    void loadField(const Field &field, const AssignmentRow &row) override;
    void saveField(Field &field, const AssignmentRow &row) const override;
    void checkEntry() override { runEntryCheck(); }

    // The gate of the input: the text to show for an entry, or nothing when
    // it is refused (the hint or the message was shown).
    std::optional<QString> checkTyped(const QString &typed);

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool isEmptyMask() const;

    int m_numberDecimals = -1; // -1: a text, not a number
};

// Memo (`mem`, base QPlainTextEdit). The stored form of its text has CR LF
// line breaks (as the database and the other routines expect); the widget
// itself holds LF.
class MemoEdit : public FocusColoured<QPlainTextEdit>, public WiredInputControl<MemoEdit> {
    Q_OBJECT
    // The most characters the user can type or paste (a line break counts
    // one); 0: no limit. A longer text the program sets is kept whole.
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    explicit MemoEdit(QWidget *parent = nullptr);

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = std::max(0, length); }

    QString text() const;                // line breaks as CR LF
    void setText(const QString &text);   // CR LF, CR or LF accepted

    QString assignmentKind() const override { return QStringLiteral("mem"); }
    QString inputText() const override { return text(); }
    void setInputText(const QString &text) override { setText(text); }
    void clearInput() override { forgetLoaded(); setText(QString()); }
    void loadField(const Field &field, const AssignmentRow &row) override;
    void saveField(Field &field, const AssignmentRow &row) const override;

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // How many more characters the user may put in place of the selection.
    int room() const;

    bool m_settingText = false; // setText is the program's change, not the user's
    int m_maxLength = 0;
};

// Combo box (`cb`, base QComboBox). A stored lookup text that matches no item
// is kept (and shown in the closed combo) so that a save in which the
// user never touched the combo writes it back unchanged; choosing any item,
// or clearSelection(), drops it. With `sorted` set, FillLookupCombo lists
// the items in text order (ignoring case) rather than the dataset's order.
class ComboBox : public WheelWithFocusOnly<QComboBox>, public WiredInputControl<ComboBox> {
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

    QString assignmentKind() const override { return QStringLiteral("cb"); }
    QString inputText() const override { return text(); }
    // Selects the item of that text (an editable combo takes it as its text).
    void setInputText(const QString &text) override;
    void clearInput() override { forgetLoaded(); clearSelection(); }
    void loadField(const Field &field, const AssignmentRow &row) override;
    void saveField(Field &field, const AssignmentRow &row) const override;

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_keptText;
    bool m_keeping = false;
    bool m_sorted = false;
};

// Date edit (`de`, base QLineEdit): "DD.MM.YYYY", may be empty; free typing,
// checked leniently when left; a button opens a calendar. A read-only date
// (one the program computes) shows no calendar button: it must not be
// changed by a click either.
class DateEdit : public CheckedInput<DateEdit, FocusColoured<QLineEdit>>, public WiredInputControl<DateEdit> {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    QString assignmentKind() const override { return QStringLiteral("de"); }
    QString inputText() const override { return text(); }
    void setInputText(const QString &text) override { ShowWholeText(*this, text); }
    void clearInput() override { forgetLoaded(); ShowWholeText(*this, QString()); }
    void loadField(const Field &field, const AssignmentRow &row) override;
    void saveField(Field &field, const AssignmentRow &row) const override;
    void checkEntry() override { runEntryCheck(); }

    // The gate of the input: the text to show for an entry, or nothing when
    // it is refused (the hint or the message was shown).
    std::optional<QString> checkTyped(const QString &typed);

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showCalendar();

    QAction *m_pick = nullptr;
};

// Check box (`chb`, base QCheckBox); the stored form is the check mark.
class CheckBox : public FocusColoured<QCheckBox>, public WiredInputControl<CheckBox> {
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr);

    QString assignmentKind() const override { return QStringLiteral("chb"); }
    // The check mark: "X" or empty.
    QString inputText() const override;
    void setInputText(const QString &text) override;
    void clearInput() override { forgetLoaded(); setChecked(false); }
    void loadField(const Field &field, const AssignmentRow &row) override;
    void saveField(Field &field, const AssignmentRow &row) const override;

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();
};

// Radio group (`rg`, base QGroupBox): its choice is an item index, -1 for
// none. The items come from the `items` property (one radio button each,
// laid out in `columns` columns) or, when that is empty, are the radio
// buttons placed into the group in Designer, in their order.
class RadioGroup : public QGroupBox, public WiredInputControl<RadioGroup> {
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

    QString assignmentKind() const override { return QStringLiteral("rg"); }
    // The chosen item's index as text ("-1" for none).
    QString inputText() const override { return QString::number(itemIndex()); }
    void setInputText(const QString &text) override;
    // The first item, as a new record starts.
    void clearInput() override { forgetLoaded(); setItemIndex(0); }
    void loadField(const Field &field, const AssignmentRow &row) override;
    void saveField(Field &field, const AssignmentRow &row) const override;

Q_SIGNALS:
    void itemIndexChanged(int index);
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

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
// (default 2). Its button opens a small calculator (CalculatorPopup) whose
// result, rounded to those places, becomes the edit's value: an edit whose
// key list takes whole units still gets its cents there. The "=" key
// replaces an arithmetic expression typed into it (+ - * / and brackets,
// "," or "." as decimal mark) by its value; leaving it works out an
// expression left in it before the check.
class CalcEdit : public CheckedInput<CalcEdit, FocusColoured<QLineEdit>>, public WiredInputControl<CalcEdit> {
    Q_OBJECT
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
public:
    explicit CalcEdit(QWidget *parent = nullptr);

    int decimals() const { return m_decimals; }
    void setDecimals(int decimals) { m_decimals = decimals; }
    // Evaluates the text as an expression; an invalid one leaves it alone.
    // Returns whether the text was replaced.
    bool calculate();

    QString assignmentKind() const override { return QStringLiteral("ce"); }
    QString inputText() const override { return text(); }
    void setInputText(const QString &text) override { ShowWholeText(*this, text); }
    void clearInput() override { forgetLoaded(); ShowWholeText(*this, QStringLiteral("0,00")); }
    void loadField(const Field &field, const AssignmentRow &row) override;
    void saveField(Field &field, const AssignmentRow &row) const override;
    void checkEntry() override { runEntryCheck(); }

    // The gate of the input: the text to show for an entry, or nothing when
    // it is refused (the hint or the message was shown).
    std::optional<QString> checkTyped(const QString &typed);

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

public:
    // Opens the calculator below the edit (not for a read-only edit).
    void showCalculator();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_decimals = 2;
};

// List box (base QListWidget): a list of texts that no assignment list
// binds; clearing a panel empties it.
class ListBox : public QListWidget, public WiredInputControl<ListBox> {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    QString assignmentKind() const override { return {}; }
    // The current item's text.
    QString inputText() const override;
    // Makes the item of that text the current one.
    void setInputText(const QString &text) override;
    void clearInput() override { forgetLoaded(); clear(); }

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

private:
    bool m_programSets = false;
};

// Check list box (base QListWidget): a list whose items carry a tick;
// clearing a panel unticks them all.
class CheckListBox : public QListWidget, public WiredInputControl<CheckListBox> {
    Q_OBJECT
public:
    explicit CheckListBox(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    void uncheckAll();

    QString assignmentKind() const override { return {}; }
    // The ticked items' texts, separated by ";".
    QString inputText() const override;
    // Ticks exactly the items named in the ";"-separated text.
    void setInputText(const QString &text) override;
    void clearInput() override { forgetLoaded(); uncheckAll(); }

Q_SIGNALS:
    void changed();
    // Changed by the user: typed, picked, ticked, stepped.
    void edited();

private:
    bool m_programSets = false;
};
