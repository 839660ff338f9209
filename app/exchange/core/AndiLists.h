#pragma once
// The files the conversion run writes from the transfer table t_andi: the
// table itself as a workbook or as a text file, the crop-plan list for the
// next year, the grazing-premium list and the riparian-strip claim form, and
// the workbooks as pdf.
//
// Every export reads the transfer dataset (uqAndi) as it stands. A target
// file that is locked (open in a spreadsheet program) is skipped with
// "Datei <path> gesperrt!" and the run goes on; any other failure throws.
// A text longer than a cell holds is cut to the limit (32,767 characters).

#include <QString>
#include <QStringList>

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
// UTF-8. A value holding ";", a double quote, CR or LF is quoted as
// spreadsheet programs read it (quotes inside doubled); every other value is
// written as it is.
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

// The scratch folders of the pdf step lie in the system's temporary folder
// under this prefix; each is a scratch folder of its run (ScratchFiles.h),
// the name alone never proof of it.
inline constexpr char kPdfScratchPrefix[] = "didud-pdf-";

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

// What the files of one run came to.
struct AndiListOutcome {
    QStringList written; // the files written, in the order of writing
    // Skipped because they were locked ("gesperrt" was shown): the workbook,
    // and its pdf, which is then not printed from the old workbook either.
    QStringList locked;
    int cutTexts = 0;    // cells whose text was cut to the limit
};

// The files of "Umwandeln" after an import, named after the output folder,
// the registration number and the year. The riparian-strip list is opened in
// the spreadsheet program afterwards (AndiWorkbookOpener).
//
// Each list and each pdf is written on its own: a locked or failing one
// never stops the others. The scratch files and folders that killed runs
// left are removed first (ScratchFiles.h). Texts cut to a cell's limit are told
// once (a warning). When any list or pdf failed, an ExchangeError naming
// each failure is thrown after all the others are written.
AndiListOutcome WriteAndiListFiles(Dataset &uqAndi, const AndiListRun &run);

// The office program that prints the pdf and shows workbooks to the user
// (LibreOffice, "soffice" on the search path); empty when there is none.
QString AndiOfficeProgram();

// Shows a written workbook to the user in the spreadsheet program. Whether
// one is there and how it is started come from the same place: by default
// the office AndiOfficeProgram finds, started with the workbook; tests put
// stand-ins in place. Message 20 when it cannot be started.
struct AndiWorkbookOpener {
    std::function<bool()> available;
    std::function<void(const QString &file)> open;
};

class ScopedAndiWorkbookOpener {
public:
    explicit ScopedAndiWorkbookOpener(AndiWorkbookOpener opener);
    ~ScopedAndiWorkbookOpener();
    ScopedAndiWorkbookOpener(const ScopedAndiWorkbookOpener &) = delete;
    ScopedAndiWorkbookOpener &operator=(const ScopedAndiWorkbookOpener &) = delete;

private:
    AndiWorkbookOpener previous_;
};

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
