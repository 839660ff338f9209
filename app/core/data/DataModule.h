#pragma once
// The data module: the one connection to the field-record database for the
// whole run and the farm list, whose current record is the current farm
// everywhere in the program. Creating it fixes the program's folders and the
// per-user parameter file (PrgConf), upgrades an old layout of the field
// table, connects and opens the farm list.

#include "core/data/DBFunc.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

// The settings file beside the program, its section and key of the database.
inline constexpr const char *kSettingsFileName = "ZEDeza.ini";
// The parameter file below the user's home folder.
inline constexpr const char *kParaIniRelativePath = "VORuzuv/Ini/VXPara.ini";

class TdmDidud : public QObject {
    Q_OBJECT
public:
    // Creates the connection and farm-list objects; touches no file.
    explicit TdmDidud(QObject *owner = nullptr);
    ~TdmDidud() override;

    // The start-up steps, in order. The first step that fails throws (the
    // caller shows it); what was set up before stays, the farm list stays
    // closed. `programFolder` empty: the folder of the program file.
    // Two things are told as warnings and the start goes on: a parameter
    // file that cannot be created (PrgConf.ParaIniPath is then empty) and a
    // database that can only be read.
    void DataModuleCreate(const QString &programFolder = {});

    // Path of the settings file ZEDeza.ini that was read.
    QString SettingsFilePath() const;

    // The current farm's key (idBetrieb of the farm list's current record);
    // 0 when the list is closed or empty.
    qint64 CurrentFarmId() const;

    Database *ucFeldra = nullptr;
    QPointer<Dataset> uqBetr;
    QPointer<DataSource> udsBetr;

Q_SIGNALS:
    // The farm list exists and is about to be read; the main window binds its
    // farm grid to it.
    void farmListReady(DataSource *farms);
};

// The settings file to name where the user is told to edit one: when
// `settingsPath` is a link (the start script links the program folder's file
// to the data folder's), the file it leads to, since an editor that saves by
// writing a new file and renaming it would replace the link by a file the
// next rebuild drops; else `settingsPath` itself.
QString SettingsFileToEdit(const QString &settingsPath);

// The data module, set by the start-up.
extern QPointer<TdmDidud> dmDidud;

// The folder of the database: the path up to its first "/Feldra.db3" (exact
// case); empty when the path does not contain it.
QString DataFolderOf(const QString &databasePath);

// Creates the parameter file with the single line "[Database]" when it is
// missing, and upgrades the field table schlag when it still has the column
// idHauptFr: Kqm becomes an INTEGER column with default '0' keeping its values,
// and idHauptFr is dropped. The upgrade is one transaction: if any of its
// statements fails, the table stays exactly as it was and the error is
// passed on.
//
// Then the lookup indexes (LookupIndexes) that the database lacks are
// created. They only make reads fast: on a database that can only be read
// they are not asked for, and when they cannot be created the check goes on
// without a word.
//
// The parameter file only keeps grid layouts: one that cannot be created
// (no rights, a full disk) is reported once as a warning, leaves no file
// behind, and does not stop the check. Returns whether the file is there to
// keep layouts in (false for an empty `paraIniPath`, which creates no file).
bool CheckParaFileAndSchema(Database &connection, const QString &paraIniPath);

// The five statements of the upgrade, in their order.
const QStringList &SchlagUpgradeStatements();

// An index that lets a read of one parent's rows (one field's records, the
// fields of one farm and year) find them without going through the table.
// The schema of a new database has the same ones.
struct LookupIndex {
    QString name;
    QString table;
    QString columns; // as in the statement: "idBetrieb, Jahr"
    // "CREATE INDEX IF NOT EXISTS <name> ON <table> (<columns>)"
    QString statement() const;
};
// The program's own (the fields of a farm and year, crops by code), then those
// the modules handed down: the indexes of the tables that hang on a field.
std::vector<LookupIndex> LookupIndexes();
// A module hands down the indexes of its tables when the program starts,
// before the database is opened; an index of a name already known is kept
// once.
void RegisterLookupIndexes(const std::vector<LookupIndex> &indexes);
