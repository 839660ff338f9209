// The fields of an open Dataset: by index and by name.
//
// What must stay true: names are found without regard to case or blanks
// around them, and a repeated column name of the SQL is addressed with its
// suffix ("Name_1"). An unknown index throws DatabaseError naming the dataset,
// an unknown name (fieldByName) naming the field; findField and fieldIndex
// answer nullptr and -1 instead.
//
// The dataset's jobs, one file each: Dataset.cpp (set-up), DatasetOpen.cpp
// (opening and reading), DatasetFields.cpp (fields), DatasetCursor.cpp (rows,
// bookmarks and the cursor), DatasetOrder.cpp (the local order),
// DatasetMasterDetail.cpp (following a master), DatasetEditing.cpp (editing)
// and DatasetUpdates.cpp (cached updates); Dataset_p.h holds what they share.
// Dataset.h states the contract of the whole.

#include "core/data/Dataset.h"
#include "core/data/Dataset_p.h"

Field &Dataset::field(int index) const
{
    if (index < 0 || size_t(index) >= fields_.size())
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat kein Feld Nummer %2.").arg(objectName()).arg(index));
    return *fields_[size_t(index)];
}

int Dataset::fieldIndex(const QString &name) const
{
    // The callers name a field the same way every time (a template row, a
    // binding, a reference of a report): each spelling is trimmed and
    // lower-cased once per layout and then found as it is written.
    const auto known = fieldSpellings_.constFind(name);
    if (known != fieldSpellings_.constEnd())
        return *known;
    const int index = fieldLookup_.value(name.trimmed().toLower(), -1);
    // Bounded by the spellings the program's code and definitions use; a
    // name made up at run time (a typed text) is not kept.
    if (fieldSpellings_.size() < 4096)
        fieldSpellings_.insert(name, index);
    return index;
}

Field *Dataset::findField(const QString &name) const
{
    const int index = fieldIndex(name);
    return index < 0 ? nullptr : fields_[size_t(index)].get();
}

Field &Dataset::fieldByName(const QString &name) const
{
    Field *found = findField(name);
    if (!found)
        throw DatabaseError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
    return *found;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto &field : fields_)
        names.append(field->name());
    return names;
}
