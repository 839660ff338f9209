#pragma once
// Replacing the crop table by a crop list file, without any window.
//
// A crop list file is semicolon-separated text: the first line is a header,
// every further line one crop. Cell 0 of a data row is not imported; cell 0 of
// the first data row must be exactly "1", which marks the file as a crop list.
// Cell i (i >= 1) is the value of column i of the crop table as the crop query
// lists it, column 0 being the key, which is never written: the file follows
// the table's own column order. Fields may be quoted in the usual CSV way (a
// separator, quote or line break inside quotes belongs to the value).
//
// Files come from Windows programs in the single-byte code page or in UTF-8,
// and a list put together from several may hold both. The encoding is
// decided for each row (a row that is valid UTF-8 is UTF-8, anything else
// Windows-1252), so a Windows-1252 byte in one line never turns the UTF-8
// letters of another line into two; every cell goes through
// TransliterateUmlauts with its row's encoding: in a Windows-1252 row the
// umlauts and "ß" are written out ("ue" ...) and any other byte becomes its
// character; UTF-8 text stays as it is. A NUL byte belongs to no text of
// either (a file saved as UTF-16 is full of them): the file is refused,
// naming the line and column of the first one.
//
// The import is all or nothing. The whole file is read and every value
// checked against its column before anything is touched; then the old crops
// are deleted, the key counter reset and the new crops appended (keys 1, 2,
// 3 ... in file order) inside one transaction. A rejected or broken file,
// or a database error on the way, leaves the crop table and its key counter
// exactly as they were.

#include "core/services/Texts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

class Dataset;

// A file whose content cannot become the crop list (a quote that is never
// closed, a value its column cannot take, a cell beyond the table's last
// column). The text names the line (and column) and is meant for the user.
class CropListError : public std::runtime_error {
public:
    explicit CropListError(const QString &message);
    QString message() const { return message_; }

private:
    QString message_;
};

// One line of a semicolon-separated file: its cells as raw bytes, unquoted.
struct CsvRow {
    int line = 0; // 1-based number of the line the row starts on
    QList<QByteArray> cells;
};

// Splits the bytes into rows and cells: ";" (or `separator`) between cells,
// LF, CR LF or CR between rows, double quotes around a cell with "" for a
// quote inside. The split works on bytes before any decoding, which is safe for
// UTF-8 and Windows-1252 alike (neither uses these bytes inside a character).
// A line break at the end of the file makes no further row. A quote still
// open at the end of the file makes the file broken (everything after it
// would be one cell): CropListError naming the line where the quote opened.
QList<CsvRow> SplitCsv(const QByteArray &bytes, char separator = ';');

// The crop rows of a file, checked for the crop list mark. The cells are
// parts of the file's bytes, which the object keeps: reading a long file
// makes no copy per cell.
class CropListFile {
public:
    bool isCropList = false; // the first data row's cell 0 is exactly "1"
    int width = 0;           // cells of the longest row of the file (header included)

    // The data rows; rows without any content are left out.
    qsizetype rowCount() const { return qsizetype(rows_.size()); }
    // The 1-based line of the file the row starts on.
    int line(qsizetype row) const { return rows_[size_t(row)].line; }
    int cellCount(qsizetype row) const { return int(rows_[size_t(row)].count); }
    // The encoding of a data row, decided for that row alone.
    TextEncoding encoding(qsizetype row) const { return rows_[size_t(row)].encoding; }
    // Cell i of a data row, unquoted; empty beyond the row's last cell.
    QByteArrayView cell(qsizetype row, int i) const
    {
        const Row &r = rows_[size_t(row)];
        return i >= 0 && quint32(i) < r.count ? cells_[r.first + quint32(i)] : QByteArrayView();
    }

private:
    friend CropListFile ReadCropListFile(const QByteArray &bytes);
    struct Row {
        int line;
        quint32 first; // index of its first cell in cells_
        quint32 count;
        TextEncoding encoding;
    };
    QByteArray bytes_;                // the file
    std::vector<QByteArray> unquoted_; // cells that are not a plain part of the file
    std::vector<QByteArrayView> cells_; // into bytes_ or unquoted_
    std::vector<Row> rows_;
};

// Reads a crop list file's bytes (the header is not read). A file without a
// data row is no crop list. Throws CropListError for a broken file (SplitCsv)
// and for a NUL byte in any cell.
CropListFile ReadCropListFile(const QByteArray &bytes);

// Told while ReplaceCropList works: steps done and steps in all (checking a
// crop is one step, writing it four, as it takes about four times as long),
// rising, at most once per thousandth, the last time with all steps done. It may
// throw to stop the replacement: until the new crops are committed that
// rolls everything back, so the crop table, its key counter and the list
// stay exactly as they were, and the exception is passed on.
using CropImportProgress = std::function<void(qint64 done, qint64 total)>;

// Replaces every crop of the crop table by the rows of `file`.
//
// `crops` is the crop list as the crop editor holds it: a query set up on the
// crop table (its updating table and key field), open, its fields being the
// table's columns in order. `deleteSql` empties the table and resets its key
// counter (definition DELDAT), `listSql` lists the crops (definition KULT).
//
// Every row is converted first: a row shorter than the longest row of the file
// is filled up with empty cells, which are written as empty values (an empty
// text, or no number); columns after the longest row's last cell get no value
// from the file (the table's default applies); empty cells after the table's
// last column are ignored. Throws CropListError, changing nothing, when a
// value does not fit its column or a row has a non-empty cell beyond the last
// column.
//
// Then, in one transaction of the query's connection: the delete, the list
// opened again (now empty), the crops appended (all at once: the list's views
// are told once, not per crop) and applied, commit. Any error, or an
// exception thrown by `progress`, rolls back, reopens the old list and passes
// on. Afterwards the list stands on its first crop. Returns the number of
// crops imported.
int ReplaceCropList(Dataset &crops, const CropListFile &file, const QString &deleteSql, const QString &listSql,
                    const CropImportProgress &progress = {});
