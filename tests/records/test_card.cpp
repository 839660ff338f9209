// The field record card driven as a user drives it: the field list of the
// farm and year, the head for one and for several fields, the question about
// unsaved input on every way out, the eight sub-record panels' load and save,
// the totals they keep in the field record and the fertiliser and product
// picks.

#include "card_fixture.h"

#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/GridLayout.h"
#include "core/widgets/InputControl.h"
#include "core/services/Utf8.h"

#include <QHeaderView>
#include <QLabel>

using namespace cardtest;

namespace {

// The columns a head save writes into each of several selected fields.
const QStringList kSowingColumns{
    S("Erntejahr"), S("Beize"), S("SaatDatum"), S("SaatDatum2"), S("SaatVerfahren"), S("Kqm"),
    S("Eha"),       S("Tkg"),   S("SaatKost"),  S("BeizKost"),   S("AnerkNr"),       S("Vorkeim"),
    S("KeimSt"),    S("RAbstand"), S("PAbstand"), S("ErtrErw")};

QStringList Columns(const QString &path, const QString &table)
{
    QStringList names;
    for (const QVariantList &row : testdb::query(path, S("SELECT name FROM pragma_table_info('%1')").arg(table)))
        names << row.value(0).toString();
    return names;
}

} // namespace

TEST_F(CardTest, ListsTheFarmsFieldsOfTheYearAndShowsEachWithItsRecords)
{
    TfmKart &k = open();

    // Farm 1, 2025, without the unfarmed field, in field-number order.
    QAbstractItemModel *fields = k.FieldGrid()->dbgGrid->model();
    ASSERT_EQ(fields->rowCount(), 3);
    EXPECT_EQ(fields->index(0, 1).data().toString(), S("Koppel"));
    EXPECT_EQ(fields->index(1, 1).data().toString(), S("Heide"));
    EXPECT_EQ(fields->index(2, 1).data().toString(), S("Bruch"));

    // The head: a field without harvest year shows the year after the crop year.
    EXPECT_EQ(k.meKASchlagName->text(), S("Koppel"));
    EXPECT_EQ(k.meKAGemeinde->text(), S("Westensee"));
    EXPECT_EQ(k.seKAErntejahr->text(), S("2026"));
    // The pages: the fertilising shown with its amounts from the fertiliser's
    // current contents, the field's stored totals, the spraying's waiting
    // period from the product.
    EXPECT_EQ(k.PanelGrid(CardPanel::KDg)->dbgGrid->model()->rowCount(), 1);
    EXPECT_EQ(k.cbKDgDuenger->text(), S("12 Kalkammonsalpeter"));
    EXPECT_EQ(k.meKDgN->text(), S("81,00"));
    EXPECT_EQ(k.meKDgCaO->text(), S("36,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("119,70"));
    EXPECT_EQ(k.meKDgNGes->text(), S("81,00"));
    EXPECT_EQ(k.deKPsmWarte->text(), S("14.06.2026"));
    EXPECT_EQ(k.PanelGrid(CardPanel::KNmin)->dbgGrid->model()->rowCount(), 2);

    // Another field: its own harvest year; a crop that is not offered leaves
    // the harvest's crop unchosen and the area is the field's size.
    clickField(1);
    EXPECT_EQ(k.meKASchlagName->text(), S("Heide"));
    EXPECT_EQ(k.seKAErntejahr->text(), S("2027"));
    EXPECT_EQ(k.PanelGrid(CardPanel::KBunt)->dbgGrid->model()->rowCount(), 0);
    EXPECT_EQ(k.fseKBuntPh->text(), S("0,00"));
    EXPECT_EQ(k.cbKErnFrucht->currentIndex(), -1);
    EXPECT_EQ(k.fseKErnFl->text(), S("2,3456"));
    // A fertiliser that is no longer listed: the entry keeps its stored text
    // and amounts.
    EXPECT_EQ(k.cbKDgDuenger->text(), S("99 Gelöschter Dünger"));
    EXPECT_EQ(k.meKDgN->text(), S("20,00"));

    clickField(2);
    EXPECT_EQ(k.cbKErnFrucht->text(), S("131 Wintergerste"));
    EXPECT_EQ(k.fseKPsmFl->text(), S("0,0000"));

    // Showing asks nothing and leaves nothing to save.
    EXPECT_TRUE(messages.isEmpty()) << messages.errors().toStdString();
    EXPECT_FALSE(k.Head()->isModified());
    for (const CardPanelKind &kind : CardPanelKinds())
        EXPECT_FALSE(k.Panel(static_cast<CardPanel>(&kind - CardPanelKinds().data()))->isModified()) << kind.record().key;
}

TEST_F(CardTest, HeadSaveWritesEveryEditableValueIntoTheOneFieldShown)
{
    const QString others = dump(S("SELECT * FROM schlag WHERE idSchlag <> 11 ORDER BY idSchlag"));
    TfmKart &k = open();
    clickField(0);
    TypeInto(k.meKAGemeinde, S("Emkendorf"));
    TypeInto(k.meKABeize, S("Neu"));
    TypeInto(k.seKABodenzahl, S("52"));
    EXPECT_TRUE(k.Head()->isModified());
    Click(k.bbtnKSave);

    EXPECT_EQ(value(S("SELECT Gemeinde FROM schlag WHERE idSchlag = 11")), QVariant(S("Emkendorf")));
    EXPECT_EQ(value(S("SELECT Beize FROM schlag WHERE idSchlag = 11")), QVariant(S("Neu")));
    EXPECT_EQ(value(S("SELECT Bodenzahl FROM schlag WHERE idSchlag = 11")), QVariant(S("52")));
    // The harvest year shown becomes part of the record with the save.
    EXPECT_EQ(value(S("SELECT Erntejahr FROM schlag WHERE idSchlag = 11")), QVariant(S("2026")));
    EXPECT_EQ(value(S("SELECT SchlagName FROM schlag WHERE idSchlag = 11")), QVariant(S("Koppel")));
    EXPECT_EQ(dump(S("SELECT * FROM schlag WHERE idSchlag <> 11 ORDER BY idSchlag")), others);
    EXPECT_FALSE(k.Head()->isModified());
    EXPECT_EQ(messages.errors(), QString());
}

TEST_F(CardTest, HeadSaveIntoSeveralFieldsWritesExactlyTheSixteenSowingValues)
{
    const QStringList columns = Columns(box.databaseFile(), S("schlag"));
    const auto row = [&](int field) {
        return testdb::query(box.databaseFile(), S("SELECT * FROM schlag WHERE idSchlag = %1").arg(field)).value(0);
    };
    const QVariantList before11 = row(11);
    const QVariantList before13 = row(13);
    const QString field12 = dump(S("SELECT * FROM schlag WHERE idSchlag = 12"));

    TfmKart &k = open();
    clickField(0);
    clickField(2, Qt::ControlModifier);
    ASSERT_EQ(k.FieldGrid()->SelectedRowCount(), 2);
    // The labels of the values that go into every selected field turn blue.
    EXPECT_EQ(k.lKABeize->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    TypeInto(k.meKABeize, S("Vereint"));
    TypeInto(k.seKAKoerner, S("333"));
    TypeInto(k.meKAGemeinde, S("Nirgendwo"));
    Click(k.bbtnKSave);
    EXPECT_EQ(messages.errors(), QString());

    const QVariantList after11 = row(11);
    const QVariantList after13 = row(13);
    for (int c = 0; c < columns.size(); ++c) {
        const QString &column = columns.at(c);
        if (kSowingColumns.contains(column)) {
            EXPECT_EQ(after11.value(c), after13.value(c)) << column.toStdString();
        } else {
            EXPECT_EQ(after11.value(c), before11.value(c)) << column.toStdString();
            EXPECT_EQ(after13.value(c), before13.value(c)) << column.toStdString();
        }
    }
    EXPECT_EQ(after13.value(columns.indexOf(S("Beize"))), QVariant(S("Vereint")));
    EXPECT_EQ(after11.value(columns.indexOf(S("Kqm"))), QVariant(qint64(333)));
    EXPECT_EQ(after11.value(columns.indexOf(S("Erntejahr"))), QVariant(S("2026")));
    EXPECT_EQ(dump(S("SELECT * FROM schlag WHERE idSchlag = 12")), field12);

    // Afterwards the head shows the last of them, the one field selected.
    EXPECT_EQ(selectedFields(), QList<qint64>{13});
    EXPECT_EQ(k.meKASchlagName->text(), S("Bruch"));
    EXPECT_FALSE(k.Head()->isModified());
}

TEST_F(CardTest, UnsavedHeadInputIsAskedAboutOnEveryWayOut)
{
    enum class Way { OtherField, Escape, BackButton };
    const struct {
        Way way;
        MessageAnswer answer;
        const char *stored;
        const char *shown; // the field the card shows afterwards (when open)
    } cases[] = {
        {Way::OtherField, MessageAnswer::Yes, "Getippt", "Koppel"},
        {Way::OtherField, MessageAnswer::No, "Alt", "Heide"},
        {Way::Escape, MessageAnswer::Yes, "Getippt", nullptr},
        {Way::Escape, MessageAnswer::No, "Alt", nullptr},
        {Way::BackButton, MessageAnswer::Yes, "Getippt", nullptr},
        {Way::BackButton, MessageAnswer::No, "Alt", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way) * 10 + static_cast<int>(c.answer == MessageAnswer::Yes));
        testdb::exec(box.databaseFile(), S("UPDATE schlag SET Beize = 'Alt' WHERE idSchlag = 11"));
        TfmKart &k = open();
        clickField(0);
        TypeInto(k.meKABeize, S("Getippt"));
        messages.clear();
        messages.answers = {c.answer};
        switch (c.way) {
        case Way::OtherField:
            clickField(1);
            break;
        case Way::Escape:
            QTest::keyClick(k.meKABeize, Qt::Key_Escape);
            break;
        case Way::BackButton:
            Click(k.bbtnKClose);
            break;
        }
        EXPECT_EQ(messages.numbers(), QList<int>{7});
        EXPECT_EQ(value(S("SELECT Beize FROM schlag WHERE idSchlag = 11")), QVariant(S(c.stored)));
        if (c.shown) {
            EXPECT_EQ(k.meKASchlagName->text(), S(c.shown));
            EXPECT_FALSE(k.Head()->isModified());
        } else {
            EXPECT_FALSE(k.isVisible());
        }
        card.reset();
    }
}

TEST_F(CardTest, LeavingASubRecordPageAsksAboutItsUnsavedInput)
{
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KBunt);
    TypeInto(k.fseKBuntPh, S("7,1"));
    messages.answers = {MessageAnswer::Yes};
    showPage(CardPanel::KNmin);
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(value(S("SELECT BodenPh FROM bodenunt WHERE idBodenunt = 1")), QVariant(7.1));

    // Typed for one field, saved on the way to another: the entry goes into
    // the record it was typed for, and the card shows that field again,
    // chosen: its inputs take typing at once.
    EXPECT_TRUE(k.fseKNminN30->isEnabled());
    clickField(0);
    TypeInto(k.fseKNminN30, S("11"));
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    clickField(1);
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(value(S("SELECT Nmin30 FROM nmin WHERE idNmin = 1")), QVariant(11.0));
    EXPECT_EQ(k.meKASchlagName->text(), S("Koppel"));
    EXPECT_EQ(messages.errors(), QString());
}

class CardIn2030 : public CardTest {
protected:
    void SetUp() override { start(QDate(2030, 8, 1)); }
};

TEST_F(CardIn2030, HarvestYearAfterTheLastCropYearIsShownAndStoredUnclamped)
{
    ASSERT_EQ(PrgConf.SelectedYear, S("2030"));
    TfmKart &k = open();
    EXPECT_EQ(k.meKASchlagName->text(), S("Zukunft"));
    EXPECT_EQ(k.seKAErntejahr->text(), S("2031"));
    EXPECT_EQ(k.seKAErntejahr->maximum(), 2031);
    clickField(0);
    Click(k.bbtnKSave);
    EXPECT_EQ(value(S("SELECT Erntejahr FROM schlag WHERE idSchlag = 17")), QVariant(S("2031")));
}

// Each kind: an input typed on the first field's record, what the save
// stores (the record and the field's totals), and the same shown after the
// card was opened again. The cases run in order on one database (the
// fertilising sees the Nmin total of the case before).
TEST_F(CardTest, EachSubRecordPanelSavesTheRecordShownAndItsFieldTotals)
{
    using Check = std::pair<const char *, QVariant>;
    const struct {
        CardPanel panel;
        const char *input;
        const char *typed;
        std::vector<Check> stored;
    } cases[] = {
        {CardPanel::KBunt, "fseKBuntPh", "6,8", {{"SELECT BodenPh FROM bodenunt WHERE idBodenunt = 1", 6.8}}},
        {CardPanel::KNmin,
         "fseKNminN0",
         "20",
         {{"SELECT Nmin0 FROM nmin WHERE idNmin = 1", 20.0},
          // The layers' sum, 20 + 9 + 6, is the sample's total and the
          // field's (the other sample is not counted).
          {"SELECT NminGes FROM nmin WHERE idNmin = 1", 35.0},
          {"SELECT NminGes FROM schlag WHERE idSchlag = 11", 35.0},
          // The fertiliser N (81) plus the Nmin total.
          {"SELECT InclNmin FROM schlag WHERE idSchlag = 11", 116.0}}},
        {CardPanel::KBoB, "meKBoBBemerk", "tief", {{"SELECT BeaBemerk FROM bodenbea WHERE idBodenbea = 1", S("tief")}}},
        {CardPanel::KDg,
         "fseKDgMenge",
         "4",
         {{"SELECT DgMenge FROM duengung WHERE idDuengung = 1", 4.0},
          {"SELECT N FROM duengung WHERE idDuengung = 1", 108.0},
          {"SELECT CaO FROM duengung WHERE idDuengung = 1", 48.0},
          {"SELECT DgKostHa FROM duengung WHERE idDuengung = 1", 159.6},
          {"SELECT DungName FROM duengung WHERE idDuengung = 1", S("12 Kalkammonsalpeter")},
          {"SELECT NGes FROM schlag WHERE idSchlag = 11", 108.0},
          {"SELECT CaOGes FROM schlag WHERE idSchlag = 11", 48.0},
          {"SELECT KostDgGes FROM schlag WHERE idSchlag = 11", 159.6},
          {"SELECT InclNmin FROM schlag WHERE idSchlag = 11", 143.0}}},
        {CardPanel::KPsm,
         "fseKPsmMenge",
         "1,5",
         {{"SELECT PsmMenge FROM psmanw WHERE idPsmAnw = 1", 1.5},
          {"SELECT PsmKostHa FROM psmanw WHERE idPsmAnw = 1", 29.7},
          {"SELECT Typ FROM psmanw WHERE idPsmAnw = 1", S("F")},
          {"SELECT FungGes FROM schlag WHERE idSchlag = 11", 29.7},
          {"SELECT HerbGes FROM schlag WHERE idSchlag = 11", 0.0},
          {"SELECT KostPsmGes FROM schlag WHERE idSchlag = 11", 29.7},
          {"SELECT KostPsmFlG FROM schlag WHERE idSchlag = 11", 118.8}}},
        {CardPanel::KBer, "meKBerStadium", "EC 61", {{"SELECT BerStadium FROM bereg WHERE idBereg = 1", S("EC 61")}}},
        {CardPanel::KErn,
         "fseKErnErtr",
         "90",
         {{"SELECT ErnMenge FROM ernte WHERE idErnte = 1", 90.0},
          {"SELECT GesErtr FROM schlag WHERE idSchlag = 11", 90.0},
          {"SELECT SumErnte FROM schlag WHERE idSchlag = 11", 1800.0},
          {"SELECT SumNeben FROM schlag WHERE idSchlag = 11", 100.0}}},
        {CardPanel::KAum, "meKAumZusAng", "Nordseite", {{"SELECT AumZusAng FROM aum WHERE idAum = 1", S("Nordseite")}}},
    };
    for (const auto *each : CaseOfEveryKind(cases)) {
        const auto &c = *each;
        SCOPED_TRACE(RecordKindOf(c.panel).key);
        TfmKart &k = open();
        clickField(0);
        showPage(c.panel);
        ASSERT_NE(k.Panel(c.panel)->shownKey(), 0);
        auto *input = k.findChild<QWidget *>(S(c.input));
        ASSERT_TRUE(input);
        TypeInto(input, S(c.typed));
        EXPECT_TRUE(k.Panel(c.panel)->isModified());
        k.Panel(c.panel)->save();
        EXPECT_FALSE(k.Panel(c.panel)->isModified());
        EXPECT_EQ(messages.errors(), QString());
        for (const auto &[sql, expected] : c.stored)
            EXPECT_EQ(value(S(sql)), expected) << sql;
        const QString shown = AsInputControl(input)->inputText();
        closeAndFree();

        TfmKart &again = open();
        clickField(0);
        showPage(c.panel);
        EXPECT_EQ(AsInputControl(again.findChild<QWidget *>(S(c.input)))->inputText(), shown);
        closeAndFree();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.errors().toStdString();
}

TEST_F(CardTest, PicksDeriveAmountsAndCostsAndANewEntryForgetsThem)
{
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KDg);
    Pick(k.cbKDgDuenger, S("1 Harnstoff"));
    EXPECT_EQ(k.meKDgArt->text(), S("M"));
    EXPECT_EQ(k.meKDgN->text(), S("138,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("157,50"));
    TypeInto(k.fseKDgMenge, S("2,5"));
    EXPECT_EQ(k.meKDgN->text(), S("115,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("131,25"));

    // A new entry starts without the fertiliser shown before.
    messages.answers = {MessageAnswer::No};
    k.Panel(CardPanel::KDg)->newRecord();
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(k.FertiliserPick(), PickedFertiliser{});
    TypeInto(k.fseKDgMenge, S("2"));
    EXPECT_EQ(k.meKDgN->text(), S("0,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("0,00"));
    // Breaking off asks about the typed entry too; nothing is written.
    messages.clear();
    messages.answers = {MessageAnswer::No};
    k.Panel(CardPanel::KDg)->breakNew();
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM duengung")), QVariant(qint64(2)));

    showPage(CardPanel::KPsm);
    Pick(k.cbKPsmProdukt, S("8 Lambda-Cyhalothrin 100 CS"));
    TypeInto(k.fseKPsmMenge, S("0,2"));
    EXPECT_EQ(k.meKPsmKost->text(), S("19,00"));
    EXPECT_EQ(k.deKPsmWarte->text(), S("07.06.2026")); // 10.05.2026 + 28 days
    TypeInto(k.deKPsmDat, S("01.06.26"));
    EXPECT_EQ(k.deKPsmWarte->text(), S("29.06.2026"));
    messages.answers = {MessageAnswer::No};
    k.Panel(CardPanel::KPsm)->newRecord();
    EXPECT_EQ(k.ProductPick(), PickedProduct{});
    EXPECT_EQ(k.fseKPsmFl->text(), S("4,0000"));
}

// A fertilising or spraying whose fertiliser or product has left the lists
// is recomputed and saved with its own values, not with those of the entry
// shown before (here the first field's, a fungicide).
TEST_F(CardTest, AnEntryWhoseFertiliserOrProductIsNoLongerListedKeepsItsOwnValues)
{
    TfmKart &k = open();
    clickField(0);
    clickField(1);
    showPage(CardPanel::KDg);
    TypeInto(k.fseKDgMenge, S("4"));
    EXPECT_EQ(k.meKDgN->text(), S("40,00"));
    EXPECT_EQ(k.meKDgP2O5->text(), S("8,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("100,00"));
    k.Panel(CardPanel::KDg)->save();
    EXPECT_EQ(value(S("SELECT DungName FROM duengung WHERE idDuengung = 2")), QVariant(S("99 Gelöschter Dünger")));
    EXPECT_EQ(value(S("SELECT N FROM duengung WHERE idDuengung = 2")), QVariant(40.0));
    EXPECT_EQ(value(S("SELECT NGes FROM schlag WHERE idSchlag = 12")), QVariant(40.0));

    clickField(1);
    showPage(CardPanel::KPsm);
    TypeInto(k.fseKPsmMenge, S("3"));
    EXPECT_EQ(k.meKPsmKost->text(), S("45,00"));
    k.Panel(CardPanel::KPsm)->save();
    EXPECT_EQ(value(S("SELECT Produkt FROM psmanw WHERE idPsmAnw = 2")), QVariant(S("98 Altes Mittel")));
    EXPECT_EQ(value(S("SELECT Typ FROM psmanw WHERE idPsmAnw = 2")), QVariant(S("H")));
    EXPECT_EQ(value(S("SELECT HerbGes FROM schlag WHERE idSchlag = 12")), QVariant(45.0));
    EXPECT_EQ(value(S("SELECT FungGes FROM schlag WHERE idSchlag = 12")), QVariant(0.0));
    EXPECT_EQ(messages.errors(), QString());
}

TEST_F(CardTest, AHarvestOnAFieldWithoutSizeGivesNoYieldPerHectare)
{
    TfmKart &k = open();
    clickField(2);
    showPage(CardPanel::KErn);
    k.Panel(CardPanel::KErn)->newRecord();
    TypeInto(k.fseKErnErtr, S("50"));
    TypeInto(k.fseKErnFl, S("2"));
    k.Panel(CardPanel::KErn)->save();
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM ernte WHERE idSchlag = 13 AND ErnMenge = 50")), QVariant(qint64(1)));
    EXPECT_EQ(value(S("SELECT GesErtr FROM schlag WHERE idSchlag = 13")), QVariant(0.0));
    EXPECT_EQ(k.fseKErnGesErtr->text(), S("0,00"));
}

TEST_F(CardTest, TheNineGridLayoutsAreKeptInTheParameterFile)
{
    QList<QPair<TfrmDBG *, QString>> grids;
    const auto collect = [&](TfmKart &k) {
        grids = {{k.FieldGrid(), S("Kart")}};
        for (const CardPanelKind &kind : CardPanelKinds())
            grids.append({k.PanelGrid(static_cast<CardPanel>(&kind - CardPanelKinds().data())), S(kind.layoutKey)});
    };
    collect(open());
    for (int i = 0; i < grids.size(); ++i)
        grids.at(i).first->dbgGrid->horizontalHeader()->resizeSection(0, 61 + i);
    closeAndFree();

    for (const auto &[frame, key] : grids)
        EXPECT_FALSE(ReadGridLayout(PrgConf.ParaIniPath, key).isEmpty()) << key.toStdString();
    EXPECT_TRUE(ReadGridLayout(PrgConf.ParaIniPath, S("KBoBea")).size() > 0);

    collect(open());
    for (int i = 0; i < grids.size(); ++i)
        EXPECT_EQ(grids.at(i).first->dbgGrid->horizontalHeader()->sectionSize(0), 61 + i)
            << grids.at(i).second.toStdString();
    EXPECT_EQ(messages.errors(), QString());
}

// Without a stored layout, a grid that is not stretched opens with at least
// the widths of its column list (wider where a title or a text needs more),
// also one that was stretched while it was being made.
TEST_F(CardTest, GridsWithoutAStoredLayoutOpenWithTheWidthsOfTheirColumnList)
{
    TfmKart &k = open();
    QList<QPair<TfrmDBG *, QString>> grids{{k.FieldGrid(), S("KARTGRID")}};
    for (const CardPanelKind &kind : CardPanelKinds())
        if (!kind.fillWithoutLayout)
            grids.append({k.PanelGrid(kind.panel), S(kind.gridList)});
    ASSERT_EQ(grids.size(), 4);
    for (const CardPanelKind &kind : CardPanelKinds()) {
        showPage(kind.panel);
        QCoreApplication::processEvents();
    }
    for (const auto &[frame, list] : grids) {
        SCOPED_TRACE(list.toStdString());
        const TDim2Arr columns = SplitTable(GetDefinition(list), 7);
        ASSERT_EQ(frame->dbgGrid->horizontalHeader()->count(), columns.size());
        for (int i = 0; i < columns.size(); ++i)
            EXPECT_GE(frame->dbgGrid->horizontalHeader()->sectionSize(i), columns.at(i).value(5).toInt()) << i;
    }
}
