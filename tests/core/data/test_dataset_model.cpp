// The grids' table model reads its cells through the dataset and follows
// its rows as they are added, removed, re-sorted and edited.

#include "core/data/DBFunc.h"
#include "core/data/DatasetModel.h"

#include "db_fixture.h"

#include <QItemSelectionModel>
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary database with three fertilisers and a query on duenger that is
// keyed by idDuenger, sorted locally by DungName and opened on all rows, so the model under test
// always reads the same three records.
struct DatasetModelTest : ::testing::Test {
    dbtest::TempDatabases temp;
    Database db;
    Dataset query{nullptr, QStringLiteral("uqDg")};
    DataSource source{nullptr, QStringLiteral("udsDg")};

    void SetUp() override
    {
        // The rows go in as Kalkammonsalpeter, Harnstoff, Rindergülle, so the DungName sort lists
        // Harnstoff first and model rows differ from insertion order.
        db.open(temp.withSchema(R"(
INSERT INTO duenger (DungName, N, DgArt) VALUES ('Kalkammonsalpeter', 27, 'M'), ('Harnstoff', 46, 'M'),
  ('Rindergülle', 2.4, 'O');
)"));
        SetupQuery(query, source, db, {.table = "duenger", .keyFields = "idDuenger", .sortOrder = "DungName"});
        RunSql(query, "SELECT * FROM duenger", true);
    }

    // Collects the default-role text of one column, row by row, straight from the model.
    static QStringList column(const DatasetModel &model, int column)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, column)).toString();
        return texts;
    }
};

} // namespace

TEST_F(DatasetModelTest, CellsAreTheDatasetsListedRowsAndDisplayTexts)
{
    DatasetModel model(&query);
    // "Nope" is no field of duenger; it still counts as a column (3 columns), but its cells give
    // an invalid QVariant.
    model.setColumns({"DungName", "N", "Nope"});
    // Only the first column gets a title, so column 1 falls back to its field name "N".
    model.setColumnTitles({"Düngername"});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(column(model, 0), (QStringList{"Harnstoff", "Kalkammonsalpeter", "Rindergülle"}));
    // The display role formats with two decimals and a decimal comma, while the edit role (next
    // check) hands back the raw double 46.0.
    EXPECT_EQ(column(model, 1), (QStringList{"46,00", "27,00", "2,40"}));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole), QVariant(46.0));
    EXPECT_FALSE(model.data(model.index(0, 2)).isValid());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Düngername");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "N");
    // The empty first format leaves DungName alone; "0.0000" turns Rindergülle's 2.4 into
    // "2,4000".
    model.setColumnFormats({{}, "0.0000"});
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "2,4000");

    // An edit shows at once; no copy of the rows is kept anywhere.
    query.setRecNo(3);
    // Record 3 in the sorted order is Rindergülle, which is model row 2.
    ASSERT_TRUE(query.edit());
    query.fieldByName("DungName").setAsString("Gülle");
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "Gülle");
}

TEST_F(DatasetModelTest, FollowsAppendsDeletesReopensAndSortsKeepingTheSelection)
{
    DatasetModel model(&query);
    QItemSelectionModel selection(&model);
    const int name = query.fieldIndex("DungName");
    // Model row 1 under the DungName sort is Kalkammonsalpeter; both the selection and the
    // persistent index must keep pointing at it while rows move.
    selection.select(model.index(1, name), QItemSelectionModel::Select); // Kalkammonsalpeter
    const QPersistentModelIndex held(model.index(1, name));

    // The appended row counts as soon as it exists, before any post.
    query.append();
    EXPECT_EQ(model.rowCount(), 4);
    query.fieldByName("DungName").setAsString("Ammonsulfatsalpeter");
    // "Ammonsulfatsalpeter" sorts before "Harnstoff", so it lands at row 0 and pushes
    // Kalkammonsalpeter from row 1 to row 2.
    query.post(); // sorted in at the top
    EXPECT_EQ(model.data(model.index(0, name)).toString(), "Ammonsulfatsalpeter");
    EXPECT_EQ(held.row(), 2);
    EXPECT_EQ(selection.selectedIndexes().value(0).data().toString(), "Kalkammonsalpeter");

    int tag = 0;
    // The first click sorts N ascending and the second descending, which puts Harnstoff (46) on
    // top.
    ToggleSortOrder(query, tag, "N");
    ToggleSortOrder(query, tag, "N");
    EXPECT_EQ(column(model, name).first(), "Harnstoff");
    EXPECT_EQ(held.data().toString(), "Kalkammonsalpeter");

    query.setRecNo(1);
    // Record 1 under N descending is Harnstoff, so four rows become three.
    query.deleteRecord();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(held.data().toString(), "Kalkammonsalpeter");

    // Re-reading with new SQL swaps the rows under the model: only the one DgArt 'O' row is left.
    RunSql(query, "SELECT * FROM duenger WHERE DgArt = 'O'", true);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, name)).toString(), "Rindergülle");
    // With no columns set on this model its columns come from the dataset's fields, so a closed
    // dataset leaves no rows and no columns.
    query.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}
