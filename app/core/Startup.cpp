#include "core/Startup.h"

#include "core/Application.h"
#include "core/DataModule.h"
#include "core/MainWindow.h"

void StartProgram(const QString &programFolder, const std::function<QDate()> &clock)
{
    // Nothing in the main window's creation touches the database.
    fmMain = new TfmMain();
    if (clock)
        fmMain->setClock(clock);
    dmDidud = new TdmDidud(qApp);
    RunGuarded(dmDidud, [&] { dmDidud->DataModuleCreate(programFolder); });
    if (fmMain)
        fmMain->showMaximized();
}
