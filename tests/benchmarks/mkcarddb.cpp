// Writes the database of the field record card's benchmarks (card_database.h):
//
//   didud_mkcarddb <database> [years [fields per year [records per kind]]]
//
// Default: 20 crop years from 2006, 500 fields a year, 5 records of each of
// the eight kinds per field and year. The schema is the program's own
// (data/schema.sql of the source tree the tool was built from).

#include "card_database.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: %s <database> [years [fields per year [records per kind]]]\n", argv[0]);
        return 2;
    }
    carddb::Shape shape;
    int *const counts[] = {&shape.years, &shape.fieldsPerYear, &shape.recordsPerKind};
    for (int i = 2; i < argc; ++i) {
        char *end = nullptr;
        const long value = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || value < 1 || value > 100000) {
            std::fprintf(stderr, "%s: not a count from 1 to 100000\n", argv[i]);
            return 2;
        }
        *counts[i - 2] = int(value);
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        carddb::write(argv[1], DIDUD_SOURCE_DIR "/data/schema.sql", shape);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %d years x %d fields, %d records of each kind per field (%lld records) in %.1f s\n", argv[1],
                shape.years, shape.fieldsPerYear, shape.recordsPerKind,
                8LL * shape.years * shape.fieldsPerYear * shape.recordsPerKind, seconds);
    return 0;
}
