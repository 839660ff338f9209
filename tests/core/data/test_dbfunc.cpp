// The shared dataset routines: setting queries up, running SQL texts,
// saving and deleting, title-click sorting and the single-value lookups.

#include "core/data/DBFunc.h"
#include "core/services/DllFunc.h"

#include "db_fixture.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

using dbtest::scalar;

namespace {

// The fixture database holds two farms, two 2026 fields of farm 1 (SchlagNr 2 with 4.5 ha and
// SchlagNr 1 with 1234.5 ha), two crops, three Nmin samples of field 1 and four fertiliser
// applications whose dates do not follow their keys.
struct DBFuncTest : ::testing::Test {
    dbtest::TempDatabases temp;
    QString path;
    Database db;

    void SetUp() override
    {
        // The applications get keys 1 to 4 with dates March, February, April and January, so date
        // order is 4, 2, 1, 3 while key order is 1, 2, 3, 4.
        path = temp.withSchema(R"(
INSERT INTO betrieb (Nachname) VALUES ('Becker'), ('Jürgensen');
INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagHa) VALUES (1, '2026', 2, 4.5), (1, '2026', 1, 1234.5);
INSERT INTO kultur (KultCode, KultName, GVJahr, GBJahr, KTyp) VALUES
  ('411', 'Silomais', '2015', '2030', '  AL '), ('115', 'Winterweizen', '2015', '2030', 'AL');
INSERT INTO nmin (idSchlag, NminGes, NminBer) VALUES (1, 29.5, '1'), (1, 10, '0'), (1, 12.25, '1');
INSERT INTO duengung (idSchlag, DgDatum, N) VALUES (1, '2026-03-01', 40), (1, '2026-02-01', 30),
  (1, '2026-04-01', 20), (1, '2026-01-01', 10);
)");
        db.open(path);
    }

    // A dataset and its source under the names the forms give them; each test builds its own pair.
    struct Query {
        Dataset query{nullptr, QStringLiteral("uqTest")};
        DataSource source{nullptr, QStringLiteral("udsTest")};
    };
};

} // namespace

TEST_F(DBFuncTest, SetupQueryOpensEmptyAndBlankKeyOrSortKeepsTheEarlierOnes)
{
    Query q;
    // The connection only knows its path and is not open; the setup has to open it.
    Database closed;
    closed.setPath(path);
    SetupQuery(q.query, q.source, closed, {.table = "duenger", .keyFields = "idDuenger", .sortOrder = "DungName"});
    EXPECT_TRUE(closed.isOpen()) << "setting up connects the connection";
    EXPECT_TRUE(q.query.isActive());
    EXPECT_EQ(q.query.recordCount(), 0);
    // Fourteen is the duenger table's column count: an empty but active query already carries
    // every field.
    EXPECT_EQ(q.query.fieldCount(), 14);
    EXPECT_EQ(q.source.dataset(), &q.query);

    // A blank key list and an absent sort order leave the earlier key idDuenger and sort DungName
    // in place.
    SetupQuery(q.query, q.source, closed, {.table = "duenger", .keyFields = " "});
    EXPECT_EQ(q.query.keyFields(), "idDuenger");
    EXPECT_EQ(q.query.indexFieldNames(), "DungName");
    EXPECT_TRUE(q.query.fieldByName("idDuenger").isKey());
    EXPECT_TRUE(q.query.canModify());
}

