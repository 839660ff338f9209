#pragma once
// The main window: the close bar, the farm and crop-year choice and the main
// menu from which every task is opened through the form dispatcher.

#include "ui_fmMain.h"

#include "core/widgets/GridFrame.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>

#include <functional>

// The crop year a date falls in, named by the calendar year in which the crop
// year begins: the previous calendar year before July, the current one from
// July on. Decimal text.
QString DefaultCropYear(const QDate &today);
QString DefaultCropYear(); // for today's date

class TfmMain : public QMainWindow, public Ui::TfmMain {
    Q_OBJECT
public:
    using Clock = std::function<QDate()>;

    explicit TfmMain(QWidget *parent = nullptr);
    ~TfmMain() override;

    // The clock that decides the default crop year when the window is first
    // shown (tests set a fixed date).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The menu items and the form id each one passes to the dispatcher.
    static const QList<QPair<const char *, const char *>> &MenuFormIds();

    // Shows the farm list in the farm grid dbgAuswBetr (the data module calls
    // it once the list exists): registration number and surname; moving in
    // the grid, by key or scroll bar, moves the current farm.
    void BindFarmList(DataSource *source);

    // Enables the menu items whose window exists in this program; the items of
    // windows not (yet) registered with the dispatcher stay disabled.
    void UpdateMenuAvailability();

public Q_SLOTS:
    void cbWJahrChange();
    // Menu handlers; each passes its form id and the clicked item to the
    // dispatcher (the shared ones let the dispatcher tell the items apart).
    void umBetrBearbeitenClick();
    void umStDuengerClick();
    void umStPsmClick();
    void umStAnwenderClick();
    void umStKulturenClick();
    void umStTechnikClick();
    void umStMassnahmeClick();
    void umAnbauClick();
    void umAnbauAndiClick();
    void umSchlagBearbClick();
    void umUeberClick();
    void umHilfeResetClick();
    void umHilfeClick();
    void umEndeEndeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void open(const char *formId);

    GridColumnsModel *m_farmModel = nullptr;
    Clock m_clock;
    bool m_shown = false;
};

// The main window, set by the start-up, null once it is gone.
extern QPointer<TfmMain> fmMain;
