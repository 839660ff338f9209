#pragma once
// The application object and its exception handler. Every exception that
// reaches the event loop becomes an "F" message (GuardedCall.h); the program
// then goes on.

#include "core/widgets/GuardedCall.h"

#include <QApplication>

class QTranslator;

// Everything the program's application object sets up besides itself: its
// name, the colours of hints, drawing with one helper thread, and Qt's own
// texts (standard buttons, file dialogs, context menus) in German whatever
// the system's language is, since all of the program's own texts are German. No display name is set: Qt would
// append it to every window title ("Ackerschlagkartei — didud").
// Returns the translator it installed (owned by `app`); nullptr when Qt's
// German texts are not installed (qt6-translations-l10n), and Qt's texts then
// stay English.
QTranslator *SetUpApplication(QApplication &app);

class TDidudApplication : public QApplication {
    Q_OBJECT
public:
    TDidudApplication(int &argc, char **argv);

    // Delivers every event; an exception thrown by a handler ends here and is
    // shown by HandleAppException with the receiver as sender.
    bool notify(QObject *receiver, QEvent *event) override;
};
