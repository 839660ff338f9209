#pragma once
// Shared fixture of the exchange tests: a program folder of its own holding
// the transfer database as the build made it and a message file whose texts
// name their number, a data folder, the real definitions library, and a
// connection to the data folder's transfer database. What t_andi holds is
// read through a connection of its own, never through the program's layer.

#include "core/data/Database.h"
#include "core/services/struktur.h"
#include "exchange/core/AndiExchange.h"

#include "definitions.h"
#include "messages.h"
#include "test_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <map>
#include <stdexcept>
#include <vector>

namespace xtest {

inline const QString kShippedTransferDb = QStringLiteral(DIDUD_BIN_DIR "/AndiXml.db3");

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
}

// One row of t_andi, column name -> value (null for NULL).
using Row = std::map<QString, QVariant>;

class Sandbox {
public:
    Sandbox()
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        QDir().mkpath(programFolder());
        QDir().mkpath(dataFolder());
        writeFile(programFolder() + QStringLiteral("Message.ini"), NumberedMessageFile());
        if (!testdb::copyDatabase(programFolder() + QStringLiteral("AndiXml.db3"), kShippedTransferDb))
            throw std::runtime_error("no AndiXml.db3 in the build's output folder");
        PrgConf = TPrgConf();
        PrgConf.ProgramFolder = programFolder();
        PrgConf.DataFolder = dataFolder();
    }
    ~Sandbox() { PrgConf = TPrgConf(); }

    QString programFolder() const { return dir_.filePath(QStringLiteral("prog")) + QLatin1Char('/'); }
    QString dataFolder() const { return dir_.filePath(QStringLiteral("data")); }
    QString path(const QString &name) const { return dir_.filePath(name); }
    QString transferDbPath() const { return dataFolder() + QStringLiteral("/AndiXml.db3"); }

    // The data folder's transfer database, placed and opened as the window
    // does it.
    Database &db()
    {
        if (!db_.isOpen())
            OpenTransferDatabase(db_, dataFolder());
        return db_;
    }

    // Runs SQL on a connection of its own.
    void exec(const QString &sql) const { testdb::exec(transferDbPath(), sql); }

    // Every row of t_andi in key order.
    std::vector<Row> rows() const { return rowsOf(transferDbPath()); }

    static std::vector<Row> rowsOf(const QString &dbPath)
    {
        std::vector<Row> rows;
        testdb::Connection db(dbPath, SQLITE_OPEN_READONLY);
        const int n = db.forEachRow("SELECT * FROM t_andi ORDER BY idAndi", [&rows](sqlite3_stmt *stmt) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row[QString::fromUtf8(sqlite3_column_name(stmt, c))] = testdb::columnValue(stmt, c);
            rows.push_back(std::move(row));
            return true;
        });
        if (n < 0)
            throw std::runtime_error("cannot read t_andi: " + db.error());
        return rows;
    }

    // The key counter of t_andi (-1 when it has none).
    qint64 counter() const
    {
        qint64 seq = -1;
        testdb::Connection db(transferDbPath(), SQLITE_OPEN_READONLY);
        db.forEachRow("SELECT seq FROM sqlite_sequence WHERE name = 't_andi'", [&seq](sqlite3_stmt *stmt) {
            seq = sqlite3_column_int64(stmt, 0);
            return false;
        });
        return seq;
    }

private:
    QTemporaryDir dir_;
    RealDefinitions definitions_;
    Database db_{nullptr, QStringLiteral("ucAndi")};
};

// A value as the test writes its expectation: text, or hectares as a number.
inline QVariant text(const char *value)
{
    return QString::fromUtf8(value);
}

// The fields of a row that differ from the expectation, one per line.
inline std::string differences(const Row &actual, const Row &expected)
{
    std::string out;
    for (const auto &[column, want] : expected) {
        const auto it = actual.find(column);
        const QVariant have = it == actual.end() ? QVariant() : it->second;
        bool same = have.isNull() == want.isNull();
        if (same && !want.isNull()) {
            if (want.typeId() == QMetaType::Double)
                same = have.typeId() == QMetaType::Double && qRound64(have.toDouble() * 10000) == qRound64(want.toDouble() * 10000);
            else
                same = have.toString() == want.toString() && have.typeId() != QMetaType::Double;
        }
        if (!same)
            out += column.toStdString() + ": " + (have.isNull() ? std::string("NULL") : have.toString().toStdString())
                 + ", expected " + (want.isNull() ? std::string("NULL") : want.toString().toStdString()) + "\n";
    }
    return out;
}

} // namespace xtest
