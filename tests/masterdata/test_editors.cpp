// The master-data windows driven as a user drives them: real widgets
// (offscreen), keys and clicks through QTest, message boxes answered by the
// log, and what lands in the database read back through a connection of its
// own.

#include "masterdata/anwender.h"
#include "masterdata/betrieb.h"
#include "masterdata/duenger.h"
#include "masterdata/kulturen.h"
#include "masterdata/massnahme.h"
#include "masterdata/psm.h"
#include "masterdata/technik.h"

#include "shell/FormDispatcher.h"
#include "core/widgets/DbNavigator.h"
#include "core/widgets/GridFrame.h"
#include "core/services/IniFile.h"

#include "masterdata_fixture.h"
#include "typing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using mdtest::MessageLog;

constexpr MessageAnswer kYes = MessageAnswer::Yes;
constexpr MessageAnswer kNo = MessageAnswer::No;

using mdtest::ClickRow;
using mdtest::Open;

// Each test gets a fresh sandbox database, a data module opened on its file and a message log that
// records every box shown and answers questions from its queue. Members are built in declaration
// order, so box must stay declared before data, whose constructor reads box.dbPath().
class Editors : public ::testing::Test {
protected:
    // Master data by default; NewDatabase passes Empty to start from tables with no rows.
    explicit Editors(mdtest::Sandbox::Content content = mdtest::Sandbox::Content::MasterData)
        : box(content), data(box.dbPath())
    {
    }

    // Counts rows through the sandbox's query rather than the window's dataset, so it reports what
    // was committed to the file, whatever the list still holds.
    qint64 Count(const QString &table) const
    {
        return box.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    mdtest::Sandbox box;
    mdtest::DataModuleFixture data;
    MessageLog log;
};

// The same fixture on an empty database, for the first-run test.
class NewDatabase : public Editors {
protected:
    NewDatabase() : Editors(mdtest::Sandbox::Content::Empty) {}
};

// ---------------------------------------------------------------- the cycle

TEST_F(Editors, OperatorEditorNewSaveChangeDeleteAndMovingAway)
{
    // Open returns an owning pointer to a shown editor, and the list is sorted by name, so the
    // first operator by name is in the inputs at once.
    auto fm = Open<TfmAnw>();
    EXPECT_EQ(fm->meAnwName->text(), QStringLiteral("Hans Becker")); // first by name

    // New empties the input; the list cannot be used while typing.
    Click(fm->bbtnAnwNeu);
    EXPECT_EQ(fm->meAnwName->text(), QString());
    // While a new record is pending, the list panel and New are disabled, so the user can neither
    // move away nor start a second new record.
    EXPECT_FALSE(fm->pAnwGrid->isEnabled());
    EXPECT_FALSE(fm->bbtnAnwNeu->isEnabled());
    TypeInto(fm->meAnwName, QStringLiteral("Zacharias Ziegler"));
    Click(fm->bbtnAnwSave);

    // The key is read through the sandbox; the ASSERT stops the test if the insert did not land,
    // because the queries below append key.toString() to their SQL.
    const QVariant key = box.value(QStringLiteral("SELECT idAnw FROM anwender WHERE AnwName = 'Zacharias Ziegler'"));
    ASSERT_FALSE(key.isNull());
    // Four seeded operators plus the one just saved.
    EXPECT_EQ(Count(QStringLiteral("anwender")), 5);
    EXPECT_TRUE(fm->pAnwGrid->isEnabled());
    EXPECT_EQ(fm->ListDataset()->recordCount(), 5);
    EXPECT_EQ(fm->ListDataset()->fieldByName(QStringLiteral("AnwName")).asString(), QStringLiteral("Zacharias Ziegler"));

    // A change saved updates the same record (its key was read back).
    TypeInto(fm->meAnwName, QStringLiteral("Zacharias Ziegler jun."));
    Click(fm->bbtnAnwSave);
    EXPECT_EQ(box.value(QStringLiteral("SELECT AnwName FROM anwender WHERE idAnw = ") + key.toString()).toString(),
              QStringLiteral("Zacharias Ziegler jun."));
    EXPECT_EQ(Count(QStringLiteral("anwender")), 5);
    // No message box at all came up for the whole New, Save, change and Save sequence.
    EXPECT_TRUE(log.shown.isEmpty());

    // Delete asks message 6; No keeps the record, Yes deletes it, and the
    // list then shows its new last record.
    log.answers = {kNo};
    // Each question takes the next answer from log.answers; this No leaves the count at 5.
    Click(fm->bbtnAnwDel);
    EXPECT_EQ(Count(QStringLiteral("anwender")), 5);
    log.answers = {kYes};
    Click(fm->bbtnAnwDel);
    // log.numbers lists the message numbers shown, here the two Delete questions, No then Yes.
    EXPECT_EQ(log.numbers(), (QList<int>{6, 6}));
    EXPECT_EQ(Count(QStringLiteral("anwender")), 4);
    EXPECT_EQ(fm->meAnwName->text(), QStringLiteral("Marie Jürgensen"));

    // Unsaved input, then a click on another row: message 7. No discards
    // it and shows the clicked row.
    log.shown.clear();
    TypeInto(fm->meAnwName, QStringLiteral("Marie Jürgensen-Hansen"));
    log.answers = {kNo};
    ClickRow(*fm, 0);
    EXPECT_EQ(log.numbers(), QList<int>{7});
    EXPECT_EQ(fm->meAnwName->text(), QStringLiteral("Hans Becker"));
    // Reading key 4 shows that the record whose input was discarded still holds its old name.
    EXPECT_EQ(box.value(QStringLiteral("SELECT AnwName FROM anwender WHERE idAnw = 4")).toString(),
              QStringLiteral("Marie Jürgensen"));

    // Yes saves the input into the record it belongs to.
    TypeInto(fm->meAnwName, QStringLiteral("Hans Becker sen."));
    log.answers = {kYes};
    // The input was typed while row 0 (key 1) was shown; the check on idAnw 1 proves Yes saved it
    // there, not into the row clicked.
    ClickRow(*fm, 1);
    EXPECT_EQ(box.value(QStringLiteral("SELECT AnwName FROM anwender WHERE idAnw = 1")).toString(),
              QStringLiteral("Hans Becker sen."));
    EXPECT_EQ(Count(QStringLiteral("anwender")), 4);
}

TEST_F(Editors, BackWithUnsavedInputAsksAndSavesOnYesOnly)
{
    // One round per answer, each with its own window, which the smart pointer destroys at the end
    // of the round.
    for (const MessageAnswer answer : {kNo, kYes}) {
        auto fm = Open<TfmTech>();
        Click(fm->bbtnTechNeu);
        TypeInto(fm->meTechTyp, QStringLiteral("Striegel 12 m"));
        log.shown.clear();
        log.answers = {answer};
        Click(fm->bbtnTechClose);
        EXPECT_EQ(log.numbers(), QList<int>{7});
        // Back closes the window whichever answer is given; only the database content differs.
        EXPECT_FALSE(fm->isVisible());
        EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM technik WHERE TechnikTyp = 'Striegel 12 m'")).toInt(),
                  answer == kYes ? 1 : 0);
    }
}

