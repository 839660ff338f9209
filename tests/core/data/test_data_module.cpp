// The data module's own rules: where the data folder is, the parameter file,
// and the one-time upgrade of an old field table (all or nothing).
#include "core/data/DataModule.h"
#include "records/core/FieldRecords.h"

#include "db_fixture.h"
#include "messages.h"
#include "read_only_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <iostream>
#include <memory>

#include <signal.h>
#include <sys/resource.h>

namespace {

// The old layout of the field table: Kqm was a real number and idHauptFr
// still existed.
const QByteArray kOldSchlag = R"sql(
CREATE TABLE schlag (idSchlag INTEGER PRIMARY KEY AUTOINCREMENT, idBetrieb INTEGER, Jahr TEXT,
  SchlagNr INTEGER, idHauptFr INTEGER, Kqm REAL, Sorte TEXT);
INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, idHauptFr, Kqm, Sorte) VALUES
  (1, '2024', 1, 7, 12, 'Julius'), (1, '2024', 2, 8, 350.5, 'Avatar'), (1, '2024', 3, NULL, NULL, NULL);
)sql";

// Everything a failed upgrade must leave untouched: the table's definition,
// its indexes and every value.
std::string tableSnapshot(const QString &db)
{
    return dbtest::scalar(db, "SELECT group_concat(sql, ' | ') FROM sqlite_master WHERE tbl_name = 'schlag'") +
           " || " +
           dbtest::scalar(db, "SELECT group_concat(quote(idSchlag) || ',' || quote(idHauptFr) || ',' || "
                              "quote(Kqm) || ',' || quote(Sorte), ';') FROM schlag");
}

TEST(DataModule, DataFolderIsThePathUpToFeldraDb3ExactCase)
{
    EXPECT_EQ(DataFolderOf(QStringLiteral("/x/Daten/Feldra.db3")), QStringLiteral("/x/Daten"));
    EXPECT_EQ(DataFolderOf(QStringLiteral("/x/Daten/feldra.db3")), QString());
    EXPECT_EQ(DataFolderOf(QStringLiteral("/x/Daten/Andere.db3")), QString());
    EXPECT_EQ(DataFolderOf(QString()), QString());
}

TEST(DataModule, OldFieldTableIsUpgradedOnceKeepingSeedValues)
{
    dbtest::TempDatabases dbs;
    const QString path = dbs.withSql(kOldSchlag);
    Database db;
    db.open(path);

    CheckParaFileAndSchema(db, QString());

    EXPECT_EQ(dbtest::scalar(path, "SELECT count(*) FROM pragma_table_info('schlag') WHERE name = 'idHauptFr'"),
              "0");
    EXPECT_EQ(dbtest::scalar(path, "SELECT type || ' ' || dflt_value FROM pragma_table_info('schlag') "
                                   "WHERE name = 'Kqm'"),
              "INTEGER '0'");
    EXPECT_EQ(dbtest::scalar(path, "SELECT group_concat(quote(Kqm), ',') FROM schlag ORDER BY idSchlag"),
              "12,350.5,NULL");
    EXPECT_EQ(dbtest::scalar(path, "SELECT group_concat(Sorte, ',') FROM schlag"), "Julius,Avatar");

    // The upgraded table has nothing left to upgrade.
    const std::string upgraded = tableSnapshot(path);
    CheckParaFileAndSchema(db, QString());
    EXPECT_EQ(tableSnapshot(path), upgraded);
}

TEST(DataModule, FailedUpgradeLeavesTheTableExactlyAsItWas)
{
    dbtest::TempDatabases dbs;
    // An index on idHauptFr makes the last statement (dropping the column)
    // fail after the first four have changed the table.
    const QString path = dbs.withSql(kOldSchlag + "CREATE INDEX ixHauptFr ON schlag (idHauptFr);");
    const std::string before = tableSnapshot(path);
    Database db;
    db.open(path);

    EXPECT_THROW(CheckParaFileAndSchema(db, QString()), DatabaseError);

    EXPECT_EQ(tableSnapshot(path), before);
    EXPECT_FALSE(db.inTransaction());
    // The next start meets the same old layout and fails the same clean way.
    EXPECT_THROW(CheckParaFileAndSchema(db, QString()), DatabaseError);
    EXPECT_EQ(tableSnapshot(path), before);
}

TEST(DataModule, ParameterFileIsCreatedOnceWithItsOneLine)
{
    dbtest::TempDatabases dbs;
    Database db;
    db.open(dbs.withSchema());
    QTemporaryDir home;
    const QString para = home.filePath(QStringLiteral("VORuzuv/Ini/VXPara.ini"));

    CheckParaFileAndSchema(db, para);
    EXPECT_EQ(dbtest::readFile(para), QByteArray("[Database]\n"));

    // A file that exists (with the user's layouts in it) is left alone.
    {
        QFile file(para);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("[Grid]\ndbgGridDg=DungName#Dünger#0#200;\n");
    }
    const QByteArray kept = dbtest::readFile(para);
    CheckParaFileAndSchema(db, para);
    EXPECT_EQ(dbtest::readFile(para), kept);
}

// While it lives, this process cannot put a single byte into a file: what a
// full disk does to a write. Writes fail with an error instead of the signal
// the limit raises otherwise.
class FullDisk {
public:
    FullDisk()
    {
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit none = previous_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousHandler_);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit previous_{};
    sighandler_t previousHandler_ = SIG_DFL;
};

