#include "shell/Application.h"

#include <QLibraryInfo>
#include <QPointer>
#include <QThreadPool>
#include <QToolTip>
#include <QTranslator>

QTranslator *SetUpApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("didud"));
    // Hints show on cream, as everywhere in the program.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(255, 251, 240));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    // Qt's painter hands every fill taller than about a hundred lines to the
    // shared thread pool, one piece per core. The program's fills (a list, a
    // scroll bar, a page's frame) are so small that waking the cores costs
    // more than the work: a repaint of the record card took three times the
    // processor time and twice as long as drawn by one helper. Nothing else
    // in the program uses that pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);

    auto *german = new QTranslator(&app);
    if (!german->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("Qt's German texts (qtbase_de) are not installed; Qt's dialogs stay English.");
        delete german;
        return nullptr;
    }
    QApplication::installTranslator(german);
    return german;
}

TDidudApplication::TDidudApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    SetUpApplication(*this);
}

bool TDidudApplication::notify(QObject *receiver, QEvent *event)
{
    QPointer<QObject> target(receiver);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleAppException(target.data(), ExceptionText(std::current_exception()));
    }
    return false;
}
