// The dataset layer's contract: typed fields found by name without regard
// to case, local sort order with ties by key, stable bookmarks, master and
// detail, column defaults, editing states, and cached updates that apply in
// order, read back new keys and survive a failed apply.

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/data/RecordValues.h"

#include "db_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using dbtest::scalar;

namespace {

// Small tables for the dataset tests. kultur holds two rows with code 115 for ties, bodenunt a
// CHECK on BodenPh, code a UNIQUE column, vorgabe a literal default and an expression default, and
// schlag's SchlagNr values 3, 1 and 2 make the listed order differ from the key order.
const QByteArray smallSchema = R"(
CREATE TABLE schlag (idSchlag INTEGER PRIMARY KEY AUTOINCREMENT, idBetrieb INTEGER, Jahr TEXT,
  SchlagNr INTEGER, SchlagHa REAL, HauptfrNr TEXT, Kqm INTEGER DEFAULT '0', SaatDatum DATE);
CREATE TABLE bodenunt (idBodenunt INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER, BodenDatum DATE,
  BodenPh REAL CHECK (BodenPh <= 14), TypP TEXT);
CREATE TABLE kultur (idKultur INTEGER PRIMARY KEY AUTOINCREMENT, KultCode TEXT, KultName TEXT, MgO REAL);
CREATE TABLE code (idCode INTEGER PRIMARY KEY AUTOINCREMENT, Code TEXT UNIQUE);
CREATE TABLE vorgabe (idVorgabe INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Menge REAL DEFAULT 2.5,
  Herkunft TEXT DEFAULT ('Feld' || 'rand'), Notiz TEXT);
INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagHa, HauptfrNr) VALUES
  (1, 1, '2026', 3, 4.5, '115 Winterweichweizen'), (2, 1, '2026', 1, 2.25, '311 Winterraps'),
  (3, 1, '2026', 2, 1.0, '411 Silomais');
INSERT INTO bodenunt (idSchlag, BodenDatum, BodenPh, TypP) VALUES
  (1, '2026-03-01', 6.1, 'C'), (1, '2025-03-01', 6.0, 'B'), (2, '2026-04-01', 5.5, 'A');
INSERT INTO kultur (idKultur, KultCode, KultName, MgO) VALUES
  (1, '411', 'Silomais', 35), (2, '115', 'Winterweizen B', 20), (3, '115', 'Winterweizen A', 20),
  (4, '311', 'Winterraps', 35);
INSERT INTO code (idCode, Code) VALUES (1, 'X');
)";

// Each test gets a new temporary database built from the schema, opened on db. db is declared
// after temp, so it is destroyed first and closes the file before the temporary files go.
struct Fixture : ::testing::Test {
    dbtest::TempDatabases temp;
    QString path;
    Database db;

    void SetUp() override
    {
        path = temp.withSql(smallSchema);
        db.open(path);
    }

    // A query as the program sets one up: updating table, key, sort order,
    // cached updates and column defaults on.
    void openQuery(Dataset &ds, const QString &table, const QString &sql, const QString &key,
                   const QString &sort = {})
    {
        // The settings come first and open comes last, so every setting is in place when the rows
        // are read.
        ds.setDatabase(&db);
        ds.setUpdatingTable(table);
        ds.setKeyFields(key);
        ds.setIndexFieldNames(sort);
        ds.setDefaultValues(true);
        ds.setCachedUpdates(true);
        ds.setSql(sql);
        ds.open();
    }

    // Reads one column in listed order by row index through valueAt, without moving the current
    // record.
    static QList<qint64> column(Dataset &ds, const QString &field)
    {
        QList<qint64> values;
        for (int row = 0; row < ds.recordCount(); ++row)
            values << ds.valueAt(row, ds.fieldIndex(field)).toLongLong();
        return values;
    }

    // The same as column, but gives each value as text.
    static QStringList texts(Dataset &ds, const QString &field)
    {
        QStringList values;
        for (int row = 0; row < ds.recordCount(); ++row)
            values << ds.valueAt(row, ds.fieldIndex(field)).toString();
        return values;
    }
};

using DatasetTest = Fixture;

} // namespace

TEST_F(DatasetTest, FieldsAreFoundByNameWithoutRegardToCase)
{
    Dataset ds;
    openQuery(ds, "kultur", "SELECT * FROM kultur", "idKultur");
    // The declared spelling comes back whatever case was asked for.
    EXPECT_EQ(ds.fieldByName("mgo").name(), "MgO");
    EXPECT_EQ(ds.fieldByName("MGO").index(), ds.fieldByName("MgO").index());
    // findField returns a pointer to the same Field that fieldByName returns, and nullptr for an
    // unknown name, where fieldByName throws.
    EXPECT_EQ(ds.findField("IDKULTUR"), &ds.fieldByName("idKultur"));
    EXPECT_EQ(ds.findField("Nope"), nullptr);
    try {
        ds.fieldByName("Nope");
        ADD_FAILURE() << "found a field that is not there";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains("Nope"));
    }
}

TEST_F(DatasetTest, NamesAreFoundAgainAfterTheColumnsChange)
{
    // The same spellings asked before and after a reopen with other columns
    // (and after a close) find the fields of the layout open now.
    Dataset ds;
    openQuery(ds, "kultur", "SELECT idKultur, KultCode, MgO FROM kultur", "idKultur");
    EXPECT_EQ(ds.fieldIndex("mgo"), 2);
    // Blanks around the name are ignored.
    EXPECT_EQ(ds.fieldIndex(" KultCode "), 1);
    EXPECT_EQ(ds.fieldIndex("KultName"), -1);
    ds.close();
    // A closed dataset finds no field at all.
    EXPECT_EQ(ds.fieldIndex("mgo"), -1);
    ds.setSql("SELECT MgO, KultName, idKultur FROM kultur");
    ds.open();
    // After reopening with other columns, the same spellings give the new positions.
    EXPECT_EQ(ds.fieldIndex("mgo"), 0);
    EXPECT_EQ(ds.fieldIndex(" KultCode "), -1);
    EXPECT_EQ(ds.fieldIndex("KultName"), 1);
}

