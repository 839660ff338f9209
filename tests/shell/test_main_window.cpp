// Start-up and main window, driven as the program starts: main window, data
// module on a database named by the settings file, first show.
#include "shell/Application.h"
#include "shell/FormDispatcher.h"
#include "shell/Startup.h"
#include "core/widgets/GridFrame.h"
#include "masterdata/betrieb.h"

#include "masterdata/duenger.h"

#include "program_sandbox.h"
#include "read_only_file.h"
#include "typing.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

#include <memory>
#include <stdexcept>

using sandbox::MessageLog;
using sandbox::ProgramSandbox;

namespace {

// Collects the combo box's item texts in list order, index 0 first, so that a whole list can be
// compared at once; an empty combo gives an empty list.
QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The cases pin the switch of the default crop year to 1 July: 30 June 2024 still gives "2023", 1
// July 2024 gives "2024", and both 31 December 2024 and 1 January 2025 give "2024".
TEST(MainWindow, DefaultCropYearChangesInJuly)
{
    const struct {
        QDate today;
        const char *year;
    } cases[] = {
        {QDate(2024, 6, 30), "2023"},
        {QDate(2024, 7, 1), "2024"},
        {QDate(2025, 1, 1), "2024"},
        {QDate(2024, 12, 31), "2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultCropYear(c.today), QLatin1String(c.year)) << c.today.toString().toStdString();
}

// One start date, and the year that both the year combo and PrgConf.SelectedYear must hold after a
// start on that date.
struct StartCase {
    QDate today;
    QString year;
};

class StartUpOnFixture : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUpOnFixture, ShowsTheFarmListAndSelectsTheDefaultYear)
{
    ProgramSandbox box;
    box.useFixtureDatabase();
    MessageLog messages;

    // The lambda captures the parameter's date by value, so the program's today is fixed for the
    // whole test and does not depend on the real clock.
    StartProgram(box.programFolder(), [d = GetParam().today] { return d; });

    ASSERT_TRUE(fmMain);
    EXPECT_TRUE(fmMain->isVisible());
    EXPECT_EQ(fmMain->windowTitle(), QStringLiteral("Ackerschlagkartei"));
    // On failure this prints the first message shown; value(0) gives an empty default when there
    // is none, so the stream never reads past the list.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();

    // The farm grid shows the fixture's farms, the first one current.
    ASSERT_TRUE(dmDidud && dmDidud->uqBetr);
    // The fixture holds two farms, and the dataset's count and the grid model's row count must
    // agree.
    EXPECT_EQ(dmDidud->uqBetr->recordCount(), 2);
    QAbstractItemModel *farms = fmMain->dbgAuswBetr->model();
    ASSERT_TRUE(farms);
    EXPECT_EQ(farms->rowCount(), 2);
    EXPECT_EQ(farms->columnCount(), 2);
    // Column 0 carries the farm number and column 1 the surname, as these two checks read them.
    EXPECT_EQ(farms->index(0, 0).data().toString(), QStringLiteral("276010000123456"));
    EXPECT_EQ(farms->index(1, 1).data().toString(), QString::fromUtf8("Jürgensen"));
    EXPECT_EQ(dmDidud->CurrentFarmId(), 1);

    // Moving in the farm grid moves the current farm.
    fmMain->dbgAuswBetr->setFocus();
    // The key press goes to the focused grid; moving down one row must move the dataset's current
    // farm from id 1 to id 2, so the grid's row and the current record stay coupled.
    QTest::keyClick(fmMain->dbgAuswBetr, Qt::Key_Down);
    EXPECT_EQ(dmDidud->CurrentFarmId(), 2);

    // The year list of the definitions, the default year selected and taken.
    const QStringList years = comboItems(fmMain->cbWJahr);
    // 2009 to 2030 inclusive is 2030 − 2009 + 1 = 22 entries; both parameter cases' default years
    // lie inside this range, so no year is appended.
    EXPECT_EQ(years.size(), 22);
    EXPECT_EQ(years.value(0), QStringLiteral("2009"));
    EXPECT_EQ(years.value(21), QStringLiteral("2030"));
    EXPECT_EQ(fmMain->cbWJahr->currentText(), GetParam().year);
    EXPECT_EQ(PrgConf.SelectedYear, GetParam().year);

    // Choosing a year takes effect at once; the farm list stays as it is.
    fmMain->cbWJahr->setCurrentIndex(fmMain->cbWJahr->findText(QStringLiteral("2020")));
    EXPECT_EQ(PrgConf.SelectedYear, QStringLiteral("2020"));
    EXPECT_EQ(dmDidud->CurrentFarmId(), 2);

    // Folders and the parameter file of a first start.
    EXPECT_EQ(PrgConf.DataFolder, box.dataFolder());
    EXPECT_EQ(PrgConf.ParaIniPath, box.paraIni());
    // A first start writes a parameter file that holds only the empty [Database] section header.
    EXPECT_EQ(sandbox::readBytes(box.paraIni()), QByteArray("[Database]\n"));
}

TEST(Application, QtsOwnTextsAreGermanAndNoWindowTitleGetsTheProgramNameAppended)
{
    const QString testName = QCoreApplication::applicationName();
    // SetUpApplication installs the German translator and sets the application name; both are
    // undone below, so that later tests in this process keep the runner's name and have no extra
    // translator.
    QTranslator *german = SetUpApplication(*qApp);
    ASSERT_TRUE(german) << "Qt's German texts are missing (scripts/deps.sh installs them)";
    // The guard runs on every way out of the test, a failed ASSERT included; the translator is
    // removed before it is deleted, so the application never holds a deleted one.
    const auto restore = qScopeGuard([german, testName] {
        QCoreApplication::removeTranslator(german);
        delete german;
        QCoreApplication::setApplicationName(testName);
    });

    // The buttons of every message box, and the navigator's question.
    QMessageBox box;
    // Standard buttons take their texts from the installed translator, so German labels show that
    // it is active.
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));

