// Input typed for several fields, in crop planning and in the record card,
// reaches each field it was typed for exactly once, whichever way the user
// leaves it: Speichern, "Ja" after a click or a key, ZF, Übersicht, Neu, a
// page change, Zurück or closing the window; or the window names the fields
// still without it and keeps them chosen. Also after a save that stopped
// part-way, under another program's exclusive lock, and with a chosen field
// that another program deleted meanwhile.

#include "card_fixture.h"

#include "core/data/Database.h"
#include "core/widgets/DbNavigator.h"
#include "records/anbau.h"
#include "records/anbzf.h"
#include "reports/report.h"
#include "core/services/Utf8.h"

#include "other_program.h"

#include <QFile>
#include <QTimer>

#include <functional>

using namespace cardtest;

namespace {

enum class Situation { One, Several, PartWay, Locked, Deleted };

const struct {
    Situation situation;
    const char *name;
} kSituations[] = {
    {Situation::One, "one field"},
    {Situation::Several, "several fields"},
    {Situation::PartWay, "after a part-way stop"},
    {Situation::Locked, "under an exclusive lock"},
    {Situation::Deleted, "a chosen field deleted meanwhile"},
};

// Crop planning lists the fields 11, 12, 13, 14 and 18 (rows 0 to 4), the card
// the fields 11, 12, 13 and 18 (rows 0 to 3): field 14 is not farmed.
class SeveralFieldsTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        dmDidud->ucFeldra->setBusyTimeout(20);
        testdb::exec(
            box.databaseFile(),
            S("INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr) "
              "VALUES (18, 1, '2025', 5, 'Weide', 1.0, '115 Winterweichweizen');"
              "UPDATE schlag SET Zwischenfr = 'Senf' WHERE idBetrieb = 1;"
              // A size, for the field sheet of the card.
              "UPDATE schlag SET SchlagHa = 1.5 WHERE idSchlag = 13;"
              "CREATE TABLE kept AS SELECT * FROM schlag WHERE idSchlag = 12;"
              // Every write of a typed value into a field, counted.
              "CREATE TABLE writes (idSchlag INTEGER, what TEXT);"
              "CREATE TRIGGER countSorte AFTER UPDATE OF Sorte ON schlag WHEN NEW.Sorte LIKE 'Typ%' "
              "BEGIN INSERT INTO writes VALUES (NEW.idSchlag, NEW.Sorte); END;"
              "CREATE TRIGGER countBeize AFTER UPDATE OF Beize ON schlag WHEN NEW.Beize LIKE 'Typ%' "
              "BEGIN INSERT INTO writes VALUES (NEW.idSchlag, NEW.Beize); END;"
              "CREATE TRIGGER countTillage AFTER INSERT ON bodenbea WHEN NEW.BeaBemerk LIKE 'Typ%' "
              "BEGIN INSERT INTO writes VALUES (NEW.idSchlag, NEW.BeaBemerk); END;"));
        for (const char *name : {"SchlagInfo.lrf", "Uebersicht.lrf"})
            QFile::copy(S(DIDUD_BIN_DIR "/") + S(name), box.programFolder() + QLatin1Char('/') + S(name));
        ReportOutputs().preview = [](const PreparedDocument &) {};
        other = std::make_unique<OtherProgram>(box.databaseFile());
    }
    void TearDown() override
    {
        anb.reset();
        ResetReportOutput();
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
    void chooseRows(const std::function<void(int, Qt::KeyboardModifiers)> &click, int count)
    {
        for (int row = 0; row < count; ++row)
            click(row, row == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier);
    }
    QList<qint64> anbSelected() const
    {
        QList<qint64> keys;
        const Dataset &fields = *anb->Fields();
        for (const Bookmark mark : anb->GridFrame()->SelectedBookmarks())
            keys.append(fields.valueAt(fields.rowOf(mark), fields.fieldIndex(S("idSchlag"))).toLongLong());
        return keys;
    }
    bool anbLabelsBlue() const
    {
        return anb->lAnbSorte->palette().color(QPalette::WindowText) == QColor(0, 0, 255);
    }

    // "11:1,12:1": how often each field got the value.
    std::string writesOf(const QString &what) const
    {
        return value(
                   S("SELECT group_concat(w, ',') FROM (SELECT idSchlag || ':' || COUNT(*) AS w FROM writes "
                     "WHERE what = '%1' GROUP BY idSchlag ORDER BY idSchlag)")
                       .arg(what))
            .toString()
            .toStdString();
    }
    static std::string expectedWrites(const QList<qint64> &fields)
    {
        QStringList parts;
        for (const qint64 field : fields)
            parts << S("%1:1").arg(field);
        return parts.join(QLatin1Char(',')).toStdString();
    }
    // Every text shown, one per line.
    QString allMessages() const
    {
        QString texts;
        for (qsizetype i = 0; i < messages.size(); ++i)
            texts += messages.at(i).text + QLatin1Char('\n');
        return texts;
    }
    void refuse(const char *when)
    {
        testdb::exec(
            box.databaseFile(),
            S("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'verweigert'); END;").arg(S(when)));
    }
    void allowAgain() { testdb::exec(box.databaseFile(), S("DROP TRIGGER IF EXISTS refuse")); }
    void restoreField12()
    {
        testdb::exec(box.databaseFile(), S("INSERT OR IGNORE INTO schlag SELECT * FROM kept"));
    }

    // Runs `act` while the dialog it opens is up, and closes that dialog as
    // a user does (nothing typed in it); a dialog that never opens leaves no
    // timer behind.
    void closingDialogs(const std::function<void()> &act)
    {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (fmAZF && fmAZF->isVisible())
                fmAZF->bbtnAZFClose->click();
        });
        timer.start(5);
        act();
    }

    std::unique_ptr<TfmAnb> anb;
    std::unique_ptr<OtherProgram> other;
};

