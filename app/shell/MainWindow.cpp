#include "shell/MainWindow.h"

#include "core/widgets/GuardedCall.h"
#include "shell/FormDispatcher.h"
#include "core/widgets/FormHost.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/services/struktur.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>

QPointer<TfmMain> fmMain;

QString DefaultCropYear(const QDate &today)
{
    int year = today.year() - 1;
    if (today.month() >= 7)
        year = today.year();
    return QString::number(year);
}

QString DefaultCropYear() { return DefaultCropYear(QDate::currentDate()); }

const QList<QPair<const char *, const char *>> &TfmMain::MenuFormIds()
{
    static const QList<QPair<const char *, const char *>> ids{
        {"umBetrBearbeiten", "fmBetr"}, {"umStDuenger", "fmDg"},
        {"umStPsm", "fmPsm"},           {"umStAnwender", "fmAnw"},
        {"umStKulturen", "fmKult"},     {"umStTechnik", "fmTech"},
        {"umStMassnahme", "fmMassn"},   {"umAnbauErst", "fmAnb"},
        {"umAnbauUebern", "fmAnb"},     {"umAnbauAndi", "fmA2C"},
        {"umSchlagBearb", "fmKart"},    {"umUeberAnbau", "fmRep"},
        {"umUeberSchlag", "fmRep"},     {"umHilfeReset", "fmHilfeReset"},
        {"umHilfeHelp", "fmHilfe"},     {"umHilfeInfo", "fmHilfe"},
    };
    return ids;
}

TfmMain::TfmMain(QWidget *parent) : QMainWindow(parent), m_clock([] { return QDate::currentDate(); })
{
    // The window font is set before setupUi creates the children: set
    // afterwards, it would be pushed down to every widget and make the menu
    // bar measure all its titles a second time. It cannot live in the .ui,
    // which knows point sizes only.
    QFont f = font();
    f.setFamily(QStringLiteral("Arial"));
    f.setPixelSize(15);
    setFont(f);
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    // Task windows open over the main window and read its crop year through
    // the host; both follow fmMain, which the start-up sets and closing clears.
    SetFormHost({.owner = [] { return static_cast<QWidget *>(fmMain.data()); },
                 .shownCropYear = [] {
                     return fmMain && fmMain->cbWJahr ? fmMain->cbWJahr->currentText() : QString();
                 }});

    // The farm grid is a one-row window onto the farm list: the marker column
    // shows the current farm, the two design columns are set up when the
    // data module binds the list.
    // Colours by palette: a style sheet would cost the start a style of its own.
    auto paint = [](QWidget *w, QPalette::ColorRole role, const QColor &colour) {
        QPalette palette = w->palette();
        palette.setColor(role, colour);
        w->setPalette(palette);
    };
    paint(pSpeedIcons, QPalette::Window, QColor(166, 202, 240)); // sky blue
    paint(pJahr, QPalette::Window, QColor(255, 251, 240));       // cream
    for (QLabel *label : {lBetrieb, lWJahr}) {
        paint(label, QPalette::WindowText, QColor(255, 0, 0));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }

    QFont gridFont = dbgAuswBetr->font();
    gridFont.setPixelSize(13);
    dbgAuswBetr->setFont(gridFont);
    InstallFixedRowHeader(dbgAuswBetr, 14);


    connect(cbWJahr, &QComboBox::currentIndexChanged, this, &TfmMain::cbWJahrChange);
    connect(bbtnClose, &QPushButton::clicked, this, &TfmMain::umEndeEndeClick);
    connect(umBetrBearbeiten, &QAction::triggered, this, &TfmMain::umBetrBearbeitenClick);
    connect(umStDuenger, &QAction::triggered, this, &TfmMain::umStDuengerClick);
    connect(umStPsm, &QAction::triggered, this, &TfmMain::umStPsmClick);
    connect(umStAnwender, &QAction::triggered, this, &TfmMain::umStAnwenderClick);
    connect(umStKulturen, &QAction::triggered, this, &TfmMain::umStKulturenClick);
    connect(umStTechnik, &QAction::triggered, this, &TfmMain::umStTechnikClick);
    connect(umStMassnahme, &QAction::triggered, this, &TfmMain::umStMassnahmeClick);
    connect(umAnbauErst, &QAction::triggered, this, &TfmMain::umAnbauClick);
    connect(umAnbauUebern, &QAction::triggered, this, &TfmMain::umAnbauClick);
    connect(umAnbauAndi, &QAction::triggered, this, &TfmMain::umAnbauAndiClick);
    connect(umSchlagBearb, &QAction::triggered, this, &TfmMain::umSchlagBearbClick);
    connect(umUeberAnbau, &QAction::triggered, this, &TfmMain::umUeberClick);
    connect(umUeberSchlag, &QAction::triggered, this, &TfmMain::umUeberClick);
    connect(umHilfeReset, &QAction::triggered, this, &TfmMain::umHilfeResetClick);
    connect(umHilfeHelp, &QAction::triggered, this, &TfmMain::umHilfeClick);
    connect(umHilfeInfo, &QAction::triggered, this, &TfmMain::umHilfeClick);
    connect(umEndeEnde, &QAction::triggered, this, &TfmMain::umEndeEndeClick);

    RegisterProgramForms();
    UpdateMenuAvailability();
}

