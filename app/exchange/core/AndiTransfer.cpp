// The imported fields into the crop plan.
//
// What must stay true:
//  - nothing of the transfer is stored unless all of it is: the records are
//    appended to the target and saved together in one transaction, and a
//    failure takes every appended record out of the target again;
//  - the template is checked before the first append: a missing or short
//    one (no definitions library) would otherwise give records without farm
//    and year, which no list of the program ever shows;
//  - no text of the export reaches an SQL text: the sums of a field's
//    areas are read by field number for all fields at once, and a field's
//    number is compared in memory as the text t_andi holds;
//  - t_andi and its dataset are only read.

#include "exchange/core/AndiTransfer.h"

#include "core/data/DBFunc.h"
#include "core/data/Field.h"
#include "core/data/FieldValue.h"
#include "core/services/Dates.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/Numbers.h"
#include "core/services/Texts.h"
#include "exchange/core/AndiExchange.h"
#include "core/services/Utf8.h"

#include <QHash>

#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The places of the template the transfer fills; the others keep their
// defaults.
enum Place { FarmId, Year, FieldNumber, FieldName, FieldSize, MainCrop, PreviousCrop, PlaceCount };

QString definedSql(const QString &key, const QString &a1 = {}, const QString &a2 = {})
{
    const QString sql = GetSql(key, a1, a2);
    if (sql.isEmpty())
        throw ExchangeError(S("Die Tabellendefinitionen fehlen (%1): Die Schläge können nicht übernommen werden.")
                                .arg(key));
    return sql;
}

// The template must fill farm and year, or the new records belong to no
// farm and no year.
void checkRecordTemplate(const TDim2Arr &recordTemplate, const QString &key)
{
    const auto names = [&recordTemplate](int place, const char *field) {
        return recordTemplate[place][0].compare(QLatin1String(field), Qt::CaseInsensitive) == 0;
    };
    if (recordTemplate.size() < PlaceCount || !names(FarmId, "idBetrieb") || !names(Year, "Jahr"))
        throw ExchangeError(S("Die Vorlage \u201E%1\u201C für neue Schläge fehlt oder ist unvollständig "
                              "(sie braucht mindestens %2 Zeilen und beginnt mit idBetrieb und Jahr): Es wurde "
                              "nichts übernommen.")
                                .arg(key)
                                .arg(int(PlaceCount)));
}

// Fixed point (ten-thousandths) as "I.FFFF": the form the template's
// decimal rows read back exactly, whatever decimal mark the program uses.
QString fixedText(qint64 count)
{
    const quint64 magnitude = count < 0 ? 0 - quint64(count) : quint64(count);
    return (count < 0 ? S("-") : QString()) + QString::number(magnitude / 10000) + QLatin1Char('.')
        + QString::number(magnitude % 10000).rightJustified(4, QLatin1Char('0'));
}

// One crop catalogue year of the transfer database: "KultCode KultName" of
// a code, empty for a code the year does not know.
class CropTexts {
public:
    CropTexts(Database &transferDb, int year, const QString &name)
        : crops_(nullptr, QStringLiteral("uq") + name)
        , source_(nullptr, QStringLiteral("uds") + name)
    {
        SetupQuery(crops_, source_, transferDb,
                   {.table = S("kultur"), .keyFields = S("idKultur"), .sortOrder = S("KultCode")});
        RunSql(crops_, definedSql(S("KULT"), QString::number(year)), true);
        code_ = &crops_.fieldByName(S("KultCode"));
        name_ = &crops_.fieldByName(S("KultName"));
    }