TEST_F(DBFuncTest, RunSqlOpensWithFormatsAndCountsOrExecutesEveryStatement)
{
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "schlag", .keyFields = "idSchlag", .sortOrder = "SchlagNr"});
    // With true the SQL is opened and the record count comes back as text.
    EXPECT_EQ(RunSql(q.query, "SELECT * FROM schlag WHERE (1=0)", true), "0");
    EXPECT_EQ(RunSql(q.query, GetSql("SCHLAG", "1", "2026"), true), "2");
    EXPECT_EQ(q.query.recNo(), 1);
    // Display text gets thousands dots and two decimals (1234.5 becomes "1.234,50"), while
    // asString gives the plain "1234,5"; the integer SchlagNr gets no display format.
    EXPECT_EQ(q.query.fieldByName("SchlagHa").displayText(), "1.234,50");
    EXPECT_EQ(q.query.fieldByName("SchlagHa").asString(), "1234,5");
    EXPECT_EQ(q.query.fieldByName("SchlagNr").displayFormat(), "");
    EXPECT_EQ(q.query.fieldByName("Jahr").displayText(), "2026");

    // The crop reset deletes and resets the key counter: both statements run.
    Query crops;
    SetupQuery(crops.query, crops.source, db, {.table = "kultur", .keyFields = "idKultur", .sortOrder = "KultCode"});
    // With false the text is executed and "0" comes back; the two checks that follow show that
    // both the delete and the reset of the key counter took effect.
    EXPECT_EQ(RunSql(crops.query, GetSql("DELDAT", "kultur"), false), "0");
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM kultur"), "0");
    EXPECT_EQ(scalar(path, "SELECT seq FROM sqlite_sequence WHERE name = 'kultur'"), "0");
    RunSql(crops.query, GetSql("KULT"), true);
    crops.query.append();
    crops.query.fieldByName("KultCode").setAsString("115");
    ApplyInTransaction(crops.query);
    // Because the counter was reset, the first crop saved afterwards gets key 1.
    EXPECT_EQ(crops.query.fieldByName("idKultur").asInteger(), 1);

    EXPECT_THROW(RunSql(q.query, "SELECT * FROM nowhere", true), DatabaseError);
}

TEST_F(DBFuncTest, RunSqlLetsTheCursorShowAndRestoresItAlsoOnError)
{
    int set = 0;
    int restored = 0;
    // The hooks count how often the wait cursor is set and restored.
    SetRunSqlCursorHooks([&] { ++set; }, [&] { ++restored; });
    struct Posted : QObject {
        int events = 0;
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User) {
                ++events;
                return true;
            }
            return QObject::event(e);
        }
    } receiver;
    // The event is only posted here; nothing in the test runs an event loop, so a count of 1 means
    // RunSql delivered it.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "schlag", .keyFields = "idSchlag"});
    EXPECT_THROW(RunSql(q.query, "SELECT nonsense FROM", true), DatabaseError);
    // The hooks capture locals by reference that end with this test, so they are cleared before
    // the counts are checked.
    SetRunSqlCursorHooks({}, {});
    EXPECT_EQ(set, 1);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(receiver.events, 1) << "queued events run while the wait cursor is up";
}

TEST_F(DBFuncTest, DetailQueryFollowsTheMasterSourceAndFillsTheLinkOnAppend)
{
    Query farms;
    SetupQuery(farms.query, farms.source, db, {.table = "betrieb", .keyFields = "idBetrieb", .sortOrder = "idBetrieb"});
    RunSql(farms.query, GetSql("BETR"), true);
    Query fields;
    // The field query follows the farm source: only rows whose idBetrieb matches the current farm
    // are listed.
    SetupQuery(fields.query, fields.source, db, {.table = "schlag", .keyFields = "idSchlag", .sortOrder = "SchlagNr", .masterSource = &farms.source, .masterFields = "idBetrieb", .detailFields = "idBetrieb"});
    RunSql(fields.query, "SELECT * FROM schlag", true);
    EXPECT_EQ(fields.query.recordCount(), 2);
    // Farm 1's two fields sorted by SchlagNr put SchlagNr 1 first.
    EXPECT_EQ(fields.query.fieldByName("SchlagNr").asInteger(), 1);
    farms.query.next();
    EXPECT_TRUE(fields.query.isEmpty());
    // Farm 2 has no fields; the new record takes idBetrieb 2 from the master and Kqm starts at 0.
    AppendRecord(fields.query);
    EXPECT_EQ(fields.query.fieldByName("idBetrieb").asInteger(), 2);
    EXPECT_EQ(fields.query.fieldByName("Kqm").asInteger(), 0);
    fields.query.fieldByName("Jahr").setAsString("2026");
    ApplyInTransaction(fields.query);
    // The saved row is the third field, idSchlag 3, written as "2/2026/0".
    EXPECT_EQ(scalar(path, "SELECT idBetrieb || '/' || Jahr || '/' || Kqm FROM schlag WHERE idSchlag = 3"), "2/2026/0");
}

