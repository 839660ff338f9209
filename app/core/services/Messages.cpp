/*
 * Keeps one presenter for the whole process, which SetMessagePresenter swaps, and sends every
 * message through ShowMessageKind. That routine fills a request with the caption of its kind and
 * limits the buttons. Numbered messages first fetch their text from Message.ini through
 * ProgramIniValue.
 */
#include "core/services/Messages.h"

#include "core/services/IniFile.h"

#include <cstdio>

namespace {

MessagePresenter &CurrentPresenter()
{
    static MessagePresenter presenter;
    return presenter;
}

QString CaptionOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Info: return QStringLiteral("HINWEIS");
    case MessageKind::Warning: return QStringLiteral("WARNUNG");
    case MessageKind::Error: return QStringLiteral("FEHLER");
    }
    return {};
}

} // namespace

MessagePresenter SetMessagePresenter(MessagePresenter presenter)
{
    // The old presenter is moved out before the new one goes in, so the caller gets it back and
    // ScopedMessagePresenter can put it back later.
    MessagePresenter previous = std::move(CurrentPresenter());
    CurrentPresenter() = std::move(presenter);
    return previous;
}

MessageAnswer ShowMessageKind(const QString &text, MessageKind kind, MessageButtons buttons)
{
    MessageRequest request;
    request.text = text;
    request.kind = kind;
    request.caption = CaptionOf(kind);
    // Only a hint asks; a warning or an error is acknowledged.
    request.buttons = kind == MessageKind::Info ? buttons : MessageButtons::Ok;

    const MessagePresenter &presenter = CurrentPresenter();
    if (!presenter) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
        return MessageAnswer::None;
    }
    // A presenter may return any answer. On a Yes/No box everything but Yes becomes No, and on an
    // OK box Yes or No becomes Ok.
    const MessageAnswer answer = presenter(request);
    // Only the answers a box can give leave here.
    if (answer == MessageAnswer::None)
        return MessageAnswer::None;
    if (request.buttons == MessageButtons::YesNo)
        return answer == MessageAnswer::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    return MessageAnswer::Ok;
}

QString MessageText(Msg number)
{
    // The number is the key: Msg::CannotOpen reads key "20" in section [Message]. A missing file
    // or key gives the empty text.
    return ProgramIniValue(QString::number(static_cast<quint16>(number)), QStringLiteral("Message.ini"),
                           QStringLiteral("Message"));
}

MessageAnswer ShowMessageNumber(Msg number, MessageKind kind, MessageButtons buttons)
{
    return ShowMessageKind(MessageText(number), kind, buttons);
}

bool AskYes(Msg number)
{
    return ShowMessageNumber(number, MessageKind::Info, MessageButtons::YesNo) == MessageAnswer::Yes;
}
