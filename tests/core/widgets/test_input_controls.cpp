// The input controls driven like a user would, with QTest key input on an
// offscreen window: leaving a number edit with a bad text, two-digit years,
// the key filter with its hint, Tab and arrows passing it, focus colours.
#include "core/widgets/CalculatorPopup.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KeyFilter.h"

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>


namespace {

// The one error text the exit checks of number, date, number-mask and calculator inputs show when
// a text is refused on leaving; the tests compare recorded messages against it exactly, so any
// change to the wording must be made here too.
const QString kWrongInput = QStringLiteral("Eingabe FALSCH oder FEHLEND!");

// Each test builds its controls as children of one top-level window in a vertical layout. Widgets
// are created in the order of the add calls, so Tab moves from a control to the one added after
// it, which the Tab and Backtab steps rely on. gtest makes a new fixture for every test, so window
// and recorder start fresh each time.
class InputControlsTest : public ::testing::Test {
protected:
    InputControlsTest()
    {
        window.setObjectName(QStringLiteral("fmTest"));
        // The layout is parented to the window, which lets add() reach it through window.layout()
        // without keeping a pointer.
        new QVBoxLayout(&window);
    }

    template <typename T>
    T *add(const QString &name)
    {
        // The window owns every added control and deletes it with the fixture; the object name set
        // next is also what the SCOPED_TRACE lines print.
        auto *widget = new T(&window);
        widget->setObjectName(name);
        window.layout()->addWidget(widget);
        return widget;
    }

    void show()
    {
        // Key clicks and focus changes only take effect in the active window, so every test that
        // types calls show() first; a failed ASSERT here returns from this helper and records the
        // failure.
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Focuses the control the way a user does: by moving into it.
    void enter(QWidget *control)
    {
        // With Qt::TabFocusReason the control gets the focus-in event a Tab would give it, so
        // whatever reacts to entering (the focus colour, for one) runs as it does for a user;
        // processEvents delivers the queued focus events before the check.
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
    }

    void clearByKeys(QWidget *control)
    {
        // Ctrl+A then Backspace empties the control by keys, so the emptying counts as typing and
        // goes through the same key handling and exit check as a user's keys, unlike setText.
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_Backspace);
    }

