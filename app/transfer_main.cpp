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
// Every argument is checked as the window checks its inputs, before anything
// is written: the year one the window offers, 15 digits, files and folders
// that exist, a farm of the field-record database, a crop year the main
// window offers. The usage text (--help) says which options are needed and
// what the exit codes mean (kUsage below).
//
// The definitions library and Message.ini are taken from the program's own
// folder.

#include "core/data/DBFunc.h"
#include "core/data/DataSource.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/services/FormatSettings.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/os/Platform.h"
#include "core/services/ProgramLog.h"
#include "core/services/struktur.h"
#include "exchange/core/AndiExchange.h"
#include "exchange/core/AndiLists.h"
#include "exchange/core/AndiPaths.h"
#include "exchange/core/AndiTransfer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <optional>

#include <sqlite3.h>

namespace {

// What the command returns; the usage text names them.
enum ExitCode {
    Done = 0,        // the run went through (also an export without fields)
    Failed = 1,      // refused command line, or an error of the run (its text printed)
    Message = 2,     // a numbered message ended the run ("<number> <text>" printed)
    Locked = 3,      // done, but files were left out because they were locked (named)
};

// The window's year spinner.
constexpr int kFirstYear = 2009;
constexpr int kLastYear = 2030;

const char kUsage[] =
    "Aufruf: didud-transfer --year JAHR --regnr NUMMER --source DATEI --output ORDNER\n"
    "                      --transfer-db DATEI [--convert xlsx|csv [--lists LISTEN] [--pdf]]\n"
    "                      [--import --db DATEI --farm NUMMER --crop-year JAHR]\n"
    "\n"
    "Liest den Export der Antragssoftware in die Übergabetabelle t_andi der\n"
    "Übergabedatenbank und erstellt danach, wie im Fenster \u201EANDI zu CSV - Konverter\u201C,\n"
    "die Listen (\u201EUmwandeln\u201C) oder übernimmt die Schläge in die Anbauplanung\n"
    "(\u201EImport\u201C).\n"
    "\n"
    "Immer nötig:\n"
    "  --year JAHR          Antragsjahr, 2009 bis 2030\n"
    "  --regnr NUMMER       Registriernummer, 15 Ziffern\n"
    "  --source DATEI       die XML-Datei (bis 2018) oder die Abgabedatei\n"
    "                       Abgabe_<Registriernummer>.zip (ab 2019)\n"
    "  --output ORDNER      Ausgabeordner, muss vorhanden sein\n"
    "  --transfer-db DATEI  Übergabedatenbank (eine Kopie von AndiXml.db3)\n"
    "\n"
    "Umwandeln (wahlweise):\n"
    "  --convert FORMAT     xlsx oder csv\n"
    "  --lists LISTEN       nur mit --convert xlsx: durch Kommas getrennt aus\n"
    "                       transfer (Übergabetabelle), plan (Anbauplanung),\n"
    "                       grazing (Weideprämie HB), riparian (Gewässerrandstreifen);\n"
    "                       Vorgabe: transfer. Die Übergabetabelle entfällt nur\n"
    "                       zugunsten der Anbauplanung.\n"
    "  --pdf                nur mit --convert xlsx: dazu die PDF-Dateien (LibreOffice)\n"
    "\n"
    "Import (wahlweise, nicht zusammen mit --convert):\n"
    "  --import             die Schläge in die Anbauplanung übernehmen; dazu nötig:\n"
    "  --db DATEI           die Schlagkartei-Datenbank (Feldra.db3)\n"
    "  --farm NUMMER        der Betrieb (idBetrieb), muss in der Datenbank stehen\n"
    "  --crop-year JAHR     ein Wirtschaftsjahr, das das Hauptfenster anbietet\n"
    "\n"
    "  --help, -h           diese Hilfe\n"
    "\n"
    "Rückgabewerte:\n"
    "  0  erledigt (auch bei einem Export ohne Schläge)\n"
    "  1  Aufruf fehlerhaft oder Fehler beim Lauf; der Grund steht auf der\n"
    "     Fehlerausgabe. Ein fehlerhafter Aufruf hat nichts geschrieben; scheitert\n"
    "     das Einlesen, bleibt die Übergabetabelle, wie sie war. Scheitern erst die\n"
    "     Listen (--convert) oder die Übernahme (--import), ist die Übergabetabelle\n"
    "     schon neu gefüllt; die Anbauplanung bleibt dann, wie sie war, von den\n"
    "     Listen können die vor dem Fehler fertigen geschrieben sein\n"
    "  2  der Lauf endete mit einer nummerierten Meldung (\u201E<Nummer> <Text>\u201C)\n"
    "  3  erledigt, aber gesperrte Dateien wurden nicht geschrieben; sie stehen\n"
    "     als \u201Enicht geschrieben (gesperrt): <Datei>\u201C auf der Fehlerausgabe\n";

void printLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QString quoted(const QString &text) { return QStringLiteral("\u201E%1\u201C").arg(text); }

// A refused command line: what is wrong, and where to look.
int refuse(const QString &text)
{
    printLine(text + QStringLiteral(" Die möglichen Angaben zeigt \u201Edidud-transfer --help\u201C."));
    return Failed;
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

// The crop years the main window offers: the years of the list WJAHR, and
// after its last one the years up to today's default crop year (from July
// the current year, before it the previous one), as the main window adds
// them.
bool IsOfferedCropYear(const QString &text)
{
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    if (!fourDigits.match(text).hasMatch())
        return false;
    const int year = text.toInt();
    int last = 0;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("\\b\\d{4}\\b")).globalMatch(GetDefinition(QStringLiteral("WJAHR")));
    while (it.hasNext()) {
        const int listed = it.next().captured(0).toInt();
        if (listed == year)
            return true;
        last = std::max(last, listed);
    }
    const QDate today = QDate::currentDate();
    const int defaultYear = today.month() >= 7 ? today.year() : today.year() - 1;
    return last > 0 && year > last && year <= defaultYear;
}

// True when the farm is in the field-record database; throws on a database
// that cannot be read.
bool FarmExists(const QString &databasePath, qint64 farmId)
{
    Database db(nullptr, QStringLiteral("ucFeldraCheck"));
    db.open(databasePath);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "SELECT 1 FROM betrieb WHERE idBetrieb = ?", -1, &statement, nullptr)
        != SQLITE_OK)
        db.raise(sqlite3_errcode(db.handle()), QStringLiteral("Die Betriebe können nicht gelesen werden."));
    sqlite3_bind_int64(statement, 1, farmId);
    const int stepped = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return stepped == SQLITE_ROW;
}

