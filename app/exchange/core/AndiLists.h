#pragma once
// The files the conversion run writes from the transfer table t_andi: the
// table itself as a workbook or as a text file, the crop-plan list for the
// next year, the grazing-premium list and the riparian-strip claim form, and
// the workbooks as pdf.
//
// Every export reads the transfer dataset (uqAndi) as it stands. A target
// file that is locked (open in a spreadsheet program) is skipped with
// "Datei <path> gesperrt!" and the run goes on; any other failure throws.

#include <QString>

#include <array>
#include <functional>

class Dataset;

// Opens the transfer dataset on the rows of the last import, in the order the
// import wrote them.
void OpenImportedRows(Dataset &uqAndi);

// The transfer table with a header row of column names. Reopens the dataset
// ordered by SchlagNr (statement ANDI); the lists written after it in the same
// run see that order. Returns whether the file was written.
bool ExportAndiXlsx(Dataset &uqAndi, const QString &path);

// The transfer table as text, in the dataset's order: the column names, then
// one line per row, every value followed by ";", lines ending in CR LF,
// UTF-8. Values are written as they are, neither quoted nor escaped.
bool ExportAndiCsv(Dataset &uqAndi, const QString &path);

// What the lists show above their table.
struct AndiListHeader {
    QString regNr;         // the full registration number
    QString applicantName;
    int applicationYear = 0;
};

// The crop-plan list: every row of the import with the layout's columns, five
// empty rows for more, and the target year (application year + 1).
bool ExportPlanList(Dataset &uqAndi, const QString &layoutKey, const QString &fileName, const QString &sheetName,
                    const AndiListHeader &header);

// The grazing-premium list: grassland rows of the region's field blocks,
// ordered by field block and numbered per block.
bool ExportGrazingList(Dataset &uqAndi, const QString &layoutKey, const QString &fileName, const QString &sheetName,
                       const AndiListHeader &header);

// The riparian-strip claim form: a protected sheet whose data rows alone can
// be edited, with formulas for the strip type and area and sums per order.
// The region's logo is taken from <programFolder>/Icons/Trn_Gr.jpg when there.
bool ExportRiparianStripList(Dataset &uqAndi, const QString &layoutKey, const QString &fileName,
                             const QString &sheetName, const AndiListHeader &header, const QString &programFolder);

// Paper codes and orientations as the spreadsheet programs number them.
inline constexpr int kPaperA3 = 8;
inline constexpr int kPaperA4 = 9;
inline constexpr int kLandscape = 2;

// Prints <stem>.xlsx to <stem>.pdf on the given paper, fitted to one page
// wide, on as many pages as the rows need. The workbook itself is not changed: the office converts a copy with that
// page setup, with a profile of its own, in a folder of its own. Throws when
// the office cannot be started or makes no pdf.
void ConvertXlsxToPdf(const QString &stem, int paperSize, int orientation);

// The choices of the transfer window that decide the files.
struct AndiListChoices {
    enum class Format { Xlsx, Csv };
    enum Item { WithPlan, OnlyPlan, Grazing, Riparian };

    Format format = Format::Xlsx;
    bool pdf = false;
    std::array<bool, 4> items{}; // checked items of the list, by Item
};

struct AndiListRun {
    int year = 0;            // application year
    QString regNr15;
    QString outputFolder;
    QString applicantName;
    QString programFolder;
    AndiListChoices choices;
    // The window shows the riparian-strip form in the spreadsheet program;
    // the command line leaves that to its user.
    bool openRiparianList = true;
};

// The files of "Umwandeln" after an import, named after the output folder,
// the registration number and the year. The riparian-strip list is opened in
// the spreadsheet program afterwards.
void WriteAndiListFiles(Dataset &uqAndi, const AndiListRun &run);

// What turns a workbook into a pdf, and whether that is possible here: the
// office on the search path by default; tests put stand-ins in place.
struct AndiPdfConverter {
    std::function<bool()> available;
    std::function<void(const QString &stem, int paperSize, int orientation)> convert;
};

class ScopedAndiPdfConverter {
public:
    explicit ScopedAndiPdfConverter(AndiPdfConverter converter);
    ~ScopedAndiPdfConverter();
    ScopedAndiPdfConverter(const ScopedAndiPdfConverter &) = delete;
    ScopedAndiPdfConverter &operator=(const ScopedAndiPdfConverter &) = delete;

private:
    AndiPdfConverter previous_;
};
