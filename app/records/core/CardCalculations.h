#pragma once
// The arithmetic of the field record card, without any window: the totals of
// a field's records that the field record keeps, and what follows from
// picking a fertiliser or a plant-protection product (nutrient amounts, costs,
// the end of the waiting period).
//
// Nothing here writes to the database or touches a control: the card puts
// the results on its controls and stores them in the field record itself.
//
// Rounding: every total goes through the 2-decimal text the card shows (read
// with ParseFloatRounded and written with FormatFloatFixed), so what is
// stored is exactly what the user sees; only the Nmin total keeps the four
// decimals of the amount. Typed halves therefore mostly round down ("0,125"
// shows 0,12), as everywhere in the program.

#include "core/services/Numbers.h"

#include <QString>

#include <memory>
#include <optional>

class Database;
class Dataset;
class QDate;

// ---- totals of one field -------------------------------------------------
// fieldKey is the field's idSchlag. A key without a field record, or a field
// without records of the kind, gives zeros.

// The sum of NminGes over the field's Nmin samples marked for the calculation
// (NminBer "1"), with its four decimals; a sum of 0 or less gives 0.
Amount ComputeNminTotal(Database &connection, qint64 fieldKey);

// The fertiliser totals as the card shows them, each with 2 decimals.
struct FertiliserTotals {
    QString nGes;    // kg/ha
    QString p2o5Ges;
    QString k2oGes;
    QString mgoGes;
    QString sGes;
    QString caoGes;
    QString kostDgGes; // €/ha
    // nGes as shown plus the field's Nmin total: the one given, or the
    // NminGes stored in the field record now. The card computes the
    // fertiliser totals again whenever the Nmin total changes.
    QString inclNmin;

    friend bool operator==(const FertiliserTotals &, const FertiliserTotals &) = default;
};
FertiliserTotals ComputeFertiliserTotals(Database &connection, qint64 fieldKey,
                                         std::optional<Amount> nminTotal = std::nullopt);

// The plant-protection costs per hectare by the product type stored with
// each application, as the card shows them (2 decimals). A record without a
// type counts in no sum, one with an empty type only in the sums over all
// types; type "Y" counts nowhere.
struct PlantProtectionTotals {
    QString herbGes;    // type "H"
    QString insekGes;   // type "I"
    QString fungGes;    // type "F"
    QString sonstGes;   // type "S"
    QString kostPsmGes; // every type but "Y"
    // Cost × treated area over every type but "Y", rounded to 2 decimals;
    // stored in the field record only, no control shows it.
    Amount kostPsmFlG;

    friend bool operator==(const PlantProtectionTotals &, const PlantProtectionTotals &) = default;
};
PlantProtectionTotals ComputePlantProtectionTotals(Database &connection, qint64 fieldKey);

// The harvest totals, each rounded to 2 decimals; gesErtr.toText(2) is the
// yield the card shows.
struct HarvestTotals {
    // dt harvested (yield per hectare × harvested area, summed) per hectare of
    // the whole field; 0 for a field of size 0.
    Amount gesErtr;
    Amount sumErnte; // yield per hectare × price per dt, summed
    Amount sumNeben; // by-products, summed

    friend bool operator==(const HarvestTotals &, const HarvestTotals &) = default;
};
HarvestTotals ComputeHarvestTotals(Database &connection, qint64 fieldKey);

// The same for many fields in one action (a save into a hundred fields):
// each definition is read once from the library, with the field key as a
// bound parameter, and stays prepared while the calculator lives. Keep one
// only for the length of an action, so that a replaced definitions library
// takes effect with the next one.
class FieldTotalsCalculator {
public:
    explicit FieldTotalsCalculator(Database &connection);
    ~FieldTotalsCalculator();
    FieldTotalsCalculator(const FieldTotalsCalculator &) = delete;
    FieldTotalsCalculator &operator=(const FieldTotalsCalculator &) = delete;

