#pragma once
// Shared fixture of the master-data tests: a temporary copy of the sample
// database (or of the empty template), the real definitions library, a
// program folder of its own with a message file whose texts name their
// number, and a log that answers every message box instead of showing it.

#include "core/Database.h"
#include "core/DllFunc.h"
#include "core/Messages.h"
#include "core/struktur.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <stdexcept>

namespace mdtest {

inline const QString kLibrary = QStringLiteral(DIDUD_BIN_DIR "/libTabdef32.so");
inline const QString kSampleDatabase = QStringLiteral(DIDUD_BIN_DIR "/sample/Feldra.db3");
inline const QString kEmptyDatabase = QStringLiteral(DIDUD_BIN_DIR "/Feldra.db3");

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
}

// One message box as the code under test asked for it.
struct Shown {
    QString text;
    QString caption;
    bool question = false;
    // The number of a numbered message ("Meldung 7" in the test's file), 0
    // for a text the program holds itself.
    int number() const
    {
        return text.startsWith(QStringLiteral("Meldung ")) ? text.mid(8).toInt() : 0;
    }
};

// Records every box; questions get the scripted answers in order, then Yes.
class MessageLog {
public:
    MessageLog()
        : scope_([this](const MessageRequest &request) {
              shown.append({request.text, request.caption, request.buttons == MessageButtons::YesNo});
              if (request.buttons != MessageButtons::YesNo)
                  return MessageAnswerOk;
              return answers.isEmpty() ? MessageAnswerYes : answers.takeFirst();
          })
    {
    }
    QList<int> numbers() const
    {
        QList<int> result;
        for (const Shown &s : shown)
            result.append(s.number());
        return result;
    }
    QList<Shown> shown;
    QList<int> answers;

private:
    ScopedMessagePresenter scope_;
};

// A program folder with Message.ini, a copy of a database, the real
// definitions library and an open connection.
class Sandbox {
public:
    explicit Sandbox(const QString &database = kSampleDatabase)
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        QDir().mkpath(programFolder());
        QByteArray messages = "[Message]\n";
        for (int n = 1; n <= 40; ++n)
            messages += QByteArray::number(n) + "=Meldung " + QByteArray::number(n) + "\n";
        writeFile(programFolder() + QStringLiteral("Message.ini"), messages);
        dbPath_ = dir_.filePath(QStringLiteral("Feldra.db3"));
        if (!QFile::copy(database, dbPath_))
            throw std::runtime_error("the build makes " + database.toStdString());
        QFile(dbPath_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        SetDefinitionsLibraryPath(kLibrary);
        PrgConf = TPrgConf();
        PrgConf.ProgramFolder = programFolder();
        PrgConf.DataFolder = dir_.path();
        PrgConf.ParaIniPath = dir_.filePath(QStringLiteral("VXPara.ini"));
        PrgConf.SelectedYear = QStringLiteral("2025");
        db_.open(dbPath_);
    }
    ~Sandbox()
    {
        SetDefinitionsLibraryPath({});
        PrgConf = TPrgConf();
    }

    QString programFolder() const { return dir_.filePath(QStringLiteral("prog")) + QLatin1Char('/'); }
    QString path(const QString &name) const { return dir_.filePath(name); }
    const QString &dbPath() const { return dbPath_; }
    Database &db() { return db_; }

    // Runs SQL on a connection of its own: what the file really holds.
    void exec(const QString &sql) const
    {
        sqlite3 *raw = openRaw();
        char *error = nullptr;
        const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(raw);
        if (rc != SQLITE_OK)
            throw std::runtime_error("exec: " + message);
    }

    // The first column of the first row (null when there is none).
    QVariant value(const QString &sql) const
    {
        const QList<QVariantList> rows = query(sql);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }

    // Every row; numbers as qint64 or double, texts as QString, NULL as null.
    QList<QVariantList> query(const QString &sql) const
    {
        sqlite3 *raw = openRaw();
        sqlite3_stmt *stmt = nullptr;
        QList<QVariantList> rows;
        if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(raw);
            sqlite3_close(raw);
            throw std::runtime_error("query: " + message);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.append(QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.append(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT:
                    row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                                 sqlite3_column_bytes(stmt, c)));
                    break;
                default:
                    row.append(QVariant());
                    break;
                }
            }
            rows.append(row);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return rows;
    }

    // The whole table as text, to compare before and after.
    QString dump(const QString &table) const
    {
        QString text;
        for (const QVariantList &row : query(QStringLiteral("SELECT * FROM ") + table))
            for (const QVariant &v : row)
                text += (v.isNull() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|');
        return text;
    }

private:
    sqlite3 *openRaw() const
    {
        sqlite3 *raw = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(dbPath_).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            throw std::runtime_error("cannot open the test database");
        sqlite3_busy_timeout(raw, 2000);
        return raw;
    }

    QTemporaryDir dir_;
    QString dbPath_;
    Database db_;
};

} // namespace mdtest

#include "core/DBFunc.h"
#include "core/DataModule.h"

namespace mdtest {

// The data module as the program's start leaves it: the connection open on
// the sandbox's database and the farm list open.
class DataModuleFixture {
public:
    explicit DataModuleFixture(const QString &databasePath)
    {
        dm.ucFeldra->open(databasePath);
        dm.uqBetr = NewQuery(&dm, QStringLiteral("uqBetr"));
        dm.udsBetr = NewDataSource(&dm, QStringLiteral("udsBetr"));
        SetupQuery(*dm.uqBetr, *dm.udsBetr, *dm.ucFeldra, nullptr, QString(), QString(), QStringLiteral("betrieb"),
                   QStringLiteral("idBetrieb"), QStringLiteral("idBetrieb"), true, true);
        RunSql(*dm.uqBetr, GetSql(QStringLiteral("BETR")), true);
        dmDidud = &dm;
    }
    ~DataModuleFixture() { dmDidud = nullptr; }

    TdmDidud dm;
};

} // namespace mdtest

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
