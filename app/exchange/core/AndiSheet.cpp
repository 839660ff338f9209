#include "exchange/core/AndiSheet.h"

#include "exchange/core/AndiExchange.h"

#include "core/services/os/FileServices.h"
#include "core/services/SafeFile.h"
#include "core/services/ScratchFiles.h"
#include "exchange/core/LibXlsxWriter.h"
#include "exchange/core/LibZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

// ------------------------------------------------------------- the model

SheetCell &SheetModel::cell(int row, int column)
{
    Q_ASSERT(row >= 1 && column >= 1);
    if (int(rows_.size()) < row)
        rows_.resize(size_t(row));
    std::vector<SheetCell> &cells = rows_[size_t(row - 1)];
    if (int(cells.size()) < column)
        cells.resize(size_t(column));
    return cells[size_t(column - 1)];
}

const SheetCell *SheetModel::findCell(int row, int column) const
{
    if (row < 1 || column < 1 || row > int(rows_.size()))
        return nullptr;
    const std::vector<SheetCell> &cells = rows_[size_t(row - 1)];
    return column <= int(cells.size()) ? &cells[size_t(column - 1)] : nullptr;
}

QString CutToCellLimit(const QString &text, bool *cut)
{
    if (cut)
        *cut = false;
    // Fewer UTF-16 units than the limit are fewer characters too.
    if (text.size() <= kMaxCellCharacters)
        return text;
    qsizetype characters = 0;
    qsizetype at = 0;
    while (at < text.size() && characters < kMaxCellCharacters) {
        at += text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate() ? 2 : 1;
        ++characters;
    }
    if (at >= text.size())
        return text;
    if (cut)
        *cut = true;
    return text.left(at);
}

// A cell's text as the writer takes it: without NUL characters, which no
// cell can hold (the writer would end the text at the first one, and a text
// that begins with one would be no cell, though counted as one) and which a
// value another program stored may hold; then cut to the cell limit.
static QString WriterText(const QString &text, bool *cut)
{
    return CutToCellLimit(text.contains(QChar(0)) ? QString(text).remove(QChar(0)) : text, cut);
}

void SheetModel::setText(int row, int column, const QString &text)
{
    SheetCell &target = cell(row, column);
    bool cut = false;
    target.text = WriterText(text, &cut);
    target.kind = target.text.isEmpty() ? SheetCell::Kind::Blank : SheetCell::Kind::Text;
    if (cut)
        ++cutTexts_;
}

void SheetModel::setBlank(int row, int column)
{
    SheetCell &target = cell(row, column);
    target.kind = SheetCell::Kind::Blank;
    target.text.clear();
}

void SheetModel::setNumber(int row, int column, double value)
{
    SheetCell &target = cell(row, column);
    target.kind = SheetCell::Kind::Number;
    target.number = value;
    target.text.clear();
}

void SheetModel::setFormula(int row, int column, const QString &formula, double result)
{
    SheetCell &target = cell(row, column);
    target.kind = SheetCell::Kind::Formula;
    target.text = formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula;
    target.number = result;
    target.textResult.reset();
}

void SheetModel::setFormula(int row, int column, const QString &formula, const QString &result)
{
    setFormula(row, column, formula, 0.0);
    cell(row, column).textResult = result;
}

void SheetModel::merge(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    merges_.push_back({firstRow, firstColumn, lastRow, lastColumn});
}

void SheetModel::setColumnWidthMm(int column, double mm) { columnWidths_.emplace_back(column, mm); }

void SheetModel::setRowHeight(int row, double points) { rowHeights_.emplace_back(row, points); }

// ------------------------------------------------------------- writing

namespace {

constexpr double kPixelsPerMm = 96.0 / 25.4;

lxw_error CloseQuietly(lxw_workbook *workbook);

struct WorkbookCloser {
    void operator()(lxw_workbook *workbook) const
    {
        // Only reached when writing failed: the half-made file is thrown away.
        if (workbook)
            CloseQuietly(workbook);
    }
};

class FormatCache {
public:
    FormatCache(lxw_workbook *workbook, bool protectedSheet) : workbook_(workbook), protected_(protectedSheet) {}

