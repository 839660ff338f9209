// A step (an arrow key, the wheel) over a number the user typed and has not
// left yet is a way in too: the typed number meets the gate first. A number
// the gate refuses is told and gives way to the value before; it is never
// corrected to the nearest limit without a word.
#include "core/services/Utf8.h"
#include "core/widgets/InputControls.h"

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace {

class StepOverTypedNumber : public ::testing::Test {
protected:
    StepOverTypedNumber()
    {
        new QVBoxLayout(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void typeInto(QWidget *input, const char *typed)
    {
        input->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, S(typed));
    }

    static void wheelUp(QWidget *input)
    {
        const QPointF at(input->width() / 2.0, input->height() / 2.0);
        QWheelEvent wheel(at, input->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(input, &wheel);
    }

    QWidget window;
    RealDefinitions definitions;
    MessageRecorder messages{MessageAnswer::No};
};

TEST_F(StepOverTypedNumber, IsCheckedBeforeTheStepAndNeverClampedSilently)
{
    struct Case {
        const char *name;
        std::function<QWidget *(QWidget *)> make;
        const char *before;
        const char *typed;
        const char *shown; // after one step up
        bool told;
    };
    const Case cases[] = {
        {"integer 0..100, past the limit",
         [](QWidget *parent) {
             auto *se = new SpinEdit(parent);
             se->setRange(0, 100);
             return static_cast<QWidget *>(se);
         },
         "45", "459", "45", true},
        {"integer 0..100, inside",
         [](QWidget *parent) {
             auto *se = new SpinEdit(parent);
             se->setRange(0, 100);
             return static_cast<QWidget *>(se);
         },
         "45", "52", "53", false},
        {"amount 0..99,99 with 2 decimals, past the limit",
         [](QWidget *parent) {
             auto *fse = new FloatSpinEdit(parent);
             fse->setDecimals(2);
             fse->setRange(0, 99.99);
             return static_cast<QWidget *>(fse);
         },
         "5,00", "250", "5,00", true},
    };
    for (const Case &c : cases) {
        for (const bool wheel : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (wheel ? " | wheel" : " | arrow key"));
            QWidget *input = c.make(&window);
            window.layout()->addWidget(input);
            InputControl *control = AsInputControl(input);
            control->setInputText(S(c.before));
            typeInto(input, c.typed);
            messages.clear();
            if (wheel)
                wheelUp(input);
            else
                QTest::keyClick(input, Qt::Key_Up);
            EXPECT_EQ(control->inputText(), S(c.shown));
            EXPECT_EQ(!messages.isEmpty(), c.told);
            delete input;
        }
    }
}

} // namespace
