// The record card as a farmer uses it when something goes wrong: input typed
// for one field and a click on another, the bar's Save on a page with several
// fields selected, saves into several fields that another program, a trigger
// or a reader stops part-way, a page left with unsaved input and a new entry
// whose questions were never answered. What the user is told, what the list
// and the inputs show and what lands in the database are checked.

#include "card_fixture.h"
#include "other_program.h"

#include "core/data/Database.h"
#include "core/widgets/InputControl.h"
#include "core/services/Utf8.h"

#include <QCoreApplication>
#include <QTabBar>

using namespace cardtest;

namespace {

class CardFaultTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // Another program's lock is given up on at once, not after the usual wait.
        dmDidud->ucFeldra->setBusyTimeout(20);
    }

    void clickTab(QWidget *page)
    {
        QTabBar *bar = card->pcKart->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(card->pcKart->indexOf(page)).center());
    }
    // New on the fertilising page and a fertilising typed.
    void typeFertilising(TfmKart &k)
    {
        Click(k.bbtnKDgNeu);
        TypeInto(k.deKDgDat, S("02.04.2026"));
        Pick(k.cbKDgDuenger, S("12 Kalkammonsalpeter"));
        TypeInto(k.fseKDgMenge, S("2"));
    }
};

TEST_F(CardFaultTest, UnsavedHeadInputGoesIntoTheFieldItWasTypedForWhenAnotherIsAddedToTheSelection)
{
    TfmKart &k = open();
    clickField(0);
    const QString field12 = dump(S("SELECT * FROM schlag WHERE idSchlag = 12"));
    TypeInto(k.meKAGemeinde, S("Kiel"));
    TypeInto(k.meKABeize, S("Neu"));
    messages.answers = {MessageAnswer::Yes};
    clickField(1, Qt::ControlModifier);

    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(value(S("SELECT Gemeinde || '/' || Beize FROM schlag WHERE idSchlag = 11")), QVariant(S("Kiel/Neu")));
    EXPECT_EQ(dump(S("SELECT * FROM schlag WHERE idSchlag = 12")), field12);
    EXPECT_EQ(k.CurrentFieldKey(), k.FieldKey());
    EXPECT_EQ(k.meKAGemeinde->text(), S("Kiel"));
}

TEST_F(CardFaultTest, TheBarsSaveOnAnotherPageWritesNoHeadIntoTheSelectedFields)
{
    TfmKart &k = open();
    const QString fields = dump(S("SELECT * FROM schlag ORDER BY idSchlag"));
    selectRows({0, 2});
    ASSERT_TRUE(sowingLabelsBlue());
    showPage(CardPanel::KDg);
    // Off the head page no save into several fields is pending: no blue.
    EXPECT_FALSE(sowingLabelsBlue());
    selectRows({0, 1});
    ASSERT_EQ(k.FieldGrid()->SelectedRowCount(), 2);
    Click(k.bbtnKSave);
    EXPECT_EQ(dump(S("SELECT * FROM schlag ORDER BY idSchlag")), fields);
    EXPECT_EQ(messages.errors(), QString());
    k.pcKart->setCurrentWidget(k.tsKartA);
    EXPECT_TRUE(sowingLabelsBlue());
}

