// The base every task window and dialog stands on: where it is placed (over
// the main window, again on each activation; a dialog centred), that its
// first show runs once, and that every way out (close, Escape) asks first,
// stays open when the answer's save fails, and runs the close once.

#include "core/widgets/FormHost.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/TaskWindow.h"

#include "messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

class ProbeWindow : public TaskWindow {
public:
    explicit ProbeWindow(WindowPlacement placement)
        : TaskWindow(nullptr, placement)
    {
        input = new QLineEdit(this);
        resize(400, 300);
    }

    QLineEdit *input;
    int shows = 0;
    int asked = 0;
    int closes = 0;
    std::function<bool()> answer = [] { return true; };

protected:
    void FormShow() override { ++shows; }
    bool ConfirmClose() override
    {
        ++asked;
        return answer();
    }
    void FormClose() override { ++closes; }
};

class TaskWindowTest : public ::testing::Test {
protected:
    TaskWindowTest()
    {
        main.setGeometry(10, 20, 1400, 900);
        SetFormHost({.owner = [this] { return static_cast<QWidget *>(&main); }, .shownCropYear = {}});
    }
    ~TaskWindowTest() override { SetFormHost({}); }

    QWidget main;
    MessageRecorder messages;
};

} // namespace

TEST_F(TaskWindowTest, ATaskWindowLiesOverTheMainWindowOnEachActivationADialogCentred)
{
    main.show();
    ProbeWindow task(WindowPlacement::OverMainWindow);
    task.show();
    EXPECT_EQ(task.geometry(), ChildFormRect(main.geometry()));
    // The main window moved while the user was in another window; coming
    // back to the task window lays it over the main window again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&task));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    main.setGeometry(40, 60, 1300, 800);
    task.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&task));
    EXPECT_EQ(task.geometry(), ChildFormRect(main.geometry()));
    task.hide();
    task.show();
    EXPECT_EQ(task.shows, 1);

    ProbeWindow dialog(WindowPlacement::Centred);
    dialog.show();
    const QPoint centre = dialog.screen()->availableGeometry().center();
    EXPECT_LE((dialog.frameGeometry().center() - centre).manhattanLength(), 2);
    EXPECT_EQ(dialog.shows, 1);
}

TEST_F(TaskWindowTest, EveryWayOutAsksFirstAndClosesOnce)
{
    enum class Way { Close, Escape, Reject };
    for (const Way way : {Way::Close, Way::Escape, Way::Reject}) {
        SCOPED_TRACE(int(way));
        ProbeWindow window(WindowPlacement::Centred);
        window.show();
        const auto leave = [&] {
            switch (way) {
            case Way::Close: window.close(); break;
            case Way::Escape: QTest::keyClick(window.input, Qt::Key_Escape); break;
            case Way::Reject: window.reject(); break;
            }
        };

        // A No that keeps the window (a save that stopped after its message).
        window.answer = [] { return false; };
        leave();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.closes, 0);

        // A save that failed: its error is shown, the window stays.
        window.answer = []() -> bool { throw std::runtime_error("gesperrt"); };
        messages.clear();
        leave();
        EXPECT_TRUE(window.isVisible());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).kind, MessageKind::Error);

        // An ActionStopped has been told already.
        window.answer = []() -> bool { throw ActionStopped(); };
        messages.clear();
        leave();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(messages.isEmpty());

        window.answer = [] { return true; };
        leave();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.asked, 4);
        EXPECT_EQ(window.closes, 1);
        EXPECT_TRUE(window.isClosed());
    }
}

TEST_F(TaskWindowTest, AWindowNeverShownAsksNothingAndStillCloses)
{
    ProbeWindow window(WindowPlacement::OverMainWindow);
    window.close();
    EXPECT_EQ(window.asked, 0);
    EXPECT_EQ(window.closes, 1);
}
