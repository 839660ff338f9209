#include "shell/Startup.h"

#include "core/services/DllFunc.h"

#include "shell/MainWindow.h"
#include "core/data/DataModule.h"
#include "core/widgets/GuardedCall.h"

#include <QApplication>

void StartProgram(const QString &programFolder, const std::function<QDate()> &clock)
{
    // Start-up is one action: its definitions come from one loading of the
    // library.
    const DefinitionsLibraryHold definitions;
    // Nothing in the main window's creation touches the database.
    fmMain = new TfmMain();
    if (clock)
        fmMain->setClock(clock);
    dmDidud = new TdmDidud(qApp);
    QObject::connect(dmDidud, &TdmDidud::farmListReady, fmMain, &TfmMain::BindFarmList);
    RunGuarded(dmDidud, [&] { dmDidud->DataModuleCreate(programFolder); });
    if (fmMain)
        fmMain->showMaximized();
}
