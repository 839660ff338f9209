/*
 * Machinery editor. The constructor passes the technik table's settings, sorted by TechnikTyp, to
 * TMasterEditor, builds the generated form and runs SetupEditor. It adds no handlers or inputs of
 * its own.
 */
#include "masterdata/technik.h"

QPointer<TfmTech> fmTech;

TfmTech::TfmTech(QWidget *owner)
    : TMasterEditor(owner, {.formKey = QStringLiteral("Tech"),
                            .caption = QStringLiteral("Technik"),
                            .table = QStringLiteral("technik"),
                            .keyField = QStringLiteral("idTechnik"),
                            .sortField = QStringLiteral("TechnikTyp"),
                            .sqlKey = QStringLiteral("TECH"),
                            .gridList = QStringLiteral("TECGRID"),
                            .buttonList = QStringLiteral("BTNTEC"),
                            .assignList = QStringLiteral("ZUW_TECH"),
                            .frameName = QStringLiteral("frmTec"),
                            .keepLayout = false})
{
    setupUi(this);
    SetupEditor();
}
