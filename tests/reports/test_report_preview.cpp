// The report preview driven as a user drives it: buttons, keys and the search
// field on a hand-made three-page document. The file chooser, the print
// dialog and the manual's viewer are answered by the test; what Save and
// Print write is read back from the files.
#include "core/services/struktur.h"
#include "core/widgets/OsServices.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"

#include "messages.h"
#include "scoped_settings.h"
#include "typing.h"
#include "write_failure.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Builds one text item, 80 wide and 7 high, with its top left at (x, y), set in 12-point DejaVu
// Sans with both trailing font flags false.
PreparedItem Text(double x, double y, const QString &text)
{
    PreparedItem item;
    item.rect = QRectF(x, y, 80, 7);
    item.text = text;
    item.font = ReportFont{QStringLiteral("DejaVu Sans"), 12, false, false};
    return item;
}

// Builds a page of two bands: a title band at y 12 holding `heading`, and a Data band at y 30
// holding `left` at x 15 and `right` at x 100. The title band's kind is left at its default.
PreparedPage Page(const QString &heading, const QString &left, const QString &right)
{
    PreparedPage page;
    PreparedBand title;
    title.rect = QRectF(15, 12, 180, 10);
    title.items = {Text(15, 12, heading)};
    PreparedBand data;
    data.kind = ReportBandKind::Data;
    data.rect = QRectF(15, 30, 180, 8);
    data.items = {Text(15, 30, left), Text(100, 30, right)};
    page.bands = {title, data};
    return page;
}

// "Weizen" stands on the first and the last page.
PreparedDocument ThreePages()
{
    PreparedDocument document;
    document.name = QStringLiteral("Feldblatt");
    // The find and save tests depend on this text: "Weizen" is on pages 0 and 2 (inside "Weizen 82
    // dt/ha"), "Kalkammonsalpeter" is only on page 1, and each heading opens its own page.
    document.pages = {Page(QStringLiteral("Feldblatt Nord"), QStringLiteral("Hauptfrucht"), QStringLiteral("Weizen")),
                      Page(QStringLiteral("Düngung"), QStringLiteral("Kalkammonsalpeter"), QStringLiteral("2,5 dt/ha")),
                      Page(QStringLiteral("Ernte"), QStringLiteral("Weizen 82 dt/ha"), QStringLiteral("trocken"))};
    return document;
}

// The text of a PDF file, one entry per page (pdftotext, of poppler-utils,
// ends every page with a form feed).
QStringList PdfPages(const QString &path)
{
    // The "-" argument makes pdftotext write to standard output. UTF-8 keeps umlauts such as
    // "Düngung" comparable to QString literals.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                  QStringLiteral("-")});
    // A timeout after 30 s or a non-zero exit returns a single entry holding the error text, so a
    // caller's page-count assertion fails and prints why.
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {QStringLiteral("pdftotext failed: ") + QString::fromUtf8(pdftotext.readAllStandardError())};
    // Splitting on the form feed leaves an empty entry at the end. For example, "a\fb\fc\f"
    // becomes ["a", "b", "c", ""], which is three pages once the last entry is dropped.
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    pages.removeLast(); // after the last page's form feed
    return pages;
}

