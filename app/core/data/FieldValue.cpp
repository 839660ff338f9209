/*
 * Converts, compares and formats the values a field holds. A record keeps each value as null or in
 * one of four forms (64-bit integer, double, text, bytes), with dates held as ISO text. tryCoerce
 * and coerce bring any incoming QVariant into that form for a FieldType. The to* readers turn a
 * stored value back into a typed result, giving 0 or an invalid date when it cannot be read.
 * compare, same and equal are three different ways of matching two values. Parsing accepts either
 * comma or dot as the decimal mark, while text for display uses the program's separators.
 */
#include "core/data/FieldValue.h"

#include "core/data/Database.h"
#include "core/services/FormatSettings.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Case-insensitive substring search over ASCII letters: clearing bit 0x20 folds lower-case letters
// onto upper-case ones, so "integer" finds "INT".
bool containsNoCase(const char *text, const char *part)
{
    const size_t n = std::strlen(part);
    for (const char *p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && (p[i] & ~0x20) == (part[i] & ~0x20))
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

// Every arithmetic QVariant type counts as a number, Bool included, so true converts and compares
// as 1.
bool isNumeric(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::UInt
        || t == QMetaType::ULongLong || t == QMetaType::Long || t == QMetaType::Float || t == QMetaType::Bool
        || t == QMetaType::Short || t == QMetaType::UShort;
}

// These values go through toLongLong; the other numeric values go through a double and are
// rounded.
bool isIntegral(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::Long
        || t == QMetaType::Bool || t == QMetaType::Short || t == QMetaType::UShort;
}

// Ties to even; false when the result does not fit into 64 bits.
bool roundToInt64(double value, qint64 &result)
{
    if (!std::isfinite(value))
        return false;
    // Under the default rounding mode this gives 2.5 → 2, 3.5 → 4 and -2.5 → -2.
    const double r = std::nearbyint(value);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        return false;
    result = qint64(r);
    return true;
}

// Parses "YYYY-MM-DD" with an optional time " hh:mm[:ss[.zzz]]" or "Thh:mm..."
// and "DD.MM.YYYY" with the same optional time.
QDateTime parseDateText(QStringView text)
{
    // Surrounding blanks are ignored. The shape is then matched by fixed positions, so a day or
    // month with one digit fails because the dots or dashes are not where they are looked for.
    text = text.trimmed();
    // Reads exactly `count` ASCII digits starting at `from`. It fails when the text ends early or
    // a character is not a digit, so a sign or a blank inside a part rejects the whole text.
    auto digits = [&](qsizetype from, qsizetype count, int &out) {
        if (from + count > text.size())
            return false;
        int v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        out = v;
        return true;
    };
    int y = 0, m = 0, d = 0;
    // Dashes at positions 4 and 7 select year-first; dots at 2 and 5 select day-first.
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
        if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d))
            return {};
    } else if (text.size() >= 10 && text[2] == u'.' && text[5] == u'.') {
        if (!digits(0, 2, d) || !digits(3, 2, m) || !digits(6, 4, y))
            return {};
    } else {
        return {};
    }
    const QDate date(y, m, d);
    // QDate refuses impossible days, such as day 31 of a 30-day month or a month 13.
    if (!date.isValid())
        return {};
    // A bare date is taken as midnight. Every result is labelled UTC, so the date and time fields
    // stay exactly as written.
    if (text.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    const QChar sep = text[10];
    if (sep != u' ' && sep != u'T')
        return {};
    int hh = 0, mm = 0, ss = 0, ms = 0;
    // A time needs at least hh:mm, at positions 11 to 15; seconds and a fraction are optional.
    if (!digits(11, 2, hh) || text.size() < 16 || text[13] != u':' || !digits(14, 2, mm))
        return {};
    qsizetype pos = 16;
    if (pos < text.size() && text[pos] == u':') {
        if (!digits(pos + 1, 2, ss))
            return {};
        pos += 3;
        if (pos < text.size() && text[pos] == u'.') {
            ++pos;
            // Fraction digits weigh 100, 10 and 1 milliseconds: ".5" gives 500 and ".05" gives 50.
            // Further digits are consumed with weight 0 and add nothing.
            int scale = 100;
            while (pos < text.size() && text[pos].isDigit()) {
                ms += (text[pos].unicode() - u'0') * scale;
                scale /= 10;
                ++pos;
            }
        }
    }
    // Any trailing text, such as a zone suffix, makes the whole text no date.
    if (pos != text.size())
        return {};
    const QTime time(hh, mm, ss, ms);
    // QTime refuses hours above 23 and minutes or seconds above 59.
    if (!time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// "YYYY-MM-DD" of a valid date: the stored form of a date without time.
bool isIsoDate(const QString &text)
{
    // No blanks and no time part are allowed, so only the exact text tryCoerce writes for a date
    // at midnight counts here.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    int parts[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8};
    const int count[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = from[p]; i < from[p] + count[p]; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    }
    return QDate::isValid(parts[0], parts[1], parts[2]);
}

// Day count since 30.12.1899 with the time as fraction: how a date may be
// held as a number.
QDateTime fromDaySerial(double serial)
{
    // More than three million days either way is refused before any QDate arithmetic.
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
        return {};
    const double days = std::floor(serial);
    // The floor keeps the fraction non-negative for negative serials. For example, -0.25 gives the
    // day before the base at 18:00, and 1.5 gives the day after it at 12:00.
    const double fraction = std::fabs(serial - days);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    // The fraction is rounded to whole milliseconds; if it rounds up to a full day, addMSecs
    // carries it into the next day.
    const qint64 ms = qint64(std::llround(fraction * 86400000.0));
    return QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(ms);
}

QString isoText(const QDateTime &dt)
{
    const QDate d = dt.date();
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(d.year(), 4, 10, QLatin1Char('0'))
                       .arg(d.month(), 2, 10, QLatin1Char('0'))
                       .arg(d.day(), 2, 10, QLatin1Char('0'));
    const QTime t = dt.time();
    // Midnight yields the date alone, the form isIsoDate accepts. Milliseconds are written only
    // when they are non-zero.
    if (t != QTime(0, 0))
        text += QLatin1Char(' ') + t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    return text;
}

QString floatText(double value)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3. The C-locale dot is
    // then replaced by the program's decimal separator.
    QString text = QString::number(value, 'g', 15);
    const QChar sep = CurrentDecimalSeparator();
    if (sep != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), sep);
    return text;
}

