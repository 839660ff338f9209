#include "masterdata/MasterEditor.h"

#include "core/widgets/GuardedCall.h"
#include "core/widgets/ButtonStates.h"
#include "core/widgets/Components.h"
#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KartFunc.h"
#include "core/MainWindow.h"
#include "core/services/Messages.h"
#include "core/widgets/TransferFields.h"
#include "core/services/struktur.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The list's background, as every list of the program has it.
const QColor kGridColour(255, 251, 240);

template <class Control>
bool ConnectChange(QWidget *widget, TMasterEditor *editor)
{
    auto *control = qobject_cast<Control *>(widget);
    if (!control)
        return false;
    QObject::connect(control, &Control::changed, editor, &TMasterEditor::Change);
    return true;
}

} // namespace

TMasterEditor::TMasterEditor(QWidget *owner, MasterEditorKeys keys)
    : QDialog(owner), m_keys(std::move(keys))
{
    // No border and no close icon: Back is the way out.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

TMasterEditor::~TMasterEditor()
{
    // The grid goes before the list it shows.
    delete m_gridFrame;
    m_gridFrame = nullptr;
}

QWidget *TMasterEditor::Component(const QString &name) const
{
    return FindOwnedComponent(this, name);
}

void TMasterEditor::SetupEditor(Dataset *sharedList, DataSource *sharedSource)
{
    const QString &x = m_keys.formKey;
    setWindowTitle(m_keys.caption);

    m_gridFrame = TfrmDBG::CreateFor(this, m_keys.frameName, {.gridColour = kGridColour});
    m_ownList = sharedList == nullptr && sharedSource == nullptr;
    if (m_ownList) {
        m_list = NewQuery(this, QStringLiteral("uq") + x);
        m_source = NewDataSource(this, QStringLiteral("uds") + x);
        // Bound now, so that the grid shows the list from the start.
        m_source->setDataset(m_list);
    } else {
        m_list = sharedList;
        m_source = sharedSource;
    }
    WireGridEvents();
    SetupGridColumns(m_gridFrame, m_source, m_keys.gridList, Component(QStringLiteral("p") + x + QStringLiteral("Grid")),
                     true);
    m_newEntry = false;
    m_modified = false;
    if (m_keys.keepLayout)
        LoadGridLayout(m_gridFrame, m_keys.formKey, PrgConf.ParaIniPath, true);
    WireInputs();

    const auto wire = [this, &x](const char *suffix, void (TMasterEditor::*slot)()) {
        if (auto *button = qobject_cast<QPushButton *>(Component(QStringLiteral("bbtn") + x + QLatin1String(suffix))))
            connect(button, &QPushButton::clicked, this, slot);
    };
    wire("Neu", &TMasterEditor::bbtnNeuClick);
    wire("Save", &TMasterEditor::bbtnSaveClick);
    wire("Close", &TMasterEditor::bbtnCloseClick);
    wire("Del", &TMasterEditor::bbtnDelClick);

    if (m_ownList)
        OpenList();
}

void TMasterEditor::OpenList()
{
    if (!dmDidud || !dmDidud->ucFeldra)
        throw DatabaseError(QStringLiteral("Es ist keine Datenbank geöffnet."));
    SetupQuery(*m_list, *m_source, *dmDidud->ucFeldra, {.table = m_keys.table, .keyFields = m_keys.keyField, .sortOrder = m_keys.sortField});
    RunSql(*m_list, GetSql(m_keys.sqlKey), true);
}

void TMasterEditor::WireGridEvents()
{
    connect(m_gridFrame->dbgGrid, &QAbstractItemView::clicked, this, [this] { Guarded([this] { ListMoved(); }); });
    m_gridFrame->dbgGrid->installEventFilter(this);
    connect(m_gridFrame->dbnGrid, &DbNavigator::clicked, this, [this] { Guarded([this] { ListMoved(); }); });
}

void TMasterEditor::WireInputs()
{
    for (QWidget *widget : OwnedComponents(this)) {
        ConnectChange<MaskEdit>(widget, this) || ConnectChange<FloatSpinEdit>(widget, this)
            || ConnectChange<SpinEdit>(widget, this) || ConnectChange<ComboBox>(widget, this)
            || ConnectChange<CheckBox>(widget, this) || ConnectChange<DateEdit>(widget, this)
            || ConnectChange<MemoEdit>(widget, this) || ConnectChange<CalcEdit>(widget, this)
            || ConnectChange<RadioGroup>(widget, this);
    }
}

bool TMasterEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (m_gridFrame && watched == m_gridFrame->dbgGrid && event->type() == QEvent::KeyRelease)
        Guarded([this] { ListMoved(); });
    return QDialog::eventFilter(watched, event);
}

void TMasterEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TMasterEditor::FormShow()
{
    if (fmMain)
        FitChildForm(this, fmMain, true);
    LoadButtonIcons(this, m_keys.buttonList);
    UpdateButtons(0);
    LoadOrClear(false);
}

void TMasterEditor::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Laid over the main window each time it becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && fmMain)
        PlaceChildForm(this, fmMain);
}

void TMasterEditor::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the window behind the user's back: unsaved input
    // is only given up through Back and its question.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMasterEditor::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        Guarded([this] { FormClose(); });
    }
    QDialog::done(result);
}

void TMasterEditor::FormClose()
{
    if (m_keys.keepLayout)
        SaveGridLayout(m_gridFrame, m_keys.formKey, PrgConf.ParaIniPath);
}

void TMasterEditor::Guarded(const std::function<void()> &action)
{
    // No window as the sender: after the error message the user goes on in
    // this window with what was typed.
    RunGuarded(nullptr, action);
}

void TMasterEditor::UpdateButtons(int mode)
{
    UpdateEditButtons(this, m_keys.formKey, mode, m_list, nullptr);
}

void TMasterEditor::EmptyInputs()
{
    ClearInputs(this, QString(), QString());
}

void TMasterEditor::ClearForNew()
{
    EmptyInputs();
    m_shownKey = 0;
}

void TMasterEditor::LoadCurrentRecord()
{
    m_shownKey = qint32(m_list->fieldByName(m_keys.keyField).asInteger());
    TransferFields(this, *m_list, QStringLiteral("ZUW"), m_keys.assignList);
}

void TMasterEditor::LoadOrClear(bool clear)
{
    const bool open = m_list && m_list->isActive();
    if (clear) {
        ClearForNew();
    } else if (open && !m_list->isEmpty() && !m_list->eof()) {
        LoadCurrentRecord();
    } else if (open && HasRecords(*m_list)) {
        m_list->last();
        LoadCurrentRecord();
    } else {
        ClearForNew();
    }
    // Loading and clearing fire the inputs' change handlers.
    m_modified = false;
}

void TMasterEditor::ListReplaced()
{
    if (m_newEntry)
        return;
    UpdateButtons(0);
    LoadOrClear(false);
}

void TMasterEditor::Change()
{
    m_modified = true;
}

void TMasterEditor::bbtnNeuClick()
{
    Guarded([this] {
        AskSaveIfModified();
        UpdateButtons(1);
        LoadOrClear(true);
        m_newEntry = true;
    });
}

void TMasterEditor::bbtnSaveClick()
{
    Guarded([this] { SaveEntry(); });
}

void TMasterEditor::bbtnCloseClick()
{
    Guarded([this] {
        AskSaveIfModified();
        CloseForm(this);
    });
}

void TMasterEditor::bbtnDelClick()
{
    Guarded([this] {
        if (AskYes(Msg::AskDelete) && m_list) {
            try {
                DeleteCurrentRecord();
            } catch (...) {
                // The database kept the record; so does the list.
                if (m_list->updatesPending())
                    m_list->cancelUpdates();
                throw;
            }
        }
        UpdateButtons(0);
        LoadOrClear(false);
    });
}

void TMasterEditor::DeleteCurrentRecord()
{
    // DeleteRecord's steps, taken from browse state: the grid follows the
    // removed row at once, and a record in edit state must not be moved
    // while it is being deleted.
    if (!HasRecords(*m_list))
        return;
    if (m_list->state() != DatasetState::Browse)
        m_list->cancel();
    m_list->deleteRecord();
    ApplyInTransaction(*m_list);
    NextRecord(*m_list);
}

void TMasterEditor::SaveEntry()
{
    if (!m_list || !m_list->canModify()) {
        ShowMessageNumber(Msg::CannotSave, MessageKind::Warning);
        return;
    }
    try {
        if (m_newEntry) {
            AppendRecord(*m_list);
            WriteEntry();
        } else if (m_list->locate(m_keys.keyField, QVariant::fromValue<qint64>(m_shownKey))) {
            WriteEntry();
        }
    } catch (...) {
        // The database refused the record and holds what it held before.
        // The list drops the refused change too, so that a second Save
        // starts afresh; the inputs keep what the user typed.
        if (m_list->state() == DatasetState::Edit || m_list->state() == DatasetState::Insert)
            m_list->cancel();
        if (m_list->updatesPending())
            m_list->cancelUpdates();
        throw;
    }
    m_newEntry = false;
    LoadOrClear(false);
}

void TMasterEditor::WriteEntry()
{
    SaveRecordFromControls(this, *m_list, m_keys.assignList);
    UpdateButtons(0);
}

void TMasterEditor::AskSaveIfModified()
{
    if (m_modified && AskYes(Msg::AskSaveChanges))
        SaveEntry();
}

void TMasterEditor::ListMoved()
{
    AskSaveIfModified();
    UpdateButtons(0);
    LoadOrClear(false);
}
