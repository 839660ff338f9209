// A detail that reads its master's rows by key: it lists what a filtering
// detail lists wherever the master stands, keeps every pending change across
// the reads that follow the master, hands out new bookmarks with new rows,
// tells its views of a read as one reset, and never shows the rows of the
// field before when a read fails.

#include "core/data/DBFunc.h"
#include "core/data/DatasetModel.h"
#include "core/services/DllFunc.h"

#include "db_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using dbtest::scalar;

namespace {

// The table holds three fields; field 1 has analyses 1 and 3, field 2 has 2, 4 and 5, and field 3
// has none. Keys follow neither the date order nor the SQL's idBodenunt DESC.
const QByteArray kSchema = R"(
CREATE TABLE schlag (idSchlag INTEGER PRIMARY KEY AUTOINCREMENT, SchlagNr INTEGER);
CREATE TABLE bodenunt (idBodenunt INTEGER PRIMARY KEY AUTOINCREMENT, idSchlag INTEGER, BodenDatum DATE,
  BodenPh REAL);
INSERT INTO schlag (idSchlag, SchlagNr) VALUES (1, 1), (2, 2), (3, 3);
INSERT INTO bodenunt (idBodenunt, idSchlag, BodenDatum, BodenPh) VALUES
  (1, 1, '2026-03-01', 6.1), (2, 2, '2026-04-01', 5.5), (3, 1, '2025-03-01', 6.0),
  (4, 2, '2024-04-01', 5.9), (5, 2, '2025-04-01', 5.7);
)";

// The field list and its soil analyses, set up the way the card sets them up.
struct Card {
    Dataset fields{nullptr, QStringLiteral("uqSchlag")};
    DataSource fieldsSource{nullptr, QStringLiteral("udsSchlag")};
    Dataset soil{nullptr, QStringLiteral("uqBUnt")};
    DataSource soilSource{nullptr, QStringLiteral("udsBUnt")};

    // byKey makes the detail run its SQL with the master's idSchlag bound to "?"; otherwise it
    // reads the whole table and filters by the master.
    Card(Database &db, bool byKey)
    {
        SetupQuery(fields, fieldsSource, db, {.table = "schlag", .keyFields = "idSchlag", .sortOrder = "SchlagNr"});
        SetupQuery(soil, soilSource, db,
                   {.table = "bodenunt", .keyFields = "idBodenunt", .sortOrder = "BodenDatum",
                    .masterSource = &fieldsSource, .masterFields = "idSchlag", .detailFields = "idSchlag",
                    .detailReadsByKey = byKey});
        // The field list is read first, so the detail opens with field 1 as its master record.
        RunSql(fields, "SELECT * FROM schlag", true);
        // The SQL's own order is not the listed one: the local sort decides.
        RunSql(soil, byKey ? "SELECT * FROM bodenunt WHERE (bodenunt.idSchlag = ?) ORDER BY idBodenunt DESC"
                           : "SELECT * FROM bodenunt ORDER BY idBodenunt DESC",
               true);
    }

    // The listed rows as "date pH".
    QStringList listed() const
    {
        // valueAt reads each listed row without moving the cursor; QString::number prints 6.0 as
        // "6", hence "2025-03-01 6" in the expected lists.
        QStringList rows;
        for (int row = 0; row < soil.recordCount(); ++row)
            rows << soil.valueAt(row, soil.fieldIndex("BodenDatum")).toString() + " "
                        + QString::number(soil.valueAt(row, soil.fieldIndex("BodenPh")).toDouble());
        return rows;
    }
};

struct DetailByKey : ::testing::Test {
    dbtest::TempDatabases temp;
    // withSql creates only the two tables of kSchema, not the full schema.
    QString path = temp.withSql(kSchema);
    Database db;

    void SetUp() override { db.open(path); }

    std::string stored() const
    {
        // Reads the committed contents through a separate connection, in key order, as "field date
        // pH".
        return scalar(path, "SELECT group_concat(idSchlag || ' ' || BodenDatum || ' ' || BodenPh, ', ') "
                            "FROM (SELECT * FROM bodenunt ORDER BY idBodenunt)");
    }
};

// The expected lists of fields 1 and 2, sorted by BodenDatum.
const QStringList kField1{"2025-03-01 6", "2026-03-01 6.1"};
const QStringList kField2{"2024-04-01 5.9", "2025-04-01 5.7", "2026-04-01 5.5"};

} // namespace

