// Crop planning driven as a user drives it: a new field, a change, the
// planning values written into several fields at once, the subsidy sum, a
// field deleted with all its records, the catch-crop dialog, and the take-over
// of the previous year from the menu.

#include "card_fixture.h"

#include "shell/FormDispatcher.h"
#include "core/data/Database.h"
#include "core/widgets/CalculatorPopup.h"
#include "core/widgets/TransferFields.h"
#include "records/anbau.h"
#include "records/anbzf.h"
#include "core/services/Utf8.h"

#include "c_locale_run.h"
#include "other_program.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QClipboard>
#include <QTimer>
#include <QToolButton>

using namespace cardtest;

namespace {

// The fixture of the record card (farm 1 has the fields 11, 12, 13 and an
// unfarmed 14 in 2025, with records of every kind on field 11), planned.
class AnbTest : public CardTest {
protected:
    void TearDown() override
    {
        anb.reset();
        CardTest::TearDown();
    }

    TfmAnb &openAnb()
    {
        anb.reset(new TfmAnb(fmMain));
        anb->resize(1100, 700);
        anb->show();
        return *anb;
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTableView *grid = anb->GridFrame()->dbgGrid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->visualRect(grid->model()->index(row, 1)).center());
    }
    QVariantList row(qint64 field) const
    {
        return testdb::query(box.databaseFile(), S("SELECT * FROM schlag WHERE idSchlag = %1").arg(field)).value(0);
    }
    // A number of the kept records of each of the eight kinds of a field.
    qint64 recordsOf(qint64 field) const
    {
        qint64 n = 0;
        for (const char *table : {"bodenunt", "nmin", "bodenbea", "duengung", "psmanw", "bereg", "ernte", "aum"})
            n += value(S("SELECT COUNT(*) FROM %1 WHERE idSchlag = %2").arg(S(table)).arg(field)).toLongLong();
        return n;
    }

    // The key of the field the list's cursor stands on.
    qint64 cursorField() const { return anb->Fields()->fieldByName(S("idSchlag")).asInteger(); }
    // The fields highlighted in the list, in listed order ("11,12").
    std::string selectedFields() const
    {
        QStringList keys;
        for (const Bookmark mark : anb->GridFrame()->SelectedBookmarks())
            keys << anb->Fields()
                        ->valueAt(anb->Fields()->rowOf(mark), anb->Fields()->fieldIndex(S("idSchlag")))
                        .toString();
        return keys.join(QLatin1Char(',')).toStdString();
    }
    // The inputs that can be typed into, of those a one-field save writes.
    std::string editableInputs() const
    {
        QStringList names;
        for (const AssignmentRow &r : AssignmentRows(S("ZUW_ANB")))
            if (anb->findChild<QWidget *>(r.control)->isEnabled())
                names << r.control;
        return names.join(QLatin1Char(' ')).toStdString();
    }
    static std::string inputsOf(const char *list)
    {
        QStringList names;
        for (const AssignmentRow &r : AssignmentRows(S(list)))
            names << r.control;
        return names.join(QLatin1Char(' ')).toStdString();
    }
    bool labelsBlue() const
    {
        return anb->lAnbSorte->palette().color(QPalette::WindowText) == QColor(0, 0, 255);
    }

    std::unique_ptr<TfmAnb> anb;
};


} // namespace

TEST_F(AnbTest, ANewFieldAndTheSubsidySumKeepFourDecimals)
{
    TfmAnb &a = openAnb();
    // Every field of the farm and year, also the unfarmed one.
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 4);

    Click(a.bbtnAnbNeu);
    TypeInto(a.seAnbSchlagNr, S("5"));
    TypeInto(a.meAnbSchlagName, S("Neuland"));
    TypeInto(a.fseAnbSchlagGr, S("3,5"));
    Pick(a.cbAnbHauptfrNr, S("131 Wintergerste"));
    TypeInto(a.ceAnbZAWert, S("300"));
    TypeInto(a.fseAnbAZA, S("1,25"));
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    const QString added = S("SELECT %1 FROM schlag WHERE SchlagName = 'Neuland'");
    EXPECT_EQ(value(added.arg(S("idBetrieb"))), QVariant(qint64(1)));
    EXPECT_EQ(value(added.arg(S("Jahr"))), QVariant(S("2025")));
    EXPECT_EQ(value(added.arg(S("HauptfrNr"))), QVariant(S("131 Wintergerste")));
    EXPECT_EQ(value(added.arg(S("SumFoerd"))), QVariant(375.0));
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 5);

    // A value per entitlement with cents (the calculator gives them):
    // 300,55 × 1,25 is kept with its four decimals.
    a.ceAnbZAWert->setText(S("300,55"));
    a.Editor()->markModified();
    Click(a.bbtnAnbSave);
    EXPECT_EQ(value(added.arg(S("SumFoerd"))), QVariant(375.6875));
    // Only digits are typed into it.
    TypeInto(a.ceAnbZAWert, S("12a,"));
    EXPECT_EQ(a.ceAnbZAWert->text(), S("12"));
}

