#include "core/data/DataModule.h"

#include "core/services/DllFunc.h"
#include "core/services/IniFile.h"
#include "core/services/Messages.h"
#include "core/services/os/OsFolders.h"
#include "core/services/os/FileServices.h"
#include "core/services/SafeFile.h"
#include "core/services/Texts.h"
#include "core/services/struktur.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <sqlite3.h>

QPointer<TdmDidud> dmDidud;

namespace {

QString joinPath(QString folder, const QString &name)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + name;
}

// Creates the parameter file with its one line; the empty text when it
// exists or was created, otherwise why it could not be (German).
//
// Written whole or not at all, and never over a file another start placed
// meanwhile.
QString createParameterFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return {};
    const QString folder = QFileInfo(path).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        // The system's reason of the last folder it refused (a full home
        // folder, missing rights).
        const int error = errno != 0 ? errno : EIO;
        if (error == EEXIST || error == ENOTDIR)
            return QStringLiteral("Der Ordner \u201E%1\u201C kann nicht angelegt werden: An der Stelle eines "
                                  "seiner Ordner steht eine Datei. Bitte diese Datei umbenennen oder an einen "
                                  "anderen Ort verschieben.")
                .arg(folder);
        return QStringLiteral("Der Ordner \u201E%1\u201C kann nicht angelegt werden. %2 %3")
            .arg(folder, FileWriteErrorText(error), FileWriteAdvice(error));
    }
    const int error = WriteFileWhole(path, QByteArrayLiteral("[Database]\n"), ExistingFile::Keep);
    if (error == 0)
        return {};
    return FileWriteErrorText(error) + QLatin1Char(' ') + FileWriteAdvice(error);
}

// Creates the lookup indexes a database lacks (one made before they were in
// the schema), all in one transaction. The program works without them, only
// slower: a database that can only be read is used as it is, and one that
// cannot take them now (locked by another program, a full disk) gets them at
// a later start. Asking first keeps a start on a database that has them
// from taking the write lock.
void createMissingIndexes(Database &connection)
{
    if (connection.isReadOnly())
        return;
    try {
        QSet<QString> present;
        {
            Statement names(connection, "SELECT lower(name) FROM sqlite_master WHERE type IN ('table', 'index')");
            while (names.step())
                present.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(names.get(), 0))));
        }
        QStringList missing;
        for (const LookupIndex &index : LookupIndexes())
            if (present.contains(index.table.toLower()) && !present.contains(index.name.toLower()))
                missing.append(index.statement());
        if (missing.isEmpty())
            return;
        connection.startTransaction();
        try {
            for (const QString &statement : std::as_const(missing))
                connection.execute(statement);
            connection.commit();
        } catch (...) {
            connection.rollback();
            throw;
        }
    } catch (const DatabaseError &) {
        // Nothing is lost: the data is as it was, and the next start tries again.
    }
}

} // namespace

QString LookupIndex::statement() const
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, columns);
}

namespace {

std::vector<LookupIndex> &registeredIndexes()
{
    static std::vector<LookupIndex> indexes;
    return indexes;
}

} // namespace

void RegisterLookupIndexes(const std::vector<LookupIndex> &indexes)
{
    std::vector<LookupIndex> &known = registeredIndexes();
    for (const LookupIndex &index : indexes) {
        const bool present = std::any_of(known.cbegin(), known.cend(),
                                         [&](const LookupIndex &k) { return k.name == index.name; });
        if (!present)
            known.push_back(index);
    }
}

std::vector<LookupIndex> LookupIndexes()
{
    std::vector<LookupIndex> indexes{
        {QStringLiteral("ix_schlag_betrieb_jahr"), QStringLiteral("schlag"),
         QStringLiteral("idBetrieb, Jahr")},
        {QStringLiteral("ix_kultur_code"), QStringLiteral("kultur"), QStringLiteral("KultCode")},
    };
    const std::vector<LookupIndex> &handed = registeredIndexes();
    indexes.insert(indexes.end(), handed.cbegin(), handed.cend());
    return indexes;
}

