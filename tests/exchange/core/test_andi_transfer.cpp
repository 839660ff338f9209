// The imported fields into the crop plan: which rows of t_andi become field
// records, their size and crop texts, the template's defaults, and that a
// transfer is stored whole or not at all.
//
// Every test makes its own transfer database (the program's schema of it,
// a catalogue of its own, t_andi rows written directly) and its own
// field-record database; what was stored is read through connections of
// their own.
#include "exchange/core/AndiTransfer.h"

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/struktur.h"
#include "exchange/core/AndiExchange.h"

#include "db_fixture.h"
#include "definitions.h"
#include "messages.h"
#include "core/services/Utf8.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>

namespace {

std::string str(const QString &text) { return text.toStdString(); }

// A test's own text in an SQL literal.
QString quoted(const char *text) { return QLatin1Char('\'') + S(text).replace(u'\'', S("''")) + QLatin1Char('\''); }

constexpr qint64 kFarm = 3;
constexpr int kApplicationYear = 2024;
const QString kCropYear = S("2025");

// A catalogue valid in the application year only, one that ends the year
// before, and one of every year.
const QByteArray kCatalogue = "INSERT INTO kultur (KultCode, KultName, GVJahr, GBJahr, KTyp, KGrs) VALUES"
                              " ('901', 'Neukultur', '2024', '2030', 'X', 'AL'),"
                              " ('902', 'Altkultur', '2009', '2023', 'X', 'AL'),"
                              " ('052', 'Weizen', '2009', '2030', 'Getreide', 'AL');";

// One row of t_andi as the tests write it.
struct AndiRow {
    const char *schlagNr;
    const char *subField; // TSchlagName
    double schlagGr = 0;
    double tSchlagGr = 0;
    double tSchlagGrGrafik = 0;
    const char *schlagName = "";
    const char *code = "";
    const char *codeVJ = "";
};

class AndiTransferTest : public ::testing::Test {
protected:
    AndiTransferTest()
    {
        const QString program = databases.path(S("prog"));
        QDir().mkpath(program);
        QFile messageFile(program + S("/Message.ini"));
        EXPECT_TRUE(messageFile.open(QIODevice::WriteOnly));
        messageFile.write(NumberedMessageFile());
        messageFile.close();
        PrgConf = TPrgConf();
        PrgConf.ProgramFolder = program + QLatin1Char('/');

        transferPath = databases.withSql(testdb::readSourceFile(S("data/andixml.sql")) + kCatalogue,
                                         S("AndiXml.db3"));
        // A field of the farm from before, and one of another farm.
        fieldsPath = databases.withSchema("INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagName) VALUES"
                                          " (3, '2025', 1, 'Alt'), (4, '2025', 1, 'Fremd');");
        transferDb.open(transferPath);
        fieldRecords.open(fieldsPath);
        SetupQuery(uqAndi, udsAndi, transferDb, {.table = S("t_andi")});
        target = OpenFarmFieldsOfYear(fieldRecords, kFarm, kCropYear);
    }
    ~AndiTransferTest() override { PrgConf = TPrgConf(); }

    void seed(std::initializer_list<AndiRow> rows)
    {
        for (const AndiRow &r : rows)
            testdb::exec(transferPath,
                         S("INSERT INTO t_andi (SchlagNr, TSchlagName, SchlagGr, TSchlagGr, TSchlagGrGrafik, "
                           "SchlagName, Code, CodeVJ) VALUES (%1, %2, %3, %4, %5, %6, %7, %8)")
                             .arg(quoted(r.schlagNr), quoted(r.subField))
                             .arg(r.schlagGr)
                             .arg(r.tSchlagGr)
                             .arg(r.tSchlagGrGrafik)
                             .arg(quoted(r.schlagName), quoted(r.code), quoted(r.codeVJ)));
    }

