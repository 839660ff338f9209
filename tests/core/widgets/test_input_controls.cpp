// The input controls driven like a user would, with QTest key input on an
// offscreen window: leaving a number edit with a bad text, two-digit years,
// the key filter with its hint, Tab and arrows passing it, focus colours.
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KeyFilter.h"

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>


namespace {

const QString kWrongInput = QStringLiteral("Eingabe FALSCH oder FEHLEND!");

class InputControlsTest : public ::testing::Test {
protected:
    InputControlsTest()
    {
        window.setObjectName(QStringLiteral("fmTest"));
        new QVBoxLayout(&window);
    }

    template <typename T>
    T *add(const QString &name)
    {
        auto *widget = new T(&window);
        widget->setObjectName(name);
        window.layout()->addWidget(widget);
        return widget;
    }

    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Focuses the control the way a user does: by moving into it.
    void enter(QWidget *control)
    {
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
    }

    void clearByKeys(QWidget *control)
    {
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_Backspace);
    }

    QWidget window;
    MessageRecorder messages{MessageAnswer::No};
};

TEST_F(InputControlsTest, SpinEditLeftEmptyBecomesZeroWithTheMessage)
{
    auto *se = add<SpinEdit>(QStringLiteral("seX"));
    auto *next = add<MaskEdit>(QStringLiteral("meNext"));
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
    EXPECT_EQ(messages.at(0).buttons, MessageButtons::Ok);
}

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

TEST_F(InputControlsTest, FloatSpinEditLeftInvalidBecomesZeroCommaZeroZero)
{
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    add<MaskEdit>(QStringLiteral("meNext"));
    fse->setDecimals(2);
    fse->setText(QStringLiteral("5,00"));
    show();
    enter(fse);
    clearByKeys(fse);
    QTest::keyClicks(fse, QStringLiteral(","));
    QTest::keyClick(fse, Qt::Key_Tab);
    EXPECT_EQ(fse->text(), QStringLiteral("0,00"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).text, kWrongInput);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
}

