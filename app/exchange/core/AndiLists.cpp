#include "exchange/core/AndiLists.h"

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/data/Field.h"
#include "core/data/FieldValue.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/os/FileServices.h"
#include "core/services/SafeFile.h"
#include "core/services/Numbers.h"
#include "core/services/Messages.h"
#include "core/services/os/OsFolders.h"
#include "core/services/os/Platform.h"
#include "core/services/Texts.h"
#include "exchange/core/AndiExchange.h"
#include "exchange/core/AndiSheet.h"
#include "core/services/Utf8.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

namespace {

constexpr unsigned kYellow = 0xFFFF00;
constexpr unsigned kGreen = 0x00FF00;
constexpr unsigned kSkyBlue = 0xA6CAF0;
constexpr double kListRowHeight = 35;
constexpr double kListMarginMm = 10;
// The default font's average character width and line height, to size a row
// for wrapped text.
constexpr double kMmPerCharacter = 2.0;
constexpr double kPointsPerLine = 15;

// One column of a list: a row of its layout definition.
struct LayoutColumn {
    QString title;
    QString field; // empty: left to the applicant
    QString kind;  // "Nr": a number when the value reads as one
    int widthMm = 0;
};

std::vector<LayoutColumn> ReadLayout(const QString &key, int columns)
{
    const TDim2Arr table = SplitTable(GetDefinition(key), columns);
    std::vector<LayoutColumn> layout;
    layout.reserve(size_t(table.size()));
    for (const TFeldArr &row : table)
        layout.push_back({row.value(0), row.value(1), row.value(2), int(StrToInt64Checked(row.value(3)))});
    return layout;
}

// The layout's fields, looked up once; a field the table lacks ends the run.
std::vector<const Field *> LayoutFields(const Dataset &uqAndi, const std::vector<LayoutColumn> &layout,
                                        const QStringList &notFields = {})
{
    std::vector<const Field *> fields;
    for (const LayoutColumn &column : layout)
        fields.push_back(column.field.isEmpty() || notFields.contains(column.field) ? nullptr
                                                                                   : &uqAndi.fieldByName(column.field));
    return fields;
}

SheetStyle Framed()
{
    SheetStyle style;
    style.framed = true;
    return style;
}

SheetStyle FramedCentred()
{
    SheetStyle style = Framed();
    style.align = SheetStyle::Align::Center;
    return style;
}

SheetStyle Filled(unsigned colour)
{
    SheetStyle style;
    style.fill = colour;
    return style;
}

// The number a "Nr" column shows, or nothing when its text is no number (the
// text is then shown as it is).
std::optional<double> NumberOf(const LayoutColumn &column, const QString &text)
{
    if (column.kind != QLatin1String("Nr") || !IsValidFloat(text))
        return std::nullopt;
    return ParseFloatRounded(text, 4);
}

// A data cell of the lists: a number when the column wants one and the text
// reads as one, else the text; a crop code gets `codePrefix` in front.
void WriteDataCell(SheetModel &sheet, int row, int column, const LayoutColumn &layout, const Field &field,
                   const QString &codePrefix = {})
{
    const QString text = field.asString();
    if (const std::optional<double> number = NumberOf(layout, text))
        sheet.setNumber(row, column, *number);
    else
        sheet.setText(row, column, layout.field == QLatin1String("Code") ? codePrefix + text : text);
}

// The applicant's number and name above a list, marked for the eye.
void WriteApplicant(SheetModel &sheet, const AndiListHeader &header)
{
    sheet.setText(1, 1, header.regNr);
    sheet.style(1, 1) = Filled(kYellow);
    sheet.setText(1, 3, header.applicantName);
    sheet.style(1, 3) = Filled(kYellow);
}

void SetListPage(SheetModel &sheet, int repeatedRows)
{
    SheetPage &page = sheet.page();
    page.landscape = true;
    page.leftMarginMm = kListMarginMm;
    page.rightMarginMm = kListMarginMm;
    page.fitWideTall = {1, 0};
    page.repeatRows = {1, repeatedRows};
    // The paper of the lists' users; the writer's own default is Letter.
    page.paperSize = kPaperA4;
}

// What the lists of the current run came to; nothing when a list is
// written on its own.
AndiListOutcome *currentOutcome = nullptr;

// Writes the list unless its file is locked (which has been told then).
bool WriteUnlessLocked(const SheetModel &sheet, const QString &fileName)
{
    if (IsFileLocked(fileName)) {
        if (currentOutcome)
            currentOutcome->locked << fileName;
        return false;
    }
    WriteSheetWorkbook(sheet, fileName);
    if (currentOutcome) {
        currentOutcome->written << fileName;
        currentOutcome->cutTexts += sheet.cutTexts();
    }
    return true;
}

// The text of a failed list for the run's closing message.
QString FailureText(const std::exception &error)
{
    if (const auto *database = dynamic_cast<const DatabaseError *>(&error))
        return database->message();
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QStringLiteral("Der Arbeitsspeicher hat nicht gereicht. Bitte andere Programme schließen und es noch "
                              "einmal versuchen. (std::bad_alloc)");
    return QString::fromUtf8(error.what());
}

// Banker's rounding of a half, as the layout's middle column is found.
int HalfToEven(int n)
{
    return int(std::nearbyint(n / 2.0));
}

AndiWorkbookOpener &workbookOpener()
{
    static AndiWorkbookOpener current{
        .available = [] { return !AndiOfficeProgram().isEmpty(); },
        .open =
            [](const QString &file) {
                // Not waited for: the user works in the workbook after the run.
                const Platform::ProgramRun run = Platform::RunProgram(AndiOfficeProgram(), {file}, false);
                if (!run.started)
                    ShowMessageNumber(Msg::CannotOpen, MessageKind::Error);
            },
    };
    return current;
}

AndiPdfConverter &pdfConverter()
{
    static AndiPdfConverter current{
        .available = [] { return !AndiOfficeProgram().isEmpty(); },
        .convert = [](const QString &stem, int paper, int orientation) { ConvertXlsxToPdf(stem, paper, orientation); },
    };
    return current;
}

} // namespace

