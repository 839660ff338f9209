#include "records/erntekart.h"

#include "core/widgets/FormHost.h"
#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/data/Dataset.h"
#include "core/services/Messages.h"
#include "core/widgets/Components.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InputControl.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KartFunc.h"
#include "core/widgets/TransferFields.h"
#include "records/core/CardModel.h"

QPointer<TfmEKVX> fmEKVX;

namespace {

const QString kAssignments = QStringLiteral("ZUW_KVXERNTE");

} // namespace

TfmEKVX::TfmEKVX(QWidget *owner, CardModel &model, qint64 farmKey, qint64 fieldKey, qint64 harvestKey)
    : TaskWindow(owner, WindowPlacement::Centred)
    , m_farmKey(farmKey)
    , m_fieldKey(fieldKey)
    , m_harvestKey(harvestKey)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // The close action frees the dialog; the caller's own free of the
    // (then cleared) global reference does nothing.
    setAttribute(Qt::WA_DeleteOnClose);
    RequireAssignmentControls(this, kAssignments);
    m_fields = &model.fields();
    m_harvests = &model.records(CardPanel::KErn);
    for (QWidget *widget : OwnedComponents(this))
        if (pEKVXL->isAncestorOf(widget))
            if (InputControl *input = AsInputControl(widget))
                input->connectEdited(this, [this] { m_modified = true; });
    connect(bbtnEKartSave, &QAbstractButton::clicked, this, [this] { RunGuarded(nullptr, [this] { SaveData(); }); });
    connect(bbtnEKartClose, &QAbstractButton::clicked, this, [this] { CloseForm(this); });
}

TfmEKVX::~TfmEKVX()
{
    if (fmEKVX == this)
        fmEKVX = nullptr;
}

void TfmEKVX::FormShow()
{
    LoadButtonIcons(this, QStringLiteral("BTNEK"));
    // The card's current harvest is the one on display, for which the card
    // opened the dialog.
    if (m_harvests && m_harvests->isActive() && !m_harvests->isEmpty())
        TransferFields(this, *m_harvests, TransferDirection::Load, kAssignments);
    m_modified = false;
}

bool TfmEKVX::ConfirmClose()
{
    return AskSaveBeforeClose(m_modified, [this] { SaveData(); });
}

void TfmEKVX::SaveData()
{
    CheckPendingEntries(this);
    Dataset *harvests = m_harvests.data();
    if (!harvests || !harvests->canModify()) {
        ShowMessageNumber(Msg::CannotSave, MessageKind::Warning);
        throw ActionStopped();
    }
    // Farm, then field: the field list's detail link makes the harvest list
    // hold that field's harvests, among which the harvest is looked up.
    if (!dmDidud || !dmDidud->uqBetr
        || !dmDidud->uqBetr->locate(QStringLiteral("idBetrieb"), QVariant::fromValue(m_farmKey)) || !m_fields
        || !m_fields->locate(QStringLiteral("idSchlag"), QVariant::fromValue(m_fieldKey))
        || !harvests->locate(QStringLiteral("idErnte"), QVariant::fromValue(m_harvestKey)))
        throw DatabaseError::recordGone(QStringLiteral("ernte"));
    try {
        SaveRecordFromControls(this, *harvests, kAssignments);
    } catch (...) {
        // The harvest list is the card's: a refused change must not stay
        // pending there, where the card's next save of a harvest would write
        // it unasked. The inputs keep what the user typed.
        if (harvests->state() == DatasetState::Edit || harvests->state() == DatasetState::Insert)
            harvests->cancel();
        if (harvests->updatesPending())
            harvests->cancelUpdates();
        throw;
    }
    m_modified = false;
}
