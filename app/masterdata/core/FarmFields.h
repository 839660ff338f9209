#pragma once
// Whether a farm may be deleted. A farm's fields (and every record of a field)
// hang on it by idBetrieb: a farm that goes while it still has fields would
// leave them in the database where no window reaches them. Such a farm is
// not deleted; the user is told which fields stand in the way.

#include <QList>
#include <QString>

class Database;

// The fields a farm has in one crop year.
struct FarmFieldCount {
    QString year;
    qint64 count = 0;
};

// The farm's fields per crop year, years in ascending order; empty when it
// has none. Throws DatabaseError when they cannot be read (then the farm must
// not be deleted either).
QList<FarmFieldCount> FarmFieldsByYear(const Database &db, qint64 farmKey);

// Empty when the farm has no fields; otherwise why it is not deleted, in
// German, naming how many fields it has in which crop years.
QString FarmDeleteRefusal(const Database &db, qint64 farmKey);
