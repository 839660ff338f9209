// The two reports on the record card's fixture: which pages of the field
// sheet appear, what its PDF says, the crop overview's pie, and printing the
// sheets of all fields into one job, with Cancel and without a printer.

#include "../records/card_fixture.h"

#include "records/anbau.h"
#include "records/core/FieldRecords.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"
#include "reports/report.h"

#include "read_only_file.h"
#include "core/services/Utf8.h"

#include <QElapsedTimer>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>

using namespace cardtest;

namespace {

QString RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return S("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of a PDF as a user copies it out of a viewer.
QString PdfText(const QString &path) { return RunTool(S("pdftotext"), {S("-layout"), path, S("-")}); }
QString PdfText(const QString &path, int firstPage, int lastPage)
{
    return RunTool(S("pdftotext"), {S("-layout"), S("-f"), QString::number(firstPage), S("-l"),
                                    QString::number(lastPage), path, S("-")});
}

int PdfPages(const QString &path)
{
    const QRegularExpressionMatch match =
        QRegularExpression(S("Pages:\\s+(\\d+)")).match(RunTool(S("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

class ReportTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // The templates the build places beside the program.
        for (const char *name : {"SchlagInfo.lrf", "Uebersicht.lrf"})
            QFile::copy(S(DIDUD_BIN_DIR "/") + S(name), box.programFolder() + QLatin1Char('/') + S(name));
        ReportOutputs().preview = [this](const PreparedDocument &document) {
            shown.push_back(document);
        };
        ReportOutputs().printer = [this]() -> std::unique_ptr<QPrinter> {
            if (noPrinter)
                return nullptr;
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(printFile());
            ++printJobs;
            return printer;
        };
        ReportOutputs().progress = [this](const QString &label, int, int) {
            labels << label;
            return !cancelWhen || !cancelWhen(label);
        };
    }
    void TearDown() override
    {
        ResetReportOutput();
        CardTest::TearDown();
    }

    QString printFile() const { return box.dataFolder() + S("/druck.pdf"); }
    std::vector<int> templatePages(const PreparedDocument &document) const
    {
        std::vector<int> pages;
        for (const PreparedPage &page : document.pages)
            if (pages.empty() || pages.back() != page.templatePage)
                pages.push_back(page.templatePage);
        return pages;
    }
    PreparedDocument sheetOf(qint64 field)
    {
        shown.clear();
        WithReportForm([field](TfmRep &form) { form.ShowSchlagInfoReport(field); });
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(messages.errors(), QString());
        return shown.empty() ? PreparedDocument() : shown.front();
    }

    std::vector<PreparedDocument> shown;
    QStringList labels;
    std::function<bool(const QString &label)> cancelWhen;
    bool noPrinter = false;
    int printJobs = 0;
};

TEST_F(ReportTest, TheFieldSheetShowsOnlyThePagesThatHaveRecords)
{
    // Field 11 has records of every kind; field 12 fertilising and plant
    // protection; field 13 none. Harvest rows bring both harvest pages.
    EXPECT_EQ(templatePages(sheetOf(11)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(templatePages(sheetOf(12)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(templatePages(sheetOf(13)), (std::vector<int>{0}));
    testdb::exec(box.databaseFile(), S("INSERT INTO bodenunt (idSchlag, BodenDatum) VALUES (13, '2025-09-01')"));
    EXPECT_EQ(templatePages(sheetOf(13)), (std::vector<int>{0, 3}));
    // The window is gone once the report was shown.
    EXPECT_FALSE(fmRep);
}

TEST_F(ReportTest, TheFieldSheetPdfSaysWhatTheCardShows)
{
    // An empty catch-crop date is stored as its mark and must print blank.
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET ZFAusDat = '1000-01-01', SaatDatum2 = '1899-12-30' WHERE idSchlag = 11"));
    const PreparedDocument sheet = sheetOf(11);
    const QString pdf = box.dataFolder() + S("/schlag.pdf");
    ExportPdf(sheet, pdf);
    const QString text = PdfText(pdf);
    for (const char *expected : {"Schlaginformation", "Anbaujahr 2025", "Koppel", "4,0000 ha", "115 Winterweichweizen",
                                 "01.10.2025",                          // sowing date
                                 "12 Kalkammonsalpeter", "119,70", "81,00", "36,00", // fertilising and its total
                                 "5 Tebuconazol 250 EW", "1,0000", "14.06.2026",     // product, amount, waiting end
                                 "20.07.2026", "80,00", "Vollreife",                 // harvest
                                 "060 Randstreifen 2.50 Meter", "30.09.2026",        // measure
                                 "Seite 1 von 10", "Seite 10 von 10"})
        EXPECT_TRUE(text.contains(S(expected))) << expected;
    EXPECT_FALSE(text.contains(S("01.01.1000")));
    EXPECT_FALSE(text.contains(S("30.12.1899")));
    // The same pages as CSV, a line per band.
    const QString csv = QString::fromUtf8(DocumentCsv(sheet));
    EXPECT_TRUE(csv.contains(S("20.07.2026;115 Winterweichweizen;Mähdrescher;Vollreife;80,00;4,0000"))) << csv.toStdString();
}

// The field sheet reads every kind of a field's records into a query of its
// own, named by the kind: a new kind without one would be missed here.
TEST_F(ReportTest, EveryKindOfAFieldsRecordsHasItsQueryInTheFieldSheet)
{
    WithReportForm([](TfmRep &form) {
        for (const FieldRecordKind &kind : FieldRecordKinds())
            EXPECT_NE(form.findChild<Dataset *>(S(kind.reportQuery)), nullptr) << kind.key;
    });
}

TEST_F(ReportTest, TheSheetShowsTotalsThatAgreeWithItsRows)
{
    // A harvest the card did not total yet: the sheet previewed from the
    // card's own button computes the totals before it reads them.
    TfmKart &kart = open();
    fmKart = &kart; // as the dispatcher has it
    ASSERT_EQ(kart.CurrentFieldKey(), 11);
    testdb::exec(box.databaseFile(), S("INSERT INTO ernte (idSchlag, ErnDatum, ErnMenge, ErnFl, ErnErlDt, Nebenleist) "
                                       "VALUES (11, '2026-07-25', 50, 2, 10, 0)"));
    shown.clear();
    QTest::mouseClick(kart.bbtnKSchlagInfo, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u) << messages.errors().toStdString();
    const QStringList texts = shown.front().pages.at(7).texts();
    // 80 dt/ha × 20 €/dt + 50 dt/ha × 10 €/dt; (80 × 4 + 50 × 2) dt / 4 ha.
    EXPECT_TRUE(texts.contains(S("Erlös 2.100,00 €"))) << texts.join(S(" | ")).toStdString();
    EXPECT_TRUE(texts.contains(S("Ertrag 105,00 dt/ha"))) << texts.join(S(" | ")).toStdString();
    EXPECT_EQ(value(S("SELECT SumErnte FROM schlag WHERE idSchlag = 11")), QVariant(2100.0));
}

TEST_F(ReportTest, ADatabaseThatCanOnlyBeReadStillGivesItsSheet)
{
    // A database from a read-only medium: the card cannot store totals, the
    // sheet shows the stored ones instead of failing.
    ReadOnlyFile readOnly(box.databaseFile());
    if (!readOnly.usable())
        GTEST_SKIP() << "the file can still be written here";
    dmDidud->ucFeldra->close();
    dmDidud->ucFeldra->open(box.databaseFile());
    ASSERT_TRUE(dmDidud->ucFeldra->isReadOnly());
    TfmKart &kart = open();
    fmKart = &kart;
    messages.clear();
    const PreparedDocument sheet = sheetOf(11);
    EXPECT_FALSE(sheet.isEmpty());
    EXPECT_EQ(messages.errors(), QString());
}

TEST_F(ReportTest, TheOverviewPieSharesTheAreaPerCropAndHarvestYear)
{
    testdb::exec(box.databaseFile(), S(R"(
        UPDATE schlag SET SchlagHa = 10, HauptfrNr = '115 Winterweizen', Erntejahr = '2026' WHERE idSchlag = 11;
        UPDATE schlag SET SchlagHa = 5, HauptfrNr = '311 Winterraps', Erntejahr = '2026' WHERE idSchlag = 12;
        UPDATE schlag SET SchlagHa = 3, HauptfrNr = '411 Silomais', Erntejahr = '2026' WHERE idSchlag = 13;
        INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr, Erntejahr)
            VALUES (1, '2025', 5, 'Nachbau', 2, '411 Silomais', '2027');)"));
    QStringList marks;
    bool pictureFilled = false;
    ReportOutputs().preview = [&](const PreparedDocument &document) {
        shown.push_back(document);
        ASSERT_TRUE(fmRep);
        for (int i = 0; i < int(fmRep->Chart().slices().size()); ++i)
            marks << fmRep->Chart().markText(i);
        for (const PreparedBand &band : document.pages.at(0).bands)
            for (const PreparedItem &item : band.items)
                if (item.kind == ReportItemKind::Picture)
                    pictureFilled = !item.picture.isNull();
    };
    fmMain->umUeberAnbau->trigger(); // "Übersicht / Anbau"
    ASSERT_EQ(shown.size(), 1u) << messages.errors().toStdString();
    // 20 ha without the unfarmed field 14; the same crop in two harvest
    // years is two slices.
    EXPECT_EQ(marks, (QStringList{S("115 Winterweizen 2026 50,00%"), S("311 Winterraps 2026 25,00%"),
                                  S("411 Silomais 2026 15,00%"), S("411 Silomais 2027 10,00%")}));
    EXPECT_TRUE(pictureFilled);
    const QStringList texts = shown.front().pages.at(0).texts();
    EXPECT_FALSE(texts.join(S("|")).contains(S("Brache")));
    EXPECT_TRUE(texts.contains(S("20,0000"))) << texts.join(S(" | ")).toStdString();
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_FALSE(fmRep);
}

TEST_F(ReportTest, PrintingAllSheetsMakesOneJobAndCancelEndsIt)
{
    // Four fields in 2025, the unfarmed one included; every template page
    // is printed, with or without records.
    fmMain->umUeberSchlag->trigger(); // "Drucken SchlagInfo (Alle)", message 17 answered Yes
    EXPECT_EQ(messages.numbers(), QList<int>{17});
    EXPECT_EQ(messages.errors(), QString());
    EXPECT_EQ(printJobs, 1);
    EXPECT_EQ(PdfPages(printFile()), 40);
    EXPECT_TRUE(PdfText(printFile()).contains(S("Brache")));
    EXPECT_TRUE(labels.contains(S("Schlag 4 von 4: Schlaginfo von Schlag 4 Brache")));
    // Each sheet (ten pages, in field order) shows its own field's records
    // and no other field's.
    const struct {
        const char *field;
        QStringList has, hasNot;
    } sheets[] = {
        {"Koppel", {S("Kalkammonsalpeter"), S("Tebuconazol")}, {S("Gelöschter"), S("Altes Mittel")}},
        {"Heide", {S("Gelöschter"), S("Altes Mittel")}, {S("Kalkammonsalpeter"), S("Tebuconazol")}},
        {"Bruch", {}, {S("Kalkammonsalpeter"), S("Gelöschter")}},
        {"Brache", {}, {S("Kalkammonsalpeter"), S("Gelöschter")}},
    };
    for (int sheet = 0; sheet < 4; ++sheet) {
        SCOPED_TRACE(sheets[sheet].field);
        const QString text = PdfText(printFile(), sheet * 10 + 1, sheet * 10 + 10);
        EXPECT_TRUE(text.contains(S(sheets[sheet].field)));
        for (const QString &word : sheets[sheet].has)
            EXPECT_TRUE(text.contains(word)) << word.toStdString();
        for (const QString &word : sheets[sheet].hasNot)
            EXPECT_FALSE(text.contains(word)) << word.toStdString();
    }

    // Cancel while the third sheet is prepared: two sheets are printed,
    // nothing is asked again and no error is shown.
    QFile::remove(printFile());
    messages.clear();
    cancelWhen = [](const QString &label) { return label.startsWith(S("Schlag 3 von 4")); };
    fmMain->umUeberSchlag->trigger();
    EXPECT_EQ(messages.numbers(), QList<int>{17});
    EXPECT_EQ(PdfPages(printFile()), 20);

    // No: nothing is printed.
    QFile::remove(printFile());
    messages.clear();
    messages.answers = {MessageAnswer::No};
    fmMain->umUeberSchlag->trigger();
    EXPECT_FALSE(QFile::exists(printFile()));
}

// Without a printer "Drucken SchlagInfo (Alle)" says so before it asks
// whether to print, and names the ways on: a printer to set up, or a sheet
// saved as PDF from the preview.
TEST_F(ReportTest, WithoutAPrinterNothingCountsAsPrintedAndThePreviewStillWorks)
{
    noPrinter = true;
    fmMain->umUeberSchlag->trigger();
    EXPECT_FALSE(messages.numbers().contains(17)) << "asked although nothing can be printed";
    ASSERT_EQ(messages.size(), 1);
    const QString text = messages.at(0).text;
    EXPECT_TRUE(text.startsWith(S("Es ist kein Drucker eingerichtet"))) << text.toStdString();
    for (const QString &part : {S("Drucker einrichten"), S("Vorschau"), S("„Speichern“"), S("PDF")})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
    EXPECT_FALSE(QFile::exists(printFile()));
    EXPECT_FALSE(fmRep);
    messages.clear();
    EXPECT_FALSE(sheetOf(11).isEmpty());
}

TEST_F(ReportTest, ACancelledPreparationShowsNoPreviewAndClosesTheReport)
{
    cancelWhen = [](const QString &) { return true; };
    WithReportForm([](TfmRep &form) { form.ShowSchlagInfoReport(11); });
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(fmRep);
    EXPECT_EQ(messages.errors(), QString());
}

// With the real progress window and the real preview: while the preview
// stays open, well past the progress window's own show delay, no progress
// window comes over it and the preview is the window the user works in.
TEST_F(ReportTest, TheProgressWindowNeverComesBackOverAnOpenPreview)
{
    ResetReportOutput();
    TfmAnb planning(fmMain);
    planning.show();
    const struct {
        const char *name;
        std::function<void()> open;
    } reports[] = {
        {"Übersicht / Anbau", [] { fmMain->umUeberAnbau->trigger(); }},
        {"Übersicht of crop planning", [&planning] { Click(planning.bbtnAnbInfo); }},
        {"Schlaginfo", [] { WithReportForm([](TfmRep &form) { form.ShowSchlagInfoReport(11); }); }},
    };
    for (const auto &report : reports) {
        SCOPED_TRACE(report.name);
        bool previewSeen = false;
        bool progressOverPreview = false;
        bool previewModal = false;
        QElapsedTimer sincePreview;
        QElapsedTimer overall;
        overall.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            TReportPreview *preview = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *p = qobject_cast<TReportPreview *>(w); p && p->isVisible())
                    preview = p;
            }
            if (!preview) {
                if (overall.elapsed() > 20000)
                    watch.stop(); // the preview never came: the expectations below fail
                return;
            }
            if (!previewSeen) {
                previewSeen = true;
                sincePreview.start();
            }
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog *>(w) && w->isVisible())
                    progressOverPreview = true;
            if (sincePreview.elapsed() >= 1200) {
                previewModal = QApplication::activeModalWidget() == preview;
                watch.stop();
                preview->reject();
            }
        });
        watch.start(25);
        report.open();
        watch.stop();
        EXPECT_TRUE(previewSeen);
        EXPECT_FALSE(progressOverPreview);
        EXPECT_TRUE(previewModal);
        EXPECT_EQ(messages.errors(), QString());
        EXPECT_FALSE(fmRep);
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QProgressDialog *>(w) && w->isVisible());
    }
}

// Without any farm the overview is empty, as for a year without fields.
TEST_F(ReportTest, TheOverviewOfADatabaseWithoutFarmsIsEmpty)
{
    testdb::exec(box.databaseFile(), S("DELETE FROM schlag; DELETE FROM betrieb;"));
    dmDidud->uqBetr->refresh();
    ASSERT_TRUE(dmDidud->uqBetr->isEmpty());
    fmMain->umUeberAnbau->trigger();
    EXPECT_EQ(messages.errors(), QString());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown.front().pages.empty());
    EXPECT_FALSE(shown.front().pages.at(0).texts().join(S("|")).contains(S("Koppel")));
    EXPECT_FALSE(fmRep);
}

} // namespace
