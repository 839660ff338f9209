/*
 * Counts a farm's fields per crop year with one grouped query and turns a non-empty count into the
 * German text shown instead of deleting the farm. FarmDeleteRefusal calls FarmFieldsByYear, so an
 * error reading the fields passes out of both.
 */
#include "masterdata/core/FarmFields.h"

#include "core/data/Database.h"

#include <QStringList>

#include <sqlite3.h>

QList<FarmFieldCount> FarmFieldsByYear(const Database &db, qint64 farmKey)
{
    QList<FarmFieldCount> years;
    // One row per distinct Jahr in ascending order. Fields with no year at all form a single group
    // of their own.
    Statement fields(db, QByteArrayLiteral("SELECT Jahr, COUNT(*) FROM schlag WHERE idBetrieb = ? "
                                           "GROUP BY Jahr ORDER BY Jahr"));
    Database::bindValue(fields.get(), 1, QVariant(farmKey));
    while (fields.step())
        years.append(
            {Database::columnValue(fields.get(), 0).toString(), sqlite3_column_int64(fields.get(), 1)});
    return years;
}

QString FarmDeleteRefusal(const Database &db, qint64 farmKey)
{
    const QList<FarmFieldCount> years = FarmFieldsByYear(db, farmKey);
    if (years.isEmpty())
        return {};
    // Example: 3 fields in one year and 1 without a year give a total of 4, "Schläge" and the list
    // "3 im Wirtschaftsjahr …, 1 im Wirtschaftsjahr (ohne Jahr)".
    qint64 total = 0;
    QStringList perYear;
    for (const FarmFieldCount &year : years) {
        total += year.count;
        perYear << QStringLiteral("%1 im Wirtschaftsjahr %2")
                       .arg(year.count)
                       .arg(year.year.isEmpty() ? QStringLiteral("(ohne Jahr)") : year.year);
    }
    return QStringLiteral("Der Betrieb hat noch %1 %2 (%3) und wird nicht gelöscht: Seine Schläge und ihre "
                          "Einträge blieben sonst ohne Betrieb in der Datenbank. Bitte zuerst seine Schläge "
                          "löschen.")
        .arg(total)
        .arg(total == 1 ? QStringLiteral("Schlag") : QStringLiteral("Schläge"))
        .arg(perYear.join(QStringLiteral(", ")));
}