TEST_F(InputControlsTest, FloatSpinEditTakesADecimalPointAndRoundsOnExit)
{
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    add<MaskEdit>(QStringLiteral("meNext"));
    fse->setDecimals(2);
    show();
    enter(fse);
    clearByKeys(fse);
    QTest::keyClicks(fse, QStringLiteral("1.234"));
    QTest::keyClick(fse, Qt::Key_Tab);
    EXPECT_EQ(fse->text(), QStringLiteral("1,23"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(InputControlsTest, LettersAreRefusedByNumberEditsAsTheyAreTyped)
{
    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseX"));
    auto *se = add<SpinEdit>(QStringLiteral("seX"));
    show();
    enter(fse);
    clearByKeys(fse);
    QTest::keyClicks(fse, QStringLiteral("4a,b5"));
    EXPECT_EQ(fse->text(), QStringLiteral("4,5"));
    enter(se);
    clearByKeys(se);
    QTest::keyClicks(se, QStringLiteral("1x2"));
    EXPECT_EQ(se->text(), QStringLiteral("12"));
}

TEST_F(InputControlsTest, NumberMaskEditAndCalcEditLeftInvalidBecomeZeroCommaZeroZero)
{
    auto *me = add<MaskEdit>(QStringLiteral("meX"));
    me->setNumberDecimals(2);
    auto *ce = add<CalcEdit>(QStringLiteral("ceX"));
    auto *plain = add<MaskEdit>(QStringLiteral("mePlain"));
    show();
    enter(me);
    QTest::keyClicks(me, QStringLiteral("abc"));
    QTest::keyClick(me, Qt::Key_Tab);
    EXPECT_EQ(me->text(), QStringLiteral("0,00"));
    EXPECT_EQ(messages.size(), 1);
    QTest::keyClicks(ce, QStringLiteral("zwei"));
    QTest::keyClick(ce, Qt::Key_Tab);
    EXPECT_EQ(ce->text(), QStringLiteral("0,00"));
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
    QTest::keyClicks(ce, QStringLiteral("12,5*2"));
    QTest::keyClick(ce, Qt::Key_Equal);
    EXPECT_EQ(ce->text(), QStringLiteral("25,00"));
    ce->clear();
    QTest::keyClicks(ce, QStringLiteral("(1+2)/4"));
    QTest::keyClick(ce, Qt::Key_Tab);
    EXPECT_EQ(ce->text(), QStringLiteral("0,75"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(InputControlsTest, DateEditExpandsATwoDigitYearAndEmptiesANonDate)
{
    auto *de = add<DateEdit>(QStringLiteral("deX"));
    add<MaskEdit>(QStringLiteral("meNext"));
    show();
    enter(de);
    QTest::keyClicks(de, QStringLiteral("05.03.24"));
    QTest::keyClick(de, Qt::Key_Tab);
    EXPECT_EQ(de->text(), QStringLiteral("05.03.2024"));
    enter(de);
    clearByKeys(de);
    QTest::keyClicks(de, QStringLiteral("32.13.24"));
    QTest::keyClick(de, Qt::Key_Tab);
    EXPECT_EQ(de->text(), QString());
    EXPECT_TRUE(messages.isEmpty()); // a date is emptied without a message
}

TEST_F(InputControlsTest, DateEditCalendarPutsThePickedDate)
{
    auto *de = add<DateEdit>(QStringLiteral("deX"));
    de->setText(QStringLiteral("10.04.2024"));
    show();
    ASSERT_FALSE(de->actions().isEmpty());
    de->actions().first()->trigger();
    auto *calendar = de->findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 4, 10));
    QMetaObject::invokeMethod(calendar, "activated", Q_ARG(QDate, QDate(2024, 3, 5)));
    EXPECT_EQ(de->text(), QStringLiteral("05.03.2024"));
}

TEST_F(InputControlsTest, ProgrammaticValuesAreNeverClamped)
{
    auto *se = add<SpinEdit>(QStringLiteral("seJahr"));
    se->setRange(2010, 2030);
    se->setText(QStringLiteral("2031"));
    EXPECT_EQ(se->text(), QStringLiteral("2031"));
    EXPECT_EQ(se->value(), 2031);

    auto *fse = add<FloatSpinEdit>(QStringLiteral("fseFl"));
    fse->setDecimals(4);
    fse->setRange(0, 50);
    fse->setText(QStringLiteral("62,5000"));
    EXPECT_EQ(fse->text(), QStringLiteral("62,5000"));
    EXPECT_DOUBLE_EQ(fse->value(), 62.5);

    // A text kept as set (empty, zero-filled) survives showing the window.
    auto *held = add<SpinEdit>(QStringLiteral("seWasser"));
    held->setText(QString());
    auto *filled = add<SpinEdit>(QStringLiteral("seNr"));
    filled->setText(QStringLiteral("0030"));
    show();
    EXPECT_EQ(held->text(), QString());
    EXPECT_EQ(filled->text(), QStringLiteral("0030"));
    // The arrow keys step from there.
    enter(filled);
    QTest::keyClick(filled, Qt::Key_Up);
    EXPECT_EQ(filled->text(), QStringLiteral("31"));
}

TEST_F(InputControlsTest, MemoStoresCrLfLineBreaks)
{
    auto *mem = add<MemoEdit>(QStringLiteral("memX"));
    mem->setText(QStringLiteral("eins\r\nzwei\rdrei\nvier"));
    EXPECT_EQ(mem->toPlainText(), QStringLiteral("eins\nzwei\ndrei\nvier"));
    EXPECT_EQ(mem->text(), QStringLiteral("eins\r\nzwei\r\ndrei\r\nvier"));
}

TEST_F(InputControlsTest, ComboBoxKeepsAnUnmatchedTextUntilAnItemIsChosen)
{
    auto *cb = add<ComboBox>(QStringLiteral("cbX"));
    cb->addItems({QStringLiteral("1 Eins"), QStringLiteral("2 Zwei")});
    cb->keepUnmatchedText(QStringLiteral("9 Alt"));
    EXPECT_EQ(cb->currentIndex(), -1);
    EXPECT_EQ(cb->text(), QStringLiteral("9 Alt"));
    cb->setCurrentIndex(1);
    EXPECT_EQ(cb->text(), QStringLiteral("2 Zwei"));
    EXPECT_EQ(cb->keptText(), QString());
    cb->keepUnmatchedText(QStringLiteral("9 Alt"));
    cb->clearSelection();
    EXPECT_EQ(cb->currentIndex(), -1);
    EXPECT_EQ(cb->text(), QString());
    // Showing the kept text paints it; choosing nothing keeps nothing.
    cb->keepUnmatchedText(QStringLiteral("9 Alt"));
    show();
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
    rg->setItemIndex(5);
    EXPECT_EQ(rg->itemIndex(), -1);
    EXPECT_EQ(changed.count(), 2);

    // Buttons placed into the group (as Designer does) are its items, in order.
    auto *designed = add<RadioGroup>(QStringLiteral("rgDesigned"));
    auto *layout = new QVBoxLayout(designed);
    for (const char *text : {"keine", "einmal", "zweimal"}) {
        auto *button = new QRadioButton(QString::fromLatin1(text), designed);
        layout->addWidget(button);
    }
    EXPECT_EQ(designed->count(), 3);
    EXPECT_EQ(designed->items(), QStringList({QStringLiteral("keine"), QStringLiteral("einmal"),
                                              QStringLiteral("zweimal")}));
    show();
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
    ASSERT_NE(info, normal);
    show();
    enter(me);
    EXPECT_EQ(me->palette().color(QPalette::Base), info);
    enter(fse);
    EXPECT_EQ(me->palette().color(QPalette::Base), normal);
    EXPECT_EQ(fse->palette().color(QPalette::Base), info);
    enter(cb);
    EXPECT_EQ(fse->palette().color(QPalette::Base), normal);
    EXPECT_EQ(cb->palette().color(QPalette::Base), info);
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
    EXPECT_GE(seChanged.count(), 1);
    EXPECT_GE(fseChanged.count(), 1);
    EXPECT_EQ(memChanged.count(), 1);
    EXPECT_EQ(chbChanged.count(), 1);
    show();
    enter(se);
    const int before = static_cast<int>(seChanged.count());
    QTest::keyClicks(se, QStringLiteral("4"));
    EXPECT_GT(seChanged.count(), before);
}

// ------------------------------------------------------------- key filter

class KeyFilterTest : public InputControlsTest {
protected:
    RealDefinitions definitions;
    const QString hint = QStringLiteral("Nur folgende Eingaben erlaubt: 01234567890");
};

TEST_F(KeyFilterTest, RefusedKeyShowsTheHintAndIsNotTyped)
{
    auto *me = add<MaskEdit>(QStringLiteral("meBetrRegnr"));
    InstallKeyFilter(me, QStringLiteral("WZIFF"));
    show();
    enter(me);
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
    QTest::keyClick(se, Qt::Key_Up);
    EXPECT_EQ(se->text(), QStringLiteral("6"));
    QTest::keyClick(se, Qt::Key_Backtab);
    EXPECT_TRUE(me->hasFocus());
    EXPECT_TRUE(messages.isEmpty());
    // The spin edit's own line edit filters too.
    enter(se);
    QTest::keyClicks(se, QStringLiteral("x"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(KeyFilterTest, EmptyRegistrationNumberStartsWithTheDefaultPrefix)
{
    auto *me = add<MaskEdit>(QStringLiteral("meA2CRegNr"));
    InstallKeyFilter(me, QStringLiteral("WZIFF"), QStringLiteral("27603"), 5);
    show();
    enter(me);
    QTest::keyClicks(me, QStringLiteral("1"));
    EXPECT_EQ(me->text(), QStringLiteral("276031"));
    EXPECT_EQ(me->cursorPosition(), 6);
    me->clear();
    QTest::keyClicks(me, QStringLiteral("a"));
    EXPECT_EQ(me->text(), QStringLiteral("27603")); // the prefix, then the letter refused
    EXPECT_EQ(messages.size(), 1);
}

TEST(FilterKey, AllowsTheListsCharactersInUpperCase)
{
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
    EXPECT_TRUE(FilterKey(QStringLiteral("XY"), lower)); // upper-case form in the list
    QChar any = QLatin1Char('1');
    EXPECT_FALSE(FilterKey(QString(), any)); // an empty list refuses every key
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(1).text, QStringLiteral("Nur folgende Eingaben erlaubt: "));
}

} // namespace