    // The transfer as the window runs it after an import: t_andi read anew
    // (definition ANDI), the farm's fields of the year as the target.
    void transfer(qint64 farm = kFarm, const QString &templateKey = S("VXSCHLAG"))
    {
        readTransferRows();
        transferRead(farm, templateKey);
    }
    void readTransferRows() { RunSql(uqAndi, GetSql(S("ANDI")), true); }
    void transferRead(qint64 farm = kFarm, const QString &templateKey = S("VXSCHLAG"))
    {
        TransferAndiToFields(uqAndi, transferDb, target->query,
                             {.farmId = farm,
                              .templateKey = templateKey,
                              .applicationYear = kApplicationYear,
                              .selectedYear = kCropYear});
    }

    // A column of the new field records (those after the two of the
    // fixture), in the order they were stored.
    QList<QVariantList> newFields(const char *columns) const
    {
        return testdb::query(fieldsPath,
                             S("SELECT %1 FROM schlag WHERE idSchlag > 2 ORDER BY idSchlag").arg(S(columns)));
    }
    qint64 storedFields() const { return testdb::value(fieldsPath, S("SELECT COUNT(*) FROM schlag")).toLongLong(); }

    dbtest::TempDatabases databases;
    RealDefinitions definitions;
    MessageRecorder messages;
    QString transferPath;
    QString fieldsPath;
    Database transferDb{nullptr, S("ucAndi")};
    Database fieldRecords{nullptr, S("ucFeldra")};
    Dataset uqAndi{nullptr, S("uqAndi")};
    DataSource udsAndi{nullptr, S("udsAndi")};
    std::unique_ptr<FarmFieldsOfYear> target;
};

TEST_F(AndiTransferTest, TransfersEachFieldOnceFromItsSubFieldA)
{
    // Field 12 has three sub-fields, A in the middle; field 13 has no A and
    // stays out; field 14's A is written with blanks around it.
    seed({{"12", "B", 0.3, 0.3, 0, "Am Weg B"},
          {"12", "A", 2.5, 2.0, 0, "Am Weg"},
          {"12", "C", 0.2, 0.2, 0, "Am Weg C"},
          {"13", "B", 1.0, 1.0, 0, "Ohne A"},
          {"14", " A ", 0.8, 0, 0, "Bach"}});
    readTransferRows();
    uqAndi.setRecNo(3);

    transferRead();

    EXPECT_EQ(newFields("idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa"),
              (QList<QVariantList>{{qint64(3), S("2025"), qint64(12), S("Am Weg"), 2.5},
                                   {qint64(3), S("2025"), qint64(14), S("Bach"), 0.8}}));
    EXPECT_EQ(messages.numbers(), QList<int>{13});
    EXPECT_EQ(messages.at(0).kind, MessageKind::Info);
    // The target lists them beside the field it had, saved.
    EXPECT_EQ(target->query.recordCount(), 3);
    EXPECT_FALSE(target->query.updatesPending());
    // The transfer rows are only read.
    EXPECT_EQ(uqAndi.recordCount(), 5);
    EXPECT_EQ(uqAndi.recNo(), 3);
    EXPECT_FALSE(uqAndi.updatesPending());
    EXPECT_EQ(testdb::value(transferPath, S("SELECT COUNT(*) FROM t_andi")).toLongLong(), 5);
}

TEST_F(AndiTransferTest, FieldWithoutSubFieldsComesOverFromItsOnlyRow)
{
    // Field 30 has no sub-field, nor field 33 (a name of blanks); field 31
    // has sub-field A and a row without one between its sub-fields; field
    // 32 has sub-field B alone.
    seed({{"30", "", 1.25, 0, 0, "Ohne Teilschlag"},
          {"31", "A", 2.5, 2.0, 0, "Mit A"},
          {"31", "", 0, 0, 0, "Mit A, Lücke"},
          {"31", "B", 0.5, 0.5, 0, "Mit A, B"},
          {"32", "B", 0.5, 0.5, 0, "Nur B"},
          {"33", "  ", 0.75, 0, 0, "Leerer Name"}});

    transfer();

    EXPECT_EQ(newFields("SchlagNr, SchlagName, SchlagHa"),
              (QList<QVariantList>{{qint64(30), S("Ohne Teilschlag"), 1.25},
                                   {qint64(31), S("Mit A"), 2.5},
                                   {qint64(33), S("Leerer Name"), 0.75}}));
}

TEST_F(AndiTransferTest, FieldSizeIsTheFieldsSizeOrTheSumOfItsSubFieldsAreas)
{
    const struct {
        const char *name;
        std::vector<AndiRow> rows; // the first is the row of sub-field A
        double size;
    } cases[] = {
        {"size of row A wins", {{"1", "A", 2.5, 0.7, 0.1}, {"1", "B", 0, 0.3, 0}}, 2.5},
        {"rounded to four decimals", {{"2", "A", 1.23456, 0, 0}}, 1.2346},
        {"sum of the sub-fields", {{"3", "A", 0, 0.7, 0}, {"3", "B", 0, 0.3, 0}}, 1.0},
        // A row whose size is its sub-field's carries no size of the field.
        {"nothing on row A", {{"4", "A", 0, 0, 0}, {"4", "B", 0.3, 0.3, 0.2}}, 0.3},
        {"size of another row", {{"6", "A", 3.0, 3.0, 0}, {"6", "B", 5.0, 2.0, 0}}, 5.0},
        {"sub-field sizes on every row", {{"7", "A", 0.6, 0.6, 0}, {"7", "B", 0.3, 0.3, 0}}, 0.9},
        {"no size at all", {{"8", "A", 0, 0, 0}, {"8", "B", 0, 0, 0}}, 0},
        {"sum of the drawn areas", {{"5", "A", 0, 0, 0.4}, {"5", "B", 0, 0, 0.6}}, 1.0},
        {"sizes before drawn areas", {{"9", "A", 0, 0, 0.4}, {"9", "B", 0.9, 0.9, 0.6}}, 0.9},
        // Field numbers are compared as the text they are, not pasted into
        // the statement: no syntax error, no other field's rows.
        {"number with a letter", {{"12a", "A", 0, 0.7, 0}, {"12a", "B", 0, 0.3, 0}}, 1.0},
        {"its numeric neighbour", {{"12", "A", 0, 4.0, 0}, {"12", "B", 0, 1.0, 0}}, 5.0},
        {"number that reads as SQL", {{"1) OR (1=1", "A", 0, 0.7, 0}}, 0.7},
    };
    for (const auto &c : cases)
        for (AndiRow row : c.rows) {
            row.schlagName = c.name;
            seed({row});
        }

    transfer();

    QMap<QString, double> sizes;
    for (const QVariantList &row : newFields("SchlagName, SchlagHa"))
        sizes.insert(row[0].toString(), row[1].toDouble());
    ASSERT_EQ(sizes.size(), std::ssize(cases));
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(sizes.value(S(c.name), -1), c.size) << c.name;
}

TEST_F(AndiTransferTest, CropTextsComeFromTheCatalogueOfTheApplicationYearAndTheYearBefore)
{
    const struct {
        const char *schlagNr;
        const char *code;
        const char *codeVJ;
        const char *mainCrop;
        const char *previousCrop;
    } cases[] = {
        {"1", "901", "902", "901 Neukultur", "902 Altkultur"},
        // Right after a field with crops: codes the years do not know.
        {"2", "999", "901", "", ""},
        {"3", "902", "052", "", "052 Weizen"},
        // The previous year's code is compared as the export wrote it.
        {"4", "052", "52", "052 Weizen", ""},
    };
    for (const auto &c : cases)
        seed({{.schlagNr = c.schlagNr, .subField = "A", .code = c.code, .codeVJ = c.codeVJ}});

    transfer();

    const QList<QVariantList> stored = newFields("SchlagNr, HauptfrNr, VorfrNr");
    ASSERT_EQ(stored.size(), std::ssize(cases));
    for (qsizetype i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i][0].toString(), S(cases[i].schlagNr));
        EXPECT_EQ(stored[i][1].toString(), S(cases[i].mainCrop)) << cases[i].schlagNr;
        EXPECT_EQ(stored[i][2].toString(), S(cases[i].previousCrop)) << cases[i].schlagNr;
    }
}