bool IsFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// A number as the window's inputs take it: digits only. QString::toInt alone
// would also take " 2021" and "+4".
std::optional<qint64> Digits(const QString &text, qsizetype maxDigits)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (text.size() > maxDigits || !digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

// Which database a step of the run works on, for its errors: with --import
// there are two, and "locked" alone does not say which program to end.
QString OnDatabase(const QString &role, const QString &path, const DatabaseError &error)
{
    return QStringLiteral("%1 %2: %3").arg(role, quoted(path), error.message());
}

} // namespace

int main(int argc, char **argv)
{
    // A file-size limit makes a write fail like a full disk, with its message,
    // instead of ending the program by a signal.
    Platform::IgnoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("didud-transfer"));
    // Notes of the database and of Qt (English) go to the log: on the
    // command line only the program's own German text is printed.
    RouteNotesToProgramLog();
    PrgConf.ProgramFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    SetMessagePresenter(printMessage);

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption year(QStringLiteral("year"), QString(), QStringLiteral("Y"));
    const QCommandLineOption regNr(QStringLiteral("regnr"), QString(), QStringLiteral("R"));
    const QCommandLineOption source(QStringLiteral("source"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption transferDb(QStringLiteral("transfer-db"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption convert(QStringLiteral("convert"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption lists(QStringLiteral("lists"), QString(), QStringLiteral("LISTS"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString());
    const QCommandLineOption import(QStringLiteral("import"), QString());
    const QCommandLineOption fieldDb(QStringLiteral("db"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption farm(QStringLiteral("farm"), QString(), QStringLiteral("ID"));
    const QCommandLineOption cropYear(QStringLiteral("crop-year"), QString(), QStringLiteral("YEAR"));
    parser.addOptions(
        {help, year, regNr, source, output, transferDb, convert, lists, pdf, import, fieldDb, farm, cropYear});

    if (!parser.parse(QCoreApplication::arguments())) {
        if (!parser.unknownOptionNames().isEmpty())
            return refuse(QStringLiteral("Unbekannte Angabe %1.")
                              .arg(quoted(QStringLiteral("--") + parser.unknownOptionNames().constFirst())));
        // The parser's only other complaint: an option without its value.
        return refuse(QStringLiteral("Einer Angabe fehlt ihr Wert. (%1)").arg(parser.errorText()));
    }
    if (parser.isSet(help)) {
        std::fputs(QString::fromUtf8(kUsage).toLocal8Bit().constData(), stdout);
        return Done;
    }
    // A value given twice: the parser would take the last one without a word.
    for (const QCommandLineOption &option :
         {year, regNr, source, output, transferDb, convert, lists, fieldDb, farm, cropYear}) {
        if (parser.values(option).size() > 1)
            return refuse(QStringLiteral("--%1 ist mehrmals angegeben (%2): Jede Angabe gilt nur einmal.")
                              .arg(option.names().constFirst(),
                                   parser.values(option).join(QStringLiteral(", "))));
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unerwartete Angabe %1: Jeder Wert gehört hinter seine Option.")
                          .arg(quoted(parser.positionalArguments().constFirst())));

    for (const QCommandLineOption &option : {year, regNr, source, output, transferDb}) {
        if (!parser.isSet(option))
            return refuse(QStringLiteral("Fehlende Angabe: --%1.").arg(option.names().constFirst()));
    }
    // Options that belong to another one.
    const struct {
        const QCommandLineOption &option;
        const QCommandLineOption &needs;
    } dependent[] = {{lists, convert}, {pdf, convert}, {fieldDb, import}, {farm, import}, {cropYear, import}};
    for (const auto &d : dependent) {
        if (parser.isSet(d.option) && !parser.isSet(d.needs))
            return refuse(QStringLiteral("--%1 gilt nur zusammen mit --%2.")
                              .arg(d.option.names().constFirst(), d.needs.names().constFirst()));
    }
    if (parser.isSet(convert) && parser.isSet(import))
        return refuse(QStringLiteral("--convert und --import schließen einander aus: ein Lauf endet mit dem einen "
                                     "oder dem anderen."));

    const std::optional<qint64> givenYear = Digits(parser.value(year), 4);
    const int applicationYear = int(givenYear.value_or(0));
    if (parser.value(year).size() != 4 || applicationYear < kFirstYear || applicationYear > kLastYear)
        return refuse(QStringLiteral("Das Antragsjahr (--year) muss ein Jahr von %1 bis %2 sein, nicht %3.")
                          .arg(kFirstYear)
                          .arg(kLastYear)
                          .arg(quoted(parser.value(year))));
    if (!IsRegistrationNumber(parser.value(regNr)))
        return refuse(QStringLiteral("Die Registriernummer (--regnr) muss aus genau 15 Ziffern bestehen, nicht %1.")
                          .arg(quoted(parser.value(regNr))));
    const QString transferDbPath = parser.value(transferDb);
    if (!IsFile(transferDbPath))
        return refuse(QStringLiteral("Die Übergabedatenbank (--transfer-db) %1 gibt es nicht.")
                          .arg(quoted(transferDbPath)));
    const QString sourceFile = QDir::fromNativeSeparators(parser.value(source));
    if (!IsFile(sourceFile))
        return refuse(QStringLiteral("Die Antragsdatei (--source) %1 gibt es nicht.").arg(quoted(sourceFile)));
    const QString outputFolder = QDir::fromNativeSeparators(parser.value(output));
    if (outputFolder.isEmpty() || !QFileInfo(outputFolder).isDir())
        return refuse(QStringLiteral("Den Ausgabeordner (--output) %1 gibt es nicht.").arg(quoted(outputFolder)));

    std::optional<AndiListChoices> choices;
    if (parser.isSet(convert)) {
        const QString format = parser.value(convert).toLower();
        if (format != QLatin1String("xlsx") && (parser.isSet(lists) || parser.isSet(pdf)))
            return refuse(QStringLiteral("--lists und --pdf gelten nur mit --convert xlsx."));
        choices = listChoices(format, parser.isSet(lists) ? parser.value(lists) : QStringLiteral("transfer"),
                              parser.isSet(pdf));
        if (!choices)
            return refuse(QStringLiteral("Ungültige Auswahl: --convert xlsx|csv, --lists aus transfer, plan, grazing, "
                                         "riparian; die Übergabetabelle entfällt nur zugunsten der Anbauplanung."));
    }

    qint64 farmId = 0;
    if (parser.isSet(import)) {
        for (const QCommandLineOption &option : {fieldDb, farm, cropYear}) {
            if (!parser.isSet(option))
                return refuse(QStringLiteral("Fehlende Angabe zu --import: --%1.").arg(option.names().constFirst()));
        }
        if (!IsFile(parser.value(fieldDb)))
            return refuse(QStringLiteral("Die Schlagkartei-Datenbank (--db) %1 gibt es nicht.")
                              .arg(quoted(parser.value(fieldDb))));
        farmId = Digits(parser.value(farm), 18).value_or(0);
        if (farmId < 1)
            return refuse(QStringLiteral("Der Betrieb (--farm) muss die Nummer eines Betriebs sein, nicht %1.")
                              .arg(quoted(parser.value(farm))));
        if (!IsOfferedCropYear(parser.value(cropYear)))
            return refuse(QStringLiteral("Das Wirtschaftsjahr (--crop-year) %1 bietet das Hauptfenster nicht an.")
                              .arg(quoted(parser.value(cropYear))));
        try {
            if (!FarmExists(parser.value(fieldDb), farmId))
                return refuse(QStringLiteral("Den Betrieb (--farm) %1 gibt es in der Schlagkartei-Datenbank %2 nicht.")
                                  .arg(farmId)
                                  .arg(quoted(parser.value(fieldDb))));
        } catch (const DatabaseError &error) {
            // Said once, with the file named once: the layer's own context
            // ("Die Datenbank ... kann nicht gelesen werden") would say it
            // again. Only a look was taken: nothing to tell of changes.
            const int code = error.sqliteCode();
            const QString why = code == SQLITE_BUSY || code == SQLITE_LOCKED
                ? QStringLiteral("Ein anderes Programm hält sie gerade gesperrt. Bitte das andere Programm beenden "
                                 "oder einen Moment warten und den Befehl dann noch einmal geben.")
                : code != 0 ? DatabaseErrorText(code, error.sqliteText()) : error.message();
            printLine(QStringLiteral("Die Schlagkartei-Datenbank (--db) %1 kann nicht gelesen werden: %2 "
                                     "Es wurde noch nichts eingelesen oder geschrieben.")
                          .arg(quoted(parser.value(fieldDb)), why));
            return Failed;
        }
    }

    const AndiRunInput input{.year = applicationYear,
                             .regNr15 = parser.value(regNr),
                             .sourceFile = sourceFile,
                             .outputFolder = outputFolder,
                             .applicantName = {}};
    // The database the current step writes; its errors name it.
    struct {
        QString role;
        QString path;
        QString after; // what the user should know besides
    } step{QStringLiteral("Übergabedatenbank (--transfer-db)"), transferDbPath, {}};
    try {
        // As in the window: "." in the numbers of the files for the whole run.
        const DecimalSeparatorGuard point(QLatin1Char('.'));
        Database db(nullptr, QStringLiteral("ucAndi"));
        try {
            // Read only: nothing is written before the run itself.
            db.open(transferDbPath);
            db.execute(QStringLiteral("SELECT count(*) FROM t_andi"));
        } catch (const DatabaseError &error) {
            if (!IsDamagedDatabase(error))
                throw;
            printLine(QStringLiteral("Die Übergabedatenbank (--transfer-db) %1 kann nicht benutzt werden: Sie ist "
                                     "beschädigt oder keine Übergabedatenbank. Bitte eine neue Kopie der "
                                     "mitgelieferten AndiXml.db3 aus dem Programmordner angeben. (%2)")
                          .arg(quoted(transferDbPath),
                               error.sqliteText().isEmpty() ? error.message() : error.sqliteText()));
            return Failed;
        }
        const AndiRunResult result = RunAndiImport(db, input);
        if (result.message)
            return Message;
        if (!result.imported || (!choices && !parser.isSet(import)))
            return Done;
        Dataset *uqAndi = NewQuery(nullptr, QStringLiteral("uqAndi"));
        DataSource *udsAndi = NewDataSource(nullptr, QStringLiteral("udsAndi"));
        const auto free = qScopeGuard([&] { FreeQuery(uqAndi, udsAndi); });
        SetupQuery(*uqAndi, *udsAndi, db, {.table = QStringLiteral("t_andi")});
        OpenImportedRows(*uqAndi);
        QStringList locked;
        if (choices) {
            locked = WriteAndiListFiles(*uqAndi, {.year = input.year,
                                                  .regNr15 = input.regNr15,
                                                  .outputFolder = input.outputFolder,
                                                  .applicantName = result.applicantName,
                                                  .programFolder = PrgConf.ProgramFolder,
                                                  .choices = *choices,
                                                  .openRiparianList = false})
                         .locked;
        } else {
            // The transfer reads t_andi too, but writes only the field
            // records: a lock met now is theirs.
            step = {QStringLiteral("Schlagkartei-Datenbank (--db)"), parser.value(fieldDb),
                    QStringLiteral(" Die Übergabetabelle ist schon neu gefüllt; der Lauf kann wiederholt werden.")};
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
        // The window ends with message 37 all the same; a script learns here
        // which files it did not get.
        for (const QString &file : locked)
            printLine(QStringLiteral("nicht geschrieben (gesperrt): ") + QDir::toNativeSeparators(file));
        return locked.isEmpty() ? Done : Locked;
    } catch (const DatabaseError &error) {
        printLine(OnDatabase(step.role, step.path, error) + step.after);
    } catch (const std::bad_alloc &) {
        printLine(OutOfMemoryText());
    } catch (const std::exception &error) {
        printLine(QString::fromUtf8(error.what()));
    }
    return Failed;
}
