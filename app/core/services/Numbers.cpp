/*
 * Reads, checks, rounds and formats the number texts of input fields, and does fixed-point
 * arithmetic on them. ReadDecimalText reads decimal texts digit by digit into an 80-bit extended
 * value. ReadDecimal checks that value against NumberInputLimit and the double range, and
 * FormatFloatFixed with FixedText rounds it to the wanted decimals and writes it back with the
 * current separator. Integer texts take their own exact path through ReadInteger, which knows hex,
 * binary and octal prefixes. Amount and CalcFixedPoint work on whole counts of Amount::Scale, so
 * sums and differences stay exact, and EvaluateExpression is a small recursive-descent calculator
 * over doubles.
 */
#include "core/services/Numbers.h"

#include "core/services/ExtendedFloat.h"
#include "core/services/FormatSettings.h"
#include "core/services/Texts.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

using extended::Float80;

namespace {

// More decimals than a double carries are treated as this many.
constexpr unsigned MaxDecimals = 18;

// Digits beyond these only tell that something non-zero follows.
constexpr std::size_t MaxSignificantDigits = 1000;

// Decimal magnitudes the conversion accepts: beyond the upper bound a text is
// not a number (it would overflow), below the lower one it reads as 0.
constexpr long long MaxDecimalMagnitude = 4900;

// Any value of 18 or more becomes 18, so the scales used below never go past 10^18, which still
// fits in a signed 64-bit integer.
unsigned ClampDecimals(unsigned decimals) { return decimals < MaxDecimals ? decimals : MaxDecimals; }

// Returns -1 both for a character that is no hex digit and for one outside `base`: with base 8,
// '9' gives 9, which is not below 8, so -1.
int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    return value < base ? value : -1;
}

