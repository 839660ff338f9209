// "Import" of the transfer window ends in the farm's field records: the
// window's own step after the import, with the window's farm, template,
// target and transfer database.
#include "exchange/A2CMain.h"
#include "exchange/core/AndiTransfer.h"

#include "core/data/DBFunc.h"
#include "core/services/DllFunc.h"

#include "andi_xml_fixture.h"
#include "db_fixture.h"
#include "exchange_fixture.h"
#include "core/services/Utf8.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Two rows that an import could leave in t_andi, both for field 7 (sub-fields A and B of "Am
// Weg"), must end as a single schlag record of farm 3 in 2025 with 1.5 hectares, and as one record
// in the window's target query.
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
    // The window gets farm 3, the template key "VXSCHLAG" and the farm's field query of the year
    // as its target, which the check on recordCount reads after the transfer.
    const std::unique_ptr<TfmA2C> form(TfmA2C::CreateFor(nullptr, &mainForm, S("VXSCHLAG"), &fields->query, 3));
    // What an import left in t_andi, read as the window reads it after a run.
    sandbox.exec(S("INSERT INTO t_andi (SchlagNr, TSchlagName, SchlagName, SchlagGr) VALUES "
                   "('7', 'A', 'Am Weg', 1.5), ('7', 'B', 'Am Weg', 0.5);"));
    // Rerunning the ANDI statement lets the window's uqAndi see the rows written through the
    // sandbox's own connection; the transfer reads t_andi through this query.
    RunSql(*form->uqAndi(), GetSql(S("ANDI")), true);

    CurrentA2CServices().transferIntoCropPlan(*form);

    EXPECT_EQ(testdb::query(fieldsPath, S("SELECT idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa FROM schlag")),
              (QList<QVariantList>{{qint64(3), S("2025"), qint64(7), S("Am Weg"), 1.5}}));
    EXPECT_EQ(fields->query.recordCount(), 1);
    // Message 13 must be the only numbered message of the transfer; the numbered message file
    // makes each text carry its number.
    EXPECT_EQ(messages.numbers(), QList<int>{13});
}

// "Import" of an export from the file on: the fields read into t_andi as a
// run reads them, then the window's step into the farm 3's fields of 2025.
// Gives the new fields' number, name and size in the order stored.
QList<QVariantList> importAndTransfer(int year, const std::vector<andixml::Field> &exportedFields)
{
    // Same setup as the test above; only the export's year varies, while the farm and its crop
    // year stay 3 and 2025.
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
    {
        // The writer lives only in this block, so it is gone before uqAndi is reread below.
        AndiRowWriter writer(sandbox.db(), year, {});
        QString applicant;
        // The export built from the given fields is turned into XML and read back by the program's
        // import; each field it reads goes through the callback into t_andi.
        ImportAndiXmlData(andixml::toXml(andixml::standardExport(year, exportedFields)), year, applicant,
                          [&writer](const AndiFieldAttrs &field) { writer.WriteAndiRows(field); });
    }
    RunSql(*form->uqAndi(), GetSql(S("ANDI")), true);

    CurrentA2CServices().transferIntoCropPlan(*form);

    EXPECT_EQ(messages.numbers(), QList<int>{13});
    // Ordering by idSchlag gives the records in the order the transfer stored them.
    return testdb::query(fieldsPath, S("SELECT SchlagNr, SchlagName, SchlagHa FROM schlag ORDER BY idSchlag"));
}

// Number and name always come first; the sizes are appended after them. A nullopt sub-field list
// means the export has no list at all, while an empty vector means an empty one, and the tests
// treat these as separate cases.
andixml::Field exportedField(const QString &number, const QString &name, const andixml::Attributes &sizes,
                             std::optional<std::vector<std::optional<andixml::SubField>>> subFields)
{
    andixml::Field field;
    field.attributes = {{S("schlag_nr"), number}, {S("schlag_bezeichnung"), name}};
    field.attributes.insert(field.attributes.end(), sizes.begin(), sizes.end());
    field.subFields = std::move(subFields);
    return field;
}

