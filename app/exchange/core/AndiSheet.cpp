#include "exchange/core/AndiSheet.h"

#include "exchange/core/AndiExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <clocale>
#include <cstdio>
#include <memory>

#include <locale.h>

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

void SheetModel::setText(int row, int column, const QString &text)
{
    SheetCell &target = cell(row, column);
    target.kind = text.isEmpty() ? SheetCell::Kind::Blank : SheetCell::Kind::Text;
    target.text = text;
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
            workbook_close(workbook);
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
        lxw_format *format = workbook_add_format(workbook_);
        if (style.framed)
            format_set_border(format, LXW_BORDER_THIN);
        if (!style.fontName.isEmpty()) {
            const QByteArray name = style.fontName.toUtf8();
            format_set_font_name(format, name.constData());
            format_set_font_color(format, LXW_COLOR_BLACK);
        }
        if (style.fontSize > 0)
            format_set_font_size(format, style.fontSize);
        if (style.bold)
            format_set_bold(format);
        switch (style.align) {
        case SheetStyle::Align::General:
            break;
        case SheetStyle::Align::Center:
            format_set_align(format, LXW_ALIGN_CENTER);
            break;
        case SheetStyle::Align::Right:
            format_set_align(format, LXW_ALIGN_RIGHT);
            break;
        }
        if (style.wrap)
            format_set_text_wrap(format);
        if (style.fill)
            format_set_bg_color(format, lxw_color_t(*style.fill));
        if (!style.numberFormat.isEmpty()) {
            const QByteArray code = style.numberFormat.toUtf8();
            format_set_num_format(format, code.constData());
        }
        // Cells are locked unless said otherwise; on a protected sheet only
        // the cells marked so stay locked.
        if (protected_ && !style.locked)
            format_set_unlocked(format);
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

void check(lxw_error error, const QString &path)
{
    if (error != LXW_NO_ERROR)
        throw ExchangeError(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2")
                                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
}

// A sheet name of digits alone ("2024") must be quoted where a formula or a
// defined name refers to it, or the spreadsheet programs read a number.
QString quotedSheetName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

void WriteSheetWorkbook(const SheetModel &sheet, const QString &path)
{
    // Written beside the target and moved over it when complete: a failure
    // leaves the previous file as it was, never half a workbook.
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        throw ExchangeError(QStringLiteral("Der Ordner %1 existiert nicht.")
                                .arg(QDir::toNativeSeparators(target.absolutePath())));
    QTemporaryFile scratch(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!scratch.open())
        throw ExchangeError(QStringLiteral("Die Datei %1 konnte nicht angelegt werden: %2")
                                .arg(QDir::toNativeSeparators(path), scratch.errorString()));
    const QString scratchPath = scratch.fileName();
    scratch.close();
    const QByteArray scratchName = QFile::encodeName(scratchPath);
    const CNumbers numbers;

    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new(scratchName.constData()));
    if (!workbook)
        throw ExchangeError(QStringLiteral("Die Datei %1 konnte nicht angelegt werden.").arg(path));
    const QByteArray sheetName = sheet.name_.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(workbook.get(), sheetName.constData());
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
        worksheet_protect(ws, password.isEmpty() ? nullptr : password.constData(), &options);
        // Columns nobody wrote to stay editable as well.
        const int last = sheet.columnWidths_.empty() ? 0 : sheet.columnWidths_.back().first;
        worksheet_set_column(ws, lxw_col_t(last), LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, formats.get({}));
    }
    for (const auto &[column, mm] : sheet.columnWidths_)
        check(worksheet_set_column_pixels(ws, lxw_col_t(column - 1), lxw_col_t(column - 1),
                                          uint32_t(mm * kPixelsPerMm + 0.5),
                                          protectedSheet ? formats.get({}) : nullptr),
              path);
    for (const auto &[row, points] : sheet.rowHeights_)
        check(worksheet_set_row(ws, lxw_row_t(row - 1), points, nullptr), path);

    // Merged ranges first; their cells are written over them below, which
    // keeps each cell's own value and style.
    for (const SheetModel::Range &range : sheet.merges_) {
        const SheetCell *topLeft = sheet.findCell(range.firstRow, range.firstColumn);
        const QByteArray text = topLeft && topLeft->kind == SheetCell::Kind::Text ? topLeft->text.toUtf8() : QByteArray();
        check(worksheet_merge_range(ws, lxw_row_t(range.firstRow - 1), lxw_col_t(range.firstColumn - 1),
                                    lxw_row_t(range.lastRow - 1), lxw_col_t(range.lastColumn - 1),
                                    text.constData(), formats.get(topLeft ? topLeft->style : SheetStyle{})),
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
                    check(worksheet_write_blank(ws, row, col, format), path);
                break;
            case SheetCell::Kind::Text: {
                const QByteArray text = cell.text.toUtf8();
                check(worksheet_write_string(ws, row, col, text.constData(), format), path);
                break;
            }
            case SheetCell::Kind::Number:
                check(worksheet_write_number(ws, row, col, cell.number, format), path);
                break;
            case SheetCell::Kind::Formula: {
                const QByteArray formula = cell.text.toUtf8();
                if (cell.textResult) {
                    const QByteArray result = cell.textResult->toUtf8();
                    check(worksheet_write_formula_str(ws, row, col, formula.constData(), format, result.constData()),
                          path);
                } else {
                    check(worksheet_write_formula_num(ws, row, col, formula.constData(), format, cell.number), path);
                }
                break;
            }
            }
        }
    }

    const SheetPage &page = sheet.page_;
    if (page.landscape)
        worksheet_set_landscape(ws);
    if (page.paperSize > 0)
        worksheet_set_paper(ws, uint8_t(page.paperSize));
    if (page.leftMarginMm || page.rightMarginMm)
        worksheet_set_margins(ws, page.leftMarginMm ? *page.leftMarginMm / 25.4 : -1,
                              page.rightMarginMm ? *page.rightMarginMm / 25.4 : -1, -1, -1);
    if (page.fitWideTall)
        worksheet_fit_to_pages(ws, uint16_t(page.fitWideTall->first), uint16_t(page.fitWideTall->second));
    if (page.repeatRows) {
        const QString quoted = quotedSheetName(sheet.name_);
        const QByteArray name = (quoted + QStringLiteral("!_xlnm.Print_Titles")).toUtf8();
        const QByteArray rows =
            QStringLiteral("=%1!$%2:$%3").arg(quoted).arg(page.repeatRows->first).arg(page.repeatRows->second).toUtf8();
        check(workbook_define_name(workbook.get(), name.constData(), rows.constData()), path);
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
        worksheet_insert_image_opt(ws, lxw_row_t(picture.row - 1), lxw_col_t(picture.column - 1), file.constData(),
                                   &options);
    }

    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR) {
        QFile::remove(scratchPath);
        check(closed, path);
    }
    // The scratch file is the owner's alone; the list gets the rights of the
    // file it replaces, or the usual ones of a new file.
    const QFileDevice::Permissions rights = target.exists()
        ? QFile::permissions(path)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(scratchPath, rights);
    // rename() replaces the target in one step.
    if (std::rename(scratchName.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(scratchPath);
        throw ExchangeError(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.")
                                .arg(QDir::toNativeSeparators(path)));
    }
}