TEST_F(DatasetTest, LocalSortOrderDecidesTheListedOrderAndTiesGoByKey)
{
    Dataset ds;
    openQuery(ds, "kultur", "SELECT * FROM kultur ORDER BY KultName DESC", "idKultur");
    // KultName DESC orders Winterweizen B (2), Winterweizen A (3), Winterraps (4), Silomais (1).
    EXPECT_EQ(column(ds, "idKultur"), (QList<qint64>{2, 3, 4, 1})) << "without a sort order: the SQL's order";

    // Sort fields are separated by ';'. For example, "MgO;KultCode DESC" puts MgO 20 first, and
    // there 115 ties between keys 2 and 3 go by key; MgO 35 follows, with 411 (1) before 311 (4).
    // That gives 2,3,1,4.
    const struct {
        const char *order;
        QList<qint64> keys;
    } cases[] = {
        {"KultCode", {2, 3, 4, 1}},
        {"KultCode DESC", {1, 4, 2, 3}},
        {"KultCode ASC;KultName", {3, 2, 4, 1}},
        {"MgO;KultCode DESC", {2, 3, 1, 4}},
        {"", {2, 3, 4, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        ds.setIndexFieldNames(c.order);
        EXPECT_EQ(column(ds, "idKultur"), c.keys);
    }
    // The same rows read in another SQL order list the same way.
    Dataset other;
    // Rows read in descending key order still list 2 before 3 for the tie on 115, so ties follow
    // the key and not the SQL order.
    openQuery(other, "kultur", "SELECT * FROM kultur ORDER BY idKultur DESC", "idKultur", "KultCode");
    EXPECT_EQ(column(other, "idKultur"), (QList<qint64>{2, 3, 4, 1}));

    // An unknown field is refused. The order stays the empty one set by the last case.
    EXPECT_THROW(ds.setIndexFieldNames("Nope"), DatabaseError);
    EXPECT_EQ(ds.indexFieldNames(), "");
}

TEST_F(DatasetTest, TextsSortTheGermanWay)
{
    db.execute("DELETE FROM kultur; INSERT INTO kultur (KultName) VALUES ('Zuckerrüben'), ('ackergras'), "
               "('Ölrettich'), ('Ackerbohnen')");
    Dataset ds;
    openQuery(ds, "kultur", "SELECT * FROM kultur", "idKultur", "KultName");
    // Case is ignored and Ö sorts as O. A plain code-point order would put "ackergras" and
    // "Ölrettich" after "Zuckerrüben".
    EXPECT_EQ(texts(ds, "KultName"), (QStringList{"Ackerbohnen", "ackergras", "Ölrettich", "Zuckerrüben"}));
}

TEST_F(DatasetTest, BookmarksStayOnTheirRowAcrossSortEditApplyAndDelete)
{
    Dataset ds;
    openQuery(ds, "kultur", "SELECT * FROM kultur", "idKultur");
    ASSERT_TRUE(ds.locate("KultCode", "311"));
    const Bookmark raps = ds.bookmark();
    ASSERT_TRUE(ds.locate("idKultur", 1));
    const Bookmark mais = ds.bookmark();

    ds.setIndexFieldNames("KultName DESC");
    ds.first();
    // After the new sort order moved the rows, the bookmark still finds the same record.
    ds.gotoBookmark(raps);
    EXPECT_EQ(ds.fieldByName("KultName").asString(), "Winterraps");

    ASSERT_TRUE(ds.edit());
    ds.fieldByName("KultName").setAsString("AAA Raps"); // moves to the end of the list
    ds.post();
    // ApplyInTransaction writes the cached change to the file.
    ApplyInTransaction(ds);
    ds.gotoBookmark(mais);
    EXPECT_EQ(ds.fieldByName("KultCode").asString(), "411");
    ds.gotoBookmark(raps);
    // In KultName DESC order the list is Winterweizen B, Winterweizen A, Silomais, AAA Raps, so
    // the renamed row's record number is 4.
    EXPECT_EQ(ds.recNo(), 4);

    ds.deleteRecord();
    // A deleted row's bookmark is invalid and going to it throws, while other bookmarks stay
    // valid.
    EXPECT_FALSE(ds.bookmarkValid(raps));
    EXPECT_THROW(ds.gotoBookmark(raps), DatabaseError);
    EXPECT_TRUE(ds.bookmarkValid(mais));
}

TEST_F(DatasetTest, DetailListsTheMastersRowsAndNewDetailRowsBelongToIt)
{
    Dataset fields;
    // Sorted by SchlagNr, the first row is idSchlag 2, which holds SchlagNr 1.
    openQuery(fields, "schlag", "SELECT * FROM schlag", "idSchlag", "SchlagNr");
    Dataset soil;
    // The detail links its own idSchlag to the master's idSchlag and is set before the detail is
    // opened.
    soil.setMaster(&fields, "idSchlag", "idSchlag");
    openQuery(soil, "bodenunt", "SELECT * FROM bodenunt ORDER BY BodenDatum DESC", "idBodenunt", "BodenDatum");

    EXPECT_EQ(fields.fieldByName("idSchlag").asInteger(), 2); // SchlagNr 1
    EXPECT_EQ(soil.recordCount(), 1);
    ASSERT_TRUE(fields.locate("idSchlag", 1));
    // The local sort on BodenDatum wins over the SQL's DESC, so the older date comes first.
    EXPECT_EQ(texts(soil, "BodenDatum"), (QStringList{"2025-03-01", "2026-03-01"}));
    ASSERT_TRUE(fields.locate("idSchlag", 3));
    EXPECT_TRUE(soil.isEmpty());

    // Append in the detail: the link field is filled before anything else.
    soil.append();
    EXPECT_EQ(soil.fieldByName("idSchlag").value(), QVariant(qint64(3)));
    EXPECT_TRUE(soil.fieldByName("idBodenunt").isNull());
    // The text "6,3" is read with a decimal comma and stored as 6.3.
    soil.fieldByName("BodenPh").setAsString("6,3");
    soil.post();
    ApplyInTransaction(soil);
    // The new key is read back into the row.
    EXPECT_EQ(soil.fieldByName("idBodenunt").asInteger(), 4);
    EXPECT_EQ(scalar(path, "SELECT idSchlag || ' ' || BodenPh FROM bodenunt WHERE idBodenunt = 4"), "3 6.3");

    // Moving the master by bookmark reaches the same rows as locating it.
    ASSERT_TRUE(fields.locate("idSchlag", 1));
    const Bookmark first = fields.bookmark();
    fields.last();
    fields.gotoBookmark(first);
    // Moving the master by bookmark must move the detail too: two rows for idSchlag 1.
    EXPECT_EQ(soil.recordCount(), 2);
}

TEST_F(DatasetTest, AppendFillsColumnDefaultsOnlyWhenSwitchedOn)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        Dataset ds;
        // (1=0) gives an empty result that still has all columns.
        openQuery(ds, "schlag", "SELECT * FROM schlag WHERE (1=0)", "idSchlag");
        // Overrides the setting openQuery switched on, before the append.
        ds.setDefaultValues(on);
        ds.append();
        const Field &kqm = ds.fieldByName("Kqm");
        // The default '0' is stored as text in the schema but arrives as the integer 0.
        EXPECT_EQ(kqm.value(), on ? QVariant(qint64(0)) : QVariant());
        EXPECT_TRUE(ds.fieldByName("HauptfrNr").isNull());
    }
}

