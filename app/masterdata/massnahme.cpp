#include "masterdata/massnahme.h"

QPointer<TfmMassn> fmMassn;

TfmMassn::TfmMassn(QWidget *owner)
    : TMasterEditor(owner, {QStringLiteral("Massn"), QStringLiteral("Massnahme"), QStringLiteral("massnahme"),
                            QStringLiteral("idMassn"), QStringLiteral("MassnArt"), QStringLiteral("MASSN"),
                            QStringLiteral("MASSGRID"), QStringLiteral("BTNMASS"), QStringLiteral("ZUW_MASS"),
                            QStringLiteral("frmMass"), false})
{
    setupUi(this);
    SetupEditor();
}
