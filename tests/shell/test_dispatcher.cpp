// The form dispatcher: a window exists only while its request runs, is shown
// modally and freed afterwards; the help ids and "Reset Grids"; the query the
// transfer window receives.
#include "shell/FormDispatcher.h"
#include "shell/HilfeInfo.h"
#include "shell/Startup.h"
#include "core/services/FormatSettings.h"
#include "core/services/os/FileServices.h"

#include "db_fixture.h"
#include "program_sandbox.h"
#include "standin_opener.h"
#include "typing.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

using sandbox::MessageLog;
using sandbox::ProgramSandbox;

namespace {

// A task window as later issues build them: a dialog with a global
// reference of its own.
class TfmProbe : public QDialog {
public:
    // alive counts the instances now in existence, so tests can check that every window made was
    // also destroyed.
    explicit TfmProbe(QWidget *owner) : QDialog(owner) { ++alive; }
    ~TfmProbe() override { --alive; }
    static int alive;
};
int TfmProbe::alive = 0;
// Being a QPointer, fmProbe becomes null once the window it points to is deleted. The tests use
// that to see whether the dispatcher freed it.
QPointer<TfmProbe> fmProbe;

class ThrowingForm : public QDialog {
public:
    // The constructor always throws, so the test can see what the dispatcher does with a window
    // that fails to build.
    explicit ThrowingForm(QWidget *owner) : QDialog(owner) { throw std::runtime_error("kaputt"); }
};
QPointer<ThrowingForm> fmThrowing;

// Unregisters the id when the test's scope ends, so one test's registration does not leak into the
// next.
struct Registered {
    explicit Registered(const char *id) : id(QLatin1String(id)) {}
    ~Registered() { UnregisterForm(id); }
    QString id;
};

TEST(Dispatcher, OpensAWindowModallyAndFreesItWhenClosed)
{
    Registered reg("fmProbe");
    RegisterStandardForm<TfmProbe>(reg.id, fmProbe);
    TPrgConf conf;

    bool seen = false;
    // The callback runs while the window is open. It checks that the window exists, is visible and
    // modal, and is the active modal widget, and sets `seen` to prove it ran.
    WhenModalShown([&] {
        seen = true;
        ASSERT_TRUE(fmProbe);
        EXPECT_TRUE(fmProbe->isVisible());
        EXPECT_TRUE(fmProbe->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), fmProbe.data());
    });
    OpenFormById(reg.id, nullptr, conf);

    // Once OpenFormById returns, the global is null and no instance remains.
    EXPECT_TRUE(seen);
    EXPECT_FALSE(fmProbe);
    EXPECT_EQ(TfmProbe::alive, 0);
}

TEST(Dispatcher, ReplacesALeftOverWindowAndSurvivesAFailingOne)
{
    Registered probe("fmProbe");
    RegisterStandardForm<TfmProbe>(probe.id, fmProbe);
    TPrgConf conf;

    // A window is made by hand and placed in the global before the call.
    fmProbe = new TfmProbe(nullptr); // left behind by an earlier failure
    QPointer<TfmProbe> leftover = fmProbe;
    // While the call runs, the global holds a new window, not the leftover one, and afterwards the
    // leftover has been deleted as well.
    WhenModalShown([&] { EXPECT_NE(fmProbe.data(), leftover.data()); });
    OpenFormById(probe.id, nullptr, conf);
    EXPECT_FALSE(leftover);
    EXPECT_EQ(TfmProbe::alive, 0);

    Registered failing("fmThrowing");
    RegisterStandardForm<ThrowingForm>(failing.id, fmThrowing);
    // The constructor's exception reaches the caller, and the global stays null.
    EXPECT_THROW(OpenFormById(failing.id, nullptr, conf), std::runtime_error);
    EXPECT_FALSE(fmThrowing);

    // Ids nobody registered do nothing.
    OpenFormById(QStringLiteral("fmNoSuchWindow"), nullptr, conf);
    // Lookup is case-sensitive: "fmprobe" does not match the registered "fmProbe".
    OpenFormById(QStringLiteral("fmprobe"), nullptr, conf);
}

