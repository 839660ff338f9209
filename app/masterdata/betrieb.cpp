/*
 * Builds the farm editor on the data module's farm list instead of a list of its own. It restricts
 * the registration number input and lets the controller refuse to delete a farm through
 * FarmDeleteRefusal. Construction throws when the data module or its farm list is missing.
 */
#include "masterdata/betrieb.h"

#include "core/data/DataModule.h"
#include "core/widgets/EditController.h"
#include "core/widgets/KeyFilter.h"
#include "masterdata/core/FarmFields.h"

QPointer<TfmBetr> fmBetr;

TfmBetr::TfmBetr(QWidget *owner)
    : TMasterEditor(owner, {.formKey = QStringLiteral("Betr"),
                            .caption = QStringLiteral("Betrieb"),
                            .table = QStringLiteral("betrieb"),
                            .keyField = QStringLiteral("idBetrieb"),
                            .sortField = QStringLiteral("idBetrieb"),
                            .sqlKey = QStringLiteral("BETR"),
                            .gridList = QStringLiteral("BETGRID"),
                            .buttonList = QStringLiteral("BTNBET"),
                            .assignList = QStringLiteral("ZUW_BETR"),
                            .frameName = QStringLiteral("frmBet"),
                            .keepLayout = true})
{
    setupUi(this);
    // A registration number is digits only.
    InstallKeyFilter(meBetrRegnr, QStringLiteral("WZIFF"));
    // The data module set the farm list up and opened it; the editor only
    // works on it.
    Dataset *farms = dmDidud ? dmDidud->uqBetr.data() : nullptr;
    DataSource *source = dmDidud ? dmDidud->udsBetr.data() : nullptr;
    // Both the list and the source must exist, or construction stops before the editor is built.
    if (!farms || !source)
        throw DatabaseError(QStringLiteral("Die Betriebsliste ist nicht geöffnet."));
    SetupEditor(farms, source);
    // No field is left without its farm.
    Editor()->setDeleteRefusal([](qint64 farmKey) {
        // The database is checked each time a delete is asked for, because the refusal runs long
        // after construction.
        if (!dmDidud || !dmDidud->ucFeldra)
            throw DatabaseError(QStringLiteral("Es ist keine Datenbank geöffnet."));
        return FarmDeleteRefusal(*dmDidud->ucFeldra, farmKey);
    });
}