ScopedAndiPdfConverter::ScopedAndiPdfConverter(AndiPdfConverter converter)
    : previous_(std::exchange(pdfConverter(), std::move(converter)))
{
}

ScopedAndiPdfConverter::~ScopedAndiPdfConverter() { pdfConverter() = std::move(previous_); }

ScopedAndiWorkbookOpener::ScopedAndiWorkbookOpener(AndiWorkbookOpener opener)
    : previous_(std::exchange(workbookOpener(), std::move(opener)))
{
}

ScopedAndiWorkbookOpener::~ScopedAndiWorkbookOpener() { workbookOpener() = std::move(previous_); }

// ------------------------------------------------------------- the transfer table

void OpenImportedRows(Dataset &uqAndi)
{
    // The key counts up as the import writes, so it keeps the import's order.
    uqAndi.setIndexFieldNames(S("idAndi"));
    RunSql(uqAndi, GetSql(S("ANDI")), true);
}

bool ExportAndiXlsx(Dataset &uqAndi, const QString &path)
{
    uqAndi.setIndexFieldNames(QString());
    RunSql(uqAndi, GetSql(S("ANDI")), true);
    if (IsFileLocked(path)) {
        uqAndi.first();
        if (currentOutcome)
            currentOutcome->locked << path;
        return false;
    }

    // Thousands of rows of plain cells: written as they are read, not held.
    SheetStreamWriter sheet(path, S("Sheet1"));
    const int columns = uqAndi.fieldCount();
    for (int c = 0; c < columns; ++c)
        sheet.setText(1, c + 1, uqAndi.field(c).name());
    const int rows = uqAndi.recordCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The stored kind decides the cell's: numbers as numbers, texts
            // as texts, nothing for a value that is not there.
            const QVariant value = uqAndi.valueAt(r, c);
            if (value.isNull())
                continue;
            if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double)
                sheet.setNumber(r + 2, c + 1, value.toDouble());
            else
                sheet.setText(r + 2, c + 1, FieldValues::toText(value, uqAndi.field(c).type()));
        }
    }
    uqAndi.first();
    sheet.finish();
    if (currentOutcome) {
        currentOutcome->written << path;
        currentOutcome->cutTexts += sheet.cutTexts();
    }
    return true;
}

bool ExportAndiCsv(Dataset &uqAndi, const QString &path)
{
    const QString separator = S(";");
    const QString lineEnd = S("\r\n");
    QString text;
    const int columns = uqAndi.fieldCount();
    for (int c = 0; c < columns; ++c)
        text += CsvCell(uqAndi.field(c).name()) + separator;
    text += lineEnd;
    const int rows = uqAndi.recordCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            text += CsvCell(FieldValues::toText(uqAndi.valueAt(r, c), uqAndi.field(c).type())) + separator;
        text += lineEnd;
    }
    if (IsFileLocked(path)) {
        if (currentOutcome)
            currentOutcome->locked << path;
        return false;
    }
    // Saved whole or not at all: a failed write keeps the previous file.
    if (const int error = WriteFileWhole(path, text.toUtf8()); error != 0)
        throw ExchangeError(FileWriteFailedText(path, error));
    if (currentOutcome)
        currentOutcome->written << path;
    return true;
}

