// The gate of the input controls as one table: every kind of checked input
// (an integer with a range, amounts with and without decimals, a masked
// postcode holding a foreign stored value, a text under a key list, an amount
// typed as text, calculator edits with and without a minus, a date) × every
// way a value comes in (keys, keys with Shift or AltGr, paste, drop, the
// calculator, the program) × values at, inside and past the limits. What the gate takes
// is shown in the input's own form; what it refuses is told and leaves the
// text before it (keys the key filter refuses are told as they are typed).
#include "core/services/Utf8.h"
#include "core/widgets/CalculatorPopup.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/KeyFilter.h"

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <optional>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

enum class Way { Keys, ShiftKeys, AltGrKeys, Paste, Drop, Calculator, Program };

const char *nameOf(Way way)
{
    switch (way) {
    case Way::Keys: return "keys";
    case Way::ShiftKeys: return "keys with Shift";
    case Way::AltGrKeys: return "keys with AltGr";
    case Way::Paste: return "paste";
    case Way::Drop: return "drop";
    case Way::Calculator: return "calculator";
    case Way::Program: return "program";
    }
    return "";
}

// One value of the table: what the input shows once it is taken, or nothing
// when the gate refuses it.
struct Value {
    QString typed;
    std::optional<QString> shown;
};

// One kind of input, made as a window makes it, with the text it holds
// before each value and the values at, inside and past its limits.
struct Kind {
    const char *name;
    std::function<QWidget *(QWidget *parent)> make;
    QString before;
    QList<Value> values;
};

std::optional<QString> refused()
{
    return std::nullopt;
}

QList<Kind> kinds()
{
    return {
        {"integer 0..100 (Bodenzahl)",
         [](QWidget *parent) {
             auto *se = new SpinEdit(parent);
             se->setRange(0, 100);
             return se;
         },
         S("45"),
         {{S("0"), S("0")},
          {S("100"), S("100")},
          {S("52"), S("52")},
          {S("101"), refused()},
          {S("459"), refused()},
          {S("1.234"), refused()},
          {S("12,5"), refused()}}},
        {"amount with 2 decimals (Menge)",
         [](QWidget *parent) {
             auto *fse = new FloatSpinEdit(parent);
             fse->setDecimals(2);
             return fse;
         },
         S("5,00"),
         {{S("0"), S("0,00")},
          {S("9999999999"), S("9999999999,00")},
          {S("12,345"), S("12,34")},
          {S("1.5"), S("1,50")},
          {S("1.234,5"), refused()},
          {S("1,2,3"), refused()},
          {S("10000000000"), refused()},
          {S("-1"), refused()}}},
        {"whole amount (no decimals)",
         [](QWidget *parent) {
             auto *fse = new FloatSpinEdit(parent);
             fse->setDecimals(0);
             return fse;
         },
         S("7"),
         {{S("8"), S("8")}, {S("1.234"), refused()}, {S("7,9"), refused()}}},
        {"postcode holding a foreign value",
         [](QWidget *parent) {
             auto *me = new MaskEdit(parent);
             me->setMaxLength(5);
             me->setInputMask(S("00000"));
             return me;
         },
         S("DK-6400"),
         {{S("24768"), S("24768")},
          {S("DK-6400"), refused()},
          {S("DK-640Q"), refused()},
          {S("123456"), refused()},
          {S("xyz!"), refused()}}},
        {"text under a key list (registration number)",
         [](QWidget *parent) {
             auto *me = new MaskEdit(parent);
             InstallKeyFilter(me, S("WZIFF"));
             return me;
         },
         S("276010000123456"),
         {{S("276010000654321"), S("276010000654321")}, {S("2760a1"), refused()}, {S("QR%"), refused()}}},
        {"amount typed as text",
         [](QWidget *parent) {
             auto *me = new MaskEdit(parent);
             me->setNumberDecimals(2);
             return me;
         },
         S("1,00"),
         {{S("-12,5"), S("-12,50")},
          {S("9999999999"), S("9999999999,00")},
          {S("1.234,5"), refused()},
          {S("10000000000"), refused()}}},
        {"calculator edit taking digits only (Wert je ZA)",
         [](QWidget *parent) {
             auto *ce = new CalcEdit(parent);
             InstallKeyFilter(ce, S("WZIFF"));
             return ce;
         },
         S("100,00"),
         {{S("3"), S("3,00")},
          {S("0"), S("0,00")},
          {S("9999999999"), S("9999999999,00")},
          {S("-3"), refused()},
          {S("2-5"), refused()},
          {S("10000000000"), refused()}}},
        {"calculator edit with a sign",
         [](QWidget *parent) { return new CalcEdit(parent); },
         S("100,00"),
         {{S("-3"), S("-3,00")}, {S("2-5"), S("-3,00")}, {S("1.234,5"), refused()}}},
        {"date",
         [](QWidget *parent) { return new DateEdit(parent); },
         S("12.10.2026"),
         {{S("29.02.28"), S("29.02.2028")},
          {S("02.01.1000"), S("02.01.1000")},
          {S("31.12.9999"), S("31.12.9999")},
          {S("29.02.27"), refused()},
          {S("31.04.2026"), refused()},
          {S("05.03.206"), refused()},
          {S("01.01.0999"), refused()},
          {S("01.01.1000"), refused()},
          {S("30.12.1899"), refused()}}},
    };
}

