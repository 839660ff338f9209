// Every editing window keeps what is stored: the master-data editors, crop
// planning and its catch-crop dialog, the record card's head and its eight
// pages, and the harvest details. Their records are filled with values at
// the edges of what the inputs show (longer texts than a mask or a length
// limit, letters where digits are typed, more decimals than shown, negative
// numbers, a date in another stored form, a text no list offers, a mark
// other than X, an index no radio button has), the user changes one input
// and saves with the window's Save button, and no other byte of the database
// changes, storage classes included, but for what the save recomputes from
// the records (the field's totals, the subsidy sum).

#include "card_fixture.h"

#include "core/services/Utf8.h"
#include "core/widgets/TransferFields.h"
#include "masterdata/anwender.h"
#include "masterdata/betrieb.h"
#include "masterdata/duenger.h"
#include "masterdata/kulturen.h"
#include "masterdata/massnahme.h"
#include "masterdata/psm.h"
#include "masterdata/technik.h"
#include "records/anbau.h"
#include "records/anbzf.h"
#include "records/erntekart.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using namespace cardtest;

namespace {

// A value an older or foreign database may hold for a field the row binds,
// one the row's control cannot show as it is.
QString oddValue(const AssignmentRow &row)
{
    const QString longText = S("'DK-6400 A1 Überlänge ß ' || hex(zeroblob(40)) || ' '");
    const QString kind = row.kind;
    if (kind == S("me"))
        return row.b == 0 ? longText : S("-12345.6789");
    if (kind == S("fse"))
        return row.b == 0 ? S("-7") : row.a == 0 ? S("-12345.6789") : S("'-0012,3456x'");
    if (kind == S("se"))
        return row.a == 0 ? S("-12") : S("'0030a'");
    if (kind == S("ce"))
        return S("12345.6789");
    if (kind == S("de"))
        return S("'2026-10-12 00:00:00'");
    if (kind == S("cb"))
        return S("'Q-999 Umbenannte Kultur '");
    if (kind == S("chb"))
        return S("'j'");
    if (kind == S("rg"))
        return S("'7'");
    if (kind == S("mem"))
        return S("'Zeile 1' || char(13, 10) || 'Zeile 2 ' || hex(zeroblob(300))");
    return {};
}

// The text input of the list that the user changes: its first plain text.
AssignmentRow typedRow(const QList<AssignmentRow> &rows)
{
    for (const AssignmentRow &row : rows)
        if (row.direction == S("B") && ((row.kind == S("me") && row.b == 0) || row.kind == S("mem")))
            return row;
    return {};
}

// The row of the list that binds `control`.
AssignmentRow rowOf(const QList<AssignmentRow> &rows, const QString &control)
{
    for (const AssignmentRow &row : rows)
        if (row.control.compare(control, Qt::CaseInsensitive) == 0)
            return row;
    return {};
}

// Rows filled with odd values before the window opens: every field that
// `list` loads and saves, in the rows of `table` that `where` picks.
struct OddRows {
    const char *list;
    const char *table;
    const char *where;
};

// The farm's fields of the year the card and the crop planning show.
constexpr char kFarmFields[] = "idBetrieb = 1 AND Jahr = '2025'";

// The totals of the field that a save of a record of this kind recomputes
// from the field's records and stores into its `schlag` row; they follow the
// records, so they are the one part of the field a record's save may change.
QStringList totalsOf(FieldTotalsKind kind)
{
    const QStringList fertiliser = {S("NGes"),  S("P2O5Ges"),   S("K2OGes"),  S("MgOGes"),
                                    S("SGes"),  S("CaOGes"),    S("KostDgGes"), S("InclNmin")};
    switch (kind) {
    case FieldTotalsKind::None:
        return {};
    case FieldTotalsKind::Nmin:
        return QStringList{S("NminGes")} + fertiliser;
    case FieldTotalsKind::Fertiliser:
        return fertiliser;
    case FieldTotalsKind::PlantProtection:
        return {S("HerbGes"), S("InsekGes"), S("FungGes"), S("SonstGes"), S("KostPsmGes"), S("KostPsmFlG")};
    case FieldTotalsKind::Harvest:
        return {S("GesErtr"), S("SumErnte"), S("SumNeben")};
    }
    return {};
}

struct Window;

class StoredValuesTest : public CardTest, public ::testing::WithParamInterface<Window> {
protected:
    void TearDown() override
    {
        anb.reset();
        CardTest::TearDown();
    }

