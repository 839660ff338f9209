// The transfer window "ANDI zu CSV - Konverter" driven as a user drives it:
// the registration number, the source file chosen or offered, the output
// folder, the run buttons, a run with its messages, clearing, the manual and
// the field-information page, and opening it from the main menu.
#include "core/widgets/GuardedCall.h"
#include "exchange/A2CMain.h"

#include "shell/FormDispatcher.h"
#include "shell/Startup.h"
#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "shell/MainWindow.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/os/FileServices.h"
#include "core/services/os/OsFolders.h"
#include "core/services/struktur.h"
#include "exchange/core/AndiLists.h"

#include "andi_xml_fixture.h"
#include "db_fixture.h"
#include "definitions.h"
#include "messages.h"
#include "program_sandbox.h"
#include "read_only_file.h"
#include "test_database.h"
#include "typing.h"
#include "core/services/Utf8.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

std::string str(const QString &text) { return text.toStdString(); }

const QString kR15 = S("276031234567890");
const QString kR10 = S("1234567890");
const QString kBuiltTransferDatabase = S(DIDUD_BIN_DIR "/AndiXml.db3");

void touch(const QString &path) { sandbox::writeBytes(path, "x"); }

// The extra lists stand side by side in one row, each readable.
void expectFourSideBySide(const CheckListBox *lists)
{
    ASSERT_EQ(lists->count(), 4);
    for (int i = 0; i < 4; ++i) {
        const QRect item = lists->visualItemRect(lists->item(i));
        EXPECT_EQ(item.top(), lists->visualItemRect(lists->item(0)).top()) << i;
        EXPECT_LE(item.right(), lists->viewport()->width()) << i;
        if (i > 0) {
            EXPECT_GT(item.left(), lists->visualItemRect(lists->item(i - 1)).right()) << i;
        }
    }
}

// Answers the next file or folder dialog with `path` (or cancels it when
// `path` is empty) as soon as it is up.
void answerFileDialog(const QString &path)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // checks the choice as "Öffnen" does
    });
    timer->start(0);
}

// A program folder with the numbered message file and the build's transfer
// database, a data folder, and the software's data folders of the years
// below `andi/<year>/antragsdaten/` (as the user's environment names them).
// The run is recorded, not done.
class A2CWindowTest : public ::testing::Test {
protected:
    A2CWindowTest()
    {
        QDir().mkpath(folder(S("prog")));
        QDir().mkpath(folder(S("data")));
        sandbox::writeBytes(folder(S("prog/Message.ini")), NumberedMessageFile());
        EXPECT_TRUE(testdb::copyDatabase(folder(S("prog/AndiXml.db3")), kBuiltTransferDatabase));
        PrgConf = TPrgConf();
        PrgConf.ProgramFolder = folder(S("prog/"));
        PrgConf.DataFolder = folder(S("data"));
        mainForm.setGeometry(0, 0, 1366, 900);
        for (int year = 2009; year <= 2030; ++year)
            qputenv(dataPathVariable(year), folder(S("andi/%1").arg(year)).toUtf8());
    }
    ~A2CWindowTest() override
    {
        window.reset();
        PrgConf = TPrgConf();
        for (int year = 2009; year <= 2030; ++year)
            qunsetenv(dataPathVariable(year));
    }

    static QByteArray dataPathVariable(int year) { return "ANDI_DATA_PATH_" + QByteArray::number(year); }

    QString folder(const QString &relative) const { return dir.filePath(relative); }
    QString andiData(int year) const { return folder(S("andi/%1/antragsdaten/").arg(year)); }

    A2CServices standIns(bool recordedRun)
    {
        if (!recordedRun)
            return CurrentA2CServices();
        return {
            .openTransferDatabase = CurrentA2CServices().openTransferDatabase,
            .andiDataPath = CurrentA2CServices().andiDataPath,
            .runImport = [this](Database &, const AndiRunInput &input) {
                runs.append(input);
                if (runError)
                    throw ExchangeError(*runError);
                AndiRunResult result;
                result.imported = imported;
                result.applicantName = input.applicantName.isEmpty() ? S("Erika Muster") : input.applicantName;
                return result;
            },
            .writeListFiles = [this](TfmA2C &) { ++listRuns; },
            .transferIntoCropPlan = [this](TfmA2C &form) { transfers.append(form.FarmId()); },
        };
    }

