// Workbooks to pdf through LibreOffice without windows. The office prints a
// sheet with the page setup stored in the workbook, so it gets a copy whose
// sheets carry the wanted paper and orientation, fitted to one page wide; the
// workbook the user keeps is never touched.
//
// One page wide, as many tall as the rows need: fitted to a single page the
// office (like any spreadsheet program) stops shrinking at a tenth of the
// size, so a farm of some hundred fields got pages of unreadable slivers.

#include "exchange/core/AndiLists.h"

#include "core/services/os/FileServices.h"
#include "core/services/ProgramLog.h"
#include "core/services/SafeFile.h"
#include "exchange/core/AndiExchange.h"
#include "exchange/core/LibZip.h"
#include "core/services/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A first start of the office builds its profile, which takes a while on a
// slow machine; a conversion that has not ended by then never will.
constexpr int kConversionTimeoutMs = 3 * 60 * 1000;

// The office's own program asks to be started again once it has made a new
// profile (which each conversion has); its starter does so, and so do we.
constexpr int kOfficeRestartCode = 81;
constexpr int kOfficeStarts = 3;

// The office program itself beside its starter ("soffice" is a script that
// starts a splash program, which starts "soffice.bin"): started directly,
// the office is our own child and ends with us (see startOffice). The
// starter when there is no such program beside it.
QString OfficeBinary(const QString &starter)
{
    const QFileInfo resolved(QFileInfo(starter).canonicalFilePath());
    const QString binary = resolved.dir().filePath(S("soffice.bin"));
    return QFileInfo(binary).isExecutable() ? binary : starter;
}

[[noreturn]] void fail(const QString &stem, const QString &reason)
{
    throw ExchangeError(QStringLiteral("Die PDF-Datei %1 konnte nicht erstellt werden: %2")
                            .arg(QDir::toNativeSeparators(stem + S(".pdf")), reason));
}

// Only called on an archive that was opened, so libzip is loaded.
struct ZipCloser {
    void operator()(zip_t *archive) const { LibZip::get().zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// The sheet's page setup: paper, orientation, one page wide.
std::string WithPageSetup(const QByteArray &sheetXml, int paperSize, int orientation)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(sheetXml.constData(), size_t(sheetXml.size()), pugi::parse_default | pugi::parse_declaration))
        return sheetXml.toStdString();
    pugi::xml_node sheet = doc.child("worksheet");
    if (!sheet)
        return sheetXml.toStdString();

    // sheetPr comes first in a sheet, pageSetUpPr after its other children.
    pugi::xml_node properties = sheet.child("sheetPr");
    if (!properties)
        properties = sheet.prepend_child("sheetPr");
    pugi::xml_node fit = properties.child("pageSetUpPr");
    if (!fit)
        fit = properties.append_child("pageSetUpPr");
    (fit.attribute("fitToPage") ? fit.attribute("fitToPage") : fit.append_attribute("fitToPage")).set_value("1");