TEST_F(AnbTest, SeveralFieldsGetExactlyMainCropVarietyAndValuePerEntitlement)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET ZA = 2 WHERE idSchlag = 11;"
                                       "UPDATE schlag SET ZA = 1.5 WHERE idSchlag = 12;"));
    const QStringList columns = [&] {
        QStringList names;
        for (const QVariantList &r : testdb::query(box.databaseFile(), S("SELECT name FROM pragma_table_info('schlag')")))
            names << r.value(0).toString();
        return names;
    }();
    const QVariantList before11 = row(11), before12 = row(12), before13 = row(13);

    TfmAnb &a = openAnb();
    clickRow(0);
    clickRow(1, Qt::ControlModifier);
    EXPECT_EQ(a.lAnbSorte->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    Pick(a.cbAnbHauptfrNr, S("311 Winterraps"));
    TypeInto(a.meAnbSorte, S("Avatar"));
    TypeInto(a.ceAnbZAWert, S("250"));
    TypeInto(a.meAnbSchlagName, S("Umbenannt"));
    TypeInto(a.fseAnbAZA, S("9"));
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());

    const struct {
        qint64 field;
        const QVariantList &before;
        double sum; // 250 × the field's own activated entitlements
    } fields[] = {{11, before11, 500.0}, {12, before12, 375.0}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        const QVariantList after = row(f.field);
        for (int c = 0; c < columns.size(); ++c) {
            const QString &column = columns.at(c);
            if (column == QLatin1String("HauptfrNr"))
                EXPECT_EQ(after.value(c), QVariant(S("311 Winterraps")));
            else if (column == QLatin1String("Sorte"))
                EXPECT_EQ(after.value(c), QVariant(S("Avatar")));
            else if (column == QLatin1String("ZAWert"))
                EXPECT_EQ(after.value(c).toDouble(), 250.0);
            else if (column == QLatin1String("SumFoerd"))
                EXPECT_EQ(after.value(c).toDouble(), f.sum);
            else
                EXPECT_EQ(after.value(c), f.before.value(c)) << column.toStdString();
        }
    }
    EXPECT_EQ(row(13), before13);
    EXPECT_EQ(a.GridFrame()->SelectedRowCount(), 0);
    EXPECT_EQ(a.lAnbSorte->palette().color(QPalette::WindowText), a.palette().color(QPalette::WindowText));
}

TEST_F(AnbTest, UnsavedInputIsSavedIntoTheFieldItWasTypedFor)
{
    TfmAnb &a = openAnb();
    clickRow(0);
    TypeInto(a.meAnbSorte, S("Getippt"));
    messages.answers = {MessageAnswer::Yes};
    clickRow(1);
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(value(S("SELECT Sorte FROM schlag WHERE idSchlag = 11")), QVariant(S("Getippt")));
    EXPECT_EQ(value(S("SELECT Sorte FROM schlag WHERE idSchlag = 12")), QVariant());
    EXPECT_EQ(a.meAnbSchlagName->text(), S("Koppel"));

    // A crop that is not in the year's list is kept by a save of another value.
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET VorVorfr = '999 Alte Kultur' WHERE idSchlag = 12"));
    anb.reset();
    TfmAnb &again = openAnb();
    clickRow(1);
    TypeInto(again.meAnbSorte, S("Neu"));
    Click(again.bbtnAnbSave);
    EXPECT_EQ(value(S("SELECT VorVorfr FROM schlag WHERE idSchlag = 12")), QVariant(S("999 Alte Kultur")));
    EXPECT_EQ(value(S("SELECT HauptfrNr FROM schlag WHERE idSchlag = 12")), QVariant(S("999 Unbekannt")));
}

TEST_F(AnbTest, AFieldIsDeletedWithAllItsRecordsOrNotAtAll)
{
    ASSERT_EQ(recordsOf(11), 9);
    const qint64 others = recordsOf(12);

    // A record that cannot go keeps the field and every record.
    testdb::exec(box.databaseFile(), S("CREATE TRIGGER keep BEFORE DELETE ON aum BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    TfmAnb &a = openAnb();
    clickRow(0);
    messages.answers = {MessageAnswer::Yes};
    Click(a.bbtnAnbDel);
    EXPECT_FALSE(messages.errors().isEmpty());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")), QVariant(qint64(1)));
    EXPECT_EQ(recordsOf(11), 9);
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 4);

    testdb::exec(box.databaseFile(), S("DROP TRIGGER keep"));
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    clickRow(0);
    Click(a.bbtnAnbDel);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")), QVariant(qint64(0)));
    EXPECT_EQ(recordsOf(11), 0);
    EXPECT_EQ(recordsOf(12), others);
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 3);
}

