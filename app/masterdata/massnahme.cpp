/*
 * Measures editor. The constructor only passes the massnahme table's settings, sorted by MassnArt,
 * to TMasterEditor, builds the generated form and runs SetupEditor. Unlike the fertiliser and
 * product editors, it sets no inputs for a new record.
 */
#include "masterdata/massnahme.h"

QPointer<TfmMassn> fmMassn;

TfmMassn::TfmMassn(QWidget *owner)
    : TMasterEditor(owner, {.formKey = QStringLiteral("Massn"),
                            .caption = QStringLiteral("Massnahme"),
                            .table = QStringLiteral("massnahme"),
                            .keyField = QStringLiteral("idMassn"),
                            .sortField = QStringLiteral("MassnArt"),
                            .sqlKey = QStringLiteral("MASSN"),
                            .gridList = QStringLiteral("MASSGRID"),
                            .buttonList = QStringLiteral("BTNMASS"),
                            .assignList = QStringLiteral("ZUW_MASS"),
                            .frameName = QStringLiteral("frmMass"),
                            .keepLayout = false})
{
    setupUi(this);
    SetupEditor();
}
