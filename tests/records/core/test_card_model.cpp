// The record card's model without a window: every write is told its field
// and values, goes exactly there whatever the lists did meanwhile, and a
// write that another program, a trigger or a full disk stops part-way says
// which fields it did not write, keeps them for a second save that completes
// them once, and leaves the lists holding what the database holds.

#include "records/core/CardModel.h"

#include "core/data/DBFunc.h"
#include "records/core/FieldRecords.h"

#include "card_rows.h"
#include "db_fixture.h"
#include "definitions.h"
#include "other_program.h"
#include "write_failure.h"
#include "core/services/Utf8.h"

#include <gtest/gtest.h>


namespace {

class CardModelTest : public ::testing::Test {
protected:
    CardModelTest()
    {
        testdb::createMasterDataFixture(path);
        testdb::exec(path, S(cardtest::kCardSql));
        db.open(path);
        // Another program's lock is given up on at once, not after the usual wait.
        db.setBusyTimeout(20);
        SetupQuery(farms, farmSource, db, {.table = S("betrieb"), .keyFields = S("idBetrieb"), .sortOrder = S("idBetrieb")});
        RunSql(farms, S("SELECT * FROM betrieb"), true);
        model = std::make_unique<CardModel>(nullptr, CardModelSetup{.connection = &db,
                                                                    .farmSource = &farmSource,
                                                                    .farms = &farms,
                                                                    .farmKey = 1,
                                                                    .year = S("2025")});
    }

    QVariant value(const QString &sql) const { return testdb::value(path, sql); }
    qint64 count(const QString &sql) const { return value(sql).toLongLong(); }
    QString row(const QString &sql) const
    {
        QString text;
        for (const QVariantList &r : testdb::query(path, sql))
            for (const QVariant &v : r)
                text += (v.isNull() ? S("<null>") : v.toString()) + QLatin1Char('|');
        return text;
    }
    // The lists hold nothing the database does not: no change waits to be
    // written by a later save.
    void expectNothingPending() const
    {
        EXPECT_FALSE(model->fields().updatesPending());
        for (const FieldRecordKind &kind : FieldRecordKinds())
            EXPECT_FALSE(model->records(kind.panel).updatesPending()) << kind.key;
    }
    static RecordValues values(std::initializer_list<std::pair<const char *, QVariant>> items)
    {
        RecordValues v;
        for (const auto &[name, value] : items)
            v.set(S(name), value);
        return v;
    }
    // A fertilising of 2 dt/ha with 54 kg N.
    static RecordValues fertilising()
    {
        return values({{"DgDatum", S("2026-04-02")}, {"DungName", S("12 Kalkammonsalpeter")}, {"DgMenge", 2.0},
                       {"N", 54.0}, {"DgKostHa", 79.8}});
    }