    QString of(const QString &code)
    {
        if (!indexed_)
            index();
        QVariant wanted;
        if (byCode_ && FieldValues::tryCoerce(QVariant(code), code_->type(), wanted)
            && !wanted.isNull() && wanted.typeId() == QMetaType::QString) {
            // What locate finds: the first row in the list's order whose
            // code is the same text.
            const auto row = byCode_->constFind(wanted.toString());
            if (row == byCode_->constEnd())
                return {};
            crops_.setRecNo(*row + 1);
        } else if (!crops_.locate(S("KultCode"), code)) {
            return {};
        }
        return code_->asString() + QLatin1Char(' ') + name_->asString();
    }

private:
    // The rows by their code, read once: every field asks for two crops.
    // Left out (each question then locates) when a code is stored as
    // anything but a text, which locate compares by number.
    void index()
    {
        indexed_ = true;
        QHash<QString, int> rows;
        for (int row = 0; row < crops_.recordCount(); ++row) {
            const QVariant value = crops_.valueAt(row, code_->index());
            if (value.isNull())
                continue;
            if (value.typeId() != QMetaType::QString)
                return;
            if (!rows.contains(value.toString()))
                rows.insert(value.toString(), row);
        }
        byCode_ = std::move(rows);
    }

    Dataset crops_;
    DataSource source_;
    const Field *code_ = nullptr;
    const Field *name_ = nullptr;
    bool indexed_ = false;
    std::optional<QHash<QString, int>> byCode_;
};

// The sizes of each field over all of t_andi, in ten-thousandths, by the
// rows whose SchlagNr is the same text: its declared size and the sums of
// its sub-fields' sizes and measured areas (0 for a field without rows).
// Read in one pass when the first field needs one: a statement per field
// would read the whole table once for every field (t_andi has no index on
// SchlagNr). The statement is the program's own and carries no value; the
// field numbers are only compared in memory.
class FieldSizes {
public:
    struct Sizes {
        qint64 declared = 0;  // SchlagGr of a row that is not its sub-field's size
        qint64 subFields = 0; // sum of TSchlagGr
        qint64 drawn = 0;     // sum of TSchlagGrGrafik
    };

    explicit FieldSizes(Database &transferDb) : db_(transferDb) {}

    // The size the crop plan takes: declared, else the sub-fields' sum,
    // else the measured areas' sum, else 0.
    qint64 of(const QVariant &fieldNumber)
    {
        if (!read_)
            readAll();
        // A field without a number matches no row, as "= NULL" in SQL.
        const Sizes sizes = fieldNumber.isNull() ? Sizes() : sizes_.value(fieldNumber.toString());
        if (sizes.declared > 0)
            return sizes.declared;
        if (sizes.subFields > 0)
            return sizes.subFields;
        return qMax<qint64>(sizes.drawn, 0);
    }

private:
    void readAll()
    {
        // SchlagNr is TEXT: the numbers compare as the texts they are. The
        // rows in the order they were imported: a field's own size stands
        // in its first row (or in every row), and the first one found counts.
        Statement rows(db_, "SELECT SchlagNr, SchlagGr, TSchlagGr, TSchlagGrGrafik FROM t_andi "
                            "WHERE SchlagNr IS NOT NULL ORDER BY idAndi");
        while (rows.step()) {
            Sizes &sizes = sizes_[Database::columnValue(rows.get(), 0).toString()];
            const qint64 rowSize = FieldValues::toFixed4(Database::columnValue(rows.get(), 1));
            const qint64 subFieldSize = FieldValues::toFixed4(Database::columnValue(rows.get(), 2));
            if (sizes.declared <= 0 && rowSize > 0 && rowSize != subFieldSize)
                sizes.declared = rowSize;
            sizes.subFields = saturatingAdd(sizes.subFields, subFieldSize);
            sizes.drawn = saturatingAdd(sizes.drawn, FieldValues::toFixed4(Database::columnValue(rows.get(), 3)));
        }
        read_ = true;
    }

    static qint64 saturatingAdd(qint64 a, qint64 b)
    {
        qint64 sum = 0;
        return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? std::numeric_limits<qint64>::max()
                                                           : std::numeric_limits<qint64>::min())
                                                  : sum;
    }

    Database &db_;
    bool read_ = false;
    QHash<QString, Sizes> sizes_;
};