    // The file dialog, as the program shows it (Qt's own, not the desktop's).
    QFileDialog dialog;
    // With the native dialog turned off, Qt builds the dialog from its own widgets, whose labels
    // and buttons can be found as children.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        texts << button->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Datei&name:"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Öffnen"))) << texts.join(QLatin1Char('|')).toStdString();

    // The context menu of every input line.
    QLineEdit edit;
    // createStandardContextMenu gives the new menu to the caller, so the unique_ptr deletes it
    // when the test ends.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    // startsWith leaves room for anything that follows the label in the action's text, such as a
    // shortcut.
    EXPECT_TRUE(menu->actions().value(0)->text().startsWith(QStringLiteral("&Rückgängig")));

    // Qt appends a display name to every window title once one is set; none is,
    // so the display name still follows the application's name.
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("didud"));
    // Setting a new application name and reading the display name back shows that the display name
    // still follows the application name, i.e. no display name of its own was set.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
}

// Two start dates on either side of the July switch: 15 January 2025 expects 2024, and 1 July 2025
// expects 2025.
INSTANTIATE_TEST_SUITE_P(JanuaryAndJuly, StartUpOnFixture,
                         ::testing::Values(StartCase{QDate(2025, 1, 15), QStringLiteral("2024")},
                                           StartCase{QDate(2025, 7, 1), QStringLiteral("2025")}),
                         [](const auto &info) {
                             // The quoted 'On' is literal text in the format, so the test names
                             // become On20250115 and On20250701.
                             return info.param.today.toString(QStringLiteral("'On'yyyyMMdd")).toStdString();
                         });

