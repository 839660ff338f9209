// The record card's two dialogs, opened as the card opens them (modally,
// through their global references) on the card's data: the harvest details,
// which show and save the certification columns of the harvest on display,
// and the fertiliser balance, which shows need, applied and balance per
// nutrient and writes nothing.

#include "card_fixture.h"

#include "shell/FormDispatcher.h"
#include "records/dgbilanz.h"
#include "records/erntekart.h"
#include "core/services/Utf8.h"

#include <QApplication>
#include <QPalette>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <array>
#include <functional>

using namespace cardtest;

namespace {

class CardDialogTest : public CardTest {
protected:
    // The card as the dispatcher opens it, its global reference set: the
    // dialogs work on the card's lists through it.
    TfmKart &openCard()
    {
        TfmKart &k = open();
        fmKart = &k;
        return k;
    }

    // Opens a dialog as the card does, through its global reference and
    // modally, and runs `act` inside the modal loop. A dialog that `act`
    // leaves open is closed, so that a failed step cannot keep the test
    // waiting. Whether the dialog freed itself on closing is returned.
    template <class Dialog, class Create>
    bool runModal(QPointer<Dialog> &global, Create create, const std::function<void(Dialog &)> &act)
    {
        bool ran = false;
        bool freedItself = false;
        RunDispatchedForm(global, create, [&](Dialog &dialog) {
            // Queued only now: making a dialog may run queued events already.
            QTimer::singleShot(0, [&] {
                ran = true;
                if (global)
                    act(*global);
                if (global && global->isVisible())
                    global->close();
            });
            const QPointer<Dialog> watch(&dialog);
            dialog.exec();
            freedItself = watch.isNull();
        });
        EXPECT_TRUE(ran);
        EXPECT_FALSE(global);
        return freedItself;
    }

