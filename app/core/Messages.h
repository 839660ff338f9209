#pragma once
// Numbered messages and the one routine through which the program informs,
// warns, reports an error or asks a yes/no question.
//
// Kinds (compared exactly): "H" HINWEIS (information; OK, or Yes/No when asking),
// "W" WARNUNG and "F" FEHLER (OK only; the question flag has no effect). Any
// other kind shows nothing and answers 0, which callers take as No.
//
// The texts of numbered messages live in "Message.ini" beside the program,
// section [Message], key = the number; the program holds only the numbers.

#include <QString>

#include <functional>

// Answers of a message box.
constexpr int MessageAnswerNone = 0; // nothing was shown
constexpr int MessageAnswerOk = 1;
constexpr int MessageAnswerYes = 6;
constexpr int MessageAnswerNo = 7;

enum class MessageIcon { Information, Warning, Error };
enum class MessageButtons { Ok, YesNo };

// Everything a box shows.
struct MessageRequest {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
};

// Shows a box modally and returns MessageAnswerOk, ...Yes or ...No (or
// MessageAnswerNone when it could not show one).
using MessagePresenter = std::function<int(const MessageRequest &)>;

// Shows `text` with the caption, icon and buttons of `kind`; returns 1 OK, 6 Yes,
// 7 No, 0 when nothing was shown.
int ShowMessageKind(const QString &text, const QString &kind, bool question = false);

// The text of a numbered message; empty when the file or the number is missing.
QString MessageText(quint16 number);

// Shorthand for ShowMessageKind(MessageText(number), kind, question).
int ShowMessageNumber(quint16 number, const QString &kind, bool question = false);

// Replaces the presenter (the real message box by default); returns the previous
// one. An empty presenter restores the real box.
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

// The real, modal QMessageBox; answers 0 without a QApplication.
int ShowMessageBox(const MessageRequest &request);

// Installs a presenter for the lifetime of the object (tests answer boxes so).
class ScopedMessagePresenter {
public:
    explicit ScopedMessagePresenter(MessagePresenter presenter)
        : previous_(SetMessagePresenter(std::move(presenter)))
    {
    }
    ~ScopedMessagePresenter() { SetMessagePresenter(std::move(previous_)); }
    ScopedMessagePresenter(const ScopedMessagePresenter &) = delete;
    ScopedMessagePresenter &operator=(const ScopedMessagePresenter &) = delete;

private:
    MessagePresenter previous_;
};
