// The editing cycle of the record card's eight pages, as a user runs it:
// New, typing, Save appends; a change saved in place; Break; leaving with
// unsaved input; the navigator's delete; the totals of the field after each;
// an entry for several fields at once; the lock of the button bar while an
// entry is typed; the rules while typing.

#include "card_fixture.h"

#include "core/widgets/DbNavigator.h"
#include "core/widgets/InputControl.h"
#include "core/services/Utf8.h"

#include <QRadioButton>

#include <functional>
#include <optional>

using namespace cardtest;

namespace {

QAbstractButton *Button(TfmKart &k, CardPanel panel, const char *suffix)
{
    auto *button = k.findChild<QAbstractButton *>(S("bbtn") + S(RecordKindOf(panel).key) + S(suffix));
    EXPECT_TRUE(button) << suffix;
    return button;
}

// Clicks the row of the record with this key in the page's list.
void ClickRecord(TfmKart &k, CardPanel panel, qint64 key)
{
    Dataset &records = *k.Detail(panel);
    ASSERT_TRUE(records.locate(S(RecordKindOf(panel).keyField), QVariant::fromValue(key)));
    QTableView *grid = k.PanelGrid(panel)->dbgGrid;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(records.currentRow(), 0)).center());
}

} // namespace

// One row per page: the input typed for a new entry and for a change, the
// column it lands in, and a total of the field after the new entry, the
// change and the delete (fertiliser N, Nmin, fungicide cost, yield; the
// fixture's field 11 has one record of each kind).
TEST_F(CardTest, EveryPageRunsTheEditingCycle)
{
    struct Total {
        const char *column;
        double afterNew, afterChange, afterDelete;
    };
    const struct {
        CardPanel panel;
        const char *input;
        const char *newText, *changeText;
        const char *column;
        QVariant newStored, changeStored;
        std::optional<Total> total;
        std::function<void(TfmKart &)> prepare; // after New, before typing
    } cases[] = {
        {CardPanel::KBunt, "fseKBuntPh", "6,5", "7,2", "BodenPh", 6.5, 7.2, {}, {}},
        // Counted in the Nmin total ("Ja"); "incl. Nmin" = fertiliser N 81 + Nmin.
        {CardPanel::KNmin, "fseKNminN0", "12", "15", "NminGes", 12.0, 15.0, Total{"InclNmin", 122, 125, 110},
         [](TfmKart &k) { ClickMark(k.rgKNminBer->button(1)); }},
        {CardPanel::KBoB, "meKBoBBemerk", "pflügen", "grubbern", "BeaBemerk", S("pflügen"), S("grubbern"), {}, {}},
        // 27 kg N per dt of calcium ammonium nitrate.
        {CardPanel::KDg, "fseKDgMenge", "2", "1", "N", 54.0, 27.0, Total{"NGes", 135, 108, 81},
         [](TfmKart &k) { Pick(k.cbKDgDuenger, S("12 Kalkammonsalpeter")); }},
        // 19,80 € per litre of a fungicide.
        {CardPanel::KPsm, "fseKPsmMenge", "2", "1", "PsmKostHa", 39.6, 19.8, Total{"FungGes", 59.4, 39.6, 19.8},
         [](TfmKart &k) { Pick(k.cbKPsmProdukt, S("5 Tebuconazol 250 EW")); }},
        {CardPanel::KBer, "meKBerStadium", "EC 30", "EC 39", "BerStadium", S("EC 30"), S("EC 39"), {}, {}},
        // On the whole field of 4 ha beside the fixture's 80 dt/ha.
        {CardPanel::KErn, "fseKErnErtr", "40", "50", "ErnMenge", 40.0, 50.0, Total{"GesErtr", 120, 130, 80}, {}},
        {CardPanel::KAum, "meKAumZusAng", "Westseite", "Ostseite", "AumZusAng", S("Westseite"), S("Ostseite"), {},
         [](TfmKart &k) { Pick(k.cbKAumVerf, S("010 Beweidung")); }},
    };
    for (const auto *each : CaseOfEveryKind(cases)) {
        const auto &c = *each;
        const FieldRecordKind &kind = RecordKindOf(c.panel);
        SCOPED_TRACE(kind.key);
        const QString table = S(kind.table);
        const QString keyField = S(kind.keyField);
        const auto count = [&] {
            return value(S("SELECT COUNT(*) FROM %1 WHERE idSchlag = 11").arg(table)).toLongLong();
        };
        const auto stored = [&](qint64 key) {
            return value(S("SELECT %1 FROM %2 WHERE %3 = %4").arg(S(c.column), table, keyField).arg(key));
        };
        const auto total = [&] {
            return value(S("SELECT %1 FROM schlag WHERE idSchlag = 11").arg(S(c.total->column))).toDouble();
        };
        const qint64 before = count();
        TfmKart &k = open();
        clickField(0);
        showPage(c.panel);
        auto *input = k.findChild<QWidget *>(S(c.input));
        ASSERT_TRUE(input);
        CardPanelController &panel = *k.Panel(c.panel);
        messages.clear();

        // New, typed, saved: appended to the field.
        Click(Button(k, c.panel, "Neu"));
        EXPECT_TRUE(panel.isNew());
        if (c.prepare)
            c.prepare(k);
        TypeInto(input, S(c.newText));
        Click(Button(k, c.panel, "Save"));
        EXPECT_FALSE(panel.isNew());
        ASSERT_EQ(count(), before + 1);
        const qint64 added =
            value(S("SELECT MAX(%1) FROM %2 WHERE idSchlag = 11").arg(keyField, table)).toLongLong();
        EXPECT_EQ(stored(added), c.newStored);
        EXPECT_EQ(panel.shownKey(), added);
        if (c.total) {
            EXPECT_DOUBLE_EQ(total(), c.total->afterNew);
        }
        // The field stays chosen: the next New can start at once.
        EXPECT_TRUE(Button(k, c.panel, "Neu")->isEnabled());

        // Changed and saved in place.
        clickField(0);
        TypeInto(input, S(c.changeText));
        Click(Button(k, c.panel, "Save"));
        EXPECT_EQ(count(), before + 1);
        EXPECT_EQ(stored(added), c.changeStored);
        if (c.total) {
            EXPECT_DOUBLE_EQ(total(), c.total->afterChange);
        }
        const QString shown = AsInputControl(input)->inputText();
        EXPECT_TRUE(messages.isEmpty()) << messages.errors().toStdString();

        // Break after typing asks; No keeps the records as they were and
        // shows the record again.
        clickField(0);
        Click(Button(k, c.panel, "Neu"));
        TypeInto(input, S("3"));
        messages.answers = {MessageAnswer::No};
        Click(Button(k, c.panel, "Break"));
        EXPECT_EQ(messages.numbers(), QList<int>{7});
        EXPECT_FALSE(panel.isNew());
        EXPECT_EQ(count(), before + 1);
        EXPECT_EQ(AsInputControl(input)->inputText(), shown);

        // Unsaved input asked about on the way to another field; No drops it.
        TypeInto(input, S("4"));
        messages.clear();
        messages.answers = {MessageAnswer::No};
        clickField(1);
        EXPECT_EQ(messages.numbers(), QList<int>{7});
        EXPECT_EQ(stored(added), c.changeStored);

        // The navigator's delete asks message 6; the totals follow.
        clickField(0);
        ClickRecord(k, c.panel, added);
        EXPECT_EQ(panel.shownKey(), added);
        messages.clear();
        messages.answers = {MessageAnswer::Yes};
        QTest::mouseClick(k.PanelGrid(c.panel)->dbnGrid->button(DbNavigator::Delete), Qt::LeftButton);
        EXPECT_EQ(messages.numbers(), QList<int>{6});
        EXPECT_EQ(count(), before);
        if (c.total) {
            EXPECT_DOUBLE_EQ(total(), c.total->afterDelete);
        }
        EXPECT_NE(panel.shownKey(), added);
        card.reset();
    }
}