    pugi::xml_node setup = sheet.child("pageSetup");
    if (!setup) {
        pugi::xml_node margins = sheet.child("pageMargins");
        setup = margins ? sheet.insert_child_after("pageSetup", margins) : sheet.append_child("pageSetup");
    }
    setup.remove_attribute("scale");
    const auto set = [&setup](const char *name, const std::string &value) {
        pugi::xml_attribute attribute = setup.attribute(name);
        (attribute ? attribute : setup.append_attribute(name)).set_value(value.c_str());
    };
    set("paperSize", std::to_string(paperSize));
    set("orientation", orientation == kLandscape ? "landscape" : "portrait");
    set("fitToWidth", "1");
    set("fitToHeight", "0");

    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

// Copies the workbook with every sheet's page setup replaced.
void CopyWithPageSetup(const QString &source, const QString &target, int paperSize, int orientation,
                       const QString &stem)
{
    const LibZip &lib = LibZip::get();
    int error = 0;
    ZipPtr in(lib.zip_open(QFile::encodeName(source).constData(), ZIP_RDONLY, &error));
    if (!in)
        fail(stem, S("Die Arbeitsmappe ist nicht lesbar."));
    ZipPtr out(lib.zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!out)
        fail(stem, S("Die Kopie der Arbeitsmappe kann nicht angelegt werden."));

    const zip_int64_t entries = lib.zip_get_num_entries(in.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t stat;
        if (lib.zip_stat_index(in.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            fail(stem, S("Die Arbeitsmappe ist beschädigt."));
        const QString name = QString::fromUtf8(stat.name);
        // The parts of a workbook are small; a huge one is no workbook of ours.
        if (stat.size > zip_uint64_t(512) * 1024 * 1024)
            fail(stem, S("Die Arbeitsmappe ist zu groß."));
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
            lib.zip_fopen_index(in.get(), zip_uint64_t(i), 0), lib.zip_fclose);
        if (!file || lib.zip_fread(file.get(), bytes.data(), stat.size) != zip_int64_t(stat.size))
            fail(stem, S("Die Arbeitsmappe ist beschädigt."));
        if (name.startsWith(S("xl/worksheets/")) && name.endsWith(S(".xml")) && !name.contains(S("_rels")))
            bytes = QByteArray::fromStdString(WithPageSetup(bytes, paperSize, orientation));

        // The archive keeps the buffer until it is written.
        void *copy = std::malloc(size_t(bytes.size()) + 1);
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t *data = lib.zip_source_buffer(out.get(), copy, zip_uint64_t(bytes.size()), 1);
        if (!data) {
            std::free(copy);
            fail(stem, S("Die Kopie der Arbeitsmappe kann nicht geschrieben werden."));
        }
        if (lib.zip_file_add(out.get(), stat.name, data, ZIP_FL_ENC_UTF_8) < 0) {
            lib.zip_source_free(data);
            fail(stem, S("Die Kopie der Arbeitsmappe kann nicht geschrieben werden."));
        }
    }
    zip_t *archive = out.release();
    errno = 0;
    if (lib.zip_close(archive) != 0) {
        const int error = errno;
        lib.zip_discard(archive);
        fail(stem, S("Die Kopie der Arbeitsmappe im Ordner für Zwischendateien (%1) kann nicht geschrieben werden. "
                     "%2 %3")
                       .arg(QDir::toNativeSeparators(QDir::tempPath()), FileWriteErrorText(error),
                            FileWriteAdvice(error)));
    }
}

// Whether the file ends with a pdf's end-of-file mark (and at most some
// line ends or blanks after it).
bool EndsAsWholePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    file.seek(std::max<qint64>(0, file.size() - 1024));
    return file.readAll().trimmed().endsWith("%%EOF");
}

// Starts the office so that it ends with this process: killed, the run
// takes its office along instead of leaving it running without anyone to
// wait for it. Its own temporary files ("lu….tmp") go to `tempFolder`, inside
// the run's scratch folder, so that they go with it even after a kill.
void startOffice(QProcess &process, const QString &binary, const QStringList &arguments, const QString &tempFolder)
{
    const pid_t parent = ::getpid();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        environment.insert(S(name), tempFolder);
    process.setProcessEnvironment(environment);
    process.setProgram(binary);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Ended already between the fork and the line above.
        if (::getppid() != parent)
            ::_exit(1);
    });
    process.start();
}

} // namespace