TEST_F(CardFaultTest, ASowingSaveStoppedAtOneFieldNamesItKeepsTheRestSelectedAndCompletesThemOnce)
{
    testdb::exec(box.databaseFile(), S("CREATE TRIGGER refuse BEFORE UPDATE ON schlag WHEN OLD.idSchlag = 12 "
                                       "BEGIN SELECT RAISE(ABORT, 'Schlag 12 gesperrt'); END;"));
    TfmKart &k = open();
    selectRows({0, 1, 2});
    TypeInto(k.meKABeize, S("Vereint"));
    Click(k.bbtnKSave);

    const QString error = lastError();
    EXPECT_TRUE(error.contains(S("2 Heide"))) << error.toStdString();
    EXPECT_FALSE(error.contains(S("nichts gespeichert"))) << error.toStdString();
    EXPECT_EQ(value(S("SELECT Beize FROM schlag WHERE idSchlag = 11")), QVariant(S("Vereint")));
    EXPECT_EQ(value(S("SELECT Beize FROM schlag WHERE idSchlag = 13")), QVariant());
    EXPECT_EQ(selectedFields(), (QList<qint64>{12, 13}));
    EXPECT_EQ(k.CurrentFieldKey(), k.FieldKey());
    EXPECT_TRUE(sowingLabelsBlue());

    testdb::exec(box.databaseFile(), S("DROP TRIGGER refuse"));
    messages.clear();
    Click(k.bbtnKSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(dump(S("SELECT Beize FROM schlag WHERE idSchlag IN (11, 12, 13) ORDER BY idSchlag")),
              S("Vereint|Vereint|Vereint|"));
    EXPECT_EQ(selectedFields(), QList<qint64>{13});
    EXPECT_FALSE(sowingLabelsBlue());
    EXPECT_EQ(k.CurrentFieldKey(), k.FieldKey());
}

// A page's entry for several fields that another program stops, before the
// first field or in the middle: never lost, never stored twice.
// Return on a message box closes it at the key's press; the release reaches
// the field list clicked last. Neither on the field list nor on a page's list
// does that release count as a move: the lock's message comes once, and the
// input stays for a Save once the lock is gone.
TEST_F(CardFaultTest, TheReleaseOfTheKeyThatClosedAMessageIsNoMoveInTheLists)
{
    for (const bool pageList : {false, true}) {
        SCOPED_TRACE(pageList ? "the list of a page" : "the field list");
        TfmKart &k = open();
        clickField(0);
        QTableView *grid = k.FieldGrid()->dbgGrid;
        QWidget *input = k.meKABeize;
        if (pageList) {
            showPage(CardPanel::KBoB);
            grid = k.PanelGrid(CardPanel::KBoB)->dbgGrid;
            input = k.findChild<QWidget *>(S("meKBoBBemerk"));
        }
        TypeInto(input, S("Getippt"));
        messages.clear();
        int released = 0;
        messages.afterEach = [&](const MessageRequest &) {
            if (++released <= 6)
                ReleaseAfterBox(grid);
        };
        OtherProgram other(box.databaseFile());
        other.lock("BEGIN IMMEDIATE");
        if (pageList)
            QTest::keyClick(grid, Qt::Key_End);
        else
            clickField(1);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        other.release();
        messages.afterEach = nullptr;

        EXPECT_EQ(messages.numbers(), (QList<int>{7, 0}));
        EXPECT_EQ(AsInputControl(input)->inputText(), S("Getippt"));
        closeAndFree();
    }
}

TEST_F(CardFaultTest, AnEntryForSeveralFieldsThatIsStoppedStaysToBeCompletedOnceBySave)
{
    const struct {
        const char *name;
        const char *lock;    // another program's, while the first Save runs
        bool refuseSecond;   // a trigger refuses the second field
        qsizetype stored;    // copies the first Save stores
    } cases[] = {
        {"reader: the commit fails", "BEGIN; SELECT COUNT(*) FROM schlag", false, 0},
        {"write lock", "BEGIN IMMEDIATE", false, 0},
        {"exclusive lock", "BEGIN EXCLUSIVE", false, 0},
        {"second field refused", nullptr, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testdb::exec(box.databaseFile(), S("DELETE FROM duengung WHERE idDuengung > 2"));
        if (c.refuseSecond)
            testdb::exec(box.databaseFile(), S("CREATE TRIGGER refuse BEFORE INSERT ON duengung WHEN NEW.idSchlag = 12 "
                                               "BEGIN SELECT RAISE(ABORT, 'Schlag 12 gesperrt'); END;"));
        open();
        TfmKart &k = *card;
        showPage(CardPanel::KDg);
        selectRows({0, 1, 2});
        typeFertilising(k);
        OtherProgram other(box.databaseFile());
        if (c.lock)
            other.lock(c.lock);
        messages.clear();
        Click(k.bbtnKDgSave);

        EXPECT_FALSE(lastError().isEmpty());
        EXPECT_TRUE(k.Panel(CardPanel::KDg)->isNew());
        EXPECT_EQ(selectedFields(), (QList<qint64>{11, 12, 13}).mid(c.stored));
        EXPECT_EQ(k.CurrentFieldKey(), k.FieldKey());
        other.release();
        testdb::exec(box.databaseFile(), S("DROP TRIGGER IF EXISTS refuse"));
        EXPECT_EQ(value(S("SELECT COUNT(*) FROM duengung WHERE idDuengung > 2")).toLongLong(), c.stored);

        messages.clear();
        Click(k.bbtnKDgSave);
        EXPECT_EQ(messages.errors(), QString());
        EXPECT_FALSE(k.Panel(CardPanel::KDg)->isNew());
        EXPECT_EQ(dump(S("SELECT idSchlag, COUNT(*) FROM duengung WHERE idDuengung > 2 GROUP BY idSchlag")),
                  S("11|1|12|1|13|1|"));
        // The totals count the copy once: 81 + 54 kg N on field 11.
        EXPECT_EQ(value(S("SELECT NGes FROM schlag WHERE idSchlag = 11")), QVariant(135.0));
        closeAndFree();
    }
}

// A new entry is for the fields selected when New was pressed: a selection
// that vanishes meanwhile neither drops it nor sends it elsewhere.
TEST_F(CardFaultTest, ANewEntryGoesIntoTheFieldsSelectedAtNewWhateverTheSelectionBecame)
{
    TfmKart &k = open();
    showPage(CardPanel::KDg);
    clickField(0);
    typeFertilising(k);
    k.FieldGrid()->ClearSelection();
    const qint64 records = value(S("SELECT COUNT(*) FROM duengung")).toLongLong();
    Click(k.bbtnKDgSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_FALSE(k.Panel(CardPanel::KDg)->isNew());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM duengung")).toLongLong(), records + 1);
    EXPECT_EQ(value(S("SELECT idSchlag FROM duengung ORDER BY idDuengung DESC LIMIT 1")), QVariant(qint64(11)));
}

TEST_F(CardFaultTest, LeavingAPageWithUnsavedInputAsksWhileThePageIsStillShown)
{
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KBunt);
    TypeInto(k.fseKBuntPh, S("7"));
    QString pageWhenAsked;
    const ScopedMessagePresenter presenter([&](const MessageRequest &) {
        pageWhenAsked = k.pcKart->currentWidget()->objectName();
        return MessageAnswer::No;
    });
    clickTab(k.tsKartNmin);
    EXPECT_EQ(pageWhenAsked, S("tsKartBunt"));
    EXPECT_EQ(k.pcKart->currentWidget(), k.tsKartNmin);
}

// The totals are the field's, not the entry's: a new entry given up shows
// them again, also on a field that has no record of the kind yet.
TEST_F(CardFaultTest, NewThenBreakShowsTheTotalsOfTheFieldShownAgain)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET NminGes = 29, InclNmin = 29, KostPsmGes = 12.5 "
                                       "WHERE idSchlag = 13"));
    const struct {
        CardPanel panel;
        const char *newButton;
        const char *breakButton;
        const char *total;
        const char *shown;
    } cases[] = {
        {CardPanel::KDg, "bbtnKDgNeu", "bbtnKDgBreak", "meKDgInclNmin", "29,00"},
        {CardPanel::KPsm, "bbtnKPsmNeu", "bbtnKPsmBreak", "meKPsmKostGes", "12,50"},
    };
    TfmKart &k = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        showPage(c.panel);
        clickField(2);
        ASSERT_EQ(control<QLineEdit>(c.total)->text(), S(c.shown));
        Click(control<QWidget>(c.newButton));
        Click(control<QWidget>(c.breakButton));
        EXPECT_EQ(control<QLineEdit>(c.total)->text(), S(c.shown));
    }
    EXPECT_EQ(k.CurrentFieldKey(), 13);
}

