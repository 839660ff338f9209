#include "core/widgets/InputControls.h"

#include "core/data/Field.h"
#include "core/data/FieldValue.h"
#include "core/services/Dates.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/Messages.h"
#include "core/services/Numbers.h"
#include "core/services/Texts.h"
#include "core/widgets/CalculatorPopup.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KeyFilter.h"

#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextCursor>

#include <limits>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <climits>
#include <cmath>
#include <utility>

// ----------------------------------------------------------- InputControl

void ShowInvalidEntryMessage()
{
    ShowMessageKind(QStringLiteral("Eingabe FALSCH oder FEHLEND!"), MessageKind::Error);
}

namespace {

const QStringList kKinds = {QStringLiteral("se"),  QStringLiteral("fse"), QStringLiteral("me"),
                            QStringLiteral("mem"), QStringLiteral("cb"),  QStringLiteral("de"),
                            QStringLiteral("chb"), QStringLiteral("rg"),  QStringLiteral("ce")};

// The strict integer conversion of the parameters a and b: a text that is
// not an integer raises (a broken definition must not pass unnoticed); the
// value is held in 16 bits, which every parameter of the lists fits.
qint16 strictParameter(const QString &text, const QString &what)
{
    if (!IsValidInteger(text, false, 0))
        throw ConversionError(QStringLiteral("'%1' ist kein gültiger Ganzzahlwert (%2)")
                                  .arg(text, what)
                                  .toStdString());
    return static_cast<qint16>(StrToInt64Checked(text, 0));
}

// The number of decimals a row gives. A count outside 0..15 (no list has
// one) is held to that range: more decimals than a double carries mean
// nothing, and a negative count must not wrap round to 65535.
quint16 places(qint16 b) { return static_cast<quint16>(qBound(0, static_cast<int>(b), 15)); }

// A decimal value as a four-decimal fixed-point count: x * 10000 rounded to
// the nearest whole count, ties to even. A value whose count would not fit
// counts as invalid input, which is stored as 0.
qint64 toFixed4(double value) { return Amount::fromDouble(value).value_or(Amount()).count(); }

// Shows the value of a record in a one-line input. QLineEdit::setText lays
// the text out and redraws the input even when the text stays the same, and
// the next record leaves many inputs as they were (the pages without
// entries, the same crop): such an input is left alone where setText would
// change nothing else either (no typing kept, no undo step, no selection,
// the cursor at the end). The same text never signals a change anyway.
void showRecordText(QLineEdit &edit, const QString &text)
{
    if (edit.text() == text && !edit.isModified() && !edit.isUndoAvailable() && !edit.isRedoAvailable()
        && !edit.hasSelectedText() && edit.cursorPosition() == text.size())
        return;
    ShowWholeText(edit, text);
}

} // namespace

// The window's length limit and mask bound what the user types; they are
// noted the first time the program shows a text (Designer sets them after
// the control is made) and come back whenever a text fits them again.
namespace {
const char *const kTypingMask = "didudTypingMask";
const char *const kTypingLength = "didudTypingLength";

bool maskKeeps(const QString &mask, const QString &text)
{
    QLineEdit scratch;
    scratch.setInputMask(mask);
    scratch.setText(text);
    return scratch.text() == text;
}
} // namespace

QString TypingMaskOf(const QLineEdit &edit)
{
    const QVariant noted = edit.property(kTypingMask);
    return noted.isValid() ? noted.toString() : edit.inputMask();
}

int TypingLengthOf(const QLineEdit &edit)
{
    const QVariant noted = edit.property(kTypingLength);
    return noted.isValid() ? noted.toInt() : edit.maxLength();
}

void ShowWholeText(QLineEdit &edit, const QString &text)
{
    if (!edit.property(kTypingLength).isValid()) {
        edit.setProperty(kTypingMask, edit.inputMask());
        edit.setProperty(kTypingLength, edit.maxLength());
    }
    const QString mask = edit.property(kTypingMask).toString();
    const int length = edit.property(kTypingLength).toInt();
    const bool fits = text.size() <= length && (mask.isEmpty() || maskKeeps(mask, text));
    if (fits) {
        if (edit.inputMask() != mask)
            edit.setInputMask(mask);
        if (edit.maxLength() != length)
            edit.setMaxLength(length);
    } else {
        // Cut or filtered, the text would be another value, and a save would
        // store it: shown whole, without the mask.
        if (!edit.inputMask().isEmpty())
            edit.setInputMask(QString());
        edit.setMaxLength(std::max(length, int(text.size())));
    }
    edit.setText(text);
}

