#include "shell/Application.h"

#include <QLibraryInfo>
#include <QPointer>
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
