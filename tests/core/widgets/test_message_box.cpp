/*
 * Tests the message box presenter against real QMessageBox dialogs. A short timer waits for the
 * active modal widget, records the title, icon and buttons the box shows, and clicks a chosen
 * button, so ShowMessageKind returns without a person answering. The second test opens an
 * application-modal dialog over a main window. It then checks that the box takes that dialog as
 * its parent and stands centred over it.
 */
#include "core/widgets/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Clicks `button` of the next modal message box and reports what it showed.
struct BoxSeen {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Polls every 10 ms, up to 200 more times, until a modal QMessageBox is active. The lambda copies
// button, seen and the count, so seen must outlive the last retry. If no box appears in time, it
// gives up silently and the test fails on its expectations.
void ClickWhenShown(QMessageBox::StandardButton button, BoxSeen *seen, int attempts = 200)
{
    QTimer::singleShot(10, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (attempts > 0)
                ClickWhenShown(button, seen, attempts - 1);
            return;
        }
        seen->title = box->windowTitle();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        // The Ok click on the error box works because an error box offers Ok alone, even when
        // YesNo is asked for.
        box->button(button)->click();
    });
}

} // namespace

TEST(MessageBox, RealBoxAsksYesOrNo)
{
    const ScopedMessagePresenter boxes(ShowMessageBox);
    BoxSeen seen;
    ClickWhenShown(QMessageBox::Yes, &seen);
    EXPECT_EQ(ShowMessageKind(QStringLiteral("Löschen?"), MessageKind::Info, MessageButtons::YesNo),
              MessageAnswer::Yes);
    EXPECT_EQ(seen.title, QStringLiteral("HINWEIS"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);

    ClickWhenShown(QMessageBox::No, &seen);
    EXPECT_EQ(ShowMessageKind(QStringLiteral("Löschen?"), MessageKind::Info, MessageButtons::YesNo),
              MessageAnswer::No);

    ClickWhenShown(QMessageBox::Ok, &seen);
    // An error ignores the YesNo request: the box has only Ok, and the answer is Ok.
    EXPECT_EQ(ShowMessageKind(QStringLiteral("Fehler"), MessageKind::Error, MessageButtons::YesNo),
              MessageAnswer::Ok);
    EXPECT_EQ(seen.title, QStringLiteral("FEHLER"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// A message stands centred over the window that asks, whichever window the
// window system counts as active: the editor open over the main window.
TEST(MessageBox, StandsCentredOverTheWindowThatAsks)
{
    const ScopedMessagePresenter boxes(ShowMessageBox);
    QWidget main;
    main.setGeometry(0, 0, 800, 600);
    main.show();
    QDialog editor(&main);
    editor.setWindowModality(Qt::ApplicationModal);
    editor.setGeometry(330, 230, 440, 340);
    editor.show();

    QWidget *parent = nullptr;
    QPoint centre;
    // Captures by reference, since the modal call below blocks until the click. An ASSERT failing
    // here only leaves the lambda.
    QTimer::singleShot(10, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        parent = box->parentWidget();
        centre = box->frameGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    ShowMessageKind(QStringLiteral("Gesperrt"), MessageKind::Error);

    EXPECT_EQ(parent, &editor);
    EXPECT_LE((centre - editor.frameGeometry().center()).manhattanLength(), 40)
        << centre.x() << "," << centre.y();
}
