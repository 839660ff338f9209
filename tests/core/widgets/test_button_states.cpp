// Edit-button states: the rules for every kind of form key, a record-card
// panel driven through New, Save and Break on real datasets, and the blue
// labels of a multi-row selection.
#include "core/widgets/ButtonStates.h"
#include "core/data/DBFunc.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/InputControls.h"
#include "records/CardRegistration.h"

#include "db_fixture.h"
#include "program_sandbox.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>


namespace {

using Names = QStringList;

// One expectation for DecideEditButtons: the widget names that must end enabled, those that must
// end disabled, and the warning it must report. Names not listed are not checked.
struct RuleCase {
    const char *what;
    EditButtonInput in;
    Names on;
    Names off;
    std::optional<Msg> warning;
};

// Fields not set here keep their EditButtonInput defaults. Cases add lookup counts, selection or
// farm count on top, and detail defaults to 0.
EditButtonInput input(const char *key, int mode, qint64 master, qint64 detail = 0)
{
    EditButtonInput in;
    in.formKey = QLatin1String(key);
    in.mode = mode;
    in.masterCount = master;
    in.detailCount = detail;
    return in;
}

// The rows the program hands down when it starts.
void RegisterForms()
{
    // DecideEditButtons refuses keys that were never registered, so every test that decides or
    // updates buttons calls this first.
    RegisterRecordCard();
    RegisterMasterEditorKeys({QStringLiteral("Dg"), QStringLiteral("Betr"), QStringLiteral("Kult")});
}

TEST(EditButtonRules, DecideEveryKindOfKey)
{
    RegisterForms();
    EditButtonInput cardNoOperator = input("KDg", 1, 1, 0);
    // uqAnw, the operator list, is left out of the counts. The card case below expects that gap to
    // raise LookupListEmpty and keep Save off.
    cardNoOperator.lookupCounts = {{QStringLiteral("uqDg"), 1}, {QStringLiteral("uqTech"), 1}};
    cardNoOperator.fieldRowsSelected = true;
    EditButtonInput cardNothingSelected = input("KNmin", 0, 1, 2);
    EditButtonInput fieldWithoutArea = input("Kartei", 0, 1);
    // One farm but no detail rows gives NoFarmOrCrop with Save off. planReady differs only in
    // having 3 detail rows, which turns Save and pAnbL on.
    EditButtonInput planNoCrop = input("Anb", 1, 0, 0);
    planNoCrop.farmCount = 1;
    EditButtonInput planReady = input("Anb", 1, 0, 3);
    planReady.farmCount = 1;

    const RuleCase cases[] = {
        {"empty master table, browsing", input("Dg", 0, 0), {"bbtnDgNeu"},
         {"bbtnDgSave", "bbtnDgDel", "pDgL", "pDgGrid"}, {}},
        // Without Save after New nobody could enter a first record.
        {"empty master table, New", input("Dg", 1, 0), {"bbtnDgSave", "pDgL"},
         {"bbtnDgNeu", "bbtnDgDel", "pDgGrid"}, {}},
        {"farms, New stays usable", input("Betr", 1, 0), {"bbtnBetrNeu", "bbtnBetrSave", "pBetrL"},
         {"bbtnBetrDel", "pBetrGrid"}, {}},
        {"master with records", input("Kult", 0, 5),
         {"bbtnKultNeu", "bbtnKultSave", "bbtnKultDel", "pKultL", "pKultGrid"}, {}, {}},
        {"crop planning without crops", planNoCrop, {"bbtnAnbNeu"}, {"bbtnAnbSave", "bbtnAnbDel", "pAnbL"}, Msg::NoFarmOrCrop},
        {"crop planning ready", planReady, {"bbtnAnbNeu", "bbtnAnbSave", "pAnbL"}, {"bbtnAnbDel"}, {}},
        {"card New without operator", cardNoOperator, {"bbtnKDgBreak"},
         {"bbtnKDgSave", "pKDgLFelder", "bbtnKDgNeu"}, Msg::LookupListEmpty},
        {"card without selected field", cardNothingSelected, {"bbtnKNminSave", "pKNminR"},
         {"pKNminLFelder", "pKNminLBtn"}, {}},
        {"field without area", fieldWithoutArea, {"bbtnKSave", "pcKart"}, {"bbtnKSchlagInfo"}, {}},
    };
    // The warning must match exactly, so a case with an empty optional fails if any warning is
    // reported.
    for (const RuleCase &c : cases) {
        const EditButtonDecision d = DecideEditButtons(c.in);
        for (const QString &name : c.on)
            EXPECT_TRUE(d.enabled(name)) << c.what << ": " << name.toStdString();
        for (const QString &name : c.off)
            EXPECT_FALSE(d.enabled(name)) << c.what << ": " << name.toStdString();
        EXPECT_EQ(d.warning, c.warning) << c.what;
    }
    // A key no module handed down would leave its window's buttons as they
    // are without a word: it is refused.
    EXPECT_THROW(DecideEditButtons(input("betr", 0, 1)), std::invalid_argument);
}

// A record card in miniature: the field list, the fertilising panel with
// its buttons and page, another page, and the lookup lists it needs.
class CardFixture : public ::testing::Test {
protected:
    // Builds the widget tree whose object names the expectations read back. It has fmKart with the
    // pcKart tabs and one page per KarteiPageNames entry, three panels on tsKartDg, the buttons
    // inside pKDgLBtn, and pKartGrid outside the tabs.
    CardFixture()
    {
        RegisterForms();
        // Cleared again in the destructor, so later tests do not inherit the definitions library.
        SetDefinitionsLibraryPath(kDefinitionsLibrary);
        // One field with id 1 and one row in each lookup table. duengung starts empty, so the card
        // begins without a fertilising entry.
        db.open(dbs.withSchema(R"sql(
            INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagHa) VALUES (1, 1, '2024', 1, 2.5);
            INSERT INTO duenger (DungName) VALUES ('Kalkammonsalpeter');
            INSERT INTO anwender (AnwName) VALUES ('Hans');
            INSERT INTO technik (TechnikTyp) VALUES ('Streuer');
        )sql"));
        card.setObjectName(QStringLiteral("fmKart"));
        auto *tabs = new QTabWidget(&card);
        tabs->setObjectName(QStringLiteral("pcKart"));
        for (const QString &name : KarteiPageNames()) {
            auto *page = new QWidget;
            page->setObjectName(name);
            tabs->addTab(page, name);
        }
        // Found only after the loop has named the pages. tsKartDg must be among KarteiPageNames,
        // or dgPage is null and the loops below dereference it.
        QWidget *dgPage = tabs->findChild<QWidget *>(QStringLiteral("tsKartDg"));
        for (const char *name : {"pKDgLFelder", "pKDgLBtn", "pKDgR"}) {
            auto *panel = new QWidget(dgPage);
            panel->setObjectName(QLatin1String(name));
        }
        for (const char *name : {"bbtnKDgNeu", "bbtnKDgSave", "bbtnKDgBreak"}) {
            auto *button = new QPushButton(dgPage->findChild<QWidget *>(QStringLiteral("pKDgLBtn")));
            button->setObjectName(QLatin1String(name));
        }
        auto *gridPanel = new QWidget(&card);
        gridPanel->setObjectName(QStringLiteral("pKartGrid"));

        // Each query uqX gets the data source udsX; for example, uqSchlag gets udsSchlag, which
        // the SetupGridColumns call below looks up by that name.
        fields = open("schlag", "uqSchlag", "SELECT * FROM schlag");
        detail = open("duengung", "uqDgAnw", "SELECT * FROM duengung");
        open("duenger", "uqDg", "SELECT * FROM duenger");
        open("anwender", "uqAnw", "SELECT * FROM anwender");
        open("technik", "uqTech", "SELECT * FROM technik");
        // The grid is laid over udsSchlag, so its rows are the fields and the test can select one.
        grid = TfrmDBG::CreateFor(&card, QStringLiteral("frmKart"), {.fillColumns = false, .fixedCols = 2});
        SetupGridColumns(grid, card.findChild<DataSource *>(QStringLiteral("udsSchlag")), QStringLiteral("KARTGRID"),
                         gridPanel, false);
    }
    ~CardFixture() override { SetDefinitionsLibraryPath({}); }

