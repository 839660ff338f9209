/*
 * Holds field/value pairs in the order first set; a linear case-insensitive scan finds them, so
 * setting a name again replaces its value in place. fromCurrent fills the list through set, and
 * applyTo writes the pairs back in that same order.
 */
#include "core/data/RecordValues.h"

#include "core/data/Dataset.h"
#include "core/data/Field.h"

void RecordValues::set(const QString &field, const QVariant &value)
{
    const int at = indexOf(field);
    if (at >= 0)
        m_values[at].second = value;
    else
        m_values.append({field, value});
}

QVariant RecordValues::value(const QString &field) const
{
    const int at = indexOf(field);
    return at >= 0 ? m_values[at].second : QVariant();
}

RecordValues RecordValues::fromCurrent(const Dataset &dataset, const QStringList &fields)
{
    RecordValues values;
    for (const QString &name : fields)
        values.set(name, dataset.fieldByName(name).value());
    return values;
}

void RecordValues::applyTo(Dataset &dataset) const
{
    // Pairs are written in list order, so when one throws, the pairs before it are already
    // written.
    for (const auto &[name, value] : m_values)
        dataset.fieldByName(name).setStoredValue(value);
}

int RecordValues::indexOf(const QString &field) const
{
    for (int at = 0; at < m_values.size(); ++at)
        if (m_values[at].first.compare(field, Qt::CaseInsensitive) == 0)
            return at;
    return -1;
}
