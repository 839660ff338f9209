// The record card when records or fields go away under it, tried the ways a
// user on a bad day and a second program on the same database would: the
// list's "–" while a new entry is typed, a new entry for several fields one
// of which another program deleted, and the figures of a stored record
// against the master data.

#include "card_fixture.h"
#include "other_program.h"

#include "core/services/Utf8.h"
#include "core/widgets/DbNavigator.h"
#include "records/anbzf.h"
#include "records/erntekart.h"

#include <QPointer>

using namespace cardtest;

namespace {

class CardGoneMoreTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        dmDidud->ucFeldra->setBusyTimeout(20);
    }
    OtherProgram other() const { return OtherProgram(box.databaseFile()); }
};

// A new entry for three fields, the middle one deleted by another program
// before Save: the user hears which field is gone, and each field still
// there ends with the record exactly once, in that same Save.
TEST_F(CardGoneMoreTest, ANewEntryForSeveralFieldsReachesEachFieldStillThereOnce)
{
    TfmKart &k = open();
    showPage(CardPanel::KBoB);
    selectRows({0, 1, 2});
    Click(k.bbtnKBoBNeu);
    TypeInto(k.deKBoBDatum, S("03.09.2025"));
    TypeInto(k.meKBoBBemerk, S("dreifach"));
    other().lock("DELETE FROM schlag WHERE idSchlag = 12");
    messages.clear();
    Click(k.bbtnKBoBSave);
    // The gone field is named; the fields still there get the entry in the
    // same save, each once, and the field shown stays selected.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.at(0).text.contains(S("Heide"))) << messages.at(0).text.toStdString();
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(dump(S("SELECT idSchlag FROM bodenbea WHERE BeaBemerk = 'dreifach' ORDER BY 1")), S("11|13|"));
    EXPECT_EQ(selectedFields(), QList<qint64>{k.FieldKey()});
    // A second Save writes nothing more anywhere.
    messages.clear();
    Click(k.bbtnKBoBSave);
    EXPECT_EQ(dump(S("SELECT idSchlag FROM bodenbea WHERE BeaBemerk = 'dreifach' ORDER BY 1")), S("11|13|"));
}

// Input typed into the record shown, then a click on another field and Yes
// while another program holds the database exclusively: the save could not
// happen, but the record is not gone. What was typed stays, on the field it
// was typed for, and a Save once the lock is gone stores it there.
TEST_F(CardGoneMoreTest, ALockOnTheWayToAnotherFieldKeepsTheInputForItsRecord)
{
    for (const char *how : {"BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"}) {
        SCOPED_TRACE(how);
        TfmKart &k = open();
        showPage(CardPanel::KBoB);
        clickField(0);
        ASSERT_EQ(k.meKBoBBemerk->text(), S("flach"));
        TypeInto(k.meKBoBBemerk, S("tief"));
        OtherProgram locker = other();
        locker.lock(how);
        messages.clear();
        messages.answers = {MessageAnswer::Yes};
        clickField(1);
        // Refused before the question (nothing can be read) or on the save.
        EXPECT_NE(messages.errors(), QString());
        locker.release();
        EXPECT_EQ(k.FieldKey(), 11);
        EXPECT_EQ(k.meKBoBBemerk->text(), S("tief"));
        messages.clear();
        Click(k.bbtnKBoBSave);
        EXPECT_EQ(messages.errors(), QString());
        EXPECT_EQ(value(S("SELECT BeaBemerk FROM bodenbea WHERE idBodenbea = 1")), QVariant(S("tief")));
        testdb::exec(box.databaseFile(), S("UPDATE bodenbea SET BeaBemerk = 'flach' WHERE idBodenbea = 1"));
        messages.answers = {MessageAnswer::No};
        closeAndFree();
    }
}