    RealDefinitions definitions;
    dbtest::TempDatabases temp;
    QString path = temp.path(S("Feldra.db3"));
    Database db;
    Dataset farms{nullptr, S("uqBetr")};
    DataSource farmSource{nullptr, S("udsBetr")};
    std::unique_ptr<CardModel> model;
};

TEST_F(CardModelTest, HeadValuesGoIntoTheFieldTheyAreToldWhereverTheListStands)
{
    const QString field12 = row(S("SELECT * FROM schlag WHERE idSchlag = 12"));
    ASSERT_TRUE(model->showField(12));
    model->saveHead(11, values({{"Gemeinde", S("Kiel")}, {"Beize", S("Neu")}}));
    EXPECT_EQ(value(S("SELECT Gemeinde || '/' || Beize FROM schlag WHERE idSchlag = 11")), QVariant(S("Kiel/Neu")));
    EXPECT_EQ(row(S("SELECT * FROM schlag WHERE idSchlag = 12")), field12);
    // The list stands where the write was: list and head agree.
    EXPECT_EQ(model->currentFieldKey(), 11);
    expectNothingPending();
}

TEST_F(CardModelTest, ARecordSavedInPlaceBelongsToItsOwnFieldAndCarriesItsTotals)
{
    ASSERT_TRUE(model->showField(13));
    model->saveRecord(CardPanel::KDg, 11, 1, values({{"DgMenge", 4.0}, {"N", 108.0}}));
    EXPECT_EQ(value(S("SELECT DgMenge || '/' || N FROM duengung WHERE idDuengung = 1")), QVariant(S("4.0/108.0")));
    // 108 kg N plus the 29 of the counted Nmin sample.
    EXPECT_EQ(value(S("SELECT NGes || '/' || InclNmin FROM schlag WHERE idSchlag = 11")), QVariant(S("108.0/137.0")));
    // A record of another field is not found under this one: nothing written.
    EXPECT_THROW(model->saveRecord(CardPanel::KDg, 11, 2, values({{"N", 1.0}})), DatabaseError);
    EXPECT_EQ(value(S("SELECT N FROM duengung WHERE idDuengung = 2")), QVariant(20.0));
    expectNothingPending();
}

// A write into several fields that stops part-way, for each way it can stop:
// what is written stays written once, the rest is named and a second save
// completes it once.
TEST_F(CardModelTest, AnEntryForSeveralFieldsThatStopsPartWayIsCompletedOnceBySecondSave)
{
    const struct {
        const char *name;
        std::function<void(OtherProgram &)> stop;
        qsizetype doneBeforeStop;
    } cases[] = {
        {"trigger refusing the second field",
         [this](OtherProgram &) {
             testdb::exec(path, S("CREATE TRIGGER refuse BEFORE INSERT ON duengung WHEN NEW.idSchlag = 12 "
                                  "BEGIN SELECT RAISE(ABORT, 'Schlag 12 gesperrt'); END;"));
         },
         1},
        {"reader inside a transaction: the commit fails",
         [](OtherProgram &other) { other.lock("BEGIN; SELECT COUNT(*) FROM schlag"); }, 0},
        {"write lock", [](OtherProgram &other) { other.lock("BEGIN IMMEDIATE"); }, 0},
        {"exclusive lock", [](OtherProgram &other) { other.lock("BEGIN EXCLUSIVE"); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testdb::exec(path, S("DELETE FROM duengung WHERE idDuengung > 2; DROP TRIGGER IF EXISTS refuse;"));
        model->showField(11);
        model->records(CardPanel::KDg).refresh();
        OtherProgram other(path);
        c.stop(other);

        const QList<qint64> fields{11, 12, 13};
        const FieldsWritten first = model->appendRecord(CardPanel::KDg, fields, fertilising());
        EXPECT_EQ(first.done, fields.mid(0, c.doneBeforeStop));
        EXPECT_EQ(first.missing, fields.mid(c.doneBeforeStop));
        EXPECT_EQ(first.stoppedAt, fields.value(c.doneBeforeStop));
        EXPECT_FALSE(first.reason.isEmpty());
        expectNothingPending();
        other.release();
        testdb::exec(path, S("DROP TRIGGER IF EXISTS refuse"));
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM duengung WHERE idDuengung > 2")), c.doneBeforeStop);

        const FieldsWritten second = model->appendRecord(CardPanel::KDg, first.missing, fertilising());
        EXPECT_TRUE(second.complete()) << second.reason.toStdString();
        // One copy per field, never two.
        EXPECT_EQ(row(S("SELECT idSchlag, COUNT(*) FROM duengung WHERE idDuengung > 2 GROUP BY idSchlag")),
                  S("11|1|12|1|13|1|"));
        // Each field's totals count its records once: 11 had 81 kg N, 12 had 20.
        EXPECT_EQ(row(S("SELECT NGes FROM schlag WHERE idSchlag IN (11, 12, 13) ORDER BY idSchlag")),
                  S("135|74|54|"));
        expectNothingPending();
    }
}

TEST_F(CardModelTest, SowingForSeveralFieldsThatStopsPartWayNamesTheFieldAndCompletesOnce)
{
    testdb::exec(path, S("CREATE TRIGGER refuse BEFORE UPDATE ON schlag WHEN OLD.idSchlag = 12 "
                         "BEGIN SELECT RAISE(ABORT, 'Schlag 12 gesperrt'); END;"));
    const QString field13 = row(S("SELECT * FROM schlag WHERE idSchlag = 13"));
    const FieldsWritten first = model->saveSowing({11, 12, 13}, values({{"Beize", S("Vereint")}}));
    EXPECT_EQ(first.done, QList<qint64>{11});
    EXPECT_EQ(first.missing, (QList<qint64>{12, 13}));
    EXPECT_EQ(first.stoppedAt, 12);
    EXPECT_TRUE(first.reason.contains(S("Schlag 12 gesperrt"))) << first.reason.toStdString();
    EXPECT_EQ(value(S("SELECT Beize FROM schlag WHERE idSchlag = 11")), QVariant(S("Vereint")));
    EXPECT_EQ(row(S("SELECT * FROM schlag WHERE idSchlag = 13")), field13);
    expectNothingPending();

    testdb::exec(path, S("DROP TRIGGER refuse"));
    EXPECT_TRUE(model->saveSowing(first.missing, values({{"Beize", S("Vereint")}})).complete());
    EXPECT_EQ(row(S("SELECT Beize FROM schlag WHERE idSchlag IN (11, 12, 13)")), S("Vereint|Vereint|Vereint|"));
}

// A field another program deleted leaves the fields the input is for, named
// in the one message; the fields after it still get the input, and the input
// is then for no field: a second write writes none of them again.
TEST_F(CardModelTest, AFieldGoneMeanwhileLeavesTheInputAndTheOthersGetIt)
{
    const QHash<qint64, QString> titles = FieldTitles(model->fields(), {11, 12, 13});
    testdb::exec(path, S("DELETE FROM schlag WHERE idSchlag = 12"));
    for (const bool sowing : {true, false}) {
        SCOPED_TRACE(sowing ? "sowing" : "fertilising");
        FieldsInput input;
        input.begin({11, 12, 13});
        const FieldsWritten outcome = sowing ? model->saveSowing(input, values({{"Beize", S("Vereint")}}))
                                             : model->appendRecord(CardPanel::KDg, input, fertilising());
        EXPECT_EQ(outcome.done, (QList<qint64>{11, 13}));
        EXPECT_EQ(outcome.gone, QList<qint64>{12});
        EXPECT_TRUE(outcome.missing.isEmpty());
        EXPECT_FALSE(input.holdsFields());
        const QString told = FieldsWrittenMessage(S("Die Aussaat"), outcome, titles);
        EXPECT_TRUE(told.contains(S("Der Schlag 2 Heide ist nicht mehr vorhanden"))) << told.toStdString();
        EXPECT_FALSE(told.contains(S("fehlt noch"))) << told.toStdString();
        expectNothingPending();
    }
    EXPECT_EQ(row(S("SELECT Beize FROM schlag WHERE idSchlag IN (11, 13)")), S("Vereint|Vereint|"));
    EXPECT_EQ(row(S("SELECT idSchlag, COUNT(*) FROM duengung WHERE idDuengung > 2 GROUP BY idSchlag")),
              S("11|1|13|1|"));
}

TEST_F(CardModelTest, AFullDiskKeepsRecordAndTotalsTogetherAndTheListsAsTheDatabase)
{
    const QString before = row(S("SELECT * FROM schlag WHERE idSchlag = 11"));
    const qint64 records = count(S("SELECT COUNT(*) FROM duengung"));
    FieldsWritten outcome;
    {
        // No room for the journal the write needs first.
        const ScopedFileSizeLimit full(512);
        ASSERT_TRUE(full.active());
        outcome = model->appendRecord(CardPanel::KDg, {11}, fertilising());
    }
    EXPECT_EQ(outcome.missing, QList<qint64>{11});
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM duengung")), records);
    EXPECT_EQ(row(S("SELECT * FROM schlag WHERE idSchlag = 11")), before);
    expectNothingPending();
    EXPECT_TRUE(model->appendRecord(CardPanel::KDg, {11}, fertilising()).complete());
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM duengung")), records + 1);
}

TEST_F(CardModelTest, SeveralFieldsEachGetTheirWholeAreaOneFieldTheAreaTyped)
{
    const RecordValues spraying = values({{"PsmDatum", S("2026-05-01")}, {"PsmFl", 1.5}, {"PsmKostHa", 10.0}});
    ASSERT_TRUE(model->appendRecord(CardPanel::KPsm, {11, 12}, spraying).complete());
    EXPECT_EQ(row(S("SELECT idSchlag, PsmFl FROM psmanw WHERE idPsmAnw > 2 ORDER BY idSchlag")),
              S("11|4|12|2.3456|"));
    ASSERT_TRUE(model->appendRecord(CardPanel::KPsm, {13}, spraying).complete());
    EXPECT_EQ(value(S("SELECT PsmFl FROM psmanw WHERE idSchlag = 13")), QVariant(1.5));
    // The model stands on the last field written and knows each copy.
    EXPECT_NE(model->copyKey(13), 0);
    EXPECT_EQ(model->copyKey(11), 0);
}

TEST_F(CardModelTest, ARefusedDeleteKeepsTheRecordListedAndItsTotals)
{
    ASSERT_TRUE(model->showField(11));
    Dataset &fertilising = model->records(CardPanel::KDg);
    ASSERT_EQ(fertilising.recordCount(), 1);
    OtherProgram other(path);
    other.lock("BEGIN EXCLUSIVE");
    EXPECT_THROW(fertilising.deleteRecord(), DatabaseError);
    EXPECT_EQ(fertilising.recordCount(), 1);
    expectNothingPending();
    other.release();
    fertilising.deleteRecord();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM duengung WHERE idSchlag = 11")), 0);
    EXPECT_EQ(value(S("SELECT NGes || '/' || InclNmin FROM schlag WHERE idSchlag = 11")), QVariant(S("0.0/29.0")));
}

// The kinds of a field's records are one table: every table of the schema
// that hangs on a field by idSchlag is one of them, so a new kind of record
// cannot be left out of the delete of a field, the card or the field sheet.
TEST(FieldRecordKinds, AreExactlyTheTablesThatHangOnAField)
{
    dbtest::TempDatabases temp;
    const QString path = temp.withSchema();
    QStringList linked;
    for (const QVariantList &table : testdb::query(path, S("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                           "AND name <> 'schlag' ORDER BY name"))) {
        for (const QVariantList &column : testdb::query(path, S("PRAGMA table_info(%1)").arg(table.value(0).toString())))
            if (column.value(1).toString().compare(S("idSchlag"), Qt::CaseInsensitive) == 0)
                linked.append(table.value(0).toString());
    }
    QStringList kinds;
    for (const char *table : FieldRecordTables())
        kinds.append(S(table));
    kinds.sort();
    EXPECT_EQ(kinds, linked);
}

} // namespace
