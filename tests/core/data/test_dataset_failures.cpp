// The dataset when things go wrong around it: a grid that moves the cursor
// while rows come and go, and deletes that the database refuses. Nothing may
// be lost, changed or carried out later by another save.

#include "core/data/DBFunc.h"
#include "core/data/DatasetModel.h"

#include "db_fixture.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using dbtest::scalar;

namespace {

const QByteArray kSchema = R"(
CREATE TABLE kultur (idKultur INTEGER PRIMARY KEY AUTOINCREMENT, KultCode TEXT, KultName TEXT);
INSERT INTO kultur (KultCode, KultName) VALUES
  ('115', 'Winterweizen'), ('311', 'Winterraps'), ('411', 'Silomais'), ('601', 'Zuckerrüben');
)";

// Follows a dataset as a grid does: a model over it and a current row that
// moves the dataset's cursor and is moved by it. Qt's selection model moves
// its current row by itself when that row is removed.
class GridLikeFollower {
public:
    explicit GridLikeFollower(Dataset &ds) : ds_(ds), model_(&ds), selection_(&model_)
    {
        // The selection model is the context: the connections end with it.
        QObject::connect(&selection_, &QItemSelectionModel::currentRowChanged, &selection_, [this](const QModelIndex &current) {
            if (current.isValid() && ds_.currentRow() != current.row())
                ds_.setRecNo(current.row() + 1);
        });
        QObject::connect(&ds, &Dataset::currentChanged, &selection_, [this] { follow(); });
        QObject::connect(&model_, &QAbstractItemModel::rowsRemoved, &selection_, [this] { follow(); });
        QObject::connect(&model_, &QAbstractItemModel::rowsInserted, &selection_, [this] { follow(); });
        follow();
    }

    int rowCount() const { return model_.rowCount(); }
    int currentRow() const { return selection_.currentIndex().row(); }

private:
    void follow()
    {
        if (ds_.currentRow() >= 0 && ds_.currentRow() < model_.rowCount())
            selection_.setCurrentIndex(model_.index(ds_.currentRow(), 0), QItemSelectionModel::NoUpdate);
    }

    Dataset &ds_;
    DatasetModel model_;
    QItemSelectionModel selection_;
};

struct DatasetFailures : ::testing::Test {
    dbtest::TempDatabases temp;
    QString path = temp.withSql(kSchema);
    Database db;
    Dataset ds{nullptr, QStringLiteral("uqKult")};
    DataSource source{nullptr, QStringLiteral("udsKult")};

    void SetUp() override
    {
        db.open(path);
        db.setBusyTimeout(20);
        SetupQuery(ds, source, db, {.table = QStringLiteral("kultur"), .keyFields = QStringLiteral("idKultur"),
                                    .sortOrder = QStringLiteral("KultName")});
        RunSql(ds, QStringLiteral("SELECT * FROM kultur"), true);
    }

    QStringList listed() const
    {
        QStringList names;
        for (int row = 0; row < ds.recordCount(); ++row)
            names << ds.valueAt(row, ds.fieldIndex(QStringLiteral("KultName"))).toString();
        return names;
    }
    QString current() const { return ds.fieldByName(QStringLiteral("KultName")).asString(); }
    std::string stored() const { return scalar(path, "SELECT group_concat(KultName, ',') FROM (SELECT KultName FROM kultur ORDER BY idKultur)"); }
};

const QStringList kListed{"Silomais", "Winterraps", "Winterweizen", "Zuckerrüben"};

