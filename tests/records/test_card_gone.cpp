// The record card when a record or a field is gone, and what it shows after a
// save or a delete: the inputs and the list's highlight name one record after
// any failure, and a delete takes that one; no save stores a record for a
// field another program deleted; the totals shown are those stored; another
// amount is priced with the fertiliser's or product's figures of today; and
// the field shown stays selected, so the next entry can be started at once.

#include "card_fixture.h"
#include "other_program.h"

#include "core/data/Database.h"
#include "core/services/Utf8.h"
#include "core/widgets/DbNavigator.h"
#include "core/widgets/InputControl.h"
#include "records/anbzf.h"
#include "records/erntekart.h"

using namespace cardtest;

namespace {

const QColor kReadOnlyColour(166, 202, 240);

class CardGoneTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        dmDidud->ucFeldra->setBusyTimeout(20);
    }

    QAbstractButton *button(const CardPanelKind &kind, const char *what) const
    {
        return qobject_cast<QAbstractButton *>(
            RequireNamed(card.get(), S("bbtn") + QLatin1String(kind.record().key) + QLatin1String(what)));
    }
    // The first date of the page's inputs that takes typing.
    DateEdit *firstDate(const CardPanelKind &kind) const
    {
        for (DateEdit *date :
             RequireNamed(card.get(), QLatin1String(kind.inputPanel))->findChildren<DateEdit *>())
            if (date->isEnabled() && !date->isReadOnly())
                return date;
        ADD_FAILURE() << "no date on " << kind.page;
        return nullptr;
    }
    // The key of the record the page's list highlights (0: none).
    qint64 highlightedRecord(CardPanel panel) const
    {
        const Dataset &records = *card->Detail(panel);
        const QList<Bookmark> marks = card->PanelGrid(panel)->SelectedBookmarks();
        if (marks.size() != 1)
            return 0;
        return records
            .valueAt(records.rowOf(marks.first()), records.fieldIndex(S(KindOf(panel).record().keyField)))
            .toLongLong();
    }
    // A stored figure as the card shows it.
    QString storedText(const QString &sql) const
    {
        return QString::number(value(sql).toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    OtherProgram other() const { return OtherProgram(box.databaseFile()); }
};

// Input typed for the tillage "Grubber", then the record deleted with the
// list's "–": Yes to message 7 finds it gone. The inputs then show the record
// the highlight stands on ("Pflug"), and the next "–" deletes that one and
// nothing else.
TEST_F(CardGoneTest, AfterASaveFoundItsRecordGoneTheInputsShowTheHighlightedRecordAndADeleteTakesIt)
{
    testdb::exec(box.databaseFile(),
                 S("UPDATE bodenbea SET BeaBemerk = 'Grubber' WHERE idBodenbea = 1;"
                   "INSERT INTO bodenbea (idBodenbea, idSchlag, BeaTechnik, BeaDatum, BeaTiefe, "
                   "BeaBemerk) VALUES (2, 11, '2 Grubber 4 m', '2025-09-10', 25, 'Pflug'),"
                   " (3, 11, '2 Grubber 4 m', '2025-09-20', 5, 'Egge')"));
    TfmKart &k = open();
    showPage(CardPanel::KBoB);
    clickField(0);
    ASSERT_EQ(k.meKBoBBemerk->text(), S("Grubber"));
    TypeInto(k.meKBoBBemerk, S("tief"));
    DbNavigator *navigator = k.PanelGrid(CardPanel::KBoB)->dbnGrid;
    messages.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    Click(navigator->button(DbNavigator::Delete));
    ASSERT_EQ(messages.numbers(), (QList<int>{6, 7, 0}));
    EXPECT_TRUE(lastError().contains(S("Tabelle bodenbea nicht gefunden"))) << lastError().toStdString();

    const qint64 shown = k.Panel(CardPanel::KBoB)->shownKey();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(highlightedRecord(CardPanel::KBoB), shown);
    EXPECT_EQ(k.meKBoBBemerk->text(), S("Pflug"));
    EXPECT_EQ(dump(S("SELECT BeaBemerk FROM bodenbea ORDER BY idBodenbea")), S("Pflug|Egge|"));

    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    Click(navigator->button(DbNavigator::Delete));
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(dump(S("SELECT BeaBemerk FROM bodenbea ORDER BY idBodenbea")), S("Egge|"));
    EXPECT_EQ(highlightedRecord(CardPanel::KBoB), k.Panel(CardPanel::KBoB)->shownKey());
    EXPECT_EQ(k.meKBoBBemerk->text(), S("Egge"));
}

// The same when the save was a Yes to message 7 on the way to another field:
// the card stays on the field the input was typed for, that field is the one
// selected (a new entry goes there), and the page's inputs show the record
// its list highlights.
TEST_F(CardGoneTest, AfterAYesOnTheWayToAnotherFieldFailedTheFieldShownIsTheOneSelected)
{
    TfmKart &k = open();
    showPage(CardPanel::KBoB);
    clickField(0);
    TypeInto(k.meKBoBBemerk, S("tief"));
    other().lock("DELETE FROM bodenbea WHERE idBodenbea = 1");
    messages.answers = {MessageAnswer::Yes};
    clickField(1);
    ASSERT_EQ(messages.numbers().value(0), 7);
    EXPECT_TRUE(lastError().contains(S("Tabelle bodenbea nicht gefunden"))) << lastError().toStdString();
    EXPECT_EQ(k.FieldKey(), 11);
    EXPECT_EQ(selectedFields(), QList<qint64>{11});
    EXPECT_EQ(highlightedRecord(CardPanel::KBoB), k.Panel(CardPanel::KBoB)->shownKey());

    messages.clear();
    Click(k.bbtnKBoBNeu);
    TypeInto(k.deKBoBDatum, S("03.09.2025"));
    Click(k.bbtnKBoBSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT group_concat(idSchlag) FROM bodenbea")), QVariant(S("11")));
}

// Another program deleted field 1 (its records stay behind): neither the
// record shown (changed or not) nor a new entry is stored on any page; the
// user hears that the field is gone.
TEST_F(CardGoneTest, NoPageStoresARecordForAFieldAnotherProgramDeleted)
{
    enum class Entry { Changed, Unchanged, New };
    testdb::exec(box.databaseFile(), S("CREATE TABLE kept AS SELECT * FROM schlag WHERE idSchlag = 11"));
    for (const CardPanelKind &kind : CardPanelKinds()) {
        for (const Entry entry : {Entry::Changed, Entry::Unchanged, Entry::New}) {
            SCOPED_TRACE(std::string(kind.page) + " " + std::to_string(int(entry)));
            const QString table = QLatin1String(kind.record().table);
            const QString before = dump(S("SELECT * FROM %1 ORDER BY 1").arg(table));
            open();
            showPage(kind.panel);
            clickField(0);
            if (entry == Entry::New)
                Click(button(kind, "Neu"));
            if (entry != Entry::Unchanged) {
                DateEdit *date = firstDate(kind);
                ASSERT_TRUE(date);
                TypeInto(date, S("05.09.2025"));
            }
            other().lock("DELETE FROM schlag WHERE idSchlag = 11");
            messages.clear();
            Click(button(kind, "Save"));
            EXPECT_TRUE(lastError().contains(S("schlag"))) << lastError().toStdString();
            EXPECT_EQ(dump(S("SELECT * FROM %1 ORDER BY 1").arg(table)), before);
            messages.answers = {MessageAnswer::No};
            closeAndFree();
            testdb::exec(box.databaseFile(), S("INSERT INTO schlag SELECT * FROM kept"));
        }
    }
}

// Nor do the dialogs: the certification details of a harvest and the catch
// crop of a field another program deleted are not stored.
TEST_F(CardGoneTest, NoDialogStoresForAFieldAnotherProgramDeleted)
{
    TfmKart &k = open();
    clickField(0);
    const QString before =
        dump(S("SELECT * FROM ernte")) + dump(S("SELECT * FROM schlag WHERE idSchlag <> 11"));
    const QPointer<TfmEKVX> details = TfmEKVX::CreateFor(nullptr, k.Model(), 1, 11, 1);
    const QPointer<TfmAZF> catchCrop = TfmAZF::CreateFor(nullptr, k.Fields(), 1, 11, true);
    const struct {
        QDialog *dialog;
        QWidget *input;
        QAbstractButton *save;
    } dialogs[] = {{details, details->meEKParz, details->bbtnEKartSave},
                   {catchCrop, catchCrop->fseAZFErtr, catchCrop->bbtnAZFSave}};
    other().lock("DELETE FROM schlag WHERE idSchlag = 11");
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.dialog->objectName().toStdString());
        d.dialog->show();
        TypeInto(d.input, S("7"));
        messages.clear();
        Click(d.save);
        EXPECT_TRUE(lastError().contains(S("schlag"))) << lastError().toStdString();
        d.dialog->hide();
    }
    EXPECT_EQ(dump(S("SELECT * FROM ernte")) + dump(S("SELECT * FROM schlag WHERE idSchlag <> 11")), before);
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")), QVariant(qint64(0)));
    EXPECT_FALSE(k.Detail(CardPanel::KErn)->updatesPending());
    EXPECT_FALSE(k.Fields()->updatesPending());
    delete details.data();
    delete catchCrop.data();
}