TEST_F(CardFaultTest, LeavingTheSowingPageWithUnsavedInputAsksAsEveryPageDoes)
{
    TfmKart &k = open();
    clickField(0);
    TypeInto(k.meKABeize, S("Getippt"));
    messages.answers = {MessageAnswer::Yes};
    clickTab(k.tsKartDg);
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(k.pcKart->currentWidget(), k.tsKartDg);
    EXPECT_EQ(value(S("SELECT Beize FROM schlag WHERE idSchlag = 11")), QVariant(S("Getippt")));
}

// What the record or field a save is meant for is gone (another program
// deleted it), the save and the Yes to message 7 both say so; nothing is
// stored anywhere else.
TEST_F(CardFaultTest, ASaveWhoseRecordOrFieldIsGoneSaysSo)
{
    enum class Way { SaveButton, YesOnAnotherField };
    const struct {
        const char *name;
        const char *deletion;
        bool newTillage;    // New on the tillage page instead of the record shown
        Way way;
        const char *said;   // part of the error
        const char *stored; // what the tillage table holds afterwards
    } cases[] = {
        {"head of a deleted field", "DELETE FROM schlag WHERE idSchlag = 11", false, Way::YesOnAnotherField,
         "schlag", "1|11|flach|"},
        {"deleted tillage record", "DELETE FROM bodenbea WHERE idBodenbea = 1", false, Way::YesOnAnotherField,
         "Tabelle bodenbea nicht gefunden", ""},
        {"new tillage of a deleted field", "DELETE FROM schlag WHERE idSchlag = 11", true, Way::SaveButton,
         "1 Koppel ist nicht mehr vorhanden", "1|11|flach|"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testdb::exec(box.databaseFile(), S("DELETE FROM bodenbea; DELETE FROM schlag WHERE idSchlag = 11"));
        testdb::exec(box.databaseFile(), QString::fromUtf8(kCardSql).section(S("INSERT INTO bodenunt"), 0, 0)
                                             .replace(S("INSERT INTO schlag"), S("INSERT OR IGNORE INTO schlag")));
        testdb::exec(box.databaseFile(), S("INSERT INTO bodenbea (idBodenbea, idSchlag, BeaTechnik, BeaDatum, "
                                           "BeaTiefe, BeaBemerk) VALUES (1, 11, '2 Grubber 4 m', '2025-08-20', 12, "
                                           "'flach')"));
        TfmKart &k = open();
        const bool headInput = QString::fromUtf8(c.name).startsWith(S("head"));
        if (!headInput)
            showPage(CardPanel::KBoB);
        clickField(0);
        if (c.newTillage) {
            Click(k.bbtnKBoBNeu);
            TypeInto(k.deKBoBDatum, S("03.09.2025"));
        }
        if (headInput)
            TypeInto(k.meKAGemeinde, S("Kiel"));
        else
            TypeInto(k.meKBoBBemerk, S("tief"));
        testdb::exec(box.databaseFile(), S(c.deletion));
        messages.clear();
        if (c.way == Way::SaveButton) {
            Click(k.bbtnKBoBSave);
        } else {
            messages.answers = {MessageAnswer::Yes};
            clickField(1);
            EXPECT_EQ(messages.numbers().value(0), 7);
        }
        EXPECT_TRUE(lastError().contains(S(c.said))) << lastError().toStdString();
        EXPECT_EQ(dump(S("SELECT idBodenbea, idSchlag, BeaBemerk FROM bodenbea ORDER BY 1")),
                  c.newTillage || headInput ? S(c.stored) : S(""));
        closeAndFree();
    }
}

// A question of a new entry that the user never answered is stored as
// unanswered ("-1"), as the measures entered before were.
TEST_F(CardFaultTest, UnansweredQuestionsOfANewEntryAreStoredUnanswered)
{
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KAum);
    Click(k.bbtnKAumNeu);
    Pick(k.cbKAumVerf, S("030 Mahd, Mulch-, Reinigungsschnitt"));
    Click(k.bbtnKAumSave);
    showPage(CardPanel::KBunt);
    clickField(0);
    Click(k.bbtnKBuntNeu);
    TypeInto(k.deKBuntDatum, S("01.09.2025"));
    Click(k.bbtnKBuntSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT AumMahd FROM aum WHERE idAum > 1")), QVariant(S("-1")));
    EXPECT_EQ(value(S("SELECT StandNeu || '/' || Risk FROM bodenunt WHERE idBodenunt > 1")), QVariant(S("-1/-1")));
}

} // namespace
