#pragma once
// Reading the export of the state's subsidy-application software into the
// transfer table t_andi of the transfer database AndiXml.db3: where the
// export lies, unpacking it, the XML by application year, the rows of the
// transfer table, and the areas of the fields' and sub-fields' geometries.
//
// Widget-free: the transfer window and the command didud-transfer both run
// RunAndiImport. Every message a user can meet is reported through
// Messages.h by its number; everything else is an exception.

#include "core/services/Messages.h"
#include "exchange/core/AndiWorkFolder.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class Database;
class DatabaseError;
class Dataset;

// An error of the exchange a user can read (German text).
class ExchangeError : public std::runtime_error {
public:
    explicit ExchangeError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// ---- unpacking (AndiFiles.cpp) --------------------------------------------

// Unpacks every entry of the ZIP file into `folder` (made when missing; its
// parent must exist), creating sub-folders; files already there are
// overwritten. Refuses the whole archive (ExchangeError, nothing written)
// when any entry has an absolute name, a drive letter, a ".." segment, a
// file or folder name of more than 255 bytes, is a link, or names a file a
// second time (letters a to z in any case), or when the archive cannot be
// read; and, on the sizes the archive
// declares, before anything is written: more than 1,000 entries, an entry of
// more than 128 MiB, more than 256 MiB in all, or an entry above 1 MiB packed
// more than 250 to 1. "\" in entry names counts as a separator. A stream
// that delivers more than its entry declared, an entry that has delivered
// more than 1 MiB and more than 250 times the bytes its stream has read from
// the archive, a read or write error halfway: ExchangeError, and what this
// call had created is removed again.
// Never follows a link already lying in `folder`. An entry named like one of
// the program's own files in a scratch folder (IsOwnFileName) is refused as
// well. With `own` (the run's scratch folder that `folder` is or lies in),
// every file and folder is made through it, never over one that exists, so
// that only what the unpacking made is removed with it. Every message is
// German and says what to do; the library's text follows in brackets.
void UnzipAll(const QString &zipPath, const QString &folder, ScratchFolder *own = nullptr);

// The XML <folder>/<name>.xml after unpacking the archive into `folder`,
// its name matched without regard to case ("<name>.XML" as well). Throws as
// UnzipAll, and ExchangeError naming the archive when it holds no such XML.
QString ExtractAndiXml(const QString &zipPath, const QString &folder, const QString &name, ScratchFolder *own = nullptr);

// The path of `relativePath` ("geometrien/teilschlaege.dbf", "/" or "\"
// between levels) below `folder`, each level matched without regard to the
// case of the letters a to z: exports made on Windows may spell the names
// in other cases. An exact spelling wins; of several other spellings, the
// first by name. Empty when a level is missing.
QString FindEntryIgnoringCase(const QString &folder, const QString &relativePath);

// ---- geometries (AndiShapes.cpp) -------------------------------------------

// The area in square metres of shape `index` (from 0) of the shapefile
// `shpPath` (any extension: ".shp" and ".shx" of the same base name are read,
// either in lower or in upper case): the absolute value of the sum of its
// rings' signed areas (clockwise rings count positive, counter-clockwise
// ones, the holes, negative). nullopt for a file that cannot be read, an
// index outside it, a null or non-polygon shape, or an area that is not a
// finite number.
std::optional<double> ShapeArea(const QString &shpPath, int index);
// The first record of the dBase table whose column `column` (from 0) reads
// as the whole number `key`: the cell's text without blanks at both ends, a
// 64-bit integer with an optional sign and optionally "." and zeros only
// ("12", "+12", "12.00"); an empty cell (blanks, or the "*" of an empty
// dBase number) reads as 0; any other text equals no key. -1 when no record
// does, or the table or the column cannot be read.
int FindDbfRecord(const QString &dbfPath, int column, qint64 key);
// One geometry table (a dBase table with the shapefile of the same base
// name) kept open for the many look-ups of one import: the same answers as
// FindDbfRecord and ShapeArea, but each file is opened once and a key
// column is read once into an index (first record per key).
class GeometryTable {
public:
    explicit GeometryTable(const QString &dbfPath);
    ~GeometryTable();
    GeometryTable(const GeometryTable &) = delete;
    GeometryTable &operator=(const GeometryTable &) = delete;
    int findRecord(int column, qint64 key);
    std::optional<double> area(int index);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Square metres as the stored hectares: the whole square metres / 10000, as
// four-decimal fixed point (ten-thousandths): 12345.67 m² -> 12345 (1,2345 ha).
// Truncates toward zero; NaN gives 0, values beyond the 64-bit range the
// nearest end of it.
qint64 SquareMetresToHectareFixed(double squareMetres);

// ---- the import (AndiImport.cpp, AndiXml.cpp, AndiRows.cpp) ------------------

// The file name of the transfer database, in the program folder (as the
// build made it) and in the data folder (the copy the program works on).
inline constexpr char kTransferDatabaseName[] = "AndiXml.db3";

// Opens <dataFolder>/AndiXml.db3 on `transferDb` and empties t_andi. A data
// folder without one first gets a copy of the program folder's
// (`programFolder`, empty: the program's own folder); an existing file is
// never overwritten. Throws ExchangeError when the folder or the copy cannot
// be written (TransferDatabaseWriteProblem), there is nothing to copy or the
// copy fails, DatabaseError when the file cannot be opened or emptied.
void OpenTransferDatabase(Database &transferDb, const QString &dataFolder, const QString &programFolder = {});

// Why the transfer database of `dataFolder` cannot be written, in German with
// what to do: a data folder in which this program may not make or change
// files (SQLite keeps its journal beside the database), or a working copy
// that is write-protected. Empty when nothing stands in the way; a folder
// that does not exist is left to the opening.
QString TransferDatabaseWriteProblem(const QString &dataFolder);

// The error of a transfer database that is damaged (IsDamagedDatabase):
// what happened and the remedy, to remove that copy so that the program
// copies the shipped one again. OpenTransferDatabase throws it.
ExchangeError DamagedTransferDatabase(const QString &path, const DatabaseError &error);

// True for the errors of a file that is no (transfer) database or a damaged
// one; false for a locked database, a full disk and the like.
bool IsDamagedDatabase(const DatabaseError &error);

// The message of a run that ran out of memory (std::bad_alloc), in German.
QString OutOfMemoryText();

// Empties t_andi and resets its key counter: the definition DELDAT, whose
// two statements both run. Throws ExchangeError when the definitions give no
// statement (a missing definitions library), DatabaseError on a database
// error.
void ClearTransferTable(Database &transferDb);

// One field of the export as the XML import hands it to the row writer:
// "name=value" per attribute of the field element, then of its "flik_detn"
// child; and "T<j>_name=value" per attribute of the sub-field at position j
// of the sub-field list (from 0, counting every child node of the list, not
// only the sub-fields), then of each of its measures. Within one element
// the attributes are listed by name in byte order, not as the file has them.
struct AndiFieldAttrs {
    QStringList fieldAttrs;
    QStringList subFieldAttrs;
};
using AndiFieldSink = std::function<void(const AndiFieldAttrs &field)>;

// How the XML import ended.
enum class AndiXmlResult {
    Imported,      // the field list was found and every field was handed on
    NoRoot,        // the root element of the year's export is missing (message 40 shown)
    NoFields,      // the field list is missing or empty (no message)
};

// Reads the export of application year `year` and hands every field to
// `sink`, in document order. `applicantName` is the name shown in the
// window: when blank it becomes the export's first and last name, trimmed;
// otherwise it is only trimmed. Message 40 (Info) when the root element is
// missing. Throws ExchangeError when the file cannot be read or is not
// well-formed XML.
AndiXmlResult ImportAndiXml(const QString &xmlPath, int year, QString &applicantName, const AndiFieldSink &sink);
// The same for an XML text in memory.
AndiXmlResult ImportAndiXmlData(QByteArrayView xml, int year, QString &applicantName, const AndiFieldSink &sink);

// Writes the rows of the fields of one import into t_andi: one row per
// sub-field (one for a field without sub-fields) with the areas measured
// from the export's shapefiles. SchlagGr of a row is the size the field's
// own entries give it when above 0, else its sub-field's TSchlagGr: no area
// is counted twice. When the rows are saved: see flush().
class AndiRowWriter {
public:
    // Reads the crop catalogue of `year` (definition KULT) from the transfer
    // database. `geometryFolder` holds the shapefiles (AndiGeometryFolder),
    // "gfn_schlaege" and "teilschlaege" in any case of letters; empty: no
    // areas are measured.
    AndiRowWriter(Database &transferDb, int year, const QString &geometryFolder);
    ~AndiRowWriter();
    AndiRowWriter(const AndiRowWriter &) = delete;
    AndiRowWriter &operator=(const AndiRowWriter &) = delete;

