// The fields selected in the card's list decide where a save writes: what the
// head lets the user type while several are selected, how moving through the
// list selects, and what becomes of a selection that a save could not finish.

#include "card_fixture.h"

#include "core/widgets/DbNavigator.h"
#include "core/widgets/InputControl.h"
#include "core/services/Utf8.h"

using namespace cardtest;

namespace {

const QColor kReadOnlyColour(166, 202, 240);

class CardSelectionTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        dmDidud->ucFeldra->setBusyTimeout(20);
    }
    static QString textOf(QWidget *input) { return AsInputControl(input)->inputText(); }
    static bool looksReadOnly(QWidget *input) { return input->palette().color(QPalette::Base) == kReadOnlyColour; }
};

TEST_F(CardSelectionTest, WithSeveralFieldsSelectedTheHeadTakesOnlyTheSowingValues)
{
    TfmKart &k = open();
    selectRows({0, 1});
    ASSERT_TRUE(sowingLabelsBlue());
    // The head values a save into several fields does not write.
    const QList<QWidget *> headOnly{k.meKAGemeinde, k.meKAGemarkung, k.seKABodenzahl, k.meKABodenart,
                                    k.meKANematoden};
    for (QWidget *input : headOnly) {
        SCOPED_TRACE(input->objectName().toStdString());
        const QString before = textOf(input);
        TypeInto(input, S("7"));
        EXPECT_EQ(textOf(input), before);
        EXPECT_TRUE(looksReadOnly(input));
    }
    EXPECT_FALSE(looksReadOnly(k.meKABeize));
    TypeInto(k.meKABeize, S("Neu"));
    EXPECT_EQ(k.meKABeize->text(), S("Neu"));
    Click(k.bbtnKSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(dump(S("SELECT Beize, Gemeinde FROM schlag WHERE idSchlag IN (11, 12) ORDER BY idSchlag")),
              S("Neu|Westensee|Neu|Felde|"));

    // One field chosen again: every head value takes input, in its own look.
    clickField(2);
    for (QWidget *input : headOnly)
        EXPECT_FALSE(looksReadOnly(input)) << input->objectName().toStdString();
    TypeInto(k.meKAGemeinde, S("Kiel"));
    EXPECT_EQ(k.meKAGemeinde->text(), S("Kiel"));
}

TEST_F(CardSelectionTest, MovingThroughTheListSelectsTheFieldMovedToAndANewEntryGoesThere)
{
    const struct {
        const char *name;
        int startRow;
        DbNavigator::Button button; // used when key is 0
        int key;
        qint64 field;
    } cases[] = {
        {"next", 0, DbNavigator::Next, 0, 12},   {"prior", 1, DbNavigator::Prior, 0, 11},
        {"last", 0, DbNavigator::Last, 0, 13},   {"first", 2, DbNavigator::First, 0, 11},
        {"key down", 0, DbNavigator::Next, Qt::Key_Down, 12}, {"key up", 2, DbNavigator::Next, Qt::Key_Up, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testdb::exec(box.databaseFile(), S("DELETE FROM bodenbea WHERE idBodenbea > 1"));
        TfmKart &k = open();
        showPage(CardPanel::KBoB);
        clickField(c.startRow);
        if (c.key)
            QTest::keyClick(k.FieldGrid()->dbgGrid, Qt::Key(c.key));
        else
            QTest::mouseClick(k.FieldGrid()->dbnGrid->button(c.button), Qt::LeftButton);
        EXPECT_EQ(selectedFields(), QList<qint64>{c.field});
        EXPECT_EQ(k.CurrentFieldKey(), c.field);
        EXPECT_EQ(k.FieldKey(), c.field);

        Click(k.bbtnKBoBNeu);
        TypeInto(k.deKBoBDatum, S("03.09.2025"));
        TypeInto(k.meKBoBBemerk, S("tief"));
        Click(k.bbtnKBoBSave);
        EXPECT_EQ(messages.errors(), QString());
        EXPECT_EQ(value(S("SELECT group_concat(idSchlag) FROM bodenbea WHERE idBodenbea > 1")), QVariant(c.field));
        EXPECT_EQ(k.meKBoBBemerk->text(), S("tief"));
        closeAndFree();
    }
}

// Sowing values typed for three fields, the second refused: the input is
// still missing from the second and the third. A click on another field then
// asks about it, and Yes saves it where it is missing, or says where it is
// still missing and keeps those fields selected.
TEST_F(CardSelectionTest, SowingInputStillMissingFromFieldsGoesIntoThemOnYesOrTheyStaySelected)
{
    const struct {
        const char *name;
        bool stillRefused;
        const char *stored; // Beize of fields 12, 13 and 18 afterwards
    } cases[] = {
        {"refusal lifted", false, "Vereint|Vereint|<null>|"},
        {"still refused", true, "<null>|<null>|<null>|"},
    };
    testdb::exec(box.databaseFile(),
                 S("INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr) "
                   "VALUES (18, 1, '2025', 5, 'Weide', 1.0, '115 Winterweichweizen')"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testdb::exec(box.databaseFile(), S("UPDATE schlag SET Beize = NULL WHERE idSchlag IN (11, 12, 13, 18)"));
        testdb::exec(box.databaseFile(), S("CREATE TRIGGER refuse BEFORE UPDATE ON schlag WHEN OLD.idSchlag = 12 "
                                           "BEGIN SELECT RAISE(ABORT, 'Schlag 12 gesperrt'); END;"));
        TfmKart &k = open();
        selectRows({0, 1, 2});
        TypeInto(k.meKABeize, S("Vereint"));
        Click(k.bbtnKSave);
        ASSERT_EQ(selectedFields(), (QList<qint64>{12, 13}));
        if (!c.stillRefused)
            testdb::exec(box.databaseFile(), S("DROP TRIGGER refuse"));

        messages.clear();
        messages.answers = {MessageAnswer::Yes};
        clickField(3);
        EXPECT_EQ(messages.numbers().value(0), 7);
        EXPECT_EQ(dump(S("SELECT Beize FROM schlag WHERE idSchlag IN (12, 13, 18) ORDER BY idSchlag")),
                  S(c.stored));
        if (c.stillRefused) {
            const QString error = lastError();
            EXPECT_TRUE(error.contains(S("2 Heide")) && error.contains(S("3 Bruch"))) << error.toStdString();
            EXPECT_EQ(selectedFields(), (QList<qint64>{12, 13}));
        } else {
            EXPECT_EQ(messages.errors(), QString());
        }
        EXPECT_EQ(k.CurrentFieldKey(), k.FieldKey());
        testdb::exec(box.databaseFile(), S("DROP TRIGGER IF EXISTS refuse"));
        closeAndFree();
    }
}

// Another program deleted one of the selected fields: the save says which,
// takes it out of the selection and completes the others.
TEST_F(CardSelectionTest, AFieldDeletedMeanwhileLeavesTheSelectionAndSaveCompletesTheOthers)
{
    enum class Entry { Sowing, Tillage };
    for (const Entry entry : {Entry::Sowing, Entry::Tillage}) {
        SCOPED_TRACE(entry == Entry::Sowing ? "sowing" : "tillage");
        TfmKart &k = open();
        if (entry == Entry::Tillage)
            showPage(CardPanel::KBoB);
        selectRows({0, 1, 2});
        if (entry == Entry::Sowing) {
            TypeInto(k.meKABeize, S("Vereint"));
        } else {
            Click(k.bbtnKBoBNeu);
            TypeInto(k.deKBoBDatum, S("03.09.2025"));
            TypeInto(k.meKBoBBemerk, S("quer"));
        }
        testdb::exec(box.databaseFile(), S("DELETE FROM schlag WHERE idSchlag = 12"));
        QAbstractButton *save = entry == Entry::Sowing ? static_cast<QAbstractButton *>(k.bbtnKSave) : k.bbtnKBoBSave;
        messages.clear();
        Click(save);
        QString told;
        for (qsizetype i = 0; i < messages.size(); ++i)
            told += QString::number(messages.numbers().at(i)) + S(": ") + messages.at(i).text + QLatin1Char('\n');
        EXPECT_TRUE(told.contains(S("Der Schlag 2 Heide ist nicht mehr vorhanden"))) << told.toStdString();
        EXPECT_EQ(messages.size(), 1) << told.toStdString();
        EXPECT_EQ(messages.errors(), QString());
        // The field shown stays selected: the last of them.
        EXPECT_EQ(selectedFields(), QList<qint64>{13});
        if (entry == Entry::Sowing)
            EXPECT_EQ(dump(S("SELECT idSchlag, Beize FROM schlag WHERE idSchlag IN (11, 12, 13) ORDER BY 1")),
                      S("11|Vereint|13|Vereint|"));
        else
            EXPECT_EQ(dump(S("SELECT idSchlag, BeaBemerk FROM bodenbea WHERE idBodenbea > 1 ORDER BY 1")),
                      S("11|quer|13|quer|"));
        closeAndFree();
        testdb::exec(box.databaseFile(), S("DELETE FROM bodenbea WHERE idBodenbea > 1"));
        testdb::exec(box.databaseFile(),
                     S("INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr) "
                       "VALUES (12, 1, '2025', 2, 'Heide', 2.3456, '999 Unbekannt')"));
    }
}

} // namespace

