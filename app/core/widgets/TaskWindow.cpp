#include "core/widgets/TaskWindow.h"

#include "core/services/Messages.h"
#include "core/widgets/FormHost.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InterfaceFunc.h"

#include <QCloseEvent>
#include <QEvent>

TaskWindow::TaskWindow(QWidget *owner, WindowPlacement placement)
    : QDialog(owner)
    , m_placement(placement)
{
}

QWidget *TaskWindow::PlacementOwner() const { return FormOwner(); }

bool TaskWindow::AskSaveBeforeClose(bool modified, const std::function<void()> &save)
{
    if (modified && AskYes(Msg::AskSaveChanges))
        save();
    return true;
}

void TaskWindow::place()
{
    QWidget *owner = PlacementOwner();
    if (m_placement == WindowPlacement::Centred)
        FitChildForm(this, owner, false);
    else if (owner)
        FitChildForm(this, owner, true);
}

void TaskWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    RunGuarded(nullptr, [this] {
        place();
        FormShow();
    });
}

void TaskWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A task window is laid over the main window each time it becomes
    // active, wherever the main window went meanwhile.
    if (m_placement == WindowPlacement::OverMainWindow && event->type() == QEvent::ActivationChange
        && isActiveWindow()) {
        if (QWidget *owner = PlacementOwner())
            PlaceChildForm(this, owner);
    }
}

void TaskWindow::reject() { close(); }

void TaskWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        bool leave = true;
        if (m_shown) {
            try {
                leave = ConfirmClose();
            } catch (const ActionStopped &) {
                leave = false; // nothing could be saved, and the window said so
            } catch (...) {
                // The save that Yes asked for failed: the window stays with
                // the input.
                HandleAppException(nullptr, ExceptionText(std::current_exception()));
                leave = false;
            }
        }
        if (!leave) {
            event->ignore();
            return;
        }
        m_closed = true;
        RunGuarded(nullptr, [this] { FormClose(); });
    }
    event->accept();
    // Ends a modal run as a rejected dialog does; QDialog's own close
    // handling would reject, and reject closes.
    QDialog::done(QDialog::Rejected);
}
