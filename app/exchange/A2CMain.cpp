#include "exchange/A2CMain.h"

#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/data/DataSource.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/services/DllFunc.h"
#include "core/services/FileServices.h"
#include "core/services/FormatSettings.h"
#include "core/services/IniFile.h"
#include "core/services/Messages.h"
#include "core/services/Platform.h"
#include "core/services/struktur.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KeyFilter.h"
#include "core/widgets/OsServices.h"
#include "exchange/core/AndiLists.h"
#include "exchange/core/AndiPaths.h"
#include "exchange/core/AndiTransfer.h"
#include "core/services/Utf8.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScopeGuard>


QPointer<TfmA2C> fmA2C;

namespace {

const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);

A2CServices &services()
{
    static A2CServices current{
        .openTransferDatabase = [](Database &connection, const QString &dataFolder) {
            OpenTransferDatabase(connection, dataFolder);
        },
        .andiDataPath = [](int year) { return GetAndiDataPath(year); },
        .runImport = [](Database &connection, const AndiRunInput &input) { return RunAndiImport(connection, input); },
        .writeListFiles = [](TfmA2C &form) { WriteAndiListFiles(*form.uqAndi(), form.ListRun()); },
        .transferIntoCropPlan = [](TfmA2C &form) {
            // Only a window made for a farm has the farm's fields; without
            // one "Import" is hidden, so this is reached by mistake only.
            if (!form.TargetDataset() || form.FarmId() < 1)
                throw ExchangeError(S("Kein Betrieb gewählt: Die Schläge können nicht übernommen werden."));
            TransferAndiToFields(*form.uqAndi(), *form.ucAndi(), *form.TargetDataset(),
                                 {.farmId = form.FarmId(),
                                  .templateKey = form.TemplateKey(),
                                  .applicationYear = form.ApplicationYear(),
                                  .selectedYear = PrgConf.SelectedYear});
        },
    };
    return current;
}

// A path the run can use: given in full (a bare file name would be looked
// for in whatever folder the program happens to run in) and there.
bool IsExistingFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isFile();
}

bool IsExistingFolder(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isDir();
}

// Leaving a control for another one of the window; focus that goes to a
// message box, a file dialog or a menu comes back and is no exit.
bool IsExit(const QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    switch (static_cast<const QFocusEvent *>(event)->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        return true;
    }
}

} // namespace

const A2CServices &CurrentA2CServices() { return services(); }

ScopedA2CServices::ScopedA2CServices(A2CServices replacement) : previous_(std::exchange(services(), std::move(replacement)))
{
}

ScopedA2CServices::~ScopedA2CServices() { services() = std::move(previous_); }

// ------------------------------------------------------------- making it

TfmA2C::TfmA2C(QWidget *owner) : TfmA2C(owner, nullptr, QString(), nullptr, 0) {}

TfmA2C *TfmA2C::CreateFor(QWidget *owner, QWidget *mainForm, const QString &templateKey, Dataset *target,
                          qint64 farmId)
{
    // Every run empties and fills t_andi in the data folder: where that
    // cannot be written the window could only fail, so it is not opened.
    const QString dataFolder = mainForm ? PrgConf.DataFolder : QDir::cleanPath(Platform::AndiDefaultDataRoot());
    if (const QString problem = TransferDatabaseWriteProblem(dataFolder); !problem.isEmpty()) {
        ShowMessageKind(problem + S(" Das Fenster \u201EANDI zu CSV - Konverter\u201C wird bis dahin nicht geöffnet."),
                        MessageKind::Error);
        return nullptr;
    }
    return new TfmA2C(owner, mainForm, templateKey, target, farmId);
}

TfmA2C::TfmA2C(QWidget *owner, QWidget *mainForm, const QString &templateKey, Dataset *target, qint64 farmId)
    : TaskWindow(owner, WindowPlacement::OverMainWindow)
    , m_mainForm(mainForm)
    , m_farmId(farmId)
    , m_templateKey(templateKey)
    , m_target(target)
    , m_services(CurrentA2CServices())
{
    setupUi(this);
    // No border and no border icons: the window is left through "Beenden".
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    // Over the main window it takes the main window's place (FormShow);
    // used on its own it fills the screen.
    if (!m_mainForm)
        setWindowState(windowState() | Qt::WindowMaximized);
    WireHandlers();
    OpenTransferDatabase();
}

TfmA2C::~TfmA2C()
{
    if (fmA2C == this)
        fmA2C = nullptr;
}

