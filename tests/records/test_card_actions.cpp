// The record card's actions that lead out of it, driven from its buttons:
// the field sheet of one field or of several, the map link, the folder of
// agri-environment documents and the catch-crop details.

#include "card_fixture.h"

#include "core/services/os/FileServices.h"
#include "core/services/IniFile.h"
#include "records/anbzf.h"
#include "records/dgbilanz.h"
#include "records/erntekart.h"
#include "spreadsheet_recorder.h"
#include "reports/report.h"
#include "core/services/Utf8.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

using namespace cardtest;

namespace {

int PdfPages(const QString &path)
{
    QProcess process;
    process.start(S("pdfinfo"), {path});
    process.waitForFinished(60000);
    const QRegularExpressionMatch match =
        QRegularExpression(S("Pages:\\s+(\\d+)")).match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Runs `act` once the modal dialog `dialog` is up (its window is shown),
// from inside its own event loop.
template <class Dialog>
void WhenShown(QPointer<Dialog> &dialog, std::function<void()> act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &dialog, act] {
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start(5);
}

class CardActionTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        for (const char *name : {"SchlagInfo.lrf", "Uebersicht.lrf"})
            QFile::copy(S(DIDUD_BIN_DIR "/") + S(name), box.programFolder() + QLatin1Char('/') + S(name));
        ReportOutputs().preview = [this](const PreparedDocument &document) { previewed << document.pages.size(); };
        ReportOutputs().printer = [this]() {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(printFile());
            return printer;
        };
        ReportOutputs().progress = [](const QString &, int, int) { return true; };
        fmKart = &open();
    }
    void TearDown() override
    {
        ResetReportOutput();
        CardTest::TearDown();
    }
    QString printFile() const { return box.dataFolder() + S("/druck.pdf"); }

    QList<size_t> previewed;
    QStringList opened;
    ScopedDocumentOpener opener{[this](const QString &path, QString *) {
        opened << path;
        return true;
    }};
};

TEST_F(CardActionTest, OneFieldIsPreviewedSeveralArePrintedAndTheCardStaysOnItsField)
{
    // One field: its sheet in the preview, nothing asked.
    Click(card->bbtnKSchlagInfo);
    EXPECT_EQ(previewed, QList<size_t>{10});
    EXPECT_TRUE(messages.isEmpty()) << messages.errors().toStdString();

    // Fields 1, 3 and 2 selected, 2 shown: message 32, then three sheets in
    // one job (all template pages each).
    clickField(0);
    clickField(2, Qt::ControlModifier);
    clickField(1, Qt::ControlModifier);
    ASSERT_EQ(card->FieldKey(), 12);
    ASSERT_EQ(card->FieldGrid()->SelectedRowCount(), 3);
    messages.clear();
    Click(card->bbtnKSchlagInfo);
    EXPECT_EQ(messages.numbers(), QList<int>{32});
    EXPECT_EQ(PdfPages(printFile()), 30);
    // Back on the field shown, with its own records in the pages' lists.
    EXPECT_EQ(card->FieldKey(), 12);
    EXPECT_EQ(card->CurrentFieldKey(), 12);
    EXPECT_EQ(card->Detail(CardPanel::KDg)->fieldByName(S("idSchlag")).asInteger(), 12);
    EXPECT_EQ(card->Detail(CardPanel::KDg)->recordCount(), 1);

    // The totals the sheets wrote into the card count as no change: leaving
    // a page asks nothing.
    messages.clear();
    showPage(CardPanel::KErn);
    showPage(CardPanel::KDg);
    EXPECT_TRUE(messages.isEmpty()) << messages.numbers().size();

    // No to message 32 prints nothing.
    QFile::remove(printFile());
    messages.answers = {MessageAnswer::No};
    Click(card->bbtnKSchlagInfo);
    EXPECT_FALSE(QFile::exists(printFile()));
}

// Several fields and no printer: said before the question, with the ways on.
TEST_F(CardActionTest, WithoutAPrinterSeveralFieldsAreNotAskedForAndTheWaysOnAreNamed)
{
    ReportOutputs().printer = [] { return std::unique_ptr<QPrinter>(); };
    clickField(0);
    clickField(2, Qt::ControlModifier);
    clickField(1, Qt::ControlModifier);
    ASSERT_EQ(card->FieldGrid()->SelectedRowCount(), 3);
    messages.clear();
    Click(card->bbtnKSchlagInfo);
    EXPECT_FALSE(messages.numbers().contains(32)) << "asked although nothing can be printed";
    ASSERT_EQ(messages.size(), 1);
    const QString text = messages.at(0).text;
    EXPECT_TRUE(text.startsWith(S("Es ist kein Drucker eingerichtet"))) << text.toStdString();
    for (const QString &part : {S("Drucker einrichten"), S("Vorschau"), S("PDF")})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
    EXPECT_FALSE(QFile::exists(printFile()));
}

