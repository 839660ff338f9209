#include "core/Application.h"
#include "core/Startup.h"

int main(int argc, char **argv)
{
    TDidudApplication::setApplicationName(QStringLiteral("didud"));
    TDidudApplication app(argc, argv);
    StartProgram();
    return app.exec();
}
