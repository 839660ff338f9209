#pragma once
// The one message recorder of the tests: while it lives, every message box the
// code under test asks for is recorded instead of shown, and answered.
//
// A question takes the next of the scripted `answers`, or `questionAnswer`
// when none is left; a box without a question is acknowledged with OK.

#include "core/services/Messages.h"

#include <QList>
#include <QString>

#include <functional>

class MessageRecorder {
public:
    explicit MessageRecorder(MessageAnswer questionAnswer = MessageAnswer::Yes)
        : questionAnswer_(questionAnswer)
        , scope_([this](const MessageRequest &request) {
            shown.append(request);
            if (afterEach)
                afterEach(request);
            if (request.buttons != MessageButtons::YesNo)
                return MessageAnswer::Ok;
            return answers.isEmpty() ? questionAnswer_ : answers.takeFirst();
        })
    {
    }

    // The number of each numbered message shown, in order, as the test's own
    // message file words them ("Meldung 7", details may follow on further
    // lines); 0 for a text the program holds itself.
    QList<int> numbers() const
    {
        QList<int> result;
        for (const MessageRequest &request : shown)
            result.append(request.text.startsWith(QStringLiteral("Meldung "))
                              ? request.text.mid(8).section(QLatin1Char('\n'), 0, 0).toInt()
                              : 0);
        return result;
    }
    bool isEmpty() const { return shown.isEmpty(); }
    qsizetype size() const { return shown.size(); }
    const MessageRequest &at(qsizetype i) const { return shown.at(i); }
    void clear() { shown.clear(); }
    // Whether any error message was shown; its texts otherwise, for the failure.
    QString errors() const
    {
        QString texts;
        for (const MessageRequest &request : shown)
            if (request.kind == MessageKind::Error)
                texts += request.text + QLatin1Char('\n');
        return texts;
    }

    QList<MessageRequest> shown;
    QList<MessageAnswer> answers;
    // Runs for every box before it is answered (a test that closes boxes
    // with the keyboard sends the key's release from here).
    std::function<void(const MessageRequest &)> afterEach;

private:
    MessageAnswer questionAnswer_;
    ScopedMessagePresenter scope_;
};

// The text of a message file whose texts name their number ("7=Meldung 7"),
// for the tests that check which numbered message appeared.
inline QByteArray NumberedMessageFile()
{
    QByteArray messages = "[Message]\n";
    for (int n = 1; n <= 40; ++n)
        messages += QByteArray::number(n) + "=Meldung " + QByteArray::number(n) + "\n";
    return messages;
}
