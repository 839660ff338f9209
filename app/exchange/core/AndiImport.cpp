// The import path of one run of the transfer window, and the transfer
// database it fills.
//
// What must stay true:
//  - a refused run (messages 36 and 39) has written nothing: no work folder
//    unpacked, t_andi untouched. The checks therefore look at the paths the
//    run would use before anything is made;
//  - the work folder is the run's own: made fresh by this run (never one
//    that existed before) and removed with its contents however the run
//    ends;
//  - t_andi holds the rows of the last import only: it is emptied, with its
//    key counter, right before the XML is read.

#include "exchange/core/AndiExchange.h"

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/services/DllFunc.h"
#include "core/services/os/FileServices.h"
#include "core/services/IniFile.h"
#include "core/services/Messages.h"
#include "core/services/SafeFile.h"
#include "core/services/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sqlite3.h>

#include <new>

namespace {

// The first year whose export is a ZIP with the XML and the geometries.
constexpr int kFirstZipYear = 2019;

// True when the path holds a character that paths may not hold (the
// definition list DNOT).
bool hasRefusedCharacter(const QString &path)
{
    const QString refused = GetDefinition(QStringLiteral("DNOT"));
    return !refused.isEmpty() && OccursIn(path, refused, true);
}

// The submission folder of an export before 2019: the source path up to and
// including the first occurrence of the registration number's last ten
// digits (the applicant's folder in the data folder of the software).
QString submitFolderOf(const QString &sourceFile, const QString &regNr10)
{
    const qsizetype at = sourceFile.indexOf(regNr10);
    return at < 0 ? QString() : sourceFile.left(at + regNr10.size());
}

AndiRunResult refuse(AndiRunResult result, Msg message)
{
    ShowMessageNumber(message, MessageKind::Error);
    result.message = message;
    return result;
}

} // namespace

QString OutOfMemoryText()
{
    return QStringLiteral("Der Arbeitsspeicher hat nicht gereicht: Es wurde nichts übernommen, die Übergabetabelle "
                          "bleibt, wie sie war. Bitte andere Programme schließen und es noch einmal versuchen. "
                          "(std::bad_alloc)");
}

QString RegNr10(const QString &regNr15)
{
    return regNr15.mid(5, 10);
}

void ClearTransferTable(Database &transferDb)
{
    const QString sql = GetSql(QStringLiteral("DELDAT"), QStringLiteral("t_andi"));
    if (sql.isEmpty())
        throw ExchangeError(QStringLiteral("Die Tabellendefinitionen fehlen: Die Übergabetabelle kann nicht "
                                           "geleert werden."));
    // Two statements in one text (delete the rows, reset the counter): the
    // execute mode of RunSql runs every statement of it.
    Dataset command(nullptr, QStringLiteral("uqAndiDel"));
    command.setDatabase(&transferDb);
    RunSql(command, sql, false);
}

QString TransferDatabaseWriteProblem(const QString &dataFolder)
{
    const QFileInfo folder(dataFolder);
    if (dataFolder.isEmpty() || !folder.isDir())
        return {};
    // The permission as the system grants it to this process (a
    // write-protected share, another user's folder, an immutable file).
    if (!folder.isWritable())
        return QStringLiteral("Der Datenordner \u201E%1\u201C ist schreibgeschützt: Das Programm darf dort keine "
                              "Dateien anlegen oder ändern, und so kann es die Übergabedatenbank %2 dort weder "
                              "anlegen noch ihre Übergabetabelle füllen. Bitte die Schreibrechte des Ordners prüfen "
                              "(bei einem Netzlaufwerk oder USB-Stick auch, ob er beschrieben werden darf) und es "
                              "dann noch einmal versuchen.")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()), QLatin1String(kTransferDatabaseName));
    const QFileInfo copy(QDir(dataFolder).filePath(QLatin1String(kTransferDatabaseName)));
    if (copy.exists() && !copy.isWritable())
        return QStringLiteral("Die Übergabedatenbank \u201E%1\u201C ist schreibgeschützt: Jeder Lauf leert und "
                              "füllt ihre Übergabetabelle. Bitte den Schreibschutz der Datei aufheben oder die Datei "
                              "löschen (beim nächsten Öffnen kopiert das Programm die mitgelieferte "
                              "Übergabedatenbank wieder dorthin) und es dann noch einmal versuchen.")
            .arg(QDir::toNativeSeparators(copy.absoluteFilePath()));
    return {};
}