TEST_F(CardActionTest, TheMapLinkOpensOnlyAWebAddress)
{
    const QString ini = box.programFolder() + S("/ZEDeza.ini");
    struct Case {
        const char *sla;
        bool opens;
    };
    for (const Case &c : {Case{"https://karten.example.de/schlag?id=1", true}, Case{"http://gis.local/", true},
                          Case{"/usr/bin/xterm", false}, Case{"file:///etc/passwd", false}, Case{"", false},
                          Case{"karten.example.de", false}}) {
        ASSERT_TRUE(WriteIniValue(ini, S("Gis"), S("Sla"), S(c.sla)));
        opened.clear();
        Click(card->bbtnKGis);
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.sla;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CardActionTest, TheMeasuresFolderOpensOrSaysItCannot)
{
    clickField(0); // the page's inputs, and the button among them, are usable for a chosen field
    showPage(CardPanel::KAum);
    Click(card->bbtnKAumAndi);
    EXPECT_EQ(messages.numbers(), QList<int>{20});
    EXPECT_TRUE(opened.isEmpty());
    messages.clear();
    ASSERT_TRUE(QDir().mkpath(PrgConf.DataFolder + S("/AUM")));
    Click(card->bbtnKAumAndi);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().endsWith(S("/AUM")));
}

TEST_F(CardActionTest, TheCatchCropButtonFollowsTheFieldAndShowsItReadOnly)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET Zwischenfr = '040 Senf', ZFErn = '010 Beweidung' WHERE idSchlag = 12"));
    card.reset();
    fmKart = &open();
    EXPECT_FALSE(card->bbtnKAZF->isEnabled());
    clickField(1);
    EXPECT_TRUE(card->bbtnKAZF->isEnabled());
    bool readOnly = false;
    WhenShown(fmAZF, [&] {
        readOnly = !fmAZF->bbtnAZFSave->isEnabled();
        fmAZF->close();
    });
    Click(card->bbtnKAZF);
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(fmAZF);
    clickField(2);
    EXPECT_FALSE(card->bbtnKAZF->isEnabled());
}

TEST_F(CardActionTest, BalanceAndHarvestDetailsOpenForWhatTheCardShows)
{
    // Field 11's main crop "115 Winterweichweizen": the 2023-2030 need of 115.
    clickField(0);
    showPage(CardPanel::KDg);
    QString need;
    WhenShown(fmDgBlz, [&] {
        need = fmDgBlz->meDgBNBed->text();
        fmDgBlz->close();
    });
    Click(card->bbtnKDgBil);
    EXPECT_EQ(need, S("230,00"));
    EXPECT_FALSE(fmDgBlz);

    // The harvest on display, whatever the harvest list stood on.
    showPage(CardPanel::KErn);
    QString date;
    WhenShown(fmEKVX, [&] {
        TypeInto(fmEKVX->findChild<MaskEdit *>(S("meEKLager")), S("Halle 2"));
        Click(fmEKVX->findChild<QAbstractButton *>(S("bbtnEKartSave")));
        fmEKVX->close();
    });
    Click(card->bbtnErnKart);
    EXPECT_EQ(value(S("SELECT ErnLager FROM ernte WHERE idErnte = 1")), QVariant(S("Halle 2")));
    EXPECT_FALSE(fmEKVX);
    EXPECT_EQ(messages.errors(), QString());
}

TEST_F(CardActionTest, TheOrdinanceWorkbookIsMadeFromTheTemplateAskedForAndOpenedCleared)
{
    SpreadsheetRecorder calc;
    clickField(0);
    showPage(CardPanel::KDg);
    const QString dvo = PrgConf.DataFolder + S("/DVO");
    const QString workbook = dvo + S("/AnwDvo2025.xlsm");

    // No template: nothing to open, and no empty workbook left behind.
    Click(card->bbtnKDgDvo);
    EXPECT_EQ(messages.numbers(), QList<int>{20});
    EXPECT_TRUE(calc.calls().isEmpty());
    EXPECT_FALSE(QFile::exists(workbook));

    // The template becomes the year's workbook, then message 31; Yes opens it
    // with the six input ranges of "Bedarf Herbst" to clear.
    ASSERT_TRUE(QDir().mkpath(dvo));
    sandbox::writeBytes(dvo + S("/Bedarfsmappe.xlsm"), "Vorlage");
    messages.clear();
    Click(card->bbtnKDgDvo);
    EXPECT_EQ(messages.numbers(), QList<int>{31});
    EXPECT_EQ(sandbox::readBytes(workbook), QByteArray("Vorlage"));
    ASSERT_EQ(calc.calls().size(), 1);
    const SpreadsheetCall &call = calc.calls().front();
    EXPECT_EQ(call.fileName, workbook);
    EXPECT_EQ(call.sheetName, S("Bedarf Herbst"));
    EXPECT_TRUE(call.clear);
    EXPECT_EQ(call.firstCells, S("A10;H10;M10;O10;U10;AD10;"));
    EXPECT_EQ(call.lastCells, S("F500;J500;M500;P500;X500;AD500;"));

    // The user's workbook of the year is kept; No opens nothing.
    sandbox::writeBytes(workbook, "Eingaben des Jahres");
    messages.answers = {MessageAnswer::No};
    Click(card->bbtnKDgDvo);
    EXPECT_EQ(sandbox::readBytes(workbook), QByteArray("Eingaben des Jahres"));
    EXPECT_EQ(calc.calls().size(), 1);
}

} // namespace
