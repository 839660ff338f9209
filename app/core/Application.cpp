#include "core/Application.h"

#include "core/Database.h"
#include "core/KartFunc.h"
#include "core/MainWindow.h"
#include "core/Messages.h"

#include <QMainWindow>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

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
    QPointer<QObject> target(receiver);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleAppException(target.data(), ExceptionText(std::current_exception()));
    }
    return false;
}

QString ExceptionText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

void HandleAppException(QObject *sender, const QString &message)
{
    QPointer<QObject> guard(sender);
    const int answer = ShowMessageKind(QStringLiteral("\r\n") + message, QStringLiteral("F"), false);
    if (answer == 1)
        CloseIfForm(guard.data());
}

void HandleAppException(QObject *sender, const std::exception &error)
{
    if (const auto *db = dynamic_cast<const DatabaseError *>(&error))
        HandleAppException(sender, db->message());
    else
        HandleAppException(sender, QString::fromUtf8(error.what()));
}

void CloseIfForm(QObject *sender)
{
    auto *widget = qobject_cast<QWidget *>(sender);
    if (!widget || !widget->isWindow())
        return;
    // Closing the main window would end the program over one error.
    if (qobject_cast<QMainWindow *>(widget) || widget == fmMain.data())
        return;
    CloseForm(widget);
}

void RunGuarded(QObject *sender, const std::function<void()> &action)
{
    QPointer<QObject> guard(sender);
    try {
        action();
    } catch (...) {
        HandleAppException(guard.data(), ExceptionText(std::current_exception()));
    }
}
