/*
 * Tests the spreadsheet automation in three layers: the path-to-URL encoding, the pairing of two
 * semicolon lists into cell ranges, and LibreOfficeCalc driving an external helper. StandInHelper
 * puts a message file and a shell script into a temporary program folder and hands out settings
 * that run that script with /bin/sh. The script records its arguments, then exits, crashes or
 * hangs as its body says. Each test then checks the recorded command line, the messages a
 * MessageRecorder caught, or the SpreadsheetError thrown. The last test checks that the free
 * OpenWorkbookAndClear reaches a SpreadsheetRecorder.
 */
#include "core/services/Messages.h"
#include "core/services/SpreadsheetAutomation.h"
#include "core/services/SpreadsheetLibreOffice.h"

#include "messages.h"
#include "scoped_settings.h"
#include "spreadsheet_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The record card's lists for the fertiliser-ordinance workbook.
const QString OrdinanceFirstCells = QStringLiteral("A10;H10;M10;O10;U10;AD10;");
// Six entries, each paired with the entry at the same position in OrdinanceFirstCells; both lists
// end with ';', and the pairing test shows that text after the last ';' is not read.
const QString OrdinanceLastCells = QStringLiteral("F500;J500;M500;P500;X500;AD500;");

// A program folder with a message file whose texts name their number, and a
// stand-in for the helper: a shell script that notes its arguments, one a
// line, then runs `body` ("exit 10", "exec sleep 30", ...).
class StandInHelper {
public:
    // folder_ is built from dir_.path(), which works only because dir_ is declared before folder_
    // and so is constructed first.
    explicit StandInHelper(const QByteArray &body) : folder_(dir_.path() + QLatin1Char('/'))
    {
        write(QStringLiteral("Message.ini"), NumberedMessageFile());
        // The loop's output is redirected before the body runs, so the arguments are on record
        // even when the body crashes or never ends.
        write(QStringLiteral("helper.sh"),
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + QFile::encodeName(dir_.path()) + "/arguments'\n"
                  + body + "\n");
    }

    // With headless false and no profile folder, the command line carries neither --profile nor
    // --headless. Only the hang case passes a short timeout, so it is given up quickly.
    LibreOfficeSettings settings(int timeoutMs = 30000) const
    {
        return {.interpreter = QStringLiteral("/bin/sh"),
                .helperScript = dir_.filePath(QStringLiteral("helper.sh")),
                .pipeName = QStringLiteral("didud_test"),
                .profileFolder = {},
                .headless = false,
                .timeoutMs = timeoutMs};
    }