// ------------------------------------------------------------- crop plan and grazing

bool ExportPlanList(Dataset &uqAndi, const QString &layoutKey, const QString &fileName, const QString &sheetName,
                    const AndiListHeader &header)
{
    const std::vector<LayoutColumn> layout = ReadLayout(layoutKey, 4);
    const std::vector<const Field *> fields = LayoutFields(uqAndi, layout);
    const int n = int(layout.size());
    const int records = uqAndi.recordCount();

    SheetModel sheet(sheetName);
    for (int j = 1; j <= n; ++j)
        sheet.setColumnWidthMm(j, layout[size_t(j - 1)].widthMm);

    WriteApplicant(sheet, header);
    sheet.setText(1, 9, S("Zieljahr: ") + QString::number(header.applicationYear + 1));
    sheet.style(1, 9) = Filled(kGreen);

    for (int j = 1; j <= n; ++j) {
        sheet.setText(2, j, layout[size_t(j - 1)].title);
        sheet.style(2, j) = FramedCentred();
        sheet.setText(3, j, QStringLiteral("(%1)").arg(j));
        sheet.style(3, j) = FramedCentred();
    }

    // The records, then five empty rows in which the applicant adds fields.
    uqAndi.first();
    const int lastRow = records + 8;
    for (int r = 4; r <= lastRow; ++r) {
        sheet.setRowHeight(r, kListRowHeight);
        const bool record = r <= records + 3;
        for (int j = 1; j <= n; ++j) {
            sheet.style(r, j) = Framed();
            const LayoutColumn &column = layout[size_t(j - 1)];
            if (!record) {
                sheet.setBlank(r, j);
                continue;
            }
            // Without a field only the frame: the applicant fills it in.
            if (fields[size_t(j - 1)])
                WriteDataCell(sheet, r, j, column, *fields[size_t(j - 1)]);
        }
        if (record)
            uqAndi.next();
    }

    SetListPage(sheet, 3);
    return WriteUnlessLocked(sheet, fileName);
}

bool ExportGrazingList(Dataset &uqAndi, const QString &layoutKey, const QString &fileName, const QString &sheetName,
                       const AndiListHeader &header)
{
    const std::vector<LayoutColumn> layout = ReadLayout(layoutKey, 4);
    const std::vector<const Field *> fields = LayoutFields(uqAndi, layout);
    const int n = int(layout.size());

    // The list goes through the field blocks in order; the dataset gets its
    // own order back afterwards, whatever happens.
    const QString previousOrder = uqAndi.indexFieldNames();
    uqAndi.setIndexFieldNames(S("Flik"));
    struct RestoreOrder {
        Dataset &dataset;
        QString order;
        ~RestoreOrder() { dataset.setIndexFieldNames(order); }
    } restore{uqAndi, previousOrder};

    SheetModel sheet(sheetName);
    sheet.setColumnWidthMm(1, 15);
    for (int j = 1; j <= n; ++j)
        sheet.setColumnWidthMm(j + 1, layout[size_t(j - 1)].widthMm);

    WriteApplicant(sheet, header);

    sheet.setText(3, 1, S("LfdNr"));
    sheet.style(3, 1) = FramedCentred();
    for (int j = 1; j <= n; ++j) {
        sheet.setText(3, j + 1, layout[size_t(j - 1)].title);
        sheet.style(3, j + 1) = FramedCentred();
    }

    // The grassland codes do not change during the list: read once.
    const QString grasslandCodes = GetDefinition(S("GLCODE"));
    const Field &code = uqAndi.fieldByName(S("Code"));
    const Field &flik = uqAndi.fieldByName(S("Flik"));
    int block = 0;
    QString previousBlock;
    int r = 3;
    for (uqAndi.first(); !uqAndi.eof(); uqAndi.next()) {
        const QString blockId = flik.asString();
        if (!OccursIn(code.asString().trimmed(), grasslandCodes, false) || !blockId.contains(S("DETNHB")))
            continue;
        ++r;
        if (blockId != previousBlock) {
            ++block;
            previousBlock = blockId;
        }
        sheet.setNumber(r, 1, block);
        sheet.style(r, 1) = Framed();
        for (int j = 1; j <= n; ++j) {
            const LayoutColumn &column = layout[size_t(j - 1)];
            sheet.style(r, j + 1) = Framed();
            const Field *field = fields[size_t(j - 1)];
            if (!field) {
                sheet.setBlank(r, j + 1);
                continue;
            }
            WriteDataCell(sheet, r, j + 1, column, *field, S("0"));
        }
    }

    SetListPage(sheet, 3);
    return WriteUnlessLocked(sheet, fileName);
}

