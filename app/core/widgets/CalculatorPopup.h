#pragma once
// The small calculator a calculator edit opens from its button: digits, the
// decimal comma, the four operations, "=", "C", OK and Cancel. Its keys are
// its own, so a value whose edit takes whole units only (a key list of
// digits) still gets its cents here. OK hands over the result rounded to the
// edit's decimals, as the program rounds a typed number, and the edit's gate
// takes it or refuses it as a typed value; Cancel, Escape or a click beside
// the popup hand over nothing.

#include <QWidget>

class QAbstractButton;
class QLineEdit;

class CalculatorPopup : public QWidget {
    Q_OBJECT
public:
    // Starts from `start` (the edit's text) with the result's `decimals`.
    CalculatorPopup(QWidget *edit, const QString &start, int decimals);

    // The expression or result shown.
    QString display() const;
    // The key of that caption ("7", ",", "+", "=", "C", "OK", "Abbrechen").
    QAbstractButton *button(const QString &caption) const;

Q_SIGNALS:
    // OK with a number: the text for the edit's gate.
    void accepted(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void press(const QString &key);
    void typeCharacter(const QString &key);
    void typeOperator(const QString &op);
    void calculate();
    void accept();

    QLineEdit *m_display;
    int m_decimals;
    bool m_fresh = true; // the next digit starts a new number in place of the one shown
};
