#pragma once
// Database fixtures of the dataset-layer tests: every test makes its own
// database files in a temporary folder, from the schema in data/ or from a
// few lines of SQL of its own.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace dbtest {

inline QString sourcePath(const QString &relative)
{
    return QStringLiteral(DIDUD_TEST_SOURCE_DIR "/") + relative;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

inline QByteArray schemaSql()
{
    return readFile(sourcePath(QStringLiteral("data/schema.sql")));
}

inline QByteArray sampleSql()
{
    return readFile(sourcePath(QStringLiteral("data/sample.sql")));
}

// Creates (or extends) the database file with the SQL text, through SQLite
// directly: the fixtures do not depend on the layer under test.
inline void runSql(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// One value of the first row of a query, read by a separate connection.
inline std::string scalar(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    std::string result = "<error>";
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW)
                result = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                    ? "<null>"
                    : reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            else if (rc == SQLITE_DONE)
                result = "<none>";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

// A temporary folder with database files made from SQL.
class TempDatabases {
public:
    TempDatabases() { EXPECT_TRUE(dir_.isValid()); }
    QString path(const QString &name) const { return dir_.filePath(name); }
    // A database with the field-record schema plus optional SQL.
    QString withSchema(const QByteArray &extraSql = {}, const QString &name = QStringLiteral("Feldra.db3")) const
    {
        const QString file = path(name);
        runSql(file, schemaSql());
        if (!extraSql.isEmpty())
            runSql(file, extraSql);
        return file;
    }
    QString withSql(const QByteArray &sql, const QString &name = QStringLiteral("test.db3")) const
    {
        const QString file = path(name);
        runSql(file, sql);
        return file;
    }

private:
    QTemporaryDir dir_;
};

} // namespace dbtest