namespace {

QString amountText(const Field &field, qint16 decimals)
{
    return Amount::fromCount(field.asFixed4()).toText(places(decimals));
}

// An integer of a number input: the whole 64-bit range, so that a stored
// value the user never touched goes back unchanged; no integer reads as 0.
qint64 integerOf(const QString &text) { return ParseInteger(TrimBlanks(text)).value_or(0); }

// The gate of a number input (see InputControls.h): the number's shown form;
// for an emptied input zero, with the message; nothing, with the message,
// for a text that is no number ("1.234,5") or a number out of range.
std::optional<QString> checkedNumber(const QString &typed, quint16 decimals, bool decimalMode, double minimum,
                                     double maximum)
{
    const CheckedNumberEntry checked = CheckNumberEntry(typed, decimals, decimalMode, minimum, maximum);
    if (checked.result == NumberEntryCheck::Accepted)
        return checked.text;
    ShowInvalidEntryMessage();
    if (checked.result == NumberEntryCheck::Invalid && IsEmptyText(typed))
        return ZeroNumberText(decimalMode);
    return std::nullopt;
}

// The gate of an amount typed as text (a number masked edit, a calculator
// edit): a minus only where the input's key list has one. A negative value is
// refused with the hint of the list, as its minus key is.
std::optional<QString> checkedAmount(const QWidget &input, const QString &typed, quint16 decimals)
{
    const std::optional<QString> allowed = AllowedKeysOf(&input);
    const bool negatives = !allowed || allowed->contains(QLatin1Char('-'));
    const double limit = double(NumberInputLimit);
    if (!negatives && IsValidFloat(typed) && ParseFloatRounded(typed, decimals) < 0) {
        ShowAllowedKeys(*allowed);
        return std::nullopt;
    }
    return checkedNumber(typed, decimals, decimals > 0, negatives ? -limit : 0.0, limit);
}

// Small pictograms for the buttons inside the edits, drawn here so that no
// artwork has to be shipped.
QIcon calendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(190, 40, 40));
    p.setPen(QColor(60, 60, 60));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawPoint(3 + col * 3, 8 + row * 2);
    return QIcon(pixmap);
}

QIcon calculatorIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(2, 1, 11, 14);
    p.fillRect(4, 3, 8, 3, QColor(150, 190, 150));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.fillRect(4 + col * 3, 8 + row * 2, 2, 1, QColor(60, 60, 60));
    return QIcon(pixmap);
}

} // namespace

bool IsAssignmentKind(const QString &kind) { return kKinds.contains(kind); }

AssignmentRow ReadAssignmentRow(const TFeldArr &fields)
{
    AssignmentRow row;
    row.kind = fields.value(0);
    row.direction = fields.value(1);
    row.control = fields.value(2);
    row.field = fields.value(3);
    row.a = strictParameter(fields.value(4), QStringLiteral("a"));
    row.b = strictParameter(fields.value(5), QStringLiteral("b"));
    row.negatives = StrToInt64Checked(fields.value(6), 0) >= 1;
    return row;
}

void InputControl::loadField(const Field &, const AssignmentRow &row)
{
    throw TransferError(QStringLiteral("Das Eingabefeld %1 passt nicht zur Art %2.")
                            .arg(row.control, row.kind)
                            .toStdString());
}

void InputControl::saveField(Field &, const AssignmentRow &row) const
{
    throw TransferError(QStringLiteral("Das Eingabefeld %1 passt nicht zur Art %2.")
                            .arg(row.control, row.kind)
                            .toStdString());
}

void InputControl::noteLoaded(const Field &field)
{
    watchEdits();
    m_loaded = Loaded{field.name(), field.value(), inputText()};
}

bool InputControl::saveLoadedIfShown(Field &field) const
{
    if (!m_loaded || m_loaded->touched || m_loaded->shown != inputText()
        || m_loaded->field.compare(field.name(), Qt::CaseInsensitive) != 0)
        return false;
    const QVariant &stored = m_loaded->value;
    // The record it came from holds it still: nothing to write.
    if (FieldValues::same(field.value(), stored) || (stored.isNull() && field.isNull()))
        return true;
    // Another record (an entry the values are captured in, or the other
    // fields of a save into several) takes the value shown as the record
    // shown holds it: converted to the field's form, a date stored with its
    // time would lose it, a text in a number column its letters.
    field.setStoredValue(stored);
    return true;
}

