#include "records/core/CardCalculations.h"

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/data/FieldValue.h"
#include "core/services/Dates.h"
#include "core/services/DllFunc.h"
#include "core/services/Texts.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <map>
#include <sqlite3.h>

namespace {

// A sum as the card shows it: 2 decimals, "0,00" for NULL (the text a grid
// field of the value would show, read back with 2 decimals).
QString ShownText(const QVariant &value)
{
    if (value.isNull())
        return FormatFloatFixed(2, 0.0);
    return FormatFloatFixed(2, ParseFloatRounded(FieldValues::toText(value, FieldTypeFromValue(value)), 2));
}

// A sum through that text, as the field record stores it.
Amount ShownAmount(const QVariant &value) { return Amount::fromText(ShownText(value), 2); }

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

// ---- the calculator ----------------------------------------------------------

struct FieldTotalsCalculator::Impl {
    Database &connection;
    // The definitions' statements, read once with the field key as their
    // "?" and kept prepared with their lower-case column names, by
    // definition key and second argument.
    struct Prepared {
        std::unique_ptr<Statement> statement;
        std::vector<QString> names;
    };
    std::map<std::pair<QString, QString>, Prepared> statements;

    // The first row a definition gives, by lower-case column name.
    struct Row {
        const std::vector<QString> *names = nullptr;
        std::vector<QVariant> values;
        bool isEmpty() const { return values.empty(); }
        QVariant value(const QString &name) const
        {
            // Of two columns of one name the last counts.
            for (size_t c = values.size(); c-- > 0;)
                if ((*names)[c] == name)
                    return values[c];
            return {};
        }
    };

    // Runs the definition for one field: its first row, empty when it gives
    // no row. A save into many fields runs a handful of these per field.
    Row run(const QString &sqlKey, qint64 fieldKey, const QString &a2 = {})
    {
        Prepared &prepared = statements[{sqlKey, a2}];
        if (!prepared.statement)
            prepared.statement =
                std::make_unique<Statement>(connection, GetSql(sqlKey, QStringLiteral("?"), a2).toUtf8());
        Statement &stmt = *prepared.statement;
        sqlite3_stmt *raw = stmt.get();
        stmt.reset();
        if (sqlite3_bind_parameter_count(raw) >= 1)
            Database::bindValue(raw, 1, QVariant::fromValue(fieldKey));
        Row row;
        if (stmt.step()) {
            const int columns = sqlite3_column_count(raw);
            if (prepared.names.size() != size_t(columns)) {
                prepared.names.clear();
                for (int c = 0; c < columns; ++c)
                    prepared.names.push_back(QString::fromUtf8(sqlite3_column_name(raw, c)).toLower());
            }
            row.names = &prepared.names;
            row.values.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c)
                row.values.push_back(Database::columnValue(raw, c));
        }
        stmt.reset();
        return row;
    }

    struct StoredField {
        Amount nminGes;
        double schlagHa = 0;
    };
    // The values of the field record that totals build on, as stored now.
    StoredField storedField(qint64 fieldKey)
    {
        const Row field = run(QStringLiteral("RSCHLAG"), fieldKey);
        if (field.isEmpty())
            return {};
        return {.nminGes = Amount::fromCount(FieldValues::toFixed4(field.value(QStringLiteral("nminges")))),
                .schlagHa = FieldValues::toFloat(field.value(QStringLiteral("schlagha")))};
    }
};

FieldTotalsCalculator::FieldTotalsCalculator(Database &connection)
    : d(std::make_unique<Impl>(Impl{.connection = connection, .statements = {}}))
{
}

FieldTotalsCalculator::~FieldTotalsCalculator() = default;

Amount FieldTotalsCalculator::nminTotal(qint64 fieldKey)
{
    const Impl::Row row = d->run(QStringLiteral("NMINGES"), fieldKey);
    if (row.isEmpty())
        return {};
    const Amount total = Amount::fromCount(FieldValues::toFixed4(row.value(QStringLiteral("nmges"))));
    // A negative sum is no nitrogen supply: it counts as 0.
    return total > Amount() ? total : Amount();
}