// A new row's columns that nobody assigned are left out of the INSERT, so the
// table's DEFAULT applies rather than a NULL, and the dataset shows what the
// database holds for them once the row is stored.
TEST_F(DatasetTest, UnassignedColumnsOfANewRowTakeTheTablesDefaultAndAreReadBack)
{
    struct Case {
        const char *what;
        std::function<void(Dataset &)> assign;
        const char *menge; // as the file holds it (SQL quote())
    };
    // Clearing counts as an assignment, so NULL is stored instead of the default. A cancelled edit
    // takes the row back to its unassigned state, so the default applies again.
    const Case cases[] = {
        {"untouched", [](Dataset &) {}, "2.5"},
        {"set", [](Dataset &ds) { ds.fieldByName("Menge").setAsFloat(7); }, "7.0"},
        {"cleared", [](Dataset &ds) { ds.fieldByName("Menge").clear(); }, "NULL"},
        {"set in an edit that was cancelled",
         [](Dataset &ds) {
             // Posting first lets the edit start from a stored insert; cancel then goes back to
             // that state.
             ds.post();
             ASSERT_TRUE(ds.edit());
             ds.fieldByName("Menge").setAsFloat(9);
             ds.cancel();
         },
         "2.5"},
    };
    for (const bool inTransaction : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inTransaction ? " in a transaction" : ""));
            Dataset ds;
            openQuery(ds, "vorgabe", "SELECT * FROM vorgabe WHERE (1=0)", "idVorgabe");
            // With defaults off, Menge starts as NULL in the dataset, so only the INSERT leaving
            // the column out can give 2.5.
            ds.setDefaultValues(false);
            ds.append();
            ds.fieldByName("Name").setAsString(c.what);
            c.assign(ds);
            ds.post();
            if (inTransaction) {
                db.startTransaction();
                ds.applyUpdates();
                // Inside the caller's transaction the defaults are not yet read back into the row.
                EXPECT_TRUE(ds.fieldByName("Herkunft").isNull()) << "shown before the commit";
                db.commit();
            } else {
                ds.applyUpdates();
            }
            // The key read back on apply finds the stored row.
            const std::string key = std::to_string(ds.fieldByName("idVorgabe").asInteger());
            const std::string stored = "SELECT quote(Menge) || '|' || quote(Herkunft) || '|' || quote(Notiz) "
                                       "FROM vorgabe WHERE idVorgabe = " + key;
            EXPECT_EQ(scalar(path, stored.c_str()),
                      std::string(c.menge) + "|'Feldrand'|NULL");
            // What the dataset shows is what the file holds.
            const Field &menge = ds.fieldByName("Menge");
            // One decimal matches quote's form: 2.5 gives "2.5", 7 gives "7.0".
            EXPECT_EQ(menge.isNull() ? std::string("NULL") : QString::number(menge.asFloat(), 'f', 1).toStdString(),
                      c.menge);
            EXPECT_EQ(ds.fieldByName("Herkunft").asString(), QStringLiteral("Feldrand"));
            EXPECT_TRUE(ds.fieldByName("Notiz").isNull());
        }
    }
}