    lxw_format *get(const SheetStyle &style)
    {
        // Few distinct styles per list, so a plain search is quickest.
        for (const auto &[known, format] : formats_)
            if (known == style)
                return format;
        lxw_format *format = make(style);
        formats_.emplace_back(style, format);
        return format;
    }

private:
    lxw_format *make(const SheetStyle &style) const
    {
        const SheetStyle plain;
        if (style == plain && !protected_)
            return nullptr;
        const LibXlsxWriter &lib = LibXlsxWriter::get();
        lxw_format *format = lib.workbook_add_format(workbook_);
        if (style.framed)
            lib.format_set_border(format, LXW_BORDER_THIN);
        if (!style.fontName.isEmpty()) {
            const QByteArray name = style.fontName.toUtf8();
            lib.format_set_font_name(format, name.constData());
            lib.format_set_font_color(format, LXW_COLOR_BLACK);
        }
        if (style.fontSize > 0)
            lib.format_set_font_size(format, style.fontSize);
        if (style.bold)
            lib.format_set_bold(format);
        switch (style.align) {
        case SheetStyle::Align::General:
            break;
        case SheetStyle::Align::Center:
            lib.format_set_align(format, LXW_ALIGN_CENTER);
            break;
        case SheetStyle::Align::Right:
            lib.format_set_align(format, LXW_ALIGN_RIGHT);
            break;
        }
        if (style.wrap)
            lib.format_set_text_wrap(format);
        if (style.fill)
            lib.format_set_bg_color(format, lxw_color_t(*style.fill));
        if (!style.numberFormat.isEmpty()) {
            const QByteArray code = style.numberFormat.toUtf8();
            lib.format_set_num_format(format, code.constData());
        }
        // Cells are locked unless said otherwise; on a protected sheet only
        // the cells marked so stay locked.
        if (protected_ && !style.locked)
            lib.format_set_unlocked(format);
        return format;
    }

    lxw_workbook *workbook_;
    bool protected_;
    std::vector<std::pair<SheetStyle, lxw_format *>> formats_;
};

// The writer prints its decimals (cell values, row heights, margins) with the
// C library in the current locale; under a German one it would store "3,25",
// which no spreadsheet program reads as a number. So this thread writes in
// the C locale's numbers while a workbook is made.
class CNumbers {
public:
    CNumbers() : c_(newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr)))
    {
        if (c_)
            previous_ = uselocale(c_);
    }
    ~CNumbers()
    {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    locale_t c_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

// The writer's error in the user's words, with what to do. Errors of the
// files (the workbook, the writer's temporary files) come with the system's
// error number, which says why; 0 when it is not known.
[[noreturn]] void fail(lxw_error error, const QString &path, int errorNumber)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        throw ExchangeError(FileWriteFailedText(path, errorNumber));
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        throw ExchangeError(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden. Der Arbeitsspeicher hat "
                                           "nicht gereicht. Bitte andere Programme schließen und es noch einmal "
                                           "versuchen.")
                                .arg(QDir::toNativeSeparators(path)));
    default:
        throw ExchangeError(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden. Die Liste enthält einen "
                                           "Wert, den die Arbeitsmappe nicht aufnehmen kann. (%2)")
                                .arg(QDir::toNativeSeparators(path),
                                     QString::fromUtf8(LibXlsxWriter::get().lxw_strerror(error))));
    }
}

void check(lxw_error error, const QString &path)
{
    if (error != LXW_NO_ERROR)
        fail(error, path, errno);
}

// Why a write failed that the writer did not report: the error number left
// behind by its last failed write when it tells of the disk, else unknown.
int writeErrorLeftBy(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EFBIG:
    case EIO:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return errorNumber;
    default:
        return 0;
    }
}

// The writer prints its errors to the error stream ("[ERROR] ... packager.c")
// before it returns them: for the time of a write that stream goes nowhere
// (not to a scratch file, which a full disk would refuse), and the error
// returned is told in German.
class QuietErrorStream {
public:
    QuietErrorStream()
    {
        std::fflush(stderr);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        saved_ = nowhere < 0 ? -1 : ::dup(STDERR_FILENO);
        if (saved_ >= 0)
            ::dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0)
            ::close(nowhere);
    }
    ~QuietErrorStream()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietErrorStream(const QuietErrorStream &) = delete;
    QuietErrorStream &operator=(const QuietErrorStream &) = delete;

private:
    int saved_ = -1;
};

// A sheet name of digits alone ("2024") must be quoted where a formula or a
// defined name refers to it, or the spreadsheet programs read a number.
QString quotedSheetName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// What the writer was given, to be found again in the written sheet: the
// rows that hold a cell or a size of their own, in ascending order, and the
// number of cells.
struct WrittenCells {
    std::vector<lxw_row_t> rows; // 0-based, ascending, each once
    quint64 cells = 0;
    // A streamed sheet: the bytes of its rows as the writer holds them in
    // its temporary file, to be copied whole between the sheet's
    // <sheetData> and </sheetData>; -1 for a sheet written in one go.
    qint64 rowBytes = -1;
};

