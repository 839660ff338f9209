#pragma once
// Number input, fixed-point arithmetic and rounding.
//
// Rounding to n decimals divides by the scale (1/10)^n, built by repeated
// squaring in extended precision, rounds to the nearest integer with ties to
// even and multiplies back. The scale lies slightly above its decimal value, so
// typed halves mostly round down: "0,125" with 2 decimals gives 0,12, "2,5" with
// 0 gives 2, "3,5" gives 4. Only SafeDivide rounds half away from zero.
//
// Number texts use the program's decimal separator ("," except during the
// conversion run); a typed "." counts as a decimal comma. Nothing here depends on
// the process locale.

#include <QString>

#include <compare>
#include <optional>

// Upper limit of integer and decimal input; there is no lower limit.
constexpr qint64 NumberInputLimit = 9999999999LL;

// True for an integer text: optional leading blanks or tabs, an optional sign,
// an optional base prefix ("$", "x", "X" or "0x" hexadecimal, "%" binary, "&"
// octal) and digits, nothing after them, within the 64-bit range; with
// checkLimit also at most `maximum`.
bool IsValidInteger(const QString &text, bool checkLimit = true, qint64 maximum = NumberInputLimit);

// True for a decimal text (after "." -> "," and trimming: optional sign, digits,
// at most one ",", optional exponent) whose value is at most 9999999999 and, on
// the negative side, still a double (a text that would read as an infinity is
// no number).
bool IsValidFloat(const QString &text);

// The value of a valid integer text (limit 9999999999), else defaultValue
// (every caller passes 0).
qint64 StrToInt64Checked(const QString &text, qint64 defaultValue = 0);

// The value of an integer text in the whole 64-bit range (no input limit):
// what a stored value that was never typed reads as. Nothing for a text that
// is no integer.
std::optional<qint64> ParseInteger(const QString &text);

// The text's value rounded to `decimals`; 0 for an invalid text. "." and ","
// both mark the decimals, whatever the current separator.
double ParseFloatRounded(const QString &text, quint16 decimals);

// The value rounded to `decimals` and written with exactly that many decimals,
// the current decimal separator, no grouping, at most 15 significant digits.
// Not-a-number and infinities are written as 0.
QString FormatFloatFixed(quint16 decimals, double value);

// The exit check of a number edit: the text to put back. The sign stays as
// typed; an invalid or empty text, or one whose value lies beyond the input
// limit on either side, gives "0,00" (decimal mode) or "0" and sets `invalid`
// (else it is cleared). Nothing is shown here: the input that runs the check
// shows the message ("Eingabe FALSCH oder FEHLEND!", ShowInvalidEntryMessage
// of the input controls).
QString NormalizeNumberText(const QString &text, quint16 decimals, bool decimalMode, bool &invalid);

// What a number input may hold while it is typed or pasted: an optional
// sign, digits and decimal marks, blanks only around them (a tab or a line
// break is no part of a number). Keys the input does not take (a minus
// without negatives, a decimal mark without decimals) are refused as they are
// typed; a pasted text with them ("1.234,5", "-1") stands until the input is
// left, and the entry check refuses it with the message, rather than the
// input dropping a character without a word and making another value of it,
// a thousand times smaller.
bool IsNumberDraft(const QString &text);

// The text an invalid number entry is replaced by.
QString ZeroNumberText(bool decimalMode);

// What the check of a typed number found.
enum class NumberEntryCheck {
    Accepted,   // a number within the range; `text` is its shown form
    Invalid,    // empty or no number
    OutOfRange, // a number beyond the input's range or the input limit
};
struct CheckedNumberEntry {
    NumberEntryCheck result = NumberEntryCheck::Invalid;
    QString text;
};

// The check a number input runs on what the user typed when it is left (or
// Enter is pressed), without showing anything: the value read with
// `decimals` (integer mode: a whole number, a decimal text rounded to one),
// sign kept, compared with [minimum, maximum] and the input limit. The input
// decides what follows: an accepted number is shown in its formatted form, an
// invalid entry becomes zero and an entry out of range gives way to the value
// before it, both with the message.
CheckedNumberEntry CheckNumberEntry(const QString &text, quint16 decimals, bool decimalMode, double minimum,
                                    double maximum);

// 0 for a zero divisor. Otherwise the quotient as a double; with decimals > 0
// rounded half away from zero to that many decimals.
long double SafeDivide(quint16 decimals, long double dividend, long double divisor);

// The four-operand calculator in fixed point: operands read with `decimals`
// (invalid ones count as 0), "+" A+B+C+D, "-" A-B-C-D, "*" the product of all
// four, "/" A/B (C and D take no part, B = 0 gives 0); any other operator, or a
// result beyond the 64-bit amount range, gives 0. The result has `decimals`
// decimals.
QString CalcFixedPoint(const QString &op, quint8 decimals, const QString &a, const QString &b,
                       const QString &c, const QString &d);

// True when the trimmed text is not empty and occurs within "jJxX1".
bool IsYesFlag(const QString &text);
// Numeric style "1"/"0", otherwise "X"/"".
QString BoolToFlag(bool flag, bool numericStyle);
// True for 1 and above.
inline bool IsPositive(qint32 value) { return value >= 1; }

// An amount: a 64-bit count of ten-thousandths (4-decimal fixed point), the way
// hectares, quantities, prices, contents and costs are held.
class Amount {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Amount() = default;
    static constexpr Amount fromCount(qint64 count)
    {
        Amount a;
        a.count_ = count;
        return a;
    }
    // value × 10000 rounded to the nearest count, ties to even; nothing for
    // not-a-number, infinities and values whose count does not fit 64 bits.
    static std::optional<Amount> fromDouble(double value);
    // ParseFloatRounded(text, decimals) as an amount; 0 when invalid.
    static Amount fromText(const QString &text, quint16 decimals);

    constexpr qint64 count() const { return count_; }
    double toDouble() const { return static_cast<double>(count_) / Scale; }
    // FormatFloatFixed(decimals, toDouble()).
    QString toText(quint16 decimals) const;

    // Nothing when the result does not fit.
    std::optional<Amount> plus(Amount other) const;
    std::optional<Amount> minus(Amount other) const;

    friend constexpr auto operator<=>(Amount, Amount) = default;

private:
    qint64 count_ = 0;
};

// Evaluates an arithmetic expression of decimal numbers ("," or "." as the
// decimal mark) with + - * / and brackets. Empty when it is not one or
// divides by zero.
std::optional<double> EvaluateExpression(const QString &expression);
