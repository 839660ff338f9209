/*
 * Plant-protection product editor over the psm table, sorted by Produkt. Besides the shared
 * master-editor setup, it only defines how the inputs are emptied for a new product.
 */
#include "masterdata/psm.h"

#include "core/widgets/EditController.h"
#include "core/widgets/InterfaceFunc.h"

QPointer<TfmPsm> fmPsm;

TfmPsm::TfmPsm(QWidget *owner)
    : TMasterEditor(owner, {.formKey = QStringLiteral("Psm"),
                            .caption = QStringLiteral("Pflanzenschutzmittel"),
                            .table = QStringLiteral("psm"),
                            .keyField = QStringLiteral("idPsm"),
                            .sortField = QStringLiteral("Produkt"),
                            .sqlKey = QStringLiteral("PSM"),
                            .gridList = QStringLiteral("PSMGRID"),
                            .buttonList = QStringLiteral("BTNPSM"),
                            .assignList = QStringLiteral("ZUW_PSM"),
                            .frameName = QStringLiteral("frmPsm"),
                            .keepLayout = true})
{
    setupUi(this);
    SetupEditor();
    // A new product starts without a type and offered for selection.
    Editor()->setEmptyInputs([this] {
        ClearInputs(this, QString(), QString());
        chbPsmAusw->setChecked(true);
    });
}