// Keeps count of the cells a sheet is given in any order (the model), for
// WrittenCells.
class CellCounter {
public:
    // 0-based, as the writer counts.
    void cell(int row, int column)
    {
        cells_.insert({row, column});
        rows_.insert(lxw_row_t(row));
    }
    void row(int row) { rows_.insert(lxw_row_t(row)); }
    WrittenCells written() const
    {
        WrittenCells written;
        written.rows.assign(rows_.begin(), rows_.end());
        written.cells = cells_.size();
        return written;
    }

private:
    std::set<std::pair<int, int>> cells_; // 0-based
    std::set<lxw_row_t> rows_;
};

// The writer checks neither the writes into its temporary files nor their
// flush: a full disk or a file-size limit there gives a workbook whose parts
// are cut or missing, packed without a complaint. Nor is a cut part always a
// beginning of the part: the rows of a long sheet are copied from one
// temporary file into another, and when the disk is full meanwhile the copy
// loses what it wrote then, while the end of the part, written after the
// first file is gone and has freed its room, gets there. So the finished
// scratch workbook is read back before it may replace anything: every part
// must unpack whole (its checksum); the sheet must hold exactly the rows it
// was given, in their order and without a gap, and as many cells, its last
// row closed before the rows' end, the rows of a streamed sheet as many
// bytes as the writer held, and end with its end tag; every other XML part
// must be well-formed to its end, and the shared texts as many as their
// table says. Read part by part in small pieces, so the memory stays small
// however long the list; the sheet, the long part, by a scan of its tags
// rather than a parse, so the check costs little beside the writing.

// The name of the first element of an XML text ("worksheet"), skipping the
// declaration, comments and processing instructions; empty when the text
// holds none.
QByteArray RootElementName(const QByteArray &head)
{
    qsizetype at = 0;
    while ((at = head.indexOf('<', at)) >= 0) {
        if (at + 1 < head.size() && head[at + 1] != '?' && head[at + 1] != '!') {
            qsizetype end = at + 1;
            while (end < head.size() && !QChar::isSpace(uchar(head[end])) && head[end] != '>' && head[end] != '/')
                ++end;
            return end < head.size() ? head.mid(at + 1, end - at - 1) : QByteArray();
        }
        ++at;
    }
    return {};
}

// The part ends with its root's end tag.
bool EndsItsRootElement(const QByteArray &head, const QByteArray &tail)
{
    const QByteArray root = RootElementName(head);
    return !root.isEmpty() && tail.trimmed().endsWith("</" + root + '>');
}

class PartCheck {
public:
    PartCheck(const QByteArray &name, const WrittenCells &written)
        : sheet_(name == "xl/worksheets/sheet1.xml"), sharedStrings_(name == "xl/sharedStrings.xml"),
          written_(written)
    {
    }

    // False as soon as the part is found not to be what was written.
    bool add(const char *data, qsizetype size)
    {
        if (!sheet_) {
            reader_.addData(QByteArray::fromRawData(data, size));
            return readAvailable();
        }
        if (head_.size() < kHead)
            head_.append(data, qMin(kHead - head_.size(), size));
        pending_.append(data, size);
        // A tag may be cut by the end of the piece: the last bytes wait for
        // the next one.
        return scanTags(pending_.size() > kLongestTag ? pending_.size() - kLongestTag : 0);
    }

    bool finish()
    {
        if (sheet_) {
            const QByteArray tail = pending_.right(kTail);
            return scanTags(pending_.size()) && EndsItsRootElement(head_, tail)
                   && nextRow_ == written_.rows.size() && cells_ == written_.cells && rowsEnded_
                   && (written_.rowBytes < 0
                       || (rowsStart_ >= 0 && rowsEnd_ - rowsStart_ == written_.rowBytes));
        }
        if (!readAvailable() || !ended_ || reader_.hasError())
            return false;
        return !sharedStrings_ || (expectedStrings_ >= 0 && strings_ == quint64(expectedStrings_));
    }

private:
    static constexpr qsizetype kHead = 1024;
    static constexpr qsizetype kTail = 256;
    // "<row r=\"1048576\"": a tag the scan reads is never longer.
    static constexpr qsizetype kLongestTag = 32;

