#include "masterdata/core/CropListImport.h"

#include "core/data/DBFunc.h"
#include "core/services/Texts.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

CropListError::CropListError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

namespace {

// Splits the bytes into rows and cells and hands each row to `takeRow` as
// (line, cells). A cell is a part of the bytes where it can be (unquoted, or
// quoted as a whole without a doubled quote inside), otherwise it is built in
// `unquoted`; views stay valid as long as the bytes and those cells live.
template <typename TakeRow>
void ScanCsv(const QByteArray &bytes, char separator, std::vector<QByteArray> &unquoted, TakeRow &&takeRow)
{
    const qsizetype size = bytes.size();
    const char *data = bytes.constData();
    std::vector<QByteArrayView> cells;
    int line = 1;
    qsizetype pos = 0;
    const auto isLineBreak = [](char c) { return c == '\r' || c == '\n'; };
    // After a line break: CR LF counts as one.
    const auto skipLineBreak = [&](qsizetype at) {
        return data[at] == '\r' && at + 1 < size && data[at + 1] == '\n' ? at + 2 : at + 1;
    };
    while (pos < size) {
        const int rowLine = line;
        cells.clear();
        for (;;) { // the cells of one row
            if (pos < size && data[pos] == '"') {
                const int quoteLine = line;
                qsizetype from = ++pos;
                QByteArray built;
                bool plain = true; // the cell is the part between its quotes
                for (;;) {
                    if (pos >= size)
                        throw CropListError(
                            QStringLiteral("Zeile %1 der Datei: Ein Anführungszeichen wird geöffnet und bis zum Ende "
                                           "der Datei nicht geschlossen.\r\nDie Kulturliste wurde nicht verändert.")
                                .arg(quoteLine));
                    const char c = data[pos];
                    if (c == '"') {
                        if (pos + 1 < size && data[pos + 1] == '"') {
                            built.append(data + from, pos + 1 - from); // one quote of the two
                            plain = false;
                            pos += 2;
                            from = pos;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n' || (c == '\r' && !(pos + 1 < size && data[pos + 1] == '\n')))
                        ++line;
                    ++pos;
                }
                const qsizetype quoteEnd = pos++; // the closing quote
                // Anything after the closing quote up to the next separator or
                // line break belongs to the cell as it stands.
                qsizetype end = pos;
                while (end < size && data[end] != separator && !isLineBreak(data[end]))
                    ++end;
                if (plain && end == pos) {
                    cells.emplace_back(data + from, quoteEnd - from);
                } else {
                    built.append(data + from, quoteEnd - from);
                    built.append(data + pos, end - pos);
                    unquoted.push_back(std::move(built));
                    cells.emplace_back(unquoted.back());
                }
                pos = end;
            } else {
                // A quote inside an unquoted cell is taken as it stands.
                qsizetype end = pos;
                while (end < size && data[end] != separator && !isLineBreak(data[end]))
                    ++end;
                cells.emplace_back(data + pos, end - pos);
                pos = end;
            }
            if (pos < size && data[pos] == separator) {
                ++pos;
                continue;
            }
            break; // a line break or the end of the bytes ends the row
        }
        if (pos < size) {
            pos = skipLineBreak(pos);
            ++line;
        }
        takeRow(rowLine, cells);
    }
}

} // namespace

QList<CsvRow> SplitCsv(const QByteArray &bytes, char separator)
{
    QList<CsvRow> rows;
    std::vector<QByteArray> unquoted;
    ScanCsv(bytes, separator, unquoted, [&rows](int line, const std::vector<QByteArrayView> &cells) {
        CsvRow row;
        row.line = line;
        row.cells.reserve(qsizetype(cells.size()));
        for (QByteArrayView cell : cells)
            row.cells.append(cell.toByteArray());
        rows.append(std::move(row));
    });
    return rows;
}

namespace {

bool IsBlank(QByteArrayView cell)
{
    return cell.trimmed().isEmpty();
}

// Lines a cell's text runs over before byte `at` (a quoted cell may hold
// line breaks; CR LF counts once).
int LineOfByte(QByteArrayView cell, qsizetype at)
{
    int lines = 0;
    for (qsizetype i = 0; i < at; ++i)
        if (cell[i] == '\n' || (cell[i] == '\r' && !(i + 1 < cell.size() && cell[i + 1] == '\n')))
            ++lines;
    return lines;
}

// UTF-8 when every cell of the row is valid UTF-8 (plain ASCII is), else
// Windows-1252.
TextEncoding RowEncoding(const std::vector<QByteArrayView> &cells)
{
    for (QByteArrayView cell : cells)
        if (!IsValidUtf8(QByteArray::fromRawData(cell.data(), cell.size())))
            return TextEncoding::Windows1252;
    return TextEncoding::Utf8;
}

} // namespace

CropListFile ReadCropListFile(const QByteArray &bytes)
{
    CropListFile file;
    file.bytes_ = bytes;
    bool header = true;
    ScanCsv(file.bytes_, ';', file.unquoted_, [&](int line, const std::vector<QByteArrayView> &cells) {
        file.width = std::max(file.width, int(cells.size()));
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].contains('\0'))
                throw CropListError(QStringLiteral("Zeile %1, Spalte %2 der Datei enthält ein Nullzeichen (Byte 0), "
                                                   "das in keinem Text einer Kulturliste steht; meist ist die Datei "
                                                   "nicht als Text gespeichert (etwa als UTF-16). Bitte die Datei "
                                                   "als CSV-Text (UTF-8 oder Windows-1252) speichern und noch einmal "
                                                   "einlesen.\r\nDie Kulturliste wurde nicht verändert.")
                                        .arg(line + LineOfByte(cells[i], cells[i].indexOf('\0')))
                                        .arg(i + 1));
        // Row 0 is the header. Empty lines, and lines of nothing but
        // separators as spreadsheets write them below a table, hold no crop.
        if (std::exchange(header, false) || std::all_of(cells.begin(), cells.end(), IsBlank))
            return;
        file.rows_.push_back({line, quint32(file.cells_.size()), quint32(cells.size()), RowEncoding(cells)});
        file.cells_.insert(file.cells_.end(), cells.begin(), cells.end());
    });
    file.isCropList = file.rowCount() > 0 && file.cell(0, 0) == QByteArrayView("1");
    return file;
}

