// The windows the dispatcher can open. A new window joins with one line here;
// until then its menu items stay disabled.
#include "shell/FormDispatcher.h"
#include "exchange/A2CMain.h"
#include "masterdata/anwender.h"
#include "masterdata/betrieb.h"
#include "masterdata/duenger.h"
#include "masterdata/kulturen.h"
#include "masterdata/massnahme.h"
#include "masterdata/psm.h"
#include "masterdata/technik.h"
#include "records/CardRegistration.h"
#include "records/anbau.h"
#include "records/kartei.h"
#include "reports/report.h"

#include <exception>

void RegisterBuiltInForms();

void RegisterProgramForms()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    // What the lower floors need to know of the modules' windows, before any
    // window is made or the database opened. A kind of the card's records
    // that is not complete is named when the card is opened (it registers
    // again and refuses to open); the program itself still starts, also
    // without its definitions library.
    try {
        RegisterRecordCard();
    } catch (const std::exception &) {
    }

    RegisterBuiltInForms(); // fmHilfe (manual, info dialog), fmHilfeReset

    RegisterStandardForm<TfmBetr>("fmBetr", fmBetr);
    RegisterStandardForm<TfmDg>("fmDg", fmDg);
    RegisterStandardForm<TfmPsm>("fmPsm", fmPsm);
    RegisterStandardForm<TfmAnw>("fmAnw", fmAnw);
    RegisterStandardForm<TfmKult>("fmKult", fmKult);
    RegisterStandardForm<TfmTech>("fmTech", fmTech);
    RegisterStandardForm<TfmMassn>("fmMassn", fmMassn);
    RegisterStandardForm<TfmKart>("fmKart", fmKart);
    RegisterCropPlanningForm<TfmAnb>("fmAnb", fmAnb, TakeOverPreviousYear);

    // The transfer window is made over the main window for the current farm,
    // with the record template of new fields and the farm's fields of the year.
    RegisterTransferForm<TfmA2C>("fmA2C", fmA2C, [](QWidget *owner, Dataset &fields, qint64 farmId) {
        return TfmA2C::CreateFor(owner, FormOwner(), QStringLiteral("VXSCHLAG"), &fields, farmId);
    });
    RegisterFormFactory("fmA2C", [](QWidget *owner) -> QDialog * {
        return TfmA2C::CreateFor(owner, owner, QStringLiteral("VXSCHLAG"), nullptr, 0);
    });
    RegisterReportForm<TfmRep>("fmRep", fmRep, [](TfmRep &form) { form.ShowUebersichtReport(); },
                               [](TfmRep &form) { form.AskPrintAllSchlagInfo(); });
}