// The farm bar shows one row of the farm list: always the current farm, also
// after the farm editor sorted the list anew behind it.
TEST(MainWindow, FarmBarShowsTheCurrentFarmAfterTheListWasSorted)
{
    ProgramSandbox box;
    box.useFixtureDatabase();
    MessageLog messages;
    StartProgram(box.programFolder(), [] { return QDate(2025, 8, 1); });
    ASSERT_TRUE(dmDidud && dmDidud->uqBetr);
    Dataset &farms = *dmDidud->uqBetr;
    QTableView *bar = fmMain->dbgAuswBetr;
    // Reads the surname in column 1 of the row at the top of the bar's viewport; rowAt(0) is −1
    // when no row is there, which gives an empty string.
    const auto shownFarm = [&] {
        const int top = bar->rowAt(0);
        return top < 0 ? QString() : bar->model()->index(top, 1).data().toString();
    };
    EXPECT_EQ(shownFarm(), QStringLiteral("Becker"));

    // The farm editor opens over the main window while the bar stays on screen, and its grid sorts
    // the same dataset that the bar shows.
    auto editor = std::make_unique<TfmBetr>(fmMain);
    editor->show();
    TfrmDBG *grid = editor->GridFrame();
    const int surname = 2; // the grid list's column of Nachname
    ASSERT_EQ(grid->model()->columns().at(surname).field, QStringLiteral("Nachname"));
    // Column 2 is checked to be Nachname before the clicks; the first click sorts ascending and
    // the second descending, which moves Jürgensen to row 0.
    grid->dbgGridTitleClick(surname); // ascending: the order stays
    grid->dbgGridTitleClick(surname); // descending: Jürgensen first
    ASSERT_EQ(farms.valueAt(0, farms.fieldIndex(QStringLiteral("Nachname"))).toString(), QString::fromUtf8("Jürgensen"));
    // The sort reorders rows but keeps farm id 1 current, so the bar has to follow the record
    // rather than a row number.
    EXPECT_EQ(dmDidud->CurrentFarmId(), 1);
    // Processing pending events lets the bar react to the reordered model before its top row is
    // read.
    QApplication::processEvents();
    EXPECT_EQ(shownFarm(), QStringLiteral("Becker"));
    // After the sort, the bar's current row must equal the dataset's current row.
    EXPECT_EQ(bar->currentIndex().row(), farms.currentRow());
    // No error text may have been collected during the sort and the repaint that follows it.
    EXPECT_EQ(messages.errors(), QString());
}

TEST(MainWindow, DefaultYearBeyondTheListIsAddedAndSelected)
{
    ProgramSandbox box;
    box.useFixtureDatabase();
    MessageLog messages;

    // Started on 1 August 2032, the default year lies past the list's last entry 2030; the list
    // must gain 2031 and 2032 in order, with 2032 selected.
    StartProgram(box.programFolder(), [] { return QDate(2032, 8, 1); });

    const QStringList years = comboItems(fmMain->cbWJahr);
    // mid(21) starts at the 22nd entry, 2030, and runs to the end of the list.
    EXPECT_EQ(years.mid(21), (QStringList{"2030", "2031", "2032"}));
    EXPECT_EQ(PrgConf.SelectedYear, QStringLiteral("2032"));
}

// Three ways a start can fail: no settings file at all, settings naming a database that does not
// exist, and settings naming a file that is not a database.
enum class Broken { NoSettingsFile, MissingDatabase, NotADatabase };

class StartUpBroken : public ::testing::TestWithParam<Broken> {};

TEST_P(StartUpBroken, ShowsOneErrorNamingSettingsAndPathAndKeepsRunning)
{
    ProgramSandbox box;
    MessageLog messages;
    // Only the NotADatabase case writes a file at this path, and it writes plain text there.
    const QString database = box.dataFolder() + QStringLiteral("/Feldra.db3");
    const QByteArray notADatabase("Dies ist keine Datenbank.\n");
    switch (GetParam()) {
    case Broken::NoSettingsFile:
        break;
    case Broken::MissingDatabase:
        box.pointSettingsAt(database);
        break;
    case Broken::NotADatabase:
        sandbox::writeBytes(database, notADatabase);
        box.pointSettingsAt(database);
        break;
    }

    StartProgram(box.programFolder(), [] { return QDate(2025, 3, 1); });

    // Each broken case must show exactly one message, captioned FEHLER, whose text starts with CR
    // LF and names the settings file.
    ASSERT_EQ(messages.shown.size(), 1);
    const MessageRequest &box1 = messages.shown.first();
    EXPECT_EQ(box1.caption, QStringLiteral("FEHLER"));
    EXPECT_TRUE(box1.text.startsWith(QStringLiteral("\r\n"))) << box1.text.toStdString();
    EXPECT_TRUE(box1.text.contains(box.settingsFile())) << box1.text.toStdString();
    // Without a settings file there is no database path to name, so only the other two cases
    // require it in the text.
    if (GetParam() != Broken::NoSettingsFile) {
        EXPECT_TRUE(box1.text.contains(database)) << box1.text.toStdString();
    }

    // Nothing was created: no database, no settings file, no parameter file.
    if (GetParam() == Broken::NotADatabase) {
        // The file that is not a database must keep every byte, and in the other two cases no
        // database may have been created.
        EXPECT_EQ(sandbox::readBytes(database), notADatabase);
    } else {
        EXPECT_FALSE(QFile::exists(database));
    }
    EXPECT_EQ(QFile::exists(box.settingsFile()), GetParam() != Broken::NoSettingsFile);
    EXPECT_FALSE(QFile::exists(box.paraIni()));

    // The program runs on: main window shown, empty farm grid, a year chosen.
    ASSERT_TRUE(fmMain);
    EXPECT_TRUE(fmMain->isVisible());
    EXPECT_EQ(dmDidud->CurrentFarmId(), 0);
    EXPECT_TRUE(!fmMain->dbgAuswBetr->model() || fmMain->dbgAuswBetr->model()->rowCount() == 0);
    // On 1 March 2025, before the July switch, the default year is 2024, and it is selected even
    // though no database was opened.
    EXPECT_EQ(PrgConf.SelectedYear, QStringLiteral("2024"));
}

