#include "exchange/core/AndiSheet.h"

#include "exchange/core/AndiExchange.h"

#include "core/services/FileServices.h"
#include "core/services/SafeFile.h"
#include "core/services/ScratchFiles.h"
#include "exchange/core/LibXlsxWriter.h"
#include "exchange/core/LibZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <memory>
#include <utility>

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

void SheetModel::setText(int row, int column, const QString &text)
{
    SheetCell &target = cell(row, column);
    target.kind = text.isEmpty() ? SheetCell::Kind::Blank : SheetCell::Kind::Text;
    bool cut = false;
    target.text = CutToCellLimit(text, &cut);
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

struct WorkbookCloser {
    void operator()(lxw_workbook *workbook) const
    {
        // Only reached when writing failed: the half-made file is thrown away.
        if (workbook)
            LibXlsxWriter::get().workbook_close(workbook);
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
// before it returns them: for the time of a write that stream goes to a
// scratch file, whose text is dropped; the error returned is told in German.
class QuietErrorStream {
public:
    QuietErrorStream()
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        std::FILE *scratch = std::tmpfile();
        if (saved_ < 0 || !scratch) {
            if (scratch)
                std::fclose(scratch);
            return;
        }
        ::dup2(::fileno(scratch), STDERR_FILENO);
        std::fclose(scratch);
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

// The writer checks neither the writes into its temporary files nor their
// flush: a full disk or a file-size limit there gives a workbook whose parts
// are cut or missing, packed without a complaint. So the finished scratch
// workbook is read back before it may replace anything: every part must
// unpack whole (its checksum), and every XML part must end with the end tag
// of the element it starts with. A cut part is a beginning of the part the
// writer meant, and its root's end tag stands only at the very end, so a part
// that ends with it is whole. Read part by part in small pieces, so the
// memory stays small however long the list.
namespace {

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

// The XML part is whole: it ends with its root's end tag, or its root is one
// empty element that the text ends with.
bool EndsItsRootElement(const QByteArray &head, const QByteArray &tail)
{
    const QByteArray root = RootElementName(head);
    if (root.isEmpty())
        return false;
    const QByteArray ending = tail.trimmed();
    if (ending.endsWith("</" + root + '>'))
        return true;
    // <root .../> as the whole document
    const qsizetype open = head.indexOf('<' + root);
    const qsizetype close = head.indexOf('>', open);
    return open >= 0 && close > open && head[close - 1] == '/' && ending.endsWith("/>")
        && head.indexOf('<', close) < 0;
}

} // namespace

void VerifyWrittenWorkbook(const QString &scratchPath, const QString &path, int errorNumber)
{
    const LibZip &lib = LibZip::get();
    int openError = 0;
    zip_t *archive = lib.zip_open(QFile::encodeName(scratchPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError);
    bool whole = archive != nullptr;
    const zip_int64_t entries = whole ? lib.zip_get_num_entries(archive, 0) : 0;
    whole = whole && entries > 0;
    constexpr qsizetype kHead = 1024;
    constexpr qsizetype kTail = 256;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (zip_int64_t i = 0; whole && i < entries; ++i) {
        const QByteArray name(lib.zip_get_name(archive, zip_uint64_t(i), 0));
        zip_file_t *part = lib.zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!part) {
            whole = false;
            break;
        }
        const bool xml = name.endsWith(".xml") || name.endsWith(".rels");
        QByteArray head;
        QByteArray tail;
        zip_int64_t got = 0;
        // Reading to the end makes the reader compare the part's checksum.
        while ((got = lib.zip_fread(part, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
            if (!xml)
                continue;
            if (head.size() < kHead)
                head.append(buffer.constData(), qMin<qsizetype>(kHead - head.size(), qsizetype(got)));
            tail.append(buffer.constData() + qMax<qsizetype>(0, qsizetype(got) - kTail),
                        qMin<qsizetype>(kTail, qsizetype(got)));
            if (tail.size() > kTail)
                tail.remove(0, tail.size() - kTail);
        }
        lib.zip_fclose(part);
        if (got < 0 || (xml && !EndsItsRootElement(head, tail)))
            whole = false;
    }
    if (archive)
        lib.zip_discard(archive);
    if (whole)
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

// Closes the workbook; its complaints on the error stream are dropped and its
// error is told in German. Returns what a failed write of the writer's left
// as the error number (see writeErrorLeftBy), for the check that follows.
int CloseWorkbook(lxw_workbook *workbook, const QString &scratchPath, const QString &path)
{
    const LibXlsxWriter &lib = LibXlsxWriter::get();
    lxw_error closed = LXW_NO_ERROR;
    int closeErrno = 0;
    {
        const QuietErrorStream quiet;
        errno = 0;
        closed = lib.workbook_close(workbook);
        closeErrno = errno;
    }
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
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(lib.workbook_new_opt(scratchName.constData(), &options));
    if (!workbook)
        throw ExchangeError(QStringLiteral("Die Datei %1 konnte nicht angelegt werden.").arg(path));
    const QByteArray sheetName = sheet.name_.toUtf8();
    lxw_worksheet *ws = lib.workbook_add_worksheet(workbook.get(), sheetName.constData());
    if (!ws)
        throw ExchangeError(QStringLiteral("Ungültiger Tabellenname \u201E%1\u201C.").arg(sheet.name_));

    const bool protectedSheet = sheet.protection_.has_value();
    FormatCache formats(workbook.get(), protectedSheet);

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
    for (const auto &[row, points] : sheet.rowHeights_)
        check(lib.worksheet_set_row(ws, lxw_row_t(row - 1), points, nullptr), path);

    // Merged ranges first; their cells are written over them below, which
    // keeps each cell's own value and style.
    for (const SheetModel::Range &range : sheet.merges_) {
        const SheetCell *topLeft = sheet.findCell(range.firstRow, range.firstColumn);
        const QByteArray text = topLeft && topLeft->kind == SheetCell::Kind::Text ? topLeft->text.toUtf8() : QByteArray();
        check(lib.worksheet_merge_range(ws, lxw_row_t(range.firstRow - 1), lxw_col_t(range.firstColumn - 1),
                                        lxw_row_t(range.lastRow - 1), lxw_col_t(range.lastColumn - 1),
                                        text.constData(),
                                        formats.get(topLeft ? topLeft->style : SheetStyle{})),
              path);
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
                if (format)
                    check(lib.worksheet_write_blank(ws, row, col, format), path);
                break;
            case SheetCell::Kind::Text: {
                const QByteArray text = cell.text.toUtf8();
                check(lib.worksheet_write_string(ws, row, col, text.constData(), format), path);
                break;
            }
            case SheetCell::Kind::Number:
                check(lib.worksheet_write_number(ws, row, col, cell.number, format), path);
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
    VerifyWrittenWorkbook(scratchPath, path, leftError);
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
    state_->workbook = lib.workbook_new_opt(scratchName.constData(), &options);
    if (!state_->workbook) {
        QFile::remove(state_->scratchPath);
        throw ExchangeError(QStringLiteral("Die Datei %1 konnte nicht angelegt werden.").arg(path));
    }
    const QByteArray name = sheetName.toUtf8();
    state_->sheet = lib.workbook_add_worksheet(state_->workbook, name.constData());
    if (!state_->sheet) {
        lib.workbook_close(state_->workbook);
        QFile::remove(state_->scratchPath);
        throw ExchangeError(QStringLiteral("Ungültiger Tabellenname \u201E%1\u201C.").arg(sheetName));
    }
}

SheetStreamWriter::~SheetStreamWriter()
{
    if (state_->workbook) {
        // Not finished: the half-made file is thrown away.
        LibXlsxWriter::get().workbook_close(state_->workbook);
        QFile::remove(state_->scratchPath);
    }
}

void SheetStreamWriter::setText(int row, int column, const QString &text)
{
    if (text.isEmpty())
        return; // an empty text without a format is no cell at all
    bool cut = false;
    const QByteArray bytes = CutToCellLimit(text, &cut).toUtf8();
    if (cut)
        ++state_->cutTexts;
    check(LibXlsxWriter::get().worksheet_write_string(state_->sheet, lxw_row_t(row - 1),
                                                      lxw_col_t(column - 1), bytes.constData(), nullptr),
          state_->path);
}

int SheetStreamWriter::cutTexts() const { return state_->cutTexts; }

void SheetStreamWriter::setNumber(int row, int column, double value)
{
    check(LibXlsxWriter::get().worksheet_write_number(state_->sheet, lxw_row_t(row - 1),
                                                      lxw_col_t(column - 1), value, nullptr),
          state_->path);
}

void SheetStreamWriter::finish()
{
    // The rows went to the writer's temporary file without a check of their
    // writes: the file's own error flag, after the last rows are flushed,
    // tells whether all of them got there, and why not.
    errno = 0;
    if (std::FILE *rows = state_->sheet->optimize_tmpfile; rows && (std::fflush(rows) != 0 || std::ferror(rows))) {
        const int error = errno != 0 ? errno : EIO;
        LibXlsxWriter::get().workbook_close(std::exchange(state_->workbook, nullptr));
        QFile::remove(state_->scratchPath);
        throw ExchangeError(FileWriteFailedText(state_->path, error));
    }
    const int leftError = CloseWorkbook(std::exchange(state_->workbook, nullptr), state_->scratchPath, state_->path);
    VerifyWrittenWorkbook(state_->scratchPath, state_->path, leftError);
    MoveOverTarget(*state_->scratch, state_->path);
}