void InputControl::watchEdits()
{
    if (m_watching)
        return;
    // Every control is a QObject too; the connection lives as long as it.
    if (auto *object = dynamic_cast<QObject *>(this)) {
        m_watching = true;
        connectEdited(object, [this] { noteEdited(); });
    }
}

void InputControl::noteEdited()
{
    m_touched = true;
    if (m_loaded)
        m_loaded->touched = true;
}

void InputControl::markUntouched()
{
    watchEdits();
    m_touched = false;
    m_touchedAtEntry = false;
}

void InputControl::entryStarts()
{
    watchEdits();
    m_touchedAtEntry = m_touched;
    if (m_loaded)
        m_loaded->touchedAtEntry = m_loaded->touched;
}

void InputControl::entryRefused()
{
    m_touched = m_touchedAtEntry;
    if (m_loaded)
        m_loaded->touched = m_loaded->touchedAtEntry;
}

bool AnyInputTouched(const QList<QPointer<QWidget>> &inputs)
{
    for (const QPointer<QWidget> &widget : inputs)
        if (const InputControl *input = AsInputControl(widget.data()); input && input->isTouched())
            return true;
    return false;
}

void MarkInputsUntouched(const QList<QPointer<QWidget>> &inputs)
{
    for (const QPointer<QWidget> &widget : inputs)
        if (InputControl *input = AsInputControl(widget.data()))
            input->markUntouched();
}

InputControl *AsInputControl(QWidget *widget) { return dynamic_cast<InputControl *>(widget); }

const InputControl *AsInputControl(const QWidget *widget) { return dynamic_cast<const InputControl *>(widget); }

// ---------------------------------------------------------------- SpinEdit

SpinEdit::SpinEdit(QWidget *parent)
    : SpinInput(parent)
{
    // Designer writes only the limits that differ from QSpinBox's 0..99; a
    // spin edit whose limits were left alone takes any non-negative value.
    setRange(0, INT_MAX);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    watchText();
}

void SpinEdit::setText(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    showText(text, ok && QString::number(value) == text, ok ? std::optional(value) : std::nullopt);
}

void SpinEdit::loadField(const Field &field, const AssignmentRow &row)
{
    setText(row.a == 0 ? QString::number(field.asInteger()) : field.asString());
}

void SpinEdit::saveField(Field &field, const AssignmentRow &row) const
{
    if (row.a == 0)
        field.setAsInteger(integerOf(text()));
    else
        field.setAsString(PadString(text(), QLatin1Char('0'), row.b, true));
}

std::optional<QString> SpinEdit::checkTyped(const QString &typed)
{
    // The int range of the spin box itself is no limit of the window's: an
    // integer input takes numbers beyond 32 bits up to the input limit.
    const double maximum = designMaximum() == INT_MAX ? double(NumberInputLimit) : designMaximum();
    // A decimal text is no whole number: "1.234" must not become 1.
    if (typed.contains(QLatin1Char(',')) || typed.contains(QLatin1Char('.'))) {
        ShowInvalidEntryMessage();
        return std::nullopt;
    }
    return checkedNumber(typed, 0, false, designMinimum(), maximum);
}