void OpenTransferDatabase(Database &transferDb, const QString &dataFolder, const QString &programFolder)
{
    if (const QString problem = TransferDatabaseWriteProblem(dataFolder); !problem.isEmpty())
        throw ExchangeError(problem);
    const QString target = QDir(dataFolder).filePath(QLatin1String(kTransferDatabaseName));
    if (!QFileInfo::exists(target)) {
        const QString folder = programFolder.isEmpty() ? ProgramFolder() : programFolder;
        const QString shipped = QDir(folder).filePath(QLatin1String(kTransferDatabaseName));
        if (!QFileInfo::exists(shipped))
            throw ExchangeError(QStringLiteral("Die Übergabedatenbank \u201E%1\u201C fehlt im Programmordner.")
                                    .arg(QDir::toNativeSeparators(shipped)));
        // Copied whole or not at all (a cut copy would stand there as a
        // damaged database for good), and never over a copy that another
        // window placed meanwhile.
        QFile source(shipped);
        const int error = source.open(QIODevice::ReadOnly)
                              ? WriteFileWhole(target, source.readAll(), ExistingFile::Keep)
                              : EACCES;
        if (error != 0)
            throw ExchangeError(QStringLiteral("Die Übergabedatenbank kann nicht nach \u201E%1\u201C kopiert "
                                               "werden. %2 %3")
                                    .arg(QDir::toNativeSeparators(target), FileWriteErrorText(error),
                                         FileWriteAdvice(error)));
        // The program folder's copy may be read-only; the working copy is not.
        QFile(target).setPermissions(QFile(target).permissions() | QFile::ReadOwner | QFile::WriteOwner);
    }
    transferDb.close();
    try {
        transferDb.open(target);
        ClearTransferTable(transferDb);
    } catch (const DatabaseError &error) {
        transferDb.close();
        if (!IsDamagedDatabase(error))
            throw;
        throw DamagedTransferDatabase(target, error);
    }
}

bool IsDamagedDatabase(const DatabaseError &error)
{
    // Not a database, a damaged one, or one without the transfer table (an
    // empty or foreign file): a locked or full disk is none of these.
    switch (error.sqliteCode() & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return true;
    case SQLITE_ERROR:
        return error.sqliteText().startsWith(QLatin1String("no such table"));
    default:
        return false;
    }
}

ExchangeError DamagedTransferDatabase(const QString &path, const DatabaseError &error)
{
    // The working copy is the program's own: removed, it is copied again
    // from the program folder on the next opening. The settings file has
    // nothing to do with it.
    return ExchangeError(QStringLiteral("Die Übergabedatenbank \u201E%1\u201C kann nicht benutzt werden: %2 Bitte "
                                        "das Fenster schließen und diese Datei löschen; beim nächsten Öffnen "
                                        "kopiert das Programm die mitgelieferte Übergabedatenbank wieder dorthin. "
                                        "(%3)")
                             .arg(QDir::toNativeSeparators(path),
                                  (error.sqliteCode() & 0xff) == SQLITE_NOTADB || (error.sqliteCode() & 0xff) == SQLITE_CORRUPT
                                      ? QStringLiteral("Sie ist beschädigt.")
                                      : QStringLiteral("Sie ist beschädigt oder gehört zu einer anderen "
                                                       "Programmversion."),
                                  error.sqliteText().isEmpty() ? error.message() : error.sqliteText()));
}

AndiRunResult RunAndiImport(Database &transferDb, const AndiRunInput &input)
{
    AndiRunResult result;
    result.applicantName = input.applicantName;

    const QString regNr10 = RegNr10(input.regNr15);
    const bool zipped = input.year >= kFirstZipYear;
    const QString base = QDir(input.outputFolder).filePath(regNr10);
    const QString transferStem = base + QLatin1Char('_') + QString::number(input.year);
    const QString plannedXml = zipped ? QDir(base).filePath(input.regNr15 + QStringLiteral(".xml")) : input.sourceFile;

    if (regNr10.isEmpty() || !input.sourceFile.contains(regNr10))
        return refuse(result, Msg::PathLacksRegistration);
    if (hasRefusedCharacter(plannedXml) || hasRefusedCharacter(transferStem))
        return refuse(result, Msg::PathInvalidCharacter);

    // Work folders and scratch files of runs that were killed before they
    // could remove theirs.
    RemoveLeftovers();

    // Lives to the end of the run: its folder goes with it, whatever happens.
    std::optional<WorkFolder> work;
    QString xmlPath = input.sourceFile;
    QString geometryFolder;
    if (zipped) {
        work.emplace(base);
        xmlPath = ExtractAndiXml(input.sourceFile, work->path(), input.regNr15, &*work);
        geometryFolder = AndiGeometryFolder(input.year, {}, work->path());
    } else {
        geometryFolder = AndiGeometryFolder(input.year, submitFolderOf(input.sourceFile, regNr10), {});
    }

    // One transaction for emptying the table and every row: the disk is
    // waited for once instead of once per row, and a run that fails half-way
    // leaves the table as it was before, never half an export.
    transferDb.startTransaction();
    AndiXmlResult imported = AndiXmlResult::NoFields;
    try {
        ClearTransferTable(transferDb);
        AndiRowWriter writer(transferDb, input.year, geometryFolder);
        imported = ImportAndiXml(xmlPath, input.year, result.applicantName,
                                 [&writer](const AndiFieldAttrs &field) { writer.WriteAndiRows(field); });
        writer.flush();
        result.rows = writer.rows();
        transferDb.commit();
    } catch (const std::bad_alloc &) {
        transferDb.rollback();
        throw ExchangeError(OutOfMemoryText());
    } catch (...) {
        transferDb.rollback();
        throw;
    }
    if (imported == AndiXmlResult::NoRoot)
        result.message = Msg::ExportWithoutRoot;
    result.imported = imported == AndiXmlResult::Imported;
    return result;
}
