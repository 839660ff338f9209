// didud-transfer: one import run of the transfer window without the window.
//
//   didud-transfer --year Y --regnr R --source FILE --output DIR --transfer-db FILE
//
// Runs RunAndiImport on the given transfer database, which is opened as it
// is (not copied, not emptied beforehand: the run empties t_andi itself).
// Exit 0 when the run went through, including an export without fields. A
// numbered message is printed as "<number> <text>" on the standard error
// stream and ends with exit code 2; any other error prints its text and
// ends with exit code 1. The definitions library and Message.ini are taken
// from the program's own folder.

#include "core/data/Database.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "exchange/AndiExchange.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <array>
#include <cstdio>

namespace {

void printLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The numbered messages a run can show: a box's text is printed with its
// number, as the file of message texts has it.
constexpr std::array kRunMessages{Msg::PathLacksRegistration, Msg::ConversionDone, Msg::PathInvalidCharacter,
                                  Msg::ExportWithoutRoot};

MessageAnswer printMessage(const MessageRequest &request)
{
    for (Msg number : kRunMessages) {
        if (request.text == MessageText(number)) {
            printLine(QString::number(int(number)) + QLatin1Char(' ') + request.text);
            return MessageAnswer::Ok;
        }
    }
    printLine(request.text);
    return MessageAnswer::Ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("didud-transfer"));
    PrgConf.ProgramFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    SetMessagePresenter(printMessage);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Liest den Export der Antragssoftware in die Übergabetabelle t_andi."));
    parser.addHelpOption();
    const QCommandLineOption year(QStringLiteral("year"), QStringLiteral("Antragsjahr"), QStringLiteral("Y"));
    const QCommandLineOption regNr(QStringLiteral("regnr"), QStringLiteral("Registriernummer (15 Ziffern)"),
                                   QStringLiteral("R"));
    const QCommandLineOption source(QStringLiteral("source"), QStringLiteral("XML-Datei oder ZIP-Datei"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("Ausgabeordner"),
                                    QStringLiteral("DIR"));
    const QCommandLineOption transferDb(QStringLiteral("transfer-db"), QStringLiteral("Übergabedatenbank"),
                                        QStringLiteral("FILE"));
    parser.addOptions({year, regNr, source, output, transferDb});
    parser.process(app);

    for (const QCommandLineOption &option : {year, regNr, source, output, transferDb}) {
        if (!parser.isSet(option)) {
            printLine(QStringLiteral("Fehlende Angabe: --%1").arg(option.names().constFirst()));
            return 1;
        }
    }
    bool yearOk = false;
    AndiRunInput input{.year = parser.value(year).toInt(&yearOk),
                       .regNr15 = parser.value(regNr),
                       .sourceFile = QDir::fromNativeSeparators(parser.value(source)),
                       .outputFolder = QDir::fromNativeSeparators(parser.value(output)),
                       .applicantName = {}};
    if (!yearOk) {
        printLine(QStringLiteral("Das Antragsjahr \u201E%1\u201C ist keine Zahl.").arg(parser.value(year)));
        return 1;
    }

    try {
        Database db(nullptr, QStringLiteral("ucAndi"));
        db.open(parser.value(transferDb));
        const AndiRunResult result = RunAndiImport(db, input);
        return result.message ? 2 : 0;
    } catch (const DatabaseError &error) {
        printLine(error.message());
    } catch (const std::exception &error) {
        printLine(QString::fromUtf8(error.what()));
    }
    return 1;
}