[[noreturn]] void conversionError(const QVariant &value, const char *kind, const QString &fieldName)
{
    // Always throws; coerce relies on [[noreturn]], so its switch needs no return after the calls.
    throw DatabaseError(QStringLiteral("'%1' ist kein gültiger %2 für das Feld '%3'.")
                            .arg(value.toString(), QString::fromLatin1(kind), fieldName));
}

// Ranks the storage classes for ordering: null 0, number 1, bytes 3, and every other type 2.
// compare therefore sorts nulls first, then numbers, then texts, then blobs.
int classRank(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (isNumeric(v))
        return 1;
    if (v.typeId() == QMetaType::QByteArray)
        return 3;
    return 2;
}

} // namespace

FieldType FieldTypeFromDeclared(const char *declaredType)
{
    // The order of the checks decides. A declared type containing INT anywhere wins, so "BIGINT"
    // is Integer. DATE or TIME comes next, so "DATETIME" and "TIMESTAMP" become Date before the
    // text checks run. A missing or empty declared type gives Variant.
    if (!declaredType || !*declaredType)
        return FieldType::Variant;
    if (containsNoCase(declaredType, "INT"))
        return FieldType::Integer;
    if (containsNoCase(declaredType, "DATE") || containsNoCase(declaredType, "TIME"))
        return FieldType::Date;
    if (containsNoCase(declaredType, "CHAR") || containsNoCase(declaredType, "CLOB") || containsNoCase(declaredType, "TEXT"))
        return FieldType::Text;
    if (containsNoCase(declaredType, "BLOB"))
        return FieldType::Blob;
    if (containsNoCase(declaredType, "REAL") || containsNoCase(declaredType, "FLOA") || containsNoCase(declaredType, "DOUB")
        || containsNoCase(declaredType, "NUM") || containsNoCase(declaredType, "DEC") || containsNoCase(declaredType, "MONEY")
        || containsNoCase(declaredType, "CURR"))
        return FieldType::Float;
    return FieldType::Variant;
}