TEST_F(Editors, FailedSaveKeepsTheInputAndTheDatabaseAndCanBeRepeated)
{
    // The trigger aborts every insert into massnahme with the text 'gesperrt', so the save fails
    // inside the database while the window itself sees no problem beforehand.
    box.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON massnahme BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    const QString before = box.dump(QStringLiteral("massnahme"));
    auto fm = Open<TfmMassn>();
    Click(fm->bbtnMassnNeu);
    TypeInto(fm->meMassnArt, QStringLiteral("Walzen"));
    Click(fm->bbtnMassnSave);

    // Exactly one message, captioned FEHLER, carrying the database's own error text.
    ASSERT_EQ(log.shown.size(), 1);
    EXPECT_EQ(log.shown[0].caption, QStringLiteral("FEHLER"));
    EXPECT_TRUE(log.shown[0].text.contains(QStringLiteral("gesperrt")));
    EXPECT_EQ(box.dump(QStringLiteral("massnahme")), before);
    EXPECT_EQ(fm->meMassnArt->text(), QStringLiteral("Walzen"));
    EXPECT_TRUE(fm->isVisible());
    // The list holds as many rows as the table, so the refused record left no extra row behind in
    // it.
    EXPECT_EQ(fm->ListDataset()->recordCount(), Count(QStringLiteral("massnahme")));

    // Once the database takes it, the same Save appends exactly one record.
    box.exec(QStringLiteral("DROP TRIGGER refuse"));
    // The same Save again without retyping: the pending input was kept for it.
    Click(fm->bbtnMassnSave);
    EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM massnahme WHERE MassnArt = 'Walzen'")).toInt(), 1);
}

TEST_F(Editors, EveryWayOfClosingAsksAboutUnsavedInput)
{
    // close() is what Alt+F4 and a window manager's close button send;
    // Escape is Zurück, in the input and in the list alike.
    enum class Way { Close, EscapeInInput, EscapeInList };
    // Three ways times two answers; the trace number has the way as its tens digit and the
    // answer's enum value as its units digit.
    for (const Way way : {Way::Close, Way::EscapeInInput, Way::EscapeInList}) {
        for (const MessageAnswer answer : {kNo, kYes}) {
            SCOPED_TRACE(int(way) * 10 + int(answer));
            auto fm = Open<TfmMassn>();
            ClickRow(*fm, 1);
            const QString was = fm->meMassnArt->text();
            TypeInto(fm->meMassnArt, QStringLiteral("Walzen"));
            log.shown.clear();
            log.answers = {answer};
            switch (way) {
            // close() returns true because the window does go away after the question.
            case Way::Close: EXPECT_TRUE(fm->close()); break;
            case Way::EscapeInInput: QTest::keyClick(fm->meMassnArt, Qt::Key_Escape); break;
            case Way::EscapeInList: QTest::keyClick(fm->GridFrame()->dbgGrid, Qt::Key_Escape); break;
            }
            EXPECT_EQ(log.numbers(), QList<int>{7});
            EXPECT_FALSE(fm->isVisible());
            EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM massnahme WHERE MassnArt = 'Walzen'")).toInt(),
                      answer == kYes ? 1 : 0);
            // Puts back the row's text so the next round starts from the seed; after a No nothing
            // matches and nothing changes.
            box.exec(QStringLiteral("UPDATE massnahme SET MassnArt = '%1' WHERE MassnArt = 'Walzen'").arg(was));
        }
    }
    // Without input Escape closes at once, without a question.
    {
        auto fm = Open<TfmAnw>();
        log.shown.clear();
        QTest::keyClick(fm->meAnwName, Qt::Key_Escape);
        // With nothing typed, no message is logged at all.
        EXPECT_TRUE(log.isEmpty());
        EXPECT_FALSE(fm->isVisible());
    }
    // When the save that Yes asked for fails, the window stays with the input.
    box.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON massnahme BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    auto fm = Open<TfmMassn>();
    Click(fm->bbtnMassnNeu);
    TypeInto(fm->meMassnArt, QStringLiteral("Striegeln"));
    log.shown.clear();
    log.answers = {kYes};
    // false from close() means the close was refused; the log holds message 7 and then the error.
    EXPECT_FALSE(fm->close());
    EXPECT_TRUE(fm->isVisible());
    EXPECT_EQ(fm->meMassnArt->text(), QStringLiteral("Striegeln"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(1).kind, MessageKind::Error);
}

