#include "masterdata/technik.h"

QPointer<TfmTech> fmTech;

TfmTech::TfmTech(QWidget *owner)
    : TMasterEditor(owner, {QStringLiteral("Tech"), QStringLiteral("Technik"), QStringLiteral("technik"),
                            QStringLiteral("idTechnik"), QStringLiteral("TechnikTyp"), QStringLiteral("TECH"),
                            QStringLiteral("TECGRID"), QStringLiteral("BTNTEC"), QStringLiteral("ZUW_TECH"),
                            QStringLiteral("frmTec"), false})
{
    setupUi(this);
    SetupEditor();
}