    // Every row of every table of the database, each column exactly as SQLite
    // holds it, but for the columns named "table.column" in `except`.
    QStringList database(const QStringList &except) const
    {
        QStringList rows;
        for (const QVariantList &table : testdb::query(
                 box.databaseFile(), S("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
            const QString name = table.value(0).toString();
            QStringList columns, names;
            for (const QVariantList &column :
                 testdb::query(box.databaseFile(), S("PRAGMA table_info(\"%1\")").arg(name))) {
                const QString columnName = column.value(1).toString();
                if (!except.contains(name + QLatin1Char('.') + columnName, Qt::CaseInsensitive)) {
                    columns << S("quote(\"%1\")").arg(columnName);
                    names << columnName;
                }
            }
            // A line per column: a difference names its column.
            for (const QVariantList &row : testdb::query(
                     box.databaseFile(), S("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(columns.join(S(", ")), name))) {
                QString text = name;
                for (qsizetype c = 0; c < row.size(); ++c)
                    text += QLatin1Char('\n') + names.at(c) + QLatin1Char('=') + row.at(c).toString();
                rows << text;
            }
        }
        return rows;
    }

public:
    // The record card on the first field with `page` shown.
    TfmKart &openCardOn(const char *page)
    {
        TfmKart &k = open();
        clickField(0);
        k.pcKart->setCurrentWidget(RequireNamed(&k, S(page)));
        return k;
    }

    // Crop planning on the first field.
    TfmAnb &openPlanning()
    {
        anb.reset(new TfmAnb(fmMain));
        anb->resize(1100, 700);
        anb->show();
        QTableView *grid = anb->GridFrame()->dbgGrid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 1)).center());
        return *anb;
    }

protected:
    std::unique_ptr<TfmAnb> anb;
};

// Types into the window's input as the user does.
using TypeInput = std::function<void(QWidget *)>;

struct Window {
    std::string name; // of the test case: letters only
    const char *table; // the table the window writes
    const char *where; // the rows the window may show
    QString assignList;
    const char *typedControl = nullptr; // null: the list's first plain text
    const char *typedText = "123";      // digits: also an input that takes only digits takes them
    QStringList typedStored{S("'123'"), S("123"), S("123.0")}; // the typed text as a save stores it
    QList<OddRows> alsoOdd{};       // further rows the window loads
    QStringList recomputed{};       // "table.column" that the save recomputes
    QStringList prepare{};          // statements run after the odd values are in
    // Opens the window on one of the rows, lets the user type, and saves
    // with the window's Save button.
    std::function<void(StoredValuesTest &, const TypeInput &)> run;
};

template <class Editor>
Window masterEditor(const char *name, const char *table, const char *list)
{
    return {.name = name,
            .table = table,
            .where = "1 = 1",
            .assignList = QString::fromLatin1(list),
            .run = [](StoredValuesTest &, const TypeInput &type) {
                auto editor = std::make_unique<Editor>();
                editor->resize(1100, 700);
                editor->show();
                type(editor.get());
                Click(editor->template findChild<QPushButton *>(
                    QStringLiteral("bbtn") + editor->Keys().formKey + QStringLiteral("Save")));
                editor->close();
            }};
}

// The rows of the field table every window of a field loads.
const QList<OddRows> kFieldRows = {{"ZUW_SCHLAG", "schlag", kFarmFields},
                                   {"ZUW_ANB", "schlag", kFarmFields},
                                   {"ZUW_AZF", "schlag", kFarmFields}};

// One page of the record card: a record of its kind on each field.
Window cardPage(CardPanel panel, const char *typedControl, const char *typedText, QStringList typedStored,
               QStringList recomputed = {}, QStringList prepare = {})
{
    const CardPanelKind &kind = KindOf(panel);
    for (const QString &total : totalsOf(kind.record().totals))
        recomputed << S("schlag.") + total;
    return {.name = std::string("Kartei") + kind.record().key,
            .table = kind.record().table,
            .where = "1 = 1",
            .assignList = S(kind.assignList),
            .typedControl = typedControl,
            .typedText = typedText,
            .typedStored = std::move(typedStored),
            .alsoOdd = kFieldRows,
            .recomputed = recomputed,
            .prepare = std::move(prepare),
            .run = [panel, page = kind.page](StoredValuesTest &t, const TypeInput &type) {
                TfmKart &k = t.openCardOn(page);
                type(&k);
                Click(k.findChild<QAbstractButton *>(S("bbtn") + S(RecordKindOf(panel).key) + S("Save")));
                k.close();
            }};
}

void PrintTo(const Window &window, std::ostream *out) { *out << window.name; }

// One page of the record card per kind of the card's own table of kinds: a
// kind without its row here gives a case that fails by its name.
void AddCardPages(std::vector<Window> &windows)
{
    const struct {
        CardPanel panel;
        const char *control;
        const char *text;
        QStringList stored;
        QStringList recomputed = {};
        QStringList prepare = {};
    } pages[] = {
        {CardPanel::KBunt, "fseKBuntKalk", "123", {S("123.0"), S("123")}},
        // The sample's total follows the layer typed.
        {CardPanel::KNmin, "fseKNminN0", "123", {S("123.0")}, {S("nmin.NminGes")}},
        {CardPanel::KBoB, "meKBoBBemerk", "123", {S("'123'")}},
        // Amount and fertiliser derive the nutrients: the machine is chosen.
        {CardPanel::KDg, "cbKDgTechnik", "5 Düngerstreuer 24 m", {S("'5 Düngerstreuer 24 m'")}},
        {CardPanel::KPsm, "meKPsmWind", "123", {S("'123'")}},
        {CardPanel::KBer, "meKBerStadium", "123", {S("'123'")}},
        {CardPanel::KErn, "memKErnBem", "123", {S("'123'")}},
        // A measure marked as not done takes no details: "N" is no mark.
        {CardPanel::KAum, "meKAumZusAng", "123", {S("'123'")}, {}, {S("UPDATE aum SET NDurchg = 'N'")}},
    };
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const auto page = std::find_if(std::begin(pages), std::end(pages),
                                       [&](const auto &p) { return p.panel == kind.panel; });
        if (page == std::end(pages)) {
            windows.push_back({.name = std::string("Kartei") + kind.record().key + "OhneFall",
                               .table = kind.record().table,
                               .where = "1 = 1",
                               .assignList = S(kind.assignList),
                               .run = [key = kind.record().key](StoredValuesTest &, const TypeInput &) {
                                   FAIL() << "no case for the kind " << key;
                               }});
            continue;
        }
        windows.push_back(cardPage(page->panel, page->control, page->text, page->stored, page->recomputed,
                                   page->prepare));
    }
}

std::vector<Window> EveryWindow()
{
    std::vector<Window> windows{
        masterEditor<TfmBetr>("Betrieb", "betrieb", "ZUW_BETR"),
        masterEditor<TfmDg>("Duenger", "duenger", "ZUW_DG"),
        masterEditor<TfmPsm>("PSM", "psm", "ZUW_PSM"),
        masterEditor<TfmAnw>("Anwender", "anwender", "ZUW_ANW"),
        masterEditor<TfmKult>("Kulturen", "kultur", "ZUW_KULT"),
        masterEditor<TfmTech>("Technik", "technik", "ZUW_TECH"),
        masterEditor<TfmMassn>("Massnahmen", "massnahme", "ZUW_MASS"),
        // Crop planning: the subsidy sum follows the value per entitlement
        // and the activated entitlements on every save.
        {.name = "Anbauplanung",
         .table = "schlag",
         .where = kFarmFields,
         .assignList = S("ZUW_ANB"),
         .typedControl = "meAnbSorte",
         .alsoOdd = kFieldRows,
         .recomputed = {S("schlag.SumFoerd")},
         .run = [](StoredValuesTest &t, const TypeInput &type) {
             TfmAnb &a = t.openPlanning();
             type(&a);
             Click(a.bbtnAnbSave);
         }},
        // The catch crop, as crop planning opens it for the field shown.
        {.name = "Zwischenfrucht",
         .table = "schlag",
         .where = kFarmFields,
         .assignList = S("ZUW_AZF"),
         .typedControl = "fseAZFErtr",
         .typedStored = {S("123.0")},
         .alsoOdd = kFieldRows,
         .run = [](StoredValuesTest &t, const TypeInput &type) {
             TfmAnb &a = t.openPlanning();
             bool ran = false;
             // Acts once the dialog is up; gone with this scope, so that it
             // can never act on a later window.
             QTimer inDialog;
             inDialog.setSingleShot(true);
             QObject::connect(&inDialog, &QTimer::timeout, [&] {
                 ran = true;
                 ASSERT_TRUE(fmAZF);
                 type(fmAZF);
                 Click(fmAZF->bbtnAZFSave);
                 Click(fmAZF->bbtnAZFClose);
             });
             inDialog.start(0);
             Click(a.bbtnAnbZF);
             EXPECT_TRUE(ran);
         }},
        // The head of the record card: the sowing of the field shown.
        {.name = "KarteiAussaat",
         .table = "schlag",
         .where = kFarmFields,
         .assignList = S("ZUW_SCHLAG"),
         .typedControl = "meKAGemeinde",
         .alsoOdd = kFieldRows,
         .run = [](StoredValuesTest &t, const TypeInput &type) {
             TfmKart &k = t.openCardOn("tsKartA");
             type(&k);
             Click(k.bbtnKSave);
             k.close();
         }},
        // The harvest details of the harvest the card shows.
        {.name = "ErnteVX",
         .table = "ernte",
         .where = "1 = 1",
         .assignList = S("ZUW_KVXERNTE"),
         .typedControl = "meEKParz",
         .typedStored = {S("'123'")},
         .alsoOdd = kFieldRows + QList<OddRows>{{"ZUW_KERNTE", "ernte", "1 = 1"}},
         .run = [](StoredValuesTest &t, const TypeInput &type) {
             TfmKart &k = t.openCardOn("tsKartErn");
             const QPointer<TfmEKVX> d = TfmEKVX::CreateFor(nullptr, k.Model(), 1, k.CurrentFieldKey(),
                                                            k.Panel(CardPanel::KErn)->shownKey());
             d->show();
             type(d.data());
             Click(d->bbtnEKartSave);
             d->close();
             k.close();
         }},
    };
    AddCardPages(windows);
    return windows;
}

} // namespace