TEST_F(AndiTransferTest, NewFieldsGetFarmCropYearAndTheTemplatesDefaults)
{
    seed({{.schlagNr = "7", .subField = "A", .schlagGr = 1.5}});
    // A farm key beyond 16 bits stays the farm's.
    target = OpenFarmFieldsOfYear(fieldRecords, 65537, kCropYear);

    transfer(65537);

    const struct {
        const char *column;
        const char *stored; // as SQLite writes the value as text
    } cases[] = {
        {"idBetrieb", "65537"},
        {"Jahr", "2025"}, // the main window's year, not the application year
        {"ZFAusDat", "1899-12-30"},
        {"SaatDatum", "1899-12-30"},
        {"SaatDatum2", "1899-12-30"},
        {"Kqm", "0"},
        {"ZFErtr", "0.0"},
        {"ZAWert", "0.0"},
        {"Versicherung", "0.0"},
        {"GesErtr", "0.0"},
        {"HauptfrNr", ""},
        {"ZA", "<null>"},    // a template row without a type
        {"Sorte", "<null>"}, // not in the template
    };
    for (const auto &c : cases) {
        const std::string sql = "SELECT " + std::string(c.column) + " FROM schlag WHERE idSchlag = 3";
        EXPECT_EQ(dbtest::scalar(fieldsPath, sql.c_str()), c.stored) << c.column;
    }
}