    // Creates a query and a data source on the card, binds them to the table and runs the sql at
    // once, returning the query for the tests to drive.
    Dataset *open(const char *table, const char *name, const char *sql)
    {
        Dataset *q = NewQuery(&card, QLatin1String(name));
        // mid(2) drops the first two characters: uqDgAnw gives udsDgAnw.
        DataSource *s = NewDataSource(&card, QStringLiteral("uds") + QLatin1String(name).mid(2));
        SetupQuery(*q, *s, db, {.table = QLatin1String(table)});
        RunSql(*q, QLatin1String(sql), true);
        return q;
    }
    // findChild gives null for a name not in the tree, so every name passed must exist in the
    // fixture.
    bool on(const char *name) const { return card.findChild<QWidget *>(QLatin1String(name))->isEnabled(); }
    // Asks the tab widget rather than the page, because a disabled tab is what keeps the user off
    // that page.
    bool tabOn(const char *page) const
    {
        auto *tabs = card.findChild<QTabWidget *>();
        return tabs->isTabEnabled(tabs->indexOf(card.findChild<QWidget *>(QLatin1String(page))));
    }
    // Mode 0 is browsing and 1 is New, as the test steps use them. fields is the master list and
    // detail holds the fertilising entries.
    void update(int mode) { UpdateEditButtons(&card, QStringLiteral("KDg"), mode, fields, detail); }