// Escape is Zurück: unsaved input is asked about, Ja saves it into the field
// it was typed for, Nein drops it, and the window closes; without input it
// closes at once. The catch-crop dialog does the same.
TEST_F(AnbTest, EscapeIsZurueckWithItsQuestion)
{
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "Ja" : "Nein");
        TfmAnb &a = openAnb();
        clickRow(1);
        TypeInto(a.meAnbSorte, S("Esc"));
        messages.clear();
        messages.answers = {answer};
        QTest::keyClick(a.meAnbSorte, Qt::Key_Escape);
        EXPECT_EQ(messages.numbers(), QList<int>{7});
        EXPECT_FALSE(a.isVisible());
        EXPECT_EQ(value(S("SELECT Sorte FROM schlag WHERE idSchlag = 12")),
                  answer == MessageAnswer::Yes ? QVariant(S("Esc")) : QVariant());
        anb.reset();
    }
    TfmAnb &a = openAnb();
    messages.clear();
    QTest::keyClick(a.GridFrame()->dbgGrid, Qt::Key_Escape);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(a.isVisible());
}

// Löschen names what goes: the field shown with the number of the card's
// records that go with it, or each of the chosen fields; and deletes exactly
// what it named, all in one go or, when one of them cannot go, none. The
// list's delete button names the field under the cursor.
TEST_F(AnbTest, DeleteNamesEachFieldWithItsRecordsAndDeletesWhatItNamed)
{
    ASSERT_EQ(recordsOf(11), 9);
    ASSERT_EQ(recordsOf(12), 2);
    ASSERT_EQ(recordsOf(13), 0);
    TfmAnb &a = openAnb();

    // The field shown; No keeps it.
    clickRow(0);
    messages.answers = {MessageAnswer::No};
    Click(a.bbtnAnbDel);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).text, S("Soll Schlag 1 Koppel mit 9 Einträgen der Kartei gelöscht werden?"));
    EXPECT_EQ(messages.at(0).buttons, MessageButtons::YesNo);
    messages.clear();
    messages.answers = {MessageAnswer::No};
    Click(a.GridFrame()->dbnGrid->button(DbNavigator::Delete));
    EXPECT_EQ(messages.at(0).text, S("Soll Schlag 1 Koppel mit 9 Einträgen der Kartei gelöscht werden?"));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")), QVariant(qint64(1)));

    // Three fields chosen: each named; one that cannot go keeps them all.
    clickRow(1);
    clickRow(3, Qt::ShiftModifier);
    const QString question = S("Sollen diese 3 Schläge gelöscht werden?\n"
                               "Schlag 2 Heide mit 2 Einträgen der Kartei\n"
                               "Schlag 3 Bruch ohne Einträge der Kartei\n"
                               "Schlag 4 Brache ohne Einträge der Kartei");
    testdb::exec(box.databaseFile(),
                 S("CREATE TRIGGER keep BEFORE DELETE ON schlag WHEN OLD.idSchlag = 14 "
                   "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    Click(a.bbtnAnbDel);
    EXPECT_EQ(messages.at(0).text, question);
    EXPECT_FALSE(messages.errors().isEmpty());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag IN (12, 13, 14)")), QVariant(qint64(3)));
    EXPECT_EQ(recordsOf(12), 2);
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 4);

    testdb::exec(box.databaseFile(), S("DROP TRIGGER keep"));
    clickRow(1);
    clickRow(3, Qt::ShiftModifier);
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    Click(a.bbtnAnbDel);
    EXPECT_EQ(messages.at(0).text, question);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag IN (12, 13, 14)")), QVariant(qint64(0)));
    EXPECT_EQ(recordsOf(12), 0);
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")), QVariant(qint64(1)));
    EXPECT_EQ(recordsOf(11), 9);
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 1);
    EXPECT_EQ(a.FieldKey(), 11);
}

// Input typed for one field and answered "Ja" when a click or a key widens
// the selection goes into that field alone; the fields the gesture added keep
// what they had, and the window then shows the field the input was typed for.
TEST_F(AnbTest, YesAfterTheSelectionWidenedSavesTheFieldOnDisplayAlone)
{
    const struct {
        const char *gesture;
        std::function<void()> widen;
    } gestures[] = {
        {"Ctrl-click", [this] { clickRow(1, Qt::ControlModifier); }},
        {"Shift-click", [this] { clickRow(1, Qt::ShiftModifier); }},
        {"Shift+Down",
         [this] {
             QTableView *grid = anb->GridFrame()->dbgGrid;
             grid->setFocus();
             QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
         }},
    };
    int n = 0;
    for (const auto &g : gestures) {
        SCOPED_TRACE(g.gesture);
        const QString variety = S("NurA%1").arg(++n);
        const QVariantList before12 = row(12);
        TfmAnb &a = openAnb();
        clickRow(0);
        TypeInto(a.meAnbSorte, variety);
        TypeInto(a.fseAnbVers, S("123%1").arg(n));
        messages.clear();
        messages.answers = {MessageAnswer::Yes};
        g.widen();
        EXPECT_EQ(messages.numbers(), QList<int>{7});
        EXPECT_EQ(messages.errors(), QString());
        EXPECT_EQ(value(S("SELECT Sorte FROM schlag WHERE idSchlag = 11")), QVariant(variety));
        EXPECT_EQ(value(S("SELECT Versicherung FROM schlag WHERE idSchlag = 11")).toDouble(), 1230.0 + n);
        EXPECT_EQ(row(12), before12);
        // List and inputs show that one field.
        EXPECT_EQ(a.FieldKey(), 11);
        EXPECT_EQ(cursorField(), 11);
        EXPECT_EQ(a.meAnbSchlagName->text().toStdString(), "Koppel");
        EXPECT_LE(a.GridFrame()->SelectedRowCount(), 1);
        EXPECT_EQ(editableInputs(), inputsOf("ZUW_ANB"));
        EXPECT_FALSE(labelsBlue());
        anb.reset();
    }
}

