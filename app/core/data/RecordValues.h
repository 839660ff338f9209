#pragma once
// Values for some fields of one record, by field name: what a write is told
// to store. A window captures them from its inputs when the user saves; the
// write then puts them into the record it was told to write, wherever the
// window's lists stand by then.

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

class Dataset;

class RecordValues {
public:
    // A later value of the same field (names matched without regard to case)
    // replaces the earlier one.
    void set(const QString &field, const QVariant &value);
    bool contains(const QString &field) const { return indexOf(field) >= 0; }
    // Null when the field has no value here.
    QVariant value(const QString &field) const;
    bool isEmpty() const { return m_values.isEmpty(); }
    const QList<std::pair<QString, QVariant>> &items() const { return m_values; }

    // The values of the named fields of the dataset's current record.
    static RecordValues fromCurrent(const Dataset &dataset, const QStringList &fields);

    // Writes every value into the dataset's current record, which must be in
    // edit or insert state. The values are those a record of the table holds
    // (captured through one): they are written as they are, so a value kept
    // from the record shown arrives byte for byte; any other value is
    // converted for its field. A field the dataset lacks or a value it cannot
    // take throws DatabaseError; the values before it have been set.
    void applyTo(Dataset &dataset) const;

private:
    int indexOf(const QString &field) const;

    QList<std::pair<QString, QVariant>> m_values;
};