// The 64-bit integer conversion: leading blanks or tabs, sign, base prefix,
// digits, nothing after them.
std::optional<qint64> ReadInteger(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < n) {
        const QChar c = text.at(i);
        // A single "$", "x" or "X" means hex, "%" binary and "&" octal, while "0x" needs a
        // character after it. For example "-$FF" reads as -255.
        if (c == u'$' || c == u'x' || c == u'X') {
            base = 16;
            ++i;
        } else if (c == u'%') {
            base = 2;
            ++i;
        } else if (c == u'&') {
            base = 8;
            ++i;
        } else if (c == u'0' && i + 1 < n && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
            base = 16;
            i += 2;
        }
    }
    // An empty text, or one holding only a sign or a prefix, is no number.
    if (i >= n)
        return std::nullopt;
    // The magnitude is collected unsigned up to 2^63 so that INT64_MIN can be read. The check
    // before each step keeps magnitude*base+digit from going past 2^63.
    constexpr quint64 MaxMagnitude = quint64(1) << 63; // |INT64_MIN|
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const int digit = DigitValue(text.at(i), base);
        if (digit < 0)
            return std::nullopt;
        if (magnitude > (MaxMagnitude - quint64(digit)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    if (negative)
        return magnitude == MaxMagnitude ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    // 2^63 is valid only with a minus sign: "9223372036854775808" is refused, while
    // "-9223372036854775808" gives the minimum.
    if (magnitude == MaxMagnitude)
        return std::nullopt;
    return qint64(magnitude);
}

// What a decimal text holds: "." counts as ",", blanks and control characters
// around it are ignored. A number whose decimal magnitude goes beyond what the
// conversion takes is TooLarge rather than read.
enum class DecimalKind { Number, NotANumber, TooLarge };
struct DecimalText {
    DecimalKind kind = DecimalKind::NotANumber;
    Float80 value;
};

DecimalText ReadDecimalText(const QString &text)
{
    QString s = text;
    // Turning every "." into "," makes both separators work, but only one may appear. "1.234,5"
    // becomes "1,234,5", the reading stops at the second comma, and the text is no number.
    s.replace(u'.', u',');
    s = TrimBlanks(s);
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    // Digits are kept as a plain string without the separator, and fractionDigits counts those
    // after it. So "12,50" gives digits "1250" and a scale of 10^-2.
    std::string digits;
    long long fractionDigits = 0;
    bool comma = false;
    for (; i < n; ++i) {
        const char16_t u = s.at(i).unicode();
        if (u >= u'0' && u <= u'9') {
            digits += char('0' + (u - u'0'));
            if (comma)
                ++fractionDigits;
        } else if (u == u',' && !comma) {
            comma = true;
        } else {
            break;
        }
    }
    // A lone sign or separator has no digits and is no number. ",5" reads as 0.5 and "5," as 5.
    if (digits.empty())
        return {};
    long long exponent = 0;
    if (i < n && (s.at(i) == u'e' || s.at(i) == u'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (s.at(i) == u'+' || s.at(i) == u'-')) {
            exponentNegative = s.at(i) == u'-';
            ++i;
        }
        const qsizetype exponentStart = i;
        for (; i < n && s.at(i) >= u'0' && s.at(i) <= u'9'; ++i) {
            if (exponent < 1000000) // saturates far beyond any representable value
                exponent = exponent * 10 + (s.at(i).unicode() - u'0');
        }
        // An "e" with no digits after it, as in "1e" or "1e+", makes the whole text no number.
        if (i == exponentStart)
            return {};
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != n)
        return {};

    // Worked example: "1,5e3" gives digits "15", fractionDigits 1 and exponent 3. So exponent10 is
    // 2 and the value is 15·10^2 = 1500.
    long long exponent10 = exponent - fractionDigits;
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    // All-zero digits such as "-0,000" return at once as a Number with a default Float80, before
    // any magnitude check.
    if (firstNonZero == std::string::npos)
        return {DecimalKind::Number, Float80()};
    digits.erase(0, firstNonZero);
    // Past 1000 significant digits the rest are dropped and the exponent is raised by their count.
    // If any dropped digit was non-zero, a '1' is appended one place lower, so the digits passed
    // on still show that the text went on beyond the cut.
    if (digits.size() > MaxSignificantDigits) {
        const bool more = digits.find_first_not_of('0', MaxSignificantDigits) != std::string::npos;
        exponent10 += static_cast<long long>(digits.size() - MaxSignificantDigits);
        digits.resize(MaxSignificantDigits);
        if (more) {
            digits += '1';
            --exponent10;
        }
    }
    // The decimal exponent of the leading digit: digits "15" with exponent10 2 give 2 + 2 - 1 = 3,
    // that is 1.5·10^3.
    const long long magnitude = static_cast<long long>(digits.size()) + exponent10 - 1;
    // Above 10^4900 the text is TooLarge, and below 10^-4900 it is taken as zero. So fromDecimal
    // only gets moderate exponents, and the cast to int cannot overflow.
    if (magnitude > MaxDecimalMagnitude)
        return {DecimalKind::TooLarge, Float80()};
    if (magnitude < -MaxDecimalMagnitude)
        return {DecimalKind::Number, Float80()};
    return {DecimalKind::Number, Float80::fromDecimal(negative, digits, static_cast<int>(exponent10))};
}

// A decimal text that is a valid number entry: nothing beyond the input
// limit, and, since there is no lower limit, nothing a double cannot hold
// ("-1e400" would read as minus infinity).
std::optional<Float80> ReadDecimal(const QString &text)
{
    const DecimalText read = ReadDecimalText(text);
    if (read.kind != DecimalKind::Number)
        return std::nullopt;
    if (read.value > Float80::fromInt64(NumberInputLimit))
        return std::nullopt;
    if (read.value < Float80::fromDouble(-std::numeric_limits<double>::max()))
        return std::nullopt;
    return read.value;
}

// Rounds in the extended type at a scale of 10^decimals, with decimals capped at 18, and narrows
// to double only afterwards.
double RoundToDecimals(Float80 value, unsigned decimals)
{
    return extended::RoundToScale(value, extended::DecimalScale<Float80>(ClampDecimals(decimals))).toDouble();
}

// Fixed notation with `decimals` decimals of a value that is already rounded to
// them: its first 15 significant digits, zeros after them.
QString FixedText(double value, unsigned decimals, QChar separator)
{
    char buffer[64];
    // Fourteen digits after the point in scientific form give 15 significant digits. For example
    // 1234.5 becomes "1.23450000000000e+03", which yields digits "123450000000000" and exponent 3.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string text(buffer, result.ptr);
    const bool negative = text.front() == '-';
    const std::size_t ePos = text.find('e');
    std::string digits;
    for (std::size_t k = negative ? 1 : 0; k < ePos; ++k) {
        if (text[k] != '.')
            digits += text[k];
    }
    int exponent = 0;
    // The exponent text always carries a sign, so its digits start two places after the "e".
    for (std::size_t k = ePos + 2; k < text.size(); ++k)
        exponent = exponent * 10 + (text[k] - '0');
    if (text[ePos + 1] == '-')
        exponent = -exponent;

    std::string whole;
    std::string fraction;
    // With exponent 3 the first four digits form the whole part and the rest the fraction. A
    // negative exponent puts -exponent-1 zeros after the point: 0.05 has exponent -2, so one zero
    // comes before "5".
    if (exponent >= 0) {
        const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
        if (wholeDigits >= digits.size()) {
            whole = digits + std::string(wholeDigits - digits.size(), '0');
        } else {
            whole = digits.substr(0, wholeDigits);
            fraction = digits.substr(wholeDigits);
        }
    } else {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    // The fraction is cut or padded to exactly `decimals` places without rounding, which is why
    // the value must already be rounded.
    fraction.resize(decimals, '0');

    // A negative value whose shown digits are all zero, such as a negative zero, is written
    // without a minus sign.
    const bool allZero = whole.find_first_not_of('0') == std::string::npos
        && fraction.find_first_not_of('0') == std::string::npos;
    QString out;
    if (negative && !allZero)
        out += u'-';
    out += QString::fromLatin1(whole.data(), static_cast<qsizetype>(whole.size()));
    if (decimals > 0) {
        out += separator;
        out += QString::fromLatin1(fraction.data(), static_cast<qsizetype>(fraction.size()));
    }
    return out;
}

Float80 SafeDivideExtended(unsigned decimals, Float80 dividend, Float80 divisor)
{
    // A zero divisor gives the default Float80 rather than a division.
    if (divisor.isZero())
        return Float80();
    // The quotient goes to double and back, so it carries only double precision before the
    // rounding.
    const Float80 quotient = Float80::fromDouble((dividend / divisor).toDouble());
    if (decimals == 0)
        return quotient;
    // 10^n is exact for the decimals allowed here.
    std::int64_t power = 1;
    for (unsigned k = 0; k < ClampDecimals(decimals); ++k)
        power *= 10;
    const Float80 factor = Float80::fromInt64(power);
    // Rounds half away from zero at `decimals` places. For 2/3 at two decimals: 0.666…·100 =
    // 66.67, which rounds to 67, and 67/100 = 0.67.
    return (quotient * factor).roundedHalfAway() / factor;
}

qint64 OperandCount(const QString &text, unsigned decimals)
{
    // A text that does not parse reads as 0 through ParseFloatRounded. A value whose scaled count
    // does not fit in 64 bits also counts as 0.
    const std::optional<Amount> amount = Amount::fromDouble(ParseFloatRounded(text, quint16(decimals)));
    return amount ? amount->count() : 0;
}

std::optional<qint64> CheckedAdd(qint64 a, qint64 b)
{
    // Overflow is tested before the addition, because signed overflow itself is undefined: with b
    // > 0, a may be at most max - b.
    if ((b > 0 && a > std::numeric_limits<qint64>::max() - b)
        || (b < 0 && a < std::numeric_limits<qint64>::min() - b))
        return std::nullopt;
    return a + b;
}

std::optional<qint64> CheckedSubtract(qint64 a, qint64 b)
{
    // The mirror of CheckedAdd: subtracting a negative b can pass the maximum, and subtracting a
    // positive b can pass the minimum.
    if ((b < 0 && a > std::numeric_limits<qint64>::max() + b)
        || (b > 0 && a < std::numeric_limits<qint64>::min() + b))
        return std::nullopt;
    return a - b;
}

} // namespace

bool IsValidInteger(const QString &text, bool checkLimit, qint64 maximum)
{
    const std::optional<qint64> value = ReadInteger(text);
    // Only the upper bound is checked, so a large negative value still passes.
    return value && (!checkLimit || *value <= maximum);
}

bool IsValidFloat(const QString &text) { return ReadDecimal(text).has_value(); }

qint64 StrToInt64Checked(const QString &text, qint64 defaultValue)
{
    const std::optional<qint64> value = ReadInteger(text);
    // A value above NumberInputLimit falls back to defaultValue just as an unreadable text does.
    // There is no lower bound.
    return value && *value <= NumberInputLimit ? *value : defaultValue;
}

std::optional<qint64> ParseInteger(const QString &text) { return ReadInteger(text); }

double ParseFloatRounded(const QString &text, quint16 decimals)
{
    // The text is read the way IsValidFloat checks it, so a text that passed the
    // check is never refused later because the current separator is ".".
    const std::optional<Float80> value = ReadDecimal(text);
    // An unreadable text gives 0.0, the same as a zero entry.
    return value ? RoundToDecimals(*value, decimals) : 0.0;
}

QString FormatFloatFixed(quint16 decimals, double value)
{
    const unsigned n = ClampDecimals(decimals);
    // Infinity and NaN are formatted as zero.
    if (!std::isfinite(value))
        value = 0;
    // The scale is rounded to double before use.
    const Float80 scale = Float80::fromDouble(extended::DecimalScale<Float80>(n).toDouble());
    double rounded = extended::RoundToScale(Float80::fromDouble(value), scale).toDouble();
    if (!std::isfinite(rounded))
        rounded = value; // only next to the double range, where nothing is left to round
    return FixedText(rounded, n, CurrentDecimalSeparator());
}

QString ZeroNumberText(bool decimalMode) { return decimalMode ? QStringLiteral("0,00") : QStringLiteral("0"); }

CheckedNumberEntry CheckNumberEntry(const QString &text, quint16 decimals, bool decimalMode, double minimum,
                                    double maximum)
{
    const Float80 limit = Float80::fromInt64(NumberInputLimit);
    // The value as typed, sign and all; beyond the input limit on either side
    // it is out of range whatever the input allows.
    double value = 0;
    QString shown;
    // In integer mode an exact integer reading comes first. A text it refuses, such as "1,5",
    // falls through to the decimal reading, and there it may still be accepted.
    const std::optional<qint64> integer = decimalMode ? std::nullopt : ReadInteger(text);
    if (integer) {
        if (*integer > NumberInputLimit || *integer < -NumberInputLimit)
            return {NumberEntryCheck::OutOfRange, {}};
        value = double(*integer); // exact: the limit is far below 2^53
        shown = QString::number(*integer);
    } else {
        const DecimalText read = ReadDecimalText(text);
        if (read.kind == DecimalKind::NotANumber)
            return {NumberEntryCheck::Invalid, {}};
        // TooLarge and values beyond ±NumberInputLimit give OutOfRange, kept apart from Invalid,
        // so a number that is too big can be told from a text that is no number.
        if (read.kind == DecimalKind::TooLarge || read.value > limit || read.value < limit.negated())
            return {NumberEntryCheck::OutOfRange, {}};
        value = ParseFloatRounded(text, decimals);
        shown = FormatFloatFixed(decimals, value);
    }
    // In decimal reading, minimum and maximum are tested on the value rounded to `decimals`, not
    // on the value as typed.
    if (value < minimum || value > maximum)
        return {NumberEntryCheck::OutOfRange, {}};
    return {NumberEntryCheck::Accepted, shown};
}

QString NormalizeNumberText(const QString &text, quint16 decimals, bool decimalMode, bool &invalid)
{
    const double limit = double(NumberInputLimit);
    // The bounds are ±NumberInputLimit, so only the syntax and that limit decide. For example,
    // "abc" sets invalid and gives "0,00" in decimal mode.
    const CheckedNumberEntry checked = CheckNumberEntry(text, decimals, decimalMode, -limit, limit);
    invalid = checked.result != NumberEntryCheck::Accepted;
    // Refused rather than kept and silently zeroed on the next save.
    return invalid ? ZeroNumberText(decimalMode) : checked.text;
}

long double SafeDivide(quint16 decimals, long double dividend, long double divisor)
{
    // Non-finite inputs give 0, just as a zero divisor does.
    if (divisor == 0 || !std::isfinite(dividend) || !std::isfinite(divisor))
        return 0;
    return SafeDivideExtended(decimals, Float80::fromLongDouble(dividend), Float80::fromLongDouble(divisor))
        .toLongDouble();
}

QString CalcFixedPoint(const QString &op, quint8 decimals, const QString &a, const QString &b,
                       const QString &c, const QString &d)
{
    // Each operand becomes a count of Amount::Scale units after rounding to `decimals`. So "+" and
    // "-" are exact integer work, and an overflow in any step makes the result 0.
    const qint64 A = OperandCount(a, decimals);
    const qint64 B = OperandCount(b, decimals);
    const qint64 C = OperandCount(c, decimals);
    const qint64 D = OperandCount(d, decimals);
    const Float80 scale = Float80::fromInt64(Amount::Scale);

    std::optional<qint64> result;
    if (op == QLatin1String("+")) {
        result = CheckedAdd(A, B);
        if (result)
            result = CheckedAdd(*result, C);
        if (result)
            result = CheckedAdd(*result, D);
    } else if (op == QLatin1String("-")) {
        result = CheckedSubtract(A, B);
        if (result)
            result = CheckedSubtract(*result, C);
        if (result)
            result = CheckedSubtract(*result, D);
    } else if (op == QLatin1String("*")) {
        // Each product is divided by the scale after every factor, so the result stays a count in
        // Amount::Scale units.
        Float80 product = Float80::fromInt64(A) * Float80::fromInt64(B) / scale;
        product = product * Float80::fromInt64(C) / scale;
        product = product * Float80::fromInt64(D) / scale;
        // A product whose rounded count falls outside the 64-bit range gives no count and ends as
        // 0.
        result = product.roundedToInteger().toInt64();
    } else if (op == QLatin1String("/")) {
        // Only A and B take part in a division. SafeDivideExtended with 0 decimals turns a zero B
        // into its default value instead of a failure.
        const Float80 quotient =
            SafeDivideExtended(0, Float80::fromInt64(A) / scale, Float80::fromInt64(B) / scale);
        result = (quotient * scale).roundedToInteger().toInt64();
    } else {
        // Any other operator text gives 0.
        result = 0;
    }
    const qint64 count = result.value_or(0); // beyond the amount range: the invalid result
    return FormatFloatFixed(decimals, (Float80::fromInt64(count) / scale).toDouble());
}

bool IsYesFlag(const QString &text)
{
    const QString trimmed = TrimBlanks(text);
    // The whole trimmed text must appear inside "jJxX1", so a single letter like "j" or "X" counts
    // as yes, and so does any run of it such as "Jx".
    return !trimmed.isEmpty() && QStringLiteral("jJxX1").contains(trimmed);
}

QString BoolToFlag(bool flag, bool numericStyle)
{
    if (numericStyle)
        return flag ? QStringLiteral("1") : QStringLiteral("0");
    // In letter style, false is the empty text, which IsYesFlag reads as no.
    return flag ? QStringLiteral("X") : QString();
}

std::optional<Amount> Amount::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The value is scaled in extended precision and rounded to a whole count. NaN, infinity or a
    // count beyond 64 bits give no Amount.
    const Float80 scaled = Float80::fromDouble(value) * Float80::fromInt64(Scale);
    const std::optional<std::int64_t> count = scaled.roundedToInteger().toInt64();
    if (!count)
        return std::nullopt;
    return fromCount(*count);
}