TEST_F(Editors, NewFocusesTheFirstInputAndASaveHighlightsTheSavedRow)
{
    auto fm = Open<TfmDg>();
    // hasFocus is only true in the active window, so the window is activated before checking where
    // New puts the focus.
    QApplication::setActiveWindow(fm.get());
    ClickRow(*fm, 2);
    Click(fm->bbtnDgNeu);
    EXPECT_TRUE(fm->meDgDgName->hasFocus());
    TypeKeys(fm->meDgDgName, QStringLiteral("Bittersalz"));
    Click(fm->bbtnDgSave);
    const TfrmDBG *grid = fm->GridFrame();
    const int current = fm->ListDataset()->currentRow();
    EXPECT_EQ(fm->ListDataset()->fieldByName(QStringLiteral("DungName")).asString(), QStringLiteral("Bittersalz"));
    // Exactly one row is highlighted, and it is the current row, the one holding the saved
    // fertiliser.
    const QModelIndexList highlighted = grid->dbgGrid->selectionModel()->selectedRows();
    ASSERT_EQ(highlighted.size(), 1);
    EXPECT_EQ(highlighted.first().row(), current);
}

TEST_F(Editors, LimeValuesKeepTheirSignAndOtherAmountsRefuseTheMinus)
{
    {
        auto fm = Open<TfmDg>();
        Click(fm->bbtnDgNeu);
        TypeInto(fm->meDgDgName, QStringLiteral("Schwefelsaures Ammoniak"));
        // The lime input takes a minus; the sulfur input drops it, so -24 is stored as 24.
        TypeInto(fm->fseDgCaO, QStringLiteral("-60"));
        TypeInto(fm->fseDgS, QStringLiteral("-24"));
        // Tab moves the focus out of the sulfur input before Save is clicked.
        QTest::keyClick(fm->fseDgS, Qt::Key_Tab);
        Click(fm->bbtnDgSave);
        EXPECT_EQ(box.query(QStringLiteral("SELECT CaO, S FROM duenger WHERE DungName = 'Schwefelsaures Ammoniak'")),
                  (QList<QVariantList>{{-60.0, 24.0}}));
    }
    // A crop whose lime need is negative keeps it when another value is saved.
    box.exec(QStringLiteral("UPDATE kultur SET CaO = -50 WHERE idKultur = 11"));
    auto fm = Open<TfmKult>();
    // locate moves the list onto crop 11; clicking that same row then loads it into the inputs,
    // which show the decimal comma.
    ASSERT_TRUE(fm->ListDataset()->locate(QStringLiteral("idKultur"), QVariant::fromValue<qint64>(11)));
    ClickRow(*fm, fm->ListDataset()->currentRow());
    EXPECT_EQ(fm->fseKultCaO->text(), QStringLiteral("-50,00"));
    TypeInto(fm->fseKultN, QStringLiteral("190"));
    Click(fm->bbtnKultSave);
    // Only N changed to 190; the negative lime need read into the inputs went back unchanged.
    EXPECT_EQ(box.query(QStringLiteral("SELECT N, CaO FROM kultur WHERE idKultur = 11")),
              (QList<QVariantList>{{190.0, -50.0}}));
    EXPECT_EQ(log.errors(), QString());
}

TEST_F(Editors, SaveIntoAListThatCannotBeModifiedShowsMessage5AndWritesNothing)
{
    const QString before = box.dump(QStringLiteral("anwender"));
    auto fm = Open<TfmAnw>();
    // With the list dataset set read-only, Save must refuse with warning 5 before anything reaches
    // the database.
    fm->ListDataset()->setReadOnly(true);
    TypeInto(fm->meAnwName, QStringLiteral("Niemand"));
    Click(fm->bbtnAnwSave);
    EXPECT_EQ(log.numbers(), QList<int>{5});
    EXPECT_EQ(log.shown[0].caption, QStringLiteral("WARNUNG"));
    EXPECT_EQ(box.dump(QStringLiteral("anwender")), before);
    EXPECT_EQ(fm->meAnwName->text(), QStringLiteral("Niemand"));
}

// ------------------------------------------- one round trip per editor

TEST_F(Editors, FarmEditorWritesTheFarmListOfTheMainWindowAndTakesDigitsOnlyAsRegistrationNumber)
{
    auto fm = Open<TfmBetr>();
    Click(fm->bbtnBetrNeu);
    EXPECT_TRUE(fm->bbtnBetrNeu->isEnabled()); // the farm editor keeps New usable
    // The letter is dropped from "2760a1", leaving 27601, and one message lists what the input
    // accepts.
    TypeInto(fm->meBetrRegnr, QStringLiteral("2760a1"));
    EXPECT_EQ(fm->meBetrRegnr->text(), QStringLiteral("27601"));
    ASSERT_EQ(log.shown.size(), 1);
    EXPECT_TRUE(log.shown[0].text.startsWith(QStringLiteral("Nur folgende Eingaben erlaubt")));
    TypeInto(fm->meBetrNachname, QStringLiteral("Schröder"));
    TypeInto(fm->meBetrPlz, QStringLiteral("24768"));
    TypeInto(fm->meBetrOrt, QStringLiteral("Rendsburg"));
    Click(fm->bbtnBetrSave);

    // The seed has two farms, so the new one gets key 3; an untouched first name is stored as an
    // empty string.
    EXPECT_EQ(box.query(QStringLiteral("SELECT Egnr, Nachname, Plz, Ort, Vorname FROM betrieb WHERE idBetrieb = 3")),
              (QList<QVariantList>{{QStringLiteral("27601"), QStringLiteral("Schröder"), QStringLiteral("24768"),
                                    QStringLiteral("Rendsburg"), QStringLiteral("")}}));
    // The main window's farm list now has the new farm and has made it current.
    EXPECT_EQ(data.dm.uqBetr->recordCount(), 3);
    EXPECT_EQ(data.dm.CurrentFarmId(), 3);
}