// ---------------------------------------------------------------- crop planning

// Fields 11 and 12 chosen, a variety typed, then a way out answered Ja: both
// fields get it, not only the field on display.
TEST_F(SeveralFieldsTest, CropPlanningWritesTheFieldsTheInputWasTypedForOnEveryWayOut)
{
    const struct {
        const char *name;
        std::function<void()> leave;
    } ways[] = {
        {"click", [this] { clickRow(2); }},
        {"Ctrl-click", [this] { clickRow(2, Qt::ControlModifier); }},
        {"ZF", [this] { closingDialogs([this] { Click(anb->bbtnAnbZF); }); }},
        {"Zurück", [this] { Click(anb->bbtnAnbClose); }},
    };
    int n = 0;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        const QString variety = S("Typ45-%1").arg(++n);
        TfmAnb &a = openAnb();
        clickRow(0);
        clickRow(1, Qt::ControlModifier);
        TypeInto(a.meAnbSorte, variety);
        messages.clear();
        way.leave();
        EXPECT_EQ(messages.numbers().value(0), 7);
        EXPECT_EQ(messages.errors(), QString());
        EXPECT_EQ(writesOf(variety), "11:1,12:1");
        anb.reset();
    }
}

// A save that stopped part-way leaves the input for the fields still missing
// it: once the refusal is gone, "Ja" on the way to another field or out of the
// window writes both, not only the field on display.
TEST_F(SeveralFieldsTest, CropPlanningCompletesAStoppedSaveOnTheWayOut)
{
    const struct {
        const char *name;
        std::function<void()> leave;
    } ways[] = {
        {"click", [this] { clickRow(0); }},
        {"Zurück", [this] { Click(anb->bbtnAnbClose); }},
    };
    int n = 0;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        const QString variety = S("TypTeil-%1").arg(++n);
        refuse("BEFORE UPDATE ON schlag WHEN OLD.idSchlag = 12");
        TfmAnb &a = openAnb();
        clickRow(1);
        clickRow(2, Qt::ControlModifier);
        TypeInto(a.meAnbSorte, variety);
        messages.clear();
        Click(a.bbtnAnbSave);
        EXPECT_TRUE(messages.errors().contains(S("2 Heide")) && messages.errors().contains(S("3 Bruch")))
            << messages.errors().toStdString();
        EXPECT_EQ(anbSelected(), (QList<qint64>{12, 13}));
        allowAgain();
        messages.clear();
        way.leave();
        EXPECT_EQ(messages.errors(), QString());
        EXPECT_EQ(writesOf(variety), "12:1,13:1");
        anb.reset();
    }
}