Amount Amount::fromText(const QString &text, quint16 decimals)
{
    // An unreadable text or an out-of-range value becomes a default Amount.
    return fromDouble(ParseFloatRounded(text, decimals)).value_or(Amount());
}

QString Amount::toText(quint16 decimals) const { return FormatFloatFixed(decimals, toDouble()); }

std::optional<Amount> Amount::plus(Amount other) const
{
    // An overflow gives no Amount instead of wrapping around.
    const std::optional<qint64> sum = CheckedAdd(count_, other.count_);
    return sum ? std::optional<Amount>(fromCount(*sum)) : std::nullopt;
}

std::optional<Amount> Amount::minus(Amount other) const
{
    const std::optional<qint64> difference = CheckedSubtract(count_, other.count_);
    return difference ? std::optional<Amount>(fromCount(*difference)) : std::nullopt;
}

namespace {

// expression := term { (+|-) term }; term := factor { (*|/) factor };
// factor := [+|-] factor | number | "(" expression ")"
class ExpressionParser {
public:
    explicit ExpressionParser(const QString &text)
        : m_text(text)
    {
    }

    std::optional<double> parse()
    {
        // Parsing succeeds only when the whole text is used, apart from trailing blanks, and the
        // result is finite. So "2 3" fails once "2" has been read.
        auto value = expression();
        skipBlanks();
        if (!value || m_pos != m_text.size() || !std::isfinite(*value))
            return std::nullopt;
        return value;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool take(QChar ch)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == ch) {
            ++m_pos;
            return true;
        }
        return false;
    }
    std::optional<double> expression()
    {
        auto value = term();
        while (value) {
            if (take(QLatin1Char('+'))) {
                const auto rhs = term();
                if (!rhs)
                    return std::nullopt;
                *value += *rhs;
            } else if (take(QLatin1Char('-'))) {
                const auto rhs = term();
                if (!rhs)
                    return std::nullopt;
                *value -= *rhs;
            } else {
                break;
            }
        }
        return value;
    }
    std::optional<double> term()
    {
        auto value = factor();
        while (value) {
            if (take(QLatin1Char('*'))) {
                const auto rhs = factor();
                if (!rhs)
                    return std::nullopt;
                *value *= *rhs;
            } else if (take(QLatin1Char('/'))) {
                const auto rhs = factor();
                // A division by zero fails the whole expression rather than giving infinity.
                if (!rhs || *rhs == 0.0)
                    return std::nullopt;
                *value /= *rhs;
            } else {
                break;
            }
        }
        return value;
    }
    std::optional<double> factor()
    {
        // Nesting of signs and brackets stops at 64 levels, so a long run of "(" or "-" cannot
        // exhaust the stack.
        if (++m_depth > 64)
            return std::nullopt;
        std::optional<double> value;
        // A sign applies to the factor after it, so "-2*3" is (-2)*3 and "--2" is 2.
        if (take(QLatin1Char('-'))) {
            value = factor();
            if (value)
                *value = -*value;
        } else if (take(QLatin1Char('+'))) {
            value = factor();
        } else if (take(QLatin1Char('('))) {
            value = expression();
            if (value && !take(QLatin1Char(')')))
                value.reset();
        } else {
            value = number();
        }
        --m_depth;
        return value;
    }
    std::optional<double> number()
    {
        skipBlanks();
        const qsizetype start = m_pos;
        bool mark = false;
        while (m_pos < m_text.size()) {
            const QChar ch = m_text.at(m_pos);
            // Only ASCII digits are taken, with at most one "," or "." as the separator. "1,5" and
            // "1.5" both give 1.5, and there is no exponent, so "1e3" fails on the trailing text.
            if (ch.isDigit() && ch.unicode() < 128) {
                ++m_pos;
            } else if ((ch == QLatin1Char(',') || ch == QLatin1Char('.')) && !mark) {
                mark = true;
                ++m_pos;
            } else {
                break;
            }
        }
        QString digits = m_text.mid(start, m_pos - start);
        digits.replace(QLatin1Char(','), QLatin1Char('.'));
        // A lone separator is no number, but "5." and ".5" are.
        if (digits.isEmpty() || digits == QStringLiteral("."))
            return std::nullopt;
        bool ok = false;
        const double value = digits.toDouble(&ok); // QString::toDouble is locale-free
        return ok ? std::optional<double>(value) : std::nullopt;
    }

    QString m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace

std::optional<double> EvaluateExpression(const QString &expression)
{
    return ExpressionParser(expression).parse();
}

bool IsNumberDraft(const QString &text)
{
    // Matches a text that could still turn into a number while it is typed: spaces, one optional
    // sign, then any mix of digits, dots and commas. For example the empty text and "-1,," both
    // match.
    static const QRegularExpression draft(QStringLiteral("^ *[+-]?[\\d.,]* *$"));
    return draft.match(text).hasMatch();
}