// ------------------------------------------------------------- riparian strips

bool ExportRiparianStripList(Dataset &uqAndi, const QString &layoutKey, const QString &fileName,
                             const QString &sheetName, const AndiListHeader &header, const QString &programFolder)
{
    const QString notFields = S("0,FuncHa");
    const std::vector<LayoutColumn> layout = ReadLayout(layoutKey, 5);
    const std::vector<const Field *> fields =
        LayoutFields(uqAndi, layout, {S("0"), S("Z"), S("FuncTyp"), S("FuncHa")});
    const int n = int(layout.size());
    const int h = HalfToEven(n);
    const int records = uqAndi.recordCount();
    const int lastDataRow = records + 8;

    SheetModel sheet(sheetName);
    sheet.protect({.password = S("kol58")});

    const auto text = [](double points, bool bold) {
        SheetStyle style;
        style.fontName = S("Arial");
        style.fontSize = points;
        style.bold = bold;
        return style;
    };

    // The head: title, subtitle and logo, the applicant's number and name.
    if (n >= 3) {
        sheet.merge(1, 1, 1, n - 2);
        sheet.merge(2, 1, 2, n - 2);
        sheet.merge(1, n - 1, 2, n - 1);
        sheet.setPicture({.file = QDir(programFolder).filePath(S("Icons/Trn_Gr.jpg")),
                          .row = 1,
                          .column = n - 1,
                          .offsetAcrossMm = 0,
                          // In its own cell: further down it would cover the
                          // column titles of rows 6 to 8.
                          .offsetDownMm = 0,
                          .scale = 1});
    }
    sheet.setText(1, n, S("Tarnovia"));
    sheet.style(1, n) = text(10, true);
    sheet.setText(1, 1, GetDefinition(S("GRSK1")));
    sheet.style(1, 1) = text(14, true);
    sheet.setRowHeight(2, kListRowHeight);
    sheet.setText(2, 1, GetDefinition(S("GRSK2")));
    sheet.style(2, 1) = text(12, true);
    sheet.style(2, 1).wrap = true;

    SheetStyle heading = text(12, true);
    heading.align = SheetStyle::Align::Center;
    for (int row : {3, 4}) {
        sheet.merge(row, 1, row, h);
        sheet.merge(row, h + 1, row, n);
    }
    sheet.setText(3, 1, GetDefinition(S("GRSK31")));
    sheet.setText(3, h + 1, GetDefinition(S("GRSK32")));
    sheet.setText(4, 1, header.regNr);
    sheet.setText(4, h + 1, header.applicantName);
    SheetStyle applicant = heading;
    applicant.fill = kYellow;
    sheet.style(3, 1) = heading;
    sheet.style(3, h + 1) = heading;
    sheet.style(4, 1) = applicant;
    sheet.style(4, h + 1) = applicant;

    sheet.merge(6, 1, 6, n);
    sheet.setText(6, 1, GetDefinition(S("GRSK4")));
    sheet.style(6, 1) = heading;

    // Column titles; the ones the applicant fills in are highlighted.
    const QString highlighted = GetDefinition(S("GRSCLST"));
    for (int j = 1; j <= n; ++j) {
        sheet.setColumnWidthMm(j, layout[size_t(j - 1)].widthMm);
        for (int row : {3, 4, 6, 7, 8})
            sheet.style(row, j).framed = true;
        sheet.setText(7, j, QStringLiteral("(%1)").arg(j));
        sheet.style(7, j).align = SheetStyle::Align::Center;
        if (highlighted.contains(QStringLiteral("#%1#").arg(j - 1)))
            sheet.style(8, j).fill = kYellow;
        sheet.setText(8, j, layout[size_t(j - 1)].title);
        sheet.style(8, j).align = SheetStyle::Align::Center;
        sheet.style(8, j).wrap = true;
    }
    // Spreadsheet programs do not always fit a row to wrapped text on
    // opening: row 8 gets the height its longest title needs.
    int titleLines = 1;
    for (const LayoutColumn &column : layout) {
        const int perLine = std::max(1, int(column.widthMm / kMmPerCharacter));
        titleLines = std::max(titleLines, int((column.title.size() + perLine - 1) / perLine));
    }
    sheet.setRowHeight(8, titleLines * kPointsPerLine);
    for (int row = 1; row <= 8; ++row)
        for (int j = 1; j <= n; ++j)
            sheet.style(row, j).locked = true;

    // One editable row per record.
    uqAndi.first();
    for (int r = 9; r <= lastDataRow; ++r, uqAndi.next()) {
        sheet.setRowHeight(r, kListRowHeight);
        for (int j = 1; j <= n; ++j) {
            const LayoutColumn &column = layout[size_t(j - 1)];
            const QString &f = column.field;
            const bool number = column.kind == QLatin1String("Nr");
            SheetStyle &style = sheet.style(r, j);
            style.framed = true;
            const Field *field = fields[size_t(j - 1)];
            const QString value = field ? field->asString() : QString();
            if (field && !OccursIn(f, notFields, false) && number && IsValidFloat(value)) {
                sheet.setNumber(r, j, ParseFloatRounded(value, 4));
            } else if (f == QLatin1String("0") && number) {
                style.numberFormat = S("0.00");
                sheet.setNumber(r, j, 0);
            } else if (f == QLatin1String("FuncTyp")) {
                // Column A (the order) is empty until the applicant fills it.
                const SheetCell *group = sheet.findCell(r, 4);
                const QString groupText = group && group->kind == SheetCell::Kind::Text ? group->text : QString();
                sheet.setFormula(r, j, QStringLiteral("CONCATENATE(RIGHT(D%1,2),A%1)").arg(r), groupText.right(2));
            } else if (f == QLatin1String("FuncHa")) {
                style.numberFormat = S("0.0000");
                sheet.setFormula(r, j, QStringLiteral("(G%1*H%1/10000)").arg(r), 0.0);
            } else if (f == QLatin1String("Z")) {
                style.align = SheetStyle::Align::Center;
                sheet.setBlank(r, j);
            } else if (f.isEmpty()) {
                sheet.setBlank(r, j);
            } else {
                sheet.setText(r, j, value);
            }
        }
    }

    // The strip areas summed per order of the water, arable land and grassland.
    const int sumsRow = lastDataRow + 2;
    sheet.merge(sumsRow, 1, sumsRow, 6);
    sheet.setText(sumsRow, 1, GetDefinition(S("GRSF1")));
    sheet.style(sumsRow, 1) = text(12, true);
    for (int order = 1; order <= 3; ++order) {
        const int r = sumsRow + order;
        for (int j = 6; j <= 10; ++j)
            sheet.style(r, j).framed = true;
        sheet.setText(r, 6, QStringLiteral("%1. Ordnung").arg(order));
        sheet.setText(r, 7, S("Ackerland ha"));
        sheet.style(r, 7).align = SheetStyle::Align::Right;
        sheet.setText(r, 9, S("Grünland ha"));
        sheet.style(r, 9).align = SheetStyle::Align::Right;
        for (const auto &[j, group, colour] : {std::tuple{8, "AL", kSkyBlue}, std::tuple{10, "GL", kGreen}}) {
            sheet.style(r, j).numberFormat = S("0.0000");
            sheet.style(r, j).fill = colour;
            sheet.setFormula(r, j,
                             QStringLiteral("SUMIF(E9:E%1,\"%2%3\",I9:I%1)").arg(lastDataRow).arg(S(group)).arg(order),
                             0.0);
        }
    }

    const int footnoteRow = lastDataRow + 7;
    sheet.merge(footnoteRow, 1, footnoteRow + 2, 10);
    sheet.setText(footnoteRow, 1, GetDefinition(S("GRSF2")));
    sheet.style(footnoteRow, 1) = text(9, false);
    sheet.style(footnoteRow, 1).wrap = true;

    for (int row = lastDataRow + 1; row <= lastDataRow + 8; ++row)
        for (int j = 1; j <= n; ++j)
            sheet.style(row, j).locked = true;

    SetListPage(sheet, 8);
    return WriteUnlessLocked(sheet, fileName);
}