// Filling a long list: many new records at once, as if each were appended,
// given its values and posted, with one reset for the views instead of a
// signal per record.
TEST_F(DatasetTest, AppendRecordsAddsManyNewRecordsAtOnce)
{
    Dataset ds;
    openQuery(ds, "kultur", "SELECT * FROM kultur", "idKultur", "KultCode");
    int resets = 0;
    int inserted = 0;
    QObject::connect(&ds, &Dataset::reset, [&resets] { ++resets; });
    QObject::connect(&ds, &Dataset::rowInserted, [&inserted] { ++inserted; });
    // Each row of values given to appendRecords is matched to these field indexes by position.
    const std::vector<int> fields{ds.fieldIndex("KultCode"), ds.fieldIndex("KultName")};

    // A value that does not fit its field adds nothing.
    EXPECT_THROW(ds.appendRecords({ds.fieldIndex("MgO")}, {{QStringLiteral("20")}, {QStringLiteral("viel")}}),
                 DatabaseError);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_FALSE(ds.updatesPending());

    ds.appendRecords(fields, {{QStringLiteral("500"), QStringLiteral("Zwiebeln")},
                              {QStringLiteral("100"), QStringLiteral("Kartoffeln")}});
    // The whole batch sends one reset and no rowInserted signal.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(ds.pendingCount(), 2);
    // The new rows are listed in the sort order right away, before any apply.
    EXPECT_EQ(texts(ds, "KultCode"), (QStringList{"100", "115", "115", "311", "411", "500"}));

    ApplyInTransaction(ds);
    // The rows get keys in the order they were given: 500 gets 5, then 100 gets 6. Listed by
    // KultCode, that is 6,2,3,4,1,5.
    EXPECT_EQ(column(ds, "idKultur"), (QList<qint64>{6, 2, 3, 4, 1, 5}));
    // group_concat follows key order. MgO was never given, so it is NULL and shown as '-'.
    EXPECT_EQ(scalar(path, "SELECT group_concat(KultName || '|' || ifnull(MgO, '-')) FROM kultur WHERE idKultur > 4"),
              "Zwiebeln|-,Kartoffeln|-");
}

TEST_F(DatasetTest, NewKeysComeFromTheDatabaseAndAreNeverReused)
{
    Dataset ds;
    openQuery(ds, "schlag", "SELECT * FROM schlag", "idSchlag", "idSchlag");
    ds.last();
    // With the list sorted by idSchlag, the last row is key 3.
    ds.deleteRecord(); // key 3, applied by nobody yet
    ApplyInTransaction(ds);
    ds.append();
    ds.fieldByName("SchlagNr").setAsInteger(9);
    ds.post();
    ApplyInTransaction(ds);
    // Key 3 was deleted, yet the new row gets 4, because AUTOINCREMENT never reuses a key.
    EXPECT_EQ(ds.fieldByName("idSchlag").asInteger(), 4);
    // Kqm was never assigned, yet it holds the table's default 0.
    EXPECT_EQ(ds.fieldByName("Kqm").asInteger(), 0);
}

// A save that cannot be written leaves the database as it was and every
// change pending, whether the caller holds a transaction or not.
TEST_F(DatasetTest, FailedApplyRollsBackRaisesAndKeepsThePendingChanges)
{
    for (const bool inTransaction : {true, false}) {
        SCOPED_TRACE(inTransaction);
        // A connection of its own for each pass, so inTransaction speaks only for this pass.
        Database conn;
        conn.open(path);
        Dataset ds;
        ds.setDatabase(&conn);
        ds.setUpdatingTable("bodenunt");
        ds.setKeyFields("idBodenunt");
        ds.setSql("SELECT * FROM bodenunt");
        ds.open();
        // Three changes in order: an edit, a valid insert and an insert that breaks the CHECK (15
        // > 14).
        ASSERT_TRUE(ds.locate("idBodenunt", 1));
        ASSERT_TRUE(ds.edit());
        ds.fieldByName("BodenPh").setAsFloat(6.5);
        ds.post();
        ds.append();
        ds.fieldByName("BodenPh").setAsFloat(7.0);
        ds.post();
        const Bookmark valid = ds.bookmark();
        ds.append();
        ds.fieldByName("BodenPh").setAsFloat(15.0); // violates the CHECK
        ds.post();
        const Bookmark invalid = ds.bookmark();
        // Taken before the apply, so any partial write would show.
        const std::string before = scalar(path, "SELECT group_concat(BodenPh) FROM bodenunt");

        try {
            if (inTransaction)
                ApplyInTransaction(ds);
            else
                ds.applyUpdates();
            ADD_FAILURE() << "the apply did not fail";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains("CHECK")) << e.message().toStdString();
        }
        // Whether the caller or the apply itself opened the transaction, none is left open.
        EXPECT_FALSE(conn.inTransaction());
        // The edit and the valid insert, which ran before the failing insert, are undone too.
        EXPECT_EQ(scalar(path, "SELECT group_concat(BodenPh) FROM bodenunt"), before);
        EXPECT_EQ(ds.pendingCount(), 3);
        ds.gotoBookmark(valid);
        // The key the valid insert got inside the rolled-back transaction must be dropped, since
        // the database may hand it out again.
        EXPECT_TRUE(ds.fieldByName("idBodenunt").isNull()) << "a key of the rolled-back insert stayed";

        ds.gotoBookmark(invalid);
        ASSERT_TRUE(ds.edit());
        // 7.5 lies within the CHECK limit of 14.
        ds.fieldByName("BodenPh").setAsFloat(7.5);
        ds.post();
        if (inTransaction)
            ApplyInTransaction(ds);
        else
            ds.applyUpdates();
        EXPECT_EQ(ds.pendingCount(), 0);
        // All three changes reach the file after the second apply.
        EXPECT_EQ(scalar(path, "SELECT count(*) FROM bodenunt WHERE BodenPh IN (6.5, 7, 7.5)"), "3");
        ds.gotoBookmark(valid);
        EXPECT_FALSE(ds.fieldByName("idBodenunt").isNull());
        // Puts the table back to its starting rows and value 6.1 for the next pass.
        conn.execute("DELETE FROM bodenunt WHERE idBodenunt > 3; UPDATE bodenunt SET BodenPh = 6.1 WHERE idBodenunt = 1");
    }
}