// A save that stopped part-way, then the value changed before the next
// Speichern: the field on display already got the first value. What it shows
// afterwards is what it holds, and no field ends with a value it was not shown.
TEST_F(SeveralFieldsTest, CropPlanningShowsWhatTheFieldOnDisplayHoldsAfterTheValueChangedPartWay)
{
    refuse("BEFORE UPDATE ON schlag WHEN OLD.idSchlag = 12");
    TfmAnb &a = openAnb();
    clickRow(1);
    clickRow(2, Qt::ControlModifier);
    clickRow(0, Qt::ControlModifier);
    ASSERT_EQ(a.FieldKey(), 11);
    TypeInto(a.meAnbSorte, S("TypErst"));
    messages.clear();
    Click(a.bbtnAnbSave);
    ASSERT_EQ(writesOf(S("TypErst")), "11:1") << allMessages().toStdString();
    allowAgain();
    TypeInto(a.meAnbSorte, S("TypZweit"));
    messages.clear();
    Click(a.bbtnAnbSave);
    const QString stored = value(S("SELECT Sorte FROM schlag WHERE idSchlag = 11")).toString();
    EXPECT_EQ(a.FieldKey(), 11);
    EXPECT_EQ(a.meAnbSorte->text().toStdString(), stored.toStdString()) << allMessages().toStdString();
}

// A save that stopped part-way, then Neu answered Nein: the input is given up.
// A new field typed and saved, then a variety typed for it alone, reaches that
// field only, never the fields the given-up input was for.
TEST_F(SeveralFieldsTest, CropPlanningGivesUpAStoppedInputOnNeuAnsweredNo)
{
    refuse("BEFORE UPDATE ON schlag WHEN OLD.idSchlag = 12");
    TfmAnb &a = openAnb();
    clickRow(0);
    clickRow(1, Qt::ControlModifier);
    TypeInto(a.meAnbSorte, S("TypVorher"));
    Click(a.bbtnAnbSave);
    ASSERT_EQ(writesOf(S("TypVorher")), "11:1");
    allowAgain();
    messages.clear();
    messages.answers = {MessageAnswer::No};
    Click(a.bbtnAnbNeu);
    EXPECT_FALSE(anbLabelsBlue());
    TypeInto(a.seAnbSchlagNr, S("7"));
    TypeInto(a.meAnbSchlagName, S("Neuland"));
    Pick(a.cbAnbHauptfrNr, S("131 Wintergerste"));
    TypeInto(a.meAnbSorte, S("TypNeu"));
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    const qint64 added = value(S("SELECT idSchlag FROM schlag WHERE SchlagName = 'Neuland'")).toLongLong();
    ASSERT_NE(added, 0);
    EXPECT_EQ(writesOf(S("TypVorher")), "11:1");
    TypeInto(a.meAnbSorte, S("TypDanach"));
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(writesOf(S("TypDanach")), S("%1:1").arg(added).toStdString());
    EXPECT_EQ(writesOf(S("TypVorher")), "11:1");
}

// The field on display, one of two chosen, deleted by another program before
// Speichern: the other field gets the input once, the gone one is named, and
// a second Speichern writes nothing again and reports no success for it.
TEST_F(SeveralFieldsTest, CropPlanningWithTheFieldOnDisplayDeletedElsewhere)
{
    TfmAnb &a = openAnb();
    clickRow(1);
    clickRow(0, Qt::ControlModifier);
    ASSERT_EQ(a.FieldKey(), 11);
    TypeInto(a.meAnbSorte, S("TypWeg"));
    testdb::exec(box.databaseFile(), S("DELETE FROM schlag WHERE idSchlag = 11"));
    messages.clear();
    Click(a.bbtnAnbSave);
    EXPECT_EQ(writesOf(S("TypWeg")), "12:1");
    EXPECT_TRUE(allMessages().contains(S("nicht mehr vorhanden"))) << allMessages().toStdString();
    Click(a.bbtnAnbSave);
    clickRow(1);
    EXPECT_EQ(writesOf(S("TypWeg")), "12:1") << allMessages().toStdString();
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")).toInt(), 0);
}

