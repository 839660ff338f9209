#include "masterdata/betrieb.h"

#include "core/data/DataModule.h"
#include "core/widgets/KeyFilter.h"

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
    if (!farms || !source)
        throw DatabaseError(QStringLiteral("Die Betriebsliste ist nicht geöffnet."));
    SetupEditor(farms, source);
}