TEST_F(DatasetTest, ApplyFailsCleanlyWhenTheDatabaseIsLockedReadOnlyOrFull)
{
    Database holder;
    holder.open(path);
    const struct {
        const char *what;
        std::function<void()> block;
        std::function<void()> unblock;
    } conditions[] = {
        {"locked", [&] { holder.startTransaction(); }, [&] { holder.rollback(); }},
        {"read-only", [&] { db.execute("PRAGMA query_only = ON"); }, [&] { db.execute("PRAGMA query_only = OFF"); }},
        {"disk full",
         [&] {
             // VACUUM removes free pages first, so the page limit leaves no room at all.
             db.execute("VACUUM");
             db.execute("PRAGMA max_page_count = " + QString::fromStdString(scalar(path, "PRAGMA page_count")));
         },
         [&] { db.execute("PRAGMA max_page_count = 1000000"); }},
    };
    db.setBusyTimeout(20);
    for (const auto &c : conditions) {
        SCOPED_TRACE(c.what);
        Dataset ds;
        openQuery(ds, "kultur", "SELECT * FROM kultur", "idKultur");
        // One edit and twenty inserts of 4000 characters each: 80000 characters need new pages, so
        // the full case cannot fit them.
        ASSERT_TRUE(ds.edit());
        ds.fieldByName("KultName").setAsString("geändert");
        ds.post();
        for (int i = 0; i < 20; ++i) {
            ds.append();
            ds.fieldByName("KultName").setAsString(QString(4000, QChar(u'x')));
            ds.post();
        }
        // Row count, name lengths and the largest name together show whether any part of the apply
        // was written.
        const std::string before = scalar(path, "SELECT count(*) || '/' || group_concat(length(KultName)) || max(KultName) FROM kultur");
        c.block();
        EXPECT_THROW(ApplyInTransaction(ds), DatabaseError);
        EXPECT_FALSE(db.inTransaction());
        // 1 edit + 20 inserts = 21 changes still pending.
        EXPECT_EQ(ds.pendingCount(), 21);
        c.unblock();
        EXPECT_EQ(scalar(path, "SELECT count(*) || '/' || group_concat(length(KultName)) || max(KultName) FROM kultur"), before);
        ApplyInTransaction(ds);
        EXPECT_EQ(ds.pendingCount(), 0);
        // 4 rows + 20 inserts = 24.
        EXPECT_EQ(scalar(path, "SELECT count(*) FROM kultur"), "24");
        // Removes the inserts before the next condition; the edit of the first row stays.
        db.execute("DELETE FROM kultur WHERE idKultur > 4");
    }
}

TEST_F(DatasetTest, ChangesApplyInTheOrderTheyWereMade)
{
    Dataset ds;
    openQuery(ds, "code", "SELECT * FROM code", "idCode");
    // Renaming X to Y first is what frees X for the new row.
    ASSERT_TRUE(ds.edit());
    ds.fieldByName("Code").setAsString("Y");
    ds.post();
    ds.append();
    ds.fieldByName("Code").setAsString("X");
    ds.post();
    // Were the insert run first, X would still be taken and the UNIQUE rule would fail.
    ApplyInTransaction(ds);
    EXPECT_EQ(scalar(path, "SELECT group_concat(idCode || Code) FROM code"), "1Y,2X");
}

TEST_F(DatasetTest, UpdateOfARowThatIsGoneFailsInsteadOfLosingTheChange)
{
    Dataset ds;
    openQuery(ds, "code", "SELECT * FROM code", "idCode");
    // The row is deleted behind the dataset's back, so the update matches no row.
    db.execute("DELETE FROM code");
    ASSERT_TRUE(ds.edit());
    ds.fieldByName("Code").setAsString("Z");
    ds.post();
    // An update that changes no row counts as a failure, and the change stays pending.
    EXPECT_THROW(ApplyInTransaction(ds), DatabaseError);
    EXPECT_EQ(ds.pendingCount(), 1);
}

TEST_F(DatasetTest, EditOnAnEmptyDatasetInventsNoRecord)
{
    Dataset ds;
    openQuery(ds, "schlag", "SELECT * FROM schlag WHERE (1=0)", "idSchlag");
    // edit returns false on an empty dataset and the state stays Browse.
    EXPECT_FALSE(ds.edit());
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 0);
    // With no current record there is no value to set.
    EXPECT_THROW(ds.fieldByName("SchlagNr").setAsInteger(1), DatabaseError);
    // Nothing is pending, so the file keeps its 3 rows.
    ds.applyUpdates();
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM schlag"), "3");
}