// Input typed for two chosen fields, then Löschen: the question names both
// fields, and Ja deletes both with their records; the input was for them and
// goes with them, nothing is written anywhere and nothing stays held.
TEST_F(SeveralFieldsTest, CropPlanningDeleteNamesEveryFieldTheInputWasForAndDeletesThem)
{
    TfmAnb &a = openAnb();
    clickRow(1);
    clickRow(0, Qt::ControlModifier);
    ASSERT_EQ(a.FieldKey(), 11);
    TypeInto(a.meAnbSorte, S("TypDel"));
    messages.clear();
    Click(a.bbtnAnbDel);
    EXPECT_TRUE(allMessages().contains(S("Koppel")) && allMessages().contains(S("2 Heide"))) << allMessages().toStdString();
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag IN (11, 12)")).toInt(), 0);
    EXPECT_EQ(writesOf(S("TypDel")), "");
    EXPECT_FALSE(anbLabelsBlue());
    // The next way out asks nothing and writes nothing.
    messages.clear();
    clickRow(0);
    EXPECT_EQ(writesOf(S("TypDel")), "");
}

// Under another program's exclusive lock every chosen field stays chosen, with
// blue labels, and the next Speichern writes all of them.
TEST_F(SeveralFieldsTest, CropPlanningKeepsEveryChosenFieldUnderAnExclusiveLock)
{
    TfmAnb &a = openAnb();
    chooseRows([this](int row, Qt::KeyboardModifiers m) { clickRow(row, m); }, 3);
    TypeInto(a.meAnbSorte, S("TypGui"));
    other->lock("BEGIN EXCLUSIVE");
    Click(a.bbtnAnbSave);
    other->release();
    EXPECT_FALSE(messages.errors().isEmpty());
    EXPECT_EQ(anbSelected(), (QList<qint64>{11, 12, 13}));
    EXPECT_TRUE(anbLabelsBlue());
    messages.clear();
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(writesOf(S("TypGui")), "11:1,12:1,13:1");
}

// Of 100 chosen fields two were deleted by another program: Speichern names
// them, takes them out of the choice and writes the other 98.
TEST_F(SeveralFieldsTest, CropPlanningNamesChosenFieldsDeletedElsewhereAndCompletesTheOthers)
{
    testdb::exec(box.databaseFile(),
                 S("DELETE FROM schlag WHERE idSchlag IN (13, 14, 18);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 98) "
                   "INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, ZA) "
                   "SELECT 100 + i, 1, '2025', 100 + i, 'Feld' || i, 1.0, 1 FROM n"));
    TfmAnb &a = openAnb();
    clickRow(0);
    clickRow(99, Qt::ShiftModifier);
    ASSERT_EQ(anbSelected().size(), 100);
    TypeInto(a.meAnbSorte, S("TypHundert"));
    testdb::exec(box.databaseFile(), S("DELETE FROM schlag WHERE idSchlag IN (120, 160)"));
    messages.clear();
    Click(a.bbtnAnbSave);
    const QString told = allMessages();
    EXPECT_TRUE(told.contains(S("120 Feld20")) && told.contains(S("160 Feld60"))) << told.toStdString();
    EXPECT_FALSE(told.contains(S("fehlt noch"))) << told.toStdString();
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE Sorte = 'TypHundert'")), QVariant(qint64(98)));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM writes WHERE what = 'TypHundert'")), QVariant(qint64(98)));
    EXPECT_TRUE(anbSelected().size() <= 1);
    EXPECT_FALSE(anbLabelsBlue());
    // Nothing is left to write: a second Speichern writes the field shown
    // with what it shows, none of the others again.
    messages.clear();
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_LE(value(S("SELECT COUNT(*) FROM writes WHERE what = 'TypHundert'")).toLongLong(), 99);
}

// ---------------------------------------------------------------- the sweep

struct WayOut {
    const char *name;
    std::function<void()> leave;
    bool closes = false;     // the window closes once the input is saved
    bool movesFirst = false; // the list moves before the question: a lock may stop the move itself
};

