#pragma once
// Database fixtures of the dataset-layer tests: every test makes its own
// database files in a temporary folder, from the schema in data/ or from a
// few lines of SQL of its own.

#include "test_database.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dbtest {

using testdb::scalar;

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

inline QByteArray sampleSql()
{
    return testdb::readSourceFile(QStringLiteral("data/sample.sql"));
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
        testdb::createFromSchema(file, extraSql);
        return file;
    }
    QString withSql(const QByteArray &sql, const QString &name = QStringLiteral("test.db3")) const
    {
        const QString file = path(name);
        testdb::createDatabase(file, sql);
        return file;
    }

private:
    QTemporaryDir dir_;
};

} // namespace dbtest
