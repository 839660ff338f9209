#pragma once
// The application object and its exception handler. Every exception that
// reaches the event loop becomes an "F" message (GuardedCall.h); the program
// then goes on.

#include "core/widgets/GuardedCall.h"

#include <QApplication>

class TDidudApplication : public QApplication {
    Q_OBJECT
public:
    TDidudApplication(int &argc, char **argv);

    // Delivers every event; an exception thrown by a handler ends here and is
    // shown by HandleAppException with the receiver as sender.
    bool notify(QObject *receiver, QEvent *event) override;
};