class SeveralFieldsSweep : public SeveralFieldsTest {
protected:
    // One window's sweep: `open` opens it, `choose` chooses `count` fields
    // (rows 0 on), `type` types the value, `save` is its Speichern,
    // `stillOpen` whether the window is still up, `chosen` the fields chosen
    // in its list; `refusal` refuses field 12's write.
    struct Window {
        std::function<void()> open;
        std::function<void(int count)> choose;
        std::function<void(const QString &)> type;
        std::function<void()> save;
        std::function<bool()> stillOpen;
        std::function<QList<qint64>()> chosen;
        const char *refusal;
        std::function<void()> close;
    };

    void sweep(const Window &window, const QList<WayOut> &ways)
    {
        int n = 0;
        for (const WayOut &way : ways) {
            for (const auto &s : kSituations) {
                SCOPED_TRACE(std::string(way.name) + ", " + s.name);
                const QString typed = S("Typ%1").arg(++n);
                restoreField12();
                const bool one = s.situation == Situation::One;
                const bool severalOnly = s.situation == Situation::Several;
                const QList<qint64> forFields = one           ? QList<qint64>{11}
                                                : severalOnly ? QList<qint64>{11, 12}
                                                              : QList<qint64>{11, 12, 13};
                window.open();
                window.choose(forFields.size());
                window.type(typed);
                messages.clear();
                if (s.situation == Situation::PartWay) {
                    refuse(window.refusal);
                    window.save();
                    ASSERT_EQ(window.chosen(), (QList<qint64>{12, 13})) << allMessages().toStdString();
                    allowAgain();
                    messages.clear();
                }
                if (s.situation == Situation::Deleted)
                    testdb::exec(box.databaseFile(), S("DELETE FROM schlag WHERE idSchlag = 12"));
                if (s.situation == Situation::Locked)
                    other->lock("BEGIN EXCLUSIVE");
                way.leave();
                if (s.situation == Situation::Locked) {
                    other->release();
                    // Named and kept chosen; nothing written. (A move the lock
                    // stopped before anything was asked tried no save.)
                    const QString told = allMessages();
                    if (!way.movesFirst || messages.numbers().contains(7)) {
                        EXPECT_TRUE(told.contains(S("1 Koppel")) && told.contains(S("2 Heide"))
                                    && told.contains(S("3 Bruch")))
                            << told.toStdString();
                    }
                    ASSERT_TRUE(window.stillOpen());
                    EXPECT_EQ(window.chosen(), forFields);
                    EXPECT_EQ(writesOf(typed), "");
                    messages.clear();
                    window.save();
                }
                if (s.situation == Situation::Deleted) {
                    const QString told = allMessages();
                    EXPECT_TRUE(told.contains(S("2 Heide")) && told.contains(S("nicht mehr vorhanden")))
                        << told.toStdString();
                    EXPECT_EQ(writesOf(typed), "11:1,13:1");
                } else {
                    EXPECT_EQ(messages.errors(), QString());
                    EXPECT_EQ(writesOf(typed), expectedWrites(forFields));
                }
                if (way.closes && s.situation != Situation::Locked) {
                    EXPECT_FALSE(window.stillOpen());
                } else if (window.stillOpen()) {
                    EXPECT_TRUE(window.chosen().size() <= 1);
                }
                window.close();
            }
        }
    }
};

TEST_F(SeveralFieldsSweep, CropPlanning)
{
    const auto rows = [this](int row, Qt::KeyboardModifiers m) { clickRow(row, m); };
    const Window window{
        .open = [this] { openAnb(); },
        .choose = [this, rows](int count) { chooseRows(rows, count); },
        .type = [this](const QString &text) { TypeInto(anb->meAnbSorte, text); },
        .save = [this] { Click(anb->bbtnAnbSave); },
        .stillOpen = [this] { return anb && anb->isVisible(); },
        .chosen = [this] { return anbSelected(); },
        .refusal = "BEFORE UPDATE ON schlag WHEN OLD.idSchlag = 12",
        .close =
            [this] {
                if (anb && anb->isVisible()) {
                    messages.answers = {MessageAnswer::No};
                    anb->close();
                }
                messages.answers.clear();
                anb.reset();
            },
    };
    sweep(window, {
                      {"Speichern", [this] { Click(anb->bbtnAnbSave); }},
                      {"click", [this] { clickRow(3); }},
                      {"Ctrl-click", [this] { clickRow(3, Qt::ControlModifier); }},
                      {"Shift-click", [this] { clickRow(3, Qt::ShiftModifier); }},
                      {"key",
                       [this] {
                           anb->GridFrame()->dbgGrid->setFocus();
                           QTest::keyClick(anb->GridFrame()->dbgGrid, Qt::Key_Down);
                       }},
                      {"navigator",
                       [this] {
                           QTest::mouseClick(anb->GridFrame()->dbnGrid->button(DbNavigator::Next),
                                             Qt::LeftButton);
                       },
                       false, true},
                      {"ZF", [this] { closingDialogs([this] { Click(anb->bbtnAnbZF); }); }},
                      {"Übersicht", [this] { Click(anb->bbtnAnbInfo); }},
                      {"Neu", [this] { Click(anb->bbtnAnbNeu); }},
                      {"Zurück", [this] { Click(anb->bbtnAnbClose); }, true},
                      {"closing", [this] { anb->close(); }, true},
                  });
}