QString AndiOfficeProgram()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(S(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Why the office left no whole pdf, as far as it can be told: a limit of
// file sizes the program was started with (the office inherits it), a
// temporary folder without room, or neither.
static QString OfficeFailureText()
{
    if (LikelyWriteError(0) == EFBIG)
        return S("LibreOffice hat sie nicht vollständig geschrieben. %1 %2")
            .arg(FileWriteErrorText(EFBIG), FileWriteAdvice(EFBIG));
    const QString temporary = QDir::toNativeSeparators(QDir::tempPath());
    // The office needs some hundred megabytes for its profile and the pages.
    constexpr qint64 kOfficeNeedsBytes = 256 * 1024 * 1024;
    const QStorageInfo room(QDir::tempPath());
    if (room.isValid() && room.bytesAvailable() >= 0 && room.bytesAvailable() < kOfficeNeedsBytes)
        return S("LibreOffice hat sie nicht vollständig geschrieben: Der Ordner für Zwischendateien (%1) ist fast "
                 "voll. Bitte dort Platz schaffen und es dann noch einmal versuchen.")
            .arg(temporary);
    return S("LibreOffice hat sie nicht vollständig geschrieben. Bitte es noch einmal versuchen; geht es wieder "
             "nicht, LibreOffice einmal von Hand starten und beenden (Einzelheiten stehen im Protokoll %1).")
        .arg(QDir::toNativeSeparators(ProgramLogPath()));
}

void ConvertXlsxToPdf(const QString &stem, int paperSize, int orientation)
{
    const QString workbook = stem + S(".xlsx");
    const QString pdf = stem + S(".pdf");
    const QString office = AndiOfficeProgram();
    if (office.isEmpty())
        fail(stem, S("LibreOffice ist nicht installiert."));

    // A folder of its own for the copy, the pdf and the office's profile: an
    // office the user has open, or another conversion, never shares them.
    // The program's own scratch folder (ScratchFiles.h), so that a later run
    // removes it if this one is killed before it can; what the office and
    // the copy put into it is the run's.
    std::optional<WorkFolder> scratchFolder;
    try {
        scratchFolder.emplace(QDir(QDir::tempPath()).filePath(S(kPdfScratchPrefix)), WorkFolder::Naming::RandomSuffix,
                              WorkFolder::Contents::Helper);
    } catch (const ExchangeError &error) {
        fail(stem, QString::fromStdString(error.what()));
    }
    const WorkFolder &scratch = *scratchFolder;
    const QString name = QFileInfo(stem).fileName();
    const QString copy = QDir(scratch.path()).filePath(name + S(".xlsx"));
    CopyWithPageSetup(workbook, copy, paperSize, orientation, stem);

    // The office works from a folder of its own: every path it is given is
    // absolute, as the scratch folder's is, whatever TMPDIR says.
    const QString outFolder = QDir(scratch.path()).filePath(S("out"));
    const QString officeTemp = QDir(scratch.path()).filePath(S("tmp"));
    if (!QDir().mkdir(officeTemp))
        fail(stem, S("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(officeTemp)));
    const QString binary = OfficeBinary(office);
    const QStringList arguments{
        S("-env:UserInstallation=") + QUrl::fromLocalFile(QDir(scratch.path()).filePath(S("profile"))).toString(),
        S("--headless"), S("--norestore"), S("--nolockcheck"), S("--convert-to"), S("pdf"),
        S("--outdir"), outFolder, copy};
    QProcess process;
    for (int start = 0; start < kOfficeStarts; ++start) {
        startOffice(process, binary, arguments, officeTemp);
        if (!process.waitForStarted())
            fail(stem, process.errorString());
        if (!process.waitForFinished(kConversionTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            fail(stem, S("LibreOffice hat nicht rechtzeitig geantwortet."));
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != kOfficeRestartCode)
            break;
    }
    // The office may end with 0 without having written anything.
    // On a full disk it may also leave a cut file: a whole pdf ends with its
    // end-of-file mark.
    const QString made = QDir(outFolder).filePath(name + S(".pdf"));
    if (!EndsAsWholePdf(made)) {
        // What the office printed (English, often a stack trace) is for
        // whoever looks into the fault: it goes to the program's log, and
        // the message says why in the user's words.
        const QByteArray office = process.readAll().trimmed();
        if (!office.isEmpty())
            qWarning("LibreOffice, converting %s: %s", qUtf8Printable(workbook), office.constData());
        fail(stem, OfficeFailureText());
    }

    if (IsFileLocked(pdf))
        return;
    // Saved whole or not at all: a failed copy keeps the old pdf.
    QFile source(made);
    if (!source.open(QIODevice::ReadOnly))
        fail(stem, source.errorString());
    if (const int error = WriteFileWhole(pdf, source.readAll()); error != 0)
        throw ExchangeError(FileWriteFailedText(pdf, error));
}
