// The program's start-up as the benchmark measures it: exactly what didud
// does (main window, data module, database, farm list, main window shown),
// then it ends as soon as the window is on screen. Exits with 1 when the
// farm list did not load, so a broken setup cannot pass as fast.
#include "shell/Application.h"
#include "core/data/DataModule.h"
#include "shell/Startup.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    TDidudApplication::setApplicationName(QStringLiteral("didud"));
    TDidudApplication app(argc, argv);
    StartProgram();
    int farms = -1;
    // Quitting closes (and so frees) the main window: look first.
    QTimer::singleShot(0, &app, [&] {
        farms = dmDidud && dmDidud->uqBetr ? dmDidud->uqBetr->recordCount() : -1;
        QCoreApplication::quit();
    });
    app.exec();
    if (farms != 50)
        std::fprintf(stderr, "farm list not loaded: %d farms\n", farms);
    return farms == 50 ? 0 : 1;
}