FertiliserTotals FieldTotalsCalculator::fertiliser(qint64 fieldKey, std::optional<Amount> nminTotal)
{
    const Impl::Row row = d->run(QStringLiteral("DGGES"), fieldKey);
    FertiliserTotals totals;
    totals.nGes = ShownText(row.value(QStringLiteral("vsumn")));
    totals.p2o5Ges = ShownText(row.value(QStringLiteral("vsump")));
    totals.k2oGes = ShownText(row.value(QStringLiteral("vsumk")));
    totals.mgoGes = ShownText(row.value(QStringLiteral("vsummg")));
    totals.sGes = ShownText(row.value(QStringLiteral("vsums")));
    totals.caoGes = ShownText(row.value(QStringLiteral("vsumca")));
    totals.kostDgGes = ShownText(row.value(QStringLiteral("vsumkost")));
    // The N total as shown, not the raw sum, so that the shown values add up.
    // Added as amounts, the sum of two 4-decimal values is exact.
    const Amount nShown = Amount::fromText(totals.nGes, 2);
    const Amount nminGes = nminTotal ? *nminTotal : d->storedField(fieldKey).nminGes;
    const std::optional<Amount> inclNmin = nShown.plus(nminGes);
    totals.inclNmin = inclNmin ? inclNmin->toText(2) : FormatFloatFixed(2, nShown.toDouble() + nminGes.toDouble());
    return totals;
}

PlantProtectionTotals FieldTotalsCalculator::plantProtection(qint64 fieldKey)
{
    PlantProtectionTotals totals;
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
    for (const auto &[comparison, shown] : perHectare)
        *shown = ShownText(d->run(QStringLiteral("PSMSUMHA"), fieldKey, comparison).value(QStringLiteral("vsumpsm")));
    totals.kostPsmFlG =
        ShownAmount(d->run(QStringLiteral("PSMSUMGES"), fieldKey, allButY).value(QStringLiteral("vsumpsm")));
    return totals;
}

HarvestTotals FieldTotalsCalculator::harvest(qint64 fieldKey)
{
    const Impl::Row row = d->run(QStringLiteral("ERNGES"), fieldKey);
    HarvestTotals totals;
    const double harvested = ParseFloatRounded(ShownText(row.value(QStringLiteral("gesern"))), 2); // dt
    totals.sumErnte = ShownAmount(row.value(QStringLiteral("sumern")));
    totals.sumNeben = ShownAmount(row.value(QStringLiteral("sumneb")));
    // A field may have the size 0 (nothing stops the user from harvesting
    // it): SafeDivide gives 0 for it instead of dividing.
    const double schlagHa = d->storedField(fieldKey).schlagHa;
    const double perHectare = static_cast<double>(SafeDivide(0, harvested, schlagHa));
    totals.gesErtr = Amount::fromText(FormatFloatFixed(2, perHectare), 2);
    return totals;
}

// ---- one field at a time -----------------------------------------------------

Amount ComputeNminTotal(Database &connection, qint64 fieldKey)
{
    return FieldTotalsCalculator(connection).nminTotal(fieldKey);
}

FertiliserTotals ComputeFertiliserTotals(Database &connection, qint64 fieldKey, std::optional<Amount> nminTotal)
{
    return FieldTotalsCalculator(connection).fertiliser(fieldKey, nminTotal);
}

PlantProtectionTotals ComputePlantProtectionTotals(Database &connection, qint64 fieldKey)
{
    return FieldTotalsCalculator(connection).plantProtection(fieldKey);
}

HarvestTotals ComputeHarvestTotals(Database &connection, qint64 fieldKey)
{
    return FieldTotalsCalculator(connection).harvest(fieldKey);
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

std::optional<qint64> StoredWaitingDays(const QDate &applied, const QDate &waitingEnd,
                                        const QString &storedDays)
{
    // The empty-date sentinels lie centuries before any application.
    const QDate firstReal(1900, 1, 1);
    if (applied.isValid() && waitingEnd.isValid() && applied >= firstReal && waitingEnd >= applied)
        return applied.daysTo(waitingEnd);
    bool number = false;
    const qint64 days = TrimBlanks(storedDays).toLongLong(&number);
    if (number && days >= 0)
        return days;
    return std::nullopt;
}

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