QValidator::State SpinEdit::validate(QString &input, int &) const
{
    if (m_held && input == *m_held)
        return QValidator::Acceptable;
    if (!IsNumberDraft(input))
        return QValidator::Invalid;
    m_held.reset(); // the user has changed the held text
    bool ok = false;
    const qlonglong value = input.trimmed().toLongLong(&ok);
    if (!ok)
        return QValidator::Intermediate;
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

int SpinEdit::valueFromText(const QString &text) const
{
    if (m_held && text == *m_held)
        return value();
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    return ok ? parsed : value();
}

QString SpinEdit::textFromValue(int value) const
{
    if (m_held)
        return *m_held;
    return QString::number(value);
}

// ----------------------------------------------------------- FloatSpinEdit

FloatSpinEdit::FloatSpinEdit(QWidget *parent)
    : SpinInput(parent)
{
    setRange(0.0, 9999999999.0);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    watchText();
}

void FloatSpinEdit::setText(const QString &text)
{
    const bool number = IsValidFloat(text);
    const double value = number ? ParseFloatRounded(text, decimals()) : 0.0;
    showText(text, number && FormatFloatFixed(decimals(), value) == text,
             number ? std::optional(value) : std::nullopt);
}

void FloatSpinEdit::clearInput()
{
    forgetLoaded();
    setText(QStringLiteral("0,0000").left(2 + decimals()));
}

void FloatSpinEdit::showDecimals(int count)
{
    // Setting the decimals sets the range again, which asks the window for a
    // new layout: a tab widget then repaints its whole page. A record of the
    // same list has the same count.
    if (decimals() != count)
        setDecimals(count);
}

void FloatSpinEdit::loadField(const Field &field, const AssignmentRow &row)
{
    if (row.b == 0) {
        showDecimals(0);
        setText(QString::number(field.asInteger()));
    } else if (row.a == 0) {
        // The binding gives the number of decimals the control shows.
        showDecimals(places(row.b));
        setText(amountText(field, row.b));
    } else {
        setText(field.asString());
    }
}

void FloatSpinEdit::saveField(Field &field, const AssignmentRow &row) const
{
    if (row.b == 0) {
        qint64 number = integerOf(text());
        if (!row.negatives && number < 1)
            number = 0;
        field.setAsInteger(number);
    } else if (row.a == 0) {
        double number = ParseFloatRounded(text(), places(row.b));
        if (!row.negatives && !(number > 0.0))
            number = 0.0;
        field.setAsFixed4(toFixed4(number));
    } else {
        field.setAsString(PadString(text(), QLatin1Char('0'), row.b, true));
    }
}

std::optional<QString> FloatSpinEdit::checkTyped(const QString &typed)
{
    // Without decimals a decimal text is no entry: "1.234" must not become 1.
    if (decimals() == 0 && (typed.contains(QLatin1Char(',')) || typed.contains(QLatin1Char('.')))) {
        ShowInvalidEntryMessage();
        return std::nullopt;
    }
    return checkedNumber(typed, decimals(), decimals() > 0, designMinimum(), designMaximum());
}

QValidator::State FloatSpinEdit::validate(QString &input, int &) const
{
    if (m_held && input == *m_held)
        return QValidator::Acceptable;
    if (!IsNumberDraft(input))
        return QValidator::Invalid;
    m_held.reset();
    if (!IsValidFloat(input))
        return QValidator::Intermediate;
    const double value = ParseFloatRounded(input, decimals());
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

double FloatSpinEdit::valueFromText(const QString &text) const
{
    if ((m_held && text == *m_held) || !IsValidFloat(text))
        return value();
    return ParseFloatRounded(text, decimals());
}

QString FloatSpinEdit::textFromValue(double value) const
{
    if (m_held)
        return *m_held;
    return FormatFloatFixed(decimals(), value);
}

void FloatSpinEdit::fixup(QString &) const
{
    // No group separators to remove: the program's numbers have none.
}

// ---------------------------------------------------------------- MaskEdit

MaskEdit::MaskEdit(QWidget *parent)
    : CheckedInput(parent)
{
    watchTyping(this);
    connect(this, &QLineEdit::textChanged, this, &MaskEdit::changed);
    connect(this, &QLineEdit::textEdited, this, &MaskEdit::edited);
    GuardOneLineInput(this);
}

void MaskEdit::loadField(const Field &field, const AssignmentRow &row)
{
    showRecordText(*this, row.b == 0 ? field.asString() : amountText(field, row.b));
}

void MaskEdit::saveField(Field &field, const AssignmentRow &row) const
{
    if (row.b == 0)
        field.setAsString(text());
    else
        field.setAsFixed4(toFixed4(ParseFloatRounded(text(), places(row.b))));
}

std::optional<QString> MaskEdit::checkTyped(const QString &typed)
{
    if (m_numberDecimals >= 0)
        return checkedAmount(*this, typed, static_cast<quint16>(m_numberDecimals));
    // A text meets the key list, the mask and the length limit the window
    // gave for typing, also where a stored text stepped them aside: the
    // stored text may stay or be replaced, never be extended by what the
    // input refuses.
    if (const std::optional<QString> allowed = AllowedKeysOf(this);
        allowed && !TakesOnlyAllowedKeys(*allowed, typed)) {
        ShowAllowedKeys(*allowed);
        return std::nullopt;
    }
    const QString mask = TypingMaskOf(*this);
    if (!mask.isEmpty() && !maskKeeps(mask, typed)) {
        if (const std::optional<QString> digits = MaskCharacters(mask))
            ShowAllowedKeys(*digits);
        else
            ShowInvalidEntryMessage();
        return std::nullopt;
    }
    if (typed.size() > TypingLengthOf(*this)) {
        ShowInvalidEntryMessage();
        return std::nullopt;
    }
    return typed;
}

bool MaskEdit::isEmptyMask() const { return !inputMask().isEmpty() && TrimBlanks(text()).isEmpty(); }

void MaskEdit::focusInEvent(QFocusEvent *event)
{
    CheckedInput::focusInEvent(event);
    // An empty masked input fills from its start: digits typed from the middle
    // of the mask would be lost beyond its end.
    if (isEmptyMask())
        setCursorPosition(0);
}

void MaskEdit::mousePressEvent(QMouseEvent *event)
{
    CheckedInput::mousePressEvent(event);
    if (isEmptyMask())
        setCursorPosition(0);
}

// ---------------------------------------------------------------- MemoEdit

MemoEdit::MemoEdit(QWidget *parent)
    : FocusColoured(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        Q_EMIT changed();
        if (!m_settingText)
            Q_EMIT edited();
    });
}

