// Fuzzes the XML import with its row writer: the first byte of an input
// picks the year group, the rest is read as that year's export and written
// into t_andi of a scratch transfer database.
//
// What counts as a finding: a crash, a sanitizer report, or an exception
// other than the one a damaged file is allowed to raise (ExchangeError).
// fuzz_seeds writes a seed per year group (the tests' standard export).

#include "core/data/Database.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "exchange/core/AndiExchange.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// One year of each group, in the order of the groups.
constexpr int kYears[] = {2009, 2011, 2015, 2016, 2019, 2020, 2023};
constexpr size_t kGroups = sizeof(kYears) / sizeof(kYears[0]);

// The transfer database as the build makes it: schema and crop catalogue
// from data/.
void createTransferDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        std::abort();
    for (const char *name : {"andixml.sql", "andixml_kultur.sql"}) {
        QFile file(QStringLiteral(DIDUD_SOURCE_DIR "/data/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly)
            || sqlite3_exec(db, file.readAll().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    }
    sqlite3_close(db);
}

struct Harness {
    QTemporaryDir folder;
    Database db{nullptr, QStringLiteral("ucAndi")};

    Harness()
    {
        SetDefinitionsLibraryPath(QStringLiteral(DIDUD_DEFINITIONS_LIBRARY));
        SetMessagePresenter([](const MessageRequest &) { return MessageAnswer::Ok; });
        const QString path = folder.filePath(QStringLiteral("AndiXml.db3"));
        createTransferDatabase(path);
        db.open(path);
        // A scratch file: every row's own transaction need not reach the disk.
        db.execute(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY"));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    if (size == 0)
        return 0;
    const int year = kYears[data[0] % kGroups];
    const QByteArrayView xml(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    ClearTransferTable(harness.db);
    AndiRowWriter writer(harness.db, year, {});
    QString name;
    try {
        ImportAndiXmlData(xml, year, name, [&writer](const AndiFieldAttrs &field) { writer.WriteAndiRows(field); });
    } catch (const ExchangeError &) {
        // A damaged file: the run shows the error, nothing else happens.
    }
    return 0;
}