void TfmA2C::WireHandlers()
{
    // Typed keys pass the digit list, an empty field starts with the state's
    // prefix; the validator refuses what typing cannot bring in either (a
    // pasted text with other characters or more than 15 digits).
    InstallKeyFilter(meA2CRegnr, S("WZIFF"), QLatin1String(kRegistrationPrefix), 5);
    meA2CRegnr->setValidator(
        new QRegularExpressionValidator(QRegularExpression(S("^[0-9]{0,15}$")), meA2CRegnr));

    connect(meA2CRegnr, &MaskEdit::changed, this, [this] { RunGuarded(nullptr, [this] { meA2CRegnrChange(); }); });
    connect(seA2CJahr, &SpinEdit::changed, this, [this] { RunGuarded(nullptr, [this] { seA2CJahrChange(); }); });
    for (MaskEdit *edit : {meA2CQDat, meA2CZVerz, meA2CAbgabe})
        connect(edit, &MaskEdit::changed, this, [this] { RunGuarded(nullptr, [this] { A2CChange(); }); });

    // Entering and leaving controls (eventFilter).
    for (QWidget *control : std::initializer_list<QWidget *>{seA2CJahr, meA2CRegnr, meA2CQDat, bbtnA2CQDat,
                                                              meA2CZVerz, bbtnA2CZVerz, meA2CAbgabe})
        control->installEventFilter(this);
    // Four lists side by side at any width: the window is scaled down over a
    // small main window.
    chlbA2CZus->installEventFilter(this);
    // The group itself never has the focus: its buttons do.
    for (int i = 0; i < rgA2CForm->count(); ++i)
        rgA2CForm->button(i)->installEventFilter(this);

    const auto guarded = [this](void (TfmA2C::*handler)()) {
        return [this, handler] { RunGuarded(nullptr, [this, handler] { (this->*handler)(); }); };
    };
    connect(bbtnA2CQDat, &QAbstractButton::clicked, this, guarded(&TfmA2C::bbtnA2CQDatClick));
    connect(bbtnA2CZVerz, &QAbstractButton::clicked, this, guarded(&TfmA2C::bbtnA2CZVerzClick));
    connect(bbtnA2CClear, &QAbstractButton::clicked, this, guarded(&TfmA2C::bbtnA2CClearClick));
    connect(bbtnA2CHelp, &QAbstractButton::clicked, this, guarded(&TfmA2C::bbtnA2CHelpClick));
    connect(bbtnA2CLea, &QAbstractButton::clicked, this, guarded(&TfmA2C::bbtnA2CLeaClick));
    connect(bbtnA2CClose, &QAbstractButton::clicked, this, &QWidget::close);
    // One run for both buttons; which was pressed decides how it ends.
    for (QAbstractButton *run : std::initializer_list<QAbstractButton *>{bbtnA2CTrans, bbtnA2CImp})
        connect(run, &QAbstractButton::clicked, this, [this, run] { bbtnA2CTransClick(run); });
}

void TfmA2C::OpenTransferDatabase()
{
    m_regNr10.clear();
    bbtnA2CImp->setVisible(m_farmId >= 1);
    m_ucAndi = new Database(this, S("ucAndi"));
    m_uqAndi = NewQuery(this, S("uqAndi"));
    m_udsAndi = NewDataSource(this, S("udsAndi"));
    // A database that cannot be opened is told; the window still opens, and
    // a run then fails the same way.
    RunGuarded(nullptr, [this] {
        if (PrgConf.ProgramFolder.isEmpty())
            PrgConf.ProgramFolder = ProgramFolder();
        if (!m_mainForm)
            PrgConf.DataFolder = QDir::cleanPath(Platform::AndiDefaultDataRoot());
        m_services.openTransferDatabase(*m_ucAndi, PrgConf.DataFolder);
        SetupQuery(*m_uqAndi, *m_udsAndi, *m_ucAndi, {.table = S("t_andi")});
        RunSql(*m_uqAndi, GetSql(S("ANDI")), true);
    });
}

// ------------------------------------------------------------- showing it

void TfmA2C::FormShow()
{
    LoadButtonIcons(this, S("BTNA2C"));
    UpdateA2CButtons();
    // The picture is decoration: without it the panel shows its plain colour.
    const QPixmap splash(QDir(PrgConf.ProgramFolder).filePath(S("Icons/splash.jpg")));
    if (!splash.isNull())
        imgA2C->setPixmap(splash);
    seA2CJahr->setValue(QDate::currentDate().year());
    FillListFromDefinition(chlbA2CZus, S("AUSGXLS"), -1);
    meA2CRegnrChange();
    GetAndiDataPath();
}