QString MemoEdit::text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void MemoEdit::setText(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (plain != toPlainText()) {
        m_settingText = true;
        setPlainText(plain);
        m_settingText = false;
    }
}

int MemoEdit::room() const
{
    if (m_maxLength <= 0)
        return std::numeric_limits<int>::max();
    const QTextCursor cursor = textCursor();
    const int kept = int(toPlainText().size()) - (cursor.selectionEnd() - cursor.selectionStart());
    return std::max(0, m_maxLength - kept);
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    // A key that would put a character beyond the limit is refused.
    const QString typed = event->text();
    const bool adds = !typed.isEmpty() && (typed.at(0).isPrint() || typed == QLatin1String("\r"));
    if (adds && InsertsText(*event) && room() < typed.size()) {
        event->accept();
        return;
    }
    FocusColoured::keyPressEvent(event);
}

void MemoEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText() || m_maxLength <= 0) {
        FocusColoured::insertFromMimeData(source);
        return;
    }
    // Pasted text is cut at the limit.
    insertPlainText(source->text().left(room()));
}

void MemoEdit::loadField(const Field &field, const AssignmentRow &) { setText(field.asString()); }

void MemoEdit::saveField(Field &field, const AssignmentRow &) const { field.setAsString(text()); }

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(QWidget *parent)
    : WheelWithFocusOnly(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (m_keeping)
            return;
        m_keptText.clear(); // choosing an item drops a kept text
        Q_EMIT changed();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (isEditable() && !m_keeping) {
            Q_EMIT changed();
            // Only the user types while the combo has the focus.
            if (hasFocus())
                Q_EMIT edited();
        }
    });
    connect(this, &QComboBox::activated, this, &ComboBox::edited);
}

QString ComboBox::text() const
{
    if (isEditable() || currentIndex() >= 0)
        return currentText();
    return m_keptText;
}

void ComboBox::setInputText(const QString &text)
{
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(findText(text));
}

void ComboBox::keepUnmatchedText(const QString &text)
{
    const bool changes = currentIndex() != -1 || m_keptText != text;
    m_keeping = true;
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(text);
    m_keeping = false;
    m_keptText = text;
    update();
    if (changes)
        Q_EMIT changed();
}

void ComboBox::clearSelection()
{
    const bool changes = currentIndex() != -1 || !m_keptText.isEmpty();
    m_keeping = true;
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(QString());
    m_keeping = false;
    m_keptText.clear();
    update();
    if (changes)
        Q_EMIT changed();
}

namespace {

// The part of a combo's text that a row stores: the whole text trimmed, the
// first word, or `b` characters from position `a`.
QString storedPartOf(const QString &text, const AssignmentRow &row)
{
    int count = row.b;
    if (row.a > 0 && row.b == 0) // the first word: up to the first blank
        count = static_cast<int>(TrimBlanks(text).indexOf(QLatin1Char(' ')));
    if (count == 0)
        return TrimBlanks(text);
    return CopyTrim(text, row.a, count, false);
}

} // namespace

