// The yardstick of the start-up benchmark: a Qt Widgets program that shows
// one empty window and ends as soon as it is on screen. With the argument
// "text" the window shows one line of text, so it also pays the one-time
// set-up of the font database that every window with text pays.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "text") == 0)
        window.setCentralWidget(new QLabel(QStringLiteral("Betrieb"), &window));
    window.resize(1024, 655);
    window.showMaximized();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