TEST_F(CardTest, ANewEntryForSeveralFieldsGoesIntoEachWithItsOwnAreaAndTotals)
{
    TfmKart &k = open();
    clickField(0);
    clickField(1, Qt::ControlModifier);
    showPage(CardPanel::KPsm);
    Click(k.bbtnKPsmNeu);
    Pick(k.cbKPsmProdukt, S("5 Tebuconazol 250 EW"));
    TypeInto(k.fseKPsmMenge, S("1"));
    TypeInto(k.fseKPsmFl, S("1"));
    Click(k.bbtnKPsmSave);
    EXPECT_EQ(messages.errors(), QString());

    // Each copy covers its own field, whatever area was typed.
    EXPECT_EQ(value(S("SELECT PsmFl FROM psmanw WHERE idSchlag = 11 AND idPsmAnw > 2")), QVariant(4.0));
    EXPECT_EQ(value(S("SELECT PsmFl FROM psmanw WHERE idSchlag = 12 AND idPsmAnw > 2")), QVariant(2.3456));
    EXPECT_EQ(value(S("SELECT FungGes FROM schlag WHERE idSchlag = 11")), QVariant(39.6));
    EXPECT_EQ(value(S("SELECT FungGes FROM schlag WHERE idSchlag = 12")), QVariant(19.8));
    EXPECT_EQ(value(S("SELECT HerbGes FROM schlag WHERE idSchlag = 12")), QVariant(30.0));
    // Cost over the treated area: 19,80 × 4 twice; (30 + 19,80) × 2,3456.
    EXPECT_EQ(value(S("SELECT KostPsmFlG FROM schlag WHERE idSchlag = 11")), QVariant(158.4));
    EXPECT_EQ(value(S("SELECT KostPsmFlG FROM schlag WHERE idSchlag = 12")), QVariant(116.81));
    // The card shows its field (the one clicked last), the one chosen now,
    // with that field's copy and totals.
    EXPECT_EQ(selectedFields(), QList<qint64>{12});
    EXPECT_EQ(k.meKASchlagName->text(), S("Heide"));
    EXPECT_EQ(k.Panel(CardPanel::KPsm)->shownKey(),
              value(S("SELECT idPsmAnw FROM psmanw WHERE idSchlag = 12 AND idPsmAnw > 2")).toLongLong());
    EXPECT_EQ(k.meKPsmFungGes->text(), S("19,80"));

    // An Nmin sample for both: each field's "incl. Nmin" includes it.
    clickField(0);
    clickField(1, Qt::ControlModifier);
    showPage(CardPanel::KNmin);
    Click(k.bbtnKNminNeu);
    ClickMark(k.rgKNminBer->button(1));
    TypeInto(k.fseKNminN0, S("10"));
    Click(k.bbtnKNminSave);
    EXPECT_EQ(value(S("SELECT InclNmin FROM schlag WHERE idSchlag = 11")), QVariant(120.0)); // 81 + 29 + 10
    EXPECT_EQ(value(S("SELECT InclNmin FROM schlag WHERE idSchlag = 12")), QVariant(30.0));  // 20 + 10

    // With one field chosen the typed area is kept.
    clickField(1);
    showPage(CardPanel::KErn);
    Click(k.bbtnKErnNeu);
    TypeInto(k.fseKErnErtr, S("10"));
    TypeInto(k.fseKErnFl, S("1,5"));
    Click(k.bbtnKErnSave);
    EXPECT_EQ(value(S("SELECT ErnFl FROM ernte WHERE idSchlag = 12")), QVariant(1.5));
    EXPECT_EQ(messages.errors(), QString());
}