void ComboBox::loadField(const Field &field, const AssignmentRow &row)
{
    const QString stored = field.asString();
    if (IsEmptyText(stored)) {
        clearSelection();
        return;
    }
    // An item is chosen only when saving it gives the stored value again: the
    // first item the stored text begins (as the lookup finds it), else any.
    // A reference that no item gives back (a crop renamed, deleted or no
    // longer offered) is kept and shown as stored, so that saving without
    // touching the combo writes it back unchanged.
    int index = ComboIndexOfText(this, stored);
    if (index < 0 || storedPartOf(itemText(index), row) != stored) {
        index = -1;
        for (int i = 0; i < count() && index < 0; ++i)
            if (storedPartOf(itemText(i), row) == stored)
                index = i;
    }
    if (index >= 0)
        setCurrentIndex(index); // choosing an item drops a kept text
    else
        keepUnmatchedText(stored);
}

void ComboBox::saveField(Field &field, const AssignmentRow &row) const
{
    field.setAsString(storedPartOf(text(), row));
}

void ComboBox::paintEvent(QPaintEvent *event)
{
    if (isEditable() || currentIndex() >= 0 || m_keptText.isEmpty()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The kept text stands where the chosen item's text would.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = m_keptText;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// ---------------------------------------------------------------- DateEdit

DateEdit::DateEdit(QWidget *parent)
    : CheckedInput(parent)
{
    watchTyping(this);
    connect(this, &QLineEdit::textChanged, this, &DateEdit::changed);
    connect(this, &QLineEdit::textEdited, this, &DateEdit::edited);
    GuardOneLineInput(this);
    m_pick = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    m_pick->setToolTip(QStringLiteral("Kalender"));
    connect(m_pick, &QAction::triggered, this, &DateEdit::showCalendar);
}

void DateEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ReadOnlyChange)
        m_pick->setVisible(!isReadOnly());
    CheckedInput::changeEvent(event);
}

void DateEdit::showCalendar()
{
    if (isReadOnly())
        return;
    auto *calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setGridVisible(true);
    const QDate shown = QDate::fromString(text().trimmed(), QStringLiteral("dd.MM.yyyy"));
    calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    const auto pick = [this, calendar](QDate date) {
        calendar->close();
        if (enterText(date.toString(QStringLiteral("dd.MM.yyyy"))))
            Q_EMIT edited();
    };
    connect(calendar, &QCalendarWidget::activated, this, pick);
    connect(calendar, &QCalendarWidget::clicked, this, pick);
    calendar->adjustSize();
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

void DateEdit::loadField(const Field &field, const AssignmentRow &)
{
    QString text;
    if (!field.isNull()) {
        const QDateTime value = field.asDateTime();
        if (value.isValid())
            text = FormatDate(false, QStringLiteral("DE"), value);
    }
    showRecordText(*this, text);
}

void DateEdit::saveField(Field &field, const AssignmentRow &) const
{
    const QDateTime date = ParseDate(text(), QStringLiteral("DE"));
    if (date.time() == QTime(0, 0))
        field.setAsDate(date.date());
    else
        field.setAsDateTime(date);
}

std::optional<QString> DateEdit::checkTyped(const QString &typed)
{
    if (IsEmptyText(typed) || IsEmptyMaskDate(typed))
        return QString(); // emptied on purpose
    // A text that is no date, or a date the database keeps as no date, is
    // refused, never stored as no date: the input shows again what it
    // showed before.
    const QString date = NormalizeDateText(typed);
    if (date.isEmpty()) {
        ShowInvalidEntryMessage();
        return std::nullopt;
    }
    return date;
}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(QWidget *parent)
    : FocusColoured(parent)
{
    connect(this, &QCheckBox::toggled, this, &CheckBox::changed);
    connect(this, &QCheckBox::clicked, this, &CheckBox::edited);
}

QString CheckBox::inputText() const { return BoolToFlag(isChecked(), false); }

void CheckBox::setInputText(const QString &text) { setChecked(IsYesFlag(text)); }

void CheckBox::loadField(const Field &field, const AssignmentRow &) { setChecked(IsYesFlag(field.asString())); }

void CheckBox::saveField(Field &field, const AssignmentRow &row) const
{
    field.setAsString(BoolToFlag(isChecked(), row.b >= 1));
}

// -------------------------------------------------------------- RadioGroup

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool) {
        const int index = m_group->checkedId();
        if (index == m_lastIndex)
            return;
        m_lastIndex = index;
        Q_EMIT itemIndexChanged(index);
        Q_EMIT changed();
    });
    connect(m_group, &QButtonGroup::buttonClicked, this, &RadioGroup::edited);
}