    // The helper's arguments; empty when it never ran.
    QStringList arguments() const
    {
        QFile file(dir_.filePath(QStringLiteral("arguments")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline; an empty argument would
        // vanish the same way.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    void write(const QString &name, const QByteArray &content) const
    {
        QFile file(dir_.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

    // Declared first so it outlives folder_, which members destroy in reverse order.
    QTemporaryDir dir_;
    ScopedProgramFolder folder_;
};

} // namespace

// Space, '#', '%' and '?' are percent-encoded, and a non-ASCII letter becomes its UTF-8 bytes,
// while '/' stays. For example, "Meine Daten" turns into "Meine%20Daten".
TEST(SpreadsheetAutomation, WorkbookUrlEncodesWhatAUrlCannotHoldLiterally)
{
    struct Case {
        const char *path;
        const char *url;
    };
    const Case cases[] = {
        {"/home/hof/DVO/AnwDvo2024.xlsm", "file:///home/hof/DVO/AnwDvo2024.xlsm"},
        {"/home/hof/Meine Daten/DVO/AnwDvo2024.xlsm", "file:///home/hof/Meine%20Daten/DVO/AnwDvo2024.xlsm"},
        {"/home/hof/Düngung/Ölrettich.xlsm", "file:///home/hof/D%C3%BCngung/%C3%96lrettich.xlsm"},
        {"/daten/Hof #2/AnwDvo2024.xlsm", "file:///daten/Hof%20%232/AnwDvo2024.xlsm"},
        {"/daten/100%/AnwDvo2024.xlsm", "file:///daten/100%25/AnwDvo2024.xlsm"},
        {"/daten/a?b/AnwDvo2024.xlsm", "file:///daten/a%3Fb/AnwDvo2024.xlsm"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkbookUrl(QString::fromUtf8(c.path)), QString::fromUtf8(c.url)) << c.path;

    // A relative name means the file in the current folder.
    EXPECT_EQ(WorkbookUrl(QStringLiteral("AnwDvo2024.xlsm")),
              QStringLiteral("file://") + QDir::currentPath() + QStringLiteral("/AnwDvo2024.xlsm"));
}

// Entry i of the first list and entry i of the last list are joined with ':'. The first list
// decides how many ranges there are: "A10;" with "F500;J500;" yields only "A10:F500".
TEST(SpreadsheetAutomation, CellRangesPairTheTwoListsEntryByEntry)
{
    struct Case {
        QString first;
        QString last;
        QStringList ranges;
    };
    const Case cases[] = {
        {OrdinanceFirstCells,
         OrdinanceLastCells,
         {"A10:F500", "H10:J500", "M10:M500", "O10:P500", "U10:X500", "AD10:AD500"}},
        {"", "", {}},
        {"", "F500;", {}},
        {"A10;", "F500;J500;", {"A10:F500"}}, // extra last cells are not read
        {"A10;H10", "F500;J500", {"A10:F500"}}, // nor text after the last ';'
        {"A10;;", "F500;J500;", {"A10:F500", ":J500"}}, // an empty name is the office's to reject
    };
    for (const Case &c : cases)
        EXPECT_EQ(CellRanges(c.first, c.last), c.ranges) << c.first.toStdString() << " / " << c.last.toStdString();
}

// A last list with fewer complete entries than the first is refused before anything starts.
// CellRanges throws, and OpenWorkbookAndClear throws too, without running the helper or raising a
// message.
TEST(SpreadsheetAutomation, ASecondListWithFewerEntriesOpensNothing)
{
    const QString shortLists[][2] = {
        {"A10;H10;", "F500;"},
        {"A10;", ""},
        {OrdinanceFirstCells, "F500;J500;M500;P500;X500;AD500"},
    };
    for (const auto &lists : shortLists) {
        // The third pair lacks the final ';', so "AD500" does not count: five entries against six.
        EXPECT_THROW(CellRanges(lists[0], lists[1]), SpreadsheetError) << lists[1].toStdString();

        StandInHelper helper("exit 0");
        MessageRecorder messages;
        LibreOfficeCalc calc(helper.settings());
        EXPECT_THROW(calc.OpenWorkbookAndClear(QStringLiteral("/daten/AnwDvo2024.xlsm"),
                                               QStringLiteral("Bedarf Herbst"), true, lists[0], lists[1]),
                     SpreadsheetError);
        // The arguments file exists only once the script has run, so an empty list proves the
        // helper never started.
        EXPECT_TRUE(helper.arguments().isEmpty());
        EXPECT_TRUE(messages.isEmpty());
    }
}

// The order is the verb, the pipe, the encoded URL, the sheet, then one --range per pair in list
// order.
TEST(LibreOfficeCalc, HelperIsToldThePipeTheEncodedUrlTheSheetAndTheRanges)
{
    StandInHelper helper("exit 0");
    LibreOfficeCalc calc(helper.settings());
    calc.OpenWorkbookAndClear(QStringLiteral("/home/hof/Meine Daten/DVO/AnwDvo2024.xlsm"),
                              QStringLiteral("Bedarf Herbst"), true, OrdinanceFirstCells, OrdinanceLastCells);
    EXPECT_EQ(helper.arguments(),
              QStringList({"open", "--pipe", "didud_test", "--url",
                           "file:///home/hof/Meine%20Daten/DVO/AnwDvo2024.xlsm", "--sheet", "Bedarf Herbst",
                           "--range", "A10:F500", "--range", "H10:J500", "--range", "M10:M500", "--range",
                           "O10:P500", "--range", "U10:X500", "--range", "AD10:AD500"}));
}

// The office the helper starts shows its own dialogs in the program's
// language, whatever the system's language is.
TEST(LibreOfficeCalc, HelperAndItsOfficeSpeakTheProgramsLanguage)
{
    // LC_ALL is given no value so it cannot override the others, and English is set so that any
    // German seen must come from the program.
    const ScopedEnvironmentVariable all("LC_ALL", QByteArray());
    const ScopedEnvironmentVariable lang("LANG", "en_US.UTF-8");
    const ScopedEnvironmentVariable language("LANGUAGE", "en_US:en");
    // The script writes the three variables it was given into a file beside itself.
    StandInHelper helper("printf '%s\\n' \"$LANGUAGE\" \"$LC_MESSAGES\" \"$LANG\" > \"$(dirname \"$0\")/language\"");
    LibreOfficeCalc calc(helper.settings());
    calc.OpenWorkbookAndClear(QStringLiteral("/daten/AnwDvo2024.xlsm"), QStringLiteral("Bedarf Herbst"), false,
                              QString(), QString());
    QFile noted(QFileInfo(helper.settings().helperScript).absolutePath() + QStringLiteral("/language"));
    ASSERT_TRUE(noted.open(QIODevice::ReadOnly));
    // LANGUAGE and LC_MESSAGES arrive set to German, while LANG is passed on unchanged.
    EXPECT_EQ(noted.readAll().toStdString(), "de_DE:de\nde_DE.UTF-8\nen_US.UTF-8\n");
}

// With clear false, an empty last list raises no error and no --range is sent. --profile and
// --headless sit between the pipe and the URL.
TEST(LibreOfficeCalc, WithoutClearingOnlyOpensAndReadsNoCellList)
{
    StandInHelper helper("exit 0");
    LibreOfficeSettings settings = helper.settings();
    settings.profileFolder = QStringLiteral("/tmp/profil");
    settings.headless = true;
    LibreOfficeCalc calc(settings);
    calc.OpenWorkbookAndClear(QStringLiteral("/daten/AnwDvo2024.xlsm"), QStringLiteral("Bedarf Herbst"), false,
                              QStringLiteral("A10;H10;"), QString());
    EXPECT_EQ(helper.arguments(),
              QStringList({"open", "--pipe", "didud_test", "--profile", "/tmp/profil", "--headless", "--url",
                           "file:///daten/AnwDvo2024.xlsm", "--sheet", "Bedarf Herbst"}));
}

// The exit code picks the outcome. 0 opens silently. 10 gives error message 20 with the helper's
// stderr, and 12 a read-only warning. 11 throws with the stderr text. Any other code throws "Code
// N: " followed by stderr. A crash or a timeout behaves as shown below.
TEST(LibreOfficeCalc, HelperOutcomeDecidesBetweenSuccessMessageAndException)
{
    enum class Outcome { Opened, CannotOpenMessage, ReadOnlyWarning, Exception };
    struct Case {
        QByteArray body;
        int timeoutMs;
        Outcome outcome;
        QString exceptionText; // contained in the exception's text
    };
    const Case cases[] = {
        {"exit 0", 30000, Outcome::Opened, {}},
        {"echo 'LibreOffice antwortete nicht.' >&2; exit 10", 30000, Outcome::CannotOpenMessage, {}},
        // Another office holds it and the user chose to read it only: it is
        // open, but nothing was cleared.
        {"echo 'LibreOffice hat die Mappe nur zum Lesen geöffnet.' >&2; exit 12", 30000, Outcome::ReadOnlyWarning,
         {}},
        {"echo 'Das Tabellenblatt „Bedarf Herbst“ fehlt in der Mappe.' >&2; exit 11", 30000, Outcome::Exception,
         QStringLiteral("Das Tabellenblatt „Bedarf Herbst“ fehlt in der Mappe.")},
        // A fault of the helper itself is no missing office.
        {"echo 'SyntaxError' >&2; exit 1", 30000, Outcome::Exception, QStringLiteral("Code 1: SyntaxError")},
        {"kill -SEGV $$", 30000, Outcome::Exception, QStringLiteral("abgestürzt")},
        // A helper that never ends is given up, like an office that never answers.
        {"exec sleep 30", 300, Outcome::CannotOpenMessage, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        StandInHelper helper(c.body);
        MessageRecorder messages;
        LibreOfficeCalc calc(helper.settings(c.timeoutMs));
        QString thrown;
        try {
            calc.OpenWorkbookAndClear(QStringLiteral("/daten/AnwDvo2024.xlsm"), QStringLiteral("Bedarf Herbst"), true,
                                      OrdinanceFirstCells, OrdinanceLastCells);
        } catch (const SpreadsheetError &error) {
            thrown = error.message();
        }
        switch (c.outcome) {
        case Outcome::Opened:
            EXPECT_TRUE(thrown.isEmpty()) << thrown.toStdString();
            EXPECT_TRUE(messages.isEmpty());
            break;
        case Outcome::CannotOpenMessage:
            EXPECT_TRUE(thrown.isEmpty()) << thrown.toStdString();
            EXPECT_EQ(messages.numbers(), QList<int>{20});
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
            // The workbook and the reason, when the helper gave one.
            EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("\n/daten/AnwDvo2024.xlsm\n")))
                << messages.at(0).text.toStdString();
            EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("antwortete nicht.")))
                << messages.at(0).text.toStdString();
            break;
        case Outcome::ReadOnlyWarning:
            EXPECT_TRUE(thrown.isEmpty()) << thrown.toStdString();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages.at(0).kind, MessageKind::Warning);
            for (const QString &part : {QStringLiteral("nur zum Lesen"), QStringLiteral("nicht geleert"),
                                        QStringLiteral("\n/daten/AnwDvo2024.xlsm\n")})
                EXPECT_TRUE(messages.at(0).text.contains(part)) << messages.at(0).text.toStdString();
            break;
        case Outcome::Exception:
            EXPECT_TRUE(thrown.contains(c.exceptionText)) << thrown.toStdString();
            EXPECT_TRUE(messages.isEmpty());
            break;
        }
    }
}

// A missing interpreter, an empty interpreter or a missing helper each yield message 20 naming the
// workbook and the reason. No exception is thrown, and the helper is not run.
TEST(LibreOfficeCalc, WithoutPythonOrHelperTheOfficeCannotBeStarted)
{
    StandInHelper helper("exit 0");
    LibreOfficeSettings noPython = helper.settings();
    noPython.interpreter = QStringLiteral("/nonexistent/python3");
    LibreOfficeSettings noInterpreterFound = helper.settings();
    noInterpreterFound.interpreter.clear();
    LibreOfficeSettings noHelper = helper.settings();
    noHelper.helperScript += QStringLiteral(".missing");

    // Message 20 says what is missing and how to get it.
    const std::pair<LibreOfficeSettings, QString> cases[] = {
        {noPython, QStringLiteral("sudo apt-get install libreoffice-calc python3-uno")},
        {noInterpreterFound, QStringLiteral("Python 3 fehlt")},
        {noHelper, QStringLiteral(".missing“ fehlt im Programmordner")},
    };
    for (const auto &[settings, reason] : cases) {
        MessageRecorder messages;
        // There is no try block here, so any exception would fail the test.
        LibreOfficeCalc(settings).OpenWorkbookAndClear(QStringLiteral("/daten/AnwDvo2024.xlsm"),
                                                       QStringLiteral("Bedarf Herbst"), true, OrdinanceFirstCells,
                                                       OrdinanceLastCells);
        EXPECT_EQ(messages.numbers(), QList<int>{20}) << settings.interpreter.toStdString();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("/daten/AnwDvo2024.xlsm")));
        EXPECT_TRUE(messages.at(0).text.contains(reason)) << messages.at(0).text.toStdString();
        EXPECT_TRUE(helper.arguments().isEmpty());
    }
}