FieldType FieldTypeFromValue(const QVariant &value)
{
    // Only the four storage types map to a field type; any other type is Variant.
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return FieldType::Integer;
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::QString:
        return FieldType::Text;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::Variant;
    }
}

namespace FieldValues {

// The text is trimmed, then only ASCII digits with one leading sign pass, so "1.0", "1e3" and "12
// 345" fail. toLongLong then fails on values outside 64 bits.
bool parseInteger(const QString &text, qint64 &result)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == u'-' || c == u'+')))
            return false;
    }
    bool ok = false;
    result = t.toLongLong(&ok, 10);
    return ok;
}

namespace {

// Reads the common shape of a number, "-123,45" or "123.45" with at most 15
// digits, without the copies and the locale of the general path. Both read
// such a text to the same, correctly rounded value; any other text (and a
// negative zero) is left to the general path.
bool parsePlainDecimal(QStringView text, double &result)
{
    // Seventeen characters hold 15 digits, a sign and one separator; longer texts go to the
    // general path. The buffer never needs more than those 17.
    if (text.isEmpty() || text.size() > 17)
        return false;
    char buffer[20];
    qsizetype at = 0;
    qsizetype i = 0;
    const bool negative = text[0] == u'-';
    if (negative)
        buffer[at++] = text[i++].toLatin1();
    qsizetype before = 0;
    qsizetype after = 0;
    bool separator = false;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= u'0' && u <= u'9') {
            buffer[at++] = char(u);
            ++(separator ? after : before);
        } else if ((u == u',' || u == u'.') && !separator) {
            separator = true;
            buffer[at++] = '.';
        } else {
            return false;
        }
    }
    // A missing whole part (".5"), a trailing separator ("5,") and more than 15 digits are all
    // left to the general path.
    if (before == 0 || (separator && after == 0) || before + after > 15)
        return false;
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + at, value);
    // from_chars reads the buffer with '.' whatever the locale, and it must consume all of it.
    if (error != std::errc() || end != buffer + at || (negative && value == 0))
        return false;
    result = value;
    return true;
}

} // namespace

bool parseNumber(QStringView text, double &result)
{
    // The fast path does not trim, so " 12" and "1e5" reach the general path.
    if (parsePlainDecimal(text, result))
        return true;
    QString t = text.trimmed().toString();
    if (t.isEmpty())
        return false;
    // A comma is the decimal mark only when it is the only separator: "1,5" reads 1.5, but
    // "1.234,5" and "1,234,5" fail, so grouped numbers are never accepted.
    const bool comma = t.contains(QLatin1Char(','));
    if (comma) {
        if (t.contains(QLatin1Char('.')) || t.count(QLatin1Char(',')) > 1)
            return false;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    for (const QChar c : std::as_const(t)) {
        const char16_t u = c.unicode();
        // Only characters a plain C-locale number can have pass, so blanks inside, currency signs,
        // "inf" and "nan" fail here.
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' || u == u'E'))
            return false;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // A result that overflows, such as "1e400", is refused.
    if (!ok || !std::isfinite(v))
        return false;
    result = v;
    return true;
}

// Produces the text a user reads and types. Integers appear plainly, floats go through floatText
// with the program's decimal mark, and date texts are shown day-first. A text in a date field that
// is no date comes back unchanged.
QString toText(const QVariant &value, FieldType type)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QString::number(*static_cast<const qint64 *>(value.constData()));
    case QMetaType::Double:
        return floatText(*static_cast<const double *>(value.constData()));
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        // A stored "YYYY-MM-DD" shows as "DD.MM.YYYY", followed by " hh:mm:ss" only when the time
        // is not midnight; milliseconds are dropped.
        if (type == FieldType::Date) {
            const QDateTime dt = parseDateText(text);
            if (dt.isValid()) {
                const QDate d = dt.date();
                QString shown = QStringLiteral("%1.%2.%3")
                                    .arg(d.day(), 2, 10, QLatin1Char('0'))
                                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                                    .arg(d.year(), 4, 10, QLatin1Char('0'));
                if (dt.time() != QTime(0, 0))
                    shown += QLatin1Char(' ') + dt.time().toString(QStringLiteral("hh:mm:ss"));
                return shown;
            }
        }
        return text;
    }
    default:
        break;
    }
    if (isIntegral(value))
        return QString::number(value.toLongLong());
    if (isNumeric(value))
        return floatText(value.toDouble());
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return toText(isoText(toDateTime(value)), FieldType::Date);
    return value.toString();
}

