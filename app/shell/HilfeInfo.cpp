/*
 * Builds the info dialog: the constructor sets its fixed texts and font, each show loads the logo
 * from the program folder and the button icons, and OK closes it. The global fmHilfe is cleared
 * when the dialog it names is destroyed.
 */
#include "shell/HilfeInfo.h"

#include "core/widgets/GuardedCall.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KartFunc.h"
#include "core/services/os/FileServices.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

QPointer<TfmHilfe> fmHilfe;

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
    // Cleared only while it still names this dialog, so destroying another instance leaves the
    // global as it is.
    if (fmHilfe == this)
        fmHilfe = nullptr;
}

void TfmHilfe::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every show, not only the first, so the logo and the icons are loaded again each
    // time.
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
