#pragma once
// Another program on the same database file, for the tests of what the
// program does when it meets another program's lock: a write lock (readers
// still read), an exclusive lock (nobody else even reads), or a reader inside
// a transaction (a writer's COMMIT cannot finish).

#include "core/data/Database.h"

#include <QString>
#include <QStringList>

class OtherProgram {
public:
    explicit OtherProgram(const QString &path) { db_.open(path); }
    // Statements separated by "; ", one after the other:
    // lock("BEGIN; SELECT COUNT(*) FROM schlag") holds a read transaction.
    void lock(const char *how)
    {
        for (const QString &statement : QString::fromUtf8(how).split(QStringLiteral("; "), Qt::SkipEmptyParts))
            db_.execute(statement);
    }
    // Ends what the other program holds (nothing when it holds nothing).
    void release()
    {
        if (db_.inTransaction())
            db_.rollback();
    }

private:
    Database db_;
};