TEST_F(DatasetTest, StatesFollowEditingAndCancelRestores)
{
    Dataset ds;
    openQuery(ds, "schlag", "SELECT * FROM schlag", "idSchlag", "SchlagNr");
    // Sorted by SchlagNr (2, 3, 1), record 2 is idSchlag 3 with SchlagHa 1.0.
    ds.setRecNo(2);
    const Bookmark second = ds.bookmark();
    ASSERT_TRUE(ds.edit());
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    ds.fieldByName("SchlagHa").setAsFloat(9.0);
    EXPECT_TRUE(ds.isModified());
    ds.cancel();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    // 1.0 reads as 10000 in the fixed-four form.
    EXPECT_EQ(ds.fieldByName("SchlagHa").asFixed4(), 10000);

    ds.append();
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.recordCount(), 4);
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.bookmark(), second) << "cancelling an insert goes back to where it started";

    // Moving on posts a changed record and drops an unchanged insert.
    ASSERT_TRUE(ds.edit());
    ds.fieldByName("SchlagHa").setAsFloat(9.0);
    // Moving on posts the changed record, which leaves one change pending.
    ds.next();
    EXPECT_EQ(ds.pendingCount(), 1);
    ds.append();
    // The unchanged insert is dropped on the move, so the count and the pending changes stay as
    // they were.
    ds.first();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.pendingCount(), 1);
    // cancelUpdates drops the posted change, and SchlagHa is 1.0 again.
    ds.cancelUpdates();
    ds.gotoBookmark(second);
    EXPECT_EQ(ds.fieldByName("SchlagHa").asFixed4(), 10000);
    EXPECT_FALSE(ds.updatesPending());
}

TEST_F(DatasetTest, StoredRowsTakeLaterEditsAndDeletesToTheDatabase)
{
    Dataset ds;
    openQuery(ds, "schlag", "SELECT * FROM schlag", "idSchlag");
    ASSERT_TRUE(ds.locate("idSchlag", 1));
    ASSERT_TRUE(ds.edit());
    ds.fieldByName("SchlagNr").setAsInteger(11);
    ds.post();
    ds.append();
    ds.fieldByName("SchlagNr").setAsInteger(12);
    ds.post();
    ApplyInTransaction(ds);
    // After the apply the current row is the new one, with key 4.
    const Bookmark added = ds.bookmark();

    // Edited once more after the save: written again.
    ASSERT_TRUE(ds.locate("idSchlag", 1));
    ASSERT_TRUE(ds.edit());
    ds.fieldByName("SchlagNr").setAsInteger(21);
    ds.post();
    ds.gotoBookmark(added);
    ASSERT_TRUE(ds.edit());
    ds.fieldByName("SchlagNr").setAsInteger(22);
    ds.post();
    ApplyInTransaction(ds);
    // Ordered by key, 1 then 4: the stored insert was updated, not inserted a second time.
    EXPECT_EQ(scalar(path, "SELECT group_concat(SchlagNr) FROM schlag WHERE idSchlag IN (1, 4)"), "21,22");

    // The row added before is a stored row now: deleting it reaches the file.
    ds.gotoBookmark(added);
    ds.deleteRecord();
    ApplyInTransaction(ds);
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM schlag WHERE idSchlag = 4"), "0");
}

TEST_F(DatasetTest, DeleteOfAnUnsavedRowLeavesNothingToApply)
{
    Dataset ds;
    openQuery(ds, "schlag", "SELECT * FROM schlag", "idSchlag");
    ds.append();
    ds.fieldByName("SchlagNr").setAsInteger(7);
    ds.post();
    // Deleting an insert that was never applied cancels it out, so nothing is left to write.
    ds.deleteRecord();
    EXPECT_FALSE(ds.updatesPending());
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(DatasetTest, RefreshReadsAgainOnTheSameRecordButNeverDropsChanges)
{
    Dataset ds;
    openQuery(ds, "schlag", "SELECT * FROM schlag", "idSchlag", "SchlagNr");
    ASSERT_TRUE(ds.locate("idSchlag", 3));
    Field &number = ds.fieldByName("SchlagNr"); // still valid after the refresh
    // Row 3 gets SchlagNr 0, and a new row with SchlagNr 5 is added.
    db.execute("UPDATE schlag SET SchlagNr = 0 WHERE idSchlag = 3; INSERT INTO schlag (SchlagNr) VALUES (5)");
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 4);
    // The refresh stays on key 3.
    EXPECT_EQ(ds.fieldByName("idSchlag").asInteger(), 3);
    // The Field reference taken before the refresh shows the new value.
    EXPECT_EQ(number.asInteger(), 0);
    // SchlagNr 0 now sorts first (0, 1, 3, 5), so the record number is 1.
    EXPECT_EQ(ds.recNo(), 1);
    ASSERT_TRUE(ds.edit());
    number.setAsInteger(8);
    ds.post();
    // With a change pending, refresh throws instead of reading over it.
    EXPECT_THROW(ds.refresh(), DatabaseError);
    EXPECT_EQ(ds.pendingCount(), 1);
}

TEST_F(DatasetTest, RefreshRowsReadsOnlyTheRowsOfTheKeysGivenAndStaysOnItsRecord)
{
    Dataset ds;
    openQuery(ds, "schlag", "SELECT * FROM schlag WHERE SchlagNr > ?", "idSchlag", "SchlagNr");
    // The parameter is set while the dataset is closed and takes effect on the next open.
    ds.close();
    ds.setParams({0});
    ds.open();
    // With the bound value 0, all three rows match.
    const int before = ds.recordCount();
    ASSERT_GE(before, 3);
    ASSERT_TRUE(ds.locate("idSchlag", 2));
    QList<qint64> changed; // the keys of the rows a view hears of as changed
    // Collects the key of every row the dataset reports as changed.
    QObject::connect(&ds, &Dataset::rowChanged,
                     [&](int row) { changed.append(ds.valueAt(row, ds.fieldIndex("idSchlag")).toLongLong()); });
    db.execute("UPDATE schlag SET HauptfrNr = 'neu' WHERE idSchlag IN (1, 2); "
               "DELETE FROM schlag WHERE idSchlag = 3; INSERT INTO schlag (SchlagNr) VALUES (9)");
    // Row 1 is read again and row 3, now gone, is removed. Row 2 and the new row are not asked
    // for.
    ds.refreshRows({1, 3});

    EXPECT_EQ(ds.recordCount(), before - 1);
    EXPECT_FALSE(ds.locate("idSchlag", 3));
    EXPECT_EQ(ds.fieldByName("idSchlag").asInteger(), 2);
    // Only the rows asked for are read: the other row keeps its old name, the
    // new row is not listed.
    EXPECT_NE(ds.fieldByName("HauptfrNr").asString(), "neu");
    ASSERT_TRUE(ds.locate("idSchlag", 1));
    EXPECT_EQ(ds.fieldByName("HauptfrNr").asString(), "neu");
    // Only row 1 is reported as changed; removing row 3 is not.
    EXPECT_EQ(changed, QList<qint64>{1});

    ASSERT_TRUE(ds.edit());
    ds.fieldByName("HauptfrNr").setAsString("x");
    ds.post();
    // A pending change refuses the partial refresh too.
    EXPECT_THROW(ds.refreshRows({1}), DatabaseError);
}

