// The third yardstick of the start-up benchmark: the main window's own form,
// built by Qt alone from its .ui file with the window font the program sets,
// shown maximised, and nothing else: no database, no farm list, no menu
// handlers. What the program takes beyond this is its own start-up work.
#include "ui_fmMain.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

namespace {
class FormOnly : public QMainWindow, private Ui_TfmMain
{
public:
    FormOnly()
    {
        QFont f = font();
        f.setFamily(QStringLiteral("Arial"));
        f.setPixelSize(15);
        setFont(f);
        setupUi(this);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FormOnly window;
    window.showMaximized();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