qint64 toInteger(const QVariant &value)
{
    // Null and unreadable values give 0.
    if (value.isNull())
        return 0;
    if (isIntegral(value))
        return value.toLongLong();
    double d = 0;
    if (isNumeric(value)) {
        d = value.toDouble();
    } else {
        const QString text = value.toString();
        // Integer text is read first, so values beyond 2^53 stay exact. Otherwise "2,5" reads as a
        // number and rounds half to even to 2, and "3,5" to 4.
        qint64 whole = 0;
        if (parseInteger(text, whole))
            return whole;
        if (!parseNumber(text, d))
            return 0;
    }
    qint64 result = 0;
    return roundToInt64(d, result) ? result : 0;
}

double toFloat(const QVariant &value)
{
    if (value.isNull())
        return 0.0;
    if (isNumeric(value))
        return value.toDouble();
    double d = 0;
    return parseNumber(value.toString(), d) ? d : 0.0;
}

qint64 toFixed4(const QVariant &value)
{
    if (value.isNull())
        return 0;
    if (isIntegral(value)) {
        const qint64 v = value.toLongLong();
        // Integers whose ten-thousandths would not fit in 64 bits (beyond about 9.2e14) give 0,
        // like unreadable input.
        if (v > std::numeric_limits<qint64>::max() / 10000 || v < std::numeric_limits<qint64>::min() / 10000)
            return 0;
        return v * 10000;
    }
    double d = 0;
    if (isNumeric(value))
        d = value.toDouble();
    else if (!parseNumber(value.toString(), d))
        return 0;
    qint64 result = 0;
    // Example: "1,23456" gives 12345.6 ten-thousandths, which rounds to 12346.
    return roundToInt64(d * 10000.0, result) ? result : 0;
}

QDateTime toDateTime(const QVariant &value)
{
    // Text goes through parseDateText, a QDate becomes midnight, and a QDateTime keeps its date
    // and time but is relabelled UTC. Numbers are read as day serials; anything else gives an
    // invalid QDateTime.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return parseDateText(*static_cast<const QString *>(value.constData()));
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    default:
        break;
    }
    if (isNumeric(value))
        return fromDaySerial(value.toDouble());
    return {};
}

QDate toDate(const QVariant &value)
{
    return toDateTime(value).date();
}