TfmMain::~TfmMain()
{
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::BindFarmList(DataSource *source)
{
    if (!m_farmModel) {
        m_farmModel = new GridColumnsModel(this);
        dbgAuswBetr->setModel(m_farmModel);
        new DatasetViewLink(dbgAuswBetr, m_farmModel);
        // One row is visible: the scroll bar's position is the current farm.
        connect(dbgAuswBetr->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int top) {
            RunGuarded(dbgAuswBetr, [&] {
                const QModelIndex target = m_farmModel->index(top, 0);
                if (target.isValid() && dbgAuswBetr->currentIndex().row() != top)
                    dbgAuswBetr->setCurrentIndex(target);
            });
        });
    }
    m_farmModel->setDataset(source ? source->dataset() : nullptr);
    GridColumn registration;
    registration.field = QStringLiteral("Egnr");
    registration.title = QStringLiteral("RegistrierNr");
    registration.alignment = 2;
    // Wide enough for the 15 digits of a registration number.
    registration.width = 142;
    GridColumn surname;
    surname.field = QStringLiteral("Nachname");
    surname.title = QStringLiteral("Nachname");
    surname.width = 132;
    m_farmModel->setColumns({registration, surname});
    dbgAuswBetr->setColumnWidth(0, 142);
    dbgAuswBetr->setColumnWidth(1, 132);
}

void TfmMain::UpdateMenuAvailability()
{
    for (const auto &[item, formId] : MenuFormIds()) {
        if (auto *action = findChild<QAction *>(QLatin1String(item)))
            action->setEnabled(IsFormRegistered(QLatin1String(formId)));
    }
}

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Restoring a minimised window shows it again; the list is filled once.
    if (m_shown)
        return;
    m_shown = true;
    RunGuarded(this, [this] { FormShow(); });
}

void TfmMain::FormShow()
{
    LoadButtonIcons(this, QStringLiteral("BTNMAIN"));
    {
        // Filling and preselecting must not count as the user's choice; the
        // change handler runs exactly once below.
        const QSignalBlocker block(cbWJahr);
        FillComboFromDefinition(cbWJahr, QStringLiteral("WJAHR"), QString(), QString(), -1,
                                QString());
        cbWJahr->setCurrentIndex(-1);
        const QString year = DefaultCropYear(m_clock());
        int index = cbWJahr->findText(year, Qt::MatchExactly);
        // The year list has a last year; a default year beyond it (or a list
        // that could not be read at all) is added, so that a crop year is
        // always selected and every year-dependent list has its year.
        if (index < 0 && year.toInt() > 0) {
            const int last = cbWJahr->count() > 0 ? cbWJahr->itemText(cbWJahr->count() - 1).toInt() : 0;
            if (last > 0 && last < year.toInt()) {
                for (int y = last + 1; y <= year.toInt(); ++y)
                    cbWJahr->addItem(QString::number(y));
            } else if (cbWJahr->count() == 0) {
                cbWJahr->addItem(year);
            }
            index = cbWJahr->findText(year, Qt::MatchExactly);
        }
        cbWJahr->setCurrentIndex(index);
    }
    cbWJahrChange();
}

void TfmMain::cbWJahrChange()
{
    // No item selected (an empty list) keeps the year chosen before: an empty
    // year would break every list that depends on it.
    if (cbWJahr->currentIndex() < 0)
        return;
    PrgConf.SelectedYear = cbWJahr->currentText();
}

void TfmMain::open(const char *formId)
{
    QObject *item = sender();
    RunGuarded(item, [&] { OpenFormById(QLatin1String(formId), item, PrgConf); });
}

void TfmMain::umBetrBearbeitenClick() { open("fmBetr"); }
void TfmMain::umStDuengerClick() { open("fmDg"); }
void TfmMain::umStPsmClick() { open("fmPsm"); }
void TfmMain::umStAnwenderClick() { open("fmAnw"); }
void TfmMain::umStKulturenClick() { open("fmKult"); }
void TfmMain::umStTechnikClick() { open("fmTech"); }
void TfmMain::umStMassnahmeClick() { open("fmMassn"); }
void TfmMain::umAnbauClick() { open("fmAnb"); }
void TfmMain::umAnbauAndiClick() { open("fmA2C"); }
void TfmMain::umSchlagBearbClick() { open("fmKart"); }
void TfmMain::umUeberClick() { open("fmRep"); }
void TfmMain::umHilfeResetClick() { open("fmHilfeReset"); }
void TfmMain::umHilfeClick() { open("fmHilfe"); }

void TfmMain::umEndeEndeClick() { close(); }

void TfmMain::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && fmMain == this)
        fmMain = nullptr;
}
