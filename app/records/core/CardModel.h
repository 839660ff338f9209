#pragma once
// The record card's data and every write it makes, without a window.
//
// The model owns the farm and crop year the card was opened for, the list of
// that farm's fields of the year, the eight lists of the records of the field
// it stands on (FieldRecords.h), the lookup lists of the pages' combos and
// what the card remembers of the last fertiliser and product picked. The card
// window shows these lists and forwards the user's actions; it writes nothing
// itself.
//
// Every write is told which field (or fields) and which record it writes, and
// the values to store, captured from the inputs when the user pressed Save.
// It never reads a widget, a grid's selection or a cursor: the model moves its
// own lists to the fields it was told, and when it is done stands on the field
// it was told to show, so that list and inputs show the same field again.
//
// A record and the totals of its field that follow from it are stored in one
// transaction: both or neither; so does a record deleted from its list. A
// write into several fields goes through FieldsInput (FieldsInput.h): each
// field in a transaction of its own, in the order given; a field that is gone
// leaves the input's fields, any other failure stops the write, and the input
// is then for the fields still missing it, so a second save completes them
// once. Whatever fails, the lists hold exactly what the database holds.

#include "core/data/RecordValues.h"
#include "records/core/CardCalculations.h"
#include "records/core/FieldRecords.h"
#include "records/core/FieldsInput.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class Database;
class DataSource;
class Dataset;

struct CardModelSetup {
    Database *connection = nullptr;
    DataSource *farmSource = nullptr; // the farm list the field list follows
    Dataset *farms = nullptr;
    qint64 farmKey = 0;
    QString year{};                   // the crop year, decimal digits
};

class CardModel : public QObject {
    Q_OBJECT
public:
    // Opens the lists: the fields of the farm and year (without those whose
    // main crop is "000"), the records of the field listed first, and the
    // lookup lists (crops: those valid in the year). Throws DatabaseError.
    CardModel(QObject *owner, const CardModelSetup &setup);
    ~CardModel() override;

    qint64 farmKey() const { return m_farmKey; }
    const QString &year() const { return m_year; }
    Database &connection() const { return *m_connection; }

    Dataset &fields() const { return *m_fields; }
    DataSource &fieldSource() const { return *m_fieldSource; }
    Dataset &records(CardPanel panel) const { return *m_records[IndexOf(panel)]; }
    DataSource &recordSource(CardPanel panel) const { return *m_recordSources[IndexOf(panel)]; }
    // A lookup list by its name ("uqDg"); throws MissingComponentError for
    // an unknown name.
    Dataset &lookup(const QString &name) const;

    // ---- where the lists stand ---------------------------------------------
    // The field the field list stands on (0 when it is empty).
    qint64 currentFieldKey() const;
    // Moves the field list to that field (the farm list to the card's farm
    // first), and the record lists follow; false, nothing moved, when the
    // field is not listed.
    bool showField(qint64 fieldKey);
    // The record lists hold the rows of the field the list stands on: a list
    // whose last read failed (another program's lock) reads again.
    void catchUp();
    // The size of a listed field as a 4-decimal amount (0 when not listed).
    qint64 fieldSize(qint64 fieldKey) const;

    // ---- what the inputs of a write are captured into ----------------------
    // An empty record of the field table and of each kind of record, never
    // stored: a window writes its inputs into it along its assignment list and
    // takes the values from there, converted exactly as a store would.
    Dataset &fieldEntry();
    Dataset &recordEntry(CardPanel panel);

    // ---- writes ---------------------------------------------------------------
    // The head values into one field. Throws when the field is not listed or
    // the database refuses; then nothing is stored.
    void saveHead(qint64 fieldKey, const RecordValues &values);
    // The sowing values into each field the input is for, each in a
    // transaction of its own; fields that are gone leave the list.
    FieldsWritten saveSowing(FieldsInput &input, const RecordValues &values);
    FieldsWritten saveSowing(const QList<qint64> &fieldKeys, const RecordValues &values);
    // The values into the record `recordKey` of the field, with the field's
    // totals. Throws when field or record is not listed or the database
    // refuses; then nothing is stored.
    void saveRecord(CardPanel panel, qint64 fieldKey, qint64 recordKey, const RecordValues &values);
    // A new record with the values for each field the input is for, with its
    // totals, each field in a transaction of its own. With several fields
    // each copy covers its own field's whole area (the kind's area field).
    // The key of the copy of each field done is kept until the next write
    // (copyKey).
    FieldsWritten appendRecord(CardPanel panel, FieldsInput &input, const RecordValues &values);
    FieldsWritten appendRecord(CardPanel panel, const QList<qint64> &fieldKeys, const RecordValues &values);
    qint64 copyKey(qint64 fieldKey) const;
    // Stores the four kinds of totals of the field (the field sheet shows
    // them). A database that can only be read keeps what it has.
    void storeAllTotals(qint64 fieldKey);