TEST_F(DBFuncTest, LocalSortOrderOfTheQueryWinsOverTheSqlOrder)
{
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "duengung", .keyFields = "idDuengung", .sortOrder = "idDuengung"});
    // The SQL orders by date (4, 2, 1, 3), but the query's sort on idDuengung lists the keys 1 to
    // 4.
    RunSql(q.query, GetSql("DGANW", "1"), true); // ORDER BY DgDatum
    QList<qint64> keys;
    for (int row = 0; row < q.query.recordCount(); ++row)
        keys << q.query.valueAt(row, 0).toLongLong();
    EXPECT_EQ(keys, (QList<qint64>{1, 2, 3, 4}));
}

TEST_F(DBFuncTest, TitleClicksSortAscendingThenAlternatelyPerGrid)
{
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "duengung", .keyFields = "idDuengung", .sortOrder = "idDuengung"});
    RunSql(q.query, GetSql("DGANW"), true);
    // tag keeps one grid's sort state between clicks: 1 after an ascending click, 2 after a
    // descending one.
    int tag = 0;
    const struct {
        const char *field;
        const char *order;
        int tag;
    } clicks[] = {{"N", "N ASC", 1}, {"N", "N DESC", 2}, {"DgDatum", "DgDatum ASC", 1}, {"N", "N DESC", 2}};
    for (const auto &c : clicks) {
        ToggleSortOrder(q.query, tag, c.field);
        EXPECT_EQ(q.query.indexFieldNames(), c.order);
        EXPECT_EQ(tag, c.tag);
    }
    // With N descending, the record read is the one with the largest N, 40.
    EXPECT_EQ(q.query.fieldByName("N").asInteger(), 40);
    // A column without a field changes neither the order nor the tag.
    ToggleSortOrder(q.query, tag, ""); // a column without a field
    EXPECT_EQ(q.query.indexFieldNames(), "N DESC");
    EXPECT_EQ(tag, 2);
}

TEST_F(DBFuncTest, DeleteRecordAppliesAtOnceAndMovesOn)
{
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "duengung", .keyFields = "idDuengung", .sortOrder = "idDuengung"});
    RunSql(q.query, GetSql("DGANW"), true);
    // Record 2 of the key-sorted rows is idDuengung 2.
    q.query.setRecNo(2);
    // Deleting 2 lands the dataset on 3, and the routine steps on once more to 4.
    DeleteRecord(q.query);
    // The delete moved to the following row and the routine then moved on.
    EXPECT_EQ(q.query.fieldByName("idDuengung").asInteger(), 4);
    EXPECT_EQ(scalar(path, "SELECT group_concat(idDuengung) FROM duengung"), "1,3,4");
    // Row 4 is last, so after deleting it the dataset stays on 3; nothing is left pending because
    // each delete was written at once.
    DeleteRecord(q.query); // the last row: stays on the one before
    EXPECT_EQ(q.query.fieldByName("idDuengung").asInteger(), 3);
    EXPECT_FALSE(q.query.updatesPending());

    // A navigator's delete is applied by the after-delete handler alone.
    q.query.first();
    // Row 1 goes straight to the database through the handler SetupQuery installed, leaving only
    // key 3 stored.
    q.query.deleteRecord();
    EXPECT_EQ(scalar(path, "SELECT group_concat(idDuengung) FROM duengung"), "3");
    EXPECT_FALSE(q.query.updatesPending());

    q.query.first();
    q.query.deleteRecord();
    EXPECT_TRUE(q.query.isEmpty());
    // Deleting from an empty dataset does nothing and throws nothing.
    EXPECT_NO_THROW(DeleteRecord(q.query));
}

TEST_F(DBFuncTest, ApplyInTransactionWithoutChangesCommitsAnEmptyTransaction)
{
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "schlag", .keyFields = "idSchlag"});
    // With nothing pending the call still starts and commits a transaction, so none stays open.
    EXPECT_NO_THROW(ApplyInTransaction(q.query));
    EXPECT_FALSE(db.inTransaction());
}