    // The tags "<row r=..." and "<c " that start before `end` in the
    // pending bytes; those bytes are dropped but for the tail the end check
    // reads. A "<" in a text or an attribute is written as "&lt;", so each
    // such "<" opens a tag.
    bool scanTags(qsizetype end)
    {
        const char *bytes = pending_.constData();
        qsizetype at = scanned_;
        while (at < end) {
            const void *found = std::memchr(bytes + at, '<', size_t(end - at));
            if (!found)
                break;
            at = static_cast<const char *>(found) - bytes;
            const QByteArrayView rest(bytes + at, pending_.size() - at);
            // What the last tag before the rows' end was: a part whose
            // rows lost their end (the disk full while the rows were copied
            // in, free again when their end was written) keeps every row
            // and cell tag when the loss begins in the last cell, but its
            // last row is left open.
            const Tag previous = std::exchange(lastTag_, Tag::Other);
            if (rest.startsWith("</row>")) {
                lastTag_ = Tag::RowEnd;
            } else if (rest.startsWith("<sheetData/>")) {
                rowsEnded_ = true;
                rowsStart_ = rowsEnd_ = dropped_ + at;
            } else if (rest.startsWith("<sheetData>")) {
                rowsStart_ = dropped_ + at + qsizetype(std::strlen("<sheetData>"));
            } else if (rest.startsWith("</sheetData>")) {
                // The copy of a streamed sheet's rows can lose bytes inside
                // one long text, with every tag kept and the part still
                // well-formed: its length tells.
                rowsEnd_ = dropped_ + at;
                // After the last row's end tag, or after a row without
                // cells that closes itself.
                rowsEnded_ =
                    previous == Tag::RowEnd
                    || (previous == Tag::RowStart && at >= 2 && bytes[at - 2] == '/' && bytes[at - 1] == '>');
            } else if (rest.startsWith("<c ") || rest.startsWith("<c>")) {
                ++cells_;
            } else if (rest.startsWith("<row ")) {
                lastTag_ = Tag::RowStart;
                const qsizetype r = rest.indexOf("r=\"");
                if (r < 0 || r > kLongestTag)
                    return false;
                qulonglong number = 0;
                qsizetype digit = r + 3;
                while (digit < rest.size() && rest[digit] >= '0' && rest[digit] <= '9' && number < (1ull << 32))
                    number = number * 10 + qulonglong(rest[digit++] - '0');
                if (digit == r + 3 || digit >= rest.size() || rest[digit] != '"')
                    return false;
                // r counts from 1; the writer's rows from 0.
                if (nextRow_ >= written_.rows.size() || number != qulonglong(written_.rows[nextRow_]) + 1)
                    return false;
                ++nextRow_;
            }
            ++at;
        }
        scanned_ = qMax(scanned_, end);
        const qsizetype drop = qMin(scanned_, qMax<qsizetype>(0, pending_.size() - kTail));
        pending_.remove(0, drop);
        dropped_ += drop;
        scanned_ -= drop;
        return true;
    }

    bool readAvailable()
    {
        while (!reader_.atEnd()) {
            const QXmlStreamReader::TokenType token = reader_.readNext();
            if (token == QXmlStreamReader::Invalid)
                // More bytes are to come, or the part is broken.
                return reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError;
            if (token == QXmlStreamReader::EndDocument)
                ended_ = true;
            if (token != QXmlStreamReader::StartElement || !sharedStrings_)
                continue;
            if (reader_.name() == QLatin1String("sst")) {
                bool number = false;
                expectedStrings_ = reader_.attributes().value(QLatin1String("uniqueCount")).toLongLong(&number);
                if (!number)
                    expectedStrings_ = -1;
            } else if (reader_.name() == QLatin1String("si")) {
                ++strings_;
            }
        }
        return true;
    }

    const bool sheet_;
    const bool sharedStrings_;
    const WrittenCells &written_;
    // The sheet: its first bytes, the bytes not scanned yet (and its tail).
    QByteArray head_;
    QByteArray pending_;
    qsizetype scanned_ = 0; // pending_ before it is scanned, kept for the tail
    size_t nextRow_ = 0;
    quint64 cells_ = 0;
    enum class Tag { Other, RowStart, RowEnd };
    Tag lastTag_ = Tag::Other;
    bool rowsEnded_ = false; // the rows end as they were written
    qint64 dropped_ = 0;     // bytes of the part before pending_
    qint64 rowsStart_ = -1;  // where the rows begin and end in the part
    qint64 rowsEnd_ = -1;
    // The other parts.
    QXmlStreamReader reader_;
    qint64 expectedStrings_ = -1;
    quint64 strings_ = 0;
    bool ended_ = false;
};

bool IsXmlPart(const QByteArray &name)
{
    return name.endsWith(".xml") || name.endsWith(".rels") || name.endsWith(".vml");
}