    std::string harvestDetails() const
    {
        return dump(S("SELECT ErnParz, ErnBoden, ErnWitt, ErnZust, ErnInnen, ErnInnenP, ErnAussen, ErnAussenP, "
                      "ErnLager, ErnNeben FROM ernte WHERE idErnte = 1"))
            .toStdString();
    }
};

// Both dialogs lie centred on the screen, not over the main window.
void ExpectCentredOnScreen(const QWidget &dialog)
{
    const QPoint screenCentre = dialog.screen()->availableGeometry().center();
    EXPECT_LE((dialog.frameGeometry().center() - screenCentre).manhattanLength(), 2);
}

TEST_F(CardDialogTest, HarvestDetailsShowTheHarvestOnDisplayAndStoreEachChoiceAsItsIndex)
{
    TfmKart &k = openCard();
    ASSERT_EQ(k.CurrentFieldKey(), 11);
    const bool freedItself = runModal<TfmEKVX>(
        fmEKVX, [&] { return TfmEKVX::CreateFor(nullptr, k.Model(), 1, 11, 1); },
        [&](TfmEKVX &d) {
            ExpectCentredOnScreen(d);
            // Never filled in: empty texts, the first item of every choice,
            // shares 0,00; saved unchanged, nothing stored changes.
            EXPECT_EQ(d.meEKParz->text().toStdString(), "");
            for (const RadioGroup *group : {d.rgEKBoden, d.rgEKWitt, d.rgEKZust, d.rgEKInnen, d.rgEKAussen, d.rgEKNeben})
                EXPECT_EQ(group->itemIndex(), 0) << group->objectName().toStdString();
            EXPECT_EQ(d.fseEKInnen->text().toStdString(), "0,00");
            Click(d.bbtnEKartSave);
            EXPECT_EQ(harvestDetails(),
                      "<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|");

            ClickMark(d.rgEKWitt->button(2));   // "schlecht"
            ClickMark(d.rgEKAussen->button(1)); // "Ja"
            TypeInto(d.fseEKAussen, S("12,5"));
            TypeInto(d.meEKLager, S("Halle Süd"));
            Click(d.bbtnEKartSave);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(harvestDetails(), "<null>|<null>|2|<null>|<null>|<null>|1|12.5|Halle Süd|<null>|");

            // Changed and not saved: Back asks, and No drops the change.
            TypeInto(d.meEKParz, S("verworfen"));
            messages.answers = {MessageAnswer::No};
            Click(d.bbtnEKartClose);
        });
    EXPECT_TRUE(freedItself);
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(harvestDetails(), "<null>|<null>|2|<null>|<null>|<null>|1|12.5|Halle Süd|<null>|");
    EXPECT_FALSE(k.Detail(CardPanel::KErn)->updatesPending());
}

// Typed details are asked about on every way out, as in every other window:
// Zurück, Escape and the window's close icon. Ja saves Parzelle, Witterung
// and Lagerort into the harvest and closes; Nein closes without them; a Ja
// whose save fails keeps the dialog open with the input.
TEST_F(CardDialogTest, HarvestDetailsAskAboutTypedValuesOnEveryWayOut)
{
    enum class Way { Back, Escape, CloseIcon };
    const struct {
        const char *name;
        Way way;
        MessageAnswer answer;
    } cases[] = {
        {"Zurück, Ja", Way::Back, MessageAnswer::Yes},     {"Zurück, Nein", Way::Back, MessageAnswer::No},
        {"Escape, Ja", Way::Escape, MessageAnswer::Yes},   {"Escape, Nein", Way::Escape, MessageAnswer::No},
        {"close icon, Ja", Way::CloseIcon, MessageAnswer::Yes}, {"close icon, Nein", Way::CloseIcon, MessageAnswer::No},
    };
    const auto stored = [this] {
        return dump(S("SELECT ErnParz, ErnWitt, ErnLager FROM ernte WHERE idErnte = 1")).toStdString();
    };
    TfmKart &k = openCard();
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = stored();
        const QString plot = S("P%1").arg(++round);
        messages.clear();
        bool closed = false;
        runModal<TfmEKVX>(
            fmEKVX, [&] { return TfmEKVX::CreateFor(nullptr, k.Model(), 1, 11, 1); },
            [&](TfmEKVX &d) {
                TypeInto(d.meEKParz, plot);
                ClickMark(d.rgEKWitt->button(round % 2 ? 2 : 1));
                TypeInto(d.meEKLager, S("Halle ") + plot);
                messages.answers = {c.answer};
                switch (c.way) {
                case Way::Back: Click(d.bbtnEKartClose); break;
                case Way::Escape: QTest::keyClick(d.meEKLager, Qt::Key_Escape); break;
                case Way::CloseIcon: d.close(); break;
                }
                closed = !d.isVisible();
            });
        EXPECT_TRUE(closed);
        EXPECT_EQ(messages.numbers(), QList<int>{7});
        if (c.answer == MessageAnswer::Yes)
            EXPECT_EQ(stored(), (plot + S("|") + QString::number(round % 2 ? 2 : 1) + S("|Halle ") + plot + S("|")).toStdString());
        else
            EXPECT_EQ(stored(), before);
    }

    // Unchanged: no question.
    messages.clear();
    runModal<TfmEKVX>(
        fmEKVX, [&] { return TfmEKVX::CreateFor(nullptr, k.Model(), 1, 11, 1); },
        [&](TfmEKVX &d) { Click(d.bbtnEKartClose); });
    EXPECT_TRUE(messages.isEmpty());