// The columns of t_andi the transfer reads, by the rows' place in the list
// (read without moving the dataset).
struct TransferRows {
    explicit TransferRows(const Dataset &dataset)
        : rows(dataset)
        , subField(dataset.fieldByName(S("TSchlagName")))
        , fieldNumber(dataset.fieldByName(S("SchlagNr")))
        , fieldName(dataset.fieldByName(S("SchlagName")))
        , code(dataset.fieldByName(S("Code")))
        , previousCode(dataset.fieldByName(S("CodeVJ")))
    {
    }

    int count() const { return rows.recordCount(); }
    QVariant value(int row, const Field &field) const { return rows.valueAt(row, field.index()); }
    QString text(int row, const Field &field) const { return FieldValues::toText(value(row, field), field.type()); }

    const Dataset &rows;
    const Field &subField;
    const Field &fieldNumber;
    const Field &fieldName;
    const Field &code;
    const Field &previousCode;
};

// The rows that become field records: of a field with sub-fields the row
// of sub-field "A"; a field without sub-fields has a single row without a
// sub-field name, and that row is the field. Rows belong to one field when
// their SchlagNr is the same text (rows without a number count as one
// field, as they cannot be told apart). A row without a name beside other
// rows of its field only stands for a position between sub-fields.
std::vector<int> RowsOfTheFields(const TransferRows &rows)
{
    QHash<QString, int> rowsPerNumber;
    int rowsWithoutNumber = 0;
    for (int row = 0; row < rows.count(); ++row) {
        const QVariant number = rows.value(row, rows.fieldNumber);
        if (number.isNull())
            ++rowsWithoutNumber;
        else
            ++rowsPerNumber[number.toString()];
    }
    std::vector<int> fieldRows;
    for (int row = 0; row < rows.count(); ++row) {
        const QString subField = TrimBlanks(rows.text(row, rows.subField));
        if (subField == QLatin1String("A")) {
            fieldRows.push_back(row);
        } else if (subField.isEmpty()) {
            const QVariant number = rows.value(row, rows.fieldNumber);
            const int rowsOfItsField = number.isNull() ? rowsWithoutNumber : rowsPerNumber.value(number.toString());
            if (rowsOfItsField == 1)
                fieldRows.push_back(row);
        }
    }
    return fieldRows;
}

} // namespace

PreparedRecordTemplate::PreparedRecordTemplate(Dataset &target, const TDim2Arr &recordTemplate)
    : target_(target), slots_(size_t(recordTemplate.size()))
{
    // Every field is found before the first append, so a template that names
    // a field the target lacks leaves the target as it was.
    for (qsizetype i = 0; i < recordTemplate.size(); ++i) {
        const QString &type = recordTemplate[i][1];
        Slot &slot = slots_[size_t(i)];
        if (type == QLatin1String("INT"))
            slot.kind = Kind::Integer;
        else if (type == QLatin1String("STR"))
            slot.kind = Kind::Text;
        else if (type == QLatin1String("CUR"))
            slot.kind = Kind::Decimal;
        else if (type == QLatin1String("DAT"))
            slot.kind = Kind::Date;
        slot.defaultText = recordTemplate[i][2];
        if (slot.kind != Kind::None)
            slot.field = &target.fieldByName(recordTemplate[i][0]);
    }
}

PreparedRecordTemplate::Value PreparedRecordTemplate::read(Kind kind, const QString &text)
{
    Value value;
    switch (kind) {
    case Kind::Integer:
        value.integer = StrToInt64Checked(text);
        break;
    case Kind::Text:
        value.text = text;
        break;
    case Kind::Decimal: {
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        const qsizetype decimals = point < 0 ? text.size() : text.size() - point - 1;
        const std::optional<Amount> amount =
            Amount::fromDouble(ParseFloatRounded(text, quint16(qMin<qsizetype>(decimals, 0xFFFF))));
        value.integer = amount ? amount->count() : 0;
        break;
    }
    case Kind::Date:
        value.date = ParseDate(text, S("DE"));
        break;
    case Kind::None:
        break;
    }
    return value;
}

