#include "core/Application.h"
#include "core/Startup.h"
#include "core/services/FormatSettings.h"
#include "core/widgets/MessageBox.h"

int main(int argc, char **argv)
{
    TDidudApplication::setApplicationName(QStringLiteral("didud"));
    UseGermanLocale();
    TDidudApplication app(argc, argv);
    SetMessagePresenter(ShowMessageBox);
    StartProgram();
    return app.exec();
}
