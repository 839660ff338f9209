#pragma once
// The imported fields into the crop plan: every field of the last import
// (its row of sub-field "A" in t_andi, or the only row of a field without
// sub-fields) becomes one new field record
// (`schlag`) of the farm and crop year, built through a record template.
//
// Widget-free: the transfer window's "Import" and the command-line tool both
// run TransferAndiToFields.

#include "core/data/DataSource.h"
#include "core/data/Dataset.h"
#include "core/services/struktur.h"

#include <QString>
#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Database;

// Appends one record to `target` and fills it by the record template: one
// row per field, split into three columns (field name, type, default), as
// SplitTable(GetDefinition(key), 3) gives it. values[i] belongs to row i; a
// missing or blank value takes the row's default. By the type (exact):
//   "INT"  whole number (StrToInt64Checked: 0 for no integer or one above
//          9999999999);
//   "STR"  the text;
//   "CUR"  four-decimal fixed point, read with as many decimals as the text
//          has behind its first "." ("." and "," both mark decimals);
//   "DAT"  a date "DD.MM.YYYY" (ParseDate "DE"; no date: 01.01.1000; the
//          templates' "30.12.1899" is stored as that date, which counts as
//          empty);
//   any other type (the row "ZA" has none) sets nothing, and the table's
//   default or NULL applies.
// Only the template's rows are written, whatever the number of values. The
// record is posted and waits in the target's cached changes: the caller
// saves (ApplyInTransaction), so that many records can go in one
// transaction. A field the target lacks throws DatabaseError before anything
// is appended.
void InsertFromTemplate(Dataset &target, const TDim2Arr &recordTemplate, const QStringList &values);

// The same for many records: the template's fields are found in the target
// once (DatabaseError for a field it lacks, before anything is appended) and
// each default is read once, when a record first needs it.
class PreparedRecordTemplate {
public:
    PreparedRecordTemplate(Dataset &target, const TDim2Arr &recordTemplate);
    void insert(const QStringList &values);

private:
    enum class Kind { Integer, Text, Decimal, Date, None };
    struct Value {
        qint64 integer = 0; // Integer; Decimal in ten-thousandths
        QString text;
        QDateTime date;
    };
    struct Slot {
        Field *field = nullptr;
        Kind kind = Kind::None;
        QString defaultText;
        std::optional<Value> defaultValue;
    };
    static Value read(Kind kind, const QString &text);
    static void store(const Slot &slot, const Value &value);

    Dataset &target_;
    std::vector<Slot> slots_;
};

// What one transfer is given.
struct AndiTransferInput {
    qint64 farmId = 0;          // idBetrieb of the new fields
    QString templateKey;        // the record template of a new field ("VXSCHLAG")
    int applicationYear = 0;    // the crop texts come from the transfer database's
                                // catalogue of this year and of the year before
    QString selectedYear;       // Jahr of the new fields: the crop year chosen in the
                                // main window; not compared with the application year
};

// The transfer. `uqAndi` is the open dataset on t_andi (its rows in the
// order they are listed; the dataset is read only, neither moved nor
// changed), `ucAndi` the transfer database, `target` the open dataset of
// the farm's fields of the year (OpenFarmFieldsOfYear), in browse state
// with no changes pending. Per field one record is appended to `target`,
// from the row whose trimmed TSchlagName is "A", or, for a field without
// sub-fields, from its only row (no sub-field name, and no other row with
// the same SchlagNr text); a field whose sub-fields hold no "A" stays out.
// Places 0..6 of the template are set to the farm id, the selected year,
// SchlagNr, SchlagName, the field size and the crop texts ("KultCode
// KultName" of Code in the application year's catalogue, of CodeVJ in the
// year before's; exact match, else empty), the other places left to the
// defaults.
//
// Field size, over the rows of t_andi whose SchlagNr is the same text: the
// field's declared size when above 0; else the sum of its sub-fields' sizes
// (TSchlagGr) when above 0; else the sum of their measured areas
// (TSchlagGrGrafik); else 0. The declared size is the SchlagGr of a row that
// is above 0 and not that row's own sub-field size: where the export gives
// the field no size, the import puts the sub-field's size into SchlagGr
// (see AndiRowWriter), which is no size of the whole field.
//
// All new records are saved in one transaction of the target's connection:
// a failure saves none of them and leaves none pending in `target`. Fields
// that were transferred before are neither looked up nor replaced: a second
// transfer appends them again. Ends with message 13 (Info).
//
// Throws ExchangeError, before anything is appended, when the template has
// fewer than 7 rows or its rows 0 and 1 do not name idBetrieb and Jahr (the
// places the farm and the year go to), or when the definitions give no
// statement; DatabaseError on a database error.
void TransferAndiToFields(const Dataset &uqAndi, Database &ucAndi, Dataset &target, const AndiTransferInput &input);

// The fields of one farm in one crop year as the transfer's target: the
// `schlag` rows of the definition SCHLAG, updating table schlag, key and
// local order idSchlag, cached updates. The farm and the year are bound as
// values, never written into the SQL.
struct FarmFieldsOfYear {
    Dataset query{nullptr, QStringLiteral("uqSchl")};
    DataSource dataSource{nullptr, QStringLiteral("udsSchl")};
};
// Throws ExchangeError when the definitions give no statement, DatabaseError
// on a database error.
std::unique_ptr<FarmFieldsOfYear> OpenFarmFieldsOfYear(Database &fieldRecords, qint64 farmId,
                                                       const QString &year);