// A farm's fields and their records hang on the farm: a farm that still has
// fields is not deleted, by the Delete button nor by the list's navigator,
// and the user is told how many fields in which crop years are in the way.
// A farm without fields is deleted as before.
TEST_F(Editors, AFarmWithFieldsIsNotDeletedAndTheMessageNamesItsFieldsAndYears)
{
    // Three fields on farm 1, two in 2025 and one in 2026; these are the counts the warning must
    // name.
    box.exec(QStringLiteral("INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagName) VALUES "
                            "(1, '2025', 1, 'Koppel'), (1, '2025', 2, 'Heide'), (1, '2026', 1, 'Koppel')"));
    const QString before = box.dump(QStringLiteral("betrieb"));
    auto fm = Open<TfmBetr>();
    // Both ways run in the same window; each round first goes back to farm 1.
    for (const bool navigator : {false, true}) {
        SCOPED_TRACE(navigator ? "navigator" : "Delete");
        ClickRow(*fm, 0);
        ASSERT_EQ(fm->ShownKey(), 1);
        log.clear();
        if (navigator)
            Click(fm->GridFrame()->dbnGrid->button(DbNavigator::Delete));
        else
            Click(fm->bbtnBetrDel);

        // Only the warning appears: the farm is refused before any Delete question is asked.
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log.at(0).kind, MessageKind::Warning);
        const QString text = log.at(0).text;
        EXPECT_TRUE(text.contains(QStringLiteral("3 Schläge"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("2 im Wirtschaftsjahr 2025"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("1 im Wirtschaftsjahr 2026"))) << text.toStdString();
        EXPECT_EQ(box.dump(QStringLiteral("betrieb")), before);
        EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM schlag")).toInt(), 3);
        // The main window's farm list keeps both farms.
        EXPECT_EQ(data.dm.uqBetr->recordCount(), 2);
        EXPECT_EQ(fm->ShownKey(), 1);
    }

    // The farm without fields goes after message 6.
    ClickRow(*fm, 1);
    log.clear();
    Click(fm->bbtnBetrDel);
    // Farm 2 has no fields, so only message 6 comes, and afterwards one farm is left.
    EXPECT_EQ(log.numbers(), QList<int>{6});
    EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM betrieb WHERE idBetrieb = 2")).toInt(), 0);
    EXPECT_EQ(Count(QStringLiteral("betrieb")), 1);
}

// Inputs and result are texts with a decimal comma; the result is gross N times availability, with
// the availability capped at 100 %. For example 80 × 50 % gives 40,00, 120 % counts as 100 % and
// gives 80,00, 33,33 × 33,33 % gives 11.1089, shown rounded as 11,11, and an availability that is
// not a number gives 0,00.
TEST(AvailableNitrogen, GrossNitrogenTimesAvailabilityCappedAtAHundredPercent)
{
    struct Case {
        const char *grossN, *availability, *expected;
    };
    for (const Case &c : {Case{"80,00", "50,00", "40,00"}, Case{"80,00", "120,00", "80,00"},
                          Case{"27,00", "100,00", "27,00"}, Case{"33,33", "33,33", "11,11"},
                          Case{"80,00", "abc", "0,00"}})
        EXPECT_EQ(AvailableNitrogenText(QLatin1String(c.grossN), QLatin1String(c.availability)),
                  QLatin1String(c.expected))
            << c.grossN << " " << c.availability;
}

TEST_F(Editors, FertiliserEditorNewDefaultsNumbersKindAndSelectionMark)
{
    auto fm = Open<TfmDg>();
    Click(fm->bbtnDgNeu);
    // A new fertiliser starts with availability 100,00, kind M and the selection mark ticked.
    EXPECT_EQ(fm->fseDgNAnr->text(), QStringLiteral("100,00"));
    EXPECT_EQ(fm->cbDgArt->currentText(), QStringLiteral("M"));
    EXPECT_TRUE(fm->chbDgAusw->isChecked());

    TypeInto(fm->meDgDgName, QStringLiteral("Gärrest fest"));
    TypeInto(fm->fseDgBN, QStringLiteral("80"));
    TypeInto(fm->fseDgNAnr, QStringLiteral("50"));
    // The derived N is recomputed while typing: 80 × 50 % = 40,00.
    EXPECT_EQ(fm->fseDgN->text(), QStringLiteral("40,00"));
    TypeInto(fm->fseDgCaO, QStringLiteral("3,5"));
    fm->cbDgArt->setFocus();
    // Down moves the kind to the next item, O.
    QTest::keyClick(fm->cbDgArt, Qt::Key_Down); // "O"
    // The click unticks the mark, and an unticked mark is stored as an empty string.
    QTest::mouseClick(fm->chbDgAusw, Qt::LeftButton);
    Click(fm->bbtnDgSave);

    EXPECT_EQ(box.query(QStringLiteral("SELECT BN, NAnr, N, CaO, DgArt, DgAusw FROM duenger WHERE DungName = 'Gärrest fest'")),
              (QList<QVariantList>{{80.0, 50.0, 40.0, 3.5, QStringLiteral("O"), QStringLiteral("")}}));

    // The stored values come back into the inputs, the mark as a tick.
    ClickRow(*fm, 0);
    EXPECT_EQ(fm->meDgDgName->text(), QStringLiteral("Ammonsulfatsalpeter"));
    // The first fertiliser by name is stored with its mark, so the box comes back ticked.
    EXPECT_TRUE(fm->chbDgAusw->isChecked());
    EXPECT_EQ(fm->fseDgBN->text(), QStringLiteral("26,00"));
}

TEST_F(Editors, ProductEditorStoresTheTypeLetterAndTheWaitingPeriodAsText)
{
    auto fm = Open<TfmPsm>();
    Click(fm->bbtnPsmNeu);
    // A new product starts with no type selected and the mark ticked.
    EXPECT_EQ(fm->cbPsmTyp->currentIndex(), -1);
    EXPECT_TRUE(fm->chbPsmAusw->isChecked());

    TypeInto(fm->mePsmProdukt, QStringLiteral("Cypermethrin 500"));
    fm->cbPsmTyp->setCurrentIndex(fm->cbPsmTyp->findText(QStringLiteral("Insektizid")));
    TypeInto(fm->sePsmWarte, QStringLiteral("21"));
    TypeInto(fm->fsePsmPreis, QStringLiteral("12,5"));
    Click(fm->bbtnPsmSave);
    // The type is stored as its letter, the waiting period as the text "21", and a ticked mark as
    // "X".
    EXPECT_EQ(box.query(QStringLiteral("SELECT Typ, Wartezeit, EinkPreis, PsmAusw FROM psm WHERE Produkt = 'Cypermethrin 500'")),
              (QList<QVariantList>{{QStringLiteral("I"), QStringLiteral("21"), 12.5, QStringLiteral("X")}}));

    // A stored letter selects its item: the first product by name is a
    // fungicide.
    ClickRow(*fm, 0);
    EXPECT_EQ(fm->mePsmProdukt->text(), QStringLiteral("Azoxystrobin 250 SC"));
    // The stored letter selects Fungizid, and this product's stored mark leaves the box unticked.
    EXPECT_EQ(fm->cbPsmTyp->currentText(), QStringLiteral("Fungizid"));
    EXPECT_FALSE(fm->chbPsmAusw->isChecked());
}

TEST_F(Editors, CropEditorNewStartsAsACopyOfTheCropShown)
{
    auto fm = Open<TfmKult>();
    // The crop list is ordered by code, so row 1 holds code 115.
    ClickRow(*fm, 1); // listed by code: "115 Winterweichweizen"
    EXPECT_EQ(fm->meKultCode->text(), QStringLiteral("115"));
    // The key of the crop shown, so the query below can compare the new crop with it.
    const qint32 copied = fm->ShownKey();
    // New clears the name but keeps the code and the other values of the crop shown.
    Click(fm->bbtnKultNeu);
    EXPECT_EQ(fm->meKultName->text(), QString());
    EXPECT_EQ(fm->meKultCode->text(), QStringLiteral("115"));
    TypeInto(fm->meKultName, QStringLiteral("Winterweichweizen E"));
    TypeInto(fm->meKultGVon, QStringLiteral("2031"));
    TypeInto(fm->meKultGBis, QStringLiteral("2035"));
    TypeInto(fm->fseKultN, QStringLiteral("250"));
    Click(fm->bbtnKultSave);

    // Code and the other needs come from the crop shown before.
    EXPECT_EQ(box.query(QStringLiteral("SELECT k.KultCode, k.GVJahr, k.GBJahr, k.N, k.P2O5 = o.P2O5, k.K2O = o.K2O, "
                                       "k.MGO = o.MGO, k.S = o.S, k.CaO = o.CaO FROM kultur k, kultur o "
                                       "WHERE k.KultName = 'Winterweichweizen E' AND o.idKultur = %1")
                                    .arg(copied)),
              (QList<QVariantList>{{QStringLiteral("115"), QStringLiteral("2031"), QStringLiteral("2035"), 250.0,
                                    qint64(1), qint64(1), qint64(1), qint64(1), qint64(1)}}));
}

// ------------------------------------------------------ the crop import

class CropImportWindow : public Editors {
protected:
    // Writes the bytes to kulturen.csv in the sandbox, replacing the file from any earlier call,
    // and returns its path for the file chooser.
    QString WriteCsv(const QByteArray &bytes)
    {
        const QString path = box.path(QStringLiteral("kulturen.csv"));
        mdtest::writeFile(path, bytes);
        return path;
    }
};

TEST_F(CropImportWindow, ImportAsksReplacesAndShowsTheNewList)
{
    auto fm = Open<TfmKult>();
    const QString path = WriteCsv("Nr;Code;Name;von;bis;N;P2O5;K2O;MgO;S;CaO;Typ;Gruppe\r\n"
                                  "1;311;Winterraps;2020;2030;200;90;80;35;40;0;AL;\xD6lsaaten\r\n"
                                  "2;115;Winterweizen;2020;2030;230;70;55;20;20;0;AL;Getreide\r\n");
    // The chooser replaces the file dialog; returning an empty path acts as a cancelled dialog.
    fm->setFileChooser([path] { return path; });
    Click(fm->bbtnKultEinl);

    // Question 23 comes before the crops are replaced, then message 13.
    EXPECT_EQ(log.numbers(), (QList<int>{23, 13}));
    // Only the two crops from the file remain; the 18 seeded crops are gone.
    EXPECT_EQ(box.query(QStringLiteral("SELECT idKultur, KultCode, KGrs FROM kultur ORDER BY idKultur")),
              (QList<QVariantList>{{qint64(1), QStringLiteral("311"), QStringLiteral("Oelsaaten")},
                                   {qint64(2), QStringLiteral("115"), QStringLiteral("Getreide")}}));
    // The list is the new one, on its first crop by code, and the inputs
    // show it.
    EXPECT_EQ(fm->ListDataset()->recordCount(), 2);
    // Ordered by code, 115 comes before 311, so the list stands on the crop with key 2.
    EXPECT_EQ(fm->meKultCode->text(), QStringLiteral("115"));
    EXPECT_EQ(fm->meKultName->text(), QStringLiteral("Winterweizen"));
    EXPECT_EQ(fm->ShownKey(), 2);
}

// The import leaves the crop on display: typed input is asked about first
// (message 7), as on every other way of leaving a record, and Yes saves it
// before the file is even chosen.
TEST_F(CropImportWindow, TypedInputIsAskedAboutBeforeTheImport)
{
    auto fm = Open<TfmKult>();
    const QString path = WriteCsv("Nr;Code;Name\r\n1;411;Silomais\r\n");
    // Counts calls to the chooser, showing whether the import got as far as choosing a file.
    int chosen = 0;
    fm->setFileChooser([&path, &chosen] {
        ++chosen;
        return path;
    });
    // Both a pending new crop and a changed existing crop must be asked about.
    for (const bool newCrop : {false, true}) {
        SCOPED_TRACE(newCrop ? "new crop" : "changed crop");
        log.clear();
        chosen = 0;
        if (newCrop)
            Click(fm->bbtnKultNeu);
        else
            ClickRow(*fm, 0);
        TypeInto(fm->meKultName, QStringLiteral("Getippt"));

        // No: the input is given up, then the file is chosen and imported.
        log.answers = {kNo, kYes};
        Click(fm->bbtnKultEinl);
        EXPECT_EQ(log.numbers(), (QList<int>{7, 23, 13}));
        EXPECT_EQ(chosen, 1);
        EXPECT_EQ(box.value(QStringLiteral("SELECT COUNT(*) FROM kultur WHERE KultName = 'Getippt'")).toInt(), 0);
        // The import left Silomais as the only crop, and the inputs show it.
        EXPECT_EQ(fm->meKultName->text(), QStringLiteral("Silomais"));
        EXPECT_FALSE(fm->IsModified());
        EXPECT_FALSE(fm->NewEntry());
    }

    // Yes to message 7 saves the input; a save that fails stops the import.
    log.clear();
    chosen = 0;
    TypeInto(fm->meKultName, QStringLiteral("Silomais neu"));
    // After the loop the table holds only Silomais, so the typed change is an update, and this
    // trigger refuses it.
    box.exec(QStringLiteral("CREATE TRIGGER keep BEFORE UPDATE ON kultur BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    log.answers = {kYes};
    Click(fm->bbtnKultEinl);
    // The failed save shows an error, and the chooser is never called, so no file is read.
    EXPECT_EQ(log.numbers(), (QList<int>{7, 0}));
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(fm->meKultName->text(), QStringLiteral("Silomais neu"));
    box.exec(QStringLiteral("DROP TRIGGER keep"));
    log.clear();
    // Yes saves the rename, then No to question 23 leaves the single crop as it is.
    log.answers = {kYes, kNo};
    Click(fm->bbtnKultEinl);
    EXPECT_EQ(log.numbers(), (QList<int>{7, 23}));
    // The table has one row, so the single value is the renamed crop.
    EXPECT_EQ(box.value(QStringLiteral("SELECT KultName FROM kultur")), QVariant(QStringLiteral("Silomais neu")));
}

TEST_F(CropImportWindow, NoToTheQuestionRejectedOrBrokenFileKeepTheCrops)
{
    const QString before = box.dump(QStringLiteral("kultur"));
    auto fm = Open<TfmKult>();
    QString path;
    fm->setFileChooser([&path] { return path; });

    path.clear(); // file dialog cancelled: nothing is asked
    Click(fm->bbtnKultEinl);
    EXPECT_TRUE(log.shown.isEmpty());

    path = WriteCsv("Nr;Code;Name\r\n1;411;Silomais\r\n");
    // No to question 23: nothing is replaced.
    log.answers = {kNo};
    Click(fm->bbtnKultEinl);
    EXPECT_EQ(log.numbers(), QList<int>{23});

    log.shown.clear();
    // The Nr field " 1" begins with a space; this file brings warning 24 after the question.
    path = WriteCsv("Nr;Code;Name\r\n 1;411;Silomais\r\n");
    Click(fm->bbtnKultEinl);
    EXPECT_EQ(log.numbers(), (QList<int>{23, 24}));
    EXPECT_EQ(log.shown[1].caption, QStringLiteral("WARNUNG"));

    // A value its column cannot take, and a quote opened on line 3 and
    // never closed (everything after it would be one name).
    for (const QByteArray &broken : {QByteArray("Nr;Code;Name;von;bis;N\r\n1;411;Silomais;2020;2030;200\r\n"
                                                "2;412;Mais;2020;2030;viel\r\n"),
                                     QByteArray("Nr;Code;Name\r\n1;411;Silomais\r\n2;412;\"Mais\r\n3;413;Hirse\r\n")}) {
        log.shown.clear();
        path = WriteCsv(broken);
        Click(fm->bbtnKultEinl);
        ASSERT_EQ(log.shown.size(), 2);
        EXPECT_EQ(log.shown[1].caption, QStringLiteral("FEHLER"));
        EXPECT_TRUE(log.shown[1].text.contains(QStringLiteral("Zeile 3"))) << log.shown[1].text.toStdString();
    }

    // After all of these attempts the table is as it was, and the list still holds its 18 crops.
    EXPECT_EQ(box.dump(QStringLiteral("kultur")), before);
    EXPECT_EQ(fm->ListDataset()->recordCount(), 18);
}

// A long import shows its progress, and its Cancel button leaves the crops
// exactly as they were. Every insert is slowed down on the window's
// connection, so that the import takes seconds.
TEST_F(CropImportWindow, ALongImportShowsItsProgressAndCancelKeepsTheCrops)
{
    // The function and the trigger exist only on the window's connection: a TEMP trigger belongs
    // to the connection that creates it, so the sandbox's own queries are not slowed down.
    sqlite3 *handle = data.dm.ucFeldra->handle();
    sqlite3_create_function(handle, "pause_ms", 1, SQLITE_UTF8, nullptr,
                            [](sqlite3_context *context, int, sqlite3_value **argv) {
                                QThread::msleep(static_cast<unsigned long>(sqlite3_value_int(argv[0])));
                                sqlite3_result_null(context);
                            },
                            nullptr, nullptr);
    data.dm.ucFeldra->execute(QStringLiteral("CREATE TEMP TRIGGER slow BEFORE INSERT ON main.kultur BEGIN SELECT pause_ms(10); END"));
    QByteArray file = "Nr;Code;Name;von;bis;N\r\n";
    // 400 rows at 10 ms each take at least 4 s to insert, so a finish under 3000 ms at the check
    // below proves the cancel stopped the import early.
    for (int i = 1; i <= 400; ++i)
        file += QByteArray::number(i) + ";" + QByteArray::number(100 + i) + ";Kultur;2020;2030;200\r\n";
    const QString path = WriteCsv(file);
    const QString before = box.dump(QStringLiteral("kultur"));
    // The AUTOINCREMENT counter of kultur is checked afterwards too, so even an insert that was
    // undone would show here.
    const QVariant sequence = box.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'kultur'"));

    auto fm = Open<TfmKult>();
    fm->setFileChooser([path] { return path; });
    QString shown;
    QTimer watch;
    // Polled every 20 ms while Click runs the import: the first time the progress dialog is
    // visible, its label is kept and its button is clicked; a non-empty shown keeps the button
    // from being clicked twice.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *progress = fm->findChild<QProgressDialog *>();
        if (!progress || !progress->isVisible() || !shown.isEmpty())
            return;
        shown = progress->labelText();
        Click(progress->findChild<QPushButton *>());
    });
    watch.start(20);
    QElapsedTimer clock;
    clock.start();
    Click(fm->bbtnKultEinl);

    EXPECT_EQ(shown, QStringLiteral("Die Kulturliste wird eingelesen …"));
    EXPECT_LT(clock.elapsed(), 3000) << "the cancel did not stop the import";
    // Question 23, then message 0 with the text saying the import was stopped.
    ASSERT_EQ(log.numbers(), (QList<int>{23, 0}));
    EXPECT_EQ(log.shown[1].text, QStringLiteral("Der Import wurde abgebrochen. Die Kulturliste ist unverändert."));
    EXPECT_EQ(box.dump(QStringLiteral("kultur")), before);
    EXPECT_EQ(box.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'kultur'")), sequence);
    EXPECT_EQ(fm->ListDataset()->recordCount(), 18);
    // The progress dialog no longer exists once the import has returned.
    EXPECT_FALSE(fm->findChild<QProgressDialog *>());
}

// ------------------------------------------- a new user, a new database

TEST_F(NewDatabase, ANewUserEntersEverythingThroughTheEditors)
{
    EXPECT_EQ(Count(QStringLiteral("betrieb")), 0);
    {
        auto fm = Open<TfmBetr>();
        // With no farm in the table, the input panel stays disabled until New.
        EXPECT_FALSE(fm->pBetrL->isEnabled()); // nothing to edit before New
        Click(fm->bbtnBetrNeu);
        TypeInto(fm->meBetrRegnr, QStringLiteral("276010000999999"));
        TypeInto(fm->meBetrNachname, QStringLiteral("Neumann"));
        Click(fm->bbtnBetrSave);
    }
    {
        auto fm = Open<TfmKult>();
        const QString path = box.path(QStringLiteral("liste.csv"));
        mdtest::writeFile(path, "Nr;Code;Name;von;bis;N\r\n1;115;Winterweizen;2020;2030;230\r\n"
                                "2;311;Winterraps;2020;2030;200\r\n");
        fm->setFileChooser([path] { return path; });
        Click(fm->bbtnKultEinl);
    }
    {
        auto fm = Open<TfmDg>();
        // An empty list shows the defaults of a new fertiliser.
        EXPECT_EQ(fm->fseDgNAnr->text(), QStringLiteral("100,00"));
        // With an empty list the shown key is 0.
        EXPECT_EQ(fm->ShownKey(), 0);
        Click(fm->bbtnDgNeu);
        TypeInto(fm->meDgDgName, QStringLiteral("Kalkammonsalpeter"));
        TypeInto(fm->fseDgBN, QStringLiteral("27"));
        Click(fm->bbtnDgSave);
    }
    {
        auto fm = Open<TfmPsm>();
        Click(fm->bbtnPsmNeu);
        TypeInto(fm->mePsmProdukt, QStringLiteral("Herbizid X"));
        Click(fm->bbtnPsmSave);
    }
    // The last three editors have a single text input each, so one helper runs New, typing and
    // Save for all of them.
    const auto addOne = [](QPushButton *neu, QLineEdit *input, QPushButton *save, const char *text) {
        Click(neu);
        TypeInto(input, QString::fromUtf8(text));
        Click(save);
    };
    { auto fm = Open<TfmAnw>(); addOne(fm->bbtnAnwNeu, fm->meAnwName, fm->bbtnAnwSave, "Nora Neumann"); }
    { auto fm = Open<TfmTech>(); addOne(fm->bbtnTechNeu, fm->meTechTyp, fm->bbtnTechSave, "Düngerstreuer"); }
    { auto fm = Open<TfmMassn>(); addOne(fm->bbtnMassnNeu, fm->meMassnArt, fm->bbtnMassnSave, "Zwischenfrucht"); }

    // One row of scalar subqueries: the postcode was left empty, so "Neumann|"; two crops came
    // from the import; N 27 comes from 27 at the default 100 %; the product kept its default mark
    // "X".
    EXPECT_EQ(box.query(QStringLiteral(
                  "SELECT (SELECT Nachname || '|' || Plz FROM betrieb), (SELECT COUNT(*) FROM kultur), (SELECT N FROM duenger), "
                  "(SELECT PsmAusw FROM psm), (SELECT AnwName FROM anwender), (SELECT TechnikTyp FROM technik), "
                  "(SELECT MassnArt FROM massnahme)")),
              (QList<QVariantList>{{QStringLiteral("Neumann|"), qint64(2), 27.0, QStringLiteral("X"),
                                    QStringLiteral("Nora Neumann"), QStringLiteral("Düngerstreuer"),
                                    QStringLiteral("Zwischenfrucht")}}));
    EXPECT_EQ(log.errors(), QString());
}

// ------------------------------------------------ menus and list layouts

TEST_F(Editors, MenuOpensEveryEditorAndOnlyFourKeepTheirColumnLayout)
{
    // Registers the menu's form ids, which are then checked one by one.
    RegisterProgramForms();
    for (const char *id : {"fmBetr", "fmDg", "fmPsm", "fmAnw", "fmKult", "fmTech", "fmMassn"})
        EXPECT_TRUE(IsFormRegistered(QLatin1String(id))) << id;

    // Each editor is built, shown, closed and deleted; the INI checks below look for a Grid entry
    // named dbgGrid plus the form's key.
    for (auto *fm : std::initializer_list<TMasterEditor *>{new TfmBetr, new TfmDg, new TfmPsm, new TfmAnw,
                                                           new TfmKult, new TfmTech, new TfmMassn}) {
        fm->show();
        fm->close();
        delete fm;
    }
    for (const char *key : {"Betr", "Dg", "Psm", "Kult"})
        EXPECT_FALSE(IniValue(PrgConf.ParaIniPath, false, QStringLiteral("Grid"), QStringLiteral("dbgGrid") + QLatin1String(key))
                         .isEmpty())
            << key;
    for (const char *key : {"Anw", "Tech", "Massn"})
        EXPECT_TRUE(IniValue(PrgConf.ParaIniPath, false, QStringLiteral("Grid"), QStringLiteral("dbgGrid") + QLatin1String(key))
                        .isEmpty())
            << key;
}

} // namespace

// A stored postcode or crop code the mask would refuse is shown whole, with
// the mask stepped aside. Once the user types into it, what is typed meets
// the input's rules: the stored text may stay or be replaced, never be
// extended by characters the input refuses.
TEST_F(Editors, AForeignStoredCodeMayStayOrBeReplacedButNeverBeExtended)
{
    box.exec(QStringLiteral("UPDATE betrieb SET Plz = 'DK-6400' WHERE idBetrieb = 1"));
    box.exec(QStringLiteral("UPDATE kultur SET KultCode = 'A1' WHERE idKultur = 1"));
    // Refreshing makes the farm editor see the changed postcode.
    data.dm.uqBetr->refresh(); // the farm list was read before
    // Replaces the last character of what the input shows by `text`.
    const auto typeAtEnd = [](QWidget *input, const QString &text) {
        // The window typed into is the active one: leaving the input moves
        // the focus within it.
        QWidget *window = input->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        input->setFocus(Qt::TabFocusReason);
        // End then Backspace removes the last character before the new text is typed, and Tab then
        // leaves the input.
        QTest::keyClick(input, Qt::Key_End);
        QTest::keyClick(input, Qt::Key_Backspace);
        TypeKeys(input, text);
        QTest::keyClick(input, Qt::Key_Tab);
    };
    {
        auto fm = Open<TfmBetr>();
        ASSERT_EQ(fm->meBetrPlz->text(), QStringLiteral("DK-6400"));
        // After "DK-640", neither "Q" nor "%" is accepted: the input goes back to the stored text,
        // Backspace included, and a message is shown.
        for (const QString &typed : {QStringLiteral("Q"), QStringLiteral("%")}) {
            log.shown.clear();
            typeAtEnd(fm->meBetrPlz, typed);
            EXPECT_EQ(fm->meBetrPlz->text(), QStringLiteral("DK-6400")) << typed.toStdString();
            EXPECT_FALSE(log.shown.isEmpty());
        }
        log.shown.clear();
        // A whole new text the mask refuses brings back the stored text as well.
        TypeInto(fm->meBetrPlz, QStringLiteral("xyz!"));
        QTest::keyClick(fm->meBetrPlz, Qt::Key_Tab);
        EXPECT_EQ(fm->meBetrPlz->text(), QStringLiteral("DK-6400"));
        EXPECT_FALSE(log.shown.isEmpty());
        // Saving untouched keeps the foreign postcode as it is in the database.
        Click(fm->bbtnBetrSave);
        EXPECT_EQ(box.value(QStringLiteral("SELECT Plz FROM betrieb WHERE idBetrieb = 1")), QVariant(QStringLiteral("DK-6400")));
        // A valid postcode does replace it.
        TypeInto(fm->meBetrPlz, QStringLiteral("24768"));
        Click(fm->bbtnBetrSave);
        EXPECT_EQ(box.value(QStringLiteral("SELECT Plz FROM betrieb WHERE idBetrieb = 1")), QVariant(QStringLiteral("24768")));
    }
    auto fm = Open<TfmKult>();
    const int rows = fm->GridFrame()->dbgGrid->model()->rowCount();
    // Clicks down the list until the crop with code A1 is shown, so the test does not depend on
    // that crop's row.
    for (int row = 0; row < rows && fm->meKultCode->text() != QStringLiteral("A1"); ++row)
        ClickRow(*fm, row);
    ASSERT_EQ(fm->meKultCode->text(), QStringLiteral("A1"));
    log.shown.clear();
    // After Backspace leaves "A", typing "1QR%" would extend the code beyond its stored form; the
    // input keeps "A1" and shows a message.
    typeAtEnd(fm->meKultCode, QStringLiteral("1QR%"));
    EXPECT_EQ(fm->meKultCode->text(), QStringLiteral("A1"));
    EXPECT_FALSE(log.shown.isEmpty());
    Click(fm->bbtnKultSave);
    EXPECT_EQ(box.value(QStringLiteral("SELECT KultCode FROM kultur WHERE idKultur = 1")), QVariant(QStringLiteral("A1")));
}
