/*
 * A dialog that edits three inputs of one record in a dataset owned by the caller. The constructor
 * enables the inputs and Save only when editable and registers the three inputs for change
 * tracking. On show, the current record's values go into the controls, and the inputs are then
 * marked untouched. Saving locates the farm and then the field by key, writes the controls back,
 * and clears the touched marks. Closing offers to save only for an editable dialog with touched
 * inputs.
 */
#include "records/anbzf.h"

#include "core/widgets/FormHost.h"
#include "core/data/DataModule.h"
#include "core/data/Database.h"
#include "core/data/Dataset.h"
#include "core/services/Messages.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InputControl.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KartFunc.h"
#include "core/widgets/TransferFields.h"


QPointer<TfmAZF> fmAZF;

namespace {

// One assignment key serves both loading and saving, so both directions map the same controls to
// the same fields.
const QString kAssignments = QStringLiteral("ZUW_AZF");

} // namespace

TfmAZF::TfmAZF(QWidget *owner, Dataset *fields, qint64 farmKey, qint64 fieldKey, bool editable)
    : TaskWindow(owner, WindowPlacement::Centred)
    , m_fields(fields)
    , m_farmKey(farmKey)
    , m_fieldKey(fieldKey)
    , m_editable(editable)
{
    setupUi(this);
    pAZFL->setEnabled(editable);
    bbtnAZFSave->setEnabled(editable);
    for (QWidget *input : {static_cast<QWidget *>(deAZFAusDat), static_cast<QWidget *>(cbAZFErn),
                           static_cast<QWidget *>(fseAZFErtr)})
        m_inputs.append(input);
    MarkInputsUntouched(m_inputs);
    connect(bbtnAZFSave, &QAbstractButton::clicked, this, [this] { RunGuarded(nullptr, [this] { SaveData(); }); });
    connect(bbtnAZFClose, &QAbstractButton::clicked, this, &QWidget::close);
}

void TfmAZF::FormShow()
{
    LoadButtonIcons(this, QStringLiteral("BTNZFA"));
    if (m_fields && m_fields->isActive() && !m_fields->isEmpty())
        TransferFields(this, *m_fields, TransferDirection::Load, kAssignments);
    // Loaded values must not count as changes, or closing would ask to save them.
    MarkInputsUntouched(m_inputs);
}

void TfmAZF::SaveData()
{
    Dataset *fields = m_fields.data();
    if (!fields || !fields->canModify()) {
        ShowMessageNumber(Msg::CannotSave, MessageKind::Warning);
        throw ActionStopped(); // nothing saved: the dialog stays with the input
    }
    // The field the dialog was opened for, or the user hears that it is gone:
    // what was typed is never dropped without a word.
    if (!dmDidud || !dmDidud->uqBetr
        || !dmDidud->uqBetr->locate(QStringLiteral("idBetrieb"), QVariant::fromValue(m_farmKey)))
        throw DatabaseError::recordGone(QStringLiteral("betrieb"));
    // Locating moves the caller's list onto the field, so the write goes into that record and not
    // the one the list currently shows.
    if (!fields->locate(QStringLiteral("idSchlag"), QVariant::fromValue(m_fieldKey)))
        throw DatabaseError::recordGone(QStringLiteral("schlag"));
    SaveRecordFromControls(this, *fields, kAssignments);
    // After a successful save, closing no longer asks.
    MarkInputsUntouched(m_inputs);
}

bool TfmAZF::ConfirmClose()
{
    return AskSaveBeforeClose(m_editable && IsModified(), [this] { SaveData(); });
}