bool isStorageValue(const QVariant &value)
{
    // True for null and for the four types a record holds as read from SQLite.
    // Field::setStoredValue passes this result on.
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

bool isStored(const QVariant &value, FieldType type)
{
    // Tells whether the value is already what tryCoerce would return for the type, so it can pass
    // unchanged. A date needs the exact ISO date text, and Blob and Variant always answer false
    // and are converted.
    const int id = value.typeId();
    switch (type) {
    case FieldType::Integer:
        return id == QMetaType::LongLong && !value.isNull();
    case FieldType::Float:
        return id == QMetaType::Double && !value.isNull();
    case FieldType::Text:
        return id == QMetaType::QString && !value.isNull();
    case FieldType::Date:
        return id == QMetaType::QString && !value.isNull() && isIsoDate(*static_cast<const QString *>(value.constData()));
    default:
        return false;
    }
}

bool tryCoerceText(QStringView text, FieldType type, QVariant &result)
{
    // Float reads the text view directly instead of building a QVariant first; every other type
    // takes the general route.
    if (type != FieldType::Float)
        return tryCoerce(QVariant(text.toString()), type, result);
    // As tryCoerce reads a text into a number field.
    if (text.trimmed().isEmpty()) {
        result = QVariant();
        return true;
    }
    double d = 0;
    if (!parseNumber(text, d))
        return false;
    result = QVariant(d);
    return true;
}

bool tryCoerce(const QVariant &value, FieldType type, QVariant &result)
{
    // Null and invalid values become null for every type, so clearing a field never fails.
    if (value.isNull() || !value.isValid()) {
        result = QVariant();
        return true;
    }
    // A value already held as the field stores it passes unchanged.
    if (isStored(value, type)) {
        result = value;
        return true;
    }
    const int id = value.typeId();
    const bool isText = id == QMetaType::QString;
    switch (type) {
    case FieldType::Integer: {
        if (isIntegral(value)) {
            result = QVariant(value.toLongLong());
            return true;
        }
        if (isNumeric(value)) {
            qint64 v = 0;
            // A double is rounded half to even; NaN, infinities and values outside 64 bits fail.
            if (!roundToInt64(value.toDouble(), v))
                return false;
            result = QVariant(v);
            return true;
        }
        const QString text = value.toString();
        // Blank text clears the field. Any other text must be a plain integer, so "2.5" fails here
        // even though toInteger reads it.
        if (text.trimmed().isEmpty()) {
            result = QVariant();
            return true;
        }
        qint64 v = 0;
        if (!parseInteger(text, v))
            return false;
        result = QVariant(v);
        return true;
    }
    case FieldType::Float: {
        if (isNumeric(value)) {
            const double d = value.toDouble();
            // Non-finite doubles are refused, so NaN and infinity never reach the record.
            if (!std::isfinite(d))
                return false;
            result = QVariant(d);
            return true;
        }
        const QString text = value.toString();
        if (text.trimmed().isEmpty()) {
            result = QVariant();
            return true;
        }
        double d = 0;
        if (!parseNumber(text, d))
            return false;
        result = QVariant(d);
        return true;
    }
    case FieldType::Date: {
        // Only blank text clears the field. A number is read as a day serial and a QDate as
        // midnight, and the result is the ISO text from isoText, with the date alone at midnight.
        if (isText && value.toString().trimmed().isEmpty()) {
            result = QVariant();
            return true;
        }
        const QDateTime dt = toDateTime(value);
        if (!dt.isValid())
            return false;
        result = QVariant(isoText(dt));
        return true;
    }
    case FieldType::Text:
        // Non-text values are converted with the Variant type, so a double gets the program's
        // decimal mark and a date value its day-first text.
        if (isText)
            result = value;
        else
            result = QVariant(toText(value, FieldType::Variant));
        return true;
    case FieldType::Blob:
        result = QVariant(value.toByteArray());
        return true;
    case FieldType::Variant:
        // Keeps the value's class: integral types widen to qint64, other numbers become double,
        // bytes and text pass unchanged, and everything else becomes text.
        if (isIntegral(value))
            result = QVariant(value.toLongLong());
        else if (isNumeric(value))
            result = QVariant(value.toDouble());
        else if (value.typeId() == QMetaType::QByteArray || isText)
            result = value;
        else
            result = QVariant(value.toString());
        return true;
    }
    return false;
}

QVariant coerce(const QVariant &value, FieldType type, const QString &fieldName)
{
    QVariant result;
    // Follows the same rules as tryCoerce, but a failure throws a DatabaseError that names the
    // field and the kind of value wanted.
    if (tryCoerce(value, type, result))
        return result;
    switch (type) {
    case FieldType::Integer:
        conversionError(value, "Ganzzahlwert", fieldName);
    case FieldType::Float:
        conversionError(value, "Gleitkommawert", fieldName);
    case FieldType::Date:
        conversionError(value, "Datumswert", fieldName);
    default:
        conversionError(value, "Wert", fieldName);
    }
}

int storageRank(const QVariant &value)
{
    // Exposes classRank: 0 for null, 1 for numbers, 2 for text or other types, 3 for bytes.
    return classRank(value);
}

bool same(const QVariant &a, const QVariant &b)
{
    // Strict identity for change tracking: nulls match only nulls, and values must share their
    // type, so integer 1 and double 1.0 differ. writeEntry in DatasetUpdates.cpp uses it to choose
    // the columns an update writes.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.typeId() == b.typeId() && a == b;
}

int compare(const QVariant &a, const QVariant &b, FieldType type, const QCollator *collator)
{
    const int ra = classRank(a);
    const int rb = classRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        return 0;
    case 1:
        // Two integers compare exactly. Mixed or floating pairs go through double, where integers
        // beyond 2^53 can compare equal.
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            const qint64 x = *static_cast<const qint64 *>(a.constData());
            const qint64 y = *static_cast<const qint64 *>(b.constData());
            return x < y ? -1 : (x > y ? 1 : 0);
        } else {
            const double x = a.toDouble();
            const double y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    case 2: {
        const QString &x = *static_cast<const QString *>(a.constData());
        const QString &y = *static_cast<const QString *>(b.constData());
        // Text fields with a collator compare in its order; only when it reports equal does the
        // code-unit comparison below break the tie, so distinct texts never compare as 0.
        if (type == FieldType::Text && collator) {
            const int c = collator->compare(x, y);
            if (c != 0)
                return c;
        } else if (type == FieldType::Date) {
            // Dates by their value (any accepted text form), before texts
            // that are no date.
            const QDateTime dx = parseDateText(x);
            const QDateTime dy = parseDateText(y);
            if (dx.isValid() != dy.isValid())
                return dx.isValid() ? -1 : 1;
            // Two texts naming the same moment in different forms fall through to the plain
            // comparison, which still orders them.
            if (dx.isValid() && dx != dy)
                return dx < dy ? -1 : 1;
        }
        const int c = QString::compare(x, y, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: {
        const QByteArray x = a.toByteArray();
        const QByteArray y = b.toByteArray();
        // Bytes compare lexicographically, and a shorter prefix comes first.
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
}

bool equal(const QVariant &a, const QVariant &b)
{
    // Looser than same: null equals nothing, not even null, and a number matches text that reads
    // as the same number, so 5 and "5,0" are equal.
    if (a.isNull() || b.isNull())
        return false;
    const int ra = classRank(a);
    const int rb = classRank(b);
    if (ra == 1 && rb == 1) {
        if (isIntegral(a) && isIntegral(b))
            return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    if (ra == 2 && rb == 2)
        return *static_cast<const QString *>(a.constData()) == *static_cast<const QString *>(b.constData());
    // A number stored as text in one place and as a number in another (SQLite
    // keeps what it was given in columns without numeric affinity).
    if ((ra == 1 && rb == 2) || (ra == 2 && rb == 1)) {
        const QVariant &number = ra == 1 ? a : b;
        double d = 0;
        if (!parseNumber((ra == 2 ? a : b).toString(), d))
            return false;
        return number.toDouble() == d;
    }
    if (ra == 3 && rb == 3)
        return a.toByteArray() == b.toByteArray();
    return false;
}

QString formatFloat(double value, const QString &format)
{
    // Reads a format such as "###,##0.00". A comma before the point turns on grouping, each '0'
    // before the point is a forced digit, each '0' after it is a kept decimal, and each '#' after
    // it is an optional decimal.
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const QStringView intPart = point < 0 ? QStringView(format) : QStringView(format).left(point);
    const QStringView fracPart = point < 0 ? QStringView() : QStringView(format).mid(point + 1);
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minIntDigits = int(intPart.count(QLatin1Char('0')));
    const int fixedDecimals = int(fracPart.count(QLatin1Char('0')));
    const int optionalDecimals = int(fracPart.count(QLatin1Char('#')));
    const int decimals = fixedDecimals + optionalDecimals;

    if (!std::isfinite(value))
        return QString::number(value);
    // Negative zero counts as zero, so no "-0" is shown.
    const bool negative = std::signbit(value) && value != 0.0;
    // The 15 significant digits of the value, then decimal rounding half
    // away from zero, as a user reads the stored number.
    const QString sci = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±xx
    const qsizetype ePos = sci.indexOf(QLatin1Char('e'));
    QString mantissa = sci.left(ePos);
    mantissa.remove(QLatin1Char('.'));
    const int exponent = sci.mid(ePos + 1).toInt();
    // digits[i] has the place value 10^(exponent - i).
    QString digits = mantissa;
    int pointPos = exponent + 1; // digits before the decimal point
    // For values below 1, zeros are put in front so the digit string starts at the ones place. For
    // example, 0.00123 has exponent -3, so three zeros are prepended and pointPos becomes 1.
    if (pointPos <= 0) {
        digits.prepend(QString(-pointPos + 1, QLatin1Char('0')));
        pointPos = 1;
    }
    const int wanted = pointPos + decimals;
    if (digits.size() < wanted)
        digits.append(QString(wanted - digits.size(), QLatin1Char('0')));
    if (digits.size() > wanted) {
        // Only the first dropped digit decides, rounding half away from zero on the 15-digit form.
        // So 2.345 with "0.00" rounds up to 2.35, although the double lies just below 2.345.
        const bool up = digits[wanted].unicode() >= u'5';
        digits.truncate(wanted);
        if (up) {
            int i = wanted - 1;
            for (; i >= 0; --i) {
                if (digits[i] == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            // A carry out of the first digit prepends a 1 and moves the point: 9.996 with "0.00"
            // gives 10.00.
            if (i < 0) {
                digits.prepend(QLatin1Char('1'));
                ++pointPos;
            }
        }
    }
    QString whole = digits.left(pointPos);
    QString fraction = digits.mid(pointPos);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // With no '0' in the integer part, a zero whole part is dropped, so 0.5 with "#.##" shows as
    // the decimal mark followed by 5.
    if (whole == QLatin1String("0") && minIntDigits == 0)
        whole.clear();
    if (whole.size() < minIntDigits)
        whole.prepend(QString(minIntDigits - whole.size(), QLatin1Char('0')));
    // Trailing zeros are trimmed down to the fixed decimals: 1.5 with "0.0#" keeps "50" before
    // trimming and shows "1.5".
    while (fraction.size() > fixedDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    const TFormatSettings &settings = ProgramFormatSettings();
    const QChar decimalSep = settings.DecimalSeparator;
    QChar groupSep = settings.ThousandSeparator;
    // If the group separator is missing or equals the decimal mark, the other of '.' and ',' is
    // used, so the two stay distinguishable.
    if (groupSep == decimalSep || groupSep.isNull())
        groupSep = decimalSep == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    if (grouping && whole.size() > 3) {
        QString grouped;
        const qsizetype n = whole.size();
        for (qsizetype i = 0; i < n; ++i) {
            // A separator goes before each position whose remaining digit count is a multiple of
            // 3: "1234567" becomes 1, 234, 567.
            if (i > 0 && (n - i) % 3 == 0)
                grouped += groupSep;
            grouped += whole[i];
        }
        whole = grouped;
    }
    QString text = whole;
    if (!fraction.isEmpty())
        text += decimalSep + fraction;
    // When nothing is left, as for 0 with "#.##", the text becomes "0".
    if (text.isEmpty())
        text = QStringLiteral("0");
    // The sign is judged on the rounded digits, so -0.004 with "0.00" shows 0.00 and not -0.00.
    const bool allZero = !std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c != QLatin1Char('0'); });
    if (negative && !allZero)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString displayText(const QVariant &value, FieldType type, const QString &displayFormat)
{
    // Display formats apply only to numbers; texts, dates and nulls are shown as toText gives
    // them.
    if (!displayFormat.isEmpty() && !value.isNull() && isNumeric(value))
        return formatFloat(value.toDouble(), displayFormat);
    return toText(value, type);
}

const QCollator &textCollator()
{
    // Built once on first use and shared. It uses German order, is case-sensitive, and has numeric
    // mode off, so digits compare one by one and "Item10" sorts before "Item9".
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::German, QLocale::Germany));
        c.setCaseSensitivity(Qt::CaseSensitive);
        c.setNumericMode(false);
        return c;
    }();
    return collator;
}

} // namespace FieldValues
