#include "shell/Application.h"
#include "shell/Startup.h"
#include "core/services/FormatSettings.h"
#include "core/services/os/Platform.h"
#include "core/services/ProgramLog.h"
#include "core/widgets/MessageBox.h"

int main(int argc, char **argv)
{
    // A file-size limit makes a write fail like a full disk, with its message,
    // instead of ending the program by a signal.
    Platform::IgnoreFileSizeSignal();
    TDidudApplication::setApplicationName(QStringLiteral("didud"));
    UseGermanLocale();
    TDidudApplication app(argc, argv);
    // Notes for whoever looks into a fault (the database's own English
    // texts) go to the program's log.
    RouteNotesToProgramLog();
    SetMessagePresenter(ShowMessageBox);
    StartProgram();
    return app.exec();
}
