#pragma once
// A database for the window tests: a file in a temporary folder made from SQL
// text, with the program's connection open on it, and read back through a
// connection of its own (what really landed in the file).

#include "core/data/Database.h"

#include "definitions.h"
#include "messages.h"
#include "test_database.h"
#include "typing.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <stdexcept>

namespace windowtest {

class TempDatabase {
public:
    explicit TempDatabase(const QString &sql)
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        path_ = dir_.filePath(QStringLiteral("test.db3"));
        testdb::createDatabase(path_, sql.toUtf8());
        db_.open(path_);
    }

    Database &db() { return db_; }
    const QString &path() const { return path_; }

    // Runs SQL on a connection of its own.
    void exec(const QString &sql) const { testdb::exec(path_, sql); }
    // The first column of the first row as SQLite holds it: qint64, double,
    // QString, or a null QVariant (also when there is no row).
    QVariant value(const QString &sql) const { return testdb::value(path_, sql); }

private:
    QTemporaryDir dir_;
    QString path_;
    Database db_;
};

} // namespace windowtest