// ------------------------------------------------------------- the run's files

AndiListOutcome WriteAndiListFiles(Dataset &uqAndi, const AndiListRun &run)
{
    const QString year = QString::number(run.year);
    const QString regNr10 = RegNr10(run.regNr15);
    const QString base = QDir(run.outputFolder).filePath(regNr10);
    const QString transferStem = base + S("_") + year;
    const QString planStem = transferStem + S("_PLAN") + QString::number(run.year + 1);
    const QString grazingStem = base + S("_Weide_") + year;
    const QString riparianStem = base + S("_GRS_") + year;
    const AndiListHeader header{.regNr = run.regNr15, .applicantName = run.applicantName, .applicationYear = run.year};
    const AndiListChoices &choices = run.choices;
    const AndiPdfConverter &pdf = pdfConverter();

    AndiListOutcome outcome;
    currentOutcome = &outcome;
    const auto detach = qScopeGuard([] { currentOutcome = nullptr; });
    // Scratch files of lists and prints and scratch folders of the pdf step
    // (with a copy of a workbook) that a killed run left (ScratchFiles.h).
    RemoveLeftovers();

    // Each list and each pdf on its own: one that fails is told at the end,
    // after all the others are written.
    QStringList failures;
    const auto step = [&failures](const auto &write) {
        try {
            return write();
        } catch (const std::exception &error) {
            failures << FailureText(error);
        }
        return false;
    };
    const auto toPdf = [&](const QString &stem, bool workbookWritten, int paper) {
        if (!choices.pdf || !pdf.available || !pdf.available())
            return;
        // A workbook skipped for its lock has said so; its pdf would print
        // the old workbook, which no longer matches the import.
        if (!workbookWritten) {
            if (outcome.locked.contains(stem + S(".xlsx")))
                outcome.locked << stem + S(".pdf");
            return;
        }
        // A pdf open in a viewer that locks it is skipped as a workbook is.
        if (IsFileLocked(stem + S(".pdf"))) {
            outcome.locked << stem + S(".pdf");
            return;
        }
        step([&] {
            pdf.convert(stem, paper, kLandscape);
            outcome.written << stem + S(".pdf");
            return true;
        });
    };

    if (choices.format == AndiListChoices::Format::Csv) {
        step([&] { return ExportAndiCsv(uqAndi, transferStem + S(".csv")); });
    } else {
        if (!choices.items[AndiListChoices::OnlyPlan]) {
            const bool written = step([&] { return ExportAndiXlsx(uqAndi, transferStem + S(".xlsx")); });
            toPdf(transferStem, written, kPaperA3);
        }
        if (choices.items[AndiListChoices::WithPlan] || choices.items[AndiListChoices::OnlyPlan]) {
            const bool written = step(
                [&] { return ExportPlanList(uqAndi, S("ANDINJ"), planStem + S(".xlsx"), S("ANDI") + year, header); });
            toPdf(planStem, written, kPaperA4);
        }
        if (choices.items[AndiListChoices::Grazing])
            step([&] { return ExportGrazingList(uqAndi, S("WEIDEHB"), grazingStem + S(".xlsx"), year, header); });
        if (choices.items[AndiListChoices::Riparian]) {
            const QString file = riparianStem + S(".xlsx");
            step([&] {
                return ExportRiparianStripList(uqAndi, S("GRSLST"), file, year, header, run.programFolder);
            });
            // Also after a locked file was skipped: the one there is then
            // shown. Checked and opened through the same opener.
            const AndiWorkbookOpener &opener = workbookOpener();
            if (run.openRiparianList && opener.available && opener.available() && QFileInfo::exists(file))
                step([&] {
                    opener.open(file);
                    return true;
                });
        }
    }

    if (outcome.cutTexts > 0)
        ShowMessageKind(QStringLiteral("%1 Text(e) waren länger als die %2 Zeichen, die eine Zelle aufnimmt, und "
                                       "wurden in den Listen auf diese Länge gekürzt. Die Übergabetabelle und die "
                                       "CSV-Datei enthalten sie vollständig.")
                            .arg(outcome.cutTexts)
                            .arg(kMaxCellCharacters),
                        MessageKind::Warning);
    if (!failures.isEmpty())
        throw ExchangeError((outcome.written.isEmpty()
                                 ? S("Keine der Dateien konnte geschrieben werden.\n")
                                 : S("Nicht alle Dateien konnten geschrieben werden; die übrigen sind geschrieben.\n"))
                            + failures.join(S("\n")));
    return outcome;
}