// While several fields are selected only the inputs that a save writes into
// each of them take input: nothing can be typed that the save would drop.
TEST_F(AnbTest, WhileSeveralFieldsAreSelectedOnlyWhatEachOfThemGetsCanBeTyped)
{
    const QString insured =
        S("SELECT group_concat(ifnull(Versicherung, '-')) FROM schlag WHERE idSchlag IN (11, 12, 13)");
    const QVariant insuredBefore = value(insured);
    TfmAnb &a = openAnb();
    clickRow(0);
    ASSERT_EQ(editableInputs(), inputsOf("ZUW_ANB"));
    clickRow(2, Qt::ShiftModifier);
    ASSERT_EQ(selectedFields(), "11,12,13");
    EXPECT_EQ(editableInputs(), inputsOf("ZUW_S_ANB"));
    EXPECT_TRUE(labelsBlue());

    TypeInto(a.fseAnbVers, S("999"));
    TypeInto(a.meAnbSorte, S("Drei"));
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE Sorte = 'Drei'")), QVariant(qint64(3)));
    EXPECT_EQ(value(insured), insuredBefore);
    EXPECT_EQ(editableInputs(), inputsOf("ZUW_ANB"));

    // Selected again by keys, then one field: every input takes input again.
    QTableView *grid = a.GridFrame()->dbgGrid;
    clickRow(0);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(editableInputs(), inputsOf("ZUW_S_ANB"));
    EXPECT_TRUE(labelsBlue());
    clickRow(3);
    EXPECT_EQ(editableInputs(), inputsOf("ZUW_ANB"));
    EXPECT_FALSE(labelsBlue());
}

// A delete, by the button or by the list's navigator, changes the list under
// the selection: the blue labels and the inputs that can be typed into follow
// the fields that are selected afterwards.
TEST_F(AnbTest, AfterADeleteLabelsAndInputsFollowTheSelection)
{
    // The navigator first: it deletes the field under the cursor, the button
    // every chosen field; two more fields stay listed.
    testdb::exec(box.databaseFile(), S("INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagName) "
                                       "VALUES (21, 1, '2025', 5, 'Anger'), (22, 1, '2025', 6, 'Moor')"));
    for (const bool byNavigator : {true, false}) {
        SCOPED_TRACE(byNavigator ? "navigator" : "button");
        TfmAnb &a = openAnb();
        clickRow(0);
        clickRow(2, Qt::ShiftModifier);
        ASSERT_TRUE(labelsBlue());
        messages.answers = {MessageAnswer::Yes};
        if (byNavigator)
            Click(a.GridFrame()->dbnGrid->button(DbNavigator::Delete));
        else
            Click(a.bbtnAnbDel);
        EXPECT_EQ(messages.errors(), QString());
        const bool several = a.GridFrame()->SelectedRowCount() > 1;
        EXPECT_EQ(labelsBlue(), several);
        EXPECT_EQ(editableInputs(), inputsOf(several ? "ZUW_S_ANB" : "ZUW_ANB"));
        messages.clear();
        anb.reset();
    }
}

