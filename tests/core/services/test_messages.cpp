/*
 * Tests the message service: how a message kind sets the caption and the buttons, how a
 * presenter's answer becomes the result of ShowMessageKind and AskYes, and where message texts
 * come from. Each test puts a presenter in place for its own scope, either a MessageRecorder that
 * collects the requests and gives a fixed answer or a ScopedMessagePresenter with a given
 * function, so no real box appears. Texts are looked up by number in the section [Message] of
 * Message.ini in the program folder, which ScopedProgramFolder points at a temporary folder or at
 * the build folder.
 */
#include "core/services/IniFile.h"
#include "core/services/Messages.h"

#include "messages.h"
#include "scoped_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Messages, KindsChooseCaptionAndButtons)
{
    // One row per kind: the buttons the caller asks for, and the caption and buttons the recorded
    // request must carry.
    struct Case {
        MessageKind kind;
        MessageButtons asked;
        const char *caption;
        MessageButtons shown;
    };
    const Case cases[] = {
        {MessageKind::Info, MessageButtons::Ok, "HINWEIS", MessageButtons::Ok},
        {MessageKind::Info, MessageButtons::YesNo, "HINWEIS", MessageButtons::YesNo},
        // Only a hint asks: a warning or an error is acknowledged.
        {MessageKind::Warning, MessageButtons::YesNo, "WARNUNG", MessageButtons::Ok},
        {MessageKind::Error, MessageButtons::YesNo, "FEHLER", MessageButtons::Ok},
    };
    for (const Case &c : cases) {
        // A fresh recorder per row, so a size of 1 proves that exactly this call produced one
        // request; the caption is streamed so a failing row names its kind.
        MessageRecorder recorder;
        ShowMessageKind(QStringLiteral("Text"), c.kind, c.asked);
        ASSERT_EQ(recorder.size(), 1) << c.caption;
        EXPECT_EQ(recorder.at(0).caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(recorder.at(0).kind, c.kind);
        EXPECT_EQ(recorder.at(0).buttons, c.shown);
        EXPECT_EQ(recorder.at(0).text, QStringLiteral("Text"));
    }
}

TEST(Messages, AnswersAreOkYesOrNo)
{
    {
        // An error shows only OK, so the second call yields Ok even though the recorder would
        // answer Yes.
        MessageRecorder yes(MessageAnswer::Yes);
        EXPECT_EQ(ShowMessageKind(QStringLiteral("?"), MessageKind::Info, MessageButtons::YesNo), MessageAnswer::Yes);
        EXPECT_EQ(ShowMessageKind(QStringLiteral("!"), MessageKind::Error), MessageAnswer::Ok);
    }
    {
        MessageRecorder no(MessageAnswer::No);
        EXPECT_EQ(ShowMessageKind(QStringLiteral("?"), MessageKind::Info, MessageButtons::YesNo), MessageAnswer::No);
        // AskYes is false when the presenter answers No.
        EXPECT_FALSE(AskYes(Msg::AskDelete));
    }
    {
        // A box closed some other way counts as No, or as OK when nothing was asked.
        const ScopedMessagePresenter closed([](const MessageRequest &) { return MessageAnswer::Ok; });
        EXPECT_EQ(ShowMessageKind(QStringLiteral("?"), MessageKind::Info, MessageButtons::YesNo), MessageAnswer::No);
    }
    {
        // Without any presenter nothing can be shown or answered.
        const ScopedMessagePresenter none{MessagePresenter()};
        EXPECT_EQ(ShowMessageKind(QStringLiteral("?"), MessageKind::Info, MessageButtons::YesNo), MessageAnswer::None);
        // With no presenter AskYes also gives false, the same as a No.
        EXPECT_FALSE(AskYes(Msg::AskDelete));
    }
}

TEST(Messages, TextsComeFromTheMessageFileBesideTheProgram)
{
    QTemporaryDir dir;
    // The path ends in a slash; the folder holds no Message.ini yet, so the lookup gives an empty
    // text.
    const ScopedProgramFolder folder(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(MessageText(Msg::UnknownControlKind), QString()); // no file

    QFile file(dir.filePath(QStringLiteral("Message.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The same key also stands under [Other] with another value; the expected text shows that only
    // [Message] is read, and that commas, a semicolon and quotes stay in the text unchanged.
    file.write("[Other]\n21=wrong\n[Message]\n2=two\n21=Unbekannt, mit Komma; und \"Zitat\"\n");
    file.close();
    EXPECT_EQ(MessageText(Msg::UnknownControlKind), QStringLiteral("Unbekannt, mit Komma; und \"Zitat\""));
    // A number without a text in the section gives an empty string rather than a failure.
    EXPECT_EQ(MessageText(Msg::LookupListEmpty), QString());

    MessageRecorder recorder;
    // ShowMessageNumber uses the looked-up text as the text of the request.
    ShowMessageNumber(Msg::UnknownControlKind, MessageKind::Error);
    ASSERT_EQ(recorder.size(), 1);
    EXPECT_EQ(recorder.at(0).text, MessageText(Msg::UnknownControlKind));
}

TEST(Messages, ShippedMessageFileHasATextForEveryNumberInUse)
{
    // Each listed number must have a text both in the source file and in the copy the program
    // reads.
    const QString source = QStringLiteral(DIDUD_TEST_SOURCE_DIR "/app/Message.ini");
    const Msg inUse[] = {Msg::ResetGrids, Msg::CannotSave, Msg::AskDelete, Msg::AskSaveChanges, Msg::AskTakeOver,
                         Msg::TakeOverNotDone, Msg::TakeOverDone, Msg::TakeOverImpossible, Msg::DataImported,
                         Msg::AskPrintAll, Msg::CannotOpen, Msg::UnknownControlKind, Msg::AskReplaceCrops,
                         Msg::NoCropList, Msg::NoFarmOrCrop, Msg::LookupListEmpty, Msg::FieldGridHint,
                         Msg::AskOpenWorkbook, Msg::AskPrintSelected, Msg::PathLacksRegistration,
                         Msg::ConversionDone, Msg::GridHint, Msg::PathInvalidCharacter, Msg::ExportWithoutRoot};
    const ScopedProgramFolder besideTheProgram{QStringLiteral(DIDUD_BIN_DIR "/")}; // the build places it there
    for (const Msg number : inUse) {
        // The key is the enum's value in decimal, the same form as the keys in Message.ini.
        const QString key = QString::number(static_cast<quint16>(number));
        EXPECT_FALSE(IniValue(source, false, QStringLiteral("Message"), key).isEmpty()) << key.toStdString();
        EXPECT_FALSE(MessageText(number).isEmpty()) << key.toStdString();
    }
}
