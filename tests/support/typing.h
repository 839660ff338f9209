#pragma once
// Typing and clicking as a user does, for the window tests.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

// Types the text into the widget key by key. QTest's own typing knows ASCII
// only; other characters (umlauts) go as key events carrying their text, as a
// German keyboard sends them.
inline void TypeKeys(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(widget, static_cast<char>(ch.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Replaces what the input holds by typing: focus, select all, delete, type.
inline void TypeInto(QWidget *input, const QString &text)
{
    input->setFocus();
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Delete);
    TypeKeys(input, text);
}

// Clicks a button that must be usable.
inline void Click(QWidget *button)
{
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs `check` once a modal window is up, then closes it as the user would.
// Polls: the code under test may let events run before the window exists.
inline void WhenModalShown(std::function<void()> check)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        check();
        modal->close();
    });
    timer->start(0);
}

// A message box closed with the keyboard goes at the key's press; the key's
// release reaches the widget the user goes on in (`target`, the one with the
// focus) once the box is gone. Call it while the box is up.
inline void ReleaseAfterBox(QWidget *target, Qt::Key key = Qt::Key_Return)
{
    QTimer::singleShot(0, target, [target, key] { QTest::keyRelease(target, key); });
}