void RadioGroup::addButton(QRadioButton *button) const
{
    m_group->addButton(button, static_cast<int>(m_buttons.size()));
    m_buttons.append(button);
    button->installEventFilter(const_cast<RadioGroup *>(this));
}

void RadioGroup::adoptButtons() const
{
    if (!m_buttons.isEmpty() || !m_items.isEmpty())
        return;
    const auto found = findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
    for (QRadioButton *button : found)
        addButton(button);
}

QStringList RadioGroup::items() const
{
    if (!m_items.isEmpty())
        return m_items;
    adoptButtons();
    QStringList texts;
    for (const QRadioButton *button : m_buttons)
        texts.append(button->text());
    return texts;
}

void RadioGroup::setItems(const QStringList &items)
{
    m_items = items;
    rebuild();
}

void RadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    if (!m_items.isEmpty())
        rebuild();
}

void RadioGroup::rebuild()
{
    const int previous = m_buttons.isEmpty() ? -1 : m_group->checkedId();
    for (QRadioButton *button : std::as_const(m_buttons))
        m_group->removeButton(button);
    m_buttons.clear();
    qDeleteAll(m_ownButtons);
    m_ownButtons.clear();
    if (m_items.isEmpty()) {
        adoptButtons();
    } else {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        if (!layout())
            grid = new QGridLayout(this);
        const int rows = (static_cast<int>(m_items.size()) + m_columns - 1) / m_columns;
        for (int i = 0; i < m_items.size(); ++i) {
            auto *button = new QRadioButton(m_items.at(i), this);
            m_ownButtons.append(button);
            addButton(button);
            // Column by column, the order in which the items were laid out.
            if (grid)
                grid->addWidget(button, i % rows, i / rows);
            else
                layout()->addWidget(button);
        }
    }
    m_lastIndex = -1;
    if (previous >= 0)
        setItemIndex(previous);
}

int RadioGroup::count() const
{
    adoptButtons();
    return static_cast<int>(m_buttons.size());
}

int RadioGroup::itemIndex() const
{
    adoptButtons();
    return m_group->checkedId();
}

QRadioButton *RadioGroup::button(int index) const
{
    adoptButtons();
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void RadioGroup::setItemIndex(int index)
{
    adoptButtons();
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons.at(index)->setChecked(true);
        return;
    }
    // No choice: an exclusive group cannot uncheck its last button.
    if (m_group->checkedId() < 0)
        return;
    m_group->setExclusive(false);
    for (QRadioButton *button : std::as_const(m_buttons))
        button->setChecked(false);
    m_group->setExclusive(true);
}

bool RadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        SetFocusColor(this);
    else if (event->type() == QEvent::FocusOut)
        SetDefaultColor(this);
    return QGroupBox::eventFilter(watched, event);
}

void RadioGroup::setInputText(const QString &text) { setItemIndex(static_cast<int>(StrToInt64Checked(text, -1))); }

void RadioGroup::loadField(const Field &field, const AssignmentRow &)
{
    const qint64 index = StrToInt64Checked(field.asString(), 0);
    // An index no item has chooses nothing instead of failing the load.
    setItemIndex(index >= 0 && index < count() ? static_cast<int>(index) : -1);
}

void RadioGroup::saveField(Field &field, const AssignmentRow &) const
{
    field.setAsString(QString::number(itemIndex()));
}

// ---------------------------------------------------------------- CalcEdit

CalcEdit::CalcEdit(QWidget *parent)
    : CheckedInput(parent)
{
    watchTyping(this);
    connect(this, &QLineEdit::textChanged, this, &CalcEdit::changed);
    connect(this, &QLineEdit::textEdited, this, &CalcEdit::edited);
    GuardOneLineInput(this);
    QAction *calc = addAction(calculatorIcon(), QLineEdit::TrailingPosition);
    calc->setToolTip(QStringLiteral("Rechnen"));
    connect(calc, &QAction::triggered, this, &CalcEdit::showCalculator);
}