TEST_F(DatasetTest, ValuesAreBoundAsParametersNeverSplicedIntoSql)
{
    Dataset ds;
    openQuery(ds, "kultur", "SELECT * FROM kultur WHERE KultCode = ?", "idKultur");
    // A value full of quote marks, a statement separator and a comment marker.
    const QString nasty = QStringLiteral("x'); DROP TABLE kultur; --\"");
    ds.close();
    ds.setParams({nasty});
    ds.open();
    // Bound as a value, the text is compared as it is and matches no code.
    EXPECT_TRUE(ds.isEmpty());
    ds.append();
    ds.fieldByName("KultCode").setAsString(nasty);
    ds.fieldByName("KultName").setAsString("Müller's \"Spezial\"");
    ds.post();
    ApplyInTransaction(ds);
    // The same bound value finds the new row after the refresh.
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName("KultName").asString(), "Müller's \"Spezial\"");
    // 4 rows + 1 = 5, and the table is still there.
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM kultur"), "5");
}

TEST(FieldValues, ReadAndWriteByTheFieldType)
{
    dbtest::TempDatabases temp;
    Database db;
    db.open(temp.withSql("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, i INTEGER, r REAL, d DATE, s TEXT);"
                         "INSERT INTO t (i, r, d, s) VALUES (12, 1234.5, '1899-12-30', 'Müller');"));
    Dataset ds;
    ds.setDatabase(&db);
    ds.setUpdatingTable("t");
    // Without GROUP BY the aggregates give one row. TOTAL always returns a float and count an
    // integer; neither belongs to the updating table.
    ds.setSql("SELECT t.*, TOTAL(r) AS sumR, count(*) AS n FROM t");
    ds.open();
    Field &i = ds.fieldByName("i");
    Field &r = ds.fieldByName("r");
    Field &d = ds.fieldByName("d");
    Field &s = ds.fieldByName("s");
    EXPECT_EQ(i.type(), FieldType::Integer);
    EXPECT_EQ(r.type(), FieldType::Float);
    EXPECT_EQ(d.type(), FieldType::Date);
    EXPECT_EQ(s.type(), FieldType::Text);
    EXPECT_EQ(ds.fieldByName("sumR").type(), FieldType::Float);
    EXPECT_EQ(ds.fieldByName("n").type(), FieldType::Integer);
    EXPECT_FALSE(ds.fieldByName("sumR").isWritable());
    EXPECT_TRUE(s.isWritable());

    // Shown with a decimal comma; times 10000, 1234.5 gives 12345000.
    EXPECT_EQ(r.asString(), "1234,5");
    EXPECT_EQ(r.asFixed4(), 12345000);
    // A DATE column is shown as dd.MM.yyyy.
    EXPECT_EQ(d.asString(), "30.12.1899");
    EXPECT_EQ(d.asDate(), QDate(1899, 12, 30));
    EXPECT_EQ(s.asString(), "Müller");
    EXPECT_EQ(i.asFloat(), 12.0);

    ASSERT_TRUE(ds.edit());
    // Each value set into a field and what the field must then hold. 2.5 becomes 2 and 3.5 becomes
    // 4: halves round to the even number. An empty text clears a float field, and blanks around an
    // integer are ignored.
    const struct {
        Field &field;
        QVariant in;
        QVariant stored;
    } writes[] = {
        {r, "12,5", 12.5},
        {r, "0.125", 0.125},
        {r, "", QVariant()},
        {i, "  42 ", qint64(42)},
        {i, 2.5, qint64(2)},
        {i, 3.5, qint64(4)},
        {d, "01.01.1000", "1000-01-01"},
        {d, QDate(2026, 5, 10), "2026-05-10"},
        {d, "2026-05-10 14:30:00", "2026-05-10 14:30:00"},
        {s, 12.5, "12,5"},
        {s, "j", "j"},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.field.name().toStdString() + " <- " + w.in.toString().toStdString());
        w.field.setValue(w.in);
        EXPECT_TRUE(FieldValues::same(w.field.value(), w.stored)) << w.field.value().toString().toStdString();
    }
    // A value the type cannot take changes nothing and names the field.
    r.setAsFloat(1.5);
    // Two separators, mixed separators and "nan" must all be refused.
    for (const char *bad : {"abc", "1,2,3", "1.2,3", "nan"}) {
        try {
            r.setAsString(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains("'r'")) << e.message().toStdString();
        }
    }
    // An integer field refuses a decimal text, though it rounds a decimal number.
    EXPECT_THROW(i.setAsString("12,5"), DatabaseError);
    // 31 February is refused.
    EXPECT_THROW(d.setAsString("31.02.2026"), DatabaseError);
    EXPECT_EQ(r.asFloat(), 1.5);

    r.setAsFixed4(123456);
    // 123456 / 10000 = 12.3456.
    EXPECT_EQ(r.asFloat(), 12.3456);
    EXPECT_EQ(r.asFixed4(), 123456);
    // -0.00004 * 10000 = -0.4, which rounds to 0.
    r.setAsFloat(-0.00004);
    EXPECT_EQ(r.asFixed4(), 0);
    r.clear();
    EXPECT_EQ(r.asFixed4(), 0);
    EXPECT_EQ(r.asString(), "");
    // An integer column that holds text (SQLite keeps what it is given).
    ds.cancel();
    // The INTEGER column cannot turn 'abc' into a number, so SQLite keeps the text.
    db.execute("UPDATE t SET i = 'abc'");
    ds.refresh();
    // A text that is no number reads as 0.
    EXPECT_EQ(ds.fieldByName("i").asInteger(), 0);
}

