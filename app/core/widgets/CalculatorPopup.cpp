/*
 * A popup calculator over an edit. Button clicks and typed keys both go into press(), which types
 * a character, types an operator, clears, evaluates or finishes. The display holds the whole
 * expression as text. m_fresh marks a shown start value, a cleared 0 or a result: the next digit
 * replaces it, while an operator continues from it. Both = and OK evaluate the text through
 * EvaluateExpression; OK also formats the value to the edit's decimals, closes the popup and emits
 * accepted, while Cancel and Escape only close it.
 */
#include "core/widgets/CalculatorPopup.h"

#include "core/widgets/InputControls.h"

#include "core/services/Numbers.h"
#include "core/services/Texts.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kOperators = QStringLiteral("+-*/");

// A result as the display shows it: up to ten decimals, without trailing
// zeros.
QString resultText(double value)
{
    // Trailing zeros are stripped only after a comma, so a whole number such as 100 keeps its
    // zeros. For example, 2,5000000000 becomes 2,5, and 3,0000000000 becomes 3 once the bare comma
    // goes. A small negative that rounds to zero ends as -0 and is shown as 0.
    QString text = FormatFloatFixed(10, value);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char(',')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

CalculatorPopup::CalculatorPopup(QWidget *edit, const QString &start, int decimals)
    : QWidget(edit, Qt::Popup)
    , m_display(new QLineEdit(this))
    , m_decimals(decimals)
{
    setObjectName(QStringLiteral("Rechner"));
    // Every close (OK, Cancel, Escape, or a click beside the popup) also deletes the popup, so a
    // caller must not keep a pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_display->setObjectName(QStringLiteral("RechnerAnzeige"));
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    m_display->setFocusPolicy(Qt::NoFocus);
    const QString shown = TrimBlanks(start);
    // A blank start shows 0, which the first digit typed then replaces.
    m_display->setText(shown.isEmpty() ? QStringLiteral("0") : shown);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    // The display spans the top row and the 4x4 keypad fills rows 1 to 4. Row 5 holds C, OK and
    // Abbrechen, with Abbrechen spanning two columns.
    grid->addWidget(m_display, 0, 0, 1, 4);
    const char *const keys[4][4] = {
        {"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"}, {"0", ",", "=", "+"}};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const QString key = QString::fromLatin1(keys[row][col]);
            auto *button = new QPushButton(key, this);
            // No key takes the focus, so every key press reaches the popup's keyPressEvent.
            button->setFocusPolicy(Qt::NoFocus);
            button->setFixedWidth(36);
            connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
            grid->addWidget(button, row + 1, col);
        }
    }
    for (const QString &key : {QStringLiteral("C"), QStringLiteral("OK"), QStringLiteral("Abbrechen")}) {
        auto *button = new QPushButton(key, this);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
        if (key == QLatin1String("C"))
            grid->addWidget(button, 5, 0);
        else if (key == QLatin1String("OK"))
            grid->addWidget(button, 5, 1, 1, 1);
        else
            grid->addWidget(button, 5, 2, 1, 2);
    }
}

QString CalculatorPopup::display() const { return m_display->text(); }

QAbstractButton *CalculatorPopup::button(const QString &caption) const
{
    // Returns the first button with exactly that caption, or nullptr when none has it.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

void CalculatorPopup::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (event->key() == Qt::Key_Escape) {
        press(QStringLiteral("Abbrechen"));
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        press(QStringLiteral("OK"));
    } else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        // Backspace and Delete clear the whole display, not just the last character.
        press(QStringLiteral("C"));
    } else if (text.size() == 1 && (text.at(0).isDigit() || QStringLiteral(",.=").contains(text) || kOperators.contains(text))) {
        press(text == QLatin1String(".") ? QStringLiteral(",") : text);
    } else {
        // Other keys go to QWidget and are left unaccepted, so they are not swallowed.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CalculatorPopup::press(const QString &key)
{
    if (key == QLatin1String("OK")) {
        accept();
    } else if (key == QLatin1String("Abbrechen")) {
        close();
    } else if (key == QLatin1String("C")) {
        m_display->setText(QStringLiteral("0"));
        m_fresh = true;
    } else if (key == QLatin1String("=")) {
        calculate();
    } else if (kOperators.contains(key)) {
        typeOperator(key);
    } else {
        typeCharacter(key);
    }
}

void CalculatorPopup::typeCharacter(const QString &key)
{
    QString text = m_display->text();
    // A fresh or zero display is replaced: a digit starts a new number, and a comma starts it from
    // 0, giving 0,.
    if (m_fresh || text == QLatin1String("0"))
        text = key == QLatin1String(",") ? QStringLiteral("0") : QString();
    m_fresh = false;
    // One comma per number.
    if (key == QLatin1String(",")) {
        // The code walks back to the last operator to find the current number. In 12,5+3 that
        // number is 3, so a comma gives 12,5+3,. In 12,5 a second comma is ignored. Right after an
        // operator the number is empty and gets a leading 0, so 3+ becomes 3+0,.
        qsizetype start = text.size();
        while (start > 0 && !kOperators.contains(text.at(start - 1)))
            --start;
        if (text.mid(start).contains(QLatin1Char(',')))
            return;
        if (start == text.size())
            text += QLatin1Char('0');
    }
    m_display->setText(text + key);
}

void CalculatorPopup::typeOperator(const QString &op)
{
    QString text = m_display->text();
    // Only typeCharacter replaces a fresh display, so an operator typed after a result extends the
    // result instead.
    m_fresh = false;
    // A second operator in a row takes the place of the first.
    if (!text.isEmpty() && kOperators.contains(text.back()))
        text.chop(1);
    m_display->setText(text + op);
}

void CalculatorPopup::calculate()
{
    const std::optional<double> value = EvaluateExpression(m_display->text());
    // An expression that gives no number beeps and stays on the display, so it can be edited.
    if (!value) {
        QApplication::beep();
        return;
    }
    m_display->setText(resultText(*value));
    // The result is fresh: a digit replaces it and an operator extends it.
    m_fresh = true;
}

void CalculatorPopup::accept()
{
    // The edit's gate decides what it takes of the result (its sign, its
    // range) and tells what it refuses; an expression that gives no number
    // (a division by zero) is told here and can be corrected.
    const std::optional<double> value = EvaluateExpression(m_display->text());
    if (!value) {
        ShowInvalidEntryMessage();
        return;
    }
    // The expression is evaluated again here, so OK also works on an expression never finished
    // with =.
    const QString text = FormatFloatFixed(quint16(m_decimals), *value);
    // Closing with WA_DeleteOnClose defers the deletion, so the signal that follows still goes out
    // from a live popup.
    close();
    Q_EMIT accepted(text);
}