TEST_F(DatasetFailures, RowsComingAndGoingUnderAFollowingGridLeaveListAndCursorWhole)
{
    const struct {
        const char *what;
        std::function<void(Dataset &)> act;
        QStringList listed;
        QString current;
    } cases[] = {
        {"cancelling a new record",
         [](Dataset &d) {
             d.append();
             d.fieldByName("KultName").setAsString("Hafer");
             d.cancel();
         },
         kListed, "Winterraps"},
        {"deleting the record being edited",
         [](Dataset &d) {
             ASSERT_TRUE(d.edit());
             d.fieldByName("KultName").setAsString("Raps neu");
             d.deleteRecord();
         },
         {"Silomais", "Winterweizen", "Zuckerrüben"}, "Winterweizen"},
        {"cancelling the whole pending change",
         [](Dataset &d) {
             d.append();
             d.fieldByName("KultName").setAsString("Hafer");
             d.post();
             d.cancelUpdates();
         },
         kListed, "Silomais"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ds.setAfterDelete({}); // the delete stays pending: only the list is looked at
        ASSERT_TRUE(ds.locate("KultName", "Winterraps"));
        GridLikeFollower grid(ds);
        c.act(ds);

        EXPECT_EQ(ds.state(), DatasetState::Browse);
        EXPECT_EQ(listed(), c.listed);
        EXPECT_EQ(current(), c.current);
        EXPECT_EQ(grid.rowCount(), ds.recordCount());
        EXPECT_EQ(grid.currentRow(), ds.currentRow());
        ds.cancelUpdates();
    }
}

TEST_F(DatasetFailures, DeleteTheDatabaseRefusesBringsTheRowBackAndIsNeverCarriedOutLater)
{
    Database other;
    other.open(path);
    const struct {
        const char *what;
        std::function<void(Dataset &)> remove;
        const char *rapsCodeLater; // what a later save stores for the record
    } ways[] = {
        {"navigator delete, applied by the after-delete hook", [](Dataset &d) { d.deleteRecord(); }, "311"},
        {"delete without cached updates",
         [](Dataset &d) {
             d.setAfterDelete({});
             d.setCachedUpdates(false);
             d.deleteRecord();
         },
         "311"},
        {"DeleteRecord, applied in a transaction",
         [](Dataset &d) {
             d.setAfterDelete({});
             DeleteRecord(d);
         },
         "311"},
        // The change made before the delete is pending again, in its place.
        {"DeleteRecord of a record with a pending change",
         [](Dataset &d) {
             d.setAfterDelete({});
             ASSERT_TRUE(d.edit());
             d.fieldByName("KultCode").setAsString("312");
             d.post();
             DeleteRecord(d);
         },
         "312"},
    };
    const char *const locks[] = {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"};
    for (const auto &way : ways) {
        for (const char *lock : locks) {
            SCOPED_TRACE(std::string(way.what) + ", " + lock);
            SetUp();
            const std::string before = stored();
            ASSERT_TRUE(ds.locate("KultName", "Winterraps"));
            GridLikeFollower grid(ds);

            other.execute(QString::fromLatin1(lock));
            EXPECT_THROW(way.remove(ds), DatabaseError);
            other.rollback();

            EXPECT_EQ(listed(), kListed);
            EXPECT_EQ(current(), "Winterraps");
            EXPECT_EQ(grid.currentRow(), ds.currentRow());
            EXPECT_FALSE(ds.revertDelete(ds.bookmark())) << "the refused delete is still pending";

            // A later save of another record stores that record and what was
            // pending before the delete, and deletes nothing.
            ASSERT_TRUE(ds.locate("KultName", "Silomais"));
            ASSERT_TRUE(ds.edit());
            ds.fieldByName("KultCode").setAsString("412");
            ds.post();
            ApplyInTransaction(ds);
            EXPECT_EQ(stored(), before);
            EXPECT_EQ(scalar(path, "SELECT group_concat(KultCode, ',') FROM (SELECT KultCode FROM kultur ORDER BY idKultur)"),
                      std::string("115,") + way.rapsCodeLater + ",412,601");
            db.execute(QStringLiteral("UPDATE kultur SET KultCode = '411' WHERE KultName = 'Silomais'; "
                                      "UPDATE kultur SET KultCode = '311' WHERE KultName = 'Winterraps'"));
            ds.setCachedUpdates(true);
            ds.setAfterDelete(&TDBDelete::ApplyAfterDelete);
        }
    }
}

} // namespace

namespace {

// A row that belongs to a row of another table (a field's record to its
// field) is written only while that row exists; the check runs in the apply's
// own transaction, also for a save that changes nothing. Deletes are free.
TEST(DatasetOwner, ARowIsWrittenOnlyWhileItsOwnerExists)
{
    dbtest::TempDatabases temp;
    const QString path = temp.withSql(R"(
CREATE TABLE feld (idFeld INTEGER PRIMARY KEY, Name TEXT);
CREATE TABLE probe (idProbe INTEGER PRIMARY KEY, idFeld INTEGER, Wert REAL);
INSERT INTO feld VALUES (1, 'Koppel'), (2, 'Heide');
INSERT INTO probe VALUES (10, 1, 5), (20, 2, 7);
)");
    RegisterOwnedTable(QStringLiteral("probe"), QStringLiteral("feld"), QStringLiteral("idFeld"));
    Database db;
    db.open(path);
    Dataset ds{nullptr, QStringLiteral("uqProbe")};
    DataSource source{nullptr, QStringLiteral("udsProbe")};
    SetupQuery(ds, source, db, {.table = QStringLiteral("probe"), .keyFields = QStringLiteral("idProbe")});
    RunSql(ds, QStringLiteral("SELECT * FROM probe ORDER BY idProbe"), true);
    Database other;
    other.open(path);
    other.execute(QStringLiteral("DELETE FROM feld WHERE idFeld = 1"));
    const auto expectGone = [&](const std::function<void()> &write) {
        try {
            write();
            ApplyInTransaction(ds);
            ADD_FAILURE() << "written";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Tabelle feld nicht gefunden")))
                << e.message().toStdString();
        }
        ds.cancel();
        ds.cancelUpdates();
    };
    const auto setValue = [&](double v) { ds.fieldByName(QStringLiteral("Wert")).setAsFloat(v); };
    const auto locate = [&](qint64 key) {
        ASSERT_TRUE(ds.locate(QStringLiteral("idProbe"), QVariant::fromValue(key)));
    };
    {
        SCOPED_TRACE("a new row of the field gone");
        expectGone([&] {
            ds.append();
            ds.fieldByName(QStringLiteral("idFeld")).setAsInteger(1);
            setValue(1);
        });
    }
    {
        SCOPED_TRACE("a changed row of the field gone");
        locate(10);
        expectGone([&] {
            ds.edit();
            setValue(6);
        });
    }
    {
        SCOPED_TRACE("an unchanged row of the field gone");
        locate(10);
        expectGone([&] {
            ds.edit();
            setValue(5);
        });
    }
    EXPECT_EQ(scalar(path, "SELECT group_concat(idProbe || ':' || Wert) FROM probe"), "10:5.0,20:7.0");

    // The other field's row is written, and a row of the gone field deleted.
    locate(20);
    ds.edit();
    setValue(8);
    ApplyInTransaction(ds);
    locate(10);
    ds.deleteRecord();
    ApplyInTransaction(ds);
    EXPECT_EQ(scalar(path, "SELECT group_concat(idProbe || ':' || Wert) FROM probe"), "20:8.0");
}

} // namespace