// After a delete with the list's "–", after Abbrechen of a new entry and
// after a save that found its record gone, the field shown is still the one
// selected: every page's Neu and the list under it stay usable.
TEST_F(CardGoneMoreTest, AfterADeleteABreakOrAGoneRecordTheNextEntryCanStart)
{
    enum class Way { NavigatorDelete, Break, SaveOfAGoneRecord };
    for (const Way way : {Way::NavigatorDelete, Way::Break, Way::SaveOfAGoneRecord}) {
        SCOPED_TRACE(int(way));
        testdb::exec(box.databaseFile(), S("CREATE TABLE keep AS SELECT * FROM bodenbea"));
        TfmKart &k = open();
        showPage(CardPanel::KBoB);
        clickField(0);
        messages.answers = {MessageAnswer::Yes};
        switch (way) {
        case Way::NavigatorDelete:
            Click(k.PanelGrid(CardPanel::KBoB)->dbnGrid->button(DbNavigator::Delete));
            break;
        case Way::Break:
            Click(k.bbtnKBoBNeu);
            TypeInto(k.deKBoBDatum, S("03.09.2025"));
            messages.answers = {MessageAnswer::No};
            Click(k.bbtnKBoBBreak);
            break;
        case Way::SaveOfAGoneRecord:
            TypeInto(k.meKBoBBemerk, S("tief"));
            other().lock("DELETE FROM bodenbea WHERE idBodenbea = 1");
            Click(k.bbtnKBoBSave);
            break;
        }
        EXPECT_EQ(k.FieldKey(), 11);
        EXPECT_EQ(selectedFields(), QList<qint64>{11});
        for (const CardPanelKind &kind : CardPanelKinds())
            EXPECT_TRUE(RequireNamed(card.get(), S("bbtn") + QLatin1String(kind.record().key) + S("Neu"))->isEnabled())
                << kind.page;
        messages.clear();
        // What was typed for the gone record is given up.
        messages.answers = {MessageAnswer::No};
        Click(k.bbtnKBoBNeu);
        TypeInto(k.deKBoBDatum, S("04.09.2025"));
        Click(k.bbtnKBoBSave);
        EXPECT_EQ(messages.errors(), QString())
            << messages.errors().toStdString();
        EXPECT_EQ(value(S("SELECT COUNT(*) FROM bodenbea WHERE idSchlag = 11 AND BeaDatum = '2025-09-04'")),
                  QVariant(qint64(1)));
        messages.answers = {MessageAnswer::No};
        closeAndFree();
        testdb::exec(box.databaseFile(), S("DELETE FROM bodenbea; INSERT INTO bodenbea SELECT * FROM keep; DROP TABLE keep"));
    }
}

// A spraying stored at 19,80 €/ha as a fungicide, whose product now costs
// 25,00 and is listed as a herbicide: typed back to its stored amount, the
// record keeps its stored cost and type, and so do the field's totals;
// another amount is priced and counted as the master data hold it.
TEST_F(CardGoneMoreTest, AStoredSprayingTypedBackToItsAmountKeepsItsFiguresAndTotals)
{
    testdb::exec(box.databaseFile(),
                 S("UPDATE psm SET EinkPreis = 25, Typ = 'H' WHERE idPsm = 5;"
                   "UPDATE schlag SET FungGes = 19.8, KostPsmGes = 19.8 WHERE idSchlag = 11"));
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KPsm);
    ASSERT_EQ(k.meKPsmKost->text(), S("19,80"));
    const struct {
        const char *amount;
        const char *cost;
        const char *stored; // PsmKostHa, Typ, HerbGes, FungGes
    } steps[] = {
        {"2", "50,00", nullptr},
        {"1", "19,80", "19.8|F|0|19.8"},
        {"1,0000", "19,80", "19.8|F|0|19.8"},
        {"2", "50,00", "50|H|50|0"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.amount);
        TypeInto(k.fseKPsmMenge, S(step.amount));
        EXPECT_EQ(k.meKPsmKost->text(), S(step.cost));
        if (!step.stored)
            continue;
        Click(k.bbtnKPsmSave);
        EXPECT_EQ(messages.errors(), QString());
        EXPECT_EQ(dump(S("SELECT PsmKostHa, Typ, HerbGes, FungGes FROM psmanw JOIN schlag USING (idSchlag) "
                         "WHERE idPsmAnw = 1")),
                  S(step.stored) + S("|"));
        EXPECT_EQ(k.meKPsmKost->text(), S(step.cost));
    }
}