QString DataFolderOf(const QString &databasePath)
{
    const QString marker = QDir::separator() + QStringLiteral("Feldra.db3");
    const qsizetype at = databasePath.indexOf(marker, 0, Qt::CaseSensitive);
    return at < 0 ? QString() : databasePath.left(at);
}

const QStringList &SchlagUpgradeStatements()
{
    static const QStringList statements{
        QStringLiteral("ALTER TABLE schlag RENAME Kqm TO K2m"),
        QStringLiteral("ALTER TABLE schlag ADD Kqm INTEGER DEFAULT ") + QStringLiteral("'0'"),
        QStringLiteral("UPDATE schlag SET Kqm=K2m"),
        QStringLiteral("ALTER TABLE schlag DROP COLUMN K2m"),
        QStringLiteral("ALTER TABLE schlag DROP COLUMN idHauptFr"),
    };
    return statements;
}

bool CheckParaFileAndSchema(Database &connection, const QString &paraIniPath)
{
    Dataset *uqSeek = NewQuery(nullptr, QStringLiteral("uqSeek"));
    DataSource *udsSeek = NewDataSource(nullptr, QStringLiteral("udsSeek"));
    struct Free {
        Dataset *&q;
        DataSource *&s;
        ~Free() { FreeQuery(q, s); }
    } free{uqSeek, udsSeek};

    // Setting up opens the table's columns without reading its rows
    // ("... WHERE (1=0)"): the columns are all the check needs, and a farm
    // with many years of fields should not wait for them at every start.
    SetupQuery(*uqSeek, *udsSeek, connection, {.table = QStringLiteral("schlag")});

    bool keepsLayouts = !paraIniPath.isEmpty();
    if (keepsLayouts) {
        const QString failure = createParameterFile(paraIniPath);
        if (!failure.isEmpty()) {
            // The file only keeps grid layouts: the program works without it.
            keepsLayouts = false;
            ShowMessageKind(QStringLiteral("Die Parameterdatei \u201E%1\u201C kann nicht angelegt werden. %2\n\n"
                                           "Die Spaltenanordnungen der Tabellen werden darum in dieser Sitzung "
                                           "nicht gespeichert; die Tabellen zeigen ihre Standardanordnung.")
                                .arg(QDir::toNativeSeparators(paraIniPath), failure),
                            MessageKind::Warning);
        }
    }

    if (uqSeek->findField(QStringLiteral("idHauptFr"))) {
        uqSeek->close();
        // The old layout is converted as a whole or not at all: a step that
        // fails half-way would leave a table the next start cannot convert.
        connection.startTransaction();
        try {
            for (const QString &statement : SchlagUpgradeStatements())
                connection.execute(statement);
            connection.commit();
        } catch (...) {
            connection.rollback();
            throw;
        }
    }
    createMissingIndexes(connection);
    return keepsLayouts;
}

TdmDidud::TdmDidud(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dmDidud"));
    ucFeldra = new Database(this, QStringLiteral("ucFeldra"));
}

TdmDidud::~TdmDidud()
{
    if (dmDidud == this)
        dmDidud = nullptr;
}

