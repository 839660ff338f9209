#pragma once
// The take-over of the previous year, without any window: a farm's fields of
// the year before become the fields of the given crop year, with their crops
// moved back by one year and with copies of their soil analyses.
//
// All or nothing: the whole copy runs in one transaction of the connection.
// When anything fails, every field and analysis written so far is rolled
// back and the DatabaseError passes on to the caller, who shows it; the year
// is then as empty as before and a second attempt can copy it.
//
// The window asks the question, shows the outcome as a message and refreshes
// its lists; nothing here talks to the user.

#include <QString>
#include <QtGlobal>

class Database;

enum class TakeOverOutcome {
    Copied,        // the previous year's fields are now the year's fields
    NothingToCopy, // the previous year holds no field of the farm
    YearNotEmpty,  // the year holds a field of the farm already
};

struct TakeOverResult {
    TakeOverOutcome outcome = TakeOverOutcome::NothingToCopy;
    int fields = 0;   // fields written
    int analyses = 0; // soil analyses written
};

// Copies the fields of the farm (idBetrieb `farmKey`) in the year before
// `year` into `year`, when `year` holds none of the farm's fields and the
// year before holds at least one. Fields whose main crop is marked "000"
// count and are copied like any other.
//
// A new field takes from its source the number, name, size, municipality,
// cadastral district, soil quality and soil type; its previous crop is the
// source's main crop, its crop before that the source's previous crop, its
// harvest year `year` + 1. Everything else (main crop, variety, sowing,
// totals, ...) is left out of the insert, so the table's defaults apply as
// for any new field. A new analysis takes date, values and their classes
// from its source, not its standing or risk notes. Values are copied as they
// are stored, with no conversion. Copies are made in the order of the source
// keys (fields, and each field's analyses), so the new keys keep that order.
//
// `year` is a crop year of the program's year list: four digits, not
// starting with 0. Anything else is a programming error and throws
// DatabaseError before the database is touched. The connection must have no
// transaction open: the copy takes the write lock for itself (BEGIN
// IMMEDIATE), so the check that the year is empty and the copy cannot be
// separated by another program's write.
TakeOverResult CopyPreviousYearFields(Database &connection, qint64 farmKey, const QString &year);
