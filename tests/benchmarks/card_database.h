#pragma once
// The database of the field record card's benchmarks: one farm that has kept
// its records for many years. Every crop year has the same number of fields,
// and every field of a year has the same number of records of each of the
// eight kinds (soil analyses, Nmin samples, tillage, fertilising, plant
// protection, irrigation, harvest, agri-environment measures), with
// plausible values: dates inside the crop year, amounts in their usual
// ranges, lookup texts such as "12 Kalkammonsalpeter" that name a row of
// the master lists, which are filled too.
//
// The records of a kind are written in date order across all fields, as a
// farm enters them over a season, so one field's records lie scattered
// through the table as they do in a real database. The same shape gives
// the same database every time.
//
// Plain C++ and SQLite, no Qt: a benchmark of any layer (or the command-line
// tool didud_mkcarddb) can make it.

#include <string>

namespace carddb {

struct Shape {
    int firstYear = 2006;
    int years = 20;
    int fieldsPerYear = 500;
    int recordsPerKind = 5; // of each kind, per field and year
};

// The farm's key in the database made.
inline constexpr int kFarmId = 1;

// The key (idSchlag) of field `field` (0-based) of year `yearIndex`
// (0-based from firstYear): the fields are stored year by year.
inline long long fieldId(const Shape &shape, int yearIndex, int field)
{
    return 1 + static_cast<long long>(yearIndex) * shape.fieldsPerYear + field;
}

// Writes the database to `path` (replacing a file there) from the schema
// file `schemaSqlPath` and the rows of `shape`. The file appears only when
// everything is written. Throws std::runtime_error naming what failed.
void write(const std::string &path, const std::string &schemaSqlPath, const Shape &shape = {});

} // namespace carddb