QString SettingsFileToEdit(const QString &settingsPath)
{
    const QFileInfo info(settingsPath);
    if (!info.isSymLink())
        return settingsPath;
    // Followed through every link to the file itself: the start script's link
    // may lead to a link of the user's own.
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

QString TdmDidud::SettingsFilePath() const
{
    return joinPath(PrgConf.ProgramFolder, QLatin1String(kSettingsFileName));
}

qint64 TdmDidud::CurrentFarmId() const
{
    if (!uqBetr || !uqBetr->isActive() || uqBetr->isEmpty())
        return 0;
    return uqBetr->fieldByName(QStringLiteral("idBetrieb")).asInteger();
}

void TdmDidud::DataModuleCreate(const QString &programFolder)
{
    PrgConf.ParaIniPath.clear();
    if (!uqBetr)
        uqBetr = NewQuery(this, QStringLiteral("uqBetr"));
    if (!udsBetr)
        udsBetr = NewDataSource(this, QStringLiteral("udsBetr"));

    QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    folder = TrimBlanks(folder);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    PrgConf.ProgramFolder = folder;

    const QString settings = SettingsFilePath();
    // Messages name the file the user should edit.
    const QString shownSettings = SettingsFileToEdit(settings);
    const QString databasePath = IniValue(settings, false, QStringLiteral("Datei"), QStringLiteral("DB"));
    ucFeldra->setPath(databasePath);
    PrgConf.DataFolder = DataFolderOf(databasePath);

    const QString profile = GetSpecialFolderPath();
    // Without a home folder there is no place for the parameter file; the
    // lists then keep their default layouts.
    if (!profile.isEmpty())
        PrgConf.ParaIniPath = joinPath(profile, QLatin1String(kParaIniRelativePath));

    try {
        if (!QFileInfo::exists(settings))
            throw DatabaseError(QStringLiteral("Die Einstellungsdatei \"%1\" wurde nicht gefunden. Sie nennt "
                                               "im Abschnitt [Datei] unter DB die Datenbank (Feldra.db3).")
                                    .arg(shownSettings));
        if (TrimBlanks(databasePath).isEmpty())
            throw DatabaseError(QStringLiteral("Keine Datenbank angegeben: Die Einstellungsdatei \"%1\" "
                                               "nennt im Abschnitt [Datei] unter DB keinen Datenbankpfad.")
                                    .arg(shownSettings));
        // Without a parameter file no layout is read or written: the grids
        // keep their default layouts, and no window reports the file again.
        if (!CheckParaFileAndSchema(*ucFeldra, PrgConf.ParaIniPath))
            PrgConf.ParaIniPath.clear();
        ucFeldra->open();
    } catch (const DatabaseError &e) {
        // Name the settings file, so the user knows where the path came from.
        if (e.message().contains(shownSettings))
            throw;
        QString text = e.message();
        // A database that is gone comes back from the user's backup; a start
        // is made from the sample or the empty template beside the program.
        if (!QFileInfo::exists(databasePath) && !QFileInfo(databasePath).isSymLink())
            text += QStringLiteral("\r\n\r\nHaben Sie eine Sicherungskopie der Datenbank (etwa auf einem "
                                   "USB-Stick, siehe Handbuch „Datensicherung“), kopieren Sie sie bei geschlossenem "
                                   "Programm unter dem Namen Feldra.db3 an diese Stelle. Zum Ausprobieren liegt die "
                                   "Beispieldatenbank unter \"%1\", für einen neuen Anfang die leere Vorlage unter "
                                   "\"%2\": Kopieren Sie eine davon dorthin.")
                        .arg(joinPath(PrgConf.ProgramFolder, QStringLiteral("sample/Feldra.db3")),
                             joinPath(PrgConf.ProgramFolder, QStringLiteral("Feldra.db3")));
        throw DatabaseError(text + QStringLiteral("\r\n(Einstellungsdatei \"%1\", [Datei] DB=%2)")
                                       .arg(shownSettings, databasePath),
                            e.sqliteCode());
    }
    if (ucFeldra->isReadOnly())
        ShowMessageKind(QStringLiteral("Die Datenbank \u201E%1\u201C kann nur gelesen werden: Die Daten lassen "
                                       "sich ansehen und drucken, aber Änderungen können nicht gespeichert werden.\n\n"
                                       "Damit gespeichert werden kann, die Schreibrechte der Datei und ihres Ordners "
                                       "prüfen (oder die Datenbank von einem schreibgeschützten Datenträger auf die "
                                       "Festplatte kopieren) und das Programm neu starten.")
                            .arg(QDir::toNativeSeparators(databasePath)),
                        MessageKind::Warning);

    SetupQuery(*uqBetr, *udsBetr, *ucFeldra, {.table = QStringLiteral("Betrieb"), .keyFields = QStringLiteral("idBetrieb"), .sortOrder = QStringLiteral("idBetrieb")});
    // Told before the rows are read: a grid bound now shows them as they come.
    Q_EMIT farmListReady(udsBetr);
    RunSql(*uqBetr, GetSql(QStringLiteral("BETR")), true);
}
