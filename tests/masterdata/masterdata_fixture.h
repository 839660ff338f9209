#pragma once
// Shared fixture of the master-data tests: a temporary copy of the sample
// database (or of the empty template), the real definitions library, a
// program folder of its own with a message file whose texts name their
// number, and a log that answers every message box instead of showing it.

#include "core/Database.h"
#include "core/DllFunc.h"
#include "core/Messages.h"
#include "core/struktur.h"

#include "test_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <stdexcept>

namespace mdtest {

inline const QString kLibrary = QStringLiteral(DIDUD_BIN_DIR "/libTabdef32.so");
using testdb::kSampleDatabase;
inline const QString &kEmptyDatabase = testdb::kTemplateDatabase;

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
        if (!testdb::copyDatabase(dbPath_, database))
            throw std::runtime_error("the build makes " + database.toStdString());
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
    void exec(const QString &sql) const { testdb::exec(dbPath_, sql); }
    // The first column of the first row (null when there is none).
    QVariant value(const QString &sql) const { return testdb::value(dbPath_, sql); }
    // Every row; numbers as qint64 or double, texts as QString, NULL as null.
    QList<QVariantList> query(const QString &sql) const { return testdb::query(dbPath_, sql); }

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