namespace {

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uchar>(c) < 0x80; });
}

QString CellForMessage(const QString &text)
{
    constexpr int shown = 40;
    return text.size() > shown ? text.left(shown) + QStringLiteral("…") : text;
}

// Hands the steps on to the caller's progress, at most once per thousandth.
class StepReporter {
public:
    StepReporter(const CropImportProgress &progress, qint64 total) : progress_(progress), total_(total) {}
    void operator()(qint64 done)
    {
        if (!progress_)
            return;
        const qint64 permille = total_ > 0 ? done * 1000 / total_ : 1000;
        if (permille == reported_)
            return;
        reported_ = permille;
        progress_(done, total_);
    }

private:
    const CropImportProgress &progress_;
    qint64 total_;
    qint64 reported_ = -1;
};

// The crops of a file, converted for their columns: record r gives field
// fields[k] the value values[r][k].
struct ConvertedCrops {
    std::vector<int> fields;
    std::vector<std::vector<QVariant>> values;
};

// The values of one column already converted, by the bytes of their cell
// and the encoding of its row (the same bytes read otherwise in another).
// Codes, years and groups repeat from crop to crop: each is converted once
// and its text shared by every crop that has it. A column whose cells do not
// repeat (the names) stops being looked up once it has many different ones.
class ConvertedCells {
public:
    const QVariant *find(QByteArrayView cell, TextEncoding encoding) const
    {
        if (!active_)
            return nullptr;
        const auto &values = values_[encoding == TextEncoding::Utf8 ? 0 : 1];
        const auto it = values.find(std::string_view(cell.data(), size_t(cell.size())));
        return it == values.end() ? nullptr : &it->second;
    }
    void add(QByteArrayView cell, TextEncoding encoding, const QVariant &value)
    {
        if (!active_)
            return;
        auto &values = values_[encoding == TextEncoding::Utf8 ? 0 : 1];
        if (values_[0].size() + values_[1].size() >= 512) {
            active_ = false;
            values_[0].clear();
            values_[1].clear();
            return;
        }
        values.emplace(std::string(cell.data(), size_t(cell.size())), value);
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, QVariant, Hash, std::equal_to<>> values_[2];
    bool active_ = true;
};

ConvertedCrops ConvertRows(const Dataset &crops, const CropListFile &file, StepReporter &report)
{
    const int columns = crops.fieldCount();
    const int written = std::min(file.width, columns);
    ConvertedCrops converted;
    for (int i = 1; i < written; ++i)
        converted.fields.push_back(i);
    std::vector<const Field *> fields;
    for (int i : converted.fields)
        fields.push_back(&crops.field(i));
    std::vector<ConvertedCells> known(fields.size());
    converted.values.reserve(size_t(file.rowCount()));
    for (qsizetype r = 0; r < file.rowCount(); ++r) {
        const TextEncoding encoding = file.encoding(r);
        for (int i = columns; i < file.cellCount(r); ++i) {
            if (!file.cell(r, i).trimmed().isEmpty())
                throw CropListError(
                    QStringLiteral("Zeile %1 der Datei hat mehr Spalten, als die Kulturliste hat (%2): "
                                   "Spalte %3 enthält \"%4\".\r\nDie Kulturliste wurde nicht verändert.")
                        .arg(file.line(r))
                        .arg(columns - 1)
                        .arg(i + 1)
                        .arg(CellForMessage(TransliterateUmlauts(file.cell(r, i), file.encoding(r)))));
        }
        std::vector<QVariant> values;
        values.reserve(fields.size());
        for (size_t k = 0; k < fields.size(); ++k) {
            const Field *field = fields[k];
            const int i = field->index();
            const QByteArrayView cell = file.cell(r, i);
            QVariant value;
            bool fits = false;
            char16_t wide[32];
            if (field->type() == FieldType::Float && cell.size() <= qsizetype(std::size(wide)) && IsAscii(cell)) {
                // A number, read without making a text of it first (ASCII
                // reads the same in either encoding).
                std::copy(cell.begin(), cell.end(), wide);
                fits = FieldValues::tryCoerceText(QStringView(wide, cell.size()), field->type(), value);
            } else if (const QVariant *same = known[k].find(cell, encoding)) {
                value = *same;
                fits = true;
            } else {
                fits = FieldValues::tryCoerce(QVariant(TransliterateUmlauts(cell, encoding)), field->type(), value);
                if (fits)
                    known[k].add(cell, encoding, value);
            }
            if (!fits)
                throw CropListError(
                    QStringLiteral("Zeile %1, Spalte %2 (%3) der Datei: \"%4\" ist kein gültiger Wert.\r\n"
                                   "Die Kulturliste wurde nicht verändert.")
                        .arg(file.line(r))
                        .arg(i + 1)
                        .arg(field->name(), CellForMessage(TransliterateUmlauts(cell, encoding))));
            values.push_back(std::move(value));
        }
        converted.values.push_back(std::move(values));
        report(r + 1);
    }
    return converted;
}

} // namespace

int ReplaceCropList(Dataset &crops, const CropListFile &file, const QString &deleteSql, const QString &listSql,
                    const CropImportProgress &progress)
{
    // Writing a crop takes about four times as long as checking it, and
    // counts so, for an honest estimate of the time left.
    constexpr qint64 writeSteps = 4;
    const qint64 count = file.rowCount();
    StepReporter report(progress, count * (1 + writeSteps));
    report(0);
    ConvertedCrops converted = ConvertRows(crops, file, report);
    Database &db = *crops.database();

    db.startTransaction();
    try {
        RunSql(crops, deleteSql, false);
        RunSql(crops, listSql, true);
        crops.appendRecords(converted.fields, std::move(converted.values));
        crops.applyUpdates([&report, count](int written, int) { report(count + written * writeSteps); });
        report(count * (1 + writeSteps));
        db.commit();
    } catch (...) {
        db.rollback();
        // The list shows what the database holds again: the old crops (the
        // reopening forgets the new ones).
        try {
            RunSql(crops, listSql, true);
        } catch (...) {
            crops.close();
        }
        throw;
    }
    crops.first();
    return int(count);
}
