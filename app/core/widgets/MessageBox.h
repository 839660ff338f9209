#pragma once
// The real message box behind ShowMessageKind: modal, with the caption, icon
// and buttons the request names. The program installs it as the message
// presenter at start.

#include "core/services/Messages.h"

// Shows the box; None without a QApplication.
MessageAnswer ShowMessageBox(const MessageRequest &request);