// Writes that belong together (a record and the totals it changes) share the
// caller's transaction: stored when it commits, pending again when it rolls
// back.
TEST_F(DBFuncTest, ApplyInTransactionJoinsTheTransactionTheCallerOpened)
{
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "schlag", .keyFields = "idSchlag"});
    // A second connection sees only committed rows, which is what "stored" means here.
    const auto stored = [&] {
        Database reader;
        reader.open(db.path());
        Dataset count;
        count.setDatabase(&reader);
        count.setSql("SELECT COUNT(*) AS n FROM schlag");
        count.open();
        return count.fieldByName("n").asInteger();
    };
    const qint64 before = stored();
    // The rollback pass runs first; cancelUpdates drops the record it left pending, so the commit
    // pass counts only its own append, before + 1.
    for (const bool commit : {false, true}) {
        db.startTransaction();
        AppendRecord(q.query);
        q.query.fieldByName("SchlagNr").setAsInteger(7);
        ApplyInTransaction(q.query);
        // The apply joins the caller's transaction instead of committing it.
        EXPECT_TRUE(db.inTransaction());
        if (commit) {
            db.commit();
            EXPECT_EQ(stored(), before + 1);
            EXPECT_FALSE(q.query.updatesPending());
        } else {
            db.rollback();
            EXPECT_EQ(stored(), before);
            EXPECT_TRUE(q.query.updatesPending());
            q.query.cancelUpdates();
        }
    }
}

// Inside an action's busy scope the queries let no queued event run (it
// could find the data half-saved); the scope lets them run when it ends.
TEST_F(DBFuncTest, QueriesInsideABusyScopeLetNoEventRunUntilItEnds)
{
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "schlag", .keyFields = "idSchlag"});
    int ran = 0;
    {
        // While busy is alive, RunSql does not deliver queued calls; they run once the scope ends.
        const BusyScope busy;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ++ran; }, Qt::QueuedConnection);
        RunSql(q.query, "SELECT * FROM schlag", true);
        RunSql(q.query, "SELECT * FROM schlag", true);
        EXPECT_EQ(ran, 0);
    }
    EXPECT_EQ(ran, 1);
    // Without a scope each query lets them run.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ++ran; }, Qt::QueuedConnection);
    // Outside a scope each RunSql lets queued calls run, bringing the count to 2.
    RunSql(q.query, "SELECT * FROM schlag", true);
    EXPECT_EQ(ran, 2);
}

TEST_F(DBFuncTest, AppendRecordPostsAChangedRecordAndDropsAnUnchangedOne)
{
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "schlag", .keyFields = "idSchlag", .sortOrder = "idSchlag"});
    // On an empty dataset there is nothing to post, so the new record is the only one.
    AppendRecord(q.query); // on an empty dataset: just the new record
    EXPECT_EQ(q.query.recordCount(), 1);
    // The untouched first record is dropped and replaced by the new one, so the count stays at 1.
    AppendRecord(q.query); // the first was never touched
    EXPECT_EQ(q.query.recordCount(), 1);
    q.query.fieldByName("SchlagNr").setAsInteger(5);
    // The record with SchlagNr 5 is posted and a new one appended: two records, one pending,
    // because the new blank one is not posted yet.
    AppendRecord(q.query);
    EXPECT_EQ(q.query.recordCount(), 2);
    EXPECT_EQ(q.query.pendingCount(), 1);
}

TEST_F(DBFuncTest, LookupValueFindsExactKeysOrTheOnlyRecord)
{
    const QString kult = GetSql("KULT");
    // The stored KTyp is "  AL " and comes back as "AL".
    EXPECT_EQ(LookupValue(db, nullptr, "kultur", kult, "KultCode", "411", "KTyp", "-"), "AL");
    // "41" is only a prefix of "411" and finds nothing; the default "-" comes back.
    EXPECT_EQ(LookupValue(db, nullptr, "kultur", kult, "KultCode", "41", "KultName", "-"), "-");
    EXPECT_EQ(LookupValue(db, nullptr, "kultur", kult, "KultCode", "silomais", "KultName", "-"), "-");
    // With no key field a value is returned only if exactly one record is found; two crops give
    // the default.
    EXPECT_EQ(LookupValue(db, nullptr, "kultur", kult, "", {}, "KultName", "-"), "-") << "two records";
    // Year 2026 and code 115 narrow the crops down to one, Winterweizen.
    EXPECT_EQ(LookupValue(db, nullptr, "kultur", GetSql("KULT", "2026", "115", "1"), "", {}, "KultName", "-"),
              "Winterweizen");
    EXPECT_THROW(LookupValue(db, nullptr, "kultur", kult, "KultCode", "411", "Nope", "-"), DatabaseError);

    Query q;
    SetupQuery(q.query, q.source, db, {.table = "kultur", .keyFields = "idKultur", .sortOrder = "KultCode"});
    RunSql(q.query, kult, true);
    // Given an open dataset and no SQL, the lookup searches that dataset's rows.
    EXPECT_EQ(LookupValue(db, &q.query, "kultur", {}, "KultCode", "411", "KultName", "-"), "Silomais");
}