TEST_F(CardTest, ACopyThatFailsNamesItsFieldAndSaveCompletesTheRestWithoutDuplicates)
{
    testdb::exec(box.databaseFile(), S("CREATE TRIGGER refuse BEFORE INSERT ON bodenunt WHEN NEW.idSchlag = 12 "
                                       "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    TfmKart &k = open();
    clickField(0);
    clickField(1, Qt::ControlModifier);
    showPage(CardPanel::KBunt);
    Click(k.bbtnKBuntNeu);
    TypeInto(k.fseKBuntPh, S("5,5"));
    Click(k.bbtnKBuntSave);
    ASSERT_FALSE(messages.errors().isEmpty());
    EXPECT_TRUE(messages.errors().contains(S("Schlag 2 Heide"))) << messages.errors().toStdString();
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM bodenunt WHERE idSchlag = 11")), QVariant(qint64(2)));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM bodenunt WHERE idSchlag = 12")), QVariant(qint64(0)));
    // The entry is still there, for the field that has none yet.
    EXPECT_TRUE(k.Panel(CardPanel::KBunt)->isNew());
    EXPECT_EQ(k.FieldGrid()->SelectedRowCount(), 1);
    EXPECT_EQ(k.fseKBuntPh->text(), S("5,50"));

    testdb::exec(box.databaseFile(), S("DROP TRIGGER refuse"));
    messages.clear();
    Click(k.bbtnKBuntSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM bodenunt WHERE idSchlag = 11")), QVariant(qint64(2)));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM bodenunt WHERE idSchlag = 12")), QVariant(qint64(1)));
    EXPECT_FALSE(k.Panel(CardPanel::KBunt)->isNew());
}

