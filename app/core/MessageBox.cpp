// The real message box behind ShowMessageKind; the only part of the message
// services that needs QtWidgets.
#include "core/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

int ShowMessageBox(const MessageRequest &request)
{
    // Without a widget application (none at all, or only a core one) no box can be shown, so the
    // caption and text go to standard error and the answer is None.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
        return MessageAnswerNone;
    }

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    // The box is application-modal, so no other window takes input until it is answered.
    box.setWindowModality(Qt::ApplicationModal);
    switch (request.icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    if (request.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter answers Yes and Escape answers No.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }

    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswerYes;
    case QMessageBox::No: return MessageAnswerNo;
    // A box closed any other way counts as No for a question and as OK otherwise, so callers only
    // ever see these answers.
    default:
        return request.buttons == MessageButtons::YesNo ? MessageAnswerNo : MessageAnswerOk;
    }
}