    // The window as the dispatcher makes it, shown over a main window, year
    // and focus where a user finds them.
    TfmA2C &open(qint64 farmId = 3, bool recordedRun = true)
    {
        services.reset();
        services.emplace(standIns(recordedRun));
        window.reset(TfmA2C::CreateFor(nullptr, &mainForm, S("VXSCHLAG"), nullptr, farmId));
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    void setYear(int year)
    {
        TypeInto(window->seA2CJahr, QString::number(year));
        leave(window->seA2CJahr);
    }
    // The user tabs on to the next control.
    void leave(QWidget *control)
    {
        control->setFocus(Qt::TabFocusReason);
        window->meA2CName->setFocus(Qt::TabFocusReason);
    }
    // The window with the program's own import, on an export of 2018 of one
    // field with the crop `cropCode`, where the software keeps it: the user
    // types the number and enters the source field, which finds the file.
    TfmA2C &openOnOlderExport(const QString &cropCode)
    {
        sandbox::writeBytes(andiData(2018) + kR10 + S("/1234567890_work_2018.xml"),
                            andixml::toXml(andixml::standardExport(
                                2018, {andixml::standardField(2018, S("12"), cropCode, S("Am Weg"))})));
        TfmA2C &w = open(3, false);
        setYear(2018);
        TypeInto(w.meA2CRegnr, S("1234567890"));
        leave(w.meA2CRegnr);
        w.meA2CQDat->setFocus(Qt::TabFocusReason);
        leave(w.meA2CQDat);
        return w;
    }
    // A complete set of inputs for 2020: number, ZIP, output folder.
    void fillValidInputs()
    {
        setYear(2020);
        touch(folder(S("export/Abgabe_276031234567890.zip")));
        window->meA2CRegnr->setText(kR15);
        window->meA2CQDat->setText(folder(S("export/Abgabe_276031234567890.zip")));
        window->meA2CZVerz->setText(folder(S("export")));
    }

    QTemporaryDir dir;
    RealDefinitions definitions;
    MessageRecorder messages;
    QWidget mainForm;
    std::optional<ScopedA2CServices> services;
    std::unique_ptr<TfmA2C> window;

    bool imported = true;
    std::optional<QString> runError;
    QList<AndiRunInput> runs;
    int listRuns = 0;
    QList<qint64> transfers;
};

TEST_F(A2CWindowTest, ShowsItsFormWithTheYearAndTheListOfExtraLists)
{
    // The background picture is missing here: the rest of the form is there.
    TfmA2C &w = open();
    EXPECT_TRUE(w.imgA2C->pixmap().isNull());
    EXPECT_EQ(w.windowTitle(), S("ANDI zu CSV - Konverter"));
    EXPECT_TRUE(w.isModal());
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(w.seA2CJahr->value(), qBound(2009, QDate::currentDate().year(), 2030));
    EXPECT_EQ(w.seA2CJahr->minimum(), 2009);
    EXPECT_EQ(w.seA2CJahr->maximum(), 2030);
    EXPECT_EQ(w.pA2CZentral->size(), QSize(911, 400));

    QStringList lists;
    for (int i = 0; i < w.chlbA2CZus->count(); ++i) {
        lists << w.chlbA2CZus->item(i)->text();
        EXPECT_FALSE(w.chlbA2CZus->isChecked(i));
    }
    EXPECT_EQ(str(lists.join(S("|"))), "Mit Anbauplanung|Nur Anbauplanung|Weiderprämie HB|Gewässerrandstreifen");
    expectFourSideBySide(w.chlbA2CZus);

    EXPECT_EQ(w.rgA2CForm->itemIndex(), 0);
    EXPECT_FALSE(w.rgA2CForm->isEnabled());
    EXPECT_FALSE(w.bbtnA2CTrans->isEnabled());
    EXPECT_EQ(w.bbtnA2CClear->toolTip(), S("Löscht alle Inhalte der Eingabemaske"));
    EXPECT_EQ(w.lA2CVer->text(), S("Version 25.01.2024"));
    EXPECT_TRUE(messages.isEmpty()) << str(messages.errors());
    // The software's data folder of the year on show.
    EXPECT_EQ(str(PrgConf.AndiDataFolder), str(andiData(w.seA2CJahr->value())));
    setYear(2016);
    EXPECT_EQ(str(PrgConf.AndiDataFolder), str(andiData(2016)));

    // Every button of the icon list lies on the central panel, where the
    // icon loader looks for it.
    const TDim2Arr buttons = SplitTable(GetDefinition(S("BTNA2C")), 3);
    EXPECT_EQ(buttons.size(), 7);
    for (const TFeldArr &row : buttons) {
        const auto *button = w.findChild<QPushButton *>(row.value(0));
        ASSERT_NE(button, nullptr) << str(row.value(0));
        EXPECT_EQ(str(button->parentWidget()->objectName()), str(row.value(2)));
    }

    // With the build's picture it fills the background.
    QDir().mkpath(PrgConf.ProgramFolder + S("Icons"));
    ASSERT_TRUE(QFile::copy(S(DIDUD_BIN_DIR "/Icons/splash.jpg"), PrgConf.ProgramFolder + S("Icons/splash.jpg")));
    EXPECT_FALSE(open().imgA2C->pixmap().isNull());
}

TEST_F(A2CWindowTest, ImportShowsOnlyForAFarmAndRunsWhenUmwandelnDoes)
{
    const struct {
        qint64 farmId;
        bool importShown;
    } cases[] = {{0, false}, {1, true}, {70001, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.farmId);
        TfmA2C &w = open(c.farmId);
        EXPECT_EQ(w.bbtnA2CImp->isVisible(), c.importShown);
        EXPECT_EQ(w.FarmId(), c.farmId);
        EXPECT_FALSE(w.bbtnA2CImp->isEnabled());
        fillValidInputs();
        EXPECT_TRUE(w.bbtnA2CTrans->isEnabled());
        EXPECT_TRUE(w.bbtnA2CImp->isEnabled());
    }
}

TEST_F(A2CWindowTest, RegistrationNumberTakesExactlyFifteenDigits)
{
    TfmA2C &w = open();
    MaskEdit *regNr = w.meA2CRegnr;

    // The first key of an empty field brings the state's prefix.
    regNr->setFocus(Qt::TabFocusReason);
    TypeKeys(regNr, S("1"));
    EXPECT_EQ(str(regNr->text()), "276031");
    EXPECT_EQ(regNr->cursorPosition(), 6);

    // Letters are refused with the hint.
    TypeKeys(regNr, S("a"));
    EXPECT_EQ(str(regNr->text()), "276031");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(str(messages.at(0).text), "Nur folgende Eingaben erlaubt: 01234567890");

    // A 16th digit does not go in; 15 turn the field green when it is left.
    TypeKeys(regNr, S("2345678901"));
    EXPECT_EQ(str(regNr->text()), "276031234567890");
    leave(regNr);
    EXPECT_EQ(regNr->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_TRUE(w.rgA2CForm->isEnabled());
    EXPECT_TRUE(w.bbtnA2CZVerz->isEnabled());
    EXPECT_FALSE(w.meA2CZVerz->isReadOnly());

    // Pasting passes the same rule: more than 15 digits or a letter are
    // refused whole, 15 digits go in, also pasted in groups (the blanks are
    // left out).
    const struct {
        const char *clipboard;
        const char *text;
    } pastes[] = {
        {"2760312345678901", ""},
        {"27603abc4567890", ""},
        {"27603 123456789", "27603123456789"},
        {"27603 12345 67890", "276031234567890"},
        {"276039876543210", "276039876543210"},
    };
    for (const auto &paste : pastes) {
        regNr->clear();
        regNr->setFocus(Qt::TabFocusReason);
        QApplication::clipboard()->setText(S(paste.clipboard));
        QTest::keyClick(regNr, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(str(regNr->text()), paste.text) << paste.clipboard;
    }

    // Leaving with 14 digits empties the field; it stays red.
    TypeInto(regNr, S("123456789"));
    EXPECT_EQ(str(regNr->text()), "27603123456789");
    leave(regNr);
    EXPECT_EQ(str(regNr->text()), "");
    EXPECT_EQ(regNr->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_FALSE(w.rgA2CForm->isEnabled());
    EXPECT_TRUE(w.meA2CZVerz->isReadOnly());
}

TEST_F(A2CWindowTest, ChoosingTheZipNamesNumberAndOutputFolder)
{
    TfmA2C &w = open();
    setYear(2020);
    const QString zip = folder(S("Abgabe/Abgabe_276031234567890.zip"));
    touch(zip);

    answerFileDialog(zip);
    Click(w.bbtnA2CQDat);

    EXPECT_EQ(str(w.meA2CRegnr->text()), str(kR15));
    EXPECT_EQ(str(w.RegNr10()), str(kR10));
    EXPECT_EQ(str(QDir::fromNativeSeparators(w.meA2CQDat->text())), str(zip));
    EXPECT_EQ(str(PrgConf.AndiSubmitFolder), str(folder(S("Abgabe"))));
    EXPECT_EQ(str(w.meA2CZVerz->text()), str(folder(S("Abgabe"))));
    EXPECT_FALSE(w.lA2CDatV->isVisible());
    // Newer exports have no "antragsabgabe" folder: nothing to show, and
    // the form closes up.
    EXPECT_FALSE(w.meA2CAbgabe->isVisible());
    EXPECT_FALSE(w.lA2CAbgabe->isVisible());
    QApplication::processEvents();
    expectFourSideBySide(w.chlbA2CZus);
    EXPECT_TRUE(w.bbtnA2CTrans->isEnabled());

    // Another applicant's file keeps the number given: the run refuses it.
    const QString other = folder(S("Abgabe/Abgabe_276030000000001.zip"));
    touch(other);
    answerFileDialog(other);
    Click(w.bbtnA2CQDat);
    EXPECT_EQ(str(w.meA2CRegnr->text()), str(kR15));
}

TEST_F(A2CWindowTest, EnteringTheSourceFieldOffersTheApplicantsXmlOfOlderYears)
{
    const struct {
        int year;
        const char *file;
        bool antragsabgabe;
    } cases[] = {
        {2010, "1234567890_work.xml", false},
        {2018, "1234567890_work_2018.xml", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.year);
        TfmA2C &w = open();
        setYear(c.year);
        const QString applicant = andiData(c.year) + kR10;
        touch(applicant + S("/") + S(c.file));
        if (c.antragsabgabe)
            QDir().mkpath(applicant + S("/antragsabgabe"));

        TypeInto(w.meA2CRegnr, S("1234567890"));
        leave(w.meA2CRegnr);
        w.meA2CQDat->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(str(w.meA2CQDat->text()), str(applicant + S("/") + S(c.file)));
        leave(w.meA2CQDat);

        EXPECT_EQ(str(PrgConf.AndiSubmitFolder), str(applicant));
        EXPECT_EQ(str(w.meA2CZVerz->text()), str(applicant));
        EXPECT_TRUE(w.meA2CAbgabe->isVisible());
        EXPECT_EQ(str(w.meA2CAbgabe->text()),
                  c.antragsabgabe ? str(applicant + S("/antragsabgabe")) : "Antragsabgabeverzeichnis fehlt!");
        EXPECT_EQ(w.meA2CAbgabe->font().bold(), !c.antragsabgabe);
        // Without the folder the run is still possible (without areas).
        EXPECT_TRUE(w.bbtnA2CTrans->isEnabled());
    }
}

TEST_F(A2CWindowTest, RunButtonsNeedNumberSourceAndOutputFolder)
{
    const QString zip = folder(S("export/Abgabe_276031234567890.zip"));
    touch(zip);
    const struct {
        const char *what;
        QString number;
        QString source;
        QString output;
        bool enabled;
        bool missingShown;
    } cases[] = {
        {"all there", kR15, zip, folder(S("export")), true, false},
        {"14 digits", S("27603123456789"), zip, folder(S("export")), false, false},
        {"no such file", kR15, folder(S("export/Abgabe_276039999999999.zip")), folder(S("export")), false, true},
        {"a bare file name", kR15, S("Abgabe_276031234567890.zip"), folder(S("export")), false, true},
        {"no such folder", kR15, zip, folder(S("nowhere")), false, false},
        {"no folder", kR15, zip, QString(), false, false},
    };
    TfmA2C &w = open();
    setYear(2020);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        w.meA2CRegnr->setText(c.number);
        w.meA2CQDat->setText(c.source);
        w.meA2CZVerz->setText(c.output);
        EXPECT_EQ(w.bbtnA2CTrans->isEnabled(), c.enabled);
        EXPECT_EQ(w.bbtnA2CImp->isEnabled(), c.enabled);
        EXPECT_EQ(w.lA2CDatV->isVisible(), c.missingShown);
        if (c.missingShown) {
            EXPECT_EQ(str(w.lA2CDatV->text()), "Datei existiert nicht!!!");
        }
    }
}

TEST_F(A2CWindowTest, RunImportsWithTheWindowsInputsAndSaysSo)
{
    TfmA2C &w = open();
    fillValidInputs();

    Click(w.bbtnA2CTrans);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].year, 2020);
    EXPECT_EQ(str(runs[0].regNr15), str(kR15));
    EXPECT_EQ(str(runs[0].sourceFile), str(folder(S("export/Abgabe_276031234567890.zip"))));
    EXPECT_EQ(str(runs[0].outputFolder), str(folder(S("export"))));
    EXPECT_EQ(str(runs[0].applicantName), "");
    ASSERT_EQ(messages.numbers(), QList<int>{37});
    EXPECT_EQ(messages.at(0).kind, MessageKind::Info);
    EXPECT_EQ(str(w.meA2CName->text()), "Erika Muster");
    EXPECT_EQ(listRuns, 1);
    EXPECT_TRUE(transfers.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.bbtnA2CTrans->isEnabled());

    // "Import" runs the same import, then the transfer into the crop plan.
    messages.clear();
    Click(w.bbtnA2CImp);
    EXPECT_EQ(runs.size(), 2);
    EXPECT_EQ(str(runs[1].applicantName), "Erika Muster");
    EXPECT_EQ(transfers, QList<qint64>{3});
    EXPECT_EQ(listRuns, 1);
    EXPECT_EQ(messages.numbers(), QList<int>{37});
}

TEST_F(A2CWindowTest, ConvertsAnOlderExportWhereTheSoftwareKeepsIt)
{
    // The whole way with the program's own import: the export of 2018 in the
    // applicant's folder, found from the number alone.
    TfmA2C &w = openOnOlderExport(S("52"));

    Click(w.bbtnA2CTrans);
    ASSERT_EQ(messages.numbers(), QList<int>{37}) << str(messages.errors());
    EXPECT_EQ(str(w.meA2CName->text()), "Erika Muster");
    // The rows of the import, as the lists will read them: one per place of
    // the sub-field list (A, an element of another kind, B).
    EXPECT_EQ(GetRecordCount(*w.uqAndi()), 3);
    EXPECT_EQ(str(w.uqAndi()->fieldByName(S("SchlagName")).asString()), "Am Weg");
}

// A radio button or check box takes a click on its mark or its text, not on
// the empty rest of its row.
void choose(QAbstractButton *button)
{
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

TEST_F(A2CWindowTest, UmwandelnWritesTheListsTheWindowsChoicesName)
{
    QStringList pdfs;
    const ScopedAndiPdfConverter converter(
        {.available = [] { return true; },
         .convert = [&pdfs](const QString &stem, int paper, int) {
             pdfs << QFileInfo(stem).fileName() + S(" ") + QString::number(paper);
         }});
    QStringList opened;
    const ScopedAndiWorkbookOpener opener({.available = [] { return true; },
                                           .open = [&opened](const QString &path) {
                                               opened << QFileInfo(path).fileName();
                                           }});
    TfmA2C &w = openOnOlderExport(S("451"));
    const QString output = folder(S("aus"));
    QDir().mkpath(output);
    w.meA2CZVerz->setText(output);

    // XLSX with pdf, the crop plan, the grazing list and the riparian form.
    choose(w.rgA2CForm->button(0));
    choose(w.chbA2CPdf);
    for (int item : {0, 2, 3})
        w.chlbA2CZus->item(item)->setCheckState(Qt::Checked);
    Click(w.bbtnA2CTrans);
    ASSERT_EQ(messages.numbers(), QList<int>{37}) << str(messages.errors());
    EXPECT_EQ(QDir(output).entryList(QDir::Files, QDir::Name),
              QStringList({"1234567890_2018.xlsx", "1234567890_2018_PLAN2019.xlsx", "1234567890_GRS_2018.xlsx",
                           "1234567890_Weide_2018.xlsx"}));
    EXPECT_EQ(pdfs, QStringList({"1234567890_2018 8", "1234567890_2018_PLAN2019 9"}));
    EXPECT_EQ(opened, QStringList{S("1234567890_GRS_2018.xlsx")});

    // A second run in the same opening, as text: the rows of this run only.
    messages.clear();
    choose(w.rgA2CForm->button(1));
    EXPECT_EQ(w.rgA2CForm->itemIndex(), 1);
    Click(w.bbtnA2CTrans);
    ASSERT_EQ(messages.numbers(), QList<int>{37}) << str(messages.errors());
    QFile csv(QDir(output).filePath(S("1234567890_2018.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 1 + 3) << "the header and the three rows of the export";
}

TEST_F(A2CWindowTest, RunThatEndsOrFailsSaysNoMoreAndLeavesTheWindowReady)
{
    // Ended by the import (its own message, if any, is the import's): no 37.
    // Failed: the error, nothing else.
    const struct {
        const char *what;
        bool imported;
        std::optional<QString> error;
        QList<int> numbers;
    } cases[] = {
        {"ended", false, std::nullopt, {}},
        {"failed", true, S("Das Archiv kann nicht gelesen werden."), {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        imported = c.imported;
        runError = c.error;
        messages.clear();
        TfmA2C &w = open();
        fillValidInputs();
        Click(w.bbtnA2CTrans);
        ASSERT_EQ(messages.numbers(), c.numbers);
        if (c.error) {
            EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
            EXPECT_TRUE(messages.at(0).text.contains(*c.error)) << str(messages.at(0).text);
        }
        EXPECT_EQ(listRuns, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.bbtnA2CTrans->isEnabled());
    }
}

TEST_F(A2CWindowTest, OpeningEmptiesTheTransferTableOfTheDataFolder)
{
    // Rows of an earlier opening are gone; the window shows the table empty.
    const QString working = folder(S("data/AndiXml.db3"));
    ASSERT_TRUE(testdb::copyDatabase(working, kBuiltTransferDatabase));
    testdb::exec(working, S("INSERT INTO t_andi (SchlagNr) VALUES ('12'), ('13');"));

    TfmA2C &w = open();
    EXPECT_TRUE(messages.isEmpty()) << str(messages.errors());
    ASSERT_TRUE(w.uqAndi()->isActive());
    EXPECT_TRUE(w.uqAndi()->isEmpty());
    EXPECT_EQ(testdb::value(working, S("SELECT COUNT(*) FROM t_andi")).toLongLong(), 0);
}

TEST_F(A2CWindowTest, ATransferDatabaseThatCannotBeOpenedIsToldAndTheWindowStillOpens)
{
    // Neither in the data folder nor in the program folder to copy from.
    QFile::remove(folder(S("prog/AndiXml.db3")));
    TfmA2C &w = open();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
    EXPECT_TRUE(messages.at(0).text.contains(S("AndiXml.db3"))) << str(messages.at(0).text);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(A2CWindowTest, ADataFolderThatCannotBeWrittenIsToldWithWhatToDoAndTheWindowStaysClosed)
{
    // Every run empties and fills t_andi there: a window over it could only
    // fail.
    const QString data = folder(S("data"));
    const QString working = data + S("/AndiXml.db3");
    const struct {
        const char *what;
        bool copyThere;
        bool fileReadOnly;
    } cases[] = {{"a folder without the working copy", false, false},
                 {"a folder with the working copy", true, false},
                 {"a working copy that cannot be written", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(working);
        if (c.copyThere) {
            ASSERT_TRUE(testdb::copyDatabase(working, kBuiltTransferDatabase));
        }
        const ReadOnlyFile readOnly(c.fileReadOnly ? working : data);
        if (!readOnly.usable())
            GTEST_SKIP() << "this process may write there all the same";
        messages.clear();
        services.reset();
        services.emplace(standIns(true));

        const std::unique_ptr<TfmA2C> made(TfmA2C::CreateFor(nullptr, &mainForm, S("VXSCHLAG"), nullptr, 3));

        EXPECT_FALSE(made) << "the window opened all the same";
        EXPECT_FALSE(fmA2C);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
        const QString text = messages.at(0).text;
        EXPECT_TRUE(text.contains(S("\u201E%1\u201C").arg(QDir::toNativeSeparators(c.fileReadOnly ? working : data))))
            << str(text);
        EXPECT_TRUE(text.contains(S("schreibgeschützt"))) << str(text);
        EXPECT_TRUE(text.contains(S("Bitte"))) << str(text);
    }
}

TEST_F(A2CWindowTest, ClearEmptiesEveryInputButTheYear)
{
    TfmA2C &w = open();
    fillValidInputs();
    w.meA2CName->setText(S("Erika Muster"));
    w.chbA2CPdf->setChecked(true);
    w.chlbA2CZus->setChecked(2, true);
    w.rgA2CForm->setItemIndex(1);

    Click(w.bbtnA2CClear);
    for (const MaskEdit *edit : {w.meA2CRegnr, w.meA2CName, w.meA2CQDat, w.meA2CZVerz})
        EXPECT_EQ(str(edit->text()), "") << str(edit->objectName());
    EXPECT_FALSE(w.chbA2CPdf->isChecked());
    EXPECT_FALSE(w.chlbA2CZus->isChecked(2));
    EXPECT_EQ(w.rgA2CForm->itemIndex(), 0);
    EXPECT_EQ(w.seA2CJahr->value(), 2020);
    EXPECT_FALSE(w.bbtnA2CTrans->isEnabled());
}

TEST_F(A2CWindowTest, HelpOpensTheTransferManualOrSaysItCannot)
{
    TfmA2C &w = open();
    QStringList opened;
    const ScopedDocumentOpener opener([&](const QString &path, QString *) {
        opened << path;
        return true;
    });

    Click(w.bbtnA2CHelp);
    ASSERT_EQ(messages.numbers(), QList<int>{20});
    EXPECT_EQ(messages.at(0).kind, MessageKind::Info);
    EXPECT_TRUE(opened.isEmpty());

    messages.clear();
    touch(PrgConf.ProgramFolder + S("A2CHilfe.pdf"));
    Click(w.bbtnA2CHelp);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(opened, QStringList{PrgConf.ProgramFolder + S("A2CHilfe.pdf")});
}

TEST_F(A2CWindowTest, LeaOpensTheFieldInformationPageOfTheSetting)
{
    TfmA2C &w = open();
    QStringList opened;
    QString refusal; // empty: the desktop opens the address
    const ScopedDocumentOpener opener([&](const QString &path, QString *reason) {
        opened << path;
        if (reason)
            *reason = refusal;
        return refusal.isEmpty();
    });

    // No address set: there is nothing to open, and the message tells where
    // to set it.
    const QString settings = PrgConf.ProgramFolder + S("ZEDeza.ini");
    Click(w.bbtnA2CLea);
    EXPECT_EQ(messages.numbers(), QList<int>{20});
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    for (const QString &part : {settings, S("[Gis]"), S("Lea=")})
        EXPECT_TRUE(messages.at(0).text.contains(part)) << messages.at(0).text.toStdString();

    messages.clear();
    sandbox::writeBytes(settings, "[Gis]\nLea=www.lea.example.de\n");
    const QString page = S("https://www.lea.example.de/agrarfoerderung/schlaginfo/");
    Click(w.bbtnA2CLea);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(opened, QStringList{page});

    // The desktop cannot open it: the address, the reason and what to install.
    refusal = S("Es ist kein Browser eingerichtet. Installieren Sie einen.");
    Click(w.bbtnA2CLea);
    EXPECT_EQ(messages.numbers(), QList<int>{20});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Info);
    EXPECT_TRUE(messages.at(0).text.contains(S("\n") + page + S("\n") + refusal)) << messages.at(0).text.toStdString();
}

// The program folder's settings file is the start script's link into the
// data folder: the message names the file to edit, the link's target (an
// editor saving through the link may replace it by a file that the next
// rebuild drops).
TEST_F(A2CWindowTest, LeaWithoutItsSettingNamesTheDataFoldersFileBehindTheLink)
{
    TfmA2C &w = open();
    const QString link = PrgConf.ProgramFolder + S("ZEDeza.ini");
    const QString target = PrgConf.DataFolder + S("/ZEDeza.ini");
    sandbox::writeBytes(target, "[Datei]\nDB=" + PrgConf.DataFolder.toUtf8() + "/Feldra.db3\n");
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(target, link));

    Click(w.bbtnA2CLea);

    ASSERT_EQ(messages.size(), 1);
    const QString text = messages.at(0).text;
    EXPECT_TRUE(text.contains(target)) << text.toStdString();
    EXPECT_FALSE(text.contains(link)) << text.toStdString();
}

// "Anbauplanung / Übernahme ANDI" opens the window for the current farm with
// its fields of the crop year; without a farm the window opens without
// "Import".
TEST(A2CFromTheMenu, OpensForTheCurrentFarmOrWithoutImport)
{
    const struct {
        const char *what;
        QByteArray sql;
        qint64 farmId;
        QList<qint64> fields;
    } cases[] = {
        {"a farm beyond 16 bits",
         "INSERT INTO betrieb (idBetrieb, Egnr, Nachname) VALUES (70001, '1', 'Groß');"
         "INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr) VALUES (1, 70001, '2024', 3), (2, 70001, '2024', 1),"
         "  (3, 70001, '2023', 1);",
         70001, {1, 2}},
        {"no farm", "", 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sandbox::ProgramSandbox box;
        dbtest::TempDatabases dbs;
        box.pointSettingsAt(dbs.withSchema(c.sql));
        ASSERT_TRUE(testdb::copyDatabase(box.programFolder() + S("/AndiXml.db3"), kBuiltTransferDatabase));
        sandbox::MessageLog messages;
        StartProgram(box.programFolder(), [] { return QDate(2024, 3, 1); });
        ASSERT_TRUE(fmMain);
        PrgConf.SelectedYear = S("2024");
        ASSERT_TRUE(fmMain->umAnbauAndi->isEnabled());

        bool seen = false;
        WhenModalShown([&] {
            ASSERT_TRUE(fmA2C);
            seen = true;
            EXPECT_TRUE(fmA2C->isVisible());
            EXPECT_EQ(fmA2C->bbtnA2CImp->isVisible(), c.farmId != 0);
            EXPECT_EQ(fmA2C->FarmId(), c.farmId);
            EXPECT_EQ(str(fmA2C->TemplateKey()), "VXSCHLAG");
            ASSERT_NE(fmA2C->TargetDataset(), nullptr);
            QList<qint64> fields;
            Dataset &target = *fmA2C->TargetDataset();
            for (target.first(); !target.eof(); target.next())
                fields << target.fieldByName(S("idSchlag")).asInteger();
            EXPECT_EQ(fields, c.fields);
            // Its own transfer database, copied into the data folder.
            EXPECT_TRUE(fmA2C->uqAndi()->isActive());
        });
        fmMain->umAnbauAndi->trigger();
        EXPECT_TRUE(seen);
        EXPECT_FALSE(fmA2C);
        EXPECT_EQ(messages.errors(), QString());
    }
}

TEST_F(A2CWindowTest, ADamagedTransferDatabaseOrALackOfMemoryIsToldWithItsRemedy)
{
    // The data folder's working copy is damaged: the window says to remove
    // it, not to change the settings file.
    sandbox::writeBytes(folder(S("data/AndiXml.db3")), QByteArray(8192, 'x'));
    open(3, false);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
    EXPECT_TRUE(messages.at(0).text.contains(S("diese Datei löschen"))) << str(messages.at(0).text);
    EXPECT_FALSE(messages.at(0).text.contains(S("[Datei]"))) << str(messages.at(0).text);

    // A run that runs out of memory says so in German.
    messages.clear();
    RunGuarded(nullptr, [] { throw std::bad_alloc(); });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).text.contains(S("Der Arbeitsspeicher hat nicht gereicht"))) << str(messages.at(0).text);
}

TEST(A2CManual, TheBuildPlacesTheTransferManualBesideTheProgram)
{
    // Where the window's "Hilfe" looks: the program folder, as the build made it.
    const QString manual = QStringLiteral(DIDUD_BIN_DIR "/A2CHilfe.pdf");
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the build renders docs/manual/A2CHilfe.html";
    EXPECT_TRUE(file.read(5) == "%PDF-");
    QProcess text;
    text.start(S("pdftotext"), {S("-layout"), manual, S("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    // The window, its fields and buttons, the year groups, the lists, the
    // transfer, and the messages with what to do.
    for (const char *part : {"ANDI zu CSV - Konverter", "RegNr", "incl. PDF-Datei", "Umwandeln", "Import", "LEA",
                             "2016 – 2018", "ab 2023", "PLAN2025", "Gewässerrandstreifen",
                             "Übernahme in die Anbauplanung", "Meldungen und was zu tun ist", "gesperrt",
                             "didud-transfer"})
        EXPECT_TRUE(content.contains(S(part))) << part;
}

} // namespace
