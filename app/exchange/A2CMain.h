#pragma once
// The transfer window "ANDI zu CSV - Konverter": the user names the
// application year, the applicant's registration number, the export of the
// state's subsidy-application software (an XML file up to 2018, the
// submission ZIP from 2019) and an output folder, and runs the import of that
// export into the transfer table t_andi ("Umwandeln"; with a current farm
// also "Import", which ends in the farm's field records).
//
// The window holds the inputs and their rules only. Opening the transfer
// database, the software's data folder and the run itself come through
// A2CServices, so the program uses the exchange's functions and the tests
// stand-ins.

#include "ui_fmA2C.h"

#include "exchange/core/AndiExchange.h"
#include "exchange/core/AndiLists.h"

#include "core/widgets/TaskWindow.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class DataSource;
class Database;
class Dataset;
class TfmA2C;

struct A2CServices {
    // Opens <data folder>/AndiXml.db3 on `connection` and empties t_andi.
    std::function<void(Database &connection, const QString &dataFolder)> openTransferDatabase;
    // The software's data folder of an application year ("…/antragsdaten/").
    std::function<QString(int year)> andiDataPath;
    // The import of one run: unpacking, the path checks, t_andi filled.
    std::function<AndiRunResult(Database &connection, const AndiRunInput &input)> runImport;
    // "Umwandeln" after a successful import: the list files the window's
    // choices ask for.
    std::function<void(TfmA2C &form)> writeListFiles;
    // "Import" after a successful import: the imported fields into the crop
    // plan of the current farm.
    std::function<void(TfmA2C &form)> transferIntoCropPlan;
};

// What every new transfer window uses.
const A2CServices &CurrentA2CServices();

// Puts other services in place for the lifetime of the object (tests).
class ScopedA2CServices {
public:
    explicit ScopedA2CServices(A2CServices services);
    ~ScopedA2CServices();
    ScopedA2CServices(const ScopedA2CServices &) = delete;
    ScopedA2CServices &operator=(const ScopedA2CServices &) = delete;

private:
    A2CServices previous_;
};

class TfmA2C : public TaskWindow, public Ui::TfmA2C {
    Q_OBJECT
public:
    // Without the field records: no main window, no farm, no target; the
    // data folder is the software's default one.
    explicit TfmA2C(QWidget *owner = nullptr);
    // As the dispatcher makes it: over `mainForm`, for the farm `farmId`
    // (0: none; "Import" stays hidden), with the record template
    // `templateKey` for new fields and the farm's fields of the crop year as
    // `target`. Null, after an error message with the reason and what to do,
    // when the data folder's transfer database cannot be written.
    static TfmA2C *CreateFor(QWidget *owner, QWidget *mainForm, const QString &templateKey, Dataset *target,
                             qint64 farmId);
    ~TfmA2C() override;

    // What the run and the steps after it read.
    qint64 FarmId() const { return m_farmId; }
    const QString &TemplateKey() const { return m_templateKey; }
    Dataset *TargetDataset() const { return m_target; }
    // Characters 6 to 15 of the registration number.
    const QString &RegNr10() const { return m_regNr10; }
    Database *ucAndi() const { return m_ucAndi; }
    Dataset *uqAndi() const { return m_uqAndi; }
    // The application year chosen in the window (seA2CJahr).
    int ApplicationYear() const { return Year(); }
    // The files "Umwandeln" writes, as the window's choices stand.
    AndiListRun ListRun() const;

protected:
    void FormShow() override;
    // Laid over the main window it was made for (none: where it opens).
    QWidget *PlacementOwner() const override { return m_mainForm; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TfmA2C(QWidget *owner, QWidget *mainForm, const QString &templateKey, Dataset *target, qint64 farmId);

    void OpenTransferDatabase();
    void WireHandlers();

    void meA2CRegnrChange();
    void meA2CRegnrExit();
    void seA2CJahrChange();
    void A2CChange();
    void meA2CQDatEnter();
    void QDatExit(QObject *sender);
    void A2CExit(QObject *sender);
    void bbtnA2CQDatClick();
    void bbtnA2CZVerzClick();
    void bbtnA2CTransClick(QObject *sender);
    void bbtnA2CClearClick();
    void bbtnA2CHelpClick();
    void bbtnA2CLeaClick();
    void UpdateA2CButtons();
    void GetAndiDataPath();

    int Year() const;
    QString RegNr() const;

    QWidget *m_mainForm = nullptr;
    qint64 m_farmId = 0;
    QString m_templateKey;
    Dataset *m_target = nullptr;
    Database *m_ucAndi = nullptr;
    Dataset *m_uqAndi = nullptr;
    DataSource *m_udsAndi = nullptr;
    QString m_regNr10;
    A2CServices m_services;
    bool m_inChange = false;
};

extern QPointer<TfmA2C> fmA2C;

// Opens the transfer component's manual A2CHilfe.pdf of `folder`; message 20
// when it is missing or no program opens it.
void OpenAndiHelp(const QString &folder);