// The two dialogs of the card saved while what they show is gone: the
// certification details of a harvest another program deleted (its field
// stays), and the catch crop of a field another program deleted. Neither a
// change nor a save of the values as shown stores anything or reports a
// success.
TEST_F(CardGoneMoreTest, NoDialogSavesARecordThatIsGoneAlsoWhenNothingWasTyped)
{
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KErn);
    const struct {
        const char *name;
        const char *table;
        const char *goneKey;
    } cases[] = {{"certification details", "ernte", "idErnte = 1"},
                 {"catch crop", "schlag", "idSchlag = 11"}};
    for (const auto &c : cases) {
        for (const bool change : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (change ? ", changed" : ", as shown"));
            const QString table = QLatin1String(c.table);
            testdb::exec(box.databaseFile(), S("CREATE TABLE keep AS SELECT * FROM %1").arg(table));
            QPointer<QDialog> dialog;
            QWidget *input = nullptr;
            QAbstractButton *save = nullptr;
            if (table == QLatin1String("ernte")) {
                TfmEKVX *details = TfmEKVX::CreateFor(nullptr, k.Model(), 1, 11, 1);
                dialog = details;
                input = details->meEKParz;
                save = details->bbtnEKartSave;
            } else {
                TfmAZF *catchCrop = TfmAZF::CreateFor(nullptr, k.Fields(), 1, 11, true);
                dialog = catchCrop;
                input = catchCrop->fseAZFErtr;
                save = catchCrop->bbtnAZFSave;
            }
            dialog->show();
            if (change)
                TypeInto(input, S("7"));
            OtherProgram(box.databaseFile()).lock(
                QString(S("DELETE FROM %1 WHERE %2").arg(table, QLatin1String(c.goneKey))).toUtf8().constData());
            messages.clear();
            Click(save);
            EXPECT_TRUE(lastError().contains(S("Tabelle %1 nicht gefunden").arg(table)))
                << messages.errors().toStdString();
            EXPECT_EQ(value(S("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, QLatin1String(c.goneKey))),
                      QVariant(qint64(0)));
            EXPECT_FALSE(k.Detail(CardPanel::KErn)->updatesPending());
            EXPECT_FALSE(k.Fields()->updatesPending());
            dialog->hide();
            delete dialog.data();
            testdb::exec(box.databaseFile(), S("INSERT INTO %1 SELECT * FROM keep WHERE %2; DROP TABLE keep")
                                                 .arg(table, QLatin1String(c.goneKey)));
        }
    }
}

// The record shown on a page deleted by another program (its field stays):
// a Save, also one that changes nothing, says it is gone and stores nothing.
TEST_F(CardGoneMoreTest, AnUnchangedSaveOfARecordAnotherProgramDeletedSaysItIsGone)
{
    for (const CardPanelKind &kind : CardPanelKinds()) {
        SCOPED_TRACE(kind.page);
        const QString table = QLatin1String(kind.record().table);
        const QString key = QLatin1String(kind.record().keyField);
        testdb::exec(box.databaseFile(), S("CREATE TABLE keep AS SELECT * FROM %1").arg(table));
        TfmKart &k = open();
        clickField(0);
        showPage(kind.panel);
        const qint64 shown = k.Panel(kind.panel)->shownKey();
        ASSERT_NE(shown, 0);
        testdb::exec(box.databaseFile(), S("DELETE FROM %1 WHERE %2 = %3").arg(table, key).arg(shown));
        messages.clear();
        Click(RequireNamed(card.get(), S("bbtn") + QLatin1String(kind.record().key) + S("Save")));
        EXPECT_TRUE(lastError().contains(S("Tabelle %1 nicht gefunden").arg(table))) << messages.errors().toStdString();
        EXPECT_EQ(value(S("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(table, key).arg(shown)), QVariant(qint64(0)));
        messages.answers = {MessageAnswer::No};
        closeAndFree();
        testdb::exec(box.databaseFile(),
                     S("DELETE FROM %1; INSERT INTO %1 SELECT * FROM keep; DROP TABLE keep").arg(table));
    }
}

} // namespace
