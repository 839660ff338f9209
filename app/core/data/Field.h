#pragma once
// One column of an open dataset. A field holds no value of its own: it reads
// and writes the dataset's current record. Fields are made when the dataset
// opens and live until it is closed or opened again.

#include "core/data/FieldValue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class Dataset;

class Field {
public:
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    // The column name as the SQL returned it (a repeated name gets "_1", "_2").
    const QString &name() const { return name_; }
    int index() const { return index_; }
    FieldType type() const { return type_; }
    Dataset &dataset() const { return *dataset_; }
    // One of the dataset's key fields.
    bool isKey() const { return key_; }
    // A column of the dataset's updating table, written when changes apply.
    bool isWritable() const { return writable_; }

    // Display format of numbers such as "###,##0.00" (empty: the field text).
    const QString &displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString &format) { displayFormat_ = format; }

    // The current record's value (null when there is no current record).
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    // Four-decimal fixed point: a count of ten-thousandths, rounded half to
    // even.
    qint64 asFixed4() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    // The text a grid shows (display format applied to numbers).
    QString displayText() const;

    // Writing needs the dataset in edit or insert state. The value is
    // converted for the field's type; a value that cannot be converted (a
    // letter in a number field) throws DatabaseError and changes nothing.
    void setValue(const QVariant &value);
    void setAsString(const QString &text);
    void setAsInteger(qint64 value);
    void setAsFloat(double value);
    void setAsFixed4(qint64 tenThousandths);
    void setAsDate(const QDate &date);
    void setAsDateTime(const QDateTime &dateTime);
    void clear();
    // A value as a record of this column held it (FieldValues::isStorageValue):
    // written as it is, not converted, so that a value kept from the record
    // shown (a date stored with its time "00:00:00", a text in a number
    // column) reaches the record it is written to unchanged. Other values
    // are converted as by setValue.
    void setStoredValue(const QVariant &value);

private:
    friend class Dataset;
    Field(Dataset *dataset, int index, const QString &name, FieldType type);

    Dataset *dataset_;
    int index_;
    QString name_;
    FieldType type_;
    QString displayFormat_;
    bool key_ = false;
    bool writable_ = false;
};
