/*
 * Runs the info dialog and opens the manual. The global guarded pointer tracks the dialog, and the
 * destructor clears it only when it names this dialog. The logo and the button icons load each
 * time the dialog is shown. The manual goes through a replaceable opener, which by default passes
 * the path to the desktop's default program; SetDocumentOpener swaps in a new one and returns the
 * old one.
 */
#include "core/HilfeInfo.h"

#include "core/widgets/GuardedCall.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KartFunc.h"
#include "core/services/Messages.h"
#include "core/services/Platform.h"
#include "core/services/struktur.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

QPointer<TfmHilfe> fmHilfe;

namespace {

DocumentOpener &opener()
{
    // A function-local static is built on first use, so a replacement set before any opening call
    // takes effect.
    static DocumentOpener open = [](const QString &path) { return Platform::OpenWithDefaultProgram(path); };
    return open;
}

} // namespace

DocumentOpener SetDocumentOpener(DocumentOpener replacement)
{
    DocumentOpener previous = opener();
    opener() = std::move(replacement);
    return previous;
}

TfmHilfe::TfmHilfe(QWidget *owner) : QDialog(owner)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f = font();
    f.setPixelSize(15);
    setFont(f);
    lInfoPrg->setText(QStringLiteral("VX-ORBATRA  Version 1.1.2024 - 32"));
    lInfoVers->setText(QStringLiteral("Release / 29.02.2024"));
    connect(bbtnInfoOk, &QPushButton::clicked, this, &TfmHilfe::bbtnInfoOkClick);
}

TfmHilfe::~TfmHilfe()
{
    if (fmHilfe == this)
        fmHilfe = nullptr;
}

void TfmHilfe::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This runs after the base class has handled the show. Any exception while loading is reported
    // instead of escaping showEvent.
    RunGuarded(this, [this] { FormShow(); });
}

void TfmHilfe::FormShow()
{
    // A missing logo leaves the panel empty; the dialog is still worth showing.
    QPixmap logo(QDir(PrgConf.ProgramFolder).filePath(QLatin1String(kLogoPath)));
    if (!logo.isNull())
        imgInfo->setPixmap(logo);
    LoadButtonIcons(this, QStringLiteral("BTNINFO"));
}

void TfmHilfe::bbtnInfoOkClick() { CloseForm(this); }

void OpenManual(const QString &folder)
{
    const QString path = QDir(folder).filePath(QLatin1String(kManualFileName));
    // The desktop's opener reports success for files that do not exist.
    if (QFileInfo(path).isFile() && opener()(path))
        return;
    ShowMessageNumber(Msg::CannotOpen, MessageKind::Info);
}