// A save into several fields that one field refuses names the fields still
// missing the input and keeps them selected; the next Speichern completes
// them, and every field is written once.
TEST_F(AnbTest, ASeveralFieldSaveThatStoppedIsCompletedByTheNextSave)
{
    testdb::exec(box.databaseFile(), S("CREATE TABLE writes (idSchlag INTEGER);"
                                       "CREATE TRIGGER counted AFTER UPDATE ON schlag BEGIN "
                                       "INSERT INTO writes VALUES (NEW.idSchlag); END;"));
    const struct {
        qint64 refused;
        int firstRow, lastRow; // clicked, then Shift-clicked
        qint64 shown;
        const char *missing;
        const char *named;
    } cases[] = {
        {12, 0, 2, 13, "12,13", "2 Heide, 3 Bruch"},
        {13, 2, 0, 11, "13", "3 Bruch"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refused);
        const QString variety = S("Teil%1").arg(++n);
        testdb::exec(box.databaseFile(),
                     S("DELETE FROM writes;"
                       "CREATE TRIGGER refuse BEFORE UPDATE ON schlag WHEN OLD.idSchlag = %1 "
                       "BEGIN SELECT RAISE(ABORT, 'verweigert'); END;")
                         .arg(c.refused));
        const QString shownName =
            value(S("SELECT SchlagName FROM schlag WHERE idSchlag = %1").arg(c.shown)).toString();
        TfmAnb &a = openAnb();
        clickRow(c.firstRow);
        clickRow(c.lastRow, Qt::ShiftModifier);
        ASSERT_EQ(a.FieldKey(), c.shown);
        TypeInto(a.meAnbSorte, variety);
        messages.clear();
        Click(a.bbtnAnbSave);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
        EXPECT_TRUE(messages.at(0).text.contains(S(c.named))) << messages.at(0).text.toStdString();
        EXPECT_EQ(value(S("SELECT group_concat(idSchlag) FROM schlag WHERE Sorte = '%1'").arg(variety))
                      .toString()
                      .toStdString(),
                  c.refused == 12 ? "11" : "11,12");
        // The fields still missing it stay selected, while inputs and list's
        // cursor stay on the field on display, which keeps what was typed.
        EXPECT_EQ(selectedFields(), c.missing);
        EXPECT_EQ(editableInputs(), inputsOf("ZUW_S_ANB"));
        EXPECT_EQ(a.FieldKey(), c.shown);
        EXPECT_EQ(cursorField(), c.shown);
        EXPECT_EQ(a.GridFrame()->dbgGrid->currentIndex().row(), a.Fields()->currentRow());
        EXPECT_EQ(a.meAnbSchlagName->text().toStdString(), shownName.toStdString());
        EXPECT_EQ(a.meAnbSorte->text().toStdString(), variety.toStdString());

        testdb::exec(box.databaseFile(), S("DROP TRIGGER refuse"));
        messages.clear();
        Click(a.bbtnAnbSave);
        EXPECT_EQ(messages.errors(), QString());
        EXPECT_EQ(value(S("SELECT group_concat(idSchlag) FROM schlag WHERE Sorte = '%1'").arg(variety))
                      .toString()
                      .toStdString(),
                  "11,12,13");
        EXPECT_EQ(value(S("SELECT group_concat(n) FROM (SELECT COUNT(*) AS n FROM writes GROUP BY idSchlag "
                          "ORDER BY idSchlag)"))
                      .toString()
                      .toStdString(),
                  "1,1,1");
        EXPECT_EQ(editableInputs(), inputsOf("ZUW_ANB"));
        anb.reset();
    }
}

// A save into several fields that the lock refuses leaves every one of them
// selected and the list's cursor on the field the inputs show.
TEST_F(AnbTest, AfterASeveralFieldSaveFailedTheListStandsOnTheFieldOnDisplay)
{
    OtherProgram other(box.databaseFile());
    TfmAnb &a = openAnb();
    dmDidud->ucFeldra->setBusyTimeout(20);
    clickRow(0);
    clickRow(2, Qt::ControlModifier);
    clickRow(1, Qt::ControlModifier);
    ASSERT_EQ(a.FieldKey(), 12);
    TypeInto(a.meAnbSorte, S("Gesperrt"));

    other.lock("BEGIN IMMEDIATE");
    Click(a.bbtnAnbSave);
    other.release();
    EXPECT_FALSE(messages.errors().isEmpty());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE Sorte = 'Gesperrt'")), QVariant(qint64(0)));
    EXPECT_EQ(selectedFields(), "11,12,13");
    EXPECT_EQ(a.FieldKey(), 12);
    EXPECT_EQ(cursorField(), 12);
    EXPECT_EQ(a.GridFrame()->dbgGrid->currentIndex().row(), 1);
    EXPECT_EQ(a.meAnbSchlagName->text(), S("Heide"));

    messages.clear();
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT group_concat(idSchlag) FROM schlag WHERE Sorte = 'Gesperrt'"))
                  .toString()
                  .toStdString(),
              "11,12,13");
}

// Input whose field is gone (the navigator's delete, or another program) is
// never dropped without a word: Speichern and "Ja" both say so. A field gone
// from the list too leaves the inputs to the field the list highlights.
TEST_F(AnbTest, ASaveWhoseFieldIsGoneSaysSo)
{
    const QString gone = S("Der Datensatz wurde in der Tabelle schlag nicht gefunden");
    TfmAnb &a = openAnb();
    clickRow(0);
    TypeInto(a.meAnbSorte, S("Weg"));
    messages.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    Click(a.GridFrame()->dbnGrid->button(DbNavigator::Delete));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")), QVariant(qint64(0)));
    // The delete's question names the field, then message 7 for the input.
    EXPECT_EQ(messages.numbers().mid(0, 2), (QList<int>{0, 7}));
    EXPECT_TRUE(messages.at(0).text.startsWith(S("Soll Schlag 1 Koppel mit"))) << messages.at(0).text.toStdString();
    EXPECT_TRUE(messages.errors().contains(gone)) << messages.errors().toStdString();
    EXPECT_EQ(a.FieldKey(), 12);
    EXPECT_EQ(a.meAnbSorte->text(), value(S("SELECT Sorte FROM schlag WHERE idSchlag = 12")).toString());
    EXPECT_EQ(a.GridFrame()->SelectedRowCount(), 1);
    anb.reset();

    // Another program deleted the field on display.
    TfmAnb &again = openAnb();
    clickRow(0);
    TypeInto(again.meAnbSorte, S("Fort"));
    testdb::exec(box.databaseFile(), S("DELETE FROM schlag WHERE idSchlag = 12"));
    messages.clear();
    Click(again.bbtnAnbSave);
    EXPECT_TRUE(messages.errors().contains(gone)) << messages.errors().toStdString();
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    clickRow(1);
    EXPECT_EQ(messages.numbers().value(0), 7);
    EXPECT_TRUE(messages.errors().contains(gone)) << messages.errors().toStdString();
}