TEST(DataModule, ParameterFileThatCannotBeCreatedIsReportedOnceLeavesNoFileAndStopsNothing)
{
    const struct {
        const char *what;
        std::function<std::shared_ptr<void>(const QString &home)> prevent;
        bool oldLayout; // the upgrade still runs (not on a full disk)
    } cases[] = {
        {"disk full", [](const QString &) { return std::make_shared<FullDisk>(); }, false},
        {"a file where the folder should be",
         [](const QString &home) {
             QFile in(home + QStringLiteral("/VORuzuv"));
             EXPECT_TRUE(in.open(QIODevice::WriteOnly));
             return std::shared_ptr<void>();
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dbtest::TempDatabases dbs;
        const QString path = dbs.withSql(c.oldLayout ? kOldSchlag : QByteArray("CREATE TABLE schlag (idSchlag INTEGER PRIMARY KEY);"));
        Database db;
        db.open(path);
        QTemporaryDir home;
        const QString para = home.filePath(QStringLiteral("VORuzuv/Ini/VXPara.ini"));
        MessageRecorder messages;

        bool kept = true;
        {
            const auto prevented = c.prevent(home.path());
            kept = CheckParaFileAndSchema(db, para);
        }

        EXPECT_FALSE(kept);
        EXPECT_FALSE(QFile::exists(para)) << "not even an empty file";
        EXPECT_TRUE(QDir(QFileInfo(para).absolutePath()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << "no temporary file left behind";
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).kind, MessageKind::Warning);
        EXPECT_TRUE(messages.at(0).text.startsWith(QStringLiteral("Die Parameterdatei \u201E") + para))
            << messages.at(0).text.toStdString();
        EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("Spaltenanordnungen"))) << messages.at(0).text.toStdString();
        // Why, and what to do about it.
        EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral(" Bitte "))) << messages.at(0).text.toStdString();
        EXPECT_EQ(dbtest::scalar(path, "SELECT count(*) FROM pragma_table_info('schlag') WHERE name = 'idHauptFr'"), "0");
    }
}

TEST(DataModule, NoParameterFileWhenTheFieldTableCannotBeRead)
{
    dbtest::TempDatabases dbs;
    Database db;
    db.open(dbs.withSql("CREATE TABLE betrieb (idBetrieb INTEGER PRIMARY KEY);"));
    QTemporaryDir home;
    const QString para = home.filePath(QStringLiteral("VORuzuv/Ini/VXPara.ini"));

    EXPECT_THROW(CheckParaFileAndSchema(db, para), DatabaseError);
    EXPECT_FALSE(QFile::exists(para));
}

// The program's schema as a database made before it had its indexes.
QByteArray schemaWithoutIndexes()
{
    QByteArray sql;
    for (const QByteArray &line : testdb::schemaSql().split('\n'))
        if (!line.startsWith("CREATE INDEX"))
            sql += line + '\n';
    return sql;
}

std::string indexes(const QString &db)
{
    return dbtest::scalar(db, "SELECT group_concat(sql, ' | ') FROM "
                              "(SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)");
}

TEST(DataModule, ADatabaseMadeBeforeTheIndexesGetsThoseOfTheSchemaAtTheStart)
{
    dbtest::TempDatabases dbs;
    const QString fresh = dbs.withSchema();
    const QString old = dbs.withSql(schemaWithoutIndexes() + "INSERT INTO bodenunt (idSchlag) VALUES (1), (2);",
                                    QStringLiteral("Alt.db3"));
    ASSERT_EQ(indexes(old), "<null>");
    ASSERT_NE(indexes(fresh), "<null>");
    Database db;
    db.open(old);
    // The record module hands its tables' indexes down as the program starts.
    RegisterFieldRecordIndexes();

    CheckParaFileAndSchema(db, QString());

    EXPECT_EQ(indexes(old), indexes(fresh));
    EXPECT_FALSE(db.inTransaction());
    // The card's reads of one field and of one farm's year find their rows by them.
    for (const char *plan : {"EXPLAIN QUERY PLAN SELECT * FROM ernte WHERE (ernte.idSchlag = 7)",
                             "EXPLAIN QUERY PLAN SELECT * FROM schlag WHERE ((schlag.idBetrieb = 1) AND (schlag.Jahr = 2026))"})
        EXPECT_NE(testdb::query(old, QString::fromLatin1(plan)).first().last().toString().indexOf("USING INDEX"), -1)
            << plan;
}

TEST(DataModule, StartGoesOnWithoutAWordWhenTheIndexesCannotBeCreated)
{
    const struct {
        const char *what;
        std::function<std::shared_ptr<void>(const QString &db)> prevent;
    } cases[] = {
        {"a database that can only be read",
         [](const QString &db) {
             auto file = std::make_shared<ReadOnlyFile>(db);
             if (!file->usable())
                 return std::shared_ptr<void>();
             return std::shared_ptr<void>(file);
         }},
        {"a database another program is writing to",
         [](const QString &db) {
             auto other = std::make_shared<testdb::Connection>(db, SQLITE_OPEN_READWRITE);
             EXPECT_TRUE(other->exec("BEGIN IMMEDIATE"));
             return std::shared_ptr<void>(other);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dbtest::TempDatabases dbs;
        const QString path = dbs.withSql(schemaWithoutIndexes());
        MessageRecorder messages;
        {
            const auto prevented = c.prevent(path);
            if (!prevented) {
                std::cout << "skipped: the file can still be written\n";
                continue;
            }
            Database db;
            db.setPath(path);
            db.setBusyTimeout(20);
            EXPECT_NO_THROW(CheckParaFileAndSchema(db, QString()));
            EXPECT_TRUE(db.isOpen());
            EXPECT_FALSE(db.inTransaction());
        }
        EXPECT_EQ(messages.size(), 0);
        EXPECT_EQ(indexes(path), "<null>");

        // The next start that can create them does.
        Database db;
        db.open(path);
        CheckParaFileAndSchema(db, QString());
        EXPECT_NE(indexes(path), "<null>");
    }
}

} // namespace