// Each test gets a fresh temporary folder, a fresh message recorder and fresh hook answers. The
// preview is held by a unique_ptr, so calling open() again destroys the previous dialog and
// replaces it.
class ReportPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Save and print write into this folder, so a test cannot go on without it.
        ASSERT_TRUE(dir.isValid());
    }

    // Opens the preview, shown and active, with the outside answered by the
    // members below.
    // With `realSaveDialog` "Speichern" asks in Qt's own file dialog.
    TReportPreview &open(const PreparedDocument &document = ThreePages(), bool realSaveDialog = false)
    {
        // The hooks replace every call the preview makes to the outside world: file chooser,
        // printer check, print dialog and manual viewer.
        ReportPreviewHooks hooks;
        // The hook records what the preview suggested and offered, then returns whatever
        // saveAnswer holds at that moment. A default-constructed saveAnswer stands for a cancelled
        // chooser.
        if (!realSaveDialog)
            hooks.chooseSaveFile = [this](QWidget *, const QString &suggested, const QStringList &filters) {
                suggestedPath = suggested;
                filtersOffered = filters;
                return saveAnswer;
            };
        // Each lambda captures `this` and reads the members when it is called, so a test may
        // change printerInstalled or printerAnswer after open().
        hooks.printerInstalled = [this] { return printerInstalled; };
        // The hook records the page count the dialog was asked with. An empty printerAnswer yields
        // nullptr, which the cancel test uses as a dismissed print dialog.
        hooks.choosePrinter = [this](QWidget *, int pageCount) -> std::unique_ptr<QPrinter> {
            printerAskedFor = pageCount;
            return printerAnswer ? printerAnswer() : nullptr;
        };
        // Every request to open the manual is appended, so the help test can check both how often
        // it was asked and with which folder.
        hooks.openManual = [this](const QString &folder) { manualsOpened << folder; };
        hooks.programFolder = QStringLiteral("/opt/didud/");
        // Key clicks only reach an active window, so the preview is activated before returning.
        // EXPECT is used rather than ASSERT because this function returns a reference.
        preview = std::make_unique<TReportPreview>(document, nullptr, std::move(hooks));
        preview->show();
        QApplication::setActiveWindow(preview.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(preview.get()));
        return *preview;
    }

    // Looks up a descendant widget by object name. T defaults to QToolButton because most controls
    // looked up are buttons. A missing name is reported as a failure, but null is still returned.
    template <typename T = QToolButton>
    T *find(const char *name) const
    {
        T *widget = preview->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString pageText() const { return find<QLabel>("lblPage")->text(); }
    QString statusText() const { return find<QStatusBar>("sbStatus")->currentMessage(); }
    // Lists only plain files in the temporary folder. The cancel test uses it to show that nothing
    // was written.
    QStringList filesWritten() const { return QDir(dir.path()).entryList(QDir::Files); }

    // Stands in for the print dialog's answer: a PDF printer that writes druck.pdf into the
    // temporary folder. from and to are set only for PageRange and are 1-based, so (2, 3) selects
    // the second and third pages.
    std::unique_ptr<QPrinter> pdfPrinter(QPrinter::PrintRange range, int from = 0, int to = 0) const
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(QStringLiteral("druck.pdf")));
        printer->setPrintRange(range);
        if (range == QPrinter::PageRange)
            printer->setFromTo(from, to);
        return printer;
    }

    QTemporaryDir dir;
    MessageRecorder messages;
    std::unique_ptr<TReportPreview> preview;

    QString suggestedPath;
    QStringList filtersOffered;
    // When default-constructed, the save hook answers as if the chooser was cancelled.
    PreviewSaveChoice saveAnswer;
    bool printerInstalled = true;
    // Stays 0 unless the print dialog was asked for, which is how the tests tell whether it was
    // asked at all.
    int printerAskedFor = 0;
    std::function<std::unique_ptr<QPrinter>()> printerAnswer;
    QStringList manualsOpened;
};