TEST_P(StoredValuesTest, EveryEditorSavesOtherInputsWithoutChangingAByteOfWhatIsStored)
{
    const Window &w = GetParam();
    const QList<AssignmentRow> list = AssignmentRows(w.assignList);
    const AssignmentRow typed = w.typedControl ? rowOf(list, S(w.typedControl)) : typedRow(list);
    ASSERT_FALSE(typed.control.isEmpty());
    const QString table = S(w.table);
    // Every other field the lists bind holds an odd value.
    QList<OddRows> odd = {{nullptr, w.table, w.where}};
    odd += w.alsoOdd;
    for (const OddRows &rows : odd) {
        QStringList sets;
        for (const AssignmentRow &row : rows.list ? AssignmentRows(S(rows.list)) : list)
            if (row.direction == S("B")
                && !(S(rows.table) == table && row.field.compare(typed.field, Qt::CaseInsensitive) == 0))
                sets << S("%1 = %2").arg(row.field, oddValue(row));
        if (!sets.isEmpty())
            testdb::exec(box.databaseFile(),
                         S("UPDATE %1 SET %2 WHERE %3").arg(S(rows.table), sets.join(S(", ")), S(rows.where)));
    }
    for (const QString &statement : w.prepare)
        testdb::exec(box.databaseFile(), statement);
    // The typed column is compared apart: one row takes the typed text,
    // the others keep theirs.
    testdb::exec(box.databaseFile(), S("UPDATE %1 SET %2 = 'alt' WHERE %3").arg(table, typed.field, S(w.where)));
    const QString typedColumn = table + QLatin1Char('.') + typed.field;
    const QStringList before = database(QStringList{typedColumn} + w.recomputed);
    // What each row of the window's table holds in the typed column.
    const auto typedColumnValues = [&] {
        QStringList values;
        for (const QVariantList &row : testdb::query(
                 box.databaseFile(), S("SELECT quote(%1) FROM %2 WHERE %3").arg(typed.field, table, S(w.where))))
            values << row.value(0).toString();
        return values;
    };
    const qsizetype rowCount = typedColumnValues().size();
    messages.clear();

    w.run(*this, [&typed, &w](QWidget *window) {
        auto *input = window->findChild<QWidget *>(typed.control);
        ASSERT_TRUE(input) << typed.control.toStdString();
        if (auto *combo = qobject_cast<ComboBox *>(input))
            Pick(combo, S(w.typedText));
        else
            TypeInto(input, S(w.typedText));
    });

    EXPECT_EQ(messages.errors(), QString());
    const QStringList typedAfter = typedColumnValues();
    EXPECT_EQ(typedAfter.size(), rowCount);
    EXPECT_EQ(typedAfter.count(S("'alt'")), rowCount - 1) << typedAfter.join(S(" ")).toStdString();
    EXPECT_EQ(std::count_if(typedAfter.begin(), typedAfter.end(),
                            [&w](const QString &v) { return w.typedStored.contains(v); }),
              1)
        << typedAfter.join(S(" ")).toStdString();
    const QStringList after = database(QStringList{typedColumn} + w.recomputed);
    EXPECT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < std::min(after.size(), before.size()); ++i)
        EXPECT_EQ(after.at(i).toStdString(), before.at(i).toStdString());
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, StoredValuesTest, ::testing::ValuesIn(EveryWindow()),
                         [](const ::testing::TestParamInfo<Window> &info) { return info.param.name; });