// Plain decimals are read by a quicker way than the rest; both must give the
// same number, to the last bit, and refuse the same texts.
TEST(FieldValues, ANumberReadsTheSameWithOrWithoutBlanksAround)
{
    // Both readable and unreadable texts. Only agreement between the plain and the blank-padded
    // form is checked.
    const char *const texts[] = {"0,1", "0.1", "2,675", "-0", "-0,0", "00012,5", "123456789012345",
                                 "12345678901234,5", "1234567890123456", "9,999999999999999", "0,000000000000001",
                                 "-99999999999999,9", "1,", ",5", "1e5", "+1", "1,2,3", "1.2,3", "1-2", "", "-"};
    for (const char *text : texts) {
        double plain = 0;
        double blanks = 0;
        const bool read = FieldValues::parseNumber(QString::fromLatin1(text), plain);
        EXPECT_EQ(FieldValues::parseNumber(QStringLiteral(" %1 ").arg(QLatin1String(text)), blanks), read) << text;
        if (read) {
            // memcmp compares the bits, so -0 and 0, which == treats as equal, must agree as well.
            EXPECT_EQ(std::memcmp(&plain, &blanks, sizeof plain), 0) << text << ": " << plain << " " << blanks;
        }
    }
}

TEST(FieldValues, DisplayFormatGroupsThousandsAndRoundsTheShownDecimals)
{
    // '.' groups thousands and ',' marks decimals in the output. 1.005 as a double lies slightly
    // below 1.005, yet it must show as 1,01. -0.001 shows no minus sign once rounded to zero,
    // 999.999 carries to 1.000,00, and #.## shows only the decimals needed.
    const struct {
        double value;
        const char *format;
        const char *text;
    } cases[] = {
        {1234.5, "###,##0.00", "1.234,50"},
        {0.0, "###,##0.00", "0,00"},
        {-1234567.891, "###,##0.00", "-1.234.567,89"},
        {1.005, "###,##0.00", "1,01"},
        {-0.001, "###,##0.00", "0,00"},
        {999.999, "###,##0.00", "1.000,00"},
        {12.3456, "0.0000", "12,3456"},
        {12.5, "#.##", "12,5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FieldValues::formatFloat(c.value, c.format), c.text) << c.value << " " << c.format;
}

// Values read from one record and written into another (a save captures the
// inputs through a record of the table first) arrive as the first held them:
// a date stored with its time, a text in a number column, a number in a date
// column. Values of other kinds are still converted for their field.
TEST_F(DatasetTest, ValuesTakenFromARecordAreWrittenIntoAnotherAsTheyWereHeld)
{
    // A date with its time, a text in an INTEGER column and 12.5 in an INTEGER column.
    db.execute("UPDATE schlag SET SaatDatum = '2026-10-12 00:00:00', SchlagNr = '0030a', Kqm = 12.5 "
               "WHERE idSchlag = 1");
    // A number stored in a DATE column.
    db.execute("UPDATE bodenunt SET BodenDatum = 46000.5 WHERE idSchlag = 2");
    Dataset fields;
    openQuery(fields, "schlag", "SELECT * FROM schlag", "idSchlag", "idSchlag");
    Dataset soil;
    openQuery(soil, "bodenunt", "SELECT * FROM bodenunt", "idBodenunt", "idBodenunt");
    ASSERT_TRUE(soil.locate("idSchlag", qint64(2)));
    const QVariant serialDate = soil.fieldByName("BodenDatum").value();

    // Captures the named values of the current record, key 1.
    const RecordValues held = RecordValues::fromCurrent(fields, {"SaatDatum", "SchlagNr", "Kqm"});
    ASSERT_TRUE(fields.locate("idSchlag", qint64(2)));
    fields.edit();
    held.applyTo(fields);
    fields.applyUpdates();
    // quote shows the stored kinds: two texts and a real, each exactly as row 1 held it.
    EXPECT_EQ(scalar(path, "SELECT quote(SaatDatum) || quote(SchlagNr) || quote(Kqm) FROM schlag WHERE idSchlag = 2"),
              "'2026-10-12 00:00:00''0030a'12.5");
    ASSERT_TRUE(fields.locate("idSchlag", qint64(3)));
    fields.edit();
    fields.fieldByName("SaatDatum").setStoredValue(serialDate);
    fields.applyUpdates();
    // The number is stored as a number, not turned into a date text.
    EXPECT_EQ(scalar(path, "SELECT quote(SaatDatum) FROM schlag WHERE idSchlag = 3"), "46000.5");

    // A value no record holds in that form is converted as always.
    fields.edit();
    fields.fieldByName("SaatDatum").setStoredValue(QDate(2026, 3, 15));
    fields.applyUpdates();
    // A QDate is converted to the column's ISO text form.
    EXPECT_EQ(scalar(path, "SELECT quote(SaatDatum) FROM schlag WHERE idSchlag = 3"), "'2026-03-15'");
}