andixml::SubField exportedSubField(const QString &name, const QString &size)
{
    // A sub-field carries only its name and its requested area.
    return {{{S("teilschlag_bezeichnung"), name}, {S("beantragte_flaeche"), size}}, {}};
}

// The declared 2.5 is taken. Adding the sub-fields (2.0 + 0.3 + 0.2 = 2.5) on top of it would give
// 5.0.
TEST(A2CTransfer, ImportedFieldTakesItsDeclaredSizeWithNoSubFieldCountedTwice)
{
    const QList<QVariantList> stored = importAndTransfer(
        2017, {exportedField(S("12"), S("Am Weg"), {{S("schlag_groesse"), S("2.5")}},
                             std::vector<std::optional<andixml::SubField>>{exportedSubField(S("A"), S("2.0")),
                                                                           exportedSubField(S("B"), S("0.3")),
                                                                           exportedSubField(S("C"), S("0.2"))})});

    EXPECT_EQ(stored, (QList<QVariantList>{{qint64(12), S("Am Weg"), 2.5}}));
}

// The field's size in the crop plan: its declared size when above 0, else
// the sum of its sub-fields' sizes; never the size of sub-field A alone.
TEST(A2CTransfer, ImportedFieldTakesItsDeclaredSizeElseTheSumOfItsSubFields)
{
    using SubFields = std::vector<std::optional<andixml::SubField>>;
    // Field 31 has no size, so 0.6 + 0.3 = 0.9. Field 32 declares 0, so 1.5 + 0.5 = 2.0. Field 33
    // declares 5.0, which wins over the 3.0 of its A, listed second.
    const QList<QVariantList> stored = importAndTransfer(
        2017, {exportedField(S("31"), S("Ohne Größe"), {},
                             SubFields{exportedSubField(S("A"), S("0.6")), exportedSubField(S("B"), S("0.3"))}),
               exportedField(S("32"), S("Größe 0"), {{S("schlag_groesse"), S("0")}},
                             SubFields{exportedSubField(S("A"), S("1.5")), exportedSubField(S("B"), S("0.5"))}),
               // Sub-field A is not the field's first row.
               exportedField(S("33"), S("A hinten"), {{S("schlag_groesse"), S("5.0")}},
                             SubFields{exportedSubField(S("B"), S("2.0")), exportedSubField(S("A"), S("3.0"))})});

    EXPECT_EQ(stored, (QList<QVariantList>{{qint64(31), S("Ohne Größe"), 0.9},
                                           {qint64(32), S("Größe 0"), 2.0},
                                           {qint64(33), S("A hinten"), 5.0}}));
}

// Fields 22 (no list) and 23 (empty list) come over with their declared sizes. Field 24, with only
// sub-field B, yields no record, so three records are stored.
TEST(A2CTransfer, FieldWithoutSubFieldsComesOverFromItsOnlyRow)
{
    using SubFields = std::vector<std::optional<andixml::SubField>>;
    const QList<QVariantList> stored = importAndTransfer(
        2017, {exportedField(S("21"), S("Geteilt"), {{S("schlag_groesse"), S("1.5")}},
                             SubFields{exportedSubField(S("A"), S("1.0")), exportedSubField(S("B"), S("0.5"))}),
               exportedField(S("22"), S("Ohne Liste"), {{S("schlag_groesse"), S("1.25")}}, std::nullopt),
               exportedField(S("23"), S("Leere Liste"), {{S("schlag_groesse"), S("0.75")}}, SubFields{}),
               // Sub-fields without "A" stay out, as before.
               exportedField(S("24"), S("Nur B"), {{S("schlag_groesse"), S("0.5")}},
                             SubFields{exportedSubField(S("B"), S("0.5"))})});

    EXPECT_EQ(stored, (QList<QVariantList>{{qint64(21), S("Geteilt"), 1.5},
                                           {qint64(22), S("Ohne Liste"), 1.25},
                                           {qint64(23), S("Leere Liste"), 0.75}}));
}

// With farm 0 and no target dataset, the transfer must throw ExchangeError and record no message.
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