void VerifyWrittenWorkbook(const QString &scratchPath, const QString &path, int errorNumber,
                           const WrittenCells &written)
{
    const LibZip &lib = LibZip::get();
    int openError = 0;
    zip_t *archive = lib.zip_open(QFile::encodeName(scratchPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError);
    bool whole = archive != nullptr;
    const zip_int64_t entries = whole ? lib.zip_get_num_entries(archive, 0) : 0;
    whole = whole && entries > 0;
    bool sheetSeen = false;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (zip_int64_t i = 0; whole && i < entries; ++i) {
        const QByteArray name(lib.zip_get_name(archive, zip_uint64_t(i), 0));
        zip_file_t *part = lib.zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!part) {
            whole = false;
            break;
        }
        sheetSeen = sheetSeen || name == "xl/worksheets/sheet1.xml";
        std::optional<PartCheck> check;
        if (IsXmlPart(name))
            check.emplace(name, written);
        zip_int64_t got = 0;
        // Reading to the end makes the reader compare the part's checksum.
        while (whole && (got = lib.zip_fread(part, buffer.data(), zip_uint64_t(buffer.size()))) > 0)
            whole = !check || check->add(buffer.constData(), qsizetype(got));
        lib.zip_fclose(part);
        whole = whole && got == 0 && (!check || check->finish());
    }
    if (archive)
        lib.zip_discard(archive);
    if (whole && sheetSeen)
        return;
    QFile::remove(scratchPath);
    // The writer's failed write left no error number behind: a file-size
    // limit the program was started with is then the likely cause.
    errorNumber = LikelyWriteError(errorNumber);
    if (errorNumber != 0)
        throw ExchangeError(FileWriteFailedText(path, errorNumber));
    throw ExchangeError(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden. Ein Teil der Arbeitsmappe "
                                       "ist nicht vollständig auf den Datenträger gekommen; meist ist der "
                                       "Datenträger voll oder die Datei größer, als das Programm Dateien schreiben "
                                       "darf. Bitte Platz auf dem Datenträger schaffen oder einen anderen Ordner "
                                       "wählen und es dann noch einmal versuchen. Eine vorige Datei dieses Namens "
                                       "bleibt, wie sie war.")
                            .arg(QDir::toNativeSeparators(path)));
}

// Moves a checked scratch workbook over the target (the end of a chain of
// links at it), synced to the disk first. The list gets the rights of the
// file it replaces, or the usual ones of a new file.
void MoveOverTarget(ScratchFile &scratch, const QString &path)
{
    if (const int error = scratch.commit(); error != 0)
        throw ExchangeError(FileWriteFailedText(path, error));
}

// A scratch file beside the target for the writer to fill (ScratchFiles.h:
// one a killed run leaves is removed by a later one). Removed when it is
// freed unless it was moved.
std::unique_ptr<ScratchFile> ScratchBeside(const QString &path)
{
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        throw ExchangeError(QStringLiteral("Der Ordner %1 existiert nicht.")
                                .arg(QDir::toNativeSeparators(target.absolutePath())));
    auto scratch = std::make_unique<ScratchFile>(path);
    if (scratch->error() != 0)
        fail(LXW_ERROR_CREATING_XLSX_FILE, path, scratch->error());
    return scratch;
}

// A new workbook; what the writer prints when it cannot make one is dropped
// (see QuietErrorStream), errno tells why.
lxw_workbook *NewWorkbookQuietly(const QByteArray &fileName, lxw_workbook_options &options)
{
    const QuietErrorStream quiet;
    return LibXlsxWriter::get().workbook_new_opt(fileName.constData(), &options);
}

// Closes the workbook with its complaints on the error stream dropped (they
// are English and name the writer's sources; the error is told in German by
// the caller). Also for a workbook that is thrown away.
lxw_error CloseQuietly(lxw_workbook *workbook)
{
    const QuietErrorStream quiet;
    return LibXlsxWriter::get().workbook_close(workbook);
}

// Closes the workbook; its error is told in German. Returns what a failed
// write of the writer's left as the error number (see writeErrorLeftBy), for
// the check that follows.
int CloseWorkbook(lxw_workbook *workbook, const QString &scratchPath, const QString &path)
{
    errno = 0;
    const lxw_error closed = CloseQuietly(workbook);
    const int closeErrno = errno;
    if (closed != LXW_NO_ERROR) {
        QFile::remove(scratchPath);
        fail(closed, path, closeErrno);
    }
    return writeErrorLeftBy(closeErrno);
}

