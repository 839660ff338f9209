/*
 * Builds the operator editor from the master-data base: its keys name the table, the list SQL and
 * the components, and its column layout is neither loaded nor saved.
 */
#include "masterdata/anwender.h"

QPointer<TfmAnw> fmAnw;

TfmAnw::TfmAnw(QWidget *owner)
    : TMasterEditor(owner, {.formKey = QStringLiteral("Anw"),
                            .caption = QStringLiteral("Anwender"),
                            .table = QStringLiteral("anwender"),
                            .keyField = QStringLiteral("idAnw"),
                            .sortField = QStringLiteral("AnwName"),
                            .sqlKey = QStringLiteral("ANW"),
                            .gridList = QStringLiteral("ANWGRID"),
                            .buttonList = QStringLiteral("BTNANW"),
                            .assignList = QStringLiteral("ZUW_ANW"),
                            .frameName = QStringLiteral("frmAnw"),
                            .keepLayout = false})
{
    // The form comes first because SetupEditor looks its components up by name.
    setupUi(this);
    SetupEditor();
}
