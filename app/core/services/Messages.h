#pragma once
// Numbered messages and the one routine through which the program informs,
// warns, reports an error or asks a yes/no question.
//
// Kinds: Info (caption "HINWEIS"; OK, or Yes/No when asking), Warning
// ("WARNUNG") and Error ("FEHLER"); only an Info message can ask, the other two
// always show OK alone.
//
// The texts of numbered messages live in "Message.ini" beside the program,
// section [Message], key = the number; the program holds only the numbers.
//
// Without a presenter (no window system, a tool run) a message is written to
// the standard error stream and answers None; the program installs the real
// message box (ShowMessageBox, core/widgets) at start, the tests a recorder.

#include <QString>

#include <functional>

// The numbered messages in use.
enum class Msg : quint16 {
    ResetGrids = 3,          // question: delete the parameter file
    CannotSave = 5,          // the list cannot be modified
    AskDelete = 6,           // question: delete the current record
    AskSaveChanges = 7,      // question: save the changed input first
    AskTakeOver = 8,         // question: take over the previous year
    TakeOverNotDone = 9,
    TakeOverDone = 10,
    TakeOverImpossible = 11,
    DataImported = 13,
    AskPrintAll = 17,        // question: print the sheets of all fields
    CannotOpen = 20,         // a file, folder or program could not be opened
    UnknownControlKind = 21, // an assignment row of an unknown kind
    AskReplaceCrops = 23,    // question: replace the crop list
    NoCropList = 24,
    NoFarmOrCrop = 25,       // New impossible in crop planning
    LookupListEmpty = 26,    // New impossible on a card panel
    FieldGridHint = 27,
    AskOpenWorkbook = 31,
    AskPrintSelected = 32,
    PathLacksRegistration = 36,
    ConversionDone = 37,
    GridHint = 38,
    PathInvalidCharacter = 39,
    ExportWithoutRoot = 40,
};

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, YesNo };
// What the user answered; None when no box could be shown.
enum class MessageAnswer { None, Ok, Yes, No };

// Everything a box shows.
struct MessageRequest {
    QString text;
    QString caption; // "HINWEIS", "WARNUNG" or "FEHLER"
    MessageKind kind = MessageKind::Info;
    MessageButtons buttons = MessageButtons::Ok;
};

// Shows a box modally and returns the answer.
using MessagePresenter = std::function<MessageAnswer(const MessageRequest &)>;

// Shows `text` with the caption and icon of `kind`; Yes/No buttons only for an
// Info message that asks. A question answers Yes or No (anything but Yes counts
// as No), any other box Ok, and None when nothing could be shown.
MessageAnswer ShowMessageKind(const QString &text, MessageKind kind,
                              MessageButtons buttons = MessageButtons::Ok);

// The text of a numbered message; empty when the file or the number is missing.
QString MessageText(Msg number);

// ShowMessageKind(MessageText(number), kind, buttons).
MessageAnswer ShowMessageNumber(Msg number, MessageKind kind, MessageButtons buttons = MessageButtons::Ok);

// Asks the numbered message as an Info question; true on Yes.
bool AskYes(Msg number);

// Replaces the presenter; returns the previous one. An empty presenter means
// none (the standard error stream).
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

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
