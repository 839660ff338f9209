/*
 * Registers the record card's kinds of field records and checks them against the definitions
 * library. RegisterRecordCard builds one page row per CardPanelKind, joining the card's table of
 * pages with each kind's FieldRecordKind. It registers those rows and the record indexes, then
 * calls CheckRecordKinds. For each kind, the check tests that every name is present and that the
 * assignment list, column list, page buttons and SQL statement exist. The first gap throws
 * MissingComponentError naming the kind, so the kinds after it go unchecked.
 */
#include "records/CardRegistration.h"

#include "core/data/Dataset.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/EditButtonRules.h"
#include "core/widgets/Components.h"
#include "records/CardPanels.h"
#include "records/core/FieldRecords.h"

#include <QSet>
#include <QString>

namespace {

// Puts the kind's form key into the message, or "(ohne Namen)" when it is null or empty, and
// always throws.
[[noreturn]] void refuse(const char *kind, const QString &what)
{
    throw MissingComponentError(QStringLiteral("Die Art %1 der Schlagkartei ist unvollständig: %2.")
                                    .arg(kind && *kind ? QLatin1String(kind) : QLatin1String("(ohne Namen)"), what)
                                    .toStdString());
}

bool named(const char *name) { return name && *name; }

// The names are checked first because the later lookups build their keys from them. A null assign
// list, grid list, key or SQL key is refused before it could be read as text.
void checkKind(const CardPanelKind &kind, const CardDefinitions &definitions, const QSet<QString> &buttons)
{
    const FieldRecordKind &record = kind.record();
    const char *key = record.key;
    // Every name the window and the lower floors take from the two tables.
    const struct {
        const char *what;
        const char *name;
    } names[] = {
        {"Formularschlüssel", record.key},   {"Tabelle", record.table},
        {"Schlüsselfeld", record.keyField},   {"Sortierfeld", record.sortField},
        {"SQL-Anweisung", record.sqlKey},     {"Liste der Karte", record.dataset},
        {"Datenquelle", record.source},       {"Abfrage des Schlagblatts", record.reportQuery},
        {"Seite", kind.page},                 {"Eingabefeld", kind.inputPanel},
        {"Schaltflächenfeld", kind.buttonPanel}, {"Zuordnungsliste", kind.assignList},
        {"Gitter", kind.frame},               {"Spaltenliste", kind.gridList},
        {"Gitterfeld", kind.gridPanel},       {"Layoutschlüssel", kind.layoutKey},
        {"Liste der Auswahllisten", kind.lookupLists},
    };
    // A null pointer always fails. An empty string fails for every name except lookupLists, which
    // is told apart by comparing pointers.
    for (const auto &n : names)
        // The lookup lists may be empty, never missing.
        if (!n.name || (!*n.name && n.name != kind.lookupLists))
            refuse(key, QStringLiteral("in ihrer Tabelle fehlt %1").arg(QLatin1String(n.what)));

    const QString assignList = QLatin1String(kind.assignList);
    // The list is split into rows of 7 columns; a list yielding no rows counts as absent.
    if (SplitTable(definitions.assignments(assignList), 7).empty())
        refuse(key, QStringLiteral("die Zuordnungsliste %1 fehlt in der Definitionsbibliothek").arg(assignList));
    const QString gridList = QLatin1String(kind.gridList);
    if (definitions.list(gridList).isEmpty())
        refuse(key, QStringLiteral("die Spaltenliste %1 fehlt in der Definitionsbibliothek").arg(gridList));
    // The button names follow the pattern CardPanelController binds. For example, key "KDg" gives
    // bbtnKDgNeu, bbtnKDgBreak and bbtnKDgSave; the harvest page adds its record button
    // bbtnErnKart.
    QStringList pageButtons;
    for (const char *suffix : {"Neu", "Break", "Save"})
        pageButtons << QStringLiteral("bbtn%1%2").arg(QLatin1String(key), QLatin1String(suffix));
    if (named(kind.recordButton))
        pageButtons << QLatin1String(kind.recordButton);
    for (const QString &button : pageButtons)
        if (!buttons.contains(button))
            refuse(key, QStringLiteral("die Schaltfläche %1 fehlt in der Schaltflächenliste BTNKART").arg(button));
    const QString sqlKey = QLatin1String(record.sqlKey);
    if (definitions.sql(sqlKey).isEmpty())
        refuse(key, QStringLiteral("die SQL-Anweisung %1 fehlt in der Definitionsbibliothek").arg(sqlKey));
}

} // namespace

CardDefinitions LibraryCardDefinitions()
{
    // The SQL lookup fills the statement's argument with "?", so only an empty text counts as a
    // missing statement.
    return {.list = [](const QString &key) { return GetDefinition(key); },
            .assignments = [](const QString &key) { return GetFieldAssignments(key); },
            .sql = [](const QString &key) { return GetSql(key, QStringLiteral("?")); }};
}

void CheckRecordKinds(const CardDefinitions &definitions)
{
    QSet<QString> buttons;
    // Only the first column of each non-empty row is kept, as the button's name.
    for (const TFeldArr &row : SplitTable(definitions.list(QStringLiteral("BTNKART")), 3))
        if (!row.isEmpty())
            buttons.insert(row.first());
    for (const CardPanelKind &kind : CardPanelKinds())
        checkKind(kind, definitions, buttons);
}

void RegisterRecordCard()
{
    // One row per kind of a field's records, from the card's table of its
    // pages and the kinds' own table: nothing to list a second time.
    QList<RecordPageButtons> pages;
    // The rows follow the order of CardPanelKinds. The blank-separated lookup lists are split with
    // empty parts skipped, so "" yields no list, and a null record button yields an empty button
    // list.
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const FieldRecordKind &record = kind.record();
        pages.append({.key = QLatin1String(record.key),
                      .page = QLatin1String(kind.page),
                      .inputPanel = QLatin1String(kind.inputPanel),
                      .buttonPanel = QLatin1String(kind.buttonPanel),
                      .gridPanel = QLatin1String(kind.gridPanel),
                      .records = QLatin1String(record.dataset),
                      .lookupLists = QString::fromLatin1(kind.lookupLists).split(u' ', Qt::SkipEmptyParts),
                      .recordButtons =
                          kind.recordButton ? QStringList{QLatin1String(kind.recordButton)} : QStringList()});
    }
    RegisterRecordCardPages(QStringLiteral("tsKartA"), pages);
    RegisterFieldRecordIndexes();
    // Registered first, so that the lower floors know the pages whatever the
    // check finds; the card itself refuses to open on a gap. The library is
    // loaded once for the check's requests.
    const DefinitionsLibraryHold hold;
    CheckRecordKinds(LibraryCardDefinitions());
}