    QWidget window;
    // The controls report their messages here instead of opening a dialog; tests read them through
    // size, at, shown and clear.
    MessageRecorder messages{MessageAnswer::No};
};

// An integer edit emptied by keys and left with Tab lets the focus move on, puts "0" into itself
// and reports exactly one error with the error caption and only an Ok button.
TEST_F(InputControlsTest, SpinEditLeftEmptyBecomesZeroWithTheMessage)
{
    auto *se = add<SpinEdit>(QStringLiteral("seX"));
    auto *next = add<MaskEdit>(QStringLiteral("meNext"));
    // A text set by the program before showing is never checked; only the user's emptying below
    // triggers the message.
    se->setText(QStringLiteral("12"));
    show();
    enter(se);
    clearByKeys(se);
    EXPECT_EQ(se->text(), QString());
    QTest::keyClick(se, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(se->text(), QStringLiteral("0"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).text, kWrongInput);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
    EXPECT_EQ(messages.at(0).caption, QStringLiteral("FEHLER"));
    EXPECT_EQ(messages.at(0).buttons, MessageButtons::Ok);
}

// A number typed within the default range passes the exit check without a message, and value()
// agrees with the shown text.
TEST_F(InputControlsTest, SpinEditTypedNumberPassesTheExitCheckSilently)
{
    auto *se = add<SpinEdit>(QStringLiteral("seX"));
    add<MaskEdit>(QStringLiteral("meNext"));
    show();
    enter(se);
    clearByKeys(se);
    QTest::keyClicks(se, QStringLiteral("2024"));
    QTest::keyClick(se, Qt::Key_Tab);
    EXPECT_EQ(se->text(), QStringLiteral("2024"));
    EXPECT_EQ(se->value(), 2024);
    EXPECT_TRUE(messages.isEmpty());
}

// An emptied amount becomes zero; a text that is no number is refused and
// the value before it stays. Both are told.
TEST_F(InputControlsTest, FloatSpinEditLeftEmptyBecomesZeroAndLeftInvalidKeepsTheValueBefore)
{
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    add<MaskEdit>(QStringLiteral("meNext"));
    // Two decimals make the edit show its values as "5,00", with a comma and both places filled.
    fse->setDecimals(2);
    fse->setText(QStringLiteral("5,00"));
    show();
    enter(fse);
    clearByKeys(fse);
    // A lone comma gets past the typing filter, so the text is not empty, yet it is no number; the
    // exit check therefore restores "5,00" instead of putting in zero.
    QTest::keyClicks(fse, QStringLiteral(","));
    QTest::keyClick(fse, Qt::Key_Tab);
    EXPECT_EQ(fse->text(), QStringLiteral("5,00"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).text, kWrongInput);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
    // Entering again is needed because the Tab moved the focus on to the next control.
    enter(fse);
    clearByKeys(fse);
    // Left empty this time, the edit shows zero with two decimals and gives a second error
    // message, hence the count of two.
    QTest::keyClick(fse, Qt::Key_Tab);
    EXPECT_EQ(fse->text(), QStringLiteral("0,00"));
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(InputControlsTest, FloatSpinEditTakesADecimalPointAndRoundsOnExit)
{
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    add<MaskEdit>(QStringLiteral("meNext"));
    fse->setDecimals(2);
    show();
    enter(fse);
    clearByKeys(fse);
    // The typed point is taken as the decimal separator; on exit 1.234 is rounded to two places,
    // 1.23, and shown with a comma as "1,23", without a message.
    QTest::keyClicks(fse, QStringLiteral("1.234"));
    QTest::keyClick(fse, Qt::Key_Tab);
    EXPECT_EQ(fse->text(), QStringLiteral("1,23"));
    EXPECT_TRUE(messages.isEmpty());
}

// How the user leaves an input: every way runs the same check.
enum class Leave { Tab, Enter, ClickElsewhere, SaveByShortcut };

// Leaves `input` for `next` the way given; a save reached by a shortcut
// leaves the focus where it is and runs the pending check itself.
void leave(QWidget *input, QWidget *next, Leave how)
{
    // Every case ends in the control's exit check: Tab and Return by key, a click by moving the
    // focus to the next control, and the shortcut case by calling checkEntry directly while the
    // focus stays put.
    switch (how) {
    case Leave::Tab:
        QTest::keyClick(input, Qt::Key_Tab);
        break;
    case Leave::Enter:
        QTest::keyClick(input, Qt::Key_Return);
        break;
    case Leave::ClickElsewhere:
        QTest::mouseClick(next, Qt::LeftButton);
        break;
    case Leave::SaveByShortcut:
        AsInputControl(input)->checkEntry();
        break;
    }
}

// The minus is decided while typing, not on exit: with a minimum of -9999 it stays and the text
// leaves as "-60,00", while with a minimum of 0 the key is refused with the info hint, leaving
// "60", shown as "60,00" on exit.
TEST_F(InputControlsTest, TypedNumbersKeepTheirSignAndTheMinusNeedsARangeWithNegatives)
{
    struct Case {
        const char *what;
        double minimum;
        const char *typed;
        Leave how;
        const char *shown;
    };
    const Case cases[] = {
        // Negatives allowed (the lime inputs): the sign stays, however the input is left.
        {"lime by Tab", -9999, "-60", Leave::Tab, "-60,00"},
        {"lime by Enter", -9999, "-60", Leave::Enter, "-60,00"},
        {"lime by click", -9999, "-60", Leave::ClickElsewhere, "-60,00"},
        // No negatives: the minus key is refused as it is typed, with the hint.
        {"amount by Tab", 0, "-60", Leave::Tab, "60,00"},
        {"amount by Enter", 0, "-60", Leave::Enter, "60,00"},
    };
    // The hint lists the keys the float edit takes when no negatives are allowed: the digits and
    // the comma.
    const QString minusRefused = QStringLiteral("Nur folgende Eingaben erlaubt: 0123456789,");
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    auto *next = add<MaskEdit>(QStringLiteral("meNext"));
    fse->setDecimals(2);
    show();
    for (const Case &c : cases) {
        // The range is set first and the starting text set by the program afterwards, so each case
        // starts from "12,00" with no check run.
        fse->setRange(c.minimum, 9999);
        fse->setText(QStringLiteral("12,00"));
        enter(fse);
        clearByKeys(fse);
        QTest::keyClicks(fse, QString::fromLatin1(c.typed));
        leave(fse, next, c.how);
        EXPECT_EQ(fse->text(), QString::fromLatin1(c.shown)) << c.what;
        // Where negatives are allowed no message comes at all; otherwise the only message is the
        // typing hint, since 60 is in range and the exit stays silent.
        if (c.minimum < 0) {
            EXPECT_TRUE(messages.isEmpty()) << c.what;
        } else {
            ASSERT_EQ(messages.size(), 1) << c.what;
            EXPECT_EQ(messages.at(0).text, minusRefused);
            EXPECT_EQ(messages.at(0).kind, MessageKind::Info);
        }
        // Clearing after each case lets the next case count only its own messages.
        messages.clear();
    }
    auto *se = add<SpinEdit>(QStringLiteral("seX"));
    se->setRange(0, 999);
    enter(se);
    clearByKeys(se);
    // The integer edit's hint lists only digits, with no comma, and the minus is dropped as it is
    // typed, so "-7" leaves "7" before any exit.
    QTest::keyClicks(se, QStringLiteral("-7"));
    EXPECT_EQ(se->text(), QStringLiteral("7"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Nur folgende Eingaben erlaubt: 0123456789"));
}

// Above the maximum, 99999 in the float edit (maximum 9999) and 1000 in the integer edit (maximum
// 999) are refused with one error each, and the previous text returns, for every one of the four
// ways of leaving.
TEST_F(InputControlsTest, EntryOutOfRangeKeepsThePreviousValueHoweverTheInputIsLeft)
{
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseS"));
    fse->setDecimals(2);
    fse->setRange(0, 9999);
    auto *se = add<SpinEdit>(QStringLiteral("sePsmWarte"));
    se->setRange(0, 999);
    auto *next = add<MaskEdit>(QStringLiteral("meNext"));
    show();
    for (const Leave how : {Leave::Tab, Leave::Enter, Leave::ClickElsewhere, Leave::SaveByShortcut}) {
        // The enum's position is printed so a failure names the way it happened: Tab 0, Enter 1,
        // ClickElsewhere 2, SaveByShortcut 3.
        const int way = static_cast<int>(how);
        struct Input {
            QWidget *control;
            const char *previous;
            const char *typed;
        };
        for (const Input &in : {Input{fse, "12,00", "99999"}, Input{se, "7", "1000"}}) {
            messages.clear();
            // The text set here is the value the exit check falls back to when the typed one is
            // refused.
            AsInputControl(in.control)->setInputText(QString::fromLatin1(in.previous));
            enter(in.control);
            clearByKeys(in.control);
            QTest::keyClicks(in.control, QString::fromLatin1(in.typed));
            leave(in.control, next, how);
            EXPECT_EQ(AsInputControl(in.control)->inputText(), QString::fromLatin1(in.previous))
                << in.typed << " way " << way;
            ASSERT_EQ(messages.size(), 1) << in.typed << " way " << way;
            EXPECT_EQ(messages.at(0).text, kWrongInput);
        }
    }
    // Within the range the typed value is taken as it is.
    messages.clear();
    enter(se);
    clearByKeys(se);
    // 999 is the maximum itself, so the upper bound of the range is inclusive.
    QTest::keyClicks(se, QStringLiteral("999"));
    QTest::keyClick(se, Qt::Key_Return);
    EXPECT_EQ(se->text(), QStringLiteral("999"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(InputControlsTest, IntegerInputTakesNumbersBeyond32Bits)
{
    auto *se = add<SpinEdit>(QStringLiteral("seX"));
    auto *next = add<MaskEdit>(QStringLiteral("meNext"));
    show();
    enter(se);
    clearByKeys(se);
    // 5000000000 is larger than 2147483647, the largest 32-bit signed integer, yet with no range
    // set the edit keeps it as typed and shows no message.
    QTest::keyClicks(se, QStringLiteral("5000000000"));
    QTest::keyClick(se, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(se->text(), QStringLiteral("5000000000"));
    EXPECT_TRUE(messages.isEmpty());
}

// A wheel turned over a float edit or a combo box that has no focus leaves its value alone and
// does not pull the focus away from the focused control.
TEST_F(InputControlsTest, TheWheelChangesOnlyAnInputThatHasTheFocus)
{
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    fse->setDecimals(2);
    fse->setText(QStringLiteral("5,00"));
    auto *cb = add<ComboBox>(QStringLiteral("cbX"));
    cb->addItems({QStringLiteral("1 Eins"), QStringLiteral("2 Zwei"), QStringLiteral("3 Drei")});
    cb->setCurrentIndex(1);
    auto *other = add<MaskEdit>(QStringLiteral("meOther"));
    show();
    enter(other);
    const auto wheel = [](QWidget *target) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // The event sits at the widget's centre with no pixel delta and an angle delta of -120,
        // one notch downwards; sendEvent delivers it at once.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    wheel(fse);
    wheel(cb);
    EXPECT_EQ(fse->text(), QStringLiteral("5,00"));
    EXPECT_EQ(cb->currentIndex(), 1);
    EXPECT_TRUE(other->hasFocus());
    // With the focus the wheel steps as before.
    enter(cb);
    // With the focus, one notch down steps the combo box from index 1 to index 2.
    wheel(cb);
    EXPECT_EQ(cb->currentIndex(), 2);
}

TEST_F(InputControlsTest, AnEmptyMaskedInputFillsFromItsStartWhereverItWasClicked)
{
    auto *plz = add<MaskEdit>(QStringLiteral("meBetrPlz"));
    plz->setInputMask(QStringLiteral("99999;0; "));
    // The extra width puts the click at three quarters of the box well past where the first digit
    // goes.
    plz->setMinimumWidth(200);
    add<MaskEdit>(QStringLiteral("meNext"));
    show();
    // The input is empty and is clicked far from its start; the five typed digits must still fill
    // it from its first position, giving the whole "24768".
    QTest::mouseClick(plz, Qt::LeftButton, {}, QPoint(plz->width() * 3 / 4, plz->height() / 2));
    ASSERT_TRUE(plz->hasFocus());
    QTest::keyClicks(plz, QStringLiteral("24768"));
    EXPECT_EQ(plz->text(), QStringLiteral("24768"));
}

TEST_F(InputControlsTest, LettersAreRefusedByNumberEditsAsTheyAreTyped)
{
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    auto *se = add<SpinEdit>(QStringLiteral("seX"));
    show();
    enter(fse);
    clearByKeys(fse);
    // Letters are dropped key by key while the digits and the comma stay, so "4a,b5" leaves "4,5"
    // and "1x2" below leaves "12".
    QTest::keyClicks(fse, QStringLiteral("4a,b5"));
    EXPECT_EQ(fse->text(), QStringLiteral("4,5"));
    enter(se);
    clearByKeys(se);
    QTest::keyClicks(se, QStringLiteral("1x2"));
    EXPECT_EQ(se->text(), QStringLiteral("12"));
}

TEST_F(InputControlsTest, NumberMaskEditAndCalcEditLeftInvalidKeepTheValueBefore)
{
    auto *me = add<MaskEdit>(QStringLiteral("meX"));
    // Giving a MaskEdit decimals makes it a number input with an exit check; the MaskEdit without
    // them, added last, has none.
    me->setNumberDecimals(2);
    auto *ce = add<CalcEdit>(QStringLiteral("ceX"));
    auto *plain = add<MaskEdit>(QStringLiteral("mePlain"));
    me->setInputText(QStringLiteral("1,50"));
    ce->setInputText(QStringLiteral("2,00"));
    show();
    enter(me);
    QTest::keyClicks(me, QStringLiteral("abc"));
    QTest::keyClick(me, Qt::Key_Tab);
    EXPECT_EQ(me->text(), QStringLiteral("1,50"));
    EXPECT_EQ(messages.size(), 1);
    // No enter is needed: the Tab out of the MaskEdit moved the focus to the calculator edit added
    // right after it.
    QTest::keyClicks(ce, QStringLiteral("zwei"));
    QTest::keyClick(ce, Qt::Key_Tab);
    EXPECT_EQ(ce->text(), QStringLiteral("2,00"));
    EXPECT_EQ(messages.size(), 2);
    // A plain text edit is not checked.
    QTest::keyClicks(plain, QStringLiteral("abc"));
    QTest::keyClick(plain, Qt::Key_Backtab);
    EXPECT_EQ(plain->text(), QStringLiteral("abc"));
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(InputControlsTest, CalcEditWorksOutAnExpression)
{
    auto *ce = add<CalcEdit>(QStringLiteral("ceX"));
    add<MaskEdit>(QStringLiteral("meNext"));
    show();
    enter(ce);
    // Return is not used here: the "=" key works the expression out in place, 12.5 times 2 giving
    // "25,00" with the two decimals the edit shows by default.
    QTest::keyClicks(ce, QStringLiteral("12,5*2"));
    QTest::keyClick(ce, Qt::Key_Equal);
    EXPECT_EQ(ce->text(), QStringLiteral("25,00"));
    ce->clear();
    // The focus is still in the edit after clear(), so the keys go on here; on leaving, the
    // expression (1+2)/4 is worked out to 0.75 and shown as "0,75".
    QTest::keyClicks(ce, QStringLiteral("(1+2)/4"));
    QTest::keyClick(ce, Qt::Key_Tab);
    EXPECT_EQ(ce->text(), QStringLiteral("0,75"));
    EXPECT_TRUE(messages.isEmpty());
}

// A text that is no date is refused with the message and the date before it
// comes back, however the input is left: a stored date is never lost to a
// typing slip. An input emptied on purpose stays empty.
TEST_F(InputControlsTest, DateEditExpandsATwoDigitYearAndRefusesANonDate)
{
    auto *de = add<DateEdit>(QStringLiteral("deX"));
    auto *next = add<MaskEdit>(QStringLiteral("meNext"));
    show();
    enter(de);
    // A two-digit year is expanded on exit: "24" becomes 2024, and the result is written in full
    // as "05.03.2024".
    QTest::keyClicks(de, QStringLiteral("05.03.24"));
    QTest::keyClick(de, Qt::Key_Tab);
    EXPECT_EQ(de->text(), QStringLiteral("05.03.2024"));
    EXPECT_TRUE(messages.isEmpty());
    for (const Leave how : {Leave::Tab, Leave::Enter, Leave::ClickElsewhere, Leave::SaveByShortcut}) {
        // The refused texts cover a day the month lacks (April has 30 days), a day and month both
        // out of range, and a word with no digits; with four ways of leaving this makes twelve
        // cases.
        for (const QString &typed : {QStringLiteral("31.04.2026"), QStringLiteral("32.13.24"), QStringLiteral("Ostern")}) {
            SCOPED_TRACE(typed.toStdString());
            messages.clear();
            // Each case starts from a stored date set by the program, which is what must come back
            // after the refusal.
            de->setInputText(QStringLiteral("12.10.2026"));
            enter(de);
            clearByKeys(de);
            QTest::keyClicks(de, typed);
            leave(de, next, how);
            EXPECT_EQ(de->text(), QStringLiteral("12.10.2026"));
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages.at(0).text, kWrongInput);
            EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
        }
    }
    messages.clear();
    enter(de);
    clearByKeys(de);
    // An input emptied on purpose and left passes silently and stays empty, unlike the number
    // edits, which put in zero.
    QTest::keyClick(de, Qt::Key_Tab);
    EXPECT_EQ(de->text(), QString());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(InputControlsTest, DateEditCalendarPutsThePickedDate)
{
    auto *de = add<DateEdit>(QStringLiteral("deX"));
    de->setText(QStringLiteral("10.04.2024"));
    show();
    ASSERT_FALSE(de->actions().isEmpty());
    // The edit's first action opens a calendar that is a child of the edit, so findChild finds it;
    // it starts at the date in the text.
    de->actions().first()->trigger();
    auto *calendar = de->findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 4, 10));
    // Calling the signal through invokeMethod acts as a user activating a day; the edit writes the
    // picked date as "05.03.2024".
    QMetaObject::invokeMethod(calendar, "activated", Q_ARG(QDate, QDate(2024, 3, 5)));
    EXPECT_EQ(de->text(), QStringLiteral("05.03.2024"));
}

TEST_F(InputControlsTest, ReadOnlyDateEditOffersNoCalendar)
{
    auto *de = add<DateEdit>(QStringLiteral("deX"));
    de->setText(QStringLiteral("10.04.2024"));
    de->setReadOnly(true);
    show();
    ASSERT_FALSE(de->actions().isEmpty());
    // While read-only, the calendar action is hidden, and even when triggered it opens no calendar
    // and leaves the text alone; the visibility follows setReadOnly back when it is switched off.
    EXPECT_FALSE(de->actions().first()->isVisible());
    de->actions().first()->trigger();
    EXPECT_EQ(de->findChild<QCalendarWidget *>(), nullptr);
    EXPECT_EQ(de->text(), QStringLiteral("10.04.2024"));

    de->setReadOnly(false);
    EXPECT_TRUE(de->actions().first()->isVisible());
}

TEST_F(InputControlsTest, ProgrammaticValuesAreNeverClamped)
{
    auto *se = add<SpinEdit>(QStringLiteral("seJahr"));
    se->setRange(2010, 2030);
    // 2031 is above the maximum of 2030 yet is kept as set; the range applies only to what the
    // user enters.
    se->setText(QStringLiteral("2031"));
    EXPECT_EQ(se->text(), QStringLiteral("2031"));
    EXPECT_EQ(se->value(), 2031);

    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseFl"));
    fse->setDecimals(4);
    fse->setRange(0, 50);
    // 62.5 is above the maximum of 50 and is also kept, shown with the four decimals set just
    // before.
    fse->setText(QStringLiteral("62,5000"));
    EXPECT_EQ(fse->text(), QStringLiteral("62,5000"));
    EXPECT_DOUBLE_EQ(fse->value(), 62.5);

    // A text kept as set (empty, zero-filled) survives showing the window.
    auto *held = add<SpinEdit>(QStringLiteral("seWasser"));
    held->setText(QString());
    auto *filled = add<SpinEdit>(QStringLiteral("seNr"));
    // A leading-zero text set by the program stays as set when the window is shown, and so does
    // the empty one above.
    filled->setText(QStringLiteral("0030"));
    show();
    EXPECT_EQ(held->text(), QString());
    EXPECT_EQ(filled->text(), QStringLiteral("0030"));
    // The arrow keys step from there.
    enter(filled);
    // The step reads "0030" as 30, adds one and writes 31 without the leading zeros.
    QTest::keyClick(filled, Qt::Key_Up);
    EXPECT_EQ(filled->text(), QStringLiteral("31"));
}

TEST_F(InputControlsTest, MemoStoresCrLfLineBreaks)
{
    auto *mem = add<MemoEdit>(QStringLiteral("memX"));
    // CRLF, a lone CR and a lone LF all count as line breaks; the editor shows each as one break,
    // and text() hands back every break as CRLF.
    mem->setText(QStringLiteral("eins\r\nzwei\rdrei\nvier"));
    EXPECT_EQ(mem->toPlainText(), QStringLiteral("eins\nzwei\ndrei\nvier"));
    EXPECT_EQ(mem->text(), QStringLiteral("eins\r\nzwei\r\ndrei\r\nvier"));
}

TEST_F(InputControlsTest, ComboBoxKeepsAnUnmatchedTextUntilAnItemIsChosen)
{
    auto *cb = add<ComboBox>(QStringLiteral("cbX"));
    cb->addItems({QStringLiteral("1 Eins"), QStringLiteral("2 Zwei")});
    // The kept text is not one of the items, so no index is selected (-1) while text() returns it.
    cb->keepUnmatchedText(QStringLiteral("9 Alt"));
    EXPECT_EQ(cb->currentIndex(), -1);
    EXPECT_EQ(cb->text(), QStringLiteral("9 Alt"));
    // Choosing an item replaces the kept text and drops it, so keptText() is empty afterwards.
    cb->setCurrentIndex(1);
    EXPECT_EQ(cb->text(), QStringLiteral("2 Zwei"));
    EXPECT_EQ(cb->keptText(), QString());
    cb->keepUnmatchedText(QStringLiteral("9 Alt"));
    // clearSelection drops the kept text as well, leaving no index and an empty text.
    cb->clearSelection();
    EXPECT_EQ(cb->currentIndex(), -1);
    EXPECT_EQ(cb->text(), QString());
    // Showing the kept text paints it; choosing nothing keeps nothing.
    cb->keepUnmatchedText(QStringLiteral("9 Alt"));
    show();
    // grab() renders the combo box with its kept text; the test only needs the rendering to
    // succeed and the selection to stay empty.
    EXPECT_FALSE(cb->grab().isNull());
    EXPECT_EQ(cb->currentIndex(), -1);
}

TEST_F(InputControlsTest, RadioGroupFromItemsOrFromDesignerButtons)
{
    auto *rg = add<RadioGroup>(QStringLiteral("rgX"));
    QSignalSpy changed(rg, &RadioGroup::changed);
    rg->setItems({QStringLiteral("Nein"), QStringLiteral("Ja")});
    EXPECT_EQ(rg->count(), 2);
    EXPECT_EQ(rg->itemIndex(), -1);
    rg->setItemIndex(1);
    EXPECT_EQ(rg->itemIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
    // An index past the items clears the selection instead of being refused, and that change also
    // emits changed, so the spy counts two.
    rg->setItemIndex(5);
    EXPECT_EQ(rg->itemIndex(), -1);
    EXPECT_EQ(changed.count(), 2);

    // Buttons placed into the group (as Designer does) are its items, in order.
    auto *designed = add<RadioGroup>(QStringLiteral("rgDesigned"));
    // Radio buttons created as children of the group in a layout are taken as its items in
    // creation order, without setItems.
    auto *layout = new QVBoxLayout(designed);
    for (const char *text : {"keine", "einmal", "zweimal"}) {
        auto *button = new QRadioButton(QString::fromLatin1(text), designed);
        layout->addWidget(button);
    }
    EXPECT_EQ(designed->count(), 3);
    EXPECT_EQ(designed->items(), QStringList({QStringLiteral("keine"), QStringLiteral("einmal"),
                                              QStringLiteral("zweimal")}));
    show();
    // The click lands eight pixels from the left, on the button's indicator, and selects the third
    // button, index 2.
    QTest::mouseClick(designed->button(2), Qt::LeftButton, {}, QPoint(8, designed->button(2)->height() / 2));
    EXPECT_EQ(designed->itemIndex(), 2);
}

TEST_F(InputControlsTest, FocusedControlShowsTheTooltipColour)
{
    auto *me = add<MaskEdit>(QStringLiteral("meX"));
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    auto *cb = add<ComboBox>(QStringLiteral("cbX"));
    const QColor info = QApplication::palette().color(QPalette::ToolTipBase);
    const QColor normal = me->palette().color(QPalette::Base);
    // The test could not tell focused from unfocused if the style gave both colours the same
    // value, so that case stops here.
    ASSERT_NE(info, normal);
    show();
    enter(me);
    // The focused control's Base takes the tooltip colour; once the focus moves, the control
    // before it gets its normal Base back.
    EXPECT_EQ(me->palette().color(QPalette::Base), info);
    enter(fse);
    EXPECT_EQ(me->palette().color(QPalette::Base), normal);
    EXPECT_EQ(fse->palette().color(QPalette::Base), info);
    enter(cb);
    EXPECT_EQ(fse->palette().color(QPalette::Base), normal);
    EXPECT_EQ(cb->palette().color(QPalette::Base), info);
}

TEST_F(InputControlsTest, ReadOnlyValuesStayReadableOnADisabledPanel)
{
    // As the windows' layouts make them: sky-blue read-only values (read-only
    // set before or after the colour), one editable input, on a panel that is
    // disabled while no record can be edited.
    const QColor skyBlue(166, 202, 240);
    // The colour is set for all three colour groups, so that disabling the panel does not change
    // Base to the style's disabled colour.
    QPalette sky;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        sky.setColor(group, QPalette::Base, skyBlue);
    auto *panel = add<QWidget>(QStringLiteral("pPanel"));
    panel->setLayout(new QVBoxLayout);
    auto *gabe = new MaskEdit(panel);
    // The MaskEdit is made read-only before its palette is set and the float edit after, so both
    // orders are checked.
    gabe->setReadOnly(true);
    gabe->setPalette(sky);
    auto *sum = new FloatSpinEdit(panel);
    sum->setPalette(sky);
    sum->setReadOnly(true);
    auto *amount = new MaskEdit(panel);
    for (QWidget *w : std::initializer_list<QWidget *>{gabe, sum, amount})
        panel->layout()->addWidget(w);
    gabe->setText(QStringLiteral("81,00"));
    sum->setInputText(QStringLiteral("119,70"));
    amount->setText(QStringLiteral("3,00"));
    show();
    // Only the panel is disabled; its three controls become disabled through it.
    panel->setEnabled(false);

    // The darkest pixel inside the box, away from its frame: the text.
    const auto darkestInside = [](QWidget *w) {
        // The 4-pixel margin leaves the frame out; qGray gives 0 for black and 255 for white, so
        // starting at 255 means any darker pixel lowers the result.
        const QImage image = w->grab().toImage();
        int darkest = 255;
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = 4; x < image.width() - 4; ++x)
                darkest = qMin(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    for (QWidget *value : std::initializer_list<QWidget *>{gabe, sum}) {
        // Disabled read-only values keep the sky-blue Base and draw their text in the active text
        // colour; a darkest pixel below 80 shows the text is really painted dark.
        EXPECT_EQ(value->palette().color(QPalette::Disabled, QPalette::Base), skyBlue);
        EXPECT_EQ(value->palette().color(QPalette::Disabled, QPalette::Text),
                  value->palette().color(QPalette::Active, QPalette::Text));
        EXPECT_LT(darkestInside(value), 80) << value->metaObject()->className();
    }
    // An input that can be typed into looks disabled, as the style draws it.
    const QColor styleGrey = QApplication::palette(amount).color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(amount->palette().color(QPalette::Disabled, QPalette::Text), styleGrey);
    // Making a value editable again gives it the style's grey disabled text, while the sky-blue
    // Base set by the window stays.
    gabe->setReadOnly(false);
    EXPECT_EQ(gabe->palette().color(QPalette::Disabled, QPalette::Text), styleGrey);
    EXPECT_EQ(gabe->palette().color(QPalette::Disabled, QPalette::Base), skyBlue);
}

TEST_F(InputControlsTest, ChangeSignalFollowsProgrammaticAndTypedChanges)
{
    auto *se = add<SpinEdit>(QStringLiteral("seX"));
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    auto *mem = add<MemoEdit>(QStringLiteral("memX"));
    auto *chb = add<CheckBox>(QStringLiteral("chbX"));
    QSignalSpy seChanged(se, &SpinEdit::changed);
    QSignalSpy fseChanged(fse, &FloatSpinEdit::changed);
    QSignalSpy memChanged(mem, &MemoEdit::changed);
    QSignalSpy chbChanged(chb, &CheckBox::changed);
    se->setText(QStringLiteral("3"));
    fse->setText(QStringLiteral("1,50"));
    mem->setText(QStringLiteral("x"));
    chb->setChecked(true);
    // For the spin edits a programmatic change may emit changed more than once, so only at least
    // one is required; the memo and the check box emit exactly once.
    EXPECT_GE(seChanged.count(), 1);
    EXPECT_GE(fseChanged.count(), 1);
    EXPECT_EQ(memChanged.count(), 1);
    EXPECT_EQ(chbChanged.count(), 1);
    show();
    enter(se);
    const int before = static_cast<int>(seChanged.count());
    // Typing a digit must raise the spin edit's count above what programmatic changes left, which
    // is why it is read just before.
    QTest::keyClicks(se, QStringLiteral("4"));
    EXPECT_GT(seChanged.count(), before);
}

// A memo with a limit takes typed and pasted text up to it; what the
// program sets is kept whole.
TEST_F(InputControlsTest, MemoLimitStopsTypingAndCutsPastesButKeepsLoadedText)
{
    auto *mem = add<MemoEdit>(QStringLiteral("memX"));
    mem->setMaxLength(5);
    // keyClicks sends its events straight to the memo, so this test works without showing the
    // window.
    mem->setFocus();
    // Typing stops at the limit of five: "abcdefg" leaves "abcde".
    QTest::keyClicks(mem, QStringLiteral("abcdefg"));
    EXPECT_EQ(mem->text(), QStringLiteral("abcde"));
    QTest::keyClick(mem, Qt::Key_Backspace);
    // After Backspace, Return brings the memo back to five characters: the break counts as one
    // against the limit, though text() returns it as CRLF.
    QTest::keyClick(mem, Qt::Key_Return);
    EXPECT_EQ(mem->text(), QStringLiteral("abcd\r\n"));

    mem->setText(QString());
    QApplication::clipboard()->setText(QStringLiteral("0123456789"));
    // A paste into the empty memo takes only the first five of the ten characters.
    mem->paste();
    EXPECT_EQ(mem->text(), QStringLiteral("01234"));

    // The program's 29-character text stays whole despite the limit of five, and typing over all
    // of it replaces it with "xy".
    mem->setText(QStringLiteral("ein gespeicherter langer Text"));
    EXPECT_EQ(mem->text(), QStringLiteral("ein gespeicherter langer Text"));
    mem->selectAll();
    QTest::keyClicks(mem, QStringLiteral("xy"));
    EXPECT_EQ(mem->text(), QStringLiteral("xy"));
}

TEST_F(InputControlsTest, EditedTellsTheUsersChangesApartFromTheProgramsOwn)
{
    auto *se = add<SpinEdit>(QStringLiteral("seX"));
    auto *me = add<MaskEdit>(QStringLiteral("meX"));
    auto *mem = add<MemoEdit>(QStringLiteral("memX"));
    auto *cb = add<ComboBox>(QStringLiteral("cbX"));
    cb->addItems({QStringLiteral("1 Eins"), QStringLiteral("2 Zwei")});
    auto *chb = add<CheckBox>(QStringLiteral("chbX"));
    auto *rg = add<RadioGroup>(QStringLiteral("rgX"));
    rg->setItems({QStringLiteral("Nein"), QStringLiteral("Ja")});
    const QList<QWidget *> inputs{se, me, mem, cb, chb, rg};
    int edits = 0;
    // counter is the context of every connection and is declared after edits, so it is destroyed
    // first and disconnects the lambdas before the captured edits goes out of scope.
    QObject counter;
    for (QWidget *input : inputs)
        AsInputControl(input)->connectEdited(&counter, [&edits] { ++edits; });

    // Everything the program sets or clears is no edit.
    for (QWidget *input : inputs) {
        // The same calls are made on every kind of input, and none of them, nor the index change
        // after the loop, counts as an edit.
        AsInputControl(input)->setInputText(QStringLiteral("1"));
        AsInputControl(input)->clearInput();
    }
    cb->setCurrentIndex(1);
    EXPECT_EQ(edits, 0);

    // Typing, stepping, picking, ticking and clicking are.
    show();
    enter(se);
    QTest::keyClicks(se, QStringLiteral("5"));
    EXPECT_EQ(edits, 1);
    // Each user action below counts exactly once: a typed digit, an arrow step, typing into the
    // mask and memo edits, a key step in the combo box, and clicks on the check box and a radio
    // button.
    QTest::keyClick(se, Qt::Key_Up);
    EXPECT_EQ(edits, 2);
    enter(me);
    QTest::keyClicks(me, QStringLiteral("x"));
    EXPECT_EQ(edits, 3);
    enter(mem);
    QTest::keyClicks(mem, QStringLiteral("y"));
    EXPECT_EQ(edits, 4);
    enter(cb);
    QTest::keyClick(cb, Qt::Key_Up);
    EXPECT_EQ(edits, 5);
    // The click is four pixels from the left, on the check box's indicator, so it toggles the box.
    QTest::mouseClick(chb, Qt::LeftButton, {}, QPoint(4, chb->height() / 2));
    EXPECT_EQ(edits, 6);
    QTest::mouseClick(rg->button(1), Qt::LeftButton, {}, QPoint(8, rg->button(1)->height() / 2));
    EXPECT_EQ(edits, 7);
}

// Text that arrives in one piece (the paste key, the context menu, a drop)
// brings no control character into a one-line input: a plain text gets
// blanks for its line breaks and tabs, a number input or an input with a key
// list refuses it whole.
TEST_F(InputControlsTest, NoOneLineInputTakesAControlCharacter)
{
    RealDefinitions definitions;
    auto *text = add<MaskEdit>(QStringLiteral("meBemerk"));
    auto *keyed = add<MaskEdit>(QStringLiteral("meBetrRegnr"));
    // The input gets a key list, so it handles a paste with control characters differently from
    // the plain text input above it.
    InstallKeyFilter(keyed, QStringLiteral("WZIFF"));
    auto *date = add<DateEdit>(QStringLiteral("deX"));
    auto *calc = add<CalcEdit>(QStringLiteral("ceX"));
    auto *spin = add<SpinEdit>(QStringLiteral("seX"));
    auto *number = add<FloatSpinEdit>(QStringLiteral("fseX"));
    // 999999999 is above 276012345, the paste's digits run together, so the integer edit cannot
    // refuse the paste for its range alone.
    spin->setMaximum(999999999);
    number->setMaximum(999999.0);
    show();
    // The pasted text carries a line break and a tab between its digits.
    const QString pasted = QStringLiteral("2760\n1234\t5");
    const struct {
        QWidget *input;
        QString expected;
    } cases[] = {{text, QStringLiteral("2760 1234 5")}, {keyed, QString()},       {date, QStringLiteral("2760 1234 5")},
                 {calc, QStringLiteral("2760 1234 5")}, {spin, QStringLiteral("0")}, {number, QStringLiteral("0,00")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input->objectName().toStdString());
        // Each input is cleared by the program first, so what it shows afterwards comes from the
        // paste alone.
        AsInputControl(c.input)->clearInput();
        enter(c.input);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(c.input, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(AsInputControl(c.input)->inputText(), c.expected);
    }
    // The key list's hint, once (the calculator edit told on leaving that
    // its pasted text was no number).
    int hints = 0;
    for (const MessageRequest &request : messages.shown)
        hints += request.text.startsWith(QStringLiteral("Nur folgende Eingaben erlaubt: "));
    EXPECT_EQ(hints, 1);

    // The context menu's Paste and a drop go the same way; a line break at
    // either end is left out.
    text->clear();
    QApplication::clipboard()->setText(QStringLiteral("Feldrand\r\nSüd\r\n"));
    // The line edit opens its standard menu as a popup and returns, so the menu can be found as
    // the active popup afterwards.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), text->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(text, &menuEvent);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction *paste = nullptr;
    for (QAction *action : menu->actions())
        if (action->text().startsWith(QLineEdit::tr("&Paste")))
            paste = action;
    ASSERT_TRUE(paste);
    paste->trigger();
    menu->close();
    // The inner CRLF becomes a single blank, not two, and the trailing CRLF is left out.
    EXPECT_EQ(text->text(), QStringLiteral("Feldrand Süd"));

    text->clear();
    QMimeData dropped;
    dropped.setText(QStringLiteral("\tKoppel\nNord"));
    // The drag-enter event comes first, as in a real drag, before the drop is delivered.
    QDragEnterEvent enterDrag(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text, &enterDrag);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text, &drop);
    // The leading tab is left out and the inner line break becomes a blank.
    EXPECT_EQ(text->text(), QStringLiteral("Koppel Nord"));
}

// The calculator of a calculator edit: its own keys, whatever the edit's key
// list takes; OK puts the result rounded to the edit's decimals into the
// edit as the user's change; Cancel changes nothing.
TEST_F(InputControlsTest, CalculatorPutsItsRoundedResultIntoTheEdit)
{
    RealDefinitions definitions;
    auto *ce = add<CalcEdit>(QStringLiteral("ceX"));
    InstallKeyFilter(ce, QStringLiteral("WZIFF"));
    ce->setText(QStringLiteral("100,00"));
    int edits = 0;
    // The edit itself is the connection's context, so the counting ends with the edit.
    AsInputControl(ce)->connectEdited(ce, [&edits] { ++edits; });
    show();
    const auto open = [ce] {
        // Triggering the edit's first action opens the calculator as a child of the edit, which
        // findChild then finds.
        ce->actions().first()->trigger();
        return ce->findChild<CalculatorPopup *>();
    };
    const auto press = [](CalculatorPopup *calculator, const QStringList &keys) {
        for (const QString &key : keys)
            Click(calculator->button(key));
    };
    const struct {
        QStringList keys;
        QString display; // after the keys
        QString result;  // after OK
    } cases[] = {
        {{QStringLiteral("*"), QStringLiteral("3"), QStringLiteral("=")}, QStringLiteral("300"), QStringLiteral("300,00")},
        {{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("/"), QStringLiteral("3"), QStringLiteral("=")},
         QStringLiteral("3,3333333333"), QStringLiteral("3,33")},
        {{QStringLiteral(","), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}, QStringLiteral("0,125"),
         QStringLiteral("0,12")},
        {{QStringLiteral("7"), QStringLiteral(","), QStringLiteral("5"), QStringLiteral("-"), QStringLiteral("2")},
         QStringLiteral("7,5-2"), QStringLiteral("5,50")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys.join(QLatin1Char(' ')).toStdString());
        CalculatorPopup *calculator = open();
        ASSERT_TRUE(calculator);
        press(calculator, c.keys);
        EXPECT_EQ(calculator->display(), c.display);
        const int before = edits;
        press(calculator, {QStringLiteral("OK")});
        EXPECT_EQ(ce->text(), c.result);
        EXPECT_EQ(edits, before + 1);
        // Any popup scheduled for deletion is deleted here, so the next open cannot find the old
        // calculator with findChild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CalculatorPopup *calculator = open();
    ASSERT_TRUE(calculator);
    EXPECT_EQ(calculator->display(), QStringLiteral("5,50"));
    // The edit's key list has no effect on the calculator's own buttons; the cancel button hides
    // the calculator and leaves "5,50" as it was.
    press(calculator, {QStringLiteral("9"), QStringLiteral("Abbrechen")});
    EXPECT_FALSE(calculator->isVisible());
    EXPECT_EQ(ce->text(), QStringLiteral("5,50"));
    EXPECT_TRUE(messages.isEmpty());
}

// A value the program shows (stored, or the calculator's result) stands
// whole in its input, whatever the length limit or the mask the window gave
// for typing; a text that fits them brings them back.
TEST_F(InputControlsTest, TextsTheProgramSetsAreShownWholeDespiteLimitAndMask)
{
    auto *ce = add<CalcEdit>(QStringLiteral("ceAnbZAWert"));
    auto *plz = add<MaskEdit>(QStringLiteral("meBetrPlz"));
    auto *code = add<MaskEdit>(QStringLiteral("meKultCode"));
    // Each limit is smaller than the value the program sets below: "12345,67" has eight characters
    // against seven, and "DK-6400" seven with letters against five digits.
    ce->setMaxLength(7);
    plz->setMaxLength(5);
    plz->setInputMask(QStringLiteral("00000"));
    code->setInputMask(QStringLiteral("000"));
    show();
    ce->setInputText(QStringLiteral("12345,67"));
    plz->setInputText(QStringLiteral("DK-6400"));
    code->setInputText(QStringLiteral("A1"));
    EXPECT_EQ(ce->text(), QStringLiteral("12345,67"));
    EXPECT_EQ(plz->text(), QStringLiteral("DK-6400"));
    EXPECT_EQ(code->text(), QStringLiteral("A1"));
    // A value that fits brings the mask and the length limit back, as the following checks show.
    plz->setInputText(QStringLiteral("64289"));
    EXPECT_EQ(plz->text(), QStringLiteral("64289"));
    EXPECT_EQ(plz->inputMask(), QStringLiteral("00000"));
    EXPECT_EQ(plz->maxLength(), 5);

    // The calculator's result, cents included.
    ce->clearInput();
    // After the input is cleared, the calculator is opened directly; C clears its display, and the
    // result with its cents goes into the edit though it is longer than the limit of seven.
    ce->showCalculator();
    auto *calculator = ce->findChild<CalculatorPopup *>();
    ASSERT_TRUE(calculator);
    for (const char *key : {"C", "1", "2", "3", "4", "5", ",", "6", "7", "OK"})
        Click(calculator->button(QString::fromLatin1(key)));
    EXPECT_EQ(ce->text(), QStringLiteral("12345,67"));
    EXPECT_TRUE(messages.isEmpty());
}

// ------------------------------------------------------------- key filter

class KeyFilterTest : public InputControlsTest {
protected:
    RealDefinitions definitions;
    // The hint a refused key shows for the key list the tests install.
    const QString hint = QStringLiteral("Nur folgende Eingaben erlaubt: 01234567890");
};

TEST_F(KeyFilterTest, RefusedKeyShowsTheHintAndIsNotTyped)
{
    auto *me = add<MaskEdit>(QStringLiteral("meBetrRegnr"));
    InstallKeyFilter(me, QStringLiteral("WZIFF"));
    show();
    enter(me);
    // The letter is refused with one info hint, which has only an Ok button, and the digits on
    // either side are kept.
    QTest::keyClicks(me, QStringLiteral("1a2"));
    EXPECT_EQ(me->text(), QStringLiteral("12"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).text, hint);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Info);
    EXPECT_EQ(messages.at(0).buttons, MessageButtons::Ok);
    // Backspace is one of the list's characters.
    QTest::keyClick(me, Qt::Key_Backspace);
    EXPECT_EQ(me->text(), QStringLiteral("1"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(KeyFilterTest, TabArrowsAndShortcutsPassTheFilter)
{
    auto *me = add<MaskEdit>(QStringLiteral("meBetrRegnr"));
    auto *se = add<SpinEdit>(QStringLiteral("seAnzahl"));
    InstallKeyFilter(me, QStringLiteral("WZIFF"));
    InstallKeyFilter(se, QStringLiteral("WZIFF"));
    show();
    enter(me);
    QTest::keyClicks(me, QStringLiteral("1234"));
    QTest::keyClick(me, Qt::Key_Left);
    QTest::keyClick(me, Qt::Key_Left);
    // After "1234", two Left keys put the cursor at 2, and Home puts it at 0; the Delete that
    // follows removes the "1".
    EXPECT_EQ(me->cursorPosition(), 2);
    QTest::keyClick(me, Qt::Key_Home);
    EXPECT_EQ(me->cursorPosition(), 0);
    QTest::keyClick(me, Qt::Key_Delete);
    EXPECT_EQ(me->text(), QStringLiteral("234"));
    QTest::keyClick(me, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(me->selectedText(), QStringLiteral("234"));
    QTest::keyClick(me, Qt::Key_Tab);
    EXPECT_TRUE(se->hasFocus());
    se->setText(QStringLiteral("5"));
    // The arrow step passes the filter: 5 becomes 6 without a hint.
    QTest::keyClick(se, Qt::Key_Up);
    EXPECT_EQ(se->text(), QStringLiteral("6"));
    QTest::keyClick(se, Qt::Key_Backtab);
    EXPECT_TRUE(me->hasFocus());
    EXPECT_TRUE(messages.isEmpty());
    // The spin edit's own line edit filters too.
    enter(se);
    // The spin edit's inner line edit is filtered too, so the letter brings one hint.
    QTest::keyClicks(se, QStringLiteral("x"));
    EXPECT_EQ(messages.size(), 1);
}

// A pasted text goes in without its blanks (a number pasted in groups), or
// not at all when the list refuses any other of its characters: it is never
// made into another number. What the input holds is never filtered again,
// however the user edits it.
TEST_F(KeyFilterTest, PastedTextGoesInWithoutItsBlanksOrIsRefusedWhole)
{
    auto *me = add<MaskEdit>(QStringLiteral("meBetrRegnr"));
    auto *ce = add<CalcEdit>(QStringLiteral("ceAnbZAWert"));
    InstallKeyFilter(me, QStringLiteral("WZIFF"));
    InstallKeyFilter(ce, QStringLiteral("WZIFF"));
    show();
    enter(me);
    QTest::keyClicks(me, QStringLiteral("27"));
    QApplication::clipboard()->setText(QStringLiteral("60 1000 12"));
    // The blanks are removed and the rest inserted at the cursor after "27": "2760100012", with
    // the cursor at its end, 10.
    QTest::keyClick(me, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(me->text(), QStringLiteral("2760100012"));
    EXPECT_EQ(me->cursorPosition(), 10);
    EXPECT_TRUE(messages.isEmpty());

    // A letter, a minus, a comma, a line break or Enter refuse the text.
    for (const QString &refused : {QStringLiteral("60 1000-a12"), QStringLiteral("300,55"), QStringLiteral("12\r"),
                                   QStringLiteral("12\n34")}) {
        SCOPED_TRACE(refused.toStdString());
        messages.clear();
        QApplication::clipboard()->setText(refused);
        QTest::keyClick(me, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(me->text(), QStringLiteral("2760100012"));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).text, hint);
    }

    // A text the program sets is stored data, never filtered, and editing
    // it keeps what the user did not touch.
    messages.clear();
    // A text the program sets goes in unfiltered, letters and the minus included.
    me->setText(QStringLiteral("DE-276"));
    EXPECT_EQ(me->text(), QStringLiteral("DE-276"));
    ce->setText(QStringLiteral("170,10"));
    enter(ce);
    QTest::keyClick(ce, Qt::Key_End);
    QTest::keyClick(ce, Qt::Key_Backspace);
    // The comma stays though a paste containing one is refused, because the text already in the
    // input is not filtered again.
    EXPECT_EQ(ce->text(), QStringLiteral("170,1"));
    QTest::keyClick(ce, Qt::Key_Home);
    QTest::keyClick(ce, Qt::Key_Delete);
    QTest::keyClicks(ce, QStringLiteral("2"));
    // After Delete removes the "1" at the start, the typed "2" makes "270,1", and the rest stays
    // as it was.
    EXPECT_EQ(ce->text(), QStringLiteral("270,1"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(KeyFilterTest, EmptyRegistrationNumberStartsWithTheDefaultPrefix)
{
    auto *me = add<MaskEdit>(QStringLiteral("meA2CRegNr"));
    // The third argument gives the prefix an empty input starts with.
    InstallKeyFilter(me, QStringLiteral("WZIFF"), QStringLiteral("27603"), 5);
    show();
    enter(me);
    QTest::keyClicks(me, QStringLiteral("1"));
    // The prefix goes in before the first typed key, so "1" yields "276031" with the cursor after
    // it at 6, five prefix characters plus one.
    EXPECT_EQ(me->text(), QStringLiteral("276031"));
    EXPECT_EQ(me->cursorPosition(), 6);
    me->clear();
    QTest::keyClicks(me, QStringLiteral("a"));
    // The prefix is put in before the key is checked, so the refused letter still leaves the
    // prefix, with one hint.
    EXPECT_EQ(me->text(), QStringLiteral("27603")); // the prefix, then the letter refused
    EXPECT_EQ(messages.size(), 1);
}

// Alt, AltGr (Ctrl+Alt) and Meta with a character type it where no button
// takes the key: such a key is checked like any other. A button's
// accelerator still works from inside the input.
TEST_F(KeyFilterTest, KeysWithAltAltGrOrMetaAreCheckedAndAcceleratorsStillWork)
{
    auto *me = add<MaskEdit>(QStringLiteral("meBetrRegnr"));
    auto *ce = add<CalcEdit>(QStringLiteral("ceAnbZAWert"));
    auto *save = add<QPushButton>(QStringLiteral("bbtnSave"));
    save->setText(QStringLiteral("&Speichern"));
    int saves = 0;
    QObject::connect(save, &QPushButton::clicked, [&saves] { ++saves; });
    InstallKeyFilter(me, QStringLiteral("WZIFF"));
    InstallKeyFilter(ce, QStringLiteral("WZIFF"));
    show();
    enter(me);
    // The digits typed here are the text every refused key below must leave untouched.
    QTest::keyClicks(me, QStringLiteral("276010000123456"));
    const struct {
        QWidget *input;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } refused[] = {{me, Qt::Key_Q, Qt::AltModifier},
                   {me, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier},
                   {me, Qt::Key_Q, Qt::MetaModifier},
                   {me, Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier},
                   {ce, Qt::Key_Z, Qt::AltModifier}};
    for (const auto &r : refused) {
        messages.clear();
        enter(r.input);
        QTest::keyClick(r.input, r.key, r.modifiers);
        ASSERT_EQ(messages.size(), 1) << int(r.modifiers);
        EXPECT_EQ(messages.at(0).text, hint);
    }
    EXPECT_EQ(me->text(), QStringLiteral("276010000123456"));
    EXPECT_EQ(ce->text(), QString());
    messages.clear();
    enter(me);
    // Alt+S matches the button's "&Speichern" accelerator, so the button takes the key: the
    // input's text stays and no hint is shown.
    QTest::keyClick(me, Qt::Key_S, Qt::AltModifier);
    // An accelerator clicks its button a moment later, as the button shows it pressed.
    EXPECT_TRUE(QTest::qWaitFor([&saves] { return saves == 1; }, 2000));
    EXPECT_EQ(me->text(), QStringLiteral("276010000123456"));
    EXPECT_TRUE(messages.isEmpty());
}

// A masked input takes a pasted text as any one-line input with a key list:
// without its blanks, or refused whole with the hint; the mask never drops a
// character of it into another value.
TEST_F(KeyFilterTest, MaskedInputTakesAPasteWholeOrRefusesItWithTheHint)
{
    auto *plz = add<MaskEdit>(QStringLiteral("meBetrPlz"));
    plz->setInputMask(QStringLiteral("00000"));
    // The mask takes five digits and the limit is five; no key filter is installed, yet a refused
    // paste gives a hint that lists the digits.
    plz->setMaxLength(5);
    show();
    const struct {
        const char *pasted;
        const char *held;
        bool refused;
    } cases[] = {{"12a34", "", true}, {"123456", "", true}, {"-1234", "", true}, {"12 34", "1234", false},
                 {"64289", "64289", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pasted);
        messages.clear();
        // The input is cleared before each paste, so each case starts from an empty input with no
        // message.
        plz->clearInput();
        enter(plz);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        QTest::keyClick(plz, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(plz->text(), QString::fromLatin1(c.held));
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages.at(0).text, QStringLiteral("Nur folgende Eingaben erlaubt: 0123456789"));
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
    }
}

// FilterKey takes the key by reference: an allowed key stays as it was and the function returns
// true; a refused key is set to null, false is returned and the hint is reported.
TEST(FilterKey, AllowsTheListsCharactersInUpperCase)
{
    // A plain TEST has no fixture, so it makes its own recorder for the hints.
    MessageRecorder messages{MessageAnswer::No};
    const QString digits = QStringLiteral("01234567890\b\r");
    for (const QChar allowed : {QLatin1Char('0'), QLatin1Char('9'), QLatin1Char('\b'), QLatin1Char('\r')}) {
        QChar key = allowed;
        EXPECT_TRUE(FilterKey(digits, key));
        EXPECT_EQ(key, allowed);
    }
    EXPECT_TRUE(messages.isEmpty());
    QChar letter = QLatin1Char('a');
    EXPECT_FALSE(FilterKey(digits, letter));
    EXPECT_TRUE(letter.isNull());
    QChar lower = QLatin1Char('x');
    // A lower-case letter is taken when its upper-case form is in the list.
    EXPECT_TRUE(FilterKey(QStringLiteral("XY"), lower)); // upper-case form in the list
    QChar any = QLatin1Char('1');
    EXPECT_FALSE(FilterKey(QString(), any)); // an empty list refuses every key
    // Only the two refusals report a hint, the letter and the key against the empty list; the
    // empty list's hint is the bare prefix with no characters after it.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(1).text, QStringLiteral("Nur folgende Eingaben erlaubt: "));
}

} // namespace
