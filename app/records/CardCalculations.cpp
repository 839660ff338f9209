#include "records/CardCalculations.h"

#include "core/data/DBFunc.h"
#include "core/services/Dates.h"
#include "core/services/DllFunc.h"
#include "core/services/Texts.h"

#include <QDate>

#include <algorithm>
#include <array>

namespace {

// The key goes into the SQL text as a decimal number. It is the program's
// own integer, never text a user typed, so nothing can be injected.
QString KeyText(qint64 fieldKey) { return QString::number(fieldKey); }

// A temporary query that lives for one totals call and runs the definitions'
// aggregate SQL over one table of the field's records.
class TotalsQuery {
public:
    TotalsQuery(Database &connection, const QString &table, const QString &name)
        : query_(nullptr, QStringLiteral("uq") + name), source_(nullptr, QStringLiteral("uds") + name)
    {
        SetupQuery(query_, source_, connection, {.table = table});
    }

    // Runs the definition; returns how many rows it gave.
    qint64 run(const QString &sqlKey, qint64 fieldKey, const QString &a2 = {})
    {
        return StrToInt64Checked(RunSql(query_, GetSql(sqlKey, KeyText(fieldKey), a2), true));
    }

    // A sum as the card shows it: 2 decimals, "0,00" for NULL.
    QString text(const QString &fieldName) const { return FieldDisplayText(query_, fieldName, 2, true); }
    // A sum through that text, as the field record stores it.
    Amount amount(const QString &fieldName) const { return Amount::fromText(text(fieldName), 2); }

    const Field &field(const QString &fieldName) const { return query_.fieldByName(fieldName); }

private:
    Dataset query_;
    DataSource source_;
};

// The values of the field record that totals build on, as stored now.
struct StoredField {
    Amount nminGes;
    double schlagHa = 0;
};

StoredField ReadStoredField(Database &connection, qint64 fieldKey)
{
    TotalsQuery query(connection, QStringLiteral("schlag"), QStringLiteral("SchlagSum"));
    if (query.run(QStringLiteral("RSCHLAG"), fieldKey) <= 0)
        return {};
    return {.nminGes = Amount::fromCount(query.field(QStringLiteral("NminGes")).asFixed4()),
            .schlagHa = query.field(QStringLiteral("SchlagHa")).asFloat()};
}

// A typed amount read with the given decimals and held as a 32-bit float:
// showing a stored record computes its amounts again, and they must come out
// as they were saved. A negative amount counts as 0.
float ApplicationAmount(const QString &amountText, quint16 decimals)
{
    return std::max(static_cast<float>(ParseFloatRounded(amountText, decimals)), 0.0f);
}

QString TimesAmount(float amount, double perUnit) { return FormatFloatFixed(2, double(amount) * perUnit); }

// Moves the list to its first record and locates the key there; the list
// goes back to its first record afterwards, found or not. `read` takes the
// found record's values.
template <typename Picked, typename Read>
std::optional<Picked> PickFromList(Dataset &list, const QString &keyField, const QString &comboText, Read read)
{
    if (!list.isActive() || list.isEmpty())
        return std::nullopt;
    const qint64 key = ComboItemKey(comboText);
    list.first();
    std::optional<Picked> picked;
    // Keys start at 1: 0 stands for "no item chosen" and matches nothing.
    if (key > 0 && list.locate(keyField, QVariant::fromValue(key)))
        picked = read(list);
    list.first();
    return picked;
}

} // namespace

Amount ComputeNminTotal(Database &connection, qint64 fieldKey)
{
    TotalsQuery query(connection, QStringLiteral("nmin"), QStringLiteral("NminSum"));
    if (query.run(QStringLiteral("NMINGES"), fieldKey) <= 0)
        return {};
    const Amount total = Amount::fromCount(query.field(QStringLiteral("NMGES")).asFixed4());
    // A negative sum is no nitrogen supply: it counts as 0.
    return total > Amount() ? total : Amount();
}

FertiliserTotals ComputeFertiliserTotals(Database &connection, qint64 fieldKey, std::optional<Amount> nminTotal)
{
    FertiliserTotals totals;
    {
        TotalsQuery query(connection, QStringLiteral("duengung"), QStringLiteral("DgSum"));
        query.run(QStringLiteral("DGGES"), fieldKey);
        totals.nGes = query.text(QStringLiteral("vSumN"));
        totals.p2o5Ges = query.text(QStringLiteral("vSumP"));
        totals.k2oGes = query.text(QStringLiteral("vSumK"));
        totals.mgoGes = query.text(QStringLiteral("vSumMg"));
        totals.sGes = query.text(QStringLiteral("vSumS"));
        totals.caoGes = query.text(QStringLiteral("vSumCa"));
        totals.kostDgGes = query.text(QStringLiteral("vSumKost"));
    }
    // The N total as shown, not the raw sum, so that the shown values add up.
    // Added as amounts, the sum of two 4-decimal values is exact.
    const Amount nShown = Amount::fromText(totals.nGes, 2);
    const Amount nminGes = nminTotal ? *nminTotal : ReadStoredField(connection, fieldKey).nminGes;
    const std::optional<Amount> inclNmin = nShown.plus(nminGes);
    totals.inclNmin = inclNmin ? inclNmin->toText(2) : FormatFloatFixed(2, nShown.toDouble() + nminGes.toDouble());
    return totals;
}