TEST_F(DetailByKey, ListsWhatAFilteringDetailListsWhereverTheMasterStands)
{
    Card byKey(db, true);
    Card filtering(db, false);
    const struct {
        const char *what;
        std::function<void(Card &)> move;
        QStringList listed;
    } steps[] = {
        {"first field", [](Card &) {}, kField1},
        {"next field", [](Card &c) { c.fields.next(); }, kField2},
        {"a field without records", [](Card &c) { c.fields.last(); }, {}},
        {"back by bookmark",
         [](Card &c) {
             // Bookmark of row 1, field 2, taken before jumping to the last field and back.
             c.fields.first();
             const Bookmark second = c.fields.bookmarkAt(1);
             c.fields.last();
             c.fields.gotoBookmark(second);
         },
         kField2},
        {"a new field without a key yet", [](Card &c) { c.fields.append(); }, {}},
        {"the new field given up", [](Card &c) { c.fields.cancel(); }, kField2},
        {"no field at all", [](Card &c) { RunSql(c.fields, "SELECT * FROM schlag WHERE (1=0)", true); }, {}},
        {"fields read again", [](Card &c) { RunSql(c.fields, "SELECT * FROM schlag", true); }, kField1},
        {"field list closed", [](Card &c) { c.fields.close(); }, {}},
    };
    // Each step runs on both cards, and both must list the same rows; the by-key cursor sits on
    // record 1, or on 0 when nothing is listed.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.move(byKey);
        step.move(filtering);
        EXPECT_EQ(byKey.listed(), step.listed);
        EXPECT_EQ(filtering.listed(), step.listed);
        EXPECT_EQ(byKey.soil.recNo(), step.listed.isEmpty() ? 0 : 1);
    }
}

// A detail that pauses keeps its rows while the master moves on (a save
// that moves the field list through many fields for another detail) and
// catches up when it follows again; a committed change of the master's
// record does not make it read again.
TEST_F(DetailByKey, APausedDetailCatchesUpAndAnUpdatedMasterIsNoMove)
{
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "by key" : "filtering");
        Card card(db, byKey);
        int resets = 0;
        QObject::connect(&card.soil, &Dataset::reset, [&resets] { ++resets; });
        // While paused, moving to field 2 still lists field 1's rows.
        card.soil.setFollowsMaster(false);
        card.fields.next();
        EXPECT_EQ(card.listed(), kField1);
        card.fields.first();
        card.fields.next();
        // Resuming catches up with the master's current record, field 2, although the detail
        // missed the moves in between.
        card.soil.setFollowsMaster(true);
        EXPECT_EQ(card.listed(), kField2);

        // The views of the field list hear of no new layout either (a grid
        // with many rows selected pays for every one).
        card.fields.edit();
        // The master's own record changes and is saved while its key stays the same, so it must
        // not count as a move.
        card.fields.fieldByName("SchlagNr").setAsInteger(20);
        card.fields.post();
        resets = 0;
        int layouts = 0;
        const auto counting = QObject::connect(&card.fields, &Dataset::layoutChanged, [&layouts] { ++layouts; });
        ApplyInTransaction(card.fields);
        QObject::disconnect(counting);
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(layouts, 0);
        EXPECT_EQ(card.listed(), kField2);
        card.fields.edit();
        // SchlagNr goes back to 2, so the next pass's field order (1, 2, 3) and its next() onto
        // field 2 hold again; 20 would sort field 2 last.
        card.fields.fieldByName("SchlagNr").setAsInteger(2);
        ApplyInTransaction(card.fields);
    }
}

