#pragma once
// How an error that reaches a window's handler is shown: every handler runs
// its work through RunGuarded, so that no exception leaves a slot; the error
// becomes an "F" message (an empty first line, then the error text), after
// which the window that sent it may be closed.

#include "core/data/Database.h"

#include <QString>

#include <exception>
#include <functional>

class QObject;

// ExceptionText, the text of any exception, is the data layer's (Database.h).

// An action that stopped after its own message told the user why (message 5:
// nothing can be saved here). It unwinds whatever was to follow, like any
// error, but no second message is shown for it.
class ActionStopped : public std::exception {
public:
    const char *what() const noexcept override { return "action stopped after its message"; }
};

// Shows "\r\n" + message as kind "F"; after OK, closes `sender` when it is a
// task window or dialog (CloseIfForm). The main window is never closed.
void HandleAppException(QObject *sender, const QString &message);
// As above with the error's text; an ActionStopped has been told already
// and shows nothing.
void HandleAppException(QObject *sender, const std::exception &error);

// Closes `sender` when it is a window (a top-level widget) other than a main
// window; does nothing otherwise.
void CloseIfForm(QObject *sender);

// Runs `action`; an exception it throws is handed to HandleAppException with
// `sender` (an ActionStopped ends the action quietly). Event handlers of the
// windows use it so that no exception leaves a slot.
void RunGuarded(QObject *sender, const std::function<void()> &action);
