// The field-record database (schema, the built template and sample
// databases) and the connection to it.

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/services/DllFunc.h"

#include "db_fixture.h"
#include "read_only_file.h"
#include "write_failure.h"

#include <QFileInfo>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

using dbtest::scalar;

namespace {

// References to the fixture's path constants; the template checks and the sample checks below read
// these two files by path.
const QString &templateDb = testdb::kTemplateDatabase;
const QString &sampleDb = testdb::kSampleDatabase;

// The sixteen tables the template must hold. With the table SQLite adds for AUTOINCREMENT keys,
// this gives the 17 tables counted at the end of the first test.
const char *const tables[] = {"betrieb", "schlag", "kultur", "duenger", "psm", "anwender", "technik", "massnahme",
                              "bodenunt", "nmin", "bodenbea", "duengung", "psmanw", "bereg", "ernte", "aum"};

QStringList columnsOf(Database &db, const QString &table)
{
    Dataset info;
    info.setDatabase(&db);
    info.setSql(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    info.open();
    QStringList names;
    for (info.first(); !info.eof(); info.next())
        names << info.fieldByName(QStringLiteral("name")).asString();
    return names;
}

} // namespace

TEST(FieldRecordDatabase, TemplateHasTheSixteenEmptyTablesWithAutoincrementKeys)
{
    // ASSERT rather than EXPECT: without the file, every later check would only report the missing
    // file again.
    ASSERT_TRUE(QFileInfo::exists(templateDb));
    Database db;
    db.open(templateDb);
    for (const char *table : tables) {
        SCOPED_TRACE(table);
        // The CREATE TABLE text comes from sqlite_master. Finding the AUTOINCREMENT clause in it
        // shows that SQLite will not hand out a deleted row's key again for that table.
        const std::string sql = "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + std::string(table) + "'";
        // scalar takes a file path and SQL and gives back the first value as text, which is why
        // counts are compared with strings such as "0".
        const std::string ddl = scalar(templateDb, sql.c_str());
        EXPECT_NE(ddl.find("INTEGER PRIMARY KEY AUTOINCREMENT"), std::string::npos) << ddl;
        EXPECT_EQ(scalar(templateDb, ("SELECT count(*) FROM " + std::string(table)).c_str()), "0");
    }
    // SQLite creates sqlite_sequence once any table uses AUTOINCREMENT, so 16 + 1 = 17. Any extra
    // table in the template makes this fail.
    EXPECT_EQ(scalar(templateDb, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "17"); // + sqlite_sequence
}

TEST(FieldRecordDatabase, LayoutDecisionsThatTheProgramDependsOn)
{
    Database db;
    db.open(templateDb);
    // The crop list file is read into kultur by column position.
    EXPECT_EQ(columnsOf(db, QStringLiteral("kultur")),
              (QStringList{"idKultur", "KultCode", "KultName", "GVJahr", "GBJahr", "N", "P2O5", "K2O", "MGO", "S",
                           "CaO", "KTyp", "KGrs"}));
    // The upgraded layout: no start-up upgrade ever runs on a new database.
    const QStringList schlag = columnsOf(db, QStringLiteral("schlag"));
    // The column must be absent from a new database's schlag table.
    EXPECT_FALSE(schlag.contains(QStringLiteral("idHauptFr")));
    // 57 is the full column count of the layout.
    EXPECT_EQ(schlag.size(), 57);
    // dflt_value keeps the default as it was written, quotes included, so an INTEGER column
    // declared with DEFAULT '0' reads back as "INTEGER '0'".
    EXPECT_EQ(scalar(templateDb, "SELECT type || ' ' || dflt_value FROM pragma_table_info('schlag') WHERE name = 'Kqm'"),
              "INTEGER '0'");
    // Jahr is a text column. The year test below depends on this.
    EXPECT_EQ(scalar(templateDb, "SELECT type FROM pragma_table_info('schlag') WHERE name = 'Jahr'"), "TEXT");
}

TEST(FieldRecordDatabase, EveryFieldRecordStatementOfTheCatalogueRuns)
{
    // A temporary database built from the sample SQL. The DELDAT reset at the end empties kultur,
    // which must not touch any file other tests read.
    dbtest::TempDatabases temp;
    Database db;
    db.open(temp.withSchema(dbtest::sampleSql()));
    // One key value shared by the per-record statements. The sample must hold matching rows in
    // every table those statements read, or the recordCount check fails.
    const QString field = QStringLiteral("2");
    // A catalogue key plus up to three arguments, with an empty QString for each unused one.
    // SCHLAG, KULT and BUNT appear twice so both the longer and the shorter argument forms are
    // run.
    const struct {
        const char *key;
        QString a1, a2, a3;
    } statements[] = {
        {"BETR", {}, {}, {}},
        {"SCHLAG", "1", "2026", "000"},
        {"SCHLAG", "1", "2026", {}},
        {"KULT", "2026", "115", "1"},
        {"KULT", {}, {}, {}},
        {"BUNT", field, {}, {}},
        {"BUNT", {}, {}, {}},
        {"ANW", {}, {}, {}},
        {"DUNG", {}, {}, {}},
        {"TECH", {}, {}, {}},
        {"PSM", {}, {}, {}},
        {"MASSN", {}, {}, {}},
        {"RSCHLAG", field, {}, {}},
        {"USCHLAG", "1", "2026", {}},
        {"BBEA", field, {}, {}},
        {"NMIN", field, {}, {}},
        {"DGANW", field, {}, {}},
        {"PSMANW", field, {}, {}},
        {"BEREG", "5", {}, {}},
        {"AUM", "15", {}, {}},
        {"ERN", field, {}, {}},
        {"NMINGES", field, {}, {}},
        {"DGGES", field, {}, {}},
        {"PSMSUMGES", field, "<> \"Y\"", {}},
        {"PSMSUMHA", field, "= \"H\"", {}},
        {"ERNGES", field, {}, {}},
        {"ANBGES", "1", "2026", {}},
    };
    Dataset query;
    query.setDatabase(&db);
    for (const auto &s : statements) {
        // GetSql looks up the text by key and fills in the arguments. An empty result stops the
        // loop, since the later checks would mean nothing without a statement.
        const QString sql = GetSql(QString::fromLatin1(s.key), s.a1, s.a2, s.a3);
        SCOPED_TRACE(sql.toStdString());
        ASSERT_FALSE(sql.isEmpty()) << s.key;
        // The third argument is true for every catalogue read in this loop and false for the reset
        // below.
        EXPECT_NO_THROW(RunSql(query, sql, true));
        // Running without error is not enough: each statement must also find rows for the
        // arguments given.
        EXPECT_GT(query.recordCount(), 0) << s.key << " finds nothing in the sample";
    }
    // Both statements of the crop reset run: the next crop gets key 1.
    EXPECT_NO_THROW(RunSql(query, GetSql(QStringLiteral("DELDAT"), QStringLiteral("kultur")), false));
    db.execute(QStringLiteral("INSERT INTO kultur (KultCode) VALUES ('115')"));
    EXPECT_EQ(db.lastInsertRowId(), 1);
}

TEST(FieldRecordDatabase, SampleHoldsTheFarmsCropsAndRecordsOfTwoYears)
{
    ASSERT_TRUE(QFileInfo::exists(sampleDb));
    // The sample holds two betrieb rows.
    EXPECT_EQ(scalar(sampleDb, "SELECT count(*) FROM betrieb"), "2");
    // Counts the crops that have both an N value and a K2O value above zero.
    EXPECT_EQ(scalar(sampleDb, "SELECT count(*) FROM kultur WHERE N > 0 AND K2O > 0"), "14");
    // DISTINCT years of betrieb 1, joined in row order; both years must be present.
    EXPECT_EQ(scalar(sampleDb, "SELECT group_concat(DISTINCT Jahr) FROM schlag WHERE idBetrieb = 1"), "2025,2026");
    EXPECT_EQ(scalar(sampleDb, "SELECT DungName FROM duenger WHERE idDuenger = 12"), "Kalkammonsalpeter");
    // The reference text is the master key and name joined by a blank, here for master row 12.
    EXPECT_EQ(scalar(sampleDb, "SELECT count(*) FROM duengung WHERE DungName = '12 Kalkammonsalpeter'"), "3");
    // Thirteen tables checked for at least four rows each. std::stoi turns the count text into a
    // number so EXPECT_GE can compare it.
    for (const char *table : {"duenger", "psm", "anwender", "technik", "massnahme", "bodenunt", "nmin", "bodenbea",
                              "duengung", "psmanw", "bereg", "ernte", "aum"}) {
        SCOPED_TRACE(table);
        EXPECT_GE(std::stoi(scalar(sampleDb, ("SELECT count(*) FROM " + std::string(table)).c_str())), 4);
    }
    // Every reference to a master row is "<key> <name>" of an existing row.
    EXPECT_EQ(scalar(sampleDb, "SELECT count(*) FROM duengung d WHERE NOT EXISTS (SELECT 1 FROM duenger g "
                               "WHERE d.DungName = g.idDuenger || ' ' || g.DungName)"),
              "0");
    // For schlag the reference is built from KultCode, not idKultur.
    EXPECT_EQ(scalar(sampleDb, "SELECT count(*) FROM schlag s WHERE NOT EXISTS (SELECT 1 FROM kultur k "
                               "WHERE s.HauptfrNr = k.KultCode || ' ' || k.KultName)"),
              "0");
    // psmanw references must match on Typ as well as on the key and name.
    EXPECT_EQ(scalar(sampleDb, "SELECT count(*) FROM psmanw p WHERE NOT EXISTS (SELECT 1 FROM psm g "
                               "WHERE p.Produkt = g.idPsm || ' ' || g.Produkt AND p.Typ = g.Typ)"),
              "0");
}

TEST(FieldRecordDatabase, SampleCropsHaveTheTypesAndGroupsOfTheTransferCatalogue)
{
    // KTyp is the crop type, KGrs the land-use group, in both databases.
    EXPECT_EQ(scalar(sampleDb, "SELECT count(*) FROM kultur WHERE KGrs NOT IN ('AL', 'GL')"), "0");
    // A query template: one sorted line "code type group" per distinct crop, joined by ';'. %1
    // takes the list of codes.
    const char *listed = "SELECT group_concat(line, ';') FROM (SELECT DISTINCT KultCode || ' ' || KTyp || ' ' || KGrs "
                         "AS line FROM kultur WHERE KultCode IN (%1) ORDER BY line)";
    // quote() makes each code an SQL literal and group_concat joins them with commas, so the
    // result can fill the IN list directly. Code 000 is left out.
    const std::string codes = scalar(sampleDb, "SELECT group_concat(DISTINCT quote(KultCode)) FROM kultur "
                                               "WHERE KultCode <> '000'");
    const QByteArray query = QString::fromLatin1(listed).arg(QString::fromStdString(codes)).toUtf8();
    const std::string sample = scalar(sampleDb, query.constData());
    // The same query against AndiXml.db3 in the build directory must give the same text. A code
    // missing there, or one with another type or group, changes the joined lines.
    EXPECT_EQ(sample, scalar(QStringLiteral(DIDUD_BIN_DIR "/AndiXml.db3"), query.constData()));
    // Equal texts alone would also pass if both were empty, so one known line must be present.
    EXPECT_NE(sample.find("115 Getreide AL"), std::string::npos) << sample;
}

TEST(FieldRecordDatabase, YearMatchesUnquotedAndCropCode000StaysOffTheCard)
{
    Database db;
    db.open(sampleDb);
    Dataset query;
    query.setDatabase(&db);
    // The program writes the year as text; the SQL compares it unquoted.
    EXPECT_EQ(RunSql(query, GetSql(QStringLiteral("SCHLAG"), QStringLiteral("1"), QStringLiteral("2026")), true), "7");
    // Adding "000" as the third argument gives "6", one fewer than the plain form.
    EXPECT_EQ(RunSql(query, GetSql(QStringLiteral("SCHLAG"), QStringLiteral("1"), QStringLiteral("2026"),
                                   QStringLiteral("000")),
                     true),
              "6");
    // Double-quoted comparison texts select by product type.
    RunSql(query, GetSql(QStringLiteral("PSMSUMHA"), QStringLiteral("2"), QStringLiteral("= \"F\"")), true);
    // asFixed4 gives the value times 10000 as an integer (1234.5 gives 12345000 further down), so
    // 576000 stands for 57.6.
    EXPECT_EQ(query.fieldByName(QStringLiteral("vSumPsm")).asFixed4(), 576000);
    RunSql(query, GetSql(QStringLiteral("PSMSUMHA"), QStringLiteral("2"), QStringLiteral("<> \"Y\"")), true);
    // With "<> \"Y\"" more product types are included, and the sum grows to 94.56, read as 945600.
    EXPECT_EQ(query.fieldByName(QStringLiteral("vSumPsm")).asFixed4(), 945600);
}

TEST(Connection, MissingOrEmptyPathFailsNamingThePathAndCreatesNothing)
{
    dbtest::TempDatabases temp;
    // One path lies in a directory that does not exist, the other is a missing file in an existing
    // directory.
    const QString missing = temp.path(QStringLiteral("Daten/Feldra.db3"));
    const QString missingHere = temp.path(QStringLiteral("nicht-da.db3"));
    for (const QString &path : {missing, missingHere}) {
        Database db;
        try {
            db.open(path);
            // Reached only if open returned instead of throwing.
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        EXPECT_FALSE(db.isOpen());
        // Opening must not create the file. SQLite itself creates a missing file when asked to
        // open it with create allowed.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // Empty, blank-only, SQLite's in-memory name, and the temp path with no name given must all be
    // refused.
    for (const QString &path : {QString(), QStringLiteral("  "), QStringLiteral(":memory:"), temp.path({})}) {
        Database db;
        EXPECT_THROW(db.open(path), DatabaseError) << path.toStdString();
    }
}

TEST(Connection, FileThatIsNoDatabaseIsRefusedAndLeftUnchanged)
{
    dbtest::TempDatabases temp;
    const QString path = temp.path(QStringLiteral("Feldra.db3"));
    QByteArray bytes;
    // A file of 4096 generated bytes. Because the file exists and is not empty, the refusal has to
    // come from its content.
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 37) & 0xff));
    {
        // The inner scope closes the QFile before the open is tried.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The modification time is kept so a write by the refused open would show even if the bytes
    // ended up equal.
    const QDateTime modified = QFileInfo(path).lastModified();
    Database db;
    try {
        db.open(path);
        ADD_FAILURE() << "opened a file that is no database";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("keine SQLite-Datenbank"))) << e.message().toStdString();
    }
    EXPECT_EQ(dbtest::readFile(path), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

TEST(Connection, RunsEveryStatementOfATextAndStopsAtTheFirstError)
{
    dbtest::TempDatabases temp;
    Database db;
    db.open(temp.withSql("CREATE TABLE t (a INTEGER);"));
    // Two statements and a trailing comment line in one text: both inserts must run.
    db.execute(QStringLiteral("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);\n-- done\n"));
    EXPECT_EQ(scalar(db.path(), "SELECT group_concat(a) FROM t"), "1,2");
    // The first insert succeeds, the second fails on a missing table, and the third is never
    // reached.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO t VALUES (3); INSERT INTO nope VALUES (4); INSERT INTO t VALUES (5)")),
                 DatabaseError);
    // "1,2,3": row 3 stays, so execute does not undo the statements before the failing one, and
    // row 5 shows the run stopped.
    EXPECT_EQ(scalar(db.path(), "SELECT group_concat(a) FROM t"), "1,2,3");
}

// The connection keeps its prepared statements for the next read of the
// same text. A kept statement must never show the columns from before a
// change of the table, nor hold the file for another program, nor outlive
// its connection.
TEST(Connection, KeptStatementsFollowTheTablesAndHoldNoLock)
{
    dbtest::TempDatabases temp;
    const QString path = temp.withSql("CREATE TABLE t (a INTEGER, b TEXT, c INTEGER); INSERT INTO t VALUES (1, 'x', 3);");
    Database db;
    db.open(path);
    // Each call builds a new Dataset with the same SQL text, which is the case where the
    // connection reuses its kept statement. The result lists name=value for every column in order.
    auto read = [&db] {
        Dataset list;
        list.setDatabase(&db);
        list.setSql(QStringLiteral("SELECT * FROM t"));
        list.open();
        QStringList shown;
        for (int i = 0; i < list.fieldCount(); ++i)
            shown << list.field(i).name() + QLatin1Char('=') + list.field(i).asString();
        return shown.join(QLatin1Char(' '));
    };
    EXPECT_EQ(read(), QStringLiteral("a=1 b=x c=3"));
    // A column dropped from the middle: the values of the next read must
    // not slide under the names of the columns before.
    db.execute(QStringLiteral("ALTER TABLE t DROP COLUMN b"));
    // After the middle column is dropped, c must still show its own value 3.
    EXPECT_EQ(read(), QStringLiteral("a=1 c=3"));
    // The existing row takes the new column's default, so the next read shows d=neu.
    db.execute(QStringLiteral("ALTER TABLE t ADD d TEXT DEFAULT 'neu'"));
    EXPECT_EQ(read(), QStringLiteral("a=1 c=3 d=neu"));

    // Another program takes the file for itself between two reads.
    Database other;
    other.open(path);
    // An exclusive transaction from the second connection succeeds only if db's kept statements
    // hold no lock on the file.
    EXPECT_NO_THROW(other.execute(QStringLiteral("BEGIN EXCLUSIVE; UPDATE t SET a = 2; COMMIT")));
    // The committed change must show on the next read.
    EXPECT_EQ(read(), QStringLiteral("a=2 c=3 d=neu"));
    // ... or changes the table itself.
    other.execute(QStringLiteral("ALTER TABLE t DROP COLUMN c"));
    EXPECT_EQ(read(), QStringLiteral("a=2 d=neu"));

    // Closed and opened again, the connection prepares anew.
    db.close();
    db.open(path);
    EXPECT_EQ(read(), QStringLiteral("a=2 d=neu"));
    // The bound value replaces ?, and the result is the number of changed rows (the table has one
    // row). The second call reuses the same text with a new value, so 8, not 7, must be stored.
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE t SET a = ?"), {7}), 1);
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE t SET a = ?"), {8}), 1);
    EXPECT_EQ(scalar(path, "SELECT a FROM t"), "8");

    // What a list knows of the table's columns (which it may write, their
    // defaults) follows a change by another program too: the value of a new
    // column is stored, not dropped, and a new default fills a new record.
    Dataset list;
    list.setDatabase(&db);
    list.setSql(QStringLiteral("SELECT * FROM t"));
    list.setUpdatingTable(QStringLiteral("t"));
    // Opening and closing once makes the list read the table's columns before the other program
    // adds new ones.
    list.open();
    list.close();
    // e gets a default and f does not; both are added after the list last read the table's
    // columns.
    other.execute(QStringLiteral("ALTER TABLE t ADD e TEXT DEFAULT 'vorgabe'; ALTER TABLE t ADD f INTEGER"));
    list.open();
    list.append();
    list.fieldByName(QStringLiteral("a")).setAsInteger(9);
    list.fieldByName(QStringLiteral("f")).setAsInteger(42);
    list.post();
    // e is never assigned, so the table's default must fill it, and f's value must reach the
    // INSERT.
    list.applyUpdates();
    EXPECT_EQ(scalar(path, "SELECT e || ',' || f FROM t WHERE a = 9"), "vorgabe,42");
}

TEST(Connection, WaitsForALockOnlyUntilTheBusyTimeout)
{
    dbtest::TempDatabases temp;
    const QString path = temp.withSql("CREATE TABLE t (a INTEGER);");
    Database holder;
    holder.open(path);
    // The holder's transaction must take the lock at once, or the start below would not be
    // refused.
    holder.startTransaction();
    Database db;
    // The timeout is set before open and is 50 ms, so the refused start fails quickly.
    db.setBusyTimeout(50);
    db.open(path);
    try {
        db.startTransaction();
        ADD_FAILURE() << "took a lock another connection holds";
    } catch (const DatabaseError &e) {
        // SQLite's result code 5 is SQLITE_BUSY.
        EXPECT_EQ(e.sqliteCode(), 5 /* SQLITE_BUSY */);
    }
    // A start that failed must not leave the connection marked as inside a transaction.
    EXPECT_FALSE(db.inTransaction());
    holder.rollback();
    // Once the holder has rolled back, the same call succeeds.
    EXPECT_NO_THROW(db.startTransaction());
    db.rollback();
}

// A write the system refuses because the file reached the size a process may
// write is no failing drive: the message says what it is and what to do. The
// write runs in a child whose files may not grow past the database's size.
TEST(Connection, AFileSizeLimitIsToldAsSuchNotAsAFailingDrive)
{
    dbtest::TempDatabases temp;
    // A table with a 1000-byte blob; the file's size then becomes the child's size limit.
    const QString path = temp.withSql("CREATE TABLE u (b BLOB); INSERT INTO u VALUES (zeroblob(1000));");
    const qint64 size = QFileInfo(path).size();
    // RunWithFileSizeLimit runs the lambda under the limit and hands back its code and text. The
    // lambda returns 1 with the error message, or 0 if the write went through.
    const ChildOutcome outcome = RunWithFileSizeLimit(rlim_t(size), [&] {
        try {
            Database db;
            db.open(path);
            // The journal is kept in memory, so the write that hits the limit is one to the
            // database file itself.
            db.execute(QStringLiteral("PRAGMA journal_mode = MEMORY"));
            // 200000 bytes cannot fit without the file growing past its current size.
            db.execute(QStringLiteral("INSERT INTO u VALUES (zeroblob(200000))"));
            return std::pair<int, QString>(0, QString());
        } catch (const DatabaseError &e) {
            return std::pair<int, QString>(1, e.message());
        }
    });
    EXPECT_EQ(outcome.code, 1) << "the write went through";
    EXPECT_TRUE(outcome.text.contains(QStringLiteral("Grenze für Dateigrößen"))) << outcome.text.toStdString();
    // The message must not put the blame on a network drive.
    EXPECT_FALSE(outcome.text.contains(QStringLiteral("Netzlaufwerk"))) << outcome.text.toStdString();
    // The refused write must leave the file at its old size.
    EXPECT_EQ(QFileInfo(path).size(), size);
}

TEST(Connection, ErrorsAUserCanMeetSayInGermanWhatHappenedAndWhatToDo)
{
    dbtest::TempDatabases temp;
    // The UNIQUE column gives the constraint case its duplicate.
    const QString path = temp.withSql("CREATE TABLE t (a INTEGER UNIQUE); INSERT INTO t VALUES (1);");
    Database db;
    // 20 ms keeps the locked case short.
    db.setBusyTimeout(20);
    db.open(path);
    Database other;
    other.open(path);
    const struct {
        const char *what;
        std::function<void()> fail;
        const char *explained; // a part of the German explanation
        const char *sqlite;    // SQLite's own text, after it
    } cases[] = {
        {"locked by another program",
         [&] {
             // BEGIN IMMEDIATE takes the write lock on the second connection, so db's start waits
             // 20 ms and fails.
             other.execute(QStringLiteral("BEGIN IMMEDIATE"));
             db.startTransaction();
         },
         "weil ein anderes Programm sie gerade benutzt", "database is locked"},
        {"written while read-only",
         [&] {
             // query_only makes SQLite refuse every write on this connection as if the file were
             // read-only.
             db.execute(QStringLiteral("PRAGMA query_only = ON"));
             db.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
         },
         "schreibgeschützt", "attempt to write a readonly database"},
        {"a table missing", [&] { db.execute(QStringLiteral("SELECT * FROM schlag")); },
         "fehlt die Tabelle \u201Eschlag\u201C. Es ist wohl eine falsche oder veraltete Datenbank", "no such table: schlag"},
        {"disk full",
         [&] {
             // The page limit is set to the current page count, so any statement that needs a new
             // page fails as full.
             db.execute(QStringLiteral("PRAGMA max_page_count = ") +
                        QString::fromStdString(scalar(path, "PRAGMA page_count")));
             // New rows and a 100000-byte blob both need pages beyond the limit.
             db.execute(QStringLiteral("INSERT INTO t SELECT 10 + a FROM t; CREATE TABLE u (b BLOB); "
                                       "INSERT INTO u VALUES (zeroblob(100000))"));
         },
         "Der Datenträger ist voll", "database or disk is full"},
        {"a rule of the table", [&] { db.execute(QStringLiteral("INSERT INTO t VALUES (1)")); },
         "gegen eine ihrer Regeln", "UNIQUE constraint failed: t.a"},
    };
    // SQLite's own English text is for whoever looks into the matter: it
    // goes to the program's log, not into the German message.
    static QStringList logged;
    // Every Qt message goes into logged until the previous handler is put back after the loop.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { logged.append(text); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        try {
            c.fail();
            ADD_FAILURE() << "did not fail";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.explained))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("SQLite"))) << e.message().toStdString();
            // Only the rule a refused record broke is named: it tells which input.
            EXPECT_EQ(e.message().contains(QLatin1String(c.sqlite)), e.sqliteCode() == 19)
                << e.message().toStdString();
            EXPECT_EQ(e.sqliteText(), QLatin1String(c.sqlite));
            // Whatever the message shows, SQLite's own text must reach the log.
            EXPECT_TRUE(logged.join(QLatin1Char('\n')).contains(QLatin1String(c.sqlite)))
                << logged.join(QLatin1Char('\n')).toStdString();
        }
        // Undoes each case's leftovers: the other connection's lock, any open transaction, the
        // read-only switch and the page limit. Without this, the next case would fail for the
        // wrong reason.
        other.rollback();
        db.rollback();
        db.execute(QStringLiteral("PRAGMA query_only = OFF; PRAGMA max_page_count = 1000000"));
    }
    // The previous handler comes back, so later tests log as usual.
    qInstallMessageHandler(previous);

    // The layer's own errors are German already and stay as they are.
    Dataset ds;
    ds.setDatabase(&db);
    ds.setSql(QStringLiteral("SELECT * FROM t"));
    ds.open();
    try {
        ds.fieldByName(QStringLiteral("b"));
        ADD_FAILURE() << "found a field that is not there";
    } catch (const DatabaseError &e) {
        // The text of the layer's own error is compared exactly, and no SQLite text goes with it.
        EXPECT_EQ(e.message(), QStringLiteral("Feld 'b' nicht gefunden."));
        EXPECT_EQ(e.sqliteText(), QString());
    }
}

