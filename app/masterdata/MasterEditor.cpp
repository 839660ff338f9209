/*
 * Shared base of the master-data windows. The constructor registers the form key with the button
 * rules. SetupEditor must run after the form's components exist; it builds the grid frame, the
 * list (its own or a shared one), the grid columns, and the editing controller with its buttons,
 * in that order, and then opens its own list. The state queries and ListReplaced go through the
 * controller.
 */
#include "masterdata/MasterEditor.h"

#include "core/services/EditButtonRules.h"

#include "core/widgets/FormHost.h"
#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/struktur.h"
#include "core/widgets/Components.h"
#include "core/widgets/EditController.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InterfaceFunc.h"

#include <QAbstractButton>

namespace {

// The list's background, as every list of the program has it.
const QColor kGridColour(255, 251, 240);

} // namespace

TMasterEditor::TMasterEditor(QWidget *owner, MasterEditorKeys keys)
    : TaskWindow(owner, WindowPlacement::OverMainWindow), m_keys(std::move(keys))
{
    // No border and no close icon: Back is the way out.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The button rules know every editor by the key it is made with: there is
    // no list of editors to forget one in.
    RegisterMasterEditorKeys({m_keys.formKey});
}

TMasterEditor::~TMasterEditor()
{
    // The controller and the grid go before the list they work on.
    delete m_editor;
    m_editor = nullptr;
    delete m_gridFrame;
    m_gridFrame = nullptr;
}

// Before SetupEditor and once the destructor has run, there is no controller: no new entry,
// nothing modified and key 0.
bool TMasterEditor::NewEntry() const { return m_editor && m_editor->isNew(); }

bool TMasterEditor::IsModified() const { return m_editor && m_editor->isModified(); }

qint64 TMasterEditor::ShownKey() const { return m_editor ? m_editor->shownKey() : 0; }

void TMasterEditor::SetupEditor(Dataset *sharedList, DataSource *sharedSource)
{
    const QString &x = m_keys.formKey;
    setWindowTitle(m_keys.caption);

    m_gridFrame = TfrmDBG::CreateFor(this, m_keys.frameName, {.gridColour = kGridColour});
    // The window makes its own query and source only when neither a list nor a source is given.
    // With form key Dg, they are named uqDg and udsDg.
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
    // The grid's columns come from gridList and go into the panel p<X>Grid, which must exist. A
    // saved layout is loaded over them only when keepLayout is set.
    SetupGridColumns(m_gridFrame, m_source, m_keys.gridList, RequireNamed(this, QStringLiteral("p") + x + QStringLiteral("Grid")),
                     true);
    if (m_keys.keepLayout)
        LoadGridLayout(m_gridFrame, m_keys.formKey, PrgConf.ParaIniPath, true);

    m_editor = new EditController({.window = this,
                                   .dataset = m_list,
                                   .keyField = m_keys.keyField,
                                   .assignList = m_keys.assignList,
                                   .formKey = x,
                                   .grid = m_gridFrame},
                                  this);
    m_editor->bindButtons({.newButton = QStringLiteral("bbtn") + x + QStringLiteral("Neu"),
                           .saveButton = QStringLiteral("bbtn") + x + QStringLiteral("Save"),
                           .deleteButton = QStringLiteral("bbtn") + x + QStringLiteral("Del")});
    // Back is looked up by name and must be a button, otherwise setup throws. Its click closes the
    // window.
    auto *back = qobject_cast<QAbstractButton *>(RequireNamed(this, QStringLiteral("bbtn") + x + QStringLiteral("Close")));
    if (!back)
        throw MissingComponentError(QStringLiteral("bbtn%1Close ist keine Schaltfläche.").arg(x).toStdString());
    connect(back, &QAbstractButton::clicked, this, &QWidget::close);

    // Only a list of its own is opened here, after the controller exists; a shared list is set up
    // and opened by its owner.
    if (m_ownList)
        OpenList();
}

void TMasterEditor::OpenList()
{
    // Without the data module's ucFeldra, the list cannot be opened, and the window's setup
    // throws.
    if (!dmDidud || !dmDidud->ucFeldra)
        throw DatabaseError(QStringLiteral("Es ist keine Datenbank geöffnet."));
    SetupQuery(*m_list, *m_source, *dmDidud->ucFeldra,
               {.table = m_keys.table, .keyFields = m_keys.keyField, .sortOrder = m_keys.sortField});
    RunSql(*m_list, GetSql(m_keys.sqlKey), true);
}

void TMasterEditor::FormShow()
{
    LoadButtonIcons(this, m_keys.buttonList);
    m_editor->updateButtons(EditMode::Browse);
    m_editor->showRecord(false);
}

bool TMasterEditor::ConfirmClose()
{
    // The answer is always true here. The controller's save question runs first, and only once
    // SetupEditor has made a controller.
    if (m_editor)
        m_editor->askSaveIfModified();
    return true;
}

void TMasterEditor::FormClose()
{
    if (m_keys.keepLayout)
        SaveGridLayout(m_gridFrame, m_keys.formKey, PrgConf.ParaIniPath);
}

void TMasterEditor::ListReplaced()
{
    // Needs a controller, so it may only be called after SetupEditor.
    m_editor->listReplaced();
}
