// didud-transfer: the conversion run of the transfer window without the window.
//
//   didud-transfer --year Y --regnr R --source FILE --output DIR --transfer-db FILE
//                  [--convert xlsx|csv [--lists transfer,plan,grazing,riparian] [--pdf]]
//                  [--import --db FILE --farm ID --crop-year YEAR]
//
// Runs the import into the given transfer database, which is opened as it
// is (not copied, not emptied beforehand: the run empties t_andi itself),
// and then, as the window's "Umwandeln", writes the files the choices name
// into the output folder, or, as its "Import", appends the imported fields to
// the farm's fields of the crop year in the field-record database. Without
// either, the run ends after the import.
//
// --lists names the window's list choices: "transfer" the transfer table,
// "plan" the crop-plan list, "grazing" the grazing-premium list, "riparian"
// the riparian-strip form (default: transfer). As in the window, the transfer
// table is left out only together with the crop-plan list. The riparian-strip
// form is not opened in a spreadsheet program here.
//
// Exit 0 when the run went through, including an export without fields. A
// numbered message is printed as "<number> <text>" on the standard error
// stream and ends with exit code 2; any other error prints its text and
// ends with exit code 1. The definitions library and Message.ini are taken
// from the program's own folder.

#include "core/data/DBFunc.h"
#include "core/data/DataSource.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/services/FormatSettings.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "exchange/core/AndiExchange.h"
#include "exchange/core/AndiLists.h"
#include "exchange/core/AndiTransfer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>

#include <array>
#include <cstdio>
#include <optional>

