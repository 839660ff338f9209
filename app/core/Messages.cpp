/*
 * Builds a message request from a kind letter and passes it to the current presenter, or to the
 * real box when the presenter is empty. The presenter lives in one function-local static.
 * SetMessagePresenter moves the old presenter out and returns it, which is how
 * ScopedMessagePresenter restores it. Numbered messages first have their text looked up by number
 * in the ini file.
 */
#include "core/Messages.h"

#include "core/IniFile.h"

namespace {

MessagePresenter &CurrentPresenter()
{
    static MessagePresenter presenter;
    return presenter;
}

} // namespace

MessagePresenter SetMessagePresenter(MessagePresenter presenter)
{
    MessagePresenter previous = std::move(CurrentPresenter());
    CurrentPresenter() = std::move(presenter);
    return previous;
}

int ShowMessageKind(const QString &text, const QString &kind, bool question)
{
    MessageRequest request;
    request.text = text;
    if (kind == QLatin1String("H")) {
        request.caption = QStringLiteral("HINWEIS");
        request.icon = MessageIcon::Information;
        // Only information messages can ask a question; W and F keep the default OK button
        // whatever the question flag says.
        request.buttons = question ? MessageButtons::YesNo : MessageButtons::Ok;
    } else if (kind == QLatin1String("W")) {
        request.caption = QStringLiteral("WARNUNG");
        request.icon = MessageIcon::Warning;
    } else if (kind == QLatin1String("F")) {
        request.caption = QStringLiteral("FEHLER");
        request.icon = MessageIcon::Error;
    } else {
        return MessageAnswerNone;
    }

    const MessagePresenter &presenter = CurrentPresenter();
    // An empty std::function tests false, so an unset or reset presenter means the real box is
    // used.
    const int answer = presenter ? presenter(request) : ShowMessageBox(request);
    // Only the answers a box can give leave here; a question counts anything
    // else as No, an OK box anything else as OK.
    if (answer == MessageAnswerNone)
        return MessageAnswerNone;
    if (request.buttons == MessageButtons::YesNo)
        return answer == MessageAnswerYes ? MessageAnswerYes : MessageAnswerNo;
    return MessageAnswerOk;
}

QString MessageText(quint16 number)
{
    return ProgramIniValue(QString::number(number), QStringLiteral("Message.ini"),
                           QStringLiteral("Message"));
}

int ShowMessageNumber(quint16 number, const QString &kind, bool question)
{
    return ShowMessageKind(MessageText(number), kind, question);
}