void CalcEdit::showCalculator()
{
    if (isReadOnly() || !isEnabled())
        return;
    auto *calculator = new CalculatorPopup(this, text(), m_decimals);
    // The result meets the gate of a typed entry: a sign or a size the input
    // refuses is refused from the calculator too.
    connect(calculator, &CalculatorPopup::accepted, this, [this](const QString &result) {
        if (enterText(result))
            Q_EMIT edited();
    });
    calculator->adjustSize();
    calculator->move(mapToGlobal(QPoint(0, height())));
    calculator->show();
}

bool CalcEdit::calculate()
{
    const auto value = EvaluateExpression(text());
    if (!value)
        return false;
    return enterText(FormatFloatFixed(static_cast<quint16>(m_decimals), *value));
}

void CalcEdit::loadField(const Field &field, const AssignmentRow &row)
{
    setDecimals(places(row.b));
    ShowWholeText(*this, amountText(field, row.b));
}

void CalcEdit::saveField(Field &field, const AssignmentRow &row) const
{
    field.setAsFixed4(toFixed4(ParseFloatRounded(text(), places(row.b))));
}

void CalcEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->text() == QStringLiteral("=")) {
        if (calculate())
            Q_EMIT edited();
        return;
    }
    CheckedInput::keyPressEvent(event);
}

std::optional<QString> CalcEdit::checkTyped(const QString &typed)
{
    // An expression left in the edit is worked out before the check.
    QString entry = typed;
    if (!IsValidFloat(entry)) {
        if (const auto value = EvaluateExpression(entry))
            entry = FormatFloatFixed(static_cast<quint16>(m_decimals), *value);
    }
    return checkedAmount(*this, entry, static_cast<quint16>(m_decimals));
}

// ----------------------------------------------------------------- ListBox

ListBox::ListBox(QWidget *parent)
    : QListWidget(parent)
{
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        Q_EMIT changed();
        if (!m_programSets)
            Q_EMIT edited();
    });
    connect(model(), &QAbstractItemModel::rowsInserted, this, &ListBox::changed);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &ListBox::changed);
}

QString ListBox::inputText() const
{
    const QListWidgetItem *item = currentItem();
    return item ? item->text() : QString();
}

void ListBox::setInputText(const QString &text)
{
    const QList<QListWidgetItem *> found = findItems(text, Qt::MatchExactly);
    m_programSets = true;
    setCurrentItem(found.isEmpty() ? nullptr : found.first());
    m_programSets = false;
}

// ------------------------------------------------------------ CheckListBox

CheckListBox::CheckListBox(QWidget *parent)
    : QListWidget(parent)
{
    connect(this, &QListWidget::itemChanged, this, [this] {
        Q_EMIT changed();
        if (!m_programSets)
            Q_EMIT edited();
    });
}

void CheckListBox::setItems(const QStringList &items)
{
    const bool wasProgram = std::exchange(m_programSets, true);
    clear();
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, this);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_programSets = wasProgram;
}

bool CheckListBox::isChecked(int index) const
{
    const QListWidgetItem *entry = item(index);
    return entry && entry->checkState() == Qt::Checked;
}

void CheckListBox::setChecked(int index, bool checked)
{
    const bool wasProgram = std::exchange(m_programSets, true);
    if (QListWidgetItem *entry = item(index))
        entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_programSets = wasProgram;
}

void CheckListBox::uncheckAll()
{
    const bool wasProgram = std::exchange(m_programSets, true);
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(Qt::Unchecked);
    m_programSets = wasProgram;
}

QString CheckListBox::inputText() const
{
    QStringList ticked;
    for (int i = 0; i < count(); ++i)
        if (isChecked(i))
            ticked << item(i)->text();
    return ticked.join(QLatin1Char(';'));
}

void CheckListBox::setInputText(const QString &text)
{
    const bool wasProgram = std::exchange(m_programSets, true);
    const QStringList ticked = text.split(QLatin1Char(';'));
    for (int i = 0; i < count(); ++i)
        setChecked(i, ticked.contains(item(i)->text()));
    m_programSets = wasProgram;
}