TEST_F(DBFuncTest, QueryValuesReadTheFirstRowOrNothing)
{
    // 41,75 is 29.5 + 12.25, the two samples with NminBer '1'; the 10 marked '0' is left out.
    EXPECT_EQ(QueryValue(db, "nmin", "NMINGES", "1", {}, {}, {}, {}, "NMGES"), "41,75");
    // The result is rounded to the given decimals and then scaled by 10000: 41.75 gives 417500,
    // and with one decimal 41.8 gives 418000.
    EXPECT_EQ(QueryFixedPointValue(db, "nmin", "NMGES", "NMINGES", "1", {}, {}, {}, {}, 2), 417500);
    EXPECT_EQ(QueryFixedPointValue(db, "nmin", "NMGES", "NMINGES", "1", {}, {}, {}, {}, 1), 418000);
    // No crop has code 999, so the text is empty and the fixed-point value is 0.
    EXPECT_EQ(QueryValue(db, "kultur", "KULT", "2026", "999", {}, {}, {}, "KultName"), "");
    EXPECT_EQ(QueryFixedPointValue(db, "kultur", "KultName", "KULT", "2026", "999", {}, {}, {}, 4), 0);
    EXPECT_EQ(QueryFixedPointValue(db, "kultur", "KultName", "KULT", "2026", "411", {}, {}, {}, 4), 0)
        << "a text that is no number counts as 0";
}

TEST_F(DBFuncTest, FieldDisplayTextOfNumbersAndNull)
{
    Query q;
    SetupQuery(q.query, q.source, db, {.table = "schlag", .keyFields = "idSchlag"});
    // One row of literals covers a real, an integer, a NULL, a half-way value, a text and an
    // integer too wide for 32 bits.
    RunSql(q.query, "SELECT 1234.5 AS f, 12 AS i, NULL AS z, 2.125 AS h, 'x' AS t, 99999999999 AS big", true);
    const struct {
        const char *field;
        int decimals;
        bool decimal;
        const char *text;
    } cases[] = {
        {"f", 2, true, "1234,50"}, {"i", 0, false, "12"},   {"z", 4, true, "0,00"},   {"z", 2, false, "0"},
        {"h", 2, true, "2,12"},    {"f", 0, false, "0"},    {"t", 2, true, "0,00"},   {"big", 0, false, "0"},
        {"i", 4, true, "12,0000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FieldDisplayText(q.query, c.field, c.decimals, c.decimal), c.text) << c.field << " " << c.decimals;
}

TEST_F(DBFuncTest, FreeQueryFreesBothAndNullsThem)
{
    Dataset *query = NewQuery(nullptr, "uqSeek");
    DataSource *source = NewDataSource(nullptr, "udsSeek");
    EXPECT_EQ(query->objectName(), "uqSeek");
    SetupQuery(*query, *source, db, {.table = "schlag"});
    // Both pointers are taken by reference: the objects are freed and the caller's variables are
    // set to null.
    FreeQuery(query, source);
    EXPECT_EQ(query, nullptr);
    EXPECT_EQ(source, nullptr);

    QObject owner;
    // The report dataset is parented to owner, so owner deletes it at the end of the test.
    ReportDataSet *report = NewReportDataSet(&owner, "frdsSchlag", nullptr, ReportRangeBegin::Current,
                                             ReportRangeEnd::Current);
    EXPECT_EQ(report->parent(), &owner);
    EXPECT_EQ(report->rangeBegin(), ReportRangeBegin::Current);
}
