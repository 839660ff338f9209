#pragma once
// Shared fixture of the master-data tests: a database of their own (the
// master-data fixture of tests/support, or an empty one), the real
// definitions library, a program folder of its own with a message file whose
// texts name their number, and a recorder that answers every message box
// instead of showing it.

#include "core/data/Database.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"

#include "definitions.h"
#include "messages.h"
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

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
}

// The recorder of the master-data tests: questions are answered Yes unless
// an answer was scripted.
using MessageLog = MessageRecorder;

// A program folder with Message.ini, a copy of a database, the real
// definitions library and an open connection.
class Sandbox {
public:
    enum class Content { MasterData, Empty };

    explicit Sandbox(Content content = Content::MasterData)
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        QDir().mkpath(programFolder());
        writeFile(programFolder() + QStringLiteral("Message.ini"), NumberedMessageFile());
        dbPath_ = dir_.filePath(QStringLiteral("Feldra.db3"));
        if (content == Content::MasterData)
            testdb::createMasterDataFixture(dbPath_);
        else
            testdb::createFromSchema(dbPath_);
        SetDefinitionsLibraryPath(kDefinitionsLibrary);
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

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"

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
        SetupQuery(*dm.uqBetr, *dm.udsBetr, *dm.ucFeldra, {.table = QStringLiteral("betrieb"), .keyFields = QStringLiteral("idBetrieb"), .sortOrder = QStringLiteral("idBetrieb")});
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

#include "core/widgets/GridFrame.h"
#include "masterdata/MasterEditor.h"

#include <QTest>

#include <memory>

namespace mdtest {

// An editor window as the dispatcher shows it, at a size that shows its list.
template <class Editor>
std::unique_ptr<Editor> Open()
{
    auto editor = std::make_unique<Editor>();
    editor->resize(1100, 700);
    editor->show();
    return editor;
}

// Clicks the first cell of a row of the editor's list.
inline void ClickRow(TMasterEditor &editor, int row)
{
    QTableView *grid = editor.GridFrame()->dbgGrid;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
}

} // namespace mdtest