TEST(Connection, FileThatMayOnlyBeReadOpensForReadingAndSaysSo)
{
    dbtest::TempDatabases temp;
    const QString path = temp.withSql("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);");
    {
        Database writable;
        writable.open(path);
        EXPECT_FALSE(writable.isReadOnly());
    }
    ReadOnlyFile readOnly(path);
    // Where the process can still write a read-only file, the rest would prove nothing, so the
    // test is skipped.
    if (!readOnly.usable())
        GTEST_SKIP() << "this process can still write the file here";
    Database db;
    db.open(path);
    // The open falls back to read-only instead of failing.
    EXPECT_TRUE(db.isReadOnly());
    EXPECT_EQ(scalar(path, "SELECT a FROM t"), "1");
    try {
        db.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
        ADD_FAILURE() << "wrote into a file that may only be read";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die Datenbank ist schreibgeschützt"))) << e.message().toStdString();
    }
    Dataset ds;
    ds.setDatabase(&db);
    ds.setUpdatingTable(QStringLiteral("t"));
    ds.setKeyFields(QStringLiteral("a"));
    ds.setSql(QStringLiteral("SELECT * FROM t"));
    ds.open();
    // Even with an updating table and a key set, a read-only connection must not let the list be
    // changed.
    EXPECT_FALSE(ds.canModify());
}