    // ---- picks ------------------------------------------------------------------
    // What the card remembers of the fertiliser and product picked last: a
    // record shown is remembered with its own contents and price; a pick from
    // the lists replaces that; an entry started anew forgets it.
    const PickedFertiliser &fertiliserPick() const { return m_fertiliserPick; }
    const PickedProduct &productPick() const { return m_productPick; }
    void forgetPicks(CardPanel panel);
    void rememberShownRecord(CardPanel panel);
    // The fertiliser or product of the combo text ("<key> <name>"); false, the
    // remembered values kept, when it is not listed.
    bool pickFertiliser(const QString &comboText);
    bool pickProduct(const QString &comboText);
    // A record shown keeps the figures it was stored with while its amount
    // and its fertiliser or product stay as stored. Another amount, or a new
    // pick, is priced and counted with the fertiliser's or product's figures
    // as the master data hold them (for a record shown, those of its own
    // fertiliser or product; one no longer listed keeps the record's own
    // figures per unit of amount). The amount is the text typed.
    FertiliserAmounts fertiliserAmounts(const QString &amountText) const;
    QString productCost(const QString &amountText) const;
    // The product type stored with the application (the totals count its
    // cost by type).
    QString productType(const QString &amountText) const;

Q_SIGNALS:
    // The totals of a field were stored (with a record saved, appended or
    // deleted); the field list holds them as stored.
    void totalsStored();

private:
    void openLists(const CardModelSetup &setup);
    Dataset &entryOf(Dataset *&entry, const QString &name, const QString &table, const QString &keyField);
    bool locateFarm() const;
    // The field list stands on the field, or the write stops.
    void requireField(qint64 fieldKey);
    // The field list shows the fields written (and drops those gone) as the
    // database holds them now; only their rows are read.
    void rereadFields(const FieldsWritten &outcome);
    // Stores the totals a record of the kind feeds into the field record the
    // list stands on; inside the caller's transaction.
    void writeTotals(FieldTotalsKind kind, qint64 fieldKey);
    void applyTotals(FieldTotalsKind kind, qint64 fieldKey);
    // The totals into `field`, standing on that field's record in edit state.
    void applyTotals(FieldTotalsKind kind, qint64 fieldKey, Dataset &field);
    Dataset &fieldTotalsWriter();
    // The writer stands on the record of the field (in the database now).
    void openFieldRecord(Dataset &fieldWriter, qint64 fieldKey);
    void reopenEmpty(Dataset *&list);
    void deleteWithTotals(FieldTotalsKind totals, Dataset &records);
    void dropPending(Dataset &list);
    void dropAllPending();
    // Runs `write` in a transaction of its own; on an error everything is
    // rolled back, the lists drop what they had not stored, and the error
    // passes on.
    template <class Write>
    void inTransaction(Write &&write);
    FieldTotalsCalculator &calculator();

    Database *m_connection = nullptr;
    Dataset *m_farms = nullptr;
    qint64 m_farmKey = 0;
    QString m_year;
    Dataset *m_fields = nullptr;
    DataSource *m_fieldSource = nullptr;
    std::array<Dataset *, kFieldRecordKindCount> m_records{};
    std::array<DataSource *, kFieldRecordKindCount> m_recordSources{};
    Dataset *m_fieldEntry = nullptr;
    std::array<Dataset *, kFieldRecordKindCount> m_recordEntries{};
    std::array<Dataset *, kFieldRecordKindCount> m_recordWriters{};
    Dataset *m_fieldWriter = nullptr;
    std::unique_ptr<FieldTotalsCalculator> m_calculator;
    QList<std::pair<qint64, qint64>> m_copies;
    PickedFertiliser m_fertiliserPick;
    PickedProduct m_productPick;
    // The figures of the record shown, as stored, until the inputs are
    // emptied for a new entry or its fertiliser or product is picked anew.
    struct StoredFertilising {
        double amount = 0;
        FertiliserAmounts figures;
    };
    struct StoredSpraying {
        double amount = 0;
        QString cost;
        QString typ;
    };
    std::optional<StoredFertilising> m_shownFertilising;
    std::optional<StoredSpraying> m_shownSpraying;
};