// The writer's temporary files go to a scratch folder of the run's beside
// the workbook: the workbook and everything it is made from meet the same
// disk and the same limits, and a full temporary folder elsewhere plays no
// part. The writer removes each file as soon as it has made it; one a kill
// catches before that goes with the folder, by a later run.
std::unique_ptr<WorkFolder> writerTemporaryFolder(const ScratchFile &scratch)
{
    const QString beside = QFileInfo(scratch.target()).absoluteDir().filePath(QStringLiteral(".didud-xlsx-"));
    return std::make_unique<WorkFolder>(beside, WorkFolder::Naming::RandomSuffix, WorkFolder::Contents::Helper);
}

} // namespace

void WriteSheetWorkbook(const SheetModel &sheet, const QString &path)
{
    // Loaded before anything is made, so that a library that cannot be
    // loaded leaves no scratch file behind.
    const LibXlsxWriter &lib = LibXlsxWriter::get();
    // Written beside the target and moved over it when complete: a failure
    // leaves the previous file as it was, never half a workbook.
    const std::unique_ptr<ScratchFile> scratch = ScratchBeside(path);
    const QString scratchPath = scratch->path();
    const QByteArray scratchName = QFile::encodeName(scratchPath);
    const CNumbers numbers;

    const std::unique_ptr<WorkFolder> writerFolder = writerTemporaryFolder(*scratch);
    QByteArray temporaryFolder = QFile::encodeName(writerFolder->path());
    lxw_workbook_options options{};
    options.tmpdir = temporaryFolder.data();
    errno = 0;
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(NewWorkbookQuietly(scratchName, options));
    if (!workbook)
        throw ExchangeError(FileWriteFailedText(path, errno != 0 ? errno : EIO));
    const QByteArray sheetName = sheet.name_.toUtf8();
    lxw_worksheet *ws = lib.workbook_add_worksheet(workbook.get(), sheetName.constData());
    if (!ws)
        throw ExchangeError(QStringLiteral("Ungültiger Tabellenname \u201E%1\u201C.").arg(sheet.name_));

    const bool protectedSheet = sheet.protection_.has_value();
    FormatCache formats(workbook.get(), protectedSheet);
    CellCounter written;

    if (protectedSheet) {
        const SheetProtection &p = *sheet.protection_;
        lxw_protection options{};
        options.format_cells = p.formatCells;
        options.format_columns = p.formatColumns;
        options.format_rows = p.formatRows;
        options.insert_rows = p.insertRows;
        options.delete_rows = p.deleteRows;
        options.insert_hyperlinks = p.insertHyperlinks;
        options.sort = p.sort;
        options.objects = p.editObjects;
        const QByteArray password = p.password.toUtf8();
        lib.worksheet_protect(ws, password.isEmpty() ? nullptr : password.constData(), &options);
        // Columns nobody wrote to stay editable as well.
        const int last = sheet.columnWidths_.empty() ? 0 : sheet.columnWidths_.back().first;
        lib.worksheet_set_column(ws, lxw_col_t(last), LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, formats.get({}));
    }
    for (const auto &[column, mm] : sheet.columnWidths_)
        check(lib.worksheet_set_column_pixels(ws, lxw_col_t(column - 1), lxw_col_t(column - 1),
                                              uint32_t(mm * kPixelsPerMm + 0.5),
                                              protectedSheet ? formats.get({}) : nullptr),
              path);
    for (const auto &[row, points] : sheet.rowHeights_) {
        check(lib.worksheet_set_row(ws, lxw_row_t(row - 1), points, nullptr), path);
        written.row(row - 1);
    }

    // Merged ranges first; their cells are written over them below, which
    // keeps each cell's own value and style.
    for (const SheetModel::Range &range : sheet.merges_) {
        const SheetCell *topLeft = sheet.findCell(range.firstRow, range.firstColumn);
        const QByteArray text = topLeft && topLeft->kind == SheetCell::Kind::Text ? topLeft->text.toUtf8() : QByteArray();
        lxw_format *format = formats.get(topLeft ? topLeft->style : SheetStyle{});
        check(lib.worksheet_merge_range(ws, lxw_row_t(range.firstRow - 1), lxw_col_t(range.firstColumn - 1),
                                        lxw_row_t(range.lastRow - 1), lxw_col_t(range.lastColumn - 1),
                                        text.constData(), format),
              path);
        // The text goes into the first cell, and the range is filled with
        // blanks of its format (a blank without one is no cell).
        for (int row = range.firstRow; row <= range.lastRow; ++row)
            for (int column = range.firstColumn; column <= range.lastColumn; ++column)
                if (format || (row == range.firstRow && column == range.firstColumn && !text.isEmpty()))
                    written.cell(row - 1, column - 1);
    }

    for (int r = 0; r < int(sheet.rows_.size()); ++r) {
        const std::vector<SheetCell> &cells = sheet.rows_[size_t(r)];
        for (int c = 0; c < int(cells.size()); ++c) {
            const SheetCell &cell = cells[size_t(c)];
            const SheetStyle plain;
            if (cell.kind == SheetCell::Kind::None && cell.style == plain)
                continue;
            lxw_format *format = formats.get(cell.style);
            const lxw_row_t row = lxw_row_t(r);
            const lxw_col_t col = lxw_col_t(c);
            switch (cell.kind) {
            case SheetCell::Kind::None:
            case SheetCell::Kind::Blank:
                // A blank without a format is no cell at all; one is wanted
                // for its frame or its lock.
                if (format) {
                    check(lib.worksheet_write_blank(ws, row, col, format), path);
                    written.cell(r, c);
                }
                break;
            case SheetCell::Kind::Text: {
                const QByteArray text = cell.text.toUtf8();
                check(lib.worksheet_write_string(ws, row, col, text.constData(), format), path);
                written.cell(r, c);
                break;
            }
            case SheetCell::Kind::Number:
                check(lib.worksheet_write_number(ws, row, col, cell.number, format), path);
                written.cell(r, c);
                break;
            case SheetCell::Kind::Formula: {
                const QByteArray formula = cell.text.toUtf8();
                if (cell.textResult) {
                    const QByteArray result = cell.textResult->toUtf8();
                    check(lib.worksheet_write_formula_str(ws, row, col, formula.constData(), format,
                                                          result.constData()),
                          path);
                } else {
                    check(lib.worksheet_write_formula_num(ws, row, col, formula.constData(), format,
                                                          cell.number),
                          path);
                }
                written.cell(r, c);
                break;
            }
            }
        }
    }

    const SheetPage &page = sheet.page_;
    if (page.landscape)
        lib.worksheet_set_landscape(ws);
    if (page.paperSize > 0)
        lib.worksheet_set_paper(ws, uint8_t(page.paperSize));
    if (page.leftMarginMm || page.rightMarginMm)
        lib.worksheet_set_margins(ws, page.leftMarginMm ? *page.leftMarginMm / 25.4 : -1,
                                  page.rightMarginMm ? *page.rightMarginMm / 25.4 : -1, -1, -1);
    if (page.fitWideTall)
        lib.worksheet_fit_to_pages(ws, uint16_t(page.fitWideTall->first), uint16_t(page.fitWideTall->second));
    if (page.repeatRows) {
        const QString quoted = quotedSheetName(sheet.name_);
        const QByteArray name = (quoted + QStringLiteral("!_xlnm.Print_Titles")).toUtf8();
        const QByteArray rows =
            QStringLiteral("=%1!$%2:$%3").arg(quoted).arg(page.repeatRows->first).arg(page.repeatRows->second).toUtf8();
        check(lib.workbook_define_name(workbook.get(), name.constData(), rows.constData()), path);
    }

    if (sheet.picture_ && QFileInfo(sheet.picture_->file).isFile()) {
        const SheetPicture &picture = *sheet.picture_;
        lxw_image_options options{};
        options.x_offset = int32_t(picture.offsetAcrossMm * kPixelsPerMm + 0.5);
        options.y_offset = int32_t(picture.offsetDownMm * kPixelsPerMm + 0.5);
        options.x_scale = picture.scale;
        options.y_scale = picture.scale;
        const QByteArray file = QFile::encodeName(picture.file);
        // A picture the writer cannot read is decoration that is left out.
        lib.worksheet_insert_image_opt(ws, lxw_row_t(picture.row - 1), lxw_col_t(picture.column - 1),
                                       file.constData(), &options);
    }

    const int leftError = CloseWorkbook(workbook.release(), scratchPath, path);
    VerifyWrittenWorkbook(scratchPath, path, leftError, written.written());
    MoveOverTarget(*scratch, path);
}