// A delete or a row click that the database refuses leaves the list's cursor
// and the inputs on the same field; the next delete removes the field on
// display, never the one the cursor slipped to.
TEST_F(AnbTest, AfterAFailureListAndInputsShowOneFieldAndDeleteTakesTheFieldOnDisplay)
{
    OtherProgram other(box.databaseFile());
    TfmAnb &a = openAnb();
    dmDidud->ucFeldra->setBusyTimeout(20);
    clickRow(0);
    ASSERT_EQ(a.FieldKey(), 11);

    // Delete under an exclusive lock: the error, and nothing moved.
    other.lock("BEGIN EXCLUSIVE");
    messages.answers = {MessageAnswer::Yes};
    Click(a.bbtnAnbDel);
    other.release();
    EXPECT_FALSE(messages.errors().isEmpty());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag IN (11, 12)")), QVariant(qint64(2)));
    EXPECT_EQ(a.FieldKey(), 11);
    EXPECT_EQ(cursorField(), 11);
    EXPECT_EQ(a.GridFrame()->dbgGrid->currentIndex().row(), 0);
    EXPECT_EQ(a.meAnbSchlagName->text(), S("Koppel"));

    // The same Delete once the lock is gone takes field 11, with its records.
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    Click(a.bbtnAnbDel);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")), QVariant(qint64(0)));
    EXPECT_EQ(recordsOf(11), 0);
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 12")), QVariant(qint64(1)));

    // A row click under an exclusive lock: whatever the inputs show, the
    // cursor shows it too, and Delete takes exactly that field.
    clickRow(0);
    ASSERT_EQ(a.FieldKey(), 12);
    messages.clear();
    other.lock("BEGIN EXCLUSIVE");
    clickRow(1);
    other.release();
    const qint64 shown = a.FieldKey();
    EXPECT_EQ(cursorField(), shown);
    EXPECT_EQ(a.GridFrame()->dbgGrid->currentIndex().row(), a.Fields()->currentRow());
    EXPECT_EQ(a.meAnbSchlagName->text(), a.Fields()->fieldByName(S("SchlagName")).asString());
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    Click(a.bbtnAnbDel);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = %1").arg(shown)), QVariant(qint64(0)));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag IN (12, 13, 14)")), QVariant(qint64(2)));
}

// Backspace at the end of a value with cents takes the last digit, not the
// comma the program put there; a pasted value with cents is refused whole,
// never read as another number.
TEST_F(AnbTest, EditingTheValuePerEntitlementKeepsItsDecimalComma)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET ZAWert = 170.10, ZA = 2 WHERE idSchlag = 11"));
    TfmAnb &a = openAnb();
    clickRow(0);
    ASSERT_EQ(a.ceAnbZAWert->text(), S("170,10"));
    a.ceAnbZAWert->setFocus();
    QTest::keyClick(a.ceAnbZAWert, Qt::Key_End);
    QTest::keyClick(a.ceAnbZAWert, Qt::Key_Backspace);
    EXPECT_EQ(a.ceAnbZAWert->text(), S("170,1"));
    EXPECT_TRUE(messages.isEmpty());

    QApplication::clipboard()->setText(S("300,55"));
    QTest::keyClick(a.ceAnbZAWert, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(a.ceAnbZAWert, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(a.ceAnbZAWert->text(), S("170,1"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).text.startsWith(S("Nur folgende Eingaben erlaubt: ")));

    messages.clear();
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT ZAWert FROM schlag WHERE idSchlag = 11")), QVariant(170.1));
    EXPECT_EQ(value(S("SELECT SumFoerd FROM schlag WHERE idSchlag = 11")), QVariant(340.2));
}

// Whole units are typed; the calculator gives the cents: 300,55 with 1,25
// activated entitlements stores 375,6875.
TEST_F(AnbTest, TheCalculatorGivesTheValuePerEntitlementItsCents)
{
    TfmAnb &a = openAnb();
    clickRow(0);
    TypeInto(a.fseAnbAZA, S("1,25"));
    ASSERT_FALSE(a.ceAnbZAWert->actions().isEmpty());
    a.ceAnbZAWert->actions().first()->trigger();
    auto *calculator = a.ceAnbZAWert->findChild<CalculatorPopup *>();
    ASSERT_TRUE(calculator);
    ASSERT_TRUE(calculator->isVisible());
    for (const char *key : {"C", "6", "0", "1", ",", "1", "/", "2", "="})
        Click(calculator->button(S(key)));
    EXPECT_EQ(calculator->display(), S("300,55"));
    Click(calculator->button(S("OK")));
    EXPECT_FALSE(calculator->isVisible());
    EXPECT_EQ(a.ceAnbZAWert->text(), S("300,55"));
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT ZAWert FROM schlag WHERE idSchlag = 11")), QVariant(300.55));
    EXPECT_EQ(value(S("SELECT SumFoerd FROM schlag WHERE idSchlag = 11")), QVariant(375.6875));
}

// The catch-crop dialog's save that the database refused, and then declined
// on leaving, is not written by a later save of crop planning.
TEST_F(AnbTest, ARefusedCatchCropSaveIsNeverWrittenLater)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET Zwischenfr = 'Senf', ZFErtr = 80 WHERE idSchlag = 11"));
    OtherProgram other(box.databaseFile());
    TfmAnb &a = openAnb();
    dmDidud->ucFeldra->setBusyTimeout(20);
    clickRow(0);

    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        ASSERT_TRUE(fmAZF);
        TfmAZF &z = *fmAZF;
        TypeInto(z.fseAZFErtr, S("120"));
        other.lock("BEGIN IMMEDIATE");
        Click(z.bbtnAZFSave);
        other.release();
        EXPECT_FALSE(messages.errors().isEmpty());
        messages.answers = {MessageAnswer::No};
        Click(z.bbtnAZFClose);
    });
    Click(a.bbtnAnbZF);
    ASSERT_TRUE(ran);
    EXPECT_EQ(value(S("SELECT ZFErtr FROM schlag WHERE idSchlag = 11")), QVariant(80.0));

    // An unrelated save of another field writes that field alone.
    messages.clear();
    clickRow(1);
    TypeInto(a.meAnbSorte, S("Avatar"));
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT Sorte FROM schlag WHERE idSchlag = 12")), QVariant(S("Avatar")));
    EXPECT_EQ(value(S("SELECT ZFErtr FROM schlag WHERE idSchlag = 11")), QVariant(80.0));
    clickRow(0);
    EXPECT_EQ(a.Fields()->fieldByName(S("ZFErtr")).asFloat(), 80.0);
}