TEST_F(AndiTransferTest, EmptyTransferTableAppendsNothingAndStillReports)
{
    transfer();

    EXPECT_EQ(storedFields(), 2);
    EXPECT_EQ(target->query.recordCount(), 1);
    EXPECT_EQ(messages.numbers(), QList<int>{13});
}

TEST_F(AndiTransferTest, SecondTransferAppendsTheFieldsAgain)
{
    seed({{.schlagNr = "5", .subField = "A", .schlagName = "Wiese"}});

    transfer();
    transfer();

    EXPECT_EQ(newFields("SchlagNr, SchlagName"),
              (QList<QVariantList>{{qint64(5), S("Wiese")}, {qint64(5), S("Wiese")}}));
    EXPECT_EQ(target->query.recordCount(), 3);
}

TEST_F(AndiTransferTest, RefusesATemplateWithoutFarmAndYearBeforeAppendingAnything)
{
    seed({{.schlagNr = "5", .subField = "A"}});
    readTransferRows();
    const struct {
        const char *what;
        const char *templateKey;
        QString library;
    } cases[] = {
        {"no template", "", kDefinitionsLibrary},
        {"three rows", "FLDANB", kDefinitionsLibrary},
        {"rows of other fields", "FLDKART", kDefinitionsLibrary},
        {"no definitions library", "VXSCHLAG", databases.path(S("missing.so"))},
    };
    for (const auto &c : cases) {
        SetDefinitionsLibraryPath(c.library);
        EXPECT_THROW(transferRead(kFarm, S(c.templateKey)), ExchangeError) << c.what;
        SetDefinitionsLibraryPath(kDefinitionsLibrary);
        EXPECT_EQ(storedFields(), 2) << c.what;
        EXPECT_EQ(target->query.recordCount(), 1) << c.what;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AndiTransferTest, FailureHalfWayStoresNoneOfTheFields)
{
    seed({{.schlagNr = "1", .subField = "A", .schlagName = "Erster"},
          {.schlagNr = "2", .subField = "A", .schlagName = "Zweiter"},
          {.schlagNr = "3", .subField = "A", .schlagName = "Dritter"}});
    testdb::exec(fieldsPath, S("CREATE TRIGGER refuse BEFORE INSERT ON schlag WHEN NEW.SchlagName = 'Zweiter' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

    EXPECT_THROW(transfer(), DatabaseError);

    EXPECT_EQ(storedFields(), 2);
    EXPECT_FALSE(fieldRecords.inTransaction());
    EXPECT_EQ(target->query.recordCount(), 1);
    EXPECT_FALSE(target->query.updatesPending());
    EXPECT_EQ(target->query.state(), DatasetState::Browse);
    EXPECT_TRUE(messages.isEmpty());

    // The target is fit for the next transfer.
    testdb::exec(fieldsPath, S("DROP TRIGGER refuse;"));
    transfer();
    EXPECT_EQ(storedFields(), 5);
    EXPECT_EQ(target->query.recordCount(), 4);
}

TEST_F(AndiTransferTest, TemplateRowsReadTheirValueByType)
{
    const struct {
        const char *row;   // one template row: field|type|default|
        const char *value; // given for it
        const char *stored;
    } cases[] = {
        {"SchlagHa|CUR|0.00|", "2,5", "2.5"},
        {"SchlagHa|CUR|0.00|", "1.23456", "1.2346"},
        {"SchlagHa|CUR|0.00|", "viel", "0.0"},
        {"SchlagHa|CUR|0.75|", " ", "0.75"}, // blank: the default
        {"Kqm|INT|0|", "42", "42"},
        {"Kqm|INT|0|", "12a", "0"},
        {"Kqm|INT|0|", "99999999999", "0"}, // above the input limit
        {"SaatDatum|DAT|30.12.1899|", "15.04.2025", "2025-04-15"},
        {"SaatDatum|DAT|30.12.1899|", "kein Datum", "1000-01-01"},
        {"SaatDatum|DAT|30.12.1899|", "", "1899-12-30"},
        {"Sorte|STR|Standard|", "Julius", "Julius"},
        {"Sorte|STR|Standard|", "", "Standard"},
        {"Sorte||Standard|", "Julius", "<null>"}, // no type: nothing is set
    };
    for (const auto &c : cases) {
        const TDim2Arr recordTemplate = SplitTable(S(c.row) + QLatin1Char(';'), 3);
        InsertFromTemplate(target->query, recordTemplate, {S(c.value)});
        ApplyInTransaction(target->query);
        const std::string column = str(recordTemplate[0][0]);
        EXPECT_EQ(dbtest::scalar(fieldsPath, ("SELECT " + column + " FROM schlag ORDER BY idSchlag DESC").c_str()),
                  c.stored)
            << c.row << " " << c.value;
    }
}

TEST_F(AndiTransferTest, OpensTheFieldsOfOneFarmAndYear)
{
    testdb::exec(fieldsPath,
                 S("INSERT INTO schlag (idBetrieb, Jahr, SchlagNr) VALUES (3, '2025', 2), (3, '2024', 3);"));
    const struct {
        qint64 farm;
        const char *year;
        QList<qint64> numbers;
    } cases[] = {
        {3, "2025", {1, 2}},
        {3, "2024", {3}},
        {4, "2025", {1}},
        {3, "2025) OR (1=1", {}},
    };
    for (const auto &c : cases) {
        const std::unique_ptr<FarmFieldsOfYear> fields = OpenFarmFieldsOfYear(fieldRecords, c.farm, S(c.year));
        QList<qint64> numbers;
        for (fields->query.first(); !fields->query.eof(); fields->query.next())
            numbers.append(fields->query.fieldByName(S("SchlagNr")).asInteger());
        EXPECT_EQ(numbers, c.numbers) << c.farm << " " << c.year;
        EXPECT_EQ(fields->dataSource.dataset(), &fields->query);
    }
}

} // namespace