// ------------------------------------------------------------- streaming

struct SheetStreamWriter::State {
    QString path;
    std::unique_ptr<ScratchFile> scratch;
    QString scratchPath;
    std::unique_ptr<WorkFolder> writerFolder; // goes after the workbook is closed
    QByteArray temporaryFolder; // the writer keeps the pointer until it is closed
    int cutTexts = 0;
    CNumbers numbers;
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    // The rows and cells given so far; the columns of the row being written.
    WrittenCells written;
    std::vector<lxw_col_t> rowColumns;

    void noteCell(int row, int column)
    {
        if (written.rows.empty() || written.rows.back() != lxw_row_t(row - 1)) {
            countRowCells();
            written.rows.push_back(lxw_row_t(row - 1));
        }
        rowColumns.push_back(lxw_col_t(column - 1));
    }
    // A cell written twice is one cell.
    void countRowCells()
    {
        std::sort(rowColumns.begin(), rowColumns.end());
        written.cells += quint64(std::unique(rowColumns.begin(), rowColumns.end()) - rowColumns.begin());
        rowColumns.clear();
    }
};

SheetStreamWriter::SheetStreamWriter(const QString &path, const QString &sheetName)
    : state_(std::make_unique<State>())
{
    // Loaded before the scratch file is made (see WriteSheetWorkbook).
    const LibXlsxWriter &lib = LibXlsxWriter::get();
    state_->path = path;
    state_->scratch = ScratchBeside(path);
    state_->scratchPath = state_->scratch->path();
    const QByteArray scratchName = QFile::encodeName(state_->scratchPath);
    // Constant memory: each row goes to the writer's own temporary file as
    // soon as the next one starts (its texts stored in the cells).
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    state_->writerFolder = writerTemporaryFolder(*state_->scratch);
    state_->temporaryFolder = QFile::encodeName(state_->writerFolder->path());
    options.tmpdir = state_->temporaryFolder.data();
    errno = 0;
    state_->workbook = NewWorkbookQuietly(scratchName, options);
    if (!state_->workbook) {
        const int error = errno != 0 ? errno : EIO;
        QFile::remove(state_->scratchPath);
        throw ExchangeError(FileWriteFailedText(path, error));
    }
    const QByteArray name = sheetName.toUtf8();
    errno = 0;
    {
        const QuietErrorStream quiet;
        state_->sheet = lib.workbook_add_worksheet(state_->workbook, name.constData());
    }
    if (!state_->sheet) {
        // The sheet's own temporary file could not be made (the names are
        // the program's own and valid).
        const int error = errno;
        CloseQuietly(std::exchange(state_->workbook, nullptr));
        QFile::remove(state_->scratchPath);
        if (error != 0)
            throw ExchangeError(FileWriteFailedText(path, error));
        throw ExchangeError(QStringLiteral("Ungültiger Tabellenname \u201E%1\u201C.").arg(sheetName));
    }
}

