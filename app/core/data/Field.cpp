/*
 * Gives one column of an open Dataset its typed reading and writing. Every getter fetches the
 * current record's value from the dataset and converts it with FieldValues, and every setter
 * builds a QVariant and passes it to Dataset::setCurrentValue, which does the converting and
 * checking and holds the record.
 */
#include "core/data/Field.h"

#include "core/data/Dataset.h"

#include <cmath>

Field::Field(Dataset *dataset, int index, const QString &name, FieldType type)
    : dataset_(dataset), index_(index), name_(name), type_(type)
{
}

QVariant Field::value() const
{
    return dataset_->currentValue(index_);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    return FieldValues::toText(value(), type_);
}

qint64 Field::asInteger() const
{
    return FieldValues::toInteger(value());
}

double Field::asFloat() const
{
    return FieldValues::toFloat(value());
}

qint64 Field::asFixed4() const
{
    // Integers give value × 10000 exactly; other numbers and texts are scaled and rounded half to
    // even, and values that are out of range or unreadable give 0.
    return FieldValues::toFixed4(value());
}

QDate Field::asDate() const
{
    return FieldValues::toDate(value());
}

QDateTime Field::asDateTime() const
{
    return FieldValues::toDateTime(value());
}

QString Field::displayText() const
{
    return FieldValues::displayText(value(), type_, displayFormat_);
}

void Field::setValue(const QVariant &value)
{
    dataset_->setCurrentValue(index_, value);
}

void Field::setStoredValue(const QVariant &value)
{
    // The third argument is true for null and the four storage types, and that flag is what lets
    // the dataset skip conversion for such a value.
    dataset_->setCurrentValue(index_, QVariant(value), FieldValues::isStorageValue(value));
}

// The typed setters hand their new value over to the record instead of
// having it copied.
void Field::setAsString(const QString &text)
{
    dataset_->setCurrentValue(index_, QVariant(text));
}

void Field::setAsInteger(qint64 value)
{
    dataset_->setCurrentValue(index_, QVariant(value));
}

void Field::setAsFloat(double value)
{
    dataset_->setCurrentValue(index_, QVariant(value));
}

void Field::setAsFixed4(qint64 tenThousandths)
{
    // Whole values stay exact in a double up to 2^53 ten-thousandths.
    dataset_->setCurrentValue(index_, QVariant(double(tenThousandths) / 10000.0));
}

void Field::setAsDate(const QDate &date)
{
    // An invalid date clears the field instead of reaching conversion, so a default-constructed
    // QDate writes null.
    dataset_->setCurrentValue(index_, date.isValid() ? QVariant(date) : QVariant());
}

void Field::setAsDateTime(const QDateTime &dateTime)
{
    dataset_->setCurrentValue(index_, dateTime.isValid() ? QVariant(dateTime) : QVariant());
}

void Field::clear()
{
    dataset_->setCurrentValue(index_, QVariant());
}