TEST_F(DetailByKey, PendingChangesSurviveMovesOfTheMasterAndAreWrittenOnlyByTheSave)
{
    const std::string before = stored();
    const struct {
        const char *what;
        std::function<void(Dataset &)> change;
        QStringList listed; // field 1 after moving away and back
        int pending;
        // What the database holds for field 1 once saved.
        const char *saved;
    } cases[] = {
        {"an edit left open (the move posts it)",
         [](Dataset &d) {
             // The current row is record 1, the earliest date, 2025-03-01 with key 3, so the save
             // below writes 6.4 into key 3.
             ASSERT_TRUE(d.edit());
             d.fieldByName("BodenPh").setAsFloat(6.4);
         },
         {"2025-03-01 6.4", "2026-03-01 6.1"}, 1, "1 2026-03-01 6.1, 1 2025-03-01 6.4"},
        {"a posted edit that moves the row in the sort order",
         [](Dataset &d) {
             ASSERT_TRUE(d.edit());
             d.fieldByName("BodenDatum").setAsString("2027-01-15");
             d.post();
         },
         {"2026-03-01 6.1", "2027-01-15 6"}, 1, "1 2026-03-01 6.1, 1 2027-01-15 6.0"},
        {"a new record left open (the move posts it)",
         [](Dataset &d) {
             d.append();
             d.fieldByName("BodenDatum").setAsString("2027-02-01");
             d.fieldByName("BodenPh").setAsFloat(6.6);
         },
         {"2025-03-01 6", "2026-03-01 6.1", "2027-02-01 6.6"}, 1,
         "1 2026-03-01 6.1, 1 2025-03-01 6.0, 1 2027-02-01 6.6"},
        {"a new record without any input (the move drops it)", [](Dataset &d) { d.append(); }, kField1, 0,
         "1 2026-03-01 6.1, 1 2025-03-01 6.0"},
        {"a delete not applied yet",
         [](Dataset &d) {
             // Clearing the after-delete handler keeps the delete pending instead of writing it at
             // once.
             d.setAfterDelete({});
             d.deleteRecord();
         },
         {"2026-03-01 6.1"}, 1, "1 2026-03-01 6.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The soil rows are rebuilt for every case: the slice from "INSERT INTO bodenunt" to the
        // end of kSchema is only that insert.
        db.execute("DELETE FROM bodenunt");
        db.execute(QString::fromUtf8(kSchema.mid(kSchema.indexOf("INSERT INTO bodenunt"))));
        Card card(db, true);
        // Taken on the rows read before the change, to check below that it matches none of the
        // rows read later.
        const Bookmark earlier = card.soil.bookmark();
        c.change(card.soil);

        card.fields.next();
        EXPECT_EQ(card.listed(), kField2);
        card.fields.first();
        EXPECT_EQ(card.listed(), c.listed);
        EXPECT_EQ(card.soil.pendingCount(), c.pending);
        EXPECT_EQ(stored(), before) << "a move of the master writes nothing";
        EXPECT_FALSE(card.soil.bookmarkValid(earlier)) << "a bookmark of the rows read before finds none of these";
        for (int row = 0; row < card.soil.recordCount(); ++row) {
            card.soil.gotoBookmark(card.soil.bookmarkAt(row));
            EXPECT_EQ(card.soil.currentRow(), row);
        }

        // Saved while another field is shown, and listed once afterwards.
        card.fields.last();
        ApplyInTransaction(card.soil);
        EXPECT_EQ(scalar(path, "SELECT group_concat(idSchlag || ' ' || BodenDatum || ' ' || BodenPh, ', ') "
                               "FROM (SELECT * FROM bodenunt WHERE idSchlag = 1 ORDER BY idBodenunt)"),
                  c.saved);
        card.fields.first();
        EXPECT_EQ(card.listed(), c.listed);
        EXPECT_FALSE(card.soil.updatesPending());
    }
}

TEST_F(DetailByKey, UndoingPendingChangesAfterMovesListsTheFieldAsStoredWithWorkingBookmarks)
{
    const std::function<void(Dataset &)> changes[] = {
        [](Dataset &d) {
            ASSERT_TRUE(d.edit());
            d.fieldByName("BodenDatum").setAsString("2027-01-15");
            d.post();
        },
        [](Dataset &d) {
            d.setAfterDelete({});
            d.deleteRecord();
        },
        [](Dataset &d) {
            d.append();
            d.fieldByName("BodenPh").setAsFloat(6.6);
            d.post();
        },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        Card card(db, true);
        changes[i](card.soil);
        card.fields.next();
        card.fields.first();

        // cancelUpdates runs after a move away and back, so it has to restore rows that were read
        // again rather than the first read.
        card.soil.cancelUpdates();
        EXPECT_EQ(card.listed(), kField1);
        for (int row = 0; row < card.soil.recordCount(); ++row) {
            card.soil.gotoBookmark(card.soil.bookmarkAt(row));
            EXPECT_EQ(card.soil.currentRow(), row);
        }
        card.fields.next();
        card.fields.first();
        EXPECT_EQ(card.listed(), kField1);
    }
}

TEST_F(DetailByKey, ARecordWrittenInAnOpenTransactionIsListedOnceAndKeepsItsKey)
{
    Card card(db, true);
    card.fields.next();
    card.soil.append();
    card.soil.fieldByName("BodenDatum").setAsString("2027-04-01");
    card.soil.fieldByName("BodenPh").setAsFloat(6.2);
    // Posted into field 2's rows while nothing has been written yet.
    card.soil.post();

    db.startTransaction();
    // Written inside an open transaction: the row is in the database but not committed.
    card.soil.applyUpdates();
    card.fields.first();
    // The same connection sees the uncommitted row, and it must not be listed a second time next
    // to the dataset's own copy.
    card.fields.next(); // the database holds the record now, and so does the dataset
    EXPECT_EQ(card.listed(), kField2 + QStringList{"2027-04-01 6.2"});
    db.commit();

    ASSERT_TRUE(card.soil.locate("BodenDatum", "2027-04-01"));
    // Key 6 follows the five soil keys already in the table.
    EXPECT_EQ(card.soil.fieldByName("idBodenunt").asInteger(), 6);
    EXPECT_FALSE(card.soil.updatesPending());
    card.fields.first();
    card.fields.next();
    EXPECT_EQ(card.listed(), kField2 + QStringList{"2027-04-01 6.2"});
}

TEST_F(DetailByKey, AMoveOfTheMasterIsOneResetThatFollowersCannotDisturb)
{
    Card card(db, true);
    DatasetModel model(&card.soil);
    QStringList heard;
    bool appendRefused = false;
    QObject::connect(&card.soil, &Dataset::aboutToReset, [&] { heard << "aboutToReset"; });
    // This follower moves and appends while the reset is in progress; the checks below show the
    // move had no effect and the append was refused.
    QObject::connect(&card.soil, &Dataset::reset, [&] {
        heard << "reset";
        // A follower that moves or changes the rows meanwhile: the move is
        // ignored, the change refused.
        card.soil.setRecNo(3);
        try {
            card.soil.append();
        } catch (const DatabaseError &) {
            appendRefused = true;
        }
    });
    for (auto signal : {&Dataset::rowAboutToBeInserted, &Dataset::rowInserted, &Dataset::rowAboutToBeRemoved,
                        &Dataset::rowRemoved, &Dataset::rowChanged})
        QObject::connect(&card.soil, signal, [&] { heard << "row signal"; });
    QObject::connect(&card.soil, &Dataset::layoutChanged, [&] { heard << "layoutChanged"; });
    QObject::connect(&card.soil, &Dataset::currentChanged, [&] { heard << "currentChanged"; });

    card.fields.next();

    // A move of the master gives exactly these three signals, with no row or layout signals in
    // between.
    EXPECT_EQ(heard, (QStringList{"aboutToReset", "reset", "currentChanged"}));
    EXPECT_TRUE(appendRefused);
    EXPECT_EQ(card.soil.recNo(), 1);
    EXPECT_EQ(card.soil.state(), DatasetState::Browse);
    EXPECT_EQ(model.rowCount(), 3);
    // The model lists field 2's three rows, earliest first, with the date shown as day.month.year.
    EXPECT_EQ(model.data(model.index(0, card.soil.fieldIndex("BodenDatum"))).toString(), "01.04.2024");
}

TEST_F(DetailByKey, AReadThatFailsShowsNoRowsOfTheFieldBeforeAndLosesNothing)
{
    Card card(db, true);
    card.soil.append();
    card.soil.fieldByName("BodenDatum").setAsString("2027-05-01");
    card.soil.fieldByName("BodenPh").setAsFloat(6.3);
    card.soil.post();
    card.fields.next();
    card.fields.first();
    // A 20 ms busy timeout makes the locked read fail fast instead of waiting.
    db.setBusyTimeout(20);
    testdb::Connection other(path, SQLITE_OPEN_READWRITE);
    // The other connection keeps an exclusive write transaction open, so this connection's read of
    // the next field fails.
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE; UPDATE schlag SET SchlagNr = SchlagNr"));

    EXPECT_THROW(card.fields.next(), DatabaseError);
    // The master has already moved to field 2 when the detail's read throws.
    EXPECT_EQ(card.fields.fieldByName("idSchlag").asInteger(), 2);
    EXPECT_TRUE(card.soil.isEmpty()) << "field 1's records must not pass for field 2's";

    // The next move reads again; the pending record of field 1 was kept.
    ASSERT_TRUE(other.exec("ROLLBACK"));
    // Once the lock is gone, field 1 is read again together with its record that was still
    // pending.
    card.fields.first();
    EXPECT_EQ(card.listed(), kField1 + QStringList{"2027-05-01 6.3"});
    card.fields.next();
    EXPECT_EQ(card.listed(), kField2);
    EXPECT_EQ(card.soil.pendingCount(), 1);
}

// A list left empty by a failed read is read again when asked to catch up,
// also while its master stays where it was: otherwise a field whose records
// could not be read once would stay shown without them.
TEST_F(DetailByKey, AFailedReadIsRepeatedWhenTheMasterStaysOnItsRecord)
{
    Card card(db, true);
    db.setBusyTimeout(20);
    testdb::Connection other(path, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE; UPDATE schlag SET SchlagNr = SchlagNr"));
    EXPECT_THROW(card.fields.next(), DatabaseError);
    ASSERT_TRUE(card.soil.isEmpty());

    ASSERT_TRUE(other.exec("ROLLBACK"));
    // The master has not moved since the failed read, yet the empty list is read again.
    card.soil.catchUpWithMaster();
    EXPECT_EQ(card.fields.fieldByName("idSchlag").asInteger(), 2);
    EXPECT_EQ(card.listed(), kField2);
    // Read once, nothing is read again.
    testdb::exec(path, "DELETE FROM bodenunt WHERE idSchlag = 2");
    card.soil.catchUpWithMaster();
    EXPECT_EQ(card.listed(), kField2);
}

TEST_F(DetailByKey, EveryDetailOfTheCardReadsOneFieldsRowsByKey)
{
    // Full schema with no sample rows, in a file named separately from the fixture's database.
    const QString schemaPath = temp.withSchema({}, QStringLiteral("Feldra.db3"));
    const struct {
        const char *key, *table, *keyField;
    } details[] = {
        {"BUNT", "bodenunt", "idBodenunt"}, {"NMIN", "nmin", "idNmin"},        {"BBEA", "bodenbea", "idBodenbea"},
        {"DGANW", "duengung", "idDuengung"}, {"PSMANW", "psmanw", "idPsmAnw"}, {"BEREG", "bereg", "idBereg"},
        {"ERN", "ernte", "idErnte"},        {"AUM", "aum", "idAum"},
    };
    Database feldra;
    feldra.open(schemaPath);
    feldra.execute("INSERT INTO schlag (idSchlag, SchlagNr) VALUES (1, 1), (2, 2)");
    Dataset fields;
    DataSource fieldsSource;
    SetupQuery(fields, fieldsSource, feldra, {.table = "schlag", .keyFields = "idSchlag", .sortOrder = "SchlagNr"});
    // The field list starts empty, so each detail opens with no master record and lists "0".
    RunSql(fields, GetSql("SCHLAG", "0", "0"), true); // no field yet
    for (const auto &d : details) {
        SCOPED_TRACE(d.key);
        // Fresh tables number these rows 1, 2 and 3: field 1 gets key 2, and field 2 gets keys 1
        // and 3.
        feldra.execute(QStringLiteral("INSERT INTO %1 (idSchlag) VALUES (2), (1), (2)").arg(d.table));
        Dataset detail;
        DataSource source;
        SetupQuery(detail, source, feldra,
                   {.table = d.table, .keyFields = d.keyField, .sortOrder = d.keyField, .masterSource = &fieldsSource,
                    .masterFields = "idSchlag", .detailFields = "idSchlag", .detailReadsByKey = true});
        const QString sql = GetSql(d.key, "?");
        EXPECT_TRUE(sql.contains(QStringLiteral(" WHERE (%1.idSchlag = ?)").arg(d.table))) << sql.toStdString();
        EXPECT_EQ(RunSql(detail, sql, true), "0");

        RunSql(fields, "SELECT * FROM schlag", true);
        EXPECT_EQ(detail.recordCount(), 1);
        fields.next();
        EXPECT_EQ(detail.recordCount(), 2);
        // Field 2's rows sorted by key list key 1 first.
        EXPECT_EQ(detail.fieldByName(d.keyField).asInteger(), 1);
        // The field list is emptied again, so the next detail also starts without a field.
        RunSql(fields, GetSql("SCHLAG", "0", "0"), true);
    }
}
