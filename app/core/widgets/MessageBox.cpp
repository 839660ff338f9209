/*
 * Shows a message request as an application-modal Qt message box, with an icon by its kind and
 * either Yes/No or OK buttons, and maps the pressed button back to a MessageAnswer; without a
 * QApplication it shows nothing and answers None.
 */
#include "core/widgets/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

MessageAnswer ShowMessageBox(const MessageRequest &request)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return MessageAnswer::None;

    // Centred over the window that asks: the modal window the user works in
    // (an editor over the main window), whichever window the window system
    // counts as active meanwhile.
    QWidget *asking = QApplication::activeModalWidget();
    // With no modal window open the active window is taken; with neither, the box has no parent.
    if (!asking)
        asking = QApplication::activeWindow();
    QMessageBox box(asking);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    box.setWindowModality(Qt::ApplicationModal);
    switch (request.kind) {
    case MessageKind::Info: box.setIcon(QMessageBox::Information); break;
    case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
    }
    if (request.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }

    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    // Any other result, such as the OK button, answers No for a question and Ok for a notice.
    default:
        return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
}