TEST(Dispatcher, CropPlanningShowsOnlyForErstellen)
{
    Registered reg("fmProbe");
    int takeOvers = 0;
    bool wasVisible = false;
    // The take-over callback records how often it ran and whether the window was visible at that
    // time.
    RegisterCropPlanningForm<TfmProbe>(reg.id, fmProbe, [&](TfmProbe &form) {
        ++takeOvers;
        wasVisible = form.isVisible();
    });
    TPrgConf conf;
    QAction erst, uebern;
    erst.setObjectName(QStringLiteral("umAnbauErst"));
    uebern.setObjectName(QStringLiteral("umAnbauUebern"));

    // Through the umAnbauUebern action, the take-over runs once on a window that is never shown,
    // and the window is freed afterwards.
    OpenFormById(reg.id, &uebern, conf);
    EXPECT_EQ(takeOvers, 1);
    EXPECT_FALSE(wasVisible);
    EXPECT_EQ(TfmProbe::alive, 0);

    bool shown = false;
    WhenModalShown([&] { shown = fmProbe && fmProbe->isVisible(); });
    // Through umAnbauErst, the window is shown modally and the take-over is not called again.
    OpenFormById(reg.id, &erst, conf);
    EXPECT_TRUE(shown);
    EXPECT_EQ(takeOvers, 1);
    EXPECT_EQ(TfmProbe::alive, 0);
}

TEST(Dispatcher, ResetGridsDeletesTheParameterFileOnlyOnYes)
{
    QTemporaryDir home;
    TPrgConf conf;
    // The parameter file is placed in a temporary folder.
    conf.ParaIniPath = home.filePath(QStringLiteral("VXPara.ini"));
    sandbox::writeBytes(conf.ParaIniPath, "[Database]\n[Grid]\ndbgGridDg=DungName#D#0#100;\n");

    {
        MessageLog messages;
        // With the answer No, exactly one YesNo question captioned HINWEIS is asked, and the file
        // stays.
        messages.answers = {MessageAnswer::No};
        OpenFormById(QStringLiteral("fmHilfeReset"), nullptr, conf);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().caption, QStringLiteral("HINWEIS"));
        EXPECT_EQ(messages.shown.first().buttons, MessageButtons::YesNo);
        EXPECT_EQ(messages.shown.first().text, MessageText(Msg::ResetGrids));
        EXPECT_TRUE(QFile::exists(conf.ParaIniPath));
    }
    {
        MessageLog messages;
        // With no answer queued, the file is deleted here, so the log's default answer counts as
        // Yes.
        OpenFormById(QStringLiteral("fmHilfeReset"), nullptr, conf);
        EXPECT_FALSE(QFile::exists(conf.ParaIniPath));
        // Again, with nothing left to delete: no error.
        OpenFormById(QStringLiteral("fmHilfeReset"), nullptr, conf);
        // Two questions, one per call, and the second call with no file left adds no error
        // message.
        EXPECT_EQ(messages.shown.size(), 2);
    }
}

