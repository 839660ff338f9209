#include "masterdata/anwender.h"

QPointer<TfmAnw> fmAnw;

TfmAnw::TfmAnw(QWidget *owner)
    : TMasterEditor(owner, {QStringLiteral("Anw"), QStringLiteral("Anwender"), QStringLiteral("anwender"),
                            QStringLiteral("idAnw"), QStringLiteral("AnwName"), QStringLiteral("ANW"),
                            QStringLiteral("ANWGRID"), QStringLiteral("BTNANW"), QStringLiteral("ZUW_ANW"),
                            QStringLiteral("frmAnw"), false})
{
    setupUi(this);
    SetupEditor();
}
