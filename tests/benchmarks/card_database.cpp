/*
 * Builds a repeatable SQLite benchmark database of one farm's field records. write() reads the
 * schema file, opens a temporary file through Db, runs the schema and then fills every table
 * inside a single transaction. It fills the master lists first, then the fields of every year
 * (writeFields returns their areas), then the eight kinds of records, which reuse those areas.
 * Only after a clean close is the temporary file renamed to the target. One Dice instance feeds
 * every random value, so adding or removing a single draw anywhere shifts every value drawn after
 * it.
 */
#include "card_database.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace carddb {
namespace {

// Owns one sqlite3 connection. Copying is deleted so the handle is closed exactly once.
class Db {
public:
    explicit Db(const std::string &path)
    {
        // sqlite3_open_v2 usually returns a handle even when it fails, so the message is read from
        // it before closing. A null handle means allocation itself failed.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error(path + ": cannot create: " + why);
        }
    }
    // After a successful close() db_ is null, and sqlite3_close on null does nothing, so the
    // destructor never closes twice.
    ~Db() { sqlite3_close(db_); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    sqlite3 *handle() const { return db_; }
    // sqlite3_exec runs every semicolon-separated statement in the text, which is how a whole
    // schema file runs in one call. The error text belongs to SQLite, so it is copied before
    // sqlite3_free.
    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error ? error : "error";
            sqlite3_free(error);
            throw std::runtime_error(why);
        }
    }
    // Closing explicitly lets a failure be reported as an exception. SQLite refuses to close while
    // prepared statements are unfinalized, so every Insert must be destroyed first.
    void close()
    {
        if (sqlite3_close(db_) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot close: ") + sqlite3_errmsg(db_));
        db_ = nullptr;
    }

private:
    sqlite3 *db_ = nullptr;
};

// One prepared INSERT, a row at a time: row(a, b, c) binds the values in
// column order and writes them.
class Insert {
public:
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused for many rows. A bad
    // column or table name fails here, and the message includes the SQL.
    Insert(Db &db, const char *sql) : db_(db)
    {
        if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db.handle()));
    }
    // Insert keeps a reference to its Db, so it must be destroyed before that Db closes.
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    // The fold expression binds left to right with indices 1, 2, 3…, so row(a, b, c) fills the
    // first three placeholders. sqlite3_reset keeps old bindings, so each call should pass every
    // parameter.
    template <typename... Values>
    void row(const Values &...values)
    {
        int index = 0;
        (bind(++index, values), ...);
        // An INSERT that succeeds ends with SQLITE_DONE. Any other code, such as a constraint
        // failure, throws with the connection's message.
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_.handle()));
        // Resetting rewinds the statement so the next row() can step it again.
        sqlite3_reset(stmt_);
    }