INSTANTIATE_TEST_SUITE_P(Settings, StartUpBroken,
                         ::testing::Values(Broken::NoSettingsFile, Broken::MissingDatabase,
                                           Broken::NotADatabase),
                         [](const auto &info) -> std::string {
                             // Each enum value gets its own readable test name; the return after
                             // the switch is reached only by a value outside the three.
                             switch (info.param) {
                             case Broken::NoSettingsFile:
                                 return "NoSettingsFile";
                             case Broken::MissingDatabase:
                                 return "MissingDatabase";
                             case Broken::NotADatabase:
                                 return "NotADatabase";
                             }
                             return "Unknown";
                         });

// The start script's settings file is a link into the data folder: a missing
// database names the file to edit (the link's target), and where the records
// come back from (the user's backup) or a start is made (the sample, the
// empty template).
TEST(MainWindow, AMissingDatabaseNamesTheFileToEditTheBackupAndTheSample)
{
    ProgramSandbox box;
    MessageLog messages;
    const QString database = box.dataFolder() + QStringLiteral("/Feldra.db3");
    const QString target = box.dataFolder() + QStringLiteral("/ZEDeza.ini");
    // The data folder's settings file names a database that is never created.
    sandbox::writeBytes(target, "[Datei]\nDB=" + database.toUtf8() + "\n");
    // The program folder's settings path becomes a link to that file; the message must name the
    // link's target, never the link itself, as checked below.
    ASSERT_TRUE(QFile::link(target, box.settingsFile()));

    StartProgram(box.programFolder(), [] { return QDate(2025, 3, 1); });

    ASSERT_EQ(messages.shown.size(), 1);
    const QString text = messages.shown.first().text;
    for (const QString &part : {QStringLiteral("Datenbank nicht gefunden"), database, target,
                                QStringLiteral("Sicherungskopie"), QStringLiteral("USB-Stick"),
                                box.programFolder() + QStringLiteral("/sample/Feldra.db3"),
                                box.programFolder() + QStringLiteral("/Feldra.db3")})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
    EXPECT_FALSE(text.contains(box.settingsFile())) << text.toStdString();
}

TEST(MainWindow, DatabaseThatCanOnlyBeReadIsToldOnceAtStartAndItsFarmsAreShown)
{
    ProgramSandbox box;
    box.useFixtureDatabase();
    // Write access to the database is taken away for this test; where the process can still write
    // it, the test is skipped instead of failing.
    ReadOnlyFile readOnly(box.databaseFile());
    if (!readOnly.usable())
        GTEST_SKIP() << "this process can still write the database here";
    MessageLog messages;

    StartProgram(box.programFolder(), [] { return QDate(2025, 3, 1); });

    // Exactly one warning names the read-only database, and yet both farms are shown while the
    // dataset reports that it cannot be modified.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Warning);
    EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("kann nur gelesen werden"))) << messages.at(0).text.toStdString();
    EXPECT_TRUE(messages.at(0).text.contains(box.databaseFile())) << messages.at(0).text.toStdString();
    ASSERT_TRUE(dmDidud && dmDidud->uqBetr);
    EXPECT_EQ(fmMain->dbgAuswBetr->model()->rowCount(), 2);
    EXPECT_FALSE(dmDidud->uqBetr->canModify());
}