    // Members are destroyed in reverse order. The temporary databases therefore outlive db, and db
    // outlives the card whose datasets use it.
    dbtest::TempDatabases dbs;
    Database db;
    QWidget card;
    Dataset *fields = nullptr;
    Dataset *detail = nullptr;
    TfrmDBG *grid = nullptr;
};

TEST_F(CardFixture, FertilisingPanelThroughNewSaveAndBreak)
{
    // Collects the messages shown during the test. The browse, Save and Break steps expect none;
    // only the empty operator list may produce one.
    MessageRecorder messages;
    // One field row is selected, since the cardNothingSelected rule keeps the field list panel off
    // when no field is selected.
    grid->dbgGrid->selectRow(0);
    ASSERT_EQ(grid->SelectedRowCount(), 1);

    // Browsing, no fertilising entry yet.
    update(0);
    EXPECT_TRUE(on("bbtnKDgNeu"));
    EXPECT_FALSE(on("bbtnKDgBreak"));
    EXPECT_FALSE(on("bbtnKDgSave"));
    EXPECT_FALSE(on("pKDgLFelder"));
    EXPECT_FALSE(on("pKDgR"));

    // New: only this page stays usable until the entry is saved or broken off.
    update(1);
    EXPECT_FALSE(on("bbtnKDgNeu"));
    EXPECT_TRUE(on("bbtnKDgBreak"));
    EXPECT_TRUE(on("bbtnKDgSave"));
    EXPECT_TRUE(on("pKDgLFelder"));
    EXPECT_FALSE(on("pKartGrid"));
    EXPECT_TRUE(tabOn("tsKartDg"));
    EXPECT_FALSE(tabOn("tsKartA"));
    EXPECT_FALSE(tabOn("tsKartBer"));

    // Save: the entry exists, browsing again.
    AppendRecord(*detail);
    detail->fieldByName(QStringLiteral("idSchlag")).setAsInteger(1);
    detail->post();
    ApplyInTransaction(*detail);
    update(0);
    EXPECT_TRUE(on("bbtnKDgNeu"));
    EXPECT_FALSE(on("bbtnKDgBreak"));
    EXPECT_TRUE(on("bbtnKDgSave"));
    EXPECT_TRUE(on("pKDgR"));
    EXPECT_TRUE(on("pKartGrid"));
    EXPECT_TRUE(tabOn("tsKartA") && tabOn("tsKartBer"));

    // New then Break: back to browsing with the saved entry.
    update(1);
    // Break is modelled as a return to mode 0 with no new row, so the saved entry is still in
    // detail.
    update(0);
    EXPECT_TRUE(on("bbtnKDgNeu"));
    EXPECT_FALSE(on("bbtnKDgBreak"));
    EXPECT_TRUE(tabOn("tsKartA"));
    EXPECT_TRUE(messages.shown.isEmpty());

    // New while the operator list is empty: warning 26, no saving.
    RunSql(*card.findChild<Dataset *>(QStringLiteral("uqAnw")), QStringLiteral("SELECT * FROM anwender WHERE 0"), true);
    update(1);
    EXPECT_FALSE(on("bbtnKDgSave"));
    EXPECT_TRUE(on("bbtnKDgBreak"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("WARNUNG"));
    EXPECT_EQ(messages.shown.first().text, MessageText(Msg::LookupListEmpty));
}

// The farm editor on a real window: with an empty betrieb table in mode 1, the result must match
// the "farms, New stays usable" rule.
TEST(EditButtons, NewOnAnEmptyFarmTableAllowsSave)
{
    RegisterForms();
    SetDefinitionsLibraryPath(kDefinitionsLibrary);
    dbtest::TempDatabases dbs;
    Database db;
    db.open(dbs.withSchema());
    QWidget window;
    for (const char *name : {"bbtnBetrNeu", "bbtnBetrSave", "bbtnBetrDel"})
        (new QPushButton(&window))->setObjectName(QLatin1String(name));
    auto *inputs = new QWidget(&window);
    inputs->setObjectName(QStringLiteral("pBetrL"));
    auto *gridPanel = new QWidget(&window);
    gridPanel->setObjectName(QStringLiteral("pBetrGrid"));
    Dataset *farms = NewQuery(&window, QStringLiteral("uqBetr"));
    DataSource *source = NewDataSource(&window, QStringLiteral("udsBetr"));
    SetupQuery(*farms, *source, db, {.table = QStringLiteral("betrieb")});
    RunSql(*farms, QStringLiteral("SELECT * FROM betrieb"), true);
    TfrmDBG *frame = TfrmDBG::CreateFor(&window, QStringLiteral("frmBet"));
    SetupGridColumns(frame, source, QStringLiteral("BETGRID"), gridPanel, true);

    // A master editor has no detail dataset, so nullptr is passed.
    UpdateEditButtons(&window, QStringLiteral("Betr"), 1, farms, nullptr);

    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("bbtnBetrSave"))->isEnabled());
    EXPECT_TRUE(inputs->isEnabled());
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("bbtnBetrNeu"))->isEnabled());
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("bbtnBetrDel"))->isEnabled());
    // Reset by hand because there is no fixture destructor; the EXPECTs above do not return early,
    // so this line always runs.
    SetDefinitionsLibraryPath({});
}

