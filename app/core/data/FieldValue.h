#pragma once
// Values of dataset fields and their conversions.
//
// A field value is held as SQLite stores it: a QVariant holding qint64,
// double, QString or QByteArray, or a null QVariant. The field's type, taken
// from the column's declared type, decides how a value is converted when it
// is assigned and how it reads as text:
//
//   declared type            field type   assigned values become
//   ... INT ...              Integer      qint64
//   DATE, TIME, DATETIME     Date         ISO text "YYYY-MM-DD[ hh:mm:ss]"
//   CHAR, CLOB, TEXT         Text         QString
//   REAL, FLOA, DOUB, NUM,
//   DEC, MONEY, CURR         Float        double
//   BLOB                     Blob         QByteArray
//   (expression column)      by the first row's value; Variant when unknown
//
// Nothing here reads the process locale: decimal texts use the program's
// format settings (decimal ',' and thousands '.', or '.' and ',' while the
// conversion run works with '.').

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class QCollator;

enum class FieldType { Integer, Float, Date, Text, Blob, Variant };

// The field type for a column's declared type ("" or null: Variant).
FieldType FieldTypeFromDeclared(const char *declaredType);
// The field type a value of an expression column suggests.
FieldType FieldTypeFromValue(const QVariant &value);

namespace FieldValues {

// The field text: integers in decimal, floats with up to 15 significant
// digits and the decimal separator, dates "DD.MM.YYYY" (with " hh:mm:ss" when
// a time is set), texts unchanged, null as "".
QString toText(const QVariant &value, FieldType type);
// Whole number; floats round to the nearest (ties to even), texts are read
// as numbers; null, an unreadable text or a value out of range give 0.
qint64 toInteger(const QVariant &value);
// Number; null or an unreadable text give 0.
double toFloat(const QVariant &value);
// Four-decimal fixed point: the value × 10000 rounded to the nearest whole
// number, ties to even; null, unreadable or out of range give 0.
qint64 toFixed4(const QVariant &value);
// Date and time of a date value (ISO text, "DD.MM.YYYY" text or a day count
// since 30.12.1899); invalid when the value is no date.
QDateTime toDateTime(const QVariant &value);
QDate toDate(const QVariant &value);

// The value converted for storing in a field of the type. An empty text
// becomes null in number and date fields. Throws DatabaseError naming the
// field when the value cannot be converted.
QVariant coerce(const QVariant &value, FieldType type, const QString &fieldName);
// As coerce, without throwing; false when the value cannot be converted.
bool tryCoerce(const QVariant &value, FieldType type, QVariant &result);
// As tryCoerce for a text; a number is read in place, without a copy of the
// text (filling many records from a file).
bool tryCoerceText(QStringView text, FieldType type, QVariant &result);
// True when coerce would return the value unchanged: it is held already as a
// field of the type stores it (and is not null).
bool isStored(const QVariant &value, FieldType type);
// True when SQLite holds the value as it is: null, a 64-bit integer, a double,
// a text or binary data. Such a value read from a record goes back into the
// same column byte for byte, whatever form the field's type would give it.
bool isStorageValue(const QVariant &value);

// Order of two values of a field of the type: null first, then numbers, then
// texts, then binary data. Texts of Text fields use the collator when one is
// given, texts of Date fields are ordered by the date they give (texts that
// are no date after them); ties and all other texts go by binary order.
// Returns <0, 0 or >0.
int compare(const QVariant &a, const QVariant &b, FieldType type, const QCollator *collator = nullptr);
// Rank of a value's storage class in the order above: 0 null, 1 number,
// 2 text, 3 binary data.
int storageRank(const QVariant &value);
// Same storage class and value (the test for "changed").
bool same(const QVariant &a, const QVariant &b);

// Exact equality as used to locate a record or to match a detail record to
// its master: numbers by value, texts case-sensitively; null equals nothing.
bool equal(const QVariant &a, const QVariant &b);

// Formats a number by a display format such as "###,##0.00", "0.00" or
// "#,##0.0000": ',' in the integer part groups thousands, the digits after
// '.' give the decimals ('0' always shown, '#' only when not zero). Rounds
// half away from zero on the number's 15-digit decimal form.
QString formatFloat(double value, const QString &format);
// The text a grid shows: the display format applied to numbers, otherwise
// the field text.
QString displayText(const QVariant &value, FieldType type, const QString &displayFormat);

// Reads a decimal text with ',' or '.' as decimal separator (no grouping);
// false when the text is no number.
bool parseNumber(QStringView text, double &result);
// Reads a whole number (optional sign, digits); false otherwise.
bool parseInteger(const QString &text, qint64 &result);

// The collator of local text sorting: German, case-sensitive.
const QCollator &textCollator();

} // namespace FieldValues
