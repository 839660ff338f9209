/*
 * Sets the application's names and tooltip colours, and sends any exception that escapes an event
 * handler to HandleAppException so that the event loop keeps running.
 */
#include "core/Application.h"

#include <QPointer>
#include <QToolTip>

TDidudApplication::TDidudApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("didud"));
    setApplicationDisplayName(QStringLiteral("didud"));
    // Hints show on cream, as everywhere in the program.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(255, 251, 240));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
}

bool TDidudApplication::notify(QObject *receiver, QEvent *event)
{
    // The guarded pointer becomes null if the handler deleted the receiver, so the report never
    // gets a dangling sender.
    QPointer<QObject> target(receiver);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleAppException(target.data(), ExceptionText(std::current_exception()));
    }
    return false;
}
