#pragma once
// One worksheet held in memory and written as an .xlsx workbook.
//
// The lists of the subsidy export style their cells in several passes (a
// frame first, a colour or a lock later), while the xlsx writer fixes a
// cell's format the moment the cell is written. So the lists build this model
// (value and style per cell, merges, sizes, page setup, protection, one
// picture) and write it in one go at the end.
//
// Rows and columns are counted from 1, as spreadsheet users name them.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct SheetStyle {
    enum class Align { General, Center, Right };

    bool framed = false; // thin line on all four sides
    bool bold = false;
    double fontSize = 0; // points; 0: the writer's default font
    QString fontName;    // empty: the writer's default font
    Align align = Align::General;
    bool wrap = false;
    std::optional<unsigned> fill; // RGB of a solid background
    QString numberFormat;         // "0.00"; empty: General
    // Only read on a protected sheet, where every other cell stays editable.
    bool locked = false;

    bool operator==(const SheetStyle &) const = default;
};

struct SheetCell {
    enum class Kind { None, Blank, Text, Number, Formula };

    Kind kind = Kind::None; // None: only styled (or nothing at all)
    QString text;           // text, or the formula without its "="
    double number = 0;      // the number, or a formula's result
    // A formula's result when it is a text. The results are stored with the
    // formulas: a spreadsheet program that does not recalculate on opening
    // shows them, and a pdf printed from the file too.
    std::optional<QString> textResult;
    SheetStyle style;
};

struct SheetPicture {
    QString file;
    int row = 1;
    int column = 1;
    double offsetAcrossMm = 0;
    double offsetDownMm = 0;
    double scale = 1;
};

// The actions a protected sheet still allows; everything not listed is refused.
struct SheetProtection {
    QString password;
    bool formatCells = true;
    bool formatColumns = true;
    bool formatRows = true;
    bool insertRows = true;
    bool deleteRows = true;
    bool insertHyperlinks = true;
    bool sort = true;
    bool editObjects = true;
};

struct SheetPage {
    bool landscape = false;
    std::optional<double> leftMarginMm;
    std::optional<double> rightMarginMm;
    // Fit to pages: 0 pages means as many as needed in that direction.
    std::optional<std::pair<int, int>> fitWideTall;
    std::optional<std::pair<int, int>> repeatRows; // first and last row printed on every page
    int paperSize = 0;                              // the spreadsheet programs' paper codes; 0: default
};

// The most characters a cell holds in the spreadsheet programs (and the
// writer refuses more).
inline constexpr qsizetype kMaxCellCharacters = 32767;

// `text` cut to kMaxCellCharacters characters (a character outside the
// basic plane counts once and is never split); `cut` tells whether it was.
QString CutToCellLimit(const QString &text, bool *cut = nullptr);

class SheetModel {
public:
    explicit SheetModel(QString name) : name_(std::move(name)) {}

    const QString &name() const { return name_; }

    SheetCell &cell(int row, int column);
    const SheetCell *findCell(int row, int column) const;
    SheetStyle &style(int row, int column) { return cell(row, column).style; }

    // A text longer than a cell holds is cut to kMaxCellCharacters
    // (cutTexts counts such cells).
    void setText(int row, int column, const QString &text);
    int cutTexts() const { return cutTexts_; }
    void setBlank(int row, int column);
    void setNumber(int row, int column, double value);
    // The formula in the file's own notation ("," between arguments), with or
    // without the leading "=", and its result as the sheet stands.
    void setFormula(int row, int column, const QString &formula, double result);
    void setFormula(int row, int column, const QString &formula, const QString &result);

    void merge(int firstRow, int firstColumn, int lastRow, int lastColumn);
    void setColumnWidthMm(int column, double mm);
    void setRowHeight(int row, double points);

    SheetPage &page() { return page_; }
    const SheetPage &page() const { return page_; }
    void protect(SheetProtection protection) { protection_ = std::move(protection); }
    void setPicture(SheetPicture picture) { picture_ = std::move(picture); }

private:
    friend void WriteSheetWorkbook(const SheetModel &sheet, const QString &path);

    struct Range {
        int firstRow, firstColumn, lastRow, lastColumn;
    };

    QString name_;
    std::vector<std::vector<SheetCell>> rows_;
    std::vector<Range> merges_;
    std::vector<std::pair<int, double>> columnWidths_;
    std::vector<std::pair<int, double>> rowHeights_;
    SheetPage page_;
    std::optional<SheetProtection> protection_;
    std::optional<SheetPicture> picture_;
    int cutTexts_ = 0;
};

// Writes the sheet as the only worksheet of a new workbook, replacing a file
// of that name. A picture that cannot be read is left out without a word.
// Throws ExchangeError when the file cannot be written, in German with what
// to do; what the writer prints on the error stream meanwhile is kept from
// the user's terminal.
void WriteSheetWorkbook(const SheetModel &sheet, const QString &path);

// A plain table written straight into an .xlsx workbook, row after row,
// without a sheet model: for a long list whose cells need no style (the
// transfer table). Cells go to the writer as they come and leave memory with
// their row, so the memory does not grow with the list. Rows must come in
// ascending order (the cells of one row in any order).
//
// The workbook is written beside the target and moved over it by finish():
// a failure, or a writer dropped unfinished, leaves the previous file as it
// was. Throws ExchangeError when the file cannot be made or written.
class SheetStreamWriter {
public:
    SheetStreamWriter(const QString &path, const QString &sheetName);
    ~SheetStreamWriter();
    SheetStreamWriter(const SheetStreamWriter &) = delete;
    SheetStreamWriter &operator=(const SheetStreamWriter &) = delete;

    // A text longer than a cell holds is cut as SheetModel cuts it.
    void setText(int row, int column, const QString &text);
    void setNumber(int row, int column, double value);
    // Cells whose text was cut.
    int cutTexts() const;
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};
