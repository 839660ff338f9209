#include "records/core/TakeOver.h"

#include "core/data/Database.h"
#include "core/services/DllFunc.h"

#include <QVariant>

#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

// A crop year as the year list has it: four ASCII digits, not starting with
// 0, so the year before and the harvest year are four-digit years too
// (or 999 before 1000, which no year list holds).
bool IsCropYear(const QString &year)
{
    return year.size() == 4 && year.front() != u'0'
           && std::all_of(year.begin(), year.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The new field takes its columns from the source row inside SQLite, so sizes
// and soil values stay the very REALs and texts that were stored. Columns
// not named here are not written and get the table's defaults.
constexpr const char *kCopyField =
    "INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, VorfrNr, VorVorfr,"
    " Gemeinde, Gemarkung, Bodenzahl, Bodenart, Erntejahr)"
    " SELECT ?1, ?2, SchlagNr, SchlagName, SchlagHa, HauptfrNr, VorfrNr,"
    " Gemeinde, Gemarkung, Bodenzahl, Bodenart, ?3"
    " FROM schlag WHERE idSchlag = ?4";

// The date goes over as stored (an absent date's sentinel or NULL included);
// StandNeu and Risk belong to the old analysis and stay behind. SQLite inserts
// the rows in the order of the ORDER BY, so the new keys follow the old ones.
constexpr const char *kCopyAnalyses =
    "INSERT INTO bodenunt (idSchlag, BodenDatum, BodenPh, BodenP, BodenK, BodenMg, BodenKalk,"
    " TypP, TypK, TypMg)"
    " SELECT ?1, BodenDatum, BodenPh, BodenP, BodenK, BodenMg, BodenKalk, TypP, TypK, TypMg"
    " FROM bodenunt WHERE idSchlag = ?2 ORDER BY idBodenunt";

// The keys of the farm's fields in a year, ascending. The definitions' field
// list of a year (every field, none left out for its main crop) decides
// which fields belong to it; farm and year are bound to its two places.
std::vector<qint64> FieldKeysOfYear(Statement &fieldsOfYear, qint64 farmKey, const QString &year)
{
    sqlite3_stmt *raw = fieldsOfYear.get();
    fieldsOfYear.reset();
    Database::bindValue(raw, 1, QVariant::fromValue(farmKey));
    Database::bindValue(raw, 2, QVariant(year));

    int keyColumn = -1;
    for (int c = 0; c < sqlite3_column_count(raw); ++c)
        if (qstricmp(sqlite3_column_name(raw, c), "idSchlag") == 0)
            keyColumn = c;
    if (keyColumn < 0)
        throw DatabaseError(QStringLiteral("Die Schlagliste eines Anbaujahres liefert keinen Schlüssel idSchlag."));

    std::vector<qint64> keys;
    while (fieldsOfYear.step())
        keys.push_back(sqlite3_column_int64(raw, keyColumn));
    fieldsOfYear.reset();
    // The list comes in field-number order; the copies follow the keys.
    std::sort(keys.begin(), keys.end());
    return keys;
}

TakeOverResult CopyInsideTransaction(Database &connection, qint64 farmKey, const QString &year)
{
    const QString previousYear = QString::number(year.toInt() - 1);
    const QString harvestYear = QString::number(year.toInt() + 1);

    const QString placeholder = QStringLiteral("?");
    Statement fieldsOfYear(connection, GetSql(QStringLiteral("SCHLAG"), placeholder, placeholder).toUtf8());
    if (!FieldKeysOfYear(fieldsOfYear, farmKey, year).empty())
        return {.outcome = TakeOverOutcome::YearNotEmpty};
    const std::vector<qint64> sourceKeys = FieldKeysOfYear(fieldsOfYear, farmKey, previousYear);
    if (sourceKeys.empty())
        return {.outcome = TakeOverOutcome::NothingToCopy};

    Statement copyField(connection, kCopyField);
    Statement copyAnalyses(connection, kCopyAnalyses);
    sqlite3 *db = connection.handle();
    // Farm, year and harvest year are the same for every field.
    Database::bindValue(copyField.get(), 1, QVariant::fromValue(farmKey));
    Database::bindValue(copyField.get(), 2, QVariant(year));
    Database::bindValue(copyField.get(), 3, QVariant(harvestYear));

    TakeOverResult result{.outcome = TakeOverOutcome::Copied};
    for (const qint64 sourceKey : sourceKeys) {
        sqlite3_reset(copyField.get());
        sqlite3_bind_int64(copyField.get(), 4, sourceKey);
        copyField.step();
        // The source rows were listed inside this transaction and cannot have
        // gone; a missing one would leave lastInsertRowId on an older row.
        if (sqlite3_changes(db) != 1)
            throw DatabaseError(QStringLiteral("Der Schlag %1 des Vorjahres ist nicht mehr vorhanden.").arg(sourceKey));
        const qint64 newKey = connection.lastInsertRowId();
        ++result.fields;

        sqlite3_reset(copyAnalyses.get());
        sqlite3_bind_int64(copyAnalyses.get(), 1, newKey);
        sqlite3_bind_int64(copyAnalyses.get(), 2, sourceKey);
        copyAnalyses.step();
        result.analyses += sqlite3_changes(db);
    }
    return result;
}

} // namespace

TakeOverResult CopyPreviousYearFields(Database &connection, qint64 farmKey, const QString &year)
{
    if (!IsCropYear(year))
        throw DatabaseError(QStringLiteral("Das Anbaujahr \"%1\" ist keine Jahreszahl; die Übernahme des Vorjahres "
                                           "ist nicht möglich.")
                                .arg(year));
    connection.startTransaction();
    try {
        const TakeOverResult result = CopyInsideTransaction(connection, farmKey, year);
        // A refusal wrote nothing; committing it only ends the transaction.
        connection.commit();
        return result;
    } catch (...) {
        connection.rollback();
        throw;
    }
}