    Amount nminTotal(qint64 fieldKey);
    FertiliserTotals fertiliser(qint64 fieldKey, std::optional<Amount> nminTotal = std::nullopt);
    PlantProtectionTotals plantProtection(qint64 fieldKey);
    HarvestTotals harvest(qint64 fieldKey);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// ---- picks ---------------------------------------------------------------

// The key at the head of a lookup combo's text "<key> <name>": the trimmed
// text up to its first blank (the whole of it when there is none) as an
// integer; 0 when that is no number, e.g. when no item is chosen.
qint64 ComboItemKey(const QString &comboText);

// What the card remembers of the fertiliser picked last. A default-made
// value is the empty state: the card sets it when the fertilising inputs are
// cleared for a new entry, so that a new record never takes the contents or
// price of the fertiliser shown before.
struct PickedFertiliser {
    QString dgArt; // the kind of fertiliser, shown with the application
    // Nutrient contents in kg per unit of amount (dt or cbm).
    double n = 0;
    double p2o5 = 0;
    double k2o = 0;
    double mgo = 0;
    double s = 0;
    double cao = 0;
    double kostKgDt = 0; // price per unit of amount

    friend bool operator==(const PickedFertiliser &, const PickedFertiliser &) = default;
};

// The fertiliser whose idDuenger is the key of the combo text, looked up in
// the card's fertiliser list. Nothing when no such fertiliser is listed: the
// card then keeps what it remembered. The list is left on its first record.
std::optional<PickedFertiliser> PickFertiliser(Dataset &fertilisers, const QString &comboText);

// Nutrient amounts (kg/ha) and cost (€/ha) of a fertilising entry, each a
// 2-decimal text.
struct FertiliserAmounts {
    QString n;
    QString p2o5;
    QString k2o;
    QString mgo;
    QString s;
    QString cao;
    QString kost;

    friend bool operator==(const FertiliserAmounts &, const FertiliserAmounts &) = default;
};
// The amount text (dt/cbm per ha) is read with 2 decimals and held as a
// 32-bit float; a negative amount or a text that is no number counts as 0.
FertiliserAmounts CalcFertiliserAmounts(const PickedFertiliser &fertiliser, const QString &amountText);

// What the card remembers of the plant-protection product picked last. A
// default-made value is the empty state, set when the plant-protection inputs
// are cleared for a new entry.
struct PickedProduct {
    QString typ;            // type letter: H, I, F, S, Y, or as stored
    double einkPreis = 0;   // price per unit of amount
    qint64 waitingDays = 0; // waiting period after the application

    friend bool operator==(const PickedProduct &, const PickedProduct &) = default;
};

// The product whose idPsm is the key of the combo text, looked up in the
// card's product list. Nothing when no such product is listed. The list is
// left on its first record.
std::optional<PickedProduct> PickProduct(Dataset &products, const QString &comboText);

// A stored waiting period in days; a text that is no whole number gives 0.
qint64 WaitingDaysOfText(const QString &text);

// The waiting period an application was stored with: the days from its date
// to the end of its waiting period when both are dates (the end not before
// the date), else its stored period when that is a whole number; nothing
// when the record tells neither.
std::optional<qint64> StoredWaitingDays(const QDate &applied, const QDate &waitingEnd,
                                        const QString &storedDays);

// Cost per hectare of an application, a 2-decimal text. The amount text is
// read with 4 decimals and held as a 32-bit float; a negative amount or a
// text that is no number counts as 0.
QString CalcProductCost(const PickedProduct &product, const QString &amountText);

// The end of the waiting period: the application date (two-digit years
// expanded as the date inputs do) plus the days, "DD.MM.YYYY". Nothing when
// the text is no date or the end falls outside the years 1 to 9999; the card
// then leaves the end it shows as it is.
std::optional<QString> WaitingPeriodEnd(const QString &applicationDate, qint64 waitingDays);