void PreparedRecordTemplate::store(const Slot &slot, const Value &value)
{
    switch (slot.kind) {
    case Kind::Integer:
        slot.field->setAsInteger(value.integer);
        break;
    case Kind::Text:
        slot.field->setAsString(value.text);
        break;
    case Kind::Decimal:
        slot.field->setAsFixed4(value.integer);
        break;
    case Kind::Date:
        // Stored as a date input stores it: the date alone at midnight.
        if (value.date.time() == QTime(0, 0))
            slot.field->setAsDate(value.date.date());
        else
            slot.field->setAsDateTime(value.date);
        break;
    case Kind::None:
        break;
    }
}

void PreparedRecordTemplate::insert(const QStringList &values)
{
    AppendRecord(target_);
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot &slot = slots_[i];
        if (slot.kind == Kind::None)
            continue;
        const QString given = qsizetype(i) < values.size() ? values[qsizetype(i)] : QString();
        if (!IsEmptyText(given)) {
            store(slot, read(slot.kind, given));
            continue;
        }
        // The default is read the first time a record needs it.
        if (!slot.defaultValue)
            slot.defaultValue = read(slot.kind, slot.defaultText);
        store(slot, *slot.defaultValue);
    }
    target_.post();
}

void InsertFromTemplate(Dataset &target, const TDim2Arr &recordTemplate, const QStringList &values)
{
    PreparedRecordTemplate(target, recordTemplate).insert(values);
}

void TransferAndiToFields(const Dataset &uqAndi, Database &ucAndi, Dataset &target, const AndiTransferInput &input)
{
    // A failure takes back every pending change of the target; changes that
    // were not the transfer's must not be among them.
    if (!target.isActive() || target.state() != DatasetState::Browse || target.updatesPending())
        throw std::logic_error("TransferAndiToFields: the target must be open, browsing and without pending changes");
    // Everything that can be missing is asked for before the first append.
    const TDim2Arr recordTemplate = SplitTable(GetDefinition(input.templateKey), 3);
    checkRecordTemplate(recordTemplate, input.templateKey);
    CropTexts crops(ucAndi, input.applicationYear, S("Kult"));
    CropTexts previousCrops(ucAndi, input.applicationYear - 1, S("KultVJ"));
    FieldSizes fieldSizes(ucAndi);
    const TransferRows rows(uqAndi);

    PreparedRecordTemplate insert(target, recordTemplate);
    QStringList values(PlaceCount);
    try {
        for (const int row : RowsOfTheFields(rows)) {
            const QVariant fieldNumber = rows.value(row, rows.fieldNumber);
            const qint64 size = fieldSizes.of(fieldNumber);
            values[FarmId] = QString::number(input.farmId);
            values[Year] = input.selectedYear;
            values[FieldNumber] = rows.text(row, rows.fieldNumber);
            values[FieldName] = rows.text(row, rows.fieldName);
            values[FieldSize] = fixedText(size);
            values[MainCrop] = crops.of(rows.text(row, rows.code));
            values[PreviousCrop] = previousCrops.of(rows.text(row, rows.previousCode));
            insert.insert(values);
        }
        ApplyInTransaction(target);
    } catch (...) {
        target.cancelUpdates();
        throw;
    }
    ShowMessageNumber(Msg::DataImported, MessageKind::Info);
}

std::unique_ptr<FarmFieldsOfYear> OpenFarmFieldsOfYear(Database &fieldRecords, qint64 farmId, const QString &year)
{
    auto fields = std::make_unique<FarmFieldsOfYear>();
    SetupQuery(fields->query, fields->dataSource, fieldRecords,
               {.table = S("schlag"), .keyFields = S("idSchlag"), .sortOrder = S("idSchlag")});
    // SCHLAG writes farm and year into its text: placeholders go there, and
    // the values are bound (the year compares as text, as Jahr is stored).
    RunSql(fields->query, definedSql(S("SCHLAG"), S("?"), S("?")), true, {QVariant(farmId), QVariant(year)});
    return fields;
}