PlantProtectionTotals ComputePlantProtectionTotals(Database &connection, qint64 fieldKey)
{
    PlantProtectionTotals totals;
    TotalsQuery query(connection, QStringLiteral("psmanw"), QStringLiteral("PsmSum"));
    // The comparisons go into the SQL text as they are; they are the
    // program's own constants. "Y" marks products that are no cost of the
    // field's plant protection.
    const QString allButY = QStringLiteral("<> \"Y\"");
    const std::array<std::pair<QString, QString *>, 5> perHectare{{
        {QStringLiteral("= \"H\""), &totals.herbGes},
        {QStringLiteral("= \"I\""), &totals.insekGes},
        {QStringLiteral("= \"F\""), &totals.fungGes},
        {QStringLiteral("= \"S\""), &totals.sonstGes},
        {allButY, &totals.kostPsmGes},
    }};
    for (const auto &[comparison, shown] : perHectare) {
        query.run(QStringLiteral("PSMSUMHA"), fieldKey, comparison);
        *shown = query.text(QStringLiteral("vSumPsm"));
    }
    query.run(QStringLiteral("PSMSUMGES"), fieldKey, allButY);
    totals.kostPsmFlG = query.amount(QStringLiteral("vSumPsm"));
    return totals;
}

HarvestTotals ComputeHarvestTotals(Database &connection, qint64 fieldKey)
{
    HarvestTotals totals;
    double harvested = 0; // dt, as shown with 2 decimals
    {
        TotalsQuery query(connection, QStringLiteral("ernte"), QStringLiteral("ErnSum"));
        query.run(QStringLiteral("ERNGES"), fieldKey);
        harvested = ParseFloatRounded(query.text(QStringLiteral("GesErn")), 2);
        totals.sumErnte = query.amount(QStringLiteral("SumErn"));
        totals.sumNeben = query.amount(QStringLiteral("SumNeb"));
    }
    // A field may have the size 0 (nothing stops the user from harvesting
    // it): SafeDivide gives 0 for it instead of dividing.
    const double schlagHa = ReadStoredField(connection, fieldKey).schlagHa;
    const double perHectare = static_cast<double>(SafeDivide(0, harvested, schlagHa));
    totals.gesErtr = Amount::fromText(FormatFloatFixed(2, perHectare), 2);
    return totals;
}

qint64 ComboItemKey(const QString &comboText)
{
    const QString text = TrimBlanks(comboText);
    const qsizetype blank = text.indexOf(u' ');
    return StrToInt64Checked(blank < 0 ? text : text.left(blank));
}

std::optional<PickedFertiliser> PickFertiliser(Dataset &fertilisers, const QString &comboText)
{
    return PickFromList<PickedFertiliser>(fertilisers, QStringLiteral("idDuenger"), comboText, [](const Dataset &list) {
        const auto value = [&list](const char *name) { return list.fieldByName(QLatin1String(name)).asFloat(); };
        return PickedFertiliser{
            .dgArt = list.fieldByName(QStringLiteral("DgArt")).asString(),
            .n = value("N"),
            .p2o5 = value("P2O5"),
            .k2o = value("K2O"),
            .mgo = value("MgO"),
            .s = value("S"),
            .cao = value("CaO"),
            .kostKgDt = value("KostKgDt"),
        };
    });
}

FertiliserAmounts CalcFertiliserAmounts(const PickedFertiliser &fertiliser, const QString &amountText)
{
    const float amount = ApplicationAmount(amountText, 2);
    return {
        .n = TimesAmount(amount, fertiliser.n),
        .p2o5 = TimesAmount(amount, fertiliser.p2o5),
        .k2o = TimesAmount(amount, fertiliser.k2o),
        .mgo = TimesAmount(amount, fertiliser.mgo),
        .s = TimesAmount(amount, fertiliser.s),
        .cao = TimesAmount(amount, fertiliser.cao),
        .kost = TimesAmount(amount, fertiliser.kostKgDt),
    };
}

std::optional<PickedProduct> PickProduct(Dataset &products, const QString &comboText)
{
    return PickFromList<PickedProduct>(products, QStringLiteral("idPsm"), comboText, [](const Dataset &list) {
        return PickedProduct{
            .typ = list.fieldByName(QStringLiteral("Typ")).asString(),
            .einkPreis = list.fieldByName(QStringLiteral("EinkPreis")).asFloat(),
            .waitingDays = WaitingDaysOfText(list.fieldByName(QStringLiteral("Wartezeit")).asString()),
        };
    });
}

qint64 WaitingDaysOfText(const QString &text) { return StrToInt64Checked(text); }

QString CalcProductCost(const PickedProduct &product, const QString &amountText)
{
    return TimesAmount(ApplicationAmount(amountText, 4), product.einkPreis);
}

std::optional<QString> WaitingPeriodEnd(const QString &applicationDate, qint64 waitingDays)
{
    const QString kind = QStringLiteral("DE");
    QDateTime applied;
    if (!TryParseDate(applicationDate, kind) || !TryParseDate(NormalizeDateText(applicationDate), kind, &applied))
        return std::nullopt;
    const QDate end = applied.date().addDays(waitingDays);
    // A date input holds years of four digits only.
    if (!end.isValid() || end.year() < 1 || end.year() > 9999)
        return std::nullopt;
    return end.toString(QStringLiteral("dd.MM.yyyy"));
}
