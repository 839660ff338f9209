#include "shell/Application.h"
#include "shell/Startup.h"
#include "core/widgets/MessageBox.h"

int main(int argc, char **argv)
{
    TDidudApplication::setApplicationName(QStringLiteral("didud"));
    TDidudApplication app(argc, argv);
    SetMessagePresenter(ShowMessageBox);
    StartProgram();
    return app.exec();
}