TEST(Dispatcher, HilfeOpensTheManualWithoutShowingTheDialog)
{
    QTemporaryDir folder;
    TPrgConf conf;
    conf.ProgramFolder = folder.path() + QLatin1Char('/');
    QAction help;
    help.setObjectName(QStringLiteral("umHilfeHelp"));
    QStringList opened;
    // The opener records each path and reports success, so no real viewer starts.
    const ScopedDocumentOpener opener([&](const QString &path, QString *) {
        opened << path;
        return true;
    });
    bool dialogShown = false;
    // A zero-interval timer polls throughout the calls below and notes whether the help dialog was
    // ever visible.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { dialogShown = dialogShown || (fmHilfe && fmHilfe->isVisible()); });
    probe.start(0);

    {
        // No manual in the folder: message 20 naming it and saying what to
        // do, nothing opened.
        MessageLog messages;
        OpenFormById(QStringLiteral("fmHilfe"), &help, conf);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().caption, QStringLiteral("HINWEIS"));
        const QString text = messages.shown.first().text;
        EXPECT_TRUE(text.startsWith(MessageText(Msg::CannotOpen) + QLatin1Char('\n'))) << text.toStdString();
        EXPECT_TRUE(text.contains(conf.ProgramFolder + QStringLiteral("Feldrahilfe.pdf\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("fehlt im Programmordner"))) << text.toStdString();
        EXPECT_TRUE(opened.isEmpty());
    }
    {
        // A minimal PDF header is enough for the manual to count as present.
        sandbox::writeBytes(conf.ProgramFolder + QStringLiteral("Feldrahilfe.pdf"), "%PDF-1.4\n");
        MessageLog messages;
        OpenFormById(QStringLiteral("fmHilfe"), &help, conf);
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_EQ(opened, QStringList{conf.ProgramFolder + QStringLiteral("Feldrahilfe.pdf")});
    }
    // Opening the manual never shows the help dialog and never leaves it behind.
    EXPECT_FALSE(dialogShown);
    EXPECT_FALSE(fmHilfe);
}

TEST(Dispatcher, HilfeSaysSoWhenNoProgramCanOpenTheManual)
{
    QTemporaryDir folder;
    TPrgConf conf;
    conf.ProgramFolder = folder.path() + QLatin1Char('/');
    const QString manual = conf.ProgramFolder + QStringLiteral("Feldrahilfe.pdf");
    sandbox::writeBytes(manual, "%PDF-1.4\n");
    QAction help;
    help.setObjectName(QStringLiteral("umHilfeHelp"));

    // The desktop's opener starts, finds no program for PDF files and ends with
    // an error, or there is no opener at all: message 20 naming the manual and
    // what to install.
    struct Outcome {
        QByteArray opener; // empty: none installed
        QString advice;    // empty: the manual opens
    };
    // Three cases: an opener that exits with 3 calls for a PDF viewer; no opener at all calls for
    // xdg-utils; exit 0 opens the manual with no message.
    const Outcome outcomes[] = {
        {"exit 3", QStringLiteral("PDF-Betrachter")},
        {"", QStringLiteral("sudo apt-get install xdg-utils")},
        {"exit 0", QString()},
    };
    for (const Outcome &outcome : outcomes) {
        SCOPED_TRACE(outcome.opener.toStdString());
        const StandInOpener opener(outcome.opener);
        MessageLog messages;
        OpenFormById(QStringLiteral("fmHilfe"), &help, conf);
        // Only when an opener exists can the test check that it was given the manual's path.
        if (!outcome.opener.isEmpty()) {
            EXPECT_EQ(opener.opened(), manual);
        }
        if (outcome.advice.isEmpty()) {
            EXPECT_TRUE(messages.shown.isEmpty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown.first().caption, QStringLiteral("HINWEIS"));
            const QString text = messages.shown.first().text;
            EXPECT_TRUE(text.startsWith(MessageText(Msg::CannotOpen) + QLatin1Char('\n'))) << text.toStdString();
            EXPECT_TRUE(text.contains(manual)) << text.toStdString();
            EXPECT_TRUE(text.contains(outcome.advice)) << text.toStdString();
        }
    }
    EXPECT_FALSE(fmHilfe);
}

TEST(Dispatcher, InfoShowsTitleVersionAndReleaseUntilOk)
{
    // The build's binary folder holds the picture the info dialog draws.
    PrgConf.ProgramFolder = QStringLiteral(DIDUD_BIN_DIR "/");
    QAction info;
    info.setObjectName(QStringLiteral("umHilfeInfo"));
    bool checked = false;
    WhenModalShown([&] {
        ASSERT_TRUE(fmHilfe);
        EXPECT_TRUE(fmHilfe->isVisible());
        EXPECT_EQ(fmHilfe->windowTitle(), QStringLiteral("Info"));
        EXPECT_EQ(fmHilfe->lInfoPrg->text(), QStringLiteral("VX-ORBATRA  Version 1.1.2024 - 32"));
        EXPECT_EQ(fmHilfe->lInfoVers->text(), QStringLiteral("Release / 29.02.2024"));
        EXPECT_FALSE(fmHilfe->imgInfo->pixmap().isNull()) << "the build draws Icons/Rvm.jpg";
        checked = true;
        // Clicking OK ends the modal dialog, and the call returns after that.
        QTest::mouseClick(fmHilfe->bbtnInfoOk, Qt::LeftButton);
    });
    MessageLog messages;
    OpenFormById(QStringLiteral("fmHilfe"), &info, PrgConf);
    // The global configuration is reset so later tests do not see this program folder.
    PrgConf = TPrgConf();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(fmHilfe);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(Dispatcher, TransferWindowGetsTheCurrentFarmsFieldsOfTheYearWithA64BitFarmId)
{
    ProgramSandbox box;
    dbtest::TempDatabases dbs;
    // A farm key beyond 16 bits, its fields of two years and another farm's.
    const QString db = dbs.withSchema(R"sql(
        INSERT INTO betrieb (idBetrieb, Egnr, Nachname) VALUES (70001, '1', 'Groß');
        INSERT INTO betrieb (idBetrieb, Egnr, Nachname) VALUES (4465, '2', 'Klein');
        INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, HauptfrNr) VALUES
          (1, 70001, '2024', 3, '115 Winterweizen'), (2, 70001, '2024', 1, '000 Brache'),
          (3, 70001, '2024', 2, '311 Winterraps'), (4, 70001, '2023', 1, '115 Winterweizen'),
          (5, 4465, '2024', 1, '115 Winterweizen');
    )sql");
    box.pointSettingsAt(db);
    MessageLog messages;
    // The start date is fixed by the lambda, so the run does not depend on today's date.
    StartProgram(box.programFolder(), [] { return QDate(2025, 3, 1); });
    ASSERT_TRUE(messages.shown.isEmpty());
    // Makes farm 70001 the current row of the farm query, passing it as a 64-bit key.
    ASSERT_TRUE(dmDidud->uqBetr->locate(QStringLiteral("idBetrieb"), QVariant::fromValue<qint64>(70001)));

    Registered reg("fmProbe");
    QList<qint64> fieldKeys;
    qint64 farmId = 0;
    // The factory receives the field dataset and the farm id, records every idSchlag in dataset
    // order, and then builds the window.
    RegisterTransferForm<TfmProbe>(reg.id, fmProbe, [&](QWidget *owner, Dataset &fields, qint64 farm) {
        farmId = farm;
        for (fields.first(); !fields.eof(); fields.next())
            fieldKeys << fields.fieldByName(QStringLiteral("idSchlag")).asInteger();
        return new TfmProbe(owner);
    });
    // An empty callback, since this test only checks what the factory received.
    WhenModalShown([] {});
    PrgConf.SelectedYear = QStringLiteral("2024");
    OpenFormById(reg.id, nullptr, PrgConf);

    EXPECT_EQ(farmId, 70001);
    // Exactly fields 1, 2 and 3, in that order, which excludes the other year's field and the
    // other farm's field.
    EXPECT_EQ(fieldKeys, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(TfmProbe::alive, 0);
}

} // namespace

namespace {

// Every window the menu can open is made as the dispatcher makes it, shown
// and closed: each finds every control its assignment lists name and every
// button, panel and list its button rules set, or its construction fails.
TEST(Dispatcher, EveryRegisteredWindowHasEveryNameItsDefinitionsUse)
{
    // The transfer window also needs AndiXml.db3 in the program folder, so it is copied from the
    // build before starting.
    ProgramSandbox box;
    box.useFixtureDatabase();
    // The transfer window takes its database from the program folder, where
    // the build puts it.
    ASSERT_TRUE(testdb::copyDatabase(box.programFolder() + QStringLiteral("/AndiXml.db3"),
                                     QStringLiteral(DIDUD_BIN_DIR "/AndiXml.db3")));
    MessageLog messages;
    StartProgram(box.programFolder(), [] { return QDate(2025, 8, 1); });
    // Later windows read from the farm query, so the test stops if the query is not open.
    ASSERT_TRUE(dmDidud && dmDidud->uqBetr && dmDidud->uqBetr->isActive()) << messages.errors().toStdString();

    // Every id in the list must be registered, as well as whatever else is registered.
    const QStringList ids = RegisteredFormFactories();
    for (const char *id : {"fmBetr", "fmDg", "fmPsm", "fmAnw", "fmKult", "fmTech", "fmMassn", "fmHilfe", "fmKart", "fmAnb", "fmA2C"})
        EXPECT_TRUE(ids.contains(QLatin1String(id))) << id;
    // Each window is built with fmMain as owner. A constructor's exception is recorded against its
    // id and the loop moves on. The unique_ptr deletes each window at the end of its iteration.
    for (const QString &id : ids) {
        std::unique_ptr<QDialog> window;
        try {
            window.reset(CreateRegisteredForm(id, fmMain));
        } catch (const std::exception &error) {
            ADD_FAILURE() << id.toStdString() << ": " << error.what();
            continue;
        }
        ASSERT_TRUE(window) << id.toStdString();
        window->show();
        window->close();
        EXPECT_FALSE(window->isVisible()) << id.toStdString();
    }
    // Building, showing and closing every window must not raise a single error message.
    EXPECT_EQ(messages.errors(), QString());

    // Making a window never resets the decimal separator of a run that
    // needs ".".
    const DecimalSeparatorGuard point(QLatin1Char('.'));
    for (const QString &id : ids) {
        delete CreateRegisteredForm(id, fmMain);
        EXPECT_EQ(CurrentDecimalSeparator(), QLatin1Char('.')) << id.toStdString();
    }
}

} // namespace