// FromEnvironment falls back to the pipe "didud_office", no profile and a visible office when the
// three variables have no value. When they are set, it takes each of them, and "1" switches
// headless on.
TEST(LibreOfficeSettings, DailyUseHasOnePipeAndTheEnvironmentMayNameAPrivateOffice)
{
    {
        const ScopedEnvironmentVariable pipe("DIDUD_OFFICE_PIPE", QByteArray());
        const ScopedEnvironmentVariable profile("DIDUD_OFFICE_PROFILE", QByteArray());
        const ScopedEnvironmentVariable headless("DIDUD_OFFICE_HEADLESS", QByteArray());
        const LibreOfficeSettings daily = LibreOfficeSettings::FromEnvironment();
        EXPECT_EQ(daily.pipeName, QStringLiteral("didud_office"));
        EXPECT_TRUE(daily.profileFolder.isEmpty());
        EXPECT_FALSE(daily.headless);
        // The helper comes with the program, and Debian's Python is preferred.
        EXPECT_EQ(daily.helperScript, QStringLiteral(DIDUD_BIN_DIR "/calc_workbook.py"));
        EXPECT_TRUE(QFile::exists(daily.helperScript));
        // The interpreter is checked only where /usr/bin/python3 exists, so the test also passes
        // without it.
        if (QFile::exists(QStringLiteral("/usr/bin/python3"))) {
            EXPECT_EQ(daily.interpreter, QStringLiteral("/usr/bin/python3"));
        }
    }
    {
        const ScopedEnvironmentVariable pipe("DIDUD_OFFICE_PIPE", "didud_probe");
        const ScopedEnvironmentVariable profile("DIDUD_OFFICE_PROFILE", "/tmp/profil");
        const ScopedEnvironmentVariable headless("DIDUD_OFFICE_HEADLESS", "1");
        const LibreOfficeSettings test = LibreOfficeSettings::FromEnvironment();
        EXPECT_EQ(test.pipeName, QStringLiteral("didud_probe"));
        EXPECT_EQ(test.profileFolder, QStringLiteral("/tmp/profil"));
        EXPECT_TRUE(test.headless);
    }
}

// While the recorder exists, the free OpenWorkbookAndClear's call lands in it. Exactly one call
// must arrive, with every argument unchanged.
TEST(SpreadsheetAutomation, TheInstalledImplementationTakesTheProgramsCalls)
{
    SpreadsheetRecorder recorder;
    OpenWorkbookAndClear(QStringLiteral("/daten/AnwDvo2024.xlsm"), QStringLiteral("Bedarf Herbst"), true,
                         OrdinanceFirstCells, OrdinanceLastCells);
    ASSERT_EQ(recorder.calls().size(), 1);
    const SpreadsheetCall &call = recorder.calls().at(0);
    EXPECT_EQ(call.fileName, QStringLiteral("/daten/AnwDvo2024.xlsm"));
    EXPECT_EQ(call.sheetName, QStringLiteral("Bedarf Herbst"));
    EXPECT_TRUE(call.clear);
    EXPECT_EQ(call.firstCells, OrdinanceFirstCells);
    EXPECT_EQ(call.lastCells, OrdinanceLastCells);
}