// The catch crop typed for a field that is gone meanwhile is not dropped
// without a word: Speichern of the dialog says so.
TEST_F(AnbTest, ACatchCropSaveWhoseFieldIsGoneSaysSo)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET Zwischenfr = 'Senf' WHERE idSchlag = 11"));
    TfmAnb &a = openAnb();
    clickRow(0);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        ASSERT_TRUE(fmAZF);
        TfmAZF &z = *fmAZF;
        TypeInto(z.fseAZFErtr, S("120"));
        // The field leaves the list under the dialog.
        ASSERT_TRUE(a.Fields()->locate(S("idSchlag"), QVariant::fromValue<qint64>(11)));
        a.Fields()->deleteRecord();
        Click(z.bbtnAZFSave);
        EXPECT_TRUE(messages.errors().contains(S("Der Datensatz wurde in der Tabelle schlag nicht gefunden")))
            << messages.errors().toStdString();
        messages.answers = {MessageAnswer::No};
        Click(z.bbtnAZFClose);
    });
    Click(a.bbtnAnbZF);
    ASSERT_TRUE(ran);
}

TEST_F(AnbTest, TheCatchCropDialogSavesFromPlanningAndOnlyShowsFromTheCard)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET Zwischenfr = 'Senf', ZFErtr = 80 WHERE idSchlag = 11"));
    TfmAnb &a = openAnb();
    clickRow(1); // no catch crop
    EXPECT_FALSE(a.bbtnAnbZF->isEnabled());
    clickRow(0);
    ASSERT_TRUE(a.bbtnAnbZF->isEnabled());

    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        ASSERT_TRUE(fmAZF);
        TfmAZF &z = *fmAZF;
        EXPECT_EQ(z.fseAZFErtr->text(), S("80,00"));
        EXPECT_EQ(z.deAZFAusDat->text(), QString());
        Pick(z.cbAZFErn, S("030 Ackerfutter frisch/siliert"));
        TypeInto(z.fseAZFErtr, S("120"));
        Click(z.bbtnAZFSave);
        // Typed and not saved: Back asks, and No leaves the field as it was.
        TypeInto(z.fseAZFErtr, S("130"));
        messages.answers = {MessageAnswer::No};
        Click(z.bbtnAZFClose);
    });
    Click(a.bbtnAnbZF);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(fmAZF);
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(value(S("SELECT ZFErn FROM schlag WHERE idSchlag = 11")), QVariant(S("030 Ackerfutter frisch/siliert")));
    EXPECT_EQ(value(S("SELECT ZFErtr FROM schlag WHERE idSchlag = 11")), QVariant(120.0));
    EXPECT_EQ(messages.errors(), QString());

    // A new field has no catch crop to open yet.
    Click(a.bbtnAnbNeu);
    TypeInto(a.meAnbZwFrucht, S("Phacelia"));
    EXPECT_FALSE(a.bbtnAnbZF->isEnabled());

    // From the card: shown, nothing can be changed.
    TfmKart &k = open();
    TfmAZF readOnly(nullptr, k.Fields(), 1, 11, false);
    readOnly.show();
    EXPECT_EQ(readOnly.fseAZFErtr->text(), S("120,00"));
    EXPECT_FALSE(readOnly.fseAZFErtr->isEnabled());
    EXPECT_FALSE(readOnly.bbtnAZFSave->isEnabled());
}

