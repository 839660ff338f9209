// A record of the card is history: showing it shows what was stored, and a
// change of the fertiliser's or product's master data reaches a record only
// when the user picks it again or changes the amount. New entries start with
// the answers their questions are designed with, and the lists show a
// question that was never answered as blank.

#include "card_fixture.h"

#include "core/services/Utf8.h"

#include <QAbstractItemModel>

using namespace cardtest;

namespace {

class CardHistoryTest : public CardTest {
protected:
    // Each column of the row quoted as SQLite stores it, so that a changed
    // type or a rounding shows as well as a changed value.
    QString stored(const QString &table, const QString &keyField, int key, const QStringList &columns) const
    {
        QStringList quoted;
        for (const QString &column : columns)
            quoted << S("quote(%1)").arg(column);
        return value(S("SELECT %1 FROM %2 WHERE %3 = %4")
                         .arg(quoted.join(S(" || '|' || ")), table, keyField)
                         .arg(key))
            .toString();
    }

    // The text a list shows in the column of that title, first row.
    static QString listed(const TfrmDBG *grid, const QString &title, int row = 0)
    {
        const QAbstractItemModel *model = grid->dbgGrid->model();
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString() == title)
                return model->index(row, column).data().toString();
        ADD_FAILURE() << "no column " << title.toStdString();
        return {};
    }
};

const QStringList kFertilisingFigures{S("DungName"), S("DgMenge"), S("DgArt"), S("DgKostHa"), S("N"),
                                      S("P2O5"),     S("K2O"),     S("MgO"),   S("S"),        S("CaO")};
const QStringList kSprayingFigures{S("Produkt"),   S("PsmMenge"), S("PsmFl"),
                                   S("PsmKostHa"), S("Typ"),      S("Wartezeit")};