private:
    // int and long long both go to SQLite's 64-bit integer binding.
    void bind(int i, int v) { sqlite3_bind_int64(stmt_, i, v); }
    void bind(int i, long long v) { sqlite3_bind_int64(stmt_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    // SQLITE_STATIC means SQLite keeps the pointer without copying. Every const char * passed here
    // is a literal or a static table entry, so it outlives the step.
    void bind(int i, const char *v) { sqlite3_bind_text(stmt_, i, v, -1, SQLITE_STATIC); }
    // SQLITE_TRANSIENT makes SQLite copy the text, and the explicit length avoids a scan for the
    // terminator.
    void bind(int i, const std::string &v) { sqlite3_bind_text(stmt_, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT); }

    Db &db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// Random but repeatable: the same shape gives the same database on every
// machine (the standard distributions are not the same everywhere).
class Dice {
public:
    // Returns 0..n-1, for example 0, 1 or 2 for below(3). n must be positive, or the modulus
    // divides by zero.
    int below(int n) { return int(random_() % unsigned(n)); }
    // lo..hi with `decimals` decimals.
    double amount(double lo, double hi, int decimals)
    {
        long scale = 1;
        for (int d = 0; d < decimals; ++d)
            scale *= 10;
        // amount(0.5, 25, 2): scale 100, steps 2450, so the result is 0.5 + k/100 for k in
        // 0..2450, i.e. 0.50 to 25.00. With 0 decimals, amount(5, 30, 0) gives whole numbers from
        // 5 to 30.
        const long steps = long((hi - lo) * double(scale));
        return lo + double(long(random_() % unsigned(steps + 1))) / double(scale);
    }
    template <typename T, size_t N>
    const T &of(const std::array<T, N> &items) { return items[size_t(below(int(N)))]; }

private:
    // The fixed seed and mt19937 are the only randomness. The engine's sequence is fixed by the
    // C++ standard, unlike the distributions.
    std::mt19937 random_{20260101u};
};

// "YYYY-MM-DD" of day `dayOfYear` (0-based) of `year`.
std::string isoDate(int year, int dayOfYear)
{
    using namespace std::chrono;
    // Days are added to 1 January, so a day past the year's end rolls into the next year:
    // isoDate(2006, 365) gives 2007-01-01. Later dates such as waiting periods rely on this.
    const year_month_day date{sys_days{std::chrono::year{year} / January / 1} + days{dayOfYear}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()), unsigned(date.day()));
    return text;
}

// The file is read whole and in binary, so the schema text reaches sqlite3_exec unchanged.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A master row as the inputs refer to it: "<key> <name>".
std::string ref(int key, const char *name)
{
    return std::to_string(key) + " " + name;
}

struct Crop {
    const char *code, *name;
    double n, p, k, mg;
    const char *type;
    bool winter;
};
// cropOf indexes this array, so reordering it changes every field's rotation. Insertion order also
// fixes each crop's row in kultur.
const std::array<Crop, 8> kCrops{{
    {"115", "Winterweichweizen", 2.11, 0.80, 0.60, 0.20, "AL", true},
    {"131", "Wintergerste", 1.65, 0.80, 0.60, 0.20, "AL", true},
    {"311", "Winterraps", 3.35, 1.80, 1.00, 0.50, "AL", true},
    {"411", "Silomais", 0.38, 0.16, 0.45, 0.08, "AL", false},
    {"603", "Zuckerrüben", 0.18, 0.10, 0.25, 0.08, "AL", false},
    {"210", "Erbsen", 3.60, 1.10, 1.40, 0.30, "AL", false},
    {"156", "Winterroggen", 1.51, 0.80, 0.60, 0.20, "AL", true},
    {"143", "Sommerhafer", 1.51, 0.80, 0.60, 0.20, "AL", false},
}};
// ref() texts use position + 1 as the key, matching the order writeMasterLists inserts these
// names.
const std::array<const char *, 3> kOperators{"Hans Becker", "Jonas Becker", "Lohnunternehmen Sörensen"};
// writeRecords picks machines by fixed position: 0–2 for tillage, 4 and 5 for fertilising, 6 for
// spraying. Reordering changes those records.
const std::array<const char *, 8> kMachines{"Pflug 5 Schar",     "Grubber 3 m",       "Kreiselegge 3 m",
                                            "Drillmaschine 3 m", "Düngerstreuer 24 m", "Güllefass 15 m³ Schleppschuh",
                                            "Feldspritze 24 m",  "Mähdrescher 6 m"};
const std::array<const char *, 5> kMeasures{"Herbizid Vorauflauf", "Herbizid Nachauflauf", "Fungizid",
                                            "Insektizid", "Wachstumsregler"};
// A kind starting with 'O' marks an organic fertiliser. Its figures are multiplied by ten when
// nutrients are computed, and its price is 0.
struct Fertiliser {
    const char *name;
    double n, p, k, mg, s, ca, price;
    const char *kind;
};
const std::array<Fertiliser, 12> kFertilisers{{
    {"Harnstoff", 46, 0, 0, 0, 0, 0, 52.0, "M"},
    {"Ammonsulfatsalpeter", 26, 0, 0, 0, 13, 0, 44.5, "M"},
    {"Diammonphosphat", 18, 46, 0, 0, 0, 0, 68.0, "M"},
    {"Kornkali", 0, 0, 40, 6, 4, 0, 39.0, "M"},
    {"Kieserit", 0, 0, 0, 25, 20, 0, 31.0, "M"},
    {"Triple-Superphosphat", 0, 46, 0, 0, 0, 0, 55.0, "M"},
    {"Kohlensaurer Kalk", 0, 0, 0, 3, 0, 50, 4.5, "M"},
    {"Rindergülle", 0.4, 0.17, 0.5, 0.08, 0.04, 0.2, 0.0, "O"},
    {"Schweinegülle", 0.55, 0.3, 0.35, 0.1, 0.05, 0.25, 0.0, "O"},
    {"Gärrest flüssig", 0.48, 0.18, 0.5, 0.06, 0.04, 0.2, 0.0, "O"},
    {"Piamon 33-S", 33, 0, 0, 0, 12, 0, 47.0, "M"},
    {"Kalkammonsalpeter", 27, 0, 0, 0, 0, 12, 41.0, "M"},
}};
struct Product {
    const char *name, *agent, *type;
    int waiting;
    double price;
};
const std::array<Product, 12> kProducts{{
    {"Cantus Gold", "Boscalid, Dimoxystrobin", "F", 56, 61.0},
    {"Atlantis Flex", "Mesosulfuron, Propoxycarbazone", "H", 0, 72.5},
    {"Karate Zeon", "lambda-Cyhalothrin", "I", 28, 38.0},
    {"Medax Top", "Mepiquat, Prohexadion", "S", 0, 24.0},
    {"Herold SC", "Flufenacet, Diflufenican", "H", 0, 95.0},
    {"Input Classic", "Prothioconazol, Spiroxamine", "F", 35, 58.0},
    {"Biscaya", "Thiacloprid", "I", 30, 42.0},
    {"Roundup PowerFlex", "Glyphosat", "H", 7, 9.5},
    {"Ascra Xpro", "Bixafen, Fluopyram, Prothioconazol", "F", 35, 79.0},
    {"CCC 720", "Chlormequat", "S", 0, 6.5},
    {"Butisan Gold", "Metazachlor, Dimethenamid-P", "H", 0, 48.0},
    {"Mospilan SG", "Acetamiprid", "I", 21, 180.0},
}};

// Inserts one fixed farm row, then each list in array order, so list keys follow array positions
// as ref() expects.
void writeMasterLists(Db &db)
{
    Insert farm(db, "INSERT INTO betrieb (idBetrieb, Egnr, Vorname, Nachname, Strasse, Plz, Ort, UaidNr) "
                    "VALUES (?,?,?,?,?,?,?,?)");
    farm.row(kFarmId, "276010000012345", "Hans", "Becker", "Dorfstraße 4", "24966", "Sörup", "DE-SH-104711");
    Insert op(db, "INSERT INTO anwender (AnwName) VALUES (?)");
    for (const char *name : kOperators)
        op.row(name);
    Insert machine(db, "INSERT INTO technik (TechnikTyp) VALUES (?)");
    for (const char *name : kMachines)
        machine.row(name);
    Insert measure(db, "INSERT INTO massnahme (MassnArt) VALUES (?)");
    for (const char *name : kMeasures)
        measure.row(name);
    Insert fertiliser(db, "INSERT INTO duenger (DungName, BN, NAnr, N, P2O5, K2O, MgO, S, CaO, KostKgDt, TM, DgArt, "
                          "DgAusw) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Organic and mineral fertilisers get different fixed figures in the NAnr and TM columns.
    for (const Fertiliser &f : kFertilisers)
        fertiliser.row(f.name, 0.0, f.kind[0] == 'O' ? 60.0 : 100.0, f.n, f.p, f.k, f.mg, f.s, f.ca, f.price,
                       f.kind[0] == 'O' ? 8.0 : 100.0, f.kind, "X");
    Insert product(db, "INSERT INTO psm (Produkt, Wirkstoff, Typ, Wartezeit, EinkPreis, PsmAusw) VALUES (?,?,?,?,?,?)");
    for (const Product &p : kProducts)
        product.row(p.name, p.agent, p.type, std::to_string(p.waiting), p.price, "X");
    Insert crop(db, "INSERT INTO kultur (KultCode, KultName, GVJahr, GBJahr, N, P2O5, K2O, MGO, S, CaO, KTyp, KGrs) "
                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const Crop &c : kCrops)
        crop.row(c.code, c.name, "2000", "2040", c.n, c.p, c.k, c.mg, 0.1, 0.2, c.type, c.winter ? "Winterung" : "Sommerung");
}

// Gives the lookup text form "115 Winterweichweizen" used for crops in fields and harvests.
std::string cropText(const Crop &crop)
{
    return std::string(crop.code) + " " + crop.name;
}

// The crop of a field in a year: a rotation, shifted from field to field.
const Crop &cropOf(int field, int year)
{
    const int n = int(kCrops.size());
    // Field 1 in year 0 gives (3 + 0) % 8 = 3, Silomais. Field 0 in year -1 gives -1 % 8 = -1 in
    // C++, then (-1 + 8) % 8 = 7, Sommerhafer. Neighbouring fields are three crops apart.
    return kCrops[size_t(((field * 3 + year) % n + n) % n)]; // year may be before the first
}

// Fields cycle through these 12 names with a suffix of f / 12 + 1, so f = 12 becomes "Am Hang 2".
const std::array<const char *, 12> kFieldNames{"Am Hang",    "Lange Koppel", "Moorwiese",  "Kirchenstück", "Achter de Schün",
                                               "Sandberg",   "Bruchkoppel",  "Mühlenfeld", "Ostertoft",    "Dieksknöll",
                                               "Heidkamp",   "Westerfeld"};

// Writes the fields of every year; returns their areas in hectares, by key - 1.
std::vector<double> writeFields(Db &db, const Shape &shape, Dice &dice)
{
    // Pushed in key order, so areas[key - 1] is the field's area. writeRecords relies on this.
    std::vector<double> areas;
    areas.reserve(size_t(shape.years) * size_t(shape.fieldsPerYear));
    // row() must be given the values in exactly this column order.
    Insert field(db, "INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr, VorfrNr, "
                     "VorVorfr, Zwischenfr, Sorte, ZAWert, ZA, Versicherung, SumFoerd, ZFAusDat, ZFErn, ZFErtr, "
                     "Gemeinde, Gemarkung, Erntejahr, Beize, SaatDatum, SaatDatum2, SaatVerfahren, Kqm, Eha, Tkg, "
                     "SaatKost, BeizKost, AnerkNr, RAbstand, PAbstand, Vorkeim, KeimSt, Bodenzahl, Bodenart, "
                     "Nematoden, ErtrErw, NminGes, NGes, P2O5Ges, K2OGes, MGOGes, SGes, CaOGes, InclNmin, KostDgGes, "
                     "HerbGes, InsekGes, FungGes, SonstGes, KostPsmGes, KostPsmFlG, SumErnte, SumNeben, GesErtr) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                     "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    static const std::array<const char *, 6> varieties{"Julius", "KWS Emerick", "Avatar", "SY Ilona", "Memento", "Bosporus"};
    static const std::array<const char *, 4> soils{"lS", "sL", "L", "S"};
    for (int y = 0; y < shape.years; ++y) {
        const int year = shape.firstYear + y;
        for (int f = 0; f < shape.fieldsPerYear; ++f) {
            // The same cropOf call in writeRecords gives the harvest its matching crop.
            const Crop &crop = cropOf(f, y);
            const double ha = dice.amount(0.5, 25, 2);
            areas.push_back(ha);
            // Winter crops are sown on day 250–289 of the year, spring crops on day 80–119.
            const int sown = crop.winter ? 250 + dice.below(40) : 80 + dice.below(40);
            const double yield = dice.amount(45, 105, 1);
            // The two preceding crops come from the same rotation at y - 1 and y - 2. Winter crops
            // get year + 1 as harvest year. The yield is scaled by the area for the total.
            field.row(fieldId(shape, y, f), kFarmId, std::to_string(year), f + 1,
                      std::string(kFieldNames[size_t(f) % kFieldNames.size()]) + " " + std::to_string(f / 12 + 1), ha,
                      cropText(crop), cropText(cropOf(f, y - 1)), cropText(cropOf(f, y - 2)), "", dice.of(varieties),
                      dice.amount(250, 320, 2), dice.amount(150, 300, 2), dice.amount(8, 20, 2), dice.amount(100, 600, 2),
                      "1899-12-30", "", 0.0, "Sörup", f % 3 == 0 ? "Sörupholz" : "Sörup",
                      std::to_string(crop.winter ? year + 1 : year), "Celest", isoDate(year, sown), "1000-01-01",
                      "Drillsaat", 220 + dice.below(200), dice.amount(1, 3, 2), dice.amount(38, 52, 1),
                      dice.amount(60, 140, 2), dice.amount(5, 20, 2), "DE-" + std::to_string(10000 + dice.below(90000)),
                      12.5, 0.0, "0", "0", std::to_string(30 + dice.below(40)), dice.of(soils), "", yield,
                      dice.amount(10, 60, 2), dice.amount(120, 220, 2), dice.amount(20, 80, 2), dice.amount(20, 120, 2),
                      dice.amount(5, 30, 2), dice.amount(5, 30, 2), dice.amount(0, 400, 2), dice.amount(150, 260, 2),
                      dice.amount(150, 400, 2), dice.amount(40, 120, 2), dice.amount(0, 40, 2), dice.amount(20, 160, 2),
                      dice.amount(0, 30, 2), dice.amount(80, 300, 2), dice.amount(80, 300, 2) * ha,
                      dice.amount(800, 2200, 2), dice.amount(0, 200, 2), yield * ha);
        }
    }
    return areas;
}

// The dates of a kind of record: `count` visits spread over its season
// (days of the year from `first` to `last`).
struct Season {
    int first, last;
    int day(int visit, int count, Dice &dice) const
    {
        // Season{30, 90} with count 5: step 12, so visit 2 falls on day 54–65 and visits never
        // overlap. If count exceeds the span, step is 0 and every visit lands on first.
        const int step = (last - first) / count;
        return first + visit * step + dice.below(step > 0 ? step : 1);
    }
};

// Prepares one statement per kind and reuses it for all years. All statements are finalized when
// the function returns, before write() closes the database.
void writeRecords(Db &db, const Shape &shape, const std::vector<double> &areas, Dice &dice)
{
    Insert soil(db, "INSERT INTO bodenunt (idSchlag, BodenDatum, BodenPh, BodenP, BodenK, BodenMg, TypP, TypK, TypMg, "
                    "BodenKalk, StandNeu, Risk) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert nmin(db, "INSERT INTO nmin (idSchlag, NminDatum, Nmin0, Nmin30, Nmin60, NminGes, NminBer) "
                    "VALUES (?,?,?,?,?,?,?)");
    Insert tillage(db, "INSERT INTO bodenbea (idSchlag, BeaTechnik, BeaDatum, BeaTiefe, BeaBemerk) VALUES (?,?,?,?,?)");
    Insert fertilising(db, "INSERT INTO duengung (idSchlag, DgTechnik, DgAnwender, DungName, DgMenge, DgArt, DgDatum, "
                           "DgKostHa, N, P2O5, K2O, MgO, S, CaO) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert protection(db, "INSERT INTO psmanw (idSchlag, PsmTechnik, PsmAnwender, Produkt, PsmMenge, PsmFl, PsmDatum, "
                          "PsmMassn, PsmKostHa, PsmWasser, PsmDuesen, PsmTemp, PsmWind, PsmWarte, PsmBemerk, Typ, "
                          "Wartezeit) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert irrigation(db, "INSERT INTO bereg (idSchlag, BerArt, BerDatum, BerMenge, BerStadium) VALUES (?,?,?,?,?)");
    Insert harvest(db, "INSERT INTO ernte (idSchlag, ErnDatum, ErnVerfahr, ErnStadium, ErnFrucht, ErnMenge, ErnFl, "
                       "Fallzahl, Protein, Zucker, Staerke, Oel, ErnErlDt, Nebenleist, ErnBem, ErnParz, ErnSatz, "
                       "ErnBonitur, ErnBoden, ErnWitt, ErnZust, ErnInnen, ErnAussen, ErnInnenP, ErnAussenP, ErnLiefer, "
                       "ErnLager, ErnNeben, ErnBesond) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert measure(db, "INSERT INTO aum (idSchlag, AumVerf, NDurchg, AumDatVon, AumDatBis, AumZusAng, AumMahd) "
                       "VALUES (?,?,?,?,?,?,?)");
    static const std::array<const char *, 5> classes{"A", "B", "C", "D", "E"};
    static const std::array<const char *, 3> nozzles{"ID 120-03", "IDK 120-025", "AD 110-04"};
    static const std::array<const char *, 3> winds{"windstill", "schwach", "mäßig"};
    static const std::array<const char *, 3> stages{"EC 30", "EC 39", "EC 51"};
    static const std::array<const char *, 3> schemes{"Blühstreifen", "Zwischenfrucht", "Extensives Grünland"};
    const int n = shape.recordsPerKind;
    const int operators = int(kOperators.size());

    // Kind by kind and visit by visit over all fields: the order a farm enters them in.
    for (int y = 0; y < shape.years; ++y) {
        const int year = shape.firstYear + y;
        // write(key of the field, day of the year, area of the field, field)
        auto each = [&](const Season &season, auto &&write) {
            for (int visit = 0; visit < n; ++visit) {
                for (int f = 0; f < shape.fieldsPerYear; ++f) {
                    const long long id = fieldId(shape, y, f);
                    write(id, season.day(visit, n, dice), areas[size_t(id - 1)], f);
                }
            }
        };
        // Days past the year's end, from waiting periods or measure ends, become dates in the
        // following year.
        auto date = [year](int day) { return isoDate(year, day); };
        each({30, 90}, [&](long long id, int day, double, int) {
            soil.row(id, date(day), dice.amount(5.2, 7.4, 1), dice.amount(3, 30, 1), dice.amount(5, 35, 1),
                     dice.amount(3, 20, 1), dice.of(classes), dice.of(classes), dice.of(classes), dice.amount(0, 40, 1),
                     "0", "");
        });
        each({20, 80}, [&](long long id, int day, double, int) {
            const double a = dice.amount(5, 40, 1), b = dice.amount(5, 30, 1), c = dice.amount(0, 20, 1);
            // NminGes is the sum of the three depth samples. NminBer is "0" in about one case in
            // three.
            nmin.row(id, date(day), a, b, c, a + b + c, dice.below(3) == 0 ? "0" : "1");
        });
        each({210, 300}, [&](long long id, int day, double, int) {
            // Tillage uses one of the first three machines, and its key in the lookup text is the
            // position + 1.
            const int m = dice.below(3);
            tillage.row(id, ref(m + 1, kMachines[size_t(m)]), date(day), dice.amount(5, 30, 0), "");
        });
        each({60, 170}, [&](long long id, int day, double, int) {
            const int k = dice.below(int(kFertilisers.size()));
            const Fertiliser &f = kFertilisers[size_t(k)];
            const bool organic = f.kind[0] == 'O';
            const double amount = organic ? dice.amount(10, 30, 0) : dice.amount(1, 4, 1);
            // Organic fertilisers go out with the slurry tanker (position 5), mineral ones with
            // the spreader (position 4).
            const int m = organic ? 5 : 4;
            const int o = dice.below(operators);
            // Nutrients in kg/ha: dt/ha times per cent, or m³/ha times the
            // content in kg/m³ (ten times the per cent figure of a slurry).
            const double scale = organic ? 10.0 : 1.0;
            // A mineral example: 2.0 dt/ha of Kalkammonsalpeter gives 2.0 × 27 = 54 kg N/ha. An
            // organic one: 20 m³/ha of Rindergülle gives 20 × 0.4 × 10 = 80 kg N/ha.
            fertilising.row(id, ref(m + 1, kMachines[size_t(m)]), ref(o + 1, kOperators[size_t(o)]), ref(k + 1, f.name),
                            amount, f.kind, date(day), amount * f.price, amount * f.n * scale, amount * f.p * scale,
                            amount * f.k * scale, amount * f.mg * scale, amount * f.s * scale, amount * f.ca * scale);
        });
        each({90, 190}, [&](long long id, int day, double ha, int) {
            const int k = dice.below(int(kProducts.size()));
            const Product &p = kProducts[size_t(k)];
            // The key minus one indexes kMeasures, so a herbicide is recorded as "2 Herbizid
            // Nachauflauf".
            const int measureKey = p.type[0] == 'H' ? 2 : p.type[0] == 'F' ? 3 : p.type[0] == 'I' ? 4 : 5;
            const int o = dice.below(operators);
            const double amount = dice.amount(0.2, 2.5, 2);
            // The treated area is the whole field. PsmWarte is the application day plus the
            // product's waiting days.
            protection.row(id, ref(7, kMachines[6]), ref(o + 1, kOperators[size_t(o)]), ref(k + 1, p.name), amount,
                           ha, date(day), ref(measureKey, kMeasures[size_t(measureKey - 1)]),
                           amount * p.price, "200", dice.of(nozzles), dice.amount(8, 22, 1), dice.of(winds),
                           date(day + p.waiting), "", p.type, std::to_string(p.waiting));
        });
        each({130, 210}, [&](long long id, int day, double, int) {
            irrigation.row(id, "Rohrberegnung", date(day), std::to_string(15 + dice.below(20)), dice.of(stages));
        });
        each({190, 270}, [&](long long id, int day, double ha, int f) {
            // The harvest names the crop writeFields gave this field and year.
            const Crop &crop = cropOf(f, y);
            harvest.row(id, date(day), "Mähdrusch", "EC 99", cropText(crop), dice.amount(45, 105, 1), ha,
                        dice.amount(220, 380, 0), dice.amount(10, 14, 1), 0.0, 0.0, 0.0, dice.amount(16, 24, 2),
                        dice.amount(0, 150, 2), "", "", "", "", "", "trocken", "gut", "", "", 0.0, 0.0,
                        "Raiffeisen Sörup", "Flachlager 2", "Stroh gepresst", "");
        });
        each({100, 260}, [&](long long id, int day, double, int) {
            // Each measure ends 60 to 119 days after it starts.
            measure.row(id, dice.of(schemes), "1", date(day), date(day + 60 + dice.below(60)), "", dice.below(2) == 0 ? "nein" : "ja");
        });
    }
}

} // namespace

void write(const std::string &path, const std::string &schemaSqlPath, const Shape &shape)
{
    // The schema is read first, so a missing schema file fails before any file is created or
    // removed.
    const std::string schema = readFile(schemaSqlPath);
    const std::string temp = path + ".tmp";
    // Removes a temporary file left by an earlier failed run, so the database starts empty.
    std::remove(temp.c_str());
    try {
        Db db(temp);
        // A file nobody uses until it is complete: no journal, no waiting
        // for the disk.
        db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
        // The schema runs before BEGIN, so its tables exist before any insert.
        db.exec(schema);
        // Every insert shares one transaction, which COMMIT ends.
        db.exec("BEGIN");
        // A fresh Dice starts from the fixed seed on every call, so the same shape repeats the
        // same values.
        Dice dice;
        writeMasterLists(db);
        const std::vector<double> areas = writeFields(db, shape, dice);
        writeRecords(db, shape, areas, dice);
        // No ANALYZE: a farm's database has no statistics either, and the
        // reads must be fast without them.
        db.exec("COMMIT");
        // Closing before the rename makes close failures throw into the catch below. The Insert
        // objects are already gone, so nothing blocks the close.
        db.close();
    } catch (...) {
        std::remove(temp.c_str());
        throw;
    }
    // The finished file replaces `path` only now. If the rename fails, the temporary file is
    // removed rather than left behind.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw std::runtime_error(path + ": cannot be written");
    }
}

} // namespace carddb