namespace {

void printLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The numbered messages a run can show: a box's text is printed with its
// number, as the file of message texts has it.
constexpr std::array kRunMessages{Msg::PathLacksRegistration, Msg::ConversionDone, Msg::PathInvalidCharacter,
                                  Msg::ExportWithoutRoot, Msg::DataImported};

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

// The window's list choices from "--lists"; nothing when a name is unknown
// or the choice cannot be made in the window either.
std::optional<AndiListChoices> listChoices(const QString &format, const QString &lists, bool pdf)
{
    AndiListChoices choices;
    if (format == QLatin1String("csv"))
        choices.format = AndiListChoices::Format::Csv;
    else if (format != QLatin1String("xlsx"))
        return std::nullopt;
    choices.pdf = pdf;
    bool transfer = false;
    bool plan = false;
    for (const QString &name : lists.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString list = name.trimmed();
        if (list == QLatin1String("transfer"))
            transfer = true;
        else if (list == QLatin1String("plan"))
            plan = true;
        else if (list == QLatin1String("grazing"))
            choices.items[AndiListChoices::Grazing] = true;
        else if (list == QLatin1String("riparian"))
            choices.items[AndiListChoices::Riparian] = true;
        else
            return std::nullopt;
    }
    if (!transfer && !plan)
        return std::nullopt;
    choices.items[AndiListChoices::WithPlan] = transfer && plan;
    choices.items[AndiListChoices::OnlyPlan] = plan && !transfer;
    return choices;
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
    const QCommandLineOption convert(QStringLiteral("convert"),
                                     QStringLiteral("Umwandeln: Ausgabeformat xlsx oder csv"), QStringLiteral("FORMAT"));
    const QCommandLineOption lists(QStringLiteral("lists"),
                                   QStringLiteral("Listen: transfer,plan,grazing,riparian (Vorgabe: transfer)"),
                                   QStringLiteral("LISTS"), QStringLiteral("transfer"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("incl. PDF-Datei"));
    const QCommandLineOption import(QStringLiteral("import"),
                                    QStringLiteral("Import: die Schläge in die Anbauplanung übernehmen"));
    const QCommandLineOption fieldDb(QStringLiteral("db"), QStringLiteral("Schlagkartei-Datenbank (Feldra.db3)"),
                                     QStringLiteral("FILE"));
    const QCommandLineOption farm(QStringLiteral("farm"), QStringLiteral("Betrieb (idBetrieb)"), QStringLiteral("ID"));
    const QCommandLineOption cropYear(QStringLiteral("crop-year"), QStringLiteral("Wirtschaftsjahr der neuen Schläge"),
                                      QStringLiteral("YEAR"));
    parser.addOptions({year, regNr, source, output, transferDb, convert, lists, pdf, import, fieldDb, farm, cropYear});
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

    std::optional<AndiListChoices> choices;
    if (parser.isSet(convert)) {
        choices = listChoices(parser.value(convert).toLower(), parser.value(lists), parser.isSet(pdf));
        if (!choices) {
            printLine(QStringLiteral("Ungültige Auswahl: --convert xlsx|csv, --lists aus transfer, plan, grazing, "
                                     "riparian; die Übergabetabelle entfällt nur zugunsten der Anbauplanung."));
            return 1;
        }
    }

    if (parser.isSet(convert) && parser.isSet(import)) {
        printLine(QStringLiteral("--convert und --import schließen einander aus: ein Lauf endet mit dem einen "
                                 "oder dem anderen."));
        return 1;
    }
    qint64 farmId = 0;
    if (parser.isSet(import)) {
        for (const QCommandLineOption &option : {fieldDb, farm, cropYear}) {
            if (!parser.isSet(option)) {
                printLine(QStringLiteral("Fehlende Angabe: --%1").arg(option.names().constFirst()));
                return 1;
            }
        }
        bool farmOk = false;
        farmId = parser.value(farm).toLongLong(&farmOk);
        bool cropYearOk = false;
        parser.value(cropYear).toInt(&cropYearOk);
        if (!farmOk || farmId < 1 || !cropYearOk) {
            printLine(QStringLiteral("--farm braucht die Nummer eines Betriebs, --crop-year ein Jahr."));
            return 1;
        }
    }

    try {
        // As in the window: "." in the numbers of the files for the whole run.
        const DecimalSeparatorGuard point(QLatin1Char('.'));
        Database db(nullptr, QStringLiteral("ucAndi"));
        db.open(parser.value(transferDb));
        const AndiRunResult result = RunAndiImport(db, input);
        if (result.message)
            return 2;
        if (!result.imported || (!choices && !parser.isSet(import)))
            return 0;
        Dataset *uqAndi = NewQuery(nullptr, QStringLiteral("uqAndi"));
        DataSource *udsAndi = NewDataSource(nullptr, QStringLiteral("udsAndi"));
        const auto free = qScopeGuard([&] { FreeQuery(uqAndi, udsAndi); });
        SetupQuery(*uqAndi, *udsAndi, db, {.table = QStringLiteral("t_andi")});
        OpenImportedRows(*uqAndi);
        if (choices) {
            WriteAndiListFiles(*uqAndi, {.year = input.year,
                                         .regNr15 = input.regNr15,
                                         .outputFolder = input.outputFolder,
                                         .applicantName = result.applicantName,
                                         .programFolder = PrgConf.ProgramFolder,
                                         .choices = *choices,
                                         .openRiparianList = false});
        } else {
            Database fieldRecords(nullptr, QStringLiteral("ucFeldra"));
            fieldRecords.open(parser.value(fieldDb));
            const std::unique_ptr<FarmFieldsOfYear> fields =
                OpenFarmFieldsOfYear(fieldRecords, farmId, parser.value(cropYear));
            TransferAndiToFields(*uqAndi, db, fields->query, {.farmId = farmId,
                                                               .templateKey = QStringLiteral("VXSCHLAG"),
                                                               .applicationYear = input.year,
                                                               .selectedYear = parser.value(cropYear)});
        }
        ShowMessageNumber(Msg::ConversionDone, MessageKind::Info);
        return 0;
    } catch (const DatabaseError &error) {
        printLine(error.message());
    } catch (const std::exception &error) {
        printLine(QString::fromUtf8(error.what()));
    }
    return 1;
}