TEST(MainWindow, ParameterFileThatCannotBeCreatedIsToldOnceAndTheFarmsAreShownAnyway)
{
    ProgramSandbox box;
    box.useFixtureDatabase();
    // A file where the parameter file's folder should be.
    sandbox::writeBytes(box.home() + QStringLiteral("/VORuzuv"), "kein Ordner\n");
    MessageLog messages;

    StartProgram(box.programFolder(), [] { return QDate(2025, 3, 1); });

    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Warning);
    EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("Spaltenanordnungen"))) << messages.at(0).text.toStdString();
    EXPECT_EQ(fmMain->dbgAuswBetr->model()->rowCount(), 2);
    EXPECT_EQ(dmDidud->CurrentFarmId(), 1);

    // A list that keeps its layout shows the default one, and closing its
    // window tells nothing more.
    {
        TfmDg editor(fmMain);
        editor.show();
        EXPECT_GT(editor.GridFrame()->dbgGrid->model()->rowCount(), 0);
        Click(editor.bbtnDgClose);
    }
    // Still one message: opening and closing a list that keeps its layout must not warn again
    // about the parameter file.
    EXPECT_EQ(messages.size(), 1) << messages.shown.last().text.toStdString();
}

TEST(MainWindow, ErrorInATaskWindowClosesThatWindowButNeverTheMainWindow)
{
    ProgramSandbox box;
    MessageLog messages;
    StartProgram(box.programFolder(), [] { return QDate(2025, 3, 1); });
    // Without a fixture database the start shows an error; clearing the log makes the counts below
    // start at zero.
    messages.shown.clear();

    // QPointer turns null if the dialog is deleted, so the check below holds whether RunGuarded
    // hides the dialog or destroys it.
    QPointer<QDialog> dialog = new QDialog(fmMain);
    dialog->show();
    // The exception's what() becomes one FEHLER message whose text is CR LF followed by that text,
    // and the dialog it was run for is closed.
    RunGuarded(dialog, [] { throw std::runtime_error("Speichern fehlgeschlagen"); });
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("FEHLER"));
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("\r\nSpeichern fehlgeschlagen"));
    EXPECT_FALSE(dialog && dialog->isVisible());

    // A button's own error leaves its window open (and its inputs as typed).
    auto *other = new QDialog(fmMain);
    auto *button = new QPushButton(other);
    other->show();
    // Run for a button, the error is shown but the button's window stays open.
    RunGuarded(button, [] { throw std::runtime_error("x"); });
    EXPECT_TRUE(other->isVisible());

    // Run for the main window itself, the error is still shown, as the third message, and the main
    // window stays there and visible.
    RunGuarded(fmMain, [] { throw std::runtime_error("im Hauptfenster"); });
    EXPECT_EQ(messages.shown.size(), 3);
    ASSERT_TRUE(fmMain);
    EXPECT_TRUE(fmMain->isVisible());
}

TEST(MainWindow, MenuOffersOnlyTheWindowsThatExist)
{
    ProgramSandbox box;
    MessageLog messages;
    StartProgram(box.programFolder(), [] { return QDate(2025, 3, 1); });

    // Each menu entry listed with a form id is looked up by object name, and it must be enabled
    // exactly when IsFormRegistered reports its form id.
    for (const auto &[item, formId] : TfmMain::MenuFormIds()) {
        auto *action = fmMain->findChild<QAction *>(QLatin1String(item));
        ASSERT_TRUE(action) << item;
        EXPECT_EQ(action->isEnabled(), IsFormRegistered(QLatin1String(formId))) << item;
    }
    // Help, info, reset and exit are checked apart from that list, and each of them must be
    // enabled.
    EXPECT_TRUE(fmMain->umHilfeHelp->isEnabled());
    EXPECT_TRUE(fmMain->umHilfeInfo->isEnabled());
    EXPECT_TRUE(fmMain->umHilfeReset->isEnabled());
    EXPECT_TRUE(fmMain->umEndeEnde->isEnabled());
}

} // namespace