    // A Ja whose save the database refuses: the dialog stays with the input.
    testdb::exec(box.databaseFile(), S("CREATE TRIGGER refuse BEFORE UPDATE ON ernte "
                                       "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    messages.clear();
    runModal<TfmEKVX>(
        fmEKVX, [&] { return TfmEKVX::CreateFor(nullptr, k.Model(), 1, 11, 1); },
        [&](TfmEKVX &d) {
            TypeInto(d.meEKParz, S("bleibt"));
            messages.answers = {MessageAnswer::Yes};
            Click(d.bbtnEKartClose);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.meEKParz->text(), S("bleibt"));
            messages.answers = {MessageAnswer::No};
        });
    EXPECT_EQ(messages.numbers(), (QList<int>{7, 0, 7}));
}

TEST_F(CardDialogTest, HarvestDetailsSaveNothingWhereTheHarvestCannotBeChangedOrFound)
{
    TfmKart &k = openCard();
    const std::string before = harvestDetails();
    const struct {
        const char *what;
        qint64 farm, field, harvest;
        QList<int> messages;
        std::function<void()> prepare;
    } cases[] = {
        // A harvest that cannot be found is told, never saved silently.
        {"another harvest", 1, 11, 99, {0}, {}},
        {"another field", 1, 99, 1, {0}, {}},
        {"another farm", 9, 11, 1, {0}, {}},
        // Last: the card's harvest list stays closed.
        {"harvest list closed", 1, 11, 1, {5}, [&] { k.Detail(CardPanel::KErn)->close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare)
            c.prepare();
        messages.clear();
        const QPointer<TfmEKVX> d = TfmEKVX::CreateFor(nullptr, k.Model(), c.farm, c.field, c.harvest);
        d->show();
        TypeInto(d->meEKParz, S("X"));
        Click(d->bbtnEKartSave);
        EXPECT_EQ(messages.numbers(), c.messages);
        if (c.messages == QList<int>{0}) {
            EXPECT_TRUE(messages.errors().contains(S("nicht gefunden"))) << messages.errors().toStdString();
        }
        EXPECT_EQ(harvestDetails(), before);
        d->close();
        delete d.data();
    }
}

TEST_F(CardDialogTest, ARefusedHarvestDetailsSaveIsReportedAndLeavesNothingPendingOnTheCard)
{
    testdb::exec(box.databaseFile(),
                 S("CREATE TRIGGER refuse BEFORE UPDATE ON ernte BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    TfmKart &k = openCard();
    const std::string before = harvestDetails();
    const QPointer<TfmEKVX> d = TfmEKVX::CreateFor(nullptr, k.Model(), 1, 11, 1);
    d->show();
    TypeInto(d->meEKParz, S("P 7"));
    Click(d->bbtnEKartSave);
    EXPECT_TRUE(messages.errors().contains(S("gesperrt"))) << messages.errors().toStdString();
    EXPECT_EQ(harvestDetails(), before);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->meEKParz->text().toStdString(), "P 7");
    Dataset &harvests = *k.Detail(CardPanel::KErn);
    EXPECT_FALSE(harvests.updatesPending());
    EXPECT_EQ(harvests.fieldByName(S("ErnParz")).asString().toStdString(), "");

    testdb::exec(box.databaseFile(), S("DROP TRIGGER refuse"));
    messages.clear();
    Click(d->bbtnEKartSave);
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(value(S("SELECT ErnParz FROM ernte WHERE idErnte = 1")).toString().toStdString(), "P 7");
    d->close();
    delete d.data();
}

// The boxes of one nutrient: need, applied, balance.
struct NutrientBoxes {
    MaskEdit *need;
    MaskEdit *applied;
    MaskEdit *balance;
};

std::array<NutrientBoxes, 6> BoxesOf(TfmDgBlz &d)
{
    return {{{d.meDgBNBed, d.meDgBNIst, d.meDgBNSal},
             {d.meDgBP2O5Bed, d.meDgBP2O5Ist, d.meDgBP2O5Sal},
             {d.meDgBK2OBed, d.meDgBK2OIst, d.meDgBK2OSal},
             {d.meDgBMgOBed, d.meDgBMgOIst, d.meDgBMgOSal},
             {d.meDgBSBed, d.meDgBSIst, d.meDgBSSal},
             {d.meDgBCaOBed, d.meDgBCaOIst, d.meDgBCaOSal}}};
}

QColor TextColour(const QWidget *box) { return box->palette().color(QPalette::Active, QPalette::Text); }

class BalanceTest : public CardDialogTest {
protected:
    void SetUp() override
    {
        CardDialogTest::SetUp();
        // Crop 777 for the selected year 2025: the period of 2015 to 2019 is
        // not listed; of the two periods valid in 2025 the lower key counts,
        // although the other one comes first by its years.
        testdb::exec(box.databaseFile(),
                     S("INSERT INTO kultur (idKultur, KultCode, KultName, GVJahr, GBJahr, N, P2O5, K2O, MGO, S, CaO) "
                       "VALUES (50, '777', 'Prüfkultur', '2015', '2019', 999, 999, 999, 999, 999, 999),"
                       " (51, '777', 'Prüfkultur', '2022', '2030', 180, 60, 80, 20, 0, -50),"
                       " (52, '777', 'Prüfkultur', '2020', '2030', 1, 1, 1, 1, 1, 1);"
                       "UPDATE schlag SET InclNmin = 150, P2O5Ges = 23, K2OGes = 80, MGOGes = 20.5, SGes = NULL,"
                       " CaOGes = 0 WHERE idSchlag = 11;"));
    }

    std::string everything() const
    {
        return (dump(S("SELECT * FROM schlag ORDER BY idSchlag")) + dump(S("SELECT * FROM kultur ORDER BY idKultur")))
            .toStdString();
    }
};

TEST_F(BalanceTest, ShowsNeedAppliedAndBalancePerNutrientMarkedBySignAndWritesNothing)
{
    TfmKart &k = openCard();
    ASSERT_EQ(k.CurrentFieldKey(), 11);
    const std::string before = everything();
    const char *red = "#ff0000";
    const char *green = "#008000";
    const struct {
        const char *need;
        const char *applied;
        const char *balance;
        const char *colour;
    } expected[] = {
        {"180,00", "150,00", "-30,00", red}, // N: fertiliser N and Nmin
        {"60,00", "23,00", "-37,00", red},   // P2O5
        {"80,00", "80,00", "0,00", green},   // K2O
        {"20,00", "20,50", "0,50", green},   // MgO
        {"0,00", "0,00", "0,00", green},     // S: no total stored yet
        {"-50,00", "0,00", "50,00", green},  // CaO: the crop brings lime along
    };
    const bool freedItself = runModal<TfmDgBlz>(
        fmDgBlz, [&] { return TfmDgBlz::CreateFor(nullptr, k.Model(), S("777")); },
        [&](TfmDgBlz &d) {
            ExpectCentredOnScreen(d);
            const auto boxes = BoxesOf(d);
            for (size_t i = 0; i < boxes.size(); ++i) {
                SCOPED_TRACE(boxes[i].balance->objectName().toStdString());
                EXPECT_EQ(boxes[i].need->text().toStdString(), expected[i].need);
                EXPECT_EQ(boxes[i].applied->text().toStdString(), expected[i].applied);
                EXPECT_EQ(boxes[i].balance->text().toStdString(), expected[i].balance);
                EXPECT_EQ(TextColour(boxes[i].balance).name().toStdString(), expected[i].colour);
            }
            Click(d.bbtnDgBClose);
        });
    EXPECT_TRUE(freedItself);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(everything(), before);
}

TEST_F(BalanceTest, WithoutACropOfTheCodeShowsOnlyWhatWasApplied)
{
    TfmKart &k = openCard();
    // A code no crop has, and the empty code of a field without a main crop.
    for (const char *code : {"999", ""}) {
        SCOPED_TRACE(code);
        runModal<TfmDgBlz>(
            fmDgBlz, [&k, code] { return TfmDgBlz::CreateFor(nullptr, k.Model(), S(code)); },
            [](TfmDgBlz &d) {
                for (const NutrientBoxes &boxes : BoxesOf(d)) {
                    EXPECT_EQ(boxes.need->text().toStdString(), "");
                    EXPECT_EQ(boxes.balance->text().toStdString(), "");
                    EXPECT_EQ(TextColour(boxes.balance).name().toStdString(),
                              QApplication::palette(boxes.balance).color(QPalette::Text).name().toStdString());
                }
                EXPECT_EQ(d.meDgBNIst->text().toStdString(), "150,00");
            });
    }
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