    void WriteAndiRows(const QStringList &fieldAttrs, const QStringList &subFieldAttrs);
    void WriteAndiRows(const AndiFieldAttrs &field) { WriteAndiRows(field.fieldAttrs, field.subFieldAttrs); }
    // Rows written so far.
    int rows() const;
    // Writes the rows still waiting: inside a transaction of the connection
    // the rows are kept until this call (one write for the whole import);
    // without one each row is written as it is made.
    void flush();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Where the shapefiles of an export lie: nothing before 2016;
// <submitFolder>/antragsabgabe from 2016 to 2018; from 2019 the folder
// "geometrien" of the folder the archive was unpacked into (<unpackFolder>/
// geometrien), which holds them whatever output folder was chosen. The
// folder's name is matched without regard to case (FindEntryIgnoringCase);
// empty when it is missing.
QString AndiGeometryFolder(int year, const QString &submitFolder, const QString &unpackFolder);

// What one run is given (the transfer window's inputs).
struct AndiRunInput {
    int year = 0;               // application year, 2009 ...
    QString regNr15;            // 15 digits
    QString sourceFile;         // the XML (before 2019) or the ZIP (from 2019)
    QString outputFolder;       // where the work folder and list files go
    QString applicantName;      // shown name; filled from the XML when blank
};

// What the run found out.
struct AndiRunResult {
    bool imported = false;      // false: refused or ended (a message was shown, or none as the rules say)
    int rows = 0;               // rows written to t_andi
    QString applicantName;      // the name after the import
    std::optional<Msg> message; // the numbered message that ended the run (shown already)
};

// The whole import path of a run, in order: the checks of the source path
// (message 36) and of the XML path and transfer stem (message 39), made
// before anything is unpacked or written; from 2019 unpacking into a work
// folder of its own; emptying t_andi and resetting its counter; the XML
// import with the rows and areas; and removing the work folder in every
// case. `transferDb` is the open connection to AndiXml.db3. Errors other
// than the numbered messages are thrown (ExchangeError, DatabaseError).
AndiRunResult RunAndiImport(Database &transferDb, const AndiRunInput &input);

// Characters 6 to 15 of the registration number (the part the export's
// paths are named after).
QString RegNr10(const QString &regNr15);