// Last year's fertilising was priced at 39,90 with 27 % N; the fertiliser
// costs 45 and holds 30 % N now.
TEST_F(CardHistoryTest, AFertilisingShownKeepsItsStoredFiguresUntilItsAmountOrFertiliserChanges)
{
    testdb::exec(box.databaseFile(), S("UPDATE duenger SET KostKgDt = 45, N = 30 WHERE idDuenger = 12"));
    const QString before = stored(S("duengung"), S("idDuengung"), 1, kFertilisingFigures);
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KDg);
    EXPECT_EQ(k.meKDgN->text(), S("81,00"));
    EXPECT_EQ(k.meKDgCaO->text(), S("36,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("119,70"));

    // Correcting the date stores the date, and every figure as it was.
    TypeInto(k.deKDgDat, S("21.03.2026"));
    Click(k.bbtnKDgSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT DgDatum FROM duengung WHERE idDuengung = 1")).toString().left(10),
              S("2026-03-21"));
    EXPECT_EQ(stored(S("duengung"), S("idDuengung"), 1, kFertilisingFigures), before);
    EXPECT_EQ(value(S("SELECT NGes || '|' || KostDgGes FROM schlag WHERE idSchlag = 11")),
              QVariant(S("81.0|119.7")));
    EXPECT_EQ(k.meKDgN->text(), S("81,00"));

    // A save leaves no field selected: the next input is for the field chosen again.
    clickField(0);
    // Another amount is priced with the fertiliser's values of today...
    TypeInto(k.fseKDgMenge, S("2"));
    EXPECT_EQ(k.meKDgN->text(), S("60,00"));
    EXPECT_EQ(k.meKDgCaO->text(), S("24,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("90,00"));
    // ...and the stored amount again shows what was stored with it.
    TypeInto(k.fseKDgMenge, S("3"));
    EXPECT_EQ(k.meKDgN->text(), S("81,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("119,70"));
    TypeInto(k.fseKDgMenge, S("2"));
    // Picking the fertiliser again takes its values of today as well.
    Pick(k.cbKDgDuenger, S("12 Kalkammonsalpeter"));
    EXPECT_EQ(k.meKDgN->text(), S("60,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("90,00"));
    Click(k.bbtnKDgSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT N || '|' || DgKostHa FROM duengung WHERE idDuengung = 1")),
              QVariant(S("60.0|90.0")));
}

// The fungicide was sprayed at 19,80 with a waiting period of 35 days; the
// product costs 25, waits 40 days and counts as a herbicide now.
TEST_F(CardHistoryTest, ASprayingShownKeepsItsStoredFiguresUntilItsAmountOrProductChanges)
{
    testdb::exec(box.databaseFile(),
                 S("UPDATE psm SET EinkPreis = 25, Wartezeit = '40', Typ = 'H' WHERE idPsm = 5"));
    const QString before = stored(S("psmanw"), S("idPsmAnw"), 1, kSprayingFigures);
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KPsm);
    EXPECT_EQ(k.meKPsmKost->text(), S("19,80"));
    EXPECT_EQ(k.deKPsmWarte->text(), S("14.06.2026"));

    // A corrected date moves the end of the record's own waiting period.
    TypeInto(k.deKPsmDat, S("11.05.2026"));
    EXPECT_EQ(k.deKPsmWarte->text(), S("15.06.2026"));
    Click(k.bbtnKPsmSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT PsmDatum || '|' || PsmWarte FROM psmanw WHERE idPsmAnw = 1"))
                  .toString()
                  .remove(S(" 00:00:00")),
              S("2026-05-11|2026-06-15"));
    EXPECT_EQ(stored(S("psmanw"), S("idPsmAnw"), 1, kSprayingFigures), before);
    EXPECT_EQ(value(S("SELECT FungGes || '|' || HerbGes FROM schlag WHERE idSchlag = 11")),
              QVariant(S("19.8|0.0")));

    clickField(0);
    TypeInto(k.fseKPsmMenge, S("2"));
    EXPECT_EQ(k.meKPsmKost->text(), S("50,00"));
    TypeInto(k.fseKPsmMenge, S("1"));
    EXPECT_EQ(k.meKPsmKost->text(), S("19,80"));
    TypeInto(k.fseKPsmMenge, S("2"));
    Pick(k.cbKPsmProdukt, S("5 Tebuconazol 250 EW"));
    EXPECT_EQ(k.meKPsmKost->text(), S("50,00"));
    EXPECT_EQ(k.deKPsmWarte->text(), S("20.06.2026"));
}

// Moving through the list shows each record as stored, also after another
// record's fertiliser was picked anew.
TEST_F(CardHistoryTest, MovingBetweenFieldsShowsEachFertilisingAsStored)
{
    testdb::exec(box.databaseFile(),
                 S("UPDATE duenger SET KostKgDt = 45, N = 30 WHERE idDuenger = 12;"
                   "INSERT INTO duengung (idDuengung, idSchlag, DungName, DgMenge, DgArt, DgKostHa,"
                   " N, CaO) VALUES (3, 13, '12 Kalkammonsalpeter', 1, 'M', 39.90, 27, 12);"));
    TfmKart &k = open();
    clickField(0);
    showPage(CardPanel::KDg);
    Pick(k.cbKDgDuenger, S("12 Kalkammonsalpeter"));
    EXPECT_EQ(k.meKDgKost->text(), S("135,00"));
    messages.answers = {MessageAnswer::No};
    clickField(2);
    EXPECT_EQ(k.meKDgN->text(), S("27,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("39,90"));
    clickField(0);
    EXPECT_EQ(k.meKDgN->text(), S("81,00"));
    EXPECT_EQ(k.meKDgKost->text(), S("119,70"));
}

// Of the questions of the pages only the Nmin sample's has a first answer:
// "Ja", so a sample saved without touching it counts in the Nmin total.
TEST_F(CardHistoryTest, NewEntriesStartWithTheFirstAnswerTheirQuestionIsDesignedWith)
{
    const struct {
        CardPanel panel;
        const char *question;
        int firstAnswer;
    } questions[] = {
        {CardPanel::KNmin, "rgKNminBer", 1},
        {CardPanel::KBunt, "rgKBuntStand", -1},
        {CardPanel::KBunt, "rgKBuntRisk", -1},
        {CardPanel::KAum, "rgKAumMahd", -1},
    };
    TfmKart &k = open();
    clickField(0);
    for (const auto &q : questions) {
        showPage(q.panel);
        k.Panel(q.panel)->newRecord();
        EXPECT_EQ(control<RadioGroup>(q.question)->itemIndex(), q.firstAnswer) << q.question;
        k.Panel(q.panel)->breakNew();
    }

    showPage(CardPanel::KNmin);
    k.Panel(CardPanel::KNmin)->newRecord();
    TypeInto(k.fseKNminN0, S("12"));
    Click(k.bbtnKNminSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT NminBer FROM nmin WHERE idNmin > 2")), QVariant(S("1")));
    EXPECT_EQ(value(S("SELECT NminGes FROM schlag WHERE idSchlag = 11")), QVariant(41.0));
}

TEST_F(CardHistoryTest, ListsShowAnUnansweredQuestionBlank)
{
    testdb::exec(box.databaseFile(), S("UPDATE nmin SET NminBer = '-1' WHERE idNmin = 1;"
                                       "UPDATE bodenunt SET StandNeu = '-1', Risk = '1' WHERE idBodenunt = 1;"
                                       "UPDATE schlag SET Vorkeim = '-1' WHERE idSchlag = 11;"));
    TfmKart &k = open();
    clickField(0);
    const struct {
        TfrmDBG *list;
        const char *title;
        const char *shown;
    } columns[] = {
        {k.PanelGrid(CardPanel::KAum), "Mahd/Mulch/Schnitt", ""},
        {k.PanelGrid(CardPanel::KNmin), "N-Berechnung", ""},
        {k.PanelGrid(CardPanel::KBunt), "StandNeu", ""},
        {k.PanelGrid(CardPanel::KBunt), "Risikoanalyse", "1"},
        {k.FieldGrid(), "Vorkeimung", ""},
        {k.FieldGrid(), "Keimstimmung", "0"},
    };
    for (const auto &c : columns)
        EXPECT_EQ(listed(c.list, S(c.title)), S(c.shown)) << c.title;
}

} // namespace