bool TfmA2C::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == chlbA2CZus) {
        // The list's new width; its viewport follows only after this event.
        const int width = static_cast<QResizeEvent *>(event)->size().width() - 2 * chlbA2CZus->frameWidth();
        if (width >= 4)
            chlbA2CZus->setGridSize(QSize(width / 4, chlbA2CZus->gridSize().height()));
    } else if (event->type() == QEvent::FocusIn && watched == meA2CQDat) {
        RunGuarded(nullptr, [this] { meA2CQDatEnter(); });
    } else if (IsExit(event)) {
        RunGuarded(nullptr, [this, watched] {
            if (watched == meA2CRegnr)
                meA2CRegnrExit();
            else if (watched == meA2CQDat)
                QDatExit(meA2CQDat);
            else
                A2CExit(watched);
        });
    }
    return TaskWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------- the inputs

int TfmA2C::Year() const { return seA2CJahr->value(); }

QString TfmA2C::RegNr() const { return meA2CRegnr->text(); }

void TfmA2C::GetAndiDataPath() { PrgConf.AndiDataFolder = m_services.andiDataPath(Year()); }

void TfmA2C::seA2CJahrChange() { GetAndiDataPath(); }

void TfmA2C::meA2CRegnrChange()
{
    const bool ok = IsRegistrationNumber(RegNr());
    for (MaskEdit *edit : {meA2CQDat, meA2CAbgabe, meA2CZVerz})
        edit->setReadOnly(!ok);
    bbtnA2CZVerz->setEnabled(ok);
    rgA2CForm->setEnabled(ok);
    UpdateA2CButtons();
    SetDefaultPaletteColor(meA2CRegnr, QPalette::Base, ok ? kLime : kRed);
}

void TfmA2C::meA2CRegnrExit()
{
    if (!IsRegistrationNumber(RegNr()))
        meA2CRegnr->clear();
    A2CExit(meA2CRegnr);
}

void TfmA2C::meA2CQDatEnter()
{
    meA2CQDat->setText(OfferedSourceFile(meA2CQDat->text(), RegNr(), PrgConf.AndiDataFolder, Year()));
    A2CExit(meA2CQDat);
}

void TfmA2C::QDatExit(QObject *sender)
{
    // A number given already stays, also when the file names another one:
    // the run then refuses the file.
    if (!IsRegistrationNumber(RegNr()))
        meA2CRegnr->setText(RegistrationFromSource(meA2CQDat->text(), Year()));
    A2CExit(sender);
}

void TfmA2C::A2CChange()
{
    // Showing the submission folder changes one of the fields that lead here.
    if (m_inChange)
        return;
    m_inChange = true;
    const auto done = qScopeGuard([this] { m_inChange = false; });

    m_regNr10 = RegistrationTail(RegNr());
    UpdateA2CButtons();
    const QString source = meA2CQDat->text();
    lA2CDatV->setVisible(!source.trimmed().isEmpty() && !IsExistingFile(source));

    lA2CAbgabe->setVisible(true);
    meA2CAbgabe->setVisible(true);
    QFont font = meA2CAbgabe->font();
    const QString submission = AntragsabgabeFolderOf(source);
    if (IsExistingFolder(submission)) {
        meA2CAbgabe->setText(submission);
        font.setBold(false);
        SetDefaultPaletteColor(meA2CAbgabe, QPalette::Text, palette().color(QPalette::Text));
    } else if (Year() < kFirstZipYear) {
        // Older exports keep their geometries there; without it the run
        // measures no areas, which the user should know beforehand.
        meA2CAbgabe->setText(source.trimmed().isEmpty() ? QString() : S("Antragsabgabeverzeichnis fehlt!"));
        font.setBold(true);
        SetDefaultPaletteColor(meA2CAbgabe, QPalette::Text, kRed);
    } else {
        lA2CAbgabe->setVisible(false);
        meA2CAbgabe->setVisible(false);
    }
    meA2CAbgabe->setFont(font);
}

void TfmA2C::A2CExit(QObject *sender)
{
    A2CChange();
    const QString source = meA2CQDat->text();
    PrgConf.AndiSubmitFolder = SubmitFolderOf(source, m_regNr10, Year());
    // The output goes beside the export unless the user chose elsewhere.
    if (meA2CZVerz->text().isEmpty() && (sender == meA2CQDat || sender == bbtnA2CQDat))
        meA2CZVerz->setText(PrgConf.AndiSubmitFolder);
    UpdateA2CButtons();
}

void TfmA2C::UpdateA2CButtons()
{
    const bool ready = IsRegistrationNumber(RegNr()) && IsExistingFile(meA2CQDat->text())
        && IsExistingFolder(meA2CZVerz->text());
    bbtnA2CTrans->setEnabled(ready);
    bbtnA2CImp->setEnabled(ready);
}