// Each totals input shows what the field record holds after a delete from a
// page's list or a save, also on the pages not in view.
TEST_F(CardGoneTest, AfterEverySaveAndDeleteTheCardShowsTheTotalsTheFieldHolds)
{
    // The stored totals of field 1 as its records give them.
    testdb::exec(box.databaseFile(),
                 S("UPDATE schlag SET NminGes = 29, NGes = 81, CaOGes = 36, KostDgGes = 119.7, "
                   "InclNmin = 110, FungGes = 19.8, KostPsmGes = 19.8, GesErtr = 80 "
                   "WHERE idSchlag = 11"));
    const struct {
        const char *name;
        CardPanel panel;
        bool save; // New, a first layer of 12, Save; else "–" on the record shown
    } cases[] = {
        {"Nmin sample deleted", CardPanel::KNmin, false}, {"fertilising deleted", CardPanel::KDg, false},
        {"spraying deleted", CardPanel::KPsm, false},     {"harvest deleted", CardPanel::KErn, false},
        {"Nmin sample saved", CardPanel::KNmin, true},
    };
    const struct {
        const char *input;
        const char *column;
    } totals[] = {{"meKDgNGes", "NGes"},         {"meKDgCaOGes", "CaOGes"},
                  {"meKDgKostGes", "KostDgGes"}, {"meKDgInclNmin", "InclNmin"},
                  {"meKPsmFungGes", "FungGes"},  {"meKPsmKostGes", "KostPsmGes"},
                  {"fseKErnGesErtr", "GesErtr"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testdb::exec(
            box.databaseFile(),
            S("CREATE TABLE keep AS SELECT * FROM %1").arg(QLatin1String(KindOf(c.panel).record().table)));
        TfmKart &k = open();
        clickField(0);
        showPage(c.panel);
        messages.clear();
        if (c.save) {
            Click(k.bbtnKNminNeu);
            TypeInto(k.deKNminDatum, S("01.03.2026"));
            TypeInto(k.fseKNminN0, S("12"));
            Click(k.bbtnKNminSave);
        } else {
            messages.answers = {MessageAnswer::Yes};
            Click(k.PanelGrid(c.panel)->dbnGrid->button(DbNavigator::Delete));
        }
        EXPECT_EQ(messages.errors(), QString());
        for (const auto &t : totals)
            EXPECT_EQ(control<QWidget>(t.input) ? AsInputControl(control<QWidget>(t.input))->inputText()
                                                : QString(),
                      storedText(S("SELECT %1 FROM schlag WHERE idSchlag = 11").arg(QLatin1String(t.column))))
                << t.input;
        closeAndFree();
        const QString table = QLatin1String(KindOf(c.panel).record().table);
        testdb::exec(box.databaseFile(),
                     S("DELETE FROM %1; INSERT INTO %1 SELECT * FROM keep; DROP TABLE keep").arg(table));
    }
}

// A spraying of 0,075 l stored at 7,13 €/ha of a product that costs
// 95,00 €/l, and a fertilising of 0,07 dt stored at 2,80 €/ha and 1,93 kg N
// of a fertiliser at 39,95 €/dt with 27,5 % N: another amount is priced with
// the master data, to the cent, and stored so with the field's totals.
TEST_F(CardGoneTest, AnotherAmountForAStoredRecordIsPricedWithTheMasterDataToTheCent)
{
    testdb::exec(
        box.databaseFile(),
        S("UPDATE psm SET EinkPreis = 95 WHERE idPsm = 5;"
          "UPDATE psmanw SET PsmMenge = 0.075, PsmKostHa = 7.13 WHERE idPsmAnw = 1;"
          "UPDATE duenger SET KostKgDt = 39.95, N = 27.5, CaO = 0 WHERE idDuenger = 12;"
          "UPDATE duengung SET DgMenge = 0.07, DgKostHa = 2.80, N = 1.93, CaO = 0 WHERE idDuengung = 1;"));
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KPsm);
    ASSERT_EQ(k.meKPsmKost->text(), S("7,13"));
    TypeInto(k.fseKPsmMenge, S("10"));
    EXPECT_EQ(k.meKPsmKost->text(), S("950,00"));
    Click(k.bbtnKPsmSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT PsmKostHa || '|' || FungGes || '|' || KostPsmGes FROM psmanw JOIN schlag "
                      "USING (idSchlag) WHERE idPsmAnw = 1")),
              QVariant(S("950.0|950.0|950.0")));

    showPage(CardPanel::KDg);
    clickField(0);
    ASSERT_EQ(k.meKDgKost->text(), S("2,80"));
    TypeInto(k.fseKDgMenge, S("10"));
    EXPECT_EQ(k.meKDgKost->text(), S("399,50"));
    EXPECT_EQ(k.meKDgN->text(), S("275,00"));
    Click(k.bbtnKDgSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(
        value(S("SELECT DgKostHa || '|' || N || '|' || KostDgGes || '|' || NGes FROM duengung JOIN schlag "
                "USING (idSchlag) WHERE idDuengung = 1")),
        QVariant(S("399.5|275.0|399.5|275.0")));
}

