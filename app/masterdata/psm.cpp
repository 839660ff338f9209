#include "masterdata/psm.h"

QPointer<TfmPsm> fmPsm;

TfmPsm::TfmPsm(QWidget *owner)
    : TMasterEditor(owner, {QStringLiteral("Psm"), QStringLiteral("Pflanzenschutzmittel"), QStringLiteral("psm"),
                            QStringLiteral("idPsm"), QStringLiteral("Produkt"), QStringLiteral("PSM"),
                            QStringLiteral("PSMGRID"), QStringLiteral("BTNPSM"), QStringLiteral("ZUW_PSM"),
                            QStringLiteral("frmPsm"), true})
{
    setupUi(this);
    SetupEditor();
}

void TfmPsm::EmptyInputs()
{
    TMasterEditor::EmptyInputs();
    chbPsmAusw->setChecked(true);
}
