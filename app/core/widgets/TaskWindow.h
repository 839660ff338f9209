#pragma once
// What every task window and every dialog a task window opens has in common:
// where it stands, what runs when it is first shown, the question before it
// closes and what runs when it has closed.
//
// - Placement: a task window is scaled down for a small main window and laid
//   over the main window's work area, again each time it becomes active; a
//   dialog is scaled the same way but centred on the screen.
// - Showing: FormShow runs once, the first time the window is shown (a
//   window shown again after a modal dialog of its own is not loaded anew).
// - Closing: every way out (the window's Zurück, Escape, Alt+F4, the
//   dispatcher closing a left-over window) asks ConfirmClose first. It asks
//   about unsaved input and saves on Yes; when that save does not happen
//   (it threw, or stopped after its own message) the window stays open with
//   what was typed, and the error is shown. FormClose runs once, when the
//   window really closes. A window that was never shown asks nothing: no one
//   typed into it.
// - Escape is Zurück: it closes the window the way its Back button does,
//   with the question.
//
// A window derives from TaskWindow instead of QDialog:
//     class TfmDg : public TaskWindow, public Ui::TfmDg {
//         TfmDg(QWidget *owner) : TaskWindow(owner, WindowPlacement::OverMainWindow) { ... }
//     protected:
//         void FormShow() override;          // icons, first record
//         bool ConfirmClose() override;      // message 7, save on Yes
//         void FormClose() override;         // grid layout
//     };
// and connects its Back button to close().

#include <QDialog>

#include <functional>

enum class WindowPlacement {
    OverMainWindow, // a task window: laid over the main window's work area
    Centred,        // a dialog of a task window: centred on the screen
};

class TaskWindow : public QDialog {
    Q_OBJECT
public:
    WindowPlacement placement() const { return m_placement; }
    // True once the window has closed (FormClose ran).
    bool isClosed() const { return m_closed; }
    // Escape, and every other way a dialog is rejected, is a close with the
    // question.
    void reject() override;

protected:
    TaskWindow(QWidget *owner, WindowPlacement placement);

    // Once, when the window is first shown (after it was placed). Errors are
    // shown; the window stays.
    virtual void FormShow() {}
    // Before the window closes, whichever way: asks about unsaved input and
    // saves it on Yes. Returns false, or throws, to keep the window open (a
    // thrown error is shown, an ActionStopped has been told already).
    virtual bool ConfirmClose() { return true; }
    // Once, when the window closes (after ConfirmClose let it go). Errors are
    // shown; the window closes all the same.
    virtual void FormClose() {}
    // The window a task window is laid over; the main window by default.
    virtual QWidget *PlacementOwner() const;

    // Message 7 when `modified`, and `save` on Yes: the question a window
    // with one record's inputs asks before it closes.
    static bool AskSaveBeforeClose(bool modified, const std::function<void()> &save);

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void place();

    WindowPlacement m_placement;
    bool m_shown = false;
    bool m_closed = false;
};