// After a save on any page, and after a save of the head, the field shown is
// the one selected: New of every page and the list under it are usable at
// once.
TEST_F(CardGoneTest, AfterASaveTheFieldShownStaysSelectedAndTheNextEntryCanStart)
{
    TfmKart &k = open();
    const auto expectNextEntryPossible = [&](qint64 field) {
        EXPECT_EQ(selectedFields(), QList<qint64>{field});
        EXPECT_EQ(k.FieldKey(), field);
        EXPECT_TRUE(k.FieldGrid()->dbnGrid->isEnabled());
        for (const CardPanelKind &kind : CardPanelKinds()) {
            EXPECT_TRUE(button(kind, "Neu")->isEnabled()) << kind.page;
            // A list with records can be moved through.
            if (k.Detail(kind.panel)->recordCount() > 0) {
                EXPECT_TRUE(k.PanelGrid(kind.panel)->dbnGrid->isEnabled()) << kind.page;
            }
        }
    };
    for (const CardPanelKind &kind : CardPanelKinds()) {
        SCOPED_TRACE(kind.page);
        showPage(kind.panel);
        clickField(1);
        Click(button(kind, "Neu"));
        TypeInto(firstDate(kind), S("05.09.2025"));
        Click(button(kind, "Save"));
        EXPECT_EQ(messages.errors(), QString());
        expectNextEntryPossible(12);
    }
    // The head, for one field and for two (it shows the last of them then).
    k.pcKart->setCurrentWidget(k.tsKartA);
    clickField(0);
    TypeInto(k.meKABeize, S("Eine"));
    Click(k.bbtnKSave);
    expectNextEntryPossible(11);
    selectRows({0, 2});
    TypeInto(k.meKABeize, S("Zwei"));
    Click(k.bbtnKSave);
    EXPECT_EQ(messages.errors(), QString());
    expectNextEntryPossible(13);
    EXPECT_FALSE(sowingLabelsBlue());
}

