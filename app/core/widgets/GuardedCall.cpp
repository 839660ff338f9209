/*
 * Turns an error that escapes an action into an error message and, when the user answers Ok,
 * closes the sender's window unless it is the main window. RunGuarded runs the action and hands
 * any exception's text to HandleAppException, staying silent on ActionStopped.
 */
#include "core/widgets/GuardedCall.h"

#include "core/data/Database.h"
#include "core/services/Messages.h"
#include "core/widgets/KartFunc.h"

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <new>

void HandleAppException(QObject *sender, const QString &message)
{
    // The message box runs while the sender may be destroyed; the guard then yields null and
    // CloseIfForm returns.
    QPointer<QObject> guard(sender);
    if (ShowMessageKind(QStringLiteral("\r\n") + message, MessageKind::Error) == MessageAnswer::Ok)
        CloseIfForm(guard.data());
}

void HandleAppException(QObject *sender, const std::exception &error)
{
    // ActionStopped means the user was told already, so nothing is shown.
    if (dynamic_cast<const ActionStopped *>(&error))
        return;
    if (const auto *db = dynamic_cast<const DatabaseError *>(&error))
        HandleAppException(sender, db->message());
    else if (dynamic_cast<const std::bad_alloc *>(&error))
        HandleAppException(sender, ExceptionText(std::make_exception_ptr(std::bad_alloc())));
    else
        HandleAppException(sender, QString::fromUtf8(error.what()));
}

void CloseIfForm(QObject *sender)
{
    auto *widget = qobject_cast<QWidget *>(sender);
    // A child widget as sender closes nothing; only a top-level window is closed.
    if (!widget || !widget->isWindow())
        return;
    // Closing the main window would end the program over one error.
    if (qobject_cast<QMainWindow *>(widget))
        return;
    CloseForm(widget);
}

void RunGuarded(QObject *sender, const std::function<void()> &action)
{
    // The action itself may destroy the sender, so the guard is read only after it ends.
    QPointer<QObject> guard(sender);
    try {
        action();
    } catch (const ActionStopped &) {
        // The user has been told why already.
    } catch (...) {
        HandleAppException(guard.data(), ExceptionText(std::current_exception()));
    }
}