TEST_F(SeveralFieldsSweep, CardHead)
{
    const auto rows = [this](int row, Qt::KeyboardModifiers m) { clickField(row, m); };
    const Window window{
        .open = [this] { open(); },
        .choose = [this, rows](int count) { chooseRows(rows, count); },
        .type = [this](const QString &text) { TypeInto(card->meKABeize, text); },
        .save = [this] { Click(card->bbtnKSave); },
        .stillOpen = [this] { return card && card->isVisible(); },
        .chosen = [this] { return selectedFields(); },
        .refusal = "BEFORE UPDATE ON schlag WHEN OLD.idSchlag = 12",
        .close =
            [this] {
                if (card && card->isVisible()) {
                    messages.answers = {MessageAnswer::No};
                    card->close();
                }
                messages.answers.clear();
                card.reset();
            },
    };
    sweep(window, {
                      {"Speichern", [this] { Click(card->bbtnKSave); }},
                      {"click", [this] { clickField(3); }},
                      {"Ctrl-click", [this] { clickField(3, Qt::ControlModifier); }},
                      {"Shift-click", [this] { clickField(3, Qt::ShiftModifier); }},
                      {"key",
                       [this] {
                           card->FieldGrid()->dbgGrid->setFocus();
                           QTest::keyClick(card->FieldGrid()->dbgGrid, Qt::Key_Down);
                       }},
                      {"page change", [this] { showPage(CardPanel::KBoB); }},
                      {"Schlaginfo", [this] { Click(card->bbtnKSchlagInfo); }},
                      {"Zurück", [this] { Click(card->bbtnKClose); }, true},
                      {"Escape", [this] { QTest::keyClick(card.get(), Qt::Key_Escape); }, true},
                  });
}

TEST_F(SeveralFieldsSweep, CardPage)
{
    const auto rows = [this](int row, Qt::KeyboardModifiers m) { clickField(row, m); };
    const Window window{
        .open =
            [this] {
                open();
                showPage(CardPanel::KBoB);
            },
        .choose =
            [this, rows](int count) {
                chooseRows(rows, count);
                Click(card->bbtnKBoBNeu);
            },
        .type =
            [this](const QString &text) {
                TypeInto(card->deKBoBDatum, S("03.09.2025"));
                TypeInto(card->meKBoBBemerk, text);
            },
        .save = [this] { Click(card->bbtnKBoBSave); },
        .stillOpen = [this] { return card && card->isVisible(); },
        .chosen = [this] { return selectedFields(); },
        .refusal = "BEFORE INSERT ON bodenbea WHEN NEW.idSchlag = 12",
        .close =
            [this] {
                if (card && card->isVisible()) {
                    messages.answers = {MessageAnswer::No};
                    card->close();
                }
                messages.answers.clear();
                card.reset();
            },
    };
    sweep(window, {
                      {"Speichern", [this] { Click(card->bbtnKBoBSave); }},
                      {"Abbrechen", [this] { Click(card->bbtnKBoBBreak); }},
                      {"Zurück", [this] { Click(card->bbtnKClose); }, true},
                      {"Escape", [this] { QTest::keyClick(card.get(), Qt::Key_Escape); }, true},
                  });
}

} // namespace
