// "Import" of the transfer window ends in the farm's field records: the
// window's own step after the import, with the window's farm, template,
// target and transfer database.
#include "exchange/A2CMain.h"
#include "exchange/core/AndiTransfer.h"

#include "core/data/DBFunc.h"
#include "core/services/DllFunc.h"

#include "db_fixture.h"
#include "exchange_fixture.h"
#include "core/services/Utf8.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace {

TEST(A2CTransfer, ImportPutsTheImportedFieldsIntoTheFarmsFieldsOfTheYear)
{
    xtest::Sandbox sandbox;
    MessageRecorder messages;
    QWidget mainForm;
    PrgConf.SelectedYear = S("2025");
    dbtest::TempDatabases databases;
    const QString fieldsPath = databases.withSchema();
    Database fieldRecords;
    fieldRecords.open(fieldsPath);
    const std::unique_ptr<FarmFieldsOfYear> fields = OpenFarmFieldsOfYear(fieldRecords, 3, S("2025"));
    const std::unique_ptr<TfmA2C> form(TfmA2C::CreateFor(nullptr, &mainForm, S("VXSCHLAG"), &fields->query, 3));
    // What an import left in t_andi, read as the window reads it after a run.
    sandbox.exec(S("INSERT INTO t_andi (SchlagNr, TSchlagName, SchlagName, SchlagGr) VALUES "
                   "('7', 'A', 'Am Weg', 1.5), ('7', 'B', 'Am Weg', 0.5);"));
    RunSql(*form->uqAndi(), GetSql(S("ANDI")), true);

    CurrentA2CServices().transferIntoCropPlan(*form);

    EXPECT_EQ(testdb::query(fieldsPath, S("SELECT idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa FROM schlag")),
              (QList<QVariantList>{{qint64(3), S("2025"), qint64(7), S("Am Weg"), 1.5}}));
    EXPECT_EQ(fields->query.recordCount(), 1);
    EXPECT_EQ(messages.numbers(), QList<int>{13});
}

TEST(A2CTransfer, WindowWithoutFarmHasNothingToTransferInto)
{
    xtest::Sandbox sandbox;
    MessageRecorder messages;
    QWidget mainForm;
    const std::unique_ptr<TfmA2C> form(TfmA2C::CreateFor(nullptr, &mainForm, S("VXSCHLAG"), nullptr, 0));

    EXPECT_THROW(CurrentA2CServices().transferIntoCropPlan(*form), ExchangeError);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