// The characters a value is made of exist as keys of the calculator.
bool calculatorKeys(const QString &text)
{
    for (const QChar ch : text)
        if (!ch.isDigit() && !QStringLiteral(",+-*/").contains(ch))
            return false;
    return true;
}

class InputGate : public ::testing::Test {
protected:
    InputGate()
    {
        window.setObjectName(S("fmGate"));
        new QVBoxLayout(&window);
        next = new QLineEdit(&window);
        window.layout()->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static QLineEdit *lineEditOf(QWidget *input)
    {
        if (auto *edit = qobject_cast<QLineEdit *>(input))
            return edit;
        return input->findChild<QLineEdit *>();
    }

    // Puts `text` into the input by `way`, and leaves it as the user does.
    // False when the way does not exist for this input.
    bool enter(QWidget *input, Way way, const QString &text)
    {
        InputControl *control = AsInputControl(input);
        QLineEdit *edit = lineEditOf(input);
        const auto focusAndEmpty = [&] {
            input->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(input, Qt::Key_Delete);
        };
        switch (way) {
        case Way::Keys:
        case Way::ShiftKeys:
        case Way::AltGrKeys: {
            const Qt::KeyboardModifiers modifiers =
                way == Way::ShiftKeys   ? Qt::KeyboardModifiers(Qt::ShiftModifier)
                : way == Way::AltGrKeys ? (Qt::ControlModifier | Qt::AltModifier)
                                        : Qt::KeyboardModifiers();
            focusAndEmpty();
            for (const QChar ch : text)
                QTest::keyClick(input, char(ch.unicode()), modifiers);
            break;
        }
        case Way::Paste:
            input->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
            QApplication::clipboard()->setText(text);
            QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::Drop: {
            if (!edit->acceptDrops())
                return false; // a spin box takes no drops
            // A drop goes in where it is dropped: into an empty input here.
            control->setInputText(QString());
            before = QString();
            input->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QMimeData dropped;
            dropped.setText(text);
            const QPoint at(1, edit->height() / 2);
            QDragEnterEvent enterDrag(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enterDrag);
            QDragMoveEvent moveDrag(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &moveDrag);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
            break;
        }
        case Way::Calculator: {
            auto *ce = qobject_cast<CalcEdit *>(input);
            if (!ce || !calculatorKeys(text))
                return false;
            ce->showCalculator();
            auto *calculator = ce->findChild<CalculatorPopup *>();
            EXPECT_TRUE(calculator);
            if (!calculator)
                return false;
            Click(calculator->button(S("C")));
            for (const QChar ch : text)
                Click(calculator->button(QString(ch)));
            Click(calculator->button(S("OK")));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The closed popup takes the window's activation with it.
            QApplication::processEvents();
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
            return true;
        }
        case Way::Program:
            if (auto *ce = qobject_cast<CalcEdit *>(input))
                ce->enterText(text);
            else if (auto *me = qobject_cast<MaskEdit *>(input))
                me->enterText(text);
            else if (auto *de = qobject_cast<DateEdit *>(input))
                de->enterText(text);
            else if (auto *se = qobject_cast<SpinEdit *>(input))
                se->enterText(text);
            else if (auto *fse = qobject_cast<FloatSpinEdit *>(input))
                fse->enterText(text);
            return true;
        }
        toldWhileTyping = !messages.isEmpty();
        next->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        return true;
    }

    QWidget window;
    QLineEdit *next = nullptr;
    bool toldWhileTyping = false; // the key filter refused a key of the value
    QString before;               // what the input showed before the value came in
    RealDefinitions definitions;
    MessageRecorder messages{MessageAnswer::No};
};

TEST_F(InputGate, EveryKindOfInputChecksWhatComesInByEveryWay)
{
    const Way ways[] = {Way::Keys, Way::ShiftKeys,  Way::AltGrKeys, Way::Paste,
                        Way::Drop, Way::Calculator, Way::Program};
    for (const Kind &kind : kinds()) {
        QWidget *input = kind.make(&window);
        window.layout()->addWidget(input);
        InputControl *control = AsInputControl(input);
        for (const Value &value : kind.values) {
            for (const Way way : ways) {
                SCOPED_TRACE(QStringLiteral("%1 | %2 | \"%3\"")
                                 .arg(S(kind.name), S(nameOf(way)), value.typed)
                                 .toStdString());
                control->setInputText(kind.before);
                before = kind.before;
                messages.clear();
                toldWhileTyping = false;
                if (!enter(input, way, value.typed))
                    continue;
                const QString shown = control->inputText();
                if (value.shown) {
                    EXPECT_EQ(shown, *value.shown);
                    EXPECT_TRUE(messages.isEmpty()) << messages.at(0).text.toStdString();
                    continue;
                }
                // Refused: told, and the text before stays, but where the key
                // filter refused a key as it was typed (the rest went in).
                EXPECT_FALSE(messages.isEmpty());
                const bool filteredKeys =
                    (way == Way::Keys || way == Way::ShiftKeys || way == Way::AltGrKeys) && toldWhileTyping;
                if (!filteredKeys) {
                    EXPECT_EQ(shown, before);
                }
                // Whatever stands there is a value the gate takes: never the
                // refused one, nor one made of it by dropping characters.
                if (value.typed != before) {
                    EXPECT_NE(shown, value.typed);
                }
            }
        }
        delete input;
    }
}

// A pasted text that is no number is refused with the message by the number
// inputs, as by every other input: never dropped without a word.
TEST_F(InputGate, APasteThatIsNoNumberIsToldAndLeavesTheValueBefore)
{
    auto *se = new SpinEdit(&window);
    auto *fse = new FloatSpinEdit(&window);
    fse->setDecimals(2);
    window.layout()->addWidget(se);
    window.layout()->addWidget(fse);
    se->setText(S("45"));
    fse->setText(S("5,00"));
    for (const char *pasted : {"12a", "2760\n1234\t5", "1e3", "zwei"}) {
        for (QWidget *input : {static_cast<QWidget *>(se), static_cast<QWidget *>(fse)}) {
            SCOPED_TRACE(std::string(pasted) + " " + input->metaObject()->className());
            messages.clear();
            const QString before = AsInputControl(input)->inputText();
            enter(input, Way::Paste, S(pasted));
            EXPECT_EQ(AsInputControl(input)->inputText(), before);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages.at(0).text, S("Eingabe FALSCH oder FEHLEND!"));
        }
    }
}

// Stepping is a way in too: a stored value beyond the window's range is
// shown as stored, but a step never lands outside the range.
TEST_F(InputGate, AStepNeverLeavesTheRangeTheWindowGave)
{
    auto *se = new SpinEdit(&window);
    se->setRange(0, 100);
    window.layout()->addWidget(se);
    se->setInputText(S("459"));
    se->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(se, Qt::Key_Up);
    EXPECT_EQ(se->inputText(), S("459"));
    messages.clear();
    QTest::keyClick(se, Qt::Key_Down);
    EXPECT_EQ(se->inputText(), S("459"));
    EXPECT_EQ(messages.size(), 1);
    se->setInputText(S("100"));
    messages.clear();
    QTest::keyClick(se, Qt::Key_Up);
    EXPECT_EQ(se->inputText(), S("100"));
    QTest::keyClick(se, Qt::Key_Down);
    EXPECT_EQ(se->inputText(), S("99"));
}

} // namespace
