/*
 * Reads a separator-delimited crop list and replaces the crop table with it. SplitCsv cuts the
 * bytes into rows of cells, each with the line it starts on. ReadCropListFile drops the header and
 * blank rows and notes the widest row. ReplaceCropList converts every cell through ConvertRows
 * before it touches the database, so a bad cell throws CropListError with the list unchanged. The
 * delete, the reload and the appends then run in one transaction that is rolled back on any
 * failure.
 */
#include "masterdata/CropListImport.h"

#include "core/data/DBFunc.h"
#include "core/services/Texts.h"

#include <algorithm>
#include <vector>

CropListError::CropListError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

// Parses byte by byte with a quoted flag: a doubled quote inside quotes gives one quote, a single
// one closes the quotes, and separators and line breaks end cells and rows only outside quotes.
// Example: "x""y";z gives the cells x"y and z.
QList<CsvRow> SplitCsv(const QByteArray &bytes, char separator)
{
    QList<CsvRow> rows;
    CsvRow row;
    QByteArray cell;
    int line = 1;
    row.line = line;
    bool quoted = false;      // inside a quoted part of the cell
    bool rowStarted = false;  // something of the current row has been read
    bool cellStart = true;    // nothing of the current cell has been read

    const auto endCell = [&] {
        row.cells.append(cell);
        cell.clear();
        cellStart = true;
    };
    const auto endRow = [&] {
        endCell();
        rows.append(row);
        row = CsvRow();
        rowStarted = false;
    };

    const qsizetype size = bytes.size();
    for (qsizetype pos = 0; pos < size; ++pos) {
        const char c = bytes.at(pos);
        if (quoted) {
            if (c == '"') {
                if (pos + 1 < size && bytes.at(pos + 1) == '"') {
                    cell += '"';
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                // A line break inside quotes stays in the cell but still advances the line count;
                // CR LF counts once because only its LF is counted.
                if (c == '\n' || (c == '\r' && !(pos + 1 < size && bytes.at(pos + 1) == '\n')))
                    ++line;
                cell += c;
            }
            continue;
        }
        if (!rowStarted) {
            row.line = line;
            rowStarted = true;
        }
        if (c == separator) {
            endCell();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && pos + 1 < size && bytes.at(pos + 1) == '\n')
                ++pos;
            endRow();
            ++line;
        } else if (c == '"' && cellStart) {
            quoted = true;
            cellStart = false;
        } else {
            // A quote inside an unquoted cell, or after a closing quote, is
            // taken as it stands.
            cell += c;
            cellStart = false;
        }
    }
    // The last row needs no line break at its end. A line break right at the end adds no empty
    // row, since rowStarted is false after it. A quote left open runs to the end, and its text
    // still forms the last row.
    if (rowStarted || quoted)
        endRow();
    return rows;
}

namespace {

bool IsBlankRow(const CsvRow &row)
{
    return std::all_of(row.cells.cbegin(), row.cells.cend(),
                       [](const QByteArray &cell) { return cell.trimmed().isEmpty(); });
}

} // namespace

CropListFile ReadCropListFile(const QByteArray &bytes)
{
    CropListFile file;
    const QList<CsvRow> rows = SplitCsv(bytes);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        file.width = std::max(file.width, int(rows.at(r).cells.size()));
        // Row 0 is the header. Empty lines, and lines of nothing but
        // separators as spreadsheets write them below a table, hold no crop.
        if (r > 0 && !IsBlankRow(rows.at(r)))
            file.rows.append(rows.at(r));
    }
    // The file counts as a crop list only when the first kept row's first cell is exactly the byte
    // 1, untrimmed. A file without such rows is none.
    file.isCropList = !file.rows.isEmpty() && file.rows.first().cells.value(0) == QByteArrayLiteral("1");
    return file;
}

namespace {

QString CellForMessage(const QString &text)
{
    constexpr int shown = 40;
    // Example: a 45-character cell shows its first 40 characters followed by an ellipsis.
    return text.size() > shown ? text.left(shown) + QStringLiteral("…") : text;
}

// The values of every crop, converted for their columns; index 0 (the key) is
// never filled.
std::vector<std::vector<QVariant>> ConvertRows(const Dataset &crops, const CropListFile &file)
{
    // Example: with 6 fields and a widest row of 9 cells, written is 6. A row with text in column
    // 7 or later is refused, while blank cells past the fields are ignored. Missing cells of a
    // short row read as empty.
    const int columns = crops.fieldCount();
    const int written = std::min(file.width, columns);
    std::vector<std::vector<QVariant>> values;
    values.reserve(size_t(file.rows.size()));
    for (const CsvRow &row : file.rows) {
        for (qsizetype i = columns; i < row.cells.size(); ++i) {
            if (!row.cells.at(i).trimmed().isEmpty())
                throw CropListError(
                    QStringLiteral("Zeile %1 der Datei hat mehr Spalten, als die Kulturliste hat (%2): "
                                   "Spalte %3 enthält \"%4\".\r\nDie Kulturliste wurde nicht verändert.")
                        .arg(row.line)
                        .arg(columns - 1)
                        .arg(i + 1)
                        .arg(CellForMessage(TransliterateUmlauts(row.cells.at(i)))));
        }
        std::vector<QVariant> converted(size_t(std::max(written, 0)));
        for (int i = 1; i < written; ++i) {
            const QString text = TransliterateUmlauts(row.cells.value(i));
            const Field &field = crops.field(i);
            QVariant value;
            if (!FieldValues::tryCoerce(QVariant(text), field.type(), value))
                throw CropListError(
                    QStringLiteral("Zeile %1, Spalte %2 (%3) der Datei: \"%4\" ist kein gültiger Wert.\r\n"
                                   "Die Kulturliste wurde nicht verändert.")
                        .arg(row.line)
                        .arg(i + 1)
                        .arg(field.name(), CellForMessage(text)));
            converted[size_t(i)] = value;
        }
        values.push_back(std::move(converted));
    }
    return values;
}

} // namespace

int ReplaceCropList(Dataset &crops, const CropListFile &file, const QString &deleteSql, const QString &listSql)
{
    // Every cell is converted before the transaction starts, so a conversion error leaves the
    // database and the list as they were.
    const std::vector<std::vector<QVariant>> values = ConvertRows(crops, file);
    Database &db = *crops.database();

    db.startTransaction();
    try {
        RunSql(crops, deleteSql, false);
        RunSql(crops, listSql, true);
        for (const std::vector<QVariant> &row : values) {
            crops.append();
            for (size_t i = 1; i < row.size(); ++i)
                crops.field(int(i)).setValue(row[i]);
            crops.post();
        }
        crops.applyUpdates();
        db.commit();
    } catch (...) {
        db.rollback();
        // The list shows what the database holds again: the old crops.
        try {
            crops.cancelUpdates();
            RunSql(crops, listSql, true);
        } catch (...) {
            crops.close();
        }
        throw;
    }
    crops.first();
    return int(values.size());
}