TEST_F(CardTest, WhileAnEntryIsTypedTheFieldsPagesAndHeadAreLocked)
{
    TfmKart &k = open();
    clickField(0);
    EXPECT_TRUE(k.bbtnKSave->isEnabled());
    showPage(CardPanel::KDg);
    Click(k.bbtnKDgNeu);
    EXPECT_FALSE(k.bbtnKSave->isEnabled());
    EXPECT_FALSE(k.bbtnKSchlagInfo->isEnabled());
    EXPECT_TRUE(k.bbtnKClose->isEnabled());
    EXPECT_FALSE(k.pKartGrid->isEnabled());
    EXPECT_FALSE(k.pcKart->isTabEnabled(k.pcKart->indexOf(k.tsKartA)));
    EXPECT_EQ(k.pcKart->currentWidget(), k.tsKartDg);
    EXPECT_FALSE(k.bbtnKDgNeu->isEnabled());
    EXPECT_TRUE(k.bbtnKDgBreak->isEnabled());

    Click(k.bbtnKDgBreak);
    EXPECT_TRUE(k.bbtnKSave->isEnabled());
    EXPECT_TRUE(k.pKartGrid->isEnabled());
    EXPECT_TRUE(k.pcKart->isTabEnabled(k.pcKart->indexOf(k.tsKartA)));
}

// Fixed-item combos and the questions without a first answer start with no
// choice in every new entry: what the user did not answer is not stored as
// "Nein"; a new Nmin sample starts counted ("Ja"); areas start as the
// field's size.
TEST_F(CardTest, NewEntriesStartAsTheInputsAreEmptied)
{
    TfmKart &k = open();
    clickField(0);
    const auto startNew = [&](CardPanel panel) {
        showPage(panel);
        Click(Button(k, panel, "Neu"));
    };
    startNew(CardPanel::KNmin);
    EXPECT_EQ(k.rgKNminBer->itemIndex(), 1);
    Click(k.bbtnKNminBreak);
    startNew(CardPanel::KBunt);
    EXPECT_EQ(k.cbKBuntTypP->currentIndex(), -1);
    EXPECT_EQ(k.rgKBuntStand->itemIndex(), -1);
    Click(k.bbtnKBuntBreak);
    startNew(CardPanel::KBer);
    EXPECT_EQ(k.cbKBerArt->currentIndex(), -1);
    Click(k.bbtnKBerBreak);
    startNew(CardPanel::KAum);
    EXPECT_EQ(k.cbKAumVerf->currentIndex(), -1);
    Click(k.bbtnKAumBreak);
    startNew(CardPanel::KPsm);
    EXPECT_EQ(k.fseKPsmFl->text(), S("4,0000"));
    Click(k.bbtnKPsmBreak);
    startNew(CardPanel::KErn);
    EXPECT_EQ(k.cbKErnFrucht->text(), S("115 Winterweichweizen"));
    EXPECT_EQ(k.fseKErnFl->text(), S("4,0000"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CardTest, TypingRulesSumTheNminLayersAndEnableTheMeasureInputs)
{
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KNmin);
    Click(k.bbtnKNminNeu);
    TypeInto(k.fseKNminN0, S("20"));
    TypeInto(k.fseKNminN30, S("15,5"));
    TypeInto(k.fseKNminN60, S("10"));
    EXPECT_EQ(k.fseKNminNGes->text(), S("45,50"));
    messages.answers = {MessageAnswer::No};
    Click(k.bbtnKNminBreak);

    // A measure loaded from the list shows its dates.
    showPage(CardPanel::KAum);
    EXPECT_EQ(k.deKAumDatVon->text(), S("01.03.2026"));
    EXPECT_EQ(k.deKAumDatBis->text(), S("30.09.2026"));
    EXPECT_TRUE(k.deKAumDatVon->isEnabled());
    EXPECT_FALSE(k.rgKAumMahd->isEnabled());

    // Choosing a measure empties the dates; only "030" asks about mowing.
    const struct {
        const char *measure;
        bool mowing;
    } measures[] = {{"030 Mahd, Mulch-, Reinigungsschnitt", true}, {"010 Beweidung", false}};
    for (const auto &m : measures) {
        Pick(k.cbKAumVerf, S(m.measure));
        EXPECT_EQ(k.deKAumDatVon->text(), QString()) << m.measure;
        EXPECT_EQ(k.meKAumZusAng->text(), QString()) << m.measure;
        EXPECT_FALSE(k.chbKAumNdurch->isChecked());
        EXPECT_EQ(k.rgKAumMahd->isEnabled(), m.mowing) << m.measure;
    }
    // Not carried out: no dates.
    ClickMark(k.chbKAumNdurch);
    EXPECT_TRUE(k.chbKAumNdurch->isChecked());
    EXPECT_FALSE(k.deKAumDatVon->isEnabled());
    EXPECT_FALSE(k.meKAumZusAng->isEnabled());
    EXPECT_TRUE(k.Panel(CardPanel::KAum)->isModified());
}