TEST_F(ReportPreviewTest, ButtonsKeysAndThePageNumberMoveThroughThePages)
{
    // The title carries the document's name after "Vorschau – ".
    TReportPreview &dialog = open();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vorschau – Feldblatt"));
    EXPECT_EQ(pageText(), QStringLiteral("Seite 1 von 3"));
    // On the first page there is nothing before it, so First and Prior start out disabled.
    EXPECT_FALSE(find("btnFirst")->isEnabled());
    EXPECT_FALSE(find("btnPrior")->isEnabled());

    QWidget *pages = find<QScrollArea>("saPages");
    // Each step first gives the page area the focus, so PageUp and PageDown reach it and not some
    // other control.
    const auto key = [pages](Qt::Key key) {
        return [pages, key] {
            pages->setFocus();
            QTest::keyClick(pages, key);
        };
    };
    const auto click = [this](const char *name) { return [this, name] { Click(find(name)); }; };
    // The spin box counts from 1 while currentPage() counts from 0. Typing "3" and pressing Return
    // is therefore expected to land on page 2.
    const auto typePage = [this](const char *number) {
        return [this, number] {
            TypeInto(find<QSpinBox>("sePage"), QString::fromLatin1(number));
            QTest::keyClick(find<QSpinBox>("sePage"), Qt::Key_Return);
        };
    };
    // Each step begins where the previous one left off. The expected page is 0-based: Next, Next
    // gives 2, PgUp gives 1, and so on down to "number 1", which gives 0.
    const struct {
        const char *step;
        std::function<void()> act;
        int page;
    } steps[] = {
        {"Next", click("btnNext"), 1},     {"Next", click("btnNext"), 2},   {"PgUp", key(Qt::Key_PageUp), 1},
        {"PgDn", key(Qt::Key_PageDown), 2}, {"First", click("btnFirst"), 0}, {"Last", click("btnLast"), 2},
        {"Prior", click("btnPrior"), 1},   {"number 3", typePage("3"), 2},  {"number 1", typePage("1"), 0},
    };
    // After every step, the label, the spin box and the Prior/Next buttons must all agree with
    // currentPage(). Prior is enabled only after page 0, and Next only before page 2.
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(dialog.currentPage(), step.page) << step.step;
        EXPECT_EQ(pageText(), QStringLiteral("Seite %1 von 3").arg(step.page + 1)) << step.step;
        EXPECT_EQ(find<QSpinBox>("sePage")->value(), step.page + 1) << step.step;
        EXPECT_EQ(find("btnPrior")->isEnabled(), step.page > 0) << step.step;
        EXPECT_EQ(find("btnNext")->isEnabled(), step.page < 2) << step.step;
    }
    // Paging back and forth never raises a message box.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ReportPreviewTest, FindJumpsToTheNextPageWithTheTextAndWrapsAround)
{
    TReportPreview &dialog = open();
    QLineEdit *text = find<QLineEdit>("edFind");

    // A new text counts the page on display; Enter, F3 and the button go on.
    TypeInto(text, QStringLiteral("weizen"));
    // A new search text starts on the page on display. Page 0 already holds "Weizen", so the
    // lowercase text matches and the preview stays on page 0.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(dialog.currentPage(), 0);
    // F3 continues past the current page, skips page 1 (no match) and lands on page 2.
    QTest::keyClick(text, Qt::Key_F3);
    EXPECT_EQ(dialog.currentPage(), 2);
    // An ordinary hit leaves the status bar empty. Only wrapping around or a miss writes to it.
    EXPECT_EQ(statusText(), QString());
    // Nothing follows page 2, so the search wraps to page 0 and says so in the status bar.
    Click(find("btnFind"));
    EXPECT_EQ(dialog.currentPage(), 0);
    EXPECT_EQ(statusText(), QStringLiteral("Suche am Anfang fortgesetzt."));

    // The uppercase "KALK" still finds "Kalkammonsalpeter", which is only on page 1.
    TypeInto(text, QStringLiteral("KALK"));
    Click(find("btnFind"));
    EXPECT_EQ(dialog.currentPage(), 1);
    EXPECT_EQ(pageText(), QStringLiteral("Seite 2 von 3"));

    // A text found on no page leaves the current page unchanged and reports the miss in the status
    // bar only.
    TypeInto(text, QStringLiteral("Hafer"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(dialog.currentPage(), 1);
    EXPECT_EQ(statusText(), QStringLiteral("„Hafer“ nicht gefunden."));
    EXPECT_TRUE(messages.isEmpty()) << "no box for a text that is not there";
    EXPECT_TRUE(dialog.isVisible()) << "Enter in the search field must not close the preview";
}

TEST_F(ReportPreviewTest, SavesAsTheChosenFilterSaysAndAddsAMissingExtension)
{
    // The document is kept so the expected CSV bytes can be computed from it with DocumentCsv.
    const PreparedDocument document = ThreePages();
    // The chosen filter decides the format. Its extension is added only when the typed name lacks
    // it, compared without regard to case: "liste.CSV" stays as typed, while "tabelle.pdf" under
    // the CSV filter becomes "tabelle.pdf.csv".
    const struct {
        const char *typed;
        const char *filter;
        const char *written;
    } cases[] = {
        {"blatt", kPreviewPdfFilter, "blatt.pdf"},
        {"blatt", kPreviewCsvFilter, "blatt.csv"},
        {"liste.CSV", kPreviewCsvFilter, "liste.CSV"},
        {"tabelle.pdf", kPreviewCsvFilter, "tabelle.pdf.csv"},
    };
    for (const auto &c : cases) {
        // Each case opens a fresh preview, which also replaces the one from the previous case.
        open();
        saveAnswer = {dir.filePath(QLatin1String(c.typed)), QLatin1String(c.filter)};
        Click(find("btnSave"));
        // PDF is offered first, and the suggested name is the document's name with ".pdf".
        EXPECT_EQ(filtersOffered, (QStringList{"PDF-Datei (*.pdf)", "CSV-Datei (*.csv)"}));
        EXPECT_TRUE(suggestedPath.endsWith(QStringLiteral("/Feldblatt.pdf"))) << suggestedPath.toStdString();
        const QString path = dir.filePath(QLatin1String(c.written));
        ASSERT_TRUE(QFile::exists(path)) << c.written;
        // The PDF is read back through pdftotext: it must have three pages, each with its own
        // text.
        if (path.endsWith(QStringLiteral(".pdf"))) {
            const QStringList pages = PdfPages(path);
            ASSERT_EQ(pages.size(), 3) << pages.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(pages[0].contains(QStringLiteral("Feldblatt Nord")));
            EXPECT_TRUE(pages[1].contains(QStringLiteral("Kalkammonsalpeter")));
            EXPECT_TRUE(pages[2].contains(QStringLiteral("Weizen 82 dt/ha")));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray csv = file.readAll();
            // The CSV must match DocumentCsv byte for byte. Its data rows join the cells with ";"
            // and end with CRLF.
            EXPECT_EQ(csv, DocumentCsv(document));
            EXPECT_TRUE(csv.contains("Kalkammonsalpeter;2,5 dt/ha\r\n"));
        }
        EXPECT_TRUE(statusText().startsWith(QStringLiteral("Gespeichert: "))) << c.written;
        // Removing the file keeps the temporary folder holding at most one file from each case.
        QFile::remove(path);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.errors().toStdString();
}

// The first "Speichern" starts in the user's documents folder (or the home
// folder), never in the hidden data folder; after a choice, where the last
// file dialog was closed.
TEST_F(ReportPreviewTest, SaveDialogStartsInTheDocumentsFolderThenWhereTheLastFileDialogClosed)
{
    QTemporaryDir data;
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    // The scope guard restores the data folder and forgets the remembered folder even when an
    // ASSERT leaves the test early, so later tests are not affected.
    const QString previousData = PrgConf.DataFolder;
    PrgConf.DataFolder = data.path();
    const auto restore = qScopeGuard([previousData] {
        PrgConf.DataFolder = previousData;
        RememberFileDialogFolder(QString());
    });
    // HOME points at an empty temporary folder, and XDG_CONFIG_HOME is replaced, so the folder
    // settings are looked for under the new home's .config, where the test writes them below.
    const ScopedEnvironmentVariable homeVariable("HOME", QFile::encodeName(home.path()));
    const ScopedEnvironmentVariable configVariable("XDG_CONFIG_HOME", QByteArray());
    // Forgets any folder remembered by an earlier file dialog so the first dialog starts from the
    // defaults.
    RememberFileDialogFolder(QString());
    open(ThreePages(), true);

    // Clicks "Speichern", notes where its dialog stands and what it suggests,
    // then saves as `chosen` or cancels.
    struct Shown {
        QString folder;
        QString fileName;
    };
    // Click blocks while the modal dialog runs. The zero timer therefore fires inside the dialog's
    // event loop, reads the folder and the name field, then cancels the dialog or selects `chosen`
    // and accepts it. ASSERT_NE only leaves the timer lambda.
    const auto save = [this](const QString &chosen) {
        Shown shown;
        QTimer::singleShot(0, [&shown, chosen] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown.folder = dialog->directory().absolutePath();
            shown.fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            if (chosen.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(chosen);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        Click(find("btnSave"));
        return shown;
    };

    // No documents folder named: the home folder, with the document's name
    // filled in.
    Shown shown = save({});
    // With no documents folder named, the dialog starts in HOME.
    EXPECT_EQ(shown.folder, QDir(home.path()).absolutePath());
    EXPECT_EQ(shown.fileName, QStringLiteral("Feldblatt.pdf"));

    // The documents folder of the user's folder settings.
    const QString documents = QDir(home.path()).filePath(QStringLiteral("Dokumente"));
    QDir().mkpath(documents);
    QDir().mkpath(home.filePath(QStringLiteral(".config")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    dirs.close();
    shown = save({});
    EXPECT_EQ(shown.folder, documents);
    EXPECT_EQ(shown.fileName, QStringLiteral("Feldblatt.pdf"));

    // Saved elsewhere: the next file dialog, this one or another, starts there.
    const QString saved = QDir(elsewhere.path()).filePath(QStringLiteral("Blatt.pdf"));
    // Saving in another folder makes that folder the one remembered.
    save(saved);
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(save({}).folder, QDir(elsewhere.path()).absolutePath());
    // The remembered folder is shared: FileDialogStartFolder with no argument also returns it, so
    // other file dialogs start there too.
    EXPECT_EQ(FileDialogStartFolder(QString()), QDir(elsewhere.path()).absolutePath());
    EXPECT_TRUE(messages.isEmpty()) << messages.errors().toStdString();
}

TEST_F(ReportPreviewTest, AFileThatCannotBeWrittenIsReportedAndThePreviewStays)
{
    open();
    // The subfolder "fehlt" is never created, so the file cannot be opened for writing.
    saveAnswer = {dir.filePath(QStringLiteral("fehlt/blatt.pdf")), QLatin1String(kPreviewPdfFilter)};
    Click(find("btnSave"));
    // Exactly one Error message, naming the file, and the preview remains open.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
    EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("blatt.pdf"))) << messages.at(0).text.toStdString();
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(ReportPreviewTest, ASaveThatMeetsAFullDiskKeepsThePreviousFileAndSaysWhy)
{
    // The save runs in a child process whose files may hold a few bytes only:
    // far less than the file, and less than what a write buffer keeps back.
    for (const char *filter : {kPreviewCsvFilter, kPreviewPdfFilter}) {
        SCOPED_TRACE(filter);
        // Picks the file name from the filter: the CSV filter's text contains "CSV", and the other
        // filter writes a PDF.
        const QString path = dir.filePath(QString::fromLatin1(filter).contains(QStringLiteral("CSV"))
                                              ? QStringLiteral("blatt.csv")
                                              : QStringLiteral("blatt.pdf"));
        {
            QFile previous(path);
            ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
            previous.write("die vorige Datei");
        }
        open();
        saveAnswer = {path, QLatin1String(filter)};

        // RunWithFileSizeLimit caps each file at 40 bytes while the click runs. The child returns
        // the first message's kind (-1 when there is none) together with the message and status
        // texts, which arrive as outcome.code and outcome.text.
        const ChildOutcome outcome = RunWithFileSizeLimit(40, [&] {
            Click(find("btnSave"));
            const QString shown = messages.isEmpty() ? QStringLiteral("<no message>") : messages.at(0).text;
            const int kind = messages.isEmpty() ? -1 : int(messages.at(0).kind);
            return std::pair<int, QString>(kind, shown + QLatin1Char('\n') + statusText());
        });

        // The failure must be an Error that names the path and gives the size limit as the reason,
        // and no "Gespeichert" status may follow it.
        EXPECT_EQ(outcome.code, int(MessageKind::Error)) << outcome.text.toStdString();
        EXPECT_TRUE(outcome.text.startsWith(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path)))
            << outcome.text.toStdString();
        EXPECT_TRUE(outcome.text.contains(QStringLiteral("überschreitet die erlaubte Größe")))
            << outcome.text.toStdString();
        EXPECT_FALSE(outcome.text.contains(QStringLiteral("Gespeichert"))) << outcome.text.toStdString();
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The old contents survive, so the failed save did not overwrite the file in place.
        EXPECT_EQ(kept.readAll(), QByteArray("die vorige Datei"));
        // Hidden files are listed too, so any file left behind by the failed save would show up
        // here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
        QFile::remove(path);
    }
}

TEST_F(ReportPreviewTest, PrintsTheRangeChosenInThePrintDialog)
{
    const struct {
        const char *range;
        QPrinter::PrintRange printRange;
        int from, to;
        QStringList firstLines;
    } cases[] = {
        {"all", QPrinter::AllPages, 0, 0, {"Feldblatt Nord", "Düngung", "Ernte"}},
        {"2 to 3", QPrinter::PageRange, 2, 3, {"Düngung", "Ernte"}},
        {"current (2)", QPrinter::CurrentPage, 0, 0, {"Düngung"}},
    };
    for (const auto &c : cases) {
        open();
        // Moves to the second page first, so the CurrentPage case expects "Düngung".
        Click(find("btnNext"));
        // The lambda captures the case by reference. It is only called during this iteration,
        // while `c` is still alive.
        printerAnswer = [&] { return pdfPrinter(c.printRange, c.from, c.to); };
        Click(find("btnPrint"));
        // The dialog is asked with all 3 pages whatever range is then chosen in it.
        EXPECT_EQ(printerAskedFor, 3) << c.range;
        const QStringList pages = PdfPages(dir.filePath(QStringLiteral("druck.pdf")));
        // Checks the number of printed pages and that each page begins with the expected heading,
        // in order.
        ASSERT_EQ(pages.size(), c.firstLines.size()) << c.range;
        for (qsizetype i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i].trimmed().startsWith(c.firstLines[i])) << c.range << ": " << pages[i].toStdString();
        // Removing the PDF ensures the next case reads only what it printed itself.
        QFile::remove(dir.filePath(QStringLiteral("druck.pdf")));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.errors().toStdString();
}

TEST_F(ReportPreviewTest, CancelOrNoPrinterWritesAndPrintsNothing)
{
    open();
    // An empty answer is a cancelled chooser: nothing must be saved.
    saveAnswer = {};
    Click(find("btnSave"));
    // No printer returned means the print dialog was cancelled; it was still asked for, with 3
    // pages.
    printerAnswer = nullptr;
    Click(find("btnPrint"));
    EXPECT_EQ(printerAskedFor, 3);
    EXPECT_TRUE(messages.isEmpty());

    // The counter is reset, and printerAnswer now returns a working printer, so any print would
    // appear as druck.pdf and be caught by filesWritten() below.
    printerAskedFor = 0;
    printerInstalled = false;
    printerAnswer = [this] { return pdfPrinter(QPrinter::AllPages); };
    Click(find("btnPrint"));
    EXPECT_EQ(printerAskedFor, 0) << "no print dialog without a printer";
    ASSERT_EQ(messages.size(), 1);
    // What to do instead: set up a printer, or save the report as PDF here.
    const QString text = messages.at(0).text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Es ist kein Drucker eingerichtet."))) << text.toStdString();
    for (const QString &part : {QStringLiteral("Drucker einrichten"), QStringLiteral("„Speichern“"), QStringLiteral("PDF")})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
    // The message is Info, not Error.
    EXPECT_EQ(messages.at(0).kind, MessageKind::Info);

    EXPECT_EQ(filesWritten(), QStringList());
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(ReportPreviewTest, HelpOpensTheManualOfTheProgramFolderAndCloseAndEscEndThePreview)
{
    open();
    // Help hands the program folder to the manual hook and leaves the preview open.
    Click(find("btnHelp"));
    EXPECT_EQ(manualsOpened, QStringList{"/opt/didud/"});
    EXPECT_TRUE(preview->isVisible());

    // Close hides the dialog with a Rejected result.
    Click(find("btnClose"));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(preview->result(), QDialog::Rejected);

    open();
    // Esc pressed in the search field still ends the preview.
    QTest::keyClick(find<QLineEdit>("edFind"), Qt::Key_Escape);
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(ReportPreviewTest, ZoomDrawsThePageAtTheChosenScale)
{
    TReportPreview &dialog = open();
    auto *zoom = find<QComboBox>("cbZoom");
    // "Ganze Seite" is the zoom shown on opening.
    EXPECT_EQ(zoom->currentText(), QStringLiteral("Ganze Seite"));
    auto *scroll = find<QScrollArea>("saPages");
    // The device-independent size removes the pixmap's device pixel ratio, so the checks hold on
    // high-DPI screens as well.
    const auto pageSize = [this] { return find<QLabel>("lblPageView")->pixmap().deviceIndependentSize(); };
    // A4 is 210 mm wide: 210 / 25.4 ≈ 8.27 inches.
    const double a4WidthInches = 210 / 25.4;

    for (const char *fixed : {"50 %", "100 %", "200 %"}) {
        zoom->setCurrentIndex(zoom->findText(QLatin1String(fixed)));
        const double percent = QString::fromLatin1(fixed).section(QLatin1Char(' '), 0, 0).toDouble();
        // Expected width is inches × logical DPI × percent / 100. For example, at 96 DPI and 100 %
        // that is 8.27 × 96 ≈ 793.7 pixels, with 1.5 pixels of tolerance.
        EXPECT_NEAR(pageSize().width(), a4WidthInches * dialog.logicalDpiX() * percent / 100, 1.5) << fixed;
    }
    // Starting from 200 %, zooming out steps to 150 %.
    Click(find("btnZoomOut"));
    EXPECT_EQ(zoom->currentText(), QStringLiteral("150 %"));

    // processEvents lets the viewport settle first. At page width, the page must fill more than 80
    // % of the viewport's width with no horizontal scrolling.
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("Seitenbreite")));
    QApplication::processEvents();
    EXPECT_GT(pageSize().width(), scroll->viewport()->width() * 0.8);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);

    // At whole page, neither scroll bar may be able to move, and the page must still fill more
    // than 80 % of the viewport's height.
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("Ganze Seite")));
    QApplication::processEvents();
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(pageSize().height(), scroll->viewport()->height() * 0.8);
}

TEST_F(ReportPreviewTest, AnEmptyDocumentOffersNothingToPageFindSaveOrPrint)
{
    // With no pages, the title loses the document name, no page image is drawn, and only Close
    // stays enabled.
    open(PreparedDocument{});
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Vorschau"));
    EXPECT_EQ(pageText(), QStringLiteral("Keine Seiten"));
    EXPECT_TRUE(find<QLabel>("lblPageView")->pixmap().isNull());
    for (const char *name : {"btnFirst", "btnPrior", "btnNext", "btnLast", "btnFind", "btnSave", "btnPrint"})
        EXPECT_FALSE(find(name)->isEnabled()) << name;
    EXPECT_FALSE(find<QSpinBox>("sePage")->isEnabled());
    EXPECT_TRUE(find("btnClose")->isEnabled());
}

} // namespace
