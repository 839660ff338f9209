/*
 * Checks how ShowMessageKind turns a one-letter kind and a question flag into a caption, icon and
 * buttons, and how it maps the answer it gets back to Ok, Yes or No. It does this first through a
 * RecordingPresenter and then through a real modal QMessageBox that a timer clicks. It also checks
 * that MessageText reads numbered texts from the Message section of Message.ini in the program
 * folder set by ScopedProgramFolder, and that the shipped file has a text for every number in use.
 */
#include "core/IniFile.h"
#include "core/Messages.h"

#include "core_test_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

TEST(Messages, KindsChooseCaptionIconAndButtons)
{
    // One row per kind: the flag passed in, and the caption, icon and buttons the presenter must
    // receive for it.
    struct Case {
        const char *kind;
        bool question;
        const char *caption;
        MessageIcon icon;
        MessageButtons buttons;
    };
    const Case cases[] = {
        {"H", false, "HINWEIS", MessageIcon::Information, MessageButtons::Ok},
        {"H", true, "HINWEIS", MessageIcon::Information, MessageButtons::YesNo},
        {"W", true, "WARNUNG", MessageIcon::Warning, MessageButtons::Ok}, // the flag has no effect
        {"F", true, "FEHLER", MessageIcon::Error, MessageButtons::Ok},
    };
    // Each case gets its own presenter, so shown holds only the call made in that iteration.
    // ASSERT_EQ returns from the test before front() could be read on an empty list.
    for (const Case &c : cases) {
        RecordingPresenter presenter(MessageAnswerOk);
        ShowMessageKind(QStringLiteral("Text"), QString::fromUtf8(c.kind), c.question);
        ASSERT_EQ(presenter.shown.size(), 1) << c.kind;
        EXPECT_EQ(presenter.shown.front().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(presenter.shown.front().icon, c.icon);
        EXPECT_EQ(presenter.shown.front().buttons, c.buttons);
        EXPECT_EQ(presenter.shown.front().text, QStringLiteral("Text"));
    }
    // Kinds match exactly. Lower case, empty and two-letter strings show nothing and answer
    // MessageAnswerNone, even with the question flag set.
    for (const char *unknown : {"h", "", "X", "HW"}) {
        RecordingPresenter presenter;
        EXPECT_EQ(ShowMessageKind(QStringLiteral("Text"), QString::fromUtf8(unknown), true), MessageAnswerNone);
        EXPECT_TRUE(presenter.shown.isEmpty()) << unknown;
    }
}

TEST(Messages, AnswersAreOkYesOrNo)
{
    {
        RecordingPresenter yes(MessageAnswerYes);
        EXPECT_EQ(ShowMessageKind(QStringLiteral("?"), QStringLiteral("H"), true), MessageAnswerYes);
    }
    {
        RecordingPresenter no(MessageAnswerNo);
        EXPECT_EQ(ShowMessageKind(QStringLiteral("?"), QStringLiteral("H"), true), MessageAnswerNo);
    }
    {
        RecordingPresenter closed(42); // a box closed some other way
        // An answer outside Ok, Yes and No counts as No for a question and as Ok for an error box,
        // which offers only Ok.
        EXPECT_EQ(ShowMessageKind(QStringLiteral("?"), QStringLiteral("H"), true), MessageAnswerNo);
        EXPECT_EQ(ShowMessageKind(QStringLiteral("!"), QStringLiteral("F"), true), MessageAnswerOk);
    }
}

namespace {

// Clicks `button` of the next modal message box and reports what it showed.
struct BoxSeen {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// The timer must be armed before ShowMessageKind blocks in its modal loop. Until a box is active
// it polls again every 10 ms, up to attempts more times (200 by default, about two seconds), then
// gives up silently. The lambda copies the pointer, so seen must outlive the timer.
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
        // Clicking the button closes the box and ends the modal loop, so ShowMessageKind returns
        // with that button's answer.
        box->button(button)->click();
    });
}

} // namespace

TEST(Messages, RealBoxAsksYesOrNo)
{
    BoxSeen seen;
    ClickWhenShown(QMessageBox::Yes, &seen);
    EXPECT_EQ(ShowMessageKind(QStringLiteral("Löschen?"), QStringLiteral("H"), true), MessageAnswerYes);
    EXPECT_EQ(seen.title, QStringLiteral("HINWEIS"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);

    // seen is reused, and only the answer is checked for this No click.
    ClickWhenShown(QMessageBox::No, &seen);
    EXPECT_EQ(ShowMessageKind(QStringLiteral("Löschen?"), QStringLiteral("H"), true), MessageAnswerNo);

    ClickWhenShown(QMessageBox::Ok, &seen);
    EXPECT_EQ(ShowMessageKind(QStringLiteral("Fehler"), QStringLiteral("F"), true), MessageAnswerOk);
    EXPECT_EQ(seen.title, QStringLiteral("FEHLER"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(Messages, TextsComeFromTheMessageFileBesideTheProgram)
{
    QTemporaryDir dir;
    const ScopedProgramFolder folder(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(MessageText(21), QString()); // no file

    QFile file(dir.filePath(QStringLiteral("Message.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Number 21 also appears in another section, and its text holds a comma, a semicolon and
    // quotes. The expected value therefore shows that only the Message section is read and that
    // the raw value comes back whole.
    file.write("[Other]\n21=wrong\n[Message]\n2=two\n21=Unbekannt, mit Komma; und \"Zitat\"\n");
    file.close();
    EXPECT_EQ(MessageText(21), QStringLiteral("Unbekannt, mit Komma; und \"Zitat\""));
    // A number missing from the section gives an empty string, just as a missing file does.
    EXPECT_EQ(MessageText(22), QString());

    RecordingPresenter presenter;
    // ShowMessageNumber looks the text up itself, so the presenter receives exactly
    // MessageText(21).
    ShowMessageNumber(21, QStringLiteral("F"));
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown.front().text, MessageText(21));
}

TEST(Messages, ShippedMessageFileHasATextForEveryNumberInUse)
{
    // IniValue reads the source copy directly, while MessageText reads the copy beside the
    // program, so each number is checked in both files.
    const QString source = QStringLiteral(DIDUD_TEST_SOURCE_DIR "/app/Message.ini");
    const int inUse[] = {3, 5, 6, 7, 8, 9, 10, 11, 13, 17, 20, 21, 23, 24, 25, 26, 27, 31, 32, 36, 37, 38, 39, 40};
    const ScopedProgramFolder besideTheProgram{QString()}; // the build places it there
    for (int number : inUse) {
        EXPECT_FALSE(IniValue(source, false, QStringLiteral("Message"), QString::number(number)).isEmpty())
            << number;
        // MessageText takes a quint16 number, hence the cast from the int table.
        EXPECT_FALSE(MessageText(static_cast<quint16>(number)).isEmpty()) << number;
    }
}
