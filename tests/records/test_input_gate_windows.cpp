// The gate of the inputs in the real windows: a value that comes in by the
// calculator, a typed thousands point, a year before 1000, a stored value
// shown otherwise than stored and a refused entry, each in the window where
// it reached a record before.

#include "card_fixture.h"

#include "core/services/Utf8.h"
#include "core/widgets/CalculatorPopup.h"
#include "records/anbau.h"

#include <memory>

using namespace cardtest;

namespace {

const QString kWrongInput = QStringLiteral("Eingabe FALSCH oder FEHLEND!");

class InputGateWindows : public CardTest {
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

    // The window the user types into is the active one: leaving an input
    // moves the focus within it.
    static void activate(QWidget *window)
    {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Leaves the input for the next one, as Tab does.
    static void leave(QWidget *input) { QTest::keyClick(input, Qt::Key_Tab); }

    bool told(const QString &start) const
    {
        for (const MessageRequest &request : messages.shown)
            if (request.text.startsWith(start))
                return true;
        return false;
    }

    std::unique_ptr<TfmAnb> anb;
};

} // namespace

// Crop planning's "Wert je ZA" takes digits only: a negative value from its
// calculator is refused as a typed minus is, and nothing reaches the field.
TEST_F(InputGateWindows, TheCalculatorsResultMeetsTheRulesOfTheTypedValue)
{
    testdb::exec(box.databaseFile(),
                 S("UPDATE schlag SET ZAWert = 250, ZA = 9.1, SumFoerd = 2275 WHERE idSchlag = 11"));
    TfmAnb &a = openAnb();
    ASSERT_EQ(a.ceAnbZAWert->text(), S("250,00"));
    a.ceAnbZAWert->showCalculator();
    auto *calculator = a.ceAnbZAWert->findChild<CalculatorPopup *>();
    ASSERT_TRUE(calculator);
    for (const char *key : {"C", "2", "-", "5", "=", "OK"})
        Click(calculator->button(S(key)));
    EXPECT_EQ(a.ceAnbZAWert->text(), S("250,00"));
    EXPECT_TRUE(told(S("Nur folgende Eingaben erlaubt: "))) << messages.errors().toStdString();
    messages.clear();
    Click(a.bbtnAnbSave);
    EXPECT_EQ(value(S("SELECT ZAWert FROM schlag WHERE idSchlag = 11")), QVariant(250.0));
    EXPECT_EQ(value(S("SELECT SumFoerd FROM schlag WHERE idSchlag = 11")), QVariant(2275.0));
}

// "1.234,5" is no number: typed into the fertiliser amount it is refused as
// a paste of it is, and the stored amount stays; never a thousandth of it.
TEST_F(InputGateWindows, AThousandsPointTypedIntoAnAmountIsRefused)
{
    TfmKart &k = open();
    activate(&k);
    clickField(0);
    showPage(CardPanel::KDg);
    ASSERT_EQ(k.fseKDgMenge->text(), S("3,00"));
    TypeInto(k.fseKDgMenge, S("1.234,5"));
    Click(k.bbtnKDgSave);
    EXPECT_TRUE(told(kWrongInput));
    EXPECT_EQ(k.fseKDgMenge->text(), S("3,00"));
    EXPECT_EQ(value(S("SELECT DgMenge FROM duengung WHERE idDuengung = 1")), QVariant(3.0));
}

// A year before 1000 would be stored as the empty date: the sowing date and
// a new fertilising's date refuse it and show the date before again.
TEST_F(InputGateWindows, AYearBefore1000IsRefusedAndTheDateBeforeShownAgain)
{
    TfmKart &k = open();
    activate(&k);
    clickField(0);
    ASSERT_EQ(k.deKADatum->text(), S("01.10.2025"));
    for (const char *typo : {"05.03.206", "01.01.0999"}) {
        SCOPED_TRACE(typo);
        messages.clear();
        TypeInto(k.deKADatum, S(typo));
        leave(k.deKADatum);
        EXPECT_TRUE(told(kWrongInput));
        EXPECT_EQ(k.deKADatum->text(), S("01.10.2025"));
    }
    Click(k.bbtnKSave);
    EXPECT_EQ(value(S("SELECT SaatDatum FROM schlag WHERE idSchlag = 11")), QVariant(S("2025-10-01")));

    clickField(0);
    showPage(CardPanel::KDg);
    messages.clear();
    k.Panel(CardPanel::KDg)->newRecord();
    TypeInto(k.deKDgDat, S("01.01.0999"));
    EXPECT_EQ(k.deKDgDat->text(), S("01.01.0999"));
    leave(k.deKDgDat);
    EXPECT_TRUE(told(kWrongInput));
    EXPECT_EQ(k.deKDgDat->text(), QString());
}

// A stored value the input shows otherwise than stored is kept while nobody
// touches it; once the user types into the input, what it shows is saved.
TEST_F(InputGateWindows, WhatTheUserTypesIsSavedEvenWhereItReadsAsTheStoredValueShown)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET Kqm = 'dreihundert' WHERE idSchlag = 11"));
    TfmKart &k = open();
    activate(&k);
    clickField(0);
    ASSERT_EQ(k.seKAKoerner->text(), S("0"));
    TypeInto(k.seKAKoerner, S("0"));
    leave(k.seKAKoerner);
    Click(k.bbtnKSave);
    EXPECT_EQ(value(S("SELECT quote(Kqm) FROM schlag WHERE idSchlag = 11")), QVariant(S("0")));
    EXPECT_EQ(messages.errors(), QString());
}

// An entry refused and undone is no change: the next move asks nothing.
TEST_F(InputGateWindows, ARefusedEntryLeavesTheWindowUnchanged)
{
    TfmKart &k = open();
    activate(&k);
    clickField(0);
    const struct {
        QWidget *input;
        const char *typed;
        const char *shown;
    } cases[] = {{k.deKADatum, "31.04.2026", "01.10.2025"}, {k.seKABodenzahl, "459", "45"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        TypeInto(c.input, S(c.typed));
        leave(c.input);
        EXPECT_TRUE(told(kWrongInput));
        EXPECT_EQ(AsInputControl(c.input)->inputText(), S(c.shown));
        EXPECT_FALSE(k.Head()->isModified());
    }
    messages.clear();
    clickField(1);
    EXPECT_FALSE(messages.numbers().contains(7)) << messages.numbers().size();
    EXPECT_EQ(selectedFields(), QList<qint64>{12});

    // A typed change that stands is still asked about after a later refusal.
    messages.clear();
    TypeInto(k.meKAGemeinde, S("Emkendorf"));
    TypeInto(k.seKABodenzahl, S("459"));
    leave(k.seKABodenzahl);
    EXPECT_TRUE(k.Head()->isModified());
}