TEST_F(AnbTest, TheCalendarOfADateSpeaksGermanOnAMachineWithoutALanguage)
{
    if (!RunsUnderCLocale())
        return;
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET Zwischenfr = 'Senf' WHERE idSchlag = 11"));
    TfmAnb &a = openAnb();
    clickRow(0);

    QString month, monday, firstDay;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(fmAZF);
        TfmAZF &z = *fmAZF;
        TypeInto(z.deAZFAusDat, S("15.10.2025"));
        // The calendar button beside the date, as the user clicks it.
        auto *pick = z.deAZFAusDat->findChild<QToolButton *>();
        ASSERT_NE(pick, nullptr);
        QTest::mouseClick(pick, Qt::LeftButton);
        auto *calendar = z.deAZFAusDat->findChild<QCalendarWidget *>();
        ASSERT_NE(calendar, nullptr);
        ASSERT_TRUE(calendar->isVisible());
        month = calendar->findChild<QToolButton *>(S("qt_calendar_monthbutton"))->text();
        const QAbstractItemModel *days = calendar->findChild<QTableView *>(S("qt_calendar_calendarview"))->model();
        // Row 0 holds the weekdays' names; column 0 the week numbers.
        monday = days->data(days->index(0, 1)).toString();
        firstDay = days->data(days->index(1, 1)).toString();
        calendar->close();
        messages.answers = {MessageAnswer::No};
        Click(z.bbtnAZFClose);
    });
    Click(a.bbtnAnbZF);
    EXPECT_EQ(month, S("Oktober"));
    EXPECT_EQ(monday, S("Mo."));
    // The German week starts on Monday: 29 September 2025 begins the month's grid.
    EXPECT_EQ(firstDay, S("29"));
}

TEST_F(AnbTest, TheCatchCropButtonsShowTheirCaptionBesideTheirIcon)
{
    QDir().mkpath(box.programFolder() + S("/Icons"));
    ASSERT_TRUE(QFile::copy(S(DIDUD_BIN_DIR "/Icons/Zf.png"), box.programFolder() + S("/Icons/Zf.png")));
    TfmAnb &a = openAnb();
    TfmKart &k = open();
    QApplication::processEvents();
    for (QPushButton *zf : {a.bbtnAnbZF, k.bbtnKAZF}) {
        SCOPED_TRACE(zf->objectName().toStdString());
        ASSERT_FALSE(zf->icon().isNull());
        EXPECT_EQ(zf->text(), S("ZF"));
        // Disabled as it starts, and wide enough for the icon and "ZF".
        EXPECT_FALSE(zf->isEnabled());
        EXPECT_GE(zf->width(), zf->sizeHint().width());
    }
}

class TakeOverTest : public AnbTest {
protected:
    void SetUp() override { start(QDate(2026, 8, 1)); }
};

TEST_F(TakeOverTest, TheMenuCopiesThePreviousYearOnceAndTellsTheOutcome)
{
    ASSERT_EQ(PrgConf.SelectedYear, S("2026"));
    auto *item = fmMain->findChild<QAction *>(S("umAnbauUebern"));
    ASSERT_TRUE(item);

    // No: nothing happens.
    messages.answers = {MessageAnswer::No};
    item->trigger();
    EXPECT_EQ(messages.numbers(), (QList<int>{8, 9}));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE Jahr = '2026'")), QVariant(qint64(0)));

    // Yes: the four fields of 2025 (also the unfarmed one), crops moved back
    // by a year, the soil analysis with them.
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    item->trigger();
    EXPECT_EQ(messages.numbers(), (QList<int>{8, 10}));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE Jahr = '2026' AND idBetrieb = 1")), QVariant(qint64(4)));
    const QString copy = S("SELECT %1 FROM schlag WHERE Jahr = '2026' AND SchlagName = 'Koppel'");
    EXPECT_EQ(value(copy.arg(S("VorfrNr"))), QVariant(S("115 Winterweichweizen")));
    EXPECT_EQ(value(copy.arg(S("VorVorfr"))), QVariant(S("311 Winterraps")));
    EXPECT_EQ(value(copy.arg(S("HauptfrNr"))), QVariant());
    EXPECT_EQ(value(copy.arg(S("Erntejahr"))), QVariant(S("2027")));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM bodenunt WHERE idSchlag = (%1)").arg(copy.arg(S("idSchlag")))),
              QVariant(qint64(1)));
    EXPECT_FALSE(fmAnb);

    // Again: the year holds fields now.
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    item->trigger();
    EXPECT_EQ(messages.numbers(), (QList<int>{8, 11}));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE Jahr = '2026' AND idBetrieb = 1")), QVariant(qint64(4)));
}