// The FLDANB list picks the labels. lAnbHauptfrNr and lAnbSorte turn blue while two or more rows
// are selected, and lAnbSchlagHa keeps its colour.
TEST(MultiSelectHighlight, ListedLabelsTurnBlueWhileSeveralRowsAreSelected)
{
    SetDefinitionsLibraryPath(kDefinitionsLibrary);
    QWidget window;
    auto *crop = new QLabel(QStringLiteral("Hauptfrucht"), &window);
    crop->setObjectName(QStringLiteral("lAnbHauptfrNr"));
    auto *variety = new QLabel(QStringLiteral("Sorte"), &window);
    variety->setObjectName(QStringLiteral("lAnbSorte"));
    auto *other = new QLabel(QStringLiteral("Fläche"), &window);
    other->setObjectName(QStringLiteral("lAnbSchlagHa"));
    auto *grid = new QTableWidget(4, 1, &window);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The colour before any toggle, which a single-row selection must bring back.
    const QColor normal = crop->palette().color(QPalette::WindowText);
    const QColor blue(0, 0, 255);
    // Written by ToggleMultiSelectHighlight to record whether the highlight is on.
    bool flag = false;
    auto colour = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };
    auto select = [&](int rows) {
        grid->clearSelection();
        for (int r = 0; r < rows; ++r)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ToggleMultiSelectHighlight(&window, grid, flag, QString(), QString(), QStringLiteral("FLDANB"));
    };

    select(2);
    EXPECT_TRUE(flag);
    EXPECT_EQ(colour(crop), blue);
    EXPECT_EQ(colour(variety), blue);
    EXPECT_EQ(colour(other), normal);
    select(3);
    EXPECT_EQ(colour(crop), blue);
    // Going back to one row clears the flag and restores the normal colour.
    select(1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(colour(crop), normal);

    // On the card only the field page highlights.
    grid->selectAll();
    ToggleMultiSelectHighlight(&window, grid, flag, QStringLiteral("tsKartA"), QStringLiteral("tsKartDg"),
                               QStringLiteral("FLDANB"));
    EXPECT_FALSE(flag);
    EXPECT_EQ(colour(crop), normal);
    SetDefinitionsLibraryPath({});
}

} // namespace
