// The master-data windows when the database refuses: another program holds
// its lock, or the file can only be read. Driven as a user drives them
// (buttons, inputs, the list and its navigator); what the user is told, what
// the window keeps and what lands in the database are checked.

#include "masterdata/anwender.h"
#include "masterdata/betrieb.h"
#include "masterdata/duenger.h"
#include "masterdata/kulturen.h"
#include "masterdata/massnahme.h"
#include "masterdata/psm.h"
#include "masterdata/technik.h"

#include "core/widgets/DbNavigator.h"
#include "core/widgets/GridFrame.h"

#include "masterdata_fixture.h"
#include "read_only_file.h"
#include "other_program.h"
#include "typing.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using mdtest::MessageLog;

// The two ways another program keeps this one from writing: a write lock
// (readers still read) and an exclusive lock (nobody else even reads).
const char *const kLocks[] = {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"};

using mdtest::ClickRow;
using mdtest::Open;

QPushButton *Button(const TMasterEditor &editor, const char *suffix)
{
    auto *button = editor.findChild<QPushButton *>(QStringLiteral("bbtn") + editor.Keys().formKey + QLatin1String(suffix));
    EXPECT_TRUE(button) << suffix;
    return button;
}


class EditorFailures : public ::testing::Test {
protected:
    EditorFailures() : data(box.dbPath()), other(box.dbPath())
    {
        // A lock is given up on at once, not after the usual wait.
        data.dm.ucFeldra->setBusyTimeout(20);
    }

    qint64 Count(const QString &table) const
    {
        return box.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    mdtest::Sandbox box;
    mdtest::DataModuleFixture data;
    OtherProgram other;
    MessageLog log;
};

// ------------------------------------------------ saving while locked

TEST_F(EditorFailures, SaveWhileAnotherProgramLocksTheDatabaseKeepsTheInputAndStoresItOnceLater)
{
    for (const bool newRecord : {true, false}) {
        for (const char *lock : kLocks) {
            SCOPED_TRACE(std::string(newRecord ? "new record, " : "changed record, ") + lock);
            log.clear();
            auto fm = Open<TfmMassn>();
            const QString before = box.dump(QStringLiteral("massnahme"));
            if (newRecord)
                Click(fm->bbtnMassnNeu);
            else
                ClickRow(*fm, 1);
            const QString listedBefore = fm->ListDataset()->fieldByName(QStringLiteral("MassnArt")).asString();
            TypeInto(fm->meMassnArt, QStringLiteral("Walzen"));

            other.lock(lock);
            Click(fm->bbtnMassnSave);
            other.release();

            ASSERT_EQ(log.size(), 1);
            EXPECT_EQ(log.at(0).kind, MessageKind::Error);
            EXPECT_TRUE(log.at(0).text.contains(QStringLiteral("anderes Programm"))) << log.at(0).text.toStdString();
            EXPECT_EQ(box.dump(QStringLiteral("massnahme")), before);
            EXPECT_EQ(fm->meMassnArt->text(), QStringLiteral("Walzen"));
            EXPECT_EQ(fm->ListDataset()->state(), DatasetState::Browse);
            EXPECT_EQ(fm->ListDataset()->fieldByName(QStringLiteral("MassnArt")).asString(), listedBefore);
            EXPECT_EQ(fm->ListDataset()->recordCount(), 6);
            EXPECT_EQ(fm->GridFrame()->dbgGrid->model()->rowCount(), 6);

            // Once the other program is done, the same Save stores the input once.
            Click(fm->bbtnMassnSave);
            EXPECT_EQ(log.size(), 1) << log.errors().toStdString();
            EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM massnahme WHERE MassnArt = 'Walzen'")).toInt(), 1);
            EXPECT_EQ(Count(QStringLiteral("massnahme")), newRecord ? 7 : 6);
            box.exec(QStringLiteral("DELETE FROM massnahme WHERE idMassn > 6; "
                                    "UPDATE massnahme SET MassnArt = '%1' WHERE MassnArt = 'Walzen'")
                         .arg(listedBefore));
        }
    }
}

template <class Editor>
void NewRecordUnderAnExclusiveLock(mdtest::Sandbox &box, OtherProgram &other, MessageLog &log)
{
    auto fm = Open<Editor>();
    const QString table = fm->Keys().table;
    SCOPED_TRACE(table.toStdString());
    const QString before = box.dump(table);
    log.clear();
    Click(Button(*fm, "Neu"));
    other.lock("BEGIN EXCLUSIVE");
    Click(Button(*fm, "Save"));
    other.release();

    EXPECT_EQ(log.size(), 1);
    EXPECT_FALSE(log.errors().isEmpty());
    EXPECT_EQ(box.dump(table), before);
    EXPECT_EQ(fm->ListDataset()->state(), DatasetState::Browse);
    EXPECT_EQ(fm->ListDataset()->recordCount(), fm->GridFrame()->dbgGrid->model()->rowCount());
    EXPECT_FALSE(fm->ListDataset()->updatesPending());
}

TEST_F(EditorFailures, EveryEditorSurvivesASaveOfANewRecordThatTheLockRefuses)
{
    NewRecordUnderAnExclusiveLock<TfmBetr>(box, other, log);
    NewRecordUnderAnExclusiveLock<TfmDg>(box, other, log);
    NewRecordUnderAnExclusiveLock<TfmPsm>(box, other, log);
    NewRecordUnderAnExclusiveLock<TfmAnw>(box, other, log);
    NewRecordUnderAnExclusiveLock<TfmKult>(box, other, log);
    NewRecordUnderAnExclusiveLock<TfmTech>(box, other, log);
    NewRecordUnderAnExclusiveLock<TfmMassn>(box, other, log);
}

// ------------------------------------------------ a switch that the lock refuses

// The rows the list highlights, in order.
QList<int> HighlightedRows(const TMasterEditor &editor)
{
    QList<int> rows;
    for (const QModelIndex &index : editor.GridFrame()->dbgGrid->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Input typed for the first row, a click on the second, Yes, and the lock
// refuses the save: the list highlights the row whose record the inputs
// show, and Delete takes that one, never the row only clicked at.
template <class Editor, class Form, class Input>
void FailedSwitch(mdtest::Sandbox &box, OtherProgram &other, MessageLog &log, Input *Form::*input,
                  const QString &typed)
{
    for (const char *lock : kLocks) {
        auto fm = Open<Editor>();
        const QString table = fm->Keys().table;
        SCOPED_TRACE(table.toStdString() + ", " + lock);
        ClickRow(*fm, 0);
        const qint64 shown = fm->ShownKey();
        TypeInto((*fm).*input, typed);
        log.clear();
        log.answers = {MessageAnswer::Yes};

        other.lock(lock);
        ClickRow(*fm, 1);
        other.release();

        ASSERT_EQ(log.numbers(), (QList<int>{7, 0}));
        EXPECT_EQ(log.at(1).kind, MessageKind::Error);
        EXPECT_EQ(((*fm).*input)->text(), typed);
        EXPECT_EQ(fm->ShownKey(), shown);
        EXPECT_EQ(fm->ListDataset()->fieldByName(fm->Keys().keyField).asInteger(), shown);
        EXPECT_EQ(fm->GridFrame()->dbgGrid->currentIndex().row(), 0);
        EXPECT_EQ(HighlightedRows(*fm), QList<int>{0});

        // Delete then takes the record highlighted and shown, and only that.
        const QString key = fm->Keys().keyField;
        const qint64 count = box.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
        box.exec(
            QStringLiteral("CREATE TABLE kept AS SELECT * FROM %1 WHERE %2 = %3").arg(table, key).arg(shown));
        log.answers = {MessageAnswer::Yes};
        Click(Button(*fm, "Del"));
        EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(), count - 1);
        EXPECT_EQ(
            box.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(table, key).arg(shown))
                .toInt(),
            0);

        // The next lock meets the table as it was.
        fm.reset();
        box.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM kept; DROP TABLE kept").arg(table));
        if (dmDidud && dmDidud->uqBetr)
            dmDidud->uqBetr->refresh();
    }
}

TEST_F(EditorFailures, AfterASwitchThatTheLockRefusesEveryEditorHighlightsTheRowItShows)
{
    FailedSwitch<TfmBetr>(box, other, log, &TfmBetr::meBetrOrt, QStringLiteral("Wohin"));
    FailedSwitch<TfmDg>(box, other, log, &TfmDg::meDgDgName, QStringLiteral("Wohin"));
    FailedSwitch<TfmPsm>(box, other, log, &TfmPsm::mePsmProdukt, QStringLiteral("Wohin"));
    FailedSwitch<TfmAnw>(box, other, log, &TfmAnw::meAnwName, QStringLiteral("Wohin"));
    FailedSwitch<TfmKult>(box, other, log, &TfmKult::meKultName, QStringLiteral("Wohin"));
    FailedSwitch<TfmTech>(box, other, log, &TfmTech::meTechTyp, QStringLiteral("Wohin"));
    FailedSwitch<TfmMassn>(box, other, log, &TfmMassn::meMassnArt, QStringLiteral("Wohin"));
}

// ------------------------------------------------ a record that is gone

// The record on display is deleted (by another program, or with the list's
// navigator) while input typed for it waits: whichever way leads to its
// save, the user is told it is gone and nothing is written. The input stays
// while the list still holds the record.
TEST_F(EditorFailures, ASaveForARecordThatIsGoneSaysSoOnEveryWayToIt)
{
    enum class Way { SaveButton, ListMove, New, Back, NavigatorDelete };
    const struct {
        const char *what;
        Way way;
        QList<int> numbers; // the messages before the error
    } cases[] = {
        {"Save", Way::SaveButton, {}},
        {"Yes on a move in the list", Way::ListMove, {7}},
        {"Yes on New", Way::New, {7}},
        {"Yes on Back", Way::Back, {7}},
        {"Yes after the navigator's delete", Way::NavigatorDelete, {0, 7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = box.dump(QStringLiteral("technik"));
        box.exec(QStringLiteral("CREATE TABLE kept AS SELECT * FROM technik"));
        auto fm = Open<TfmTech>();
        ClickRow(*fm, 2);
        const qint64 shown = fm->ShownKey();
        TypeInto(fm->meTechTyp, QStringLiteral("Striegel 12 m"));
        log.clear();
        if (c.way != Way::NavigatorDelete)
            box.exec(QStringLiteral("DELETE FROM technik WHERE idTechnik = %1").arg(shown));

        switch (c.way) {
        case Way::SaveButton: Click(fm->bbtnTechSave); break;
        case Way::ListMove: ClickRow(*fm, 4); break;
        case Way::New: Click(fm->bbtnTechNeu); break;
        case Way::Back: Click(fm->bbtnTechClose); break;
        case Way::NavigatorDelete: Click(fm->GridFrame()->dbnGrid->button(DbNavigator::Delete)); break;
        }

        QList<int> expected = c.numbers;
        expected.append(0);
        ASSERT_EQ(log.numbers(), expected);
        EXPECT_EQ(log.shown.last().kind, MessageKind::Error);
        EXPECT_TRUE(log.shown.last().text.contains(
            QStringLiteral("Der Datensatz wurde in der Tabelle technik nicht gefunden")))
            << log.shown.last().text.toStdString();
        EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM technik WHERE TechnikTyp = 'Striegel 12 m'"))
                      .toInt(),
                  0);
        EXPECT_TRUE(fm->isVisible());
        EXPECT_FALSE(fm->NewEntry());
        if (c.way == Way::NavigatorDelete) {
            // Gone from the list too: the inputs show the record the list
            // stands on and highlights, the one a delete would take.
            Dataset &list = *fm->ListDataset();
            EXPECT_EQ(fm->ShownKey(), list.fieldByName(QStringLiteral("idTechnik")).asInteger());
            EXPECT_EQ(fm->meTechTyp->text(), list.fieldByName(QStringLiteral("TechnikTyp")).asString());
            EXPECT_EQ(fm->GridFrame()->SelectedBookmarks(), QList<Bookmark>{list.bookmark()});
        } else {
            EXPECT_EQ(fm->meTechTyp->text(), QStringLiteral("Striegel 12 m"));
        }

        fm.reset();
        box.exec(
            QStringLiteral("DELETE FROM technik; INSERT INTO technik SELECT * FROM kept; DROP TABLE kept"));
        EXPECT_EQ(box.dump(QStringLiteral("technik")), before);
    }
}

// ------------------------------------------------ deleting while locked

TEST_F(EditorFailures, NavigatorDeleteThatTheLockRefusesKeepsTheRecordWhereItWasAndNoLaterSaveDeletesIt)
{
    for (const char *lock : kLocks) {
        SCOPED_TRACE(lock);
        auto fm = Open<TfmMassn>();
        ClickRow(*fm, 2);
        const QString shown = fm->meMassnArt->text();
        const qint64 key = fm->ListDataset()->fieldByName(QStringLiteral("idMassn")).asInteger();
        log.clear();

        other.lock(lock);
        Click(fm->GridFrame()->dbnGrid->button(DbNavigator::Delete));
        other.release();

        // The navigator asked its own question (not message 6), then told the error.
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log.at(0).buttons, MessageButtons::YesNo);
        EXPECT_EQ(log.at(0).kind, MessageKind::Info);
        EXPECT_EQ(log.numbers(), (QList<int>{0, 0}));
        EXPECT_EQ(log.at(1).kind, MessageKind::Error);
        EXPECT_TRUE(log.at(1).text.contains(QStringLiteral("anderes Programm"))) << log.at(1).text.toStdString();

        EXPECT_EQ(fm->ListDataset()->recordCount(), 6);
        EXPECT_EQ(fm->ListDataset()->currentRow(), 2);
        EXPECT_EQ(fm->ListDataset()->fieldByName(QStringLiteral("idMassn")).asInteger(), key);
        EXPECT_EQ(fm->GridFrame()->dbgGrid->currentIndex().row(), 2);
        EXPECT_EQ(fm->meMassnArt->text(), shown);

        // Saving another record later stores that one and deletes nothing.
        ClickRow(*fm, 0);
        TypeInto(fm->meMassnArt, QStringLiteral("Vorauflauf Herbst"));
        Click(fm->bbtnMassnSave);
        EXPECT_EQ(log.size(), 2) << log.errors().toStdString();
        EXPECT_EQ(Count(QStringLiteral("massnahme")), 6);
        EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM massnahme WHERE idMassn = %1").arg(key)).toInt(), 1);
        EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM massnahme WHERE MassnArt = 'Vorauflauf Herbst'")).toInt(), 1);
        box.exec(QStringLiteral("UPDATE massnahme SET MassnArt = 'Vorauflauf' WHERE MassnArt = 'Vorauflauf Herbst'"));
    }
}

TEST_F(EditorFailures, DeleteButtonThatTheLockRefusesLeavesTheCursorOnTheRecord)
{
    auto fm = Open<TfmAnw>();
    ClickRow(*fm, 1);
    const QString shown = fm->meAnwName->text();
    log.clear();

    other.lock("BEGIN IMMEDIATE");
    Click(fm->bbtnAnwDel);
    other.release();

    EXPECT_EQ(log.numbers(), (QList<int>{6, 0}));
    EXPECT_EQ(log.at(1).kind, MessageKind::Error);
    EXPECT_EQ(fm->ListDataset()->recordCount(), 4);
    EXPECT_EQ(fm->ListDataset()->currentRow(), 1);
    EXPECT_EQ(fm->ListDataset()->fieldByName(QStringLiteral("AnwName")).asString(), shown);
    EXPECT_EQ(fm->GridFrame()->dbgGrid->currentIndex().row(), 1);
    EXPECT_EQ(fm->meAnwName->text(), shown);
    EXPECT_FALSE(fm->ListDataset()->updatesPending());

    // The same Delete, once the lock is gone, deletes that record.
    Click(fm->bbtnAnwDel);
    EXPECT_EQ(Count(QStringLiteral("anwender")), 3);
    EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM anwender WHERE AnwName = '%1'").arg(shown)).toInt(), 0);
}

// Return on a message box closes it at the key's press; the release reaches
// the list the user clicked last. That release is no move: it neither asks
// message 7 again nor saves, so the lock's message comes once and the input
// stays for a Save once the lock is gone. A key pressed and released in the
// list still moves it, asking first.
TEST_F(EditorFailures, TheReleaseOfTheKeyThatClosedAMessageIsNoMoveInTheList)
{
    auto fm = Open<TfmAnw>();
    QTableView *grid = fm->GridFrame()->dbgGrid;
    ClickRow(*fm, 1);
    const qint64 typedFor = fm->ShownKey();
    TypeInto(fm->meAnwName, QStringLiteral("Huber"));
    log.clear();
    int released = 0;
    log.afterEach = [&](const MessageRequest &) {
        if (++released <= 6)
            ReleaseAfterBox(grid);
    };

    other.lock("BEGIN IMMEDIATE");
    ClickRow(*fm, 2);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    other.release();
    log.afterEach = nullptr;

    EXPECT_EQ(log.numbers(), (QList<int>{7, 0}));
    EXPECT_EQ(fm->meAnwName->text(), QStringLiteral("Huber"));
    EXPECT_EQ(fm->ShownKey(), typedFor);
    EXPECT_TRUE(fm->IsModified());

    log.clear();
    log.answers = {MessageAnswer::Yes};
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(log.numbers(), QList<int>{7});
    EXPECT_EQ(box.value(QStringLiteral("SELECT AnwName FROM anwender WHERE idAnw = %1").arg(typedFor)).toString(),
              QStringLiteral("Huber"));
}

// ------------------------------------------------ a database that can only be read

class ReadOnlyDatabase : public ::testing::Test {
protected:
    mdtest::Sandbox box;
    ReadOnlyFile readOnly{box.dbPath()};
    std::unique_ptr<mdtest::DataModuleFixture> data;
    MessageLog log;

    void SetUp() override
    {
        if (!readOnly.usable())
            GTEST_SKIP() << "this process can still write the database here";
        data = std::make_unique<mdtest::DataModuleFixture>(box.dbPath());
    }
};

TEST_F(ReadOnlyDatabase, SaveShowsMessage5KeepsTheInputAndTheListCannotDelete)
{
    const QString before = box.dump(QStringLiteral("technik"));
    for (const bool newRecord : {false, true}) {
        SCOPED_TRACE(newRecord ? "new record" : "changed record");
        auto fm = Open<TfmTech>();
        EXPECT_FALSE(fm->GridFrame()->dbnGrid->button(DbNavigator::Delete)->isEnabled());
        log.clear();
        if (newRecord)
            Click(fm->bbtnTechNeu);
        TypeInto(fm->meTechTyp, QStringLiteral("Striegel 12 m"));
        Click(fm->bbtnTechSave);

        EXPECT_EQ(log.numbers(), QList<int>{5});
        EXPECT_EQ(log.at(0).kind, MessageKind::Warning);
        EXPECT_EQ(fm->meTechTyp->text(), QStringLiteral("Striegel 12 m"));
        EXPECT_EQ(fm->ListDataset()->recordCount(), 9);
    }
    EXPECT_EQ(box.dump(QStringLiteral("technik")), before);
}

// Yes to message 7 where nothing can be saved: message 5, and whatever was
// to follow (closing, another record, a new one) does not happen, so the
// input is not lost.
TEST_F(ReadOnlyDatabase, AYesThatCannotSaveKeepsTheWindowTheRecordAndTheInput)
{
    const QString before = box.dump(QStringLiteral("technik"));
    const struct {
        const char *what;
        void (*act)(TfmTech &);
    } cases[] = {
        {"Back", [](TfmTech &fm) { Click(fm.bbtnTechClose); }},
        {"closing", [](TfmTech &fm) { EXPECT_FALSE(fm.close()); }},
        {"a move in the list", [](TfmTech &fm) { ClickRow(fm, 5); }},
        {"New", [](TfmTech &fm) { Click(fm.bbtnTechNeu); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto fm = Open<TfmTech>();
        ClickRow(*fm, 2);
        const qint64 shown = fm->ShownKey();
        TypeInto(fm->meTechTyp, QStringLiteral("Striegel 12 m"));
        log.clear();
        log.answers = {MessageAnswer::Yes};

        c.act(*fm);

        EXPECT_EQ(log.numbers(), (QList<int>{7, 5}));
        EXPECT_TRUE(fm->isVisible());
        EXPECT_FALSE(fm->NewEntry());
        EXPECT_EQ(fm->meTechTyp->text(), QStringLiteral("Striegel 12 m"));
        EXPECT_EQ(fm->ShownKey(), shown);
        EXPECT_EQ(fm->ListDataset()->fieldByName(QStringLiteral("idTechnik")).asInteger(), shown);
        EXPECT_EQ(HighlightedRows(*fm), QList<int>{2});

        // No lets the window go without the input.
        log.answers = {MessageAnswer::No};
        Click(fm->bbtnTechClose);
        EXPECT_FALSE(fm->isVisible());
    }
    EXPECT_EQ(box.dump(QStringLiteral("technik")), before);
}

TEST_F(ReadOnlyDatabase, DeleteButtonTellsTheFileIsReadOnlyAndKeepsTheRecord)
{
    const QString before = box.dump(QStringLiteral("technik"));
    auto fm = Open<TfmTech>();
    ClickRow(*fm, 3);
    const QString shown = fm->meTechTyp->text();
    Click(fm->bbtnTechDel);

    EXPECT_EQ(log.numbers(), (QList<int>{6, 0}));
    EXPECT_TRUE(log.at(1).text.contains(QStringLiteral("schreibgeschützt"))) << log.at(1).text.toStdString();
    EXPECT_EQ(box.dump(QStringLiteral("technik")), before);
    EXPECT_EQ(fm->ListDataset()->recordCount(), 9);
    EXPECT_EQ(fm->ListDataset()->currentRow(), 3);
    EXPECT_EQ(fm->meTechTyp->text(), shown);
}

} // namespace