SheetStreamWriter::~SheetStreamWriter()
{
    if (state_->workbook) {
        // Not finished: the half-made file is thrown away.
        CloseQuietly(state_->workbook);
        QFile::remove(state_->scratchPath);
    }
}

void SheetStreamWriter::setText(int row, int column, const QString &text)
{
    bool cut = false;
    const QByteArray bytes = WriterText(text, &cut).toUtf8();
    if (bytes.isEmpty())
        return; // an empty text without a format is no cell at all
    if (cut)
        ++state_->cutTexts;
    check(LibXlsxWriter::get().worksheet_write_string(state_->sheet, lxw_row_t(row - 1),
                                                      lxw_col_t(column - 1), bytes.constData(), nullptr),
          state_->path);
    state_->noteCell(row, column);
}

int SheetStreamWriter::cutTexts() const { return state_->cutTexts; }

void SheetStreamWriter::setNumber(int row, int column, double value)
{
    check(LibXlsxWriter::get().worksheet_write_number(state_->sheet, lxw_row_t(row - 1),
                                                      lxw_col_t(column - 1), value, nullptr),
          state_->path);
    state_->noteCell(row, column);
}

void SheetStreamWriter::finish()
{
    // The rows went to the writer's temporary file without a check of their
    // writes: the last row is written out too (the writer would do so when
    // closing, unchecked again), and the file's own error flag, after the
    // rows are flushed, tells whether all of them got there, and why not;
    // their length is what the sheet's copy of them must hold.
    state_->countRowCells();
    errno = 0;
    std::FILE *rows = state_->sheet->optimize_tmpfile;
    if (rows)
        LibXlsxWriter::get().lxw_worksheet_write_single_row(state_->sheet);
    if (rows
        && (std::fflush(rows) != 0 || std::ferror(rows) || (state_->written.rowBytes = ::ftello(rows)) < 0)) {
        const int error = errno != 0 ? errno : EIO;
        CloseQuietly(std::exchange(state_->workbook, nullptr));
        QFile::remove(state_->scratchPath);
        throw ExchangeError(FileWriteFailedText(state_->path, error));
    }
    // The copy of the rows into the sheet and every other part are written
    // by the writer when it closes, unchecked: read back against what it
    // was given.
    const int leftError = CloseWorkbook(std::exchange(state_->workbook, nullptr), state_->scratchPath, state_->path);
    VerifyWrittenWorkbook(state_->scratchPath, state_->path, leftError, state_->written);
    MoveOverTarget(*state_->scratch, state_->path);
}