// ------------------------------------------------------------- the buttons

void TfmA2C::bbtnA2CQDatClick()
{
    const bool zip = Year() >= kFirstZipYear;
    meA2CQDat->setText(ChooseFileOrFolder(false, zip ? S("ZIP-Datei|*.zip") : S("XML-Datei|*.xml"),
                                          PrgConf.AndiDataFolder + m_regNr10, FileDialogOption::FileMustExist));
    QDatExit(bbtnA2CQDat);
}

void TfmA2C::bbtnA2CZVerzClick()
{
    meA2CZVerz->setText(ChooseFileOrFolder(true, QString(), PrgConf.AndiSubmitFolder));
}

void TfmA2C::bbtnA2CTransClick(QObject *sender)
{
    const bool intoCropPlan = sender == bbtnA2CImp;
    // Number texts of the run's files and fields use "." whatever happens.
    const DecimalSeparatorGuard point(QLatin1Char('.'));
    SetScreenCursor(Qt::WaitCursor);
    const auto idle = qScopeGuard([this] {
        SetScreenCursor(Qt::ArrowCursor);
        UpdateA2CButtons();
    });
    RunGuarded(nullptr, [&] {
        const AndiRunResult result = m_services.runImport(*m_ucAndi, {.year = Year(),
                                                                      .regNr15 = RegNr(),
                                                                      .sourceFile = meA2CQDat->text(),
                                                                      .outputFolder = meA2CZVerz->text(),
                                                                      .applicantName = meA2CName->text()});
        if (!result.imported)
            return; // refused or ended: the import has said so where the rules want it
        meA2CName->setText(result.applicantName);
        // What the lists and the transfer read: the rows of this import.
        OpenImportedRows(*m_uqAndi);
        if (intoCropPlan) {
            if (m_services.transferIntoCropPlan)
                m_services.transferIntoCropPlan(*this);
        } else if (m_services.writeListFiles) {
            m_services.writeListFiles(*this);
        }
        ShowMessageNumber(Msg::ConversionDone, MessageKind::Info);
    });
}

AndiListRun TfmA2C::ListRun() const
{
    AndiListRun run{.year = Year(),
                    .regNr15 = RegNr(),
                    .outputFolder = meA2CZVerz->text(),
                    .applicantName = meA2CName->text(),
                    .programFolder = PrgConf.ProgramFolder,
                    .choices = {},
                    .openRiparianList = true};
    run.choices.format = rgA2CForm->itemIndex() == 1 ? AndiListChoices::Format::Csv : AndiListChoices::Format::Xlsx;
    run.choices.pdf = chbA2CPdf->isChecked();
    for (int item = 0; item < int(run.choices.items.size()); ++item)
        run.choices.items[size_t(item)] = item < chlbA2CZus->count() && chlbA2CZus->isChecked(item);
    return run;
}

void TfmA2C::bbtnA2CClearClick() { ClearInputs(this, S("pA2CZentral"), S("seA2CJahr")); }

void TfmA2C::bbtnA2CHelpClick() { OpenAndiHelp(PrgConf.ProgramFolder); }

void TfmA2C::bbtnA2CLeaClick()
{
    // The page's host is the state's and may move: it is a setting, with the
    // page's path added when the setting gives the host alone.
    const QString address = LeaAddress(ProgramIniValue(S("Lea"), S("ZEDeza.ini"), S("Gis")));
    if (address.isEmpty()) {
        ShowMessageKind(MessageText(Msg::CannotOpen) + S("\n\n")
                            + S("Die Adresse der Seite ist nicht eingerichtet. Tragen Sie sie in die Datei %1 "
                                "im Abschnitt [Gis] unter dem Schlüssel Lea ein, zum Beispiel:\n[Gis]\n"
                                "Lea=https://www.example.de/agrarfoerderung/schlaginfo/")
                                  .arg(QDir::toNativeSeparators(SettingsFileToEdit(ProgramFolder() + S("ZEDeza.ini")))),
                        MessageKind::Info);
        return;
    }
    QString reason;
    if (!OpenWebAddress(address, &reason))
        ShowCannotOpen(address, reason);
}

void OpenAndiHelp(const QString &folder)
{
    const QString path = QDir(folder).filePath(S("A2CHilfe.pdf"));
    // A folder of that name is no manual (TryOpenDocument would open it).
    const QString missing = S("Die Anleitung fehlt im Programmordner. Bauen Sie das Programm neu "
                              "(scripts/run.sh), oder legen Sie die Datei dorthin.");
    if (!QFileInfo(path).isFile()) {
        ShowCannotOpen(path, missing);
        return;
    }
    TryOpenDocument(path, missing);
}