// Three fields chosen for sowing input, the second deleted meanwhile: the
// save names it and writes the others; the last one is left selected, and it
// is the one shown; the head looks as for one field, and a Save writes all of
// its values there.
TEST_F(CardGoneTest, WithOneFieldLeftSelectedAfterAGoneOneTheHeadTakesTheOneFieldLook)
{
    TfmKart &k = open();
    selectRows({0, 1, 2});
    ASSERT_EQ(k.FieldKey(), 13);
    TypeInto(k.meKABeize, S("Vereint"));
    other().lock("DELETE FROM schlag WHERE idSchlag = 12");
    messages.clear();
    Click(k.bbtnKSave);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.at(0).text.contains(S("Der Schlag 2 Heide ist nicht mehr vorhanden")))
        << messages.at(0).text.toStdString();
    ASSERT_EQ(selectedFields(), QList<qint64>{13});
    EXPECT_FALSE(sowingLabelsBlue());
    for (QWidget *input : {static_cast<QWidget *>(k.meKAGemeinde), static_cast<QWidget *>(k.seKABodenzahl)})
        EXPECT_NE(input->palette().color(QPalette::Base), kReadOnlyColour)
            << input->objectName().toStdString();
    TypeInto(k.meKAGemeinde, S("Kiel"));
    EXPECT_EQ(k.meKAGemeinde->text(), S("Kiel"));
    messages.clear();
    Click(k.bbtnKSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(dump(S("SELECT idSchlag, Beize, Gemeinde FROM schlag WHERE idSchlag IN (11, 13) ORDER BY 1")),
              S("11|Vereint|Westensee|13|Vereint|Kiel|"));
}

} // namespace
