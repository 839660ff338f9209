#include "records/anbau.h"
#include "reports/report.h"

#include "core/widgets/FormHost.h"
#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/Numbers.h"
#include "core/services/Texts.h"
#include "core/services/struktur.h"
#include "core/widgets/ButtonStates.h"
#include "core/widgets/Components.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InputControl.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KartFunc.h"
#include "core/widgets/KeyFilter.h"
#include "core/widgets/TransferFields.h"
#include "records/core/CropPlanning.h"
#include "records/core/FieldRecords.h"
#include "records/core/TakeOver.h"
#include "records/anbzf.h"
#include "core/services/Utf8.h"

#include <algorithm>

#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSet>

#include <memory>

QPointer<TfmAnb> fmAnb;

namespace {

const QString kOneField = QStringLiteral("ZUW_ANB");
const QString kSeveralFields = QStringLiteral("ZUW_S_ANB");

// The lists' background, as every list of the program has it.
const QColor kGridColour(255, 251, 240);

Database &connection()
{
    if (!dmDidud || !dmDidud->ucFeldra || !dmDidud->uqBetr || !dmDidud->uqBetr->isActive())
        throw DatabaseError(QStringLiteral("Es ist keine Datenbank geöffnet."));
    return *dmDidud->ucFeldra;
}

// The crop year the window works on; a year that is no number never reaches
// an SQL text.
QString CropYear()
{
    const QString year = TrimBlanks(PrgConf.SelectedYear);
    bool number = false;
    const int value = year.toInt(&number);
    if (!number || value <= 0)
        throw DatabaseError(QStringLiteral("Es ist kein Anbaujahr gewählt."));
    return QString::number(value);
}

} // namespace

// ------------------------------------------------------------- the cycle

AnbEditController::AnbEditController(TfmAnb &form, QObject *parent)
    : EditController({.window = &form,
                      .inputPanel = form.pAnbL,
                      .dataset = form.Fields(),
                      .keyField = S("idSchlag"),
                      .assignList = kOneField,
                      .formKey = S("Anb"),
                      .buttonMaster = form.Fields(),
                      .buttonDetail = form.findChild<Dataset *>(S("uqKult")),
                      .grid = form.GridFrame()},
                     parent)
    , m_form(form)
{
    // A new field starts from an empty form.
    setEmptyInputs([&form] { ClearInputs(&form, QString(), QString()); });
}

void AnbEditController::recordShown(bool loaded)
{
    Q_UNUSED(loaded);
    // The inputs show one field's own values now: no input is for any field.
    m_input.clear();
    m_form.UpdateCatchCropButton();
}

void AnbEditController::typingBegan(const QList<qint64> &chosenFields)
{
    if (!isNew() && chosenFields.size() > 1)
        m_input.begin(chosenFields);
}

void AnbEditController::saveChosen(const QList<qint64> &chosenFields)
{
    guarded([&] {
        // The fields chosen when the button was pressed, unless the input is
        // for fields already.
        if (!isNew() && !chosenFields.isEmpty())
            m_input.begin(chosenFields);
        save();
    });
}

void AnbEditController::deleteFields(const QList<qint64> &chosenFields)
{
    guarded([&] {
        QList<qint64> keys = chosenFields;
        if (keys.isEmpty() && shownKey() != 0)
            keys.append(shownKey());
        // Nothing on display (a new field being typed): nothing to delete.
        if (keys.isEmpty() || !m_form.AskDeleteFields(keys))
            return;
        m_form.DeleteFields(keys);
        updateButtons(EditMode::Browse);
        showRecord(false);
        // Nothing is chosen any more (the list may be empty now) and the
        // input shown again is the record's: labels and inputs follow, and
        // the field shown is highlighted.
        m_input.clear();
        m_form.ShowChosen({});
        m_form.GridFrame()->SelectCurrentRow();
    });
}

void AnbEditController::highlightAfterFailure()
{
    if (m_input.holdsFields())
        m_form.ShowChosen(m_input.fields());
    else
        EditController::highlightAfterFailure();
}

void AnbEditController::writeNewRecord()
{
    Dataset &fields = *dataset();
    AppendRecord(fields);
    fields.fieldByName(S("idBetrieb")).setAsInteger(m_form.FarmKey());
    fields.fieldByName(S("Jahr")).setAsString(m_form.Year());
    saveRow();
}

void AnbEditController::writeShownRecord()
{
    if (!dmDidud || !dmDidud->uqBetr->locate(S("idBetrieb"), QVariant::fromValue(m_form.FarmKey())))
        throw DatabaseError::recordGone(S("betrieb"));
    if (m_input.holdsFields()) {
        saveIntoFields();
        return;
    }
    // The field on display, wherever the list's cursor went meanwhile; input
    // for a field that is gone is not dropped without a word.
    if (shownKey() == 0 && !isModified())
        return;
    if (!dataset()->locate(S("idSchlag"), QVariant::fromValue(shownKey())))
        throw DatabaseError::recordGone(S("schlag"));
    saveRow();
}

void AnbEditController::saveIntoFields()
{
    Dataset &fields = *dataset();
    const QHash<qint64, QString> titles = FieldTitles(fields, m_input.fields());
    RecordValues values;
    std::exception_ptr notBegun;
    try {
        values = CaptureFieldValues(&m_form, fieldEntry(), kSeveralFields);
    } catch (...) {
        notBegun = std::current_exception();
    }
    // The soil analyses do not follow the list from field to field; they
    // catch up with the field on display afterwards.
    Dataset &soil = *m_form.SoilAnalyses();
    soil.setFollowsMaster(false);
    const FieldsWritten outcome =
        notBegun ? m_input.notBegun(notBegun) : WriteIntoFields(fields, m_input, values);
    // Whatever fails from here on (another program keeps the lists from
    // being read now: they are read with the next move), what was written
    // is told below and the fields still missing the input stay chosen.
    try {
        // Fields that are gone leave the list.
        QVariantList gone;
        for (const qint64 field : outcome.gone)
            gone.append(QVariant::fromValue(field));
        if (!gone.isEmpty())
            fields.refreshRows(gone);
    } catch (...) {
    }
    try {
        // The inputs go on showing their field, and the list stands there too.
        fields.locate(S("idSchlag"), QVariant::fromValue(shownKey()));
    } catch (...) {
    }
    try {
        soil.setFollowsMaster(true);
    } catch (...) {
    }
    m_form.ShowChosen(m_input.fields());
    updateButtons(EditMode::Browse);
    if (outcome.complete())
        return;
    const QString told = FieldsWrittenMessage(S("Die Eingabe"), outcome, titles);
    if (!outcome.saved())
        throw DatabaseError(told);
    // Every field that is still there has the input: the save is done, and
    // the user hears which fields were not there.
    ShowMessageKind(told, MessageKind::Warning);
}

void AnbEditController::saveRow()
{
    Dataset &fields = *dataset();
    if (fields.state() != DatasetState::Insert && fields.state() != DatasetState::Edit && !fields.edit())
        return;
    TransferFields(&m_form, fields, TransferDirection::Save, kOneField);
    StoreSubsidySum(fields);
    ApplyInTransaction(fields);
    updateButtons(EditMode::Browse);
}

Dataset &AnbEditController::fieldEntry()
{
    if (!m_fieldEntry) {
        std::unique_ptr<Dataset> made(NewQuery(nullptr, S("uqSchlagEingabe")));
        std::unique_ptr<DataSource> source(NewDataSource(nullptr, S("udsSchlagEingabe")));
        SetupQuery(*made, *source, *dataset()->database(),
                   {.table = S("schlag"), .keyFields = S("idSchlag")});
        source->setParent(made.get());
        made->setParent(this);
        m_fieldEntry = made.release();
    }
    return *m_fieldEntry;
}

// ------------------------------------------------------------- the window

TfmAnb::TfmAnb(QWidget *owner)
    : TaskWindow(owner, WindowPlacement::OverMainWindow)
{
    setupUi(this);
    m_grid = TfrmDBG::CreateFor(this, S("frmAnb"), {.gridColour = kGridColour, .fillColumns = false, .fixedCols = 2});
    m_fields = NewQuery(this, S("uqSchlag"));
    m_fieldSource = NewDataSource(this, S("udsSchlag"));
    m_fieldSource->setDataset(m_fields);
    m_soil = NewQuery(this, S("uqBUnt"));
    NewDataSource(this, S("udsBUnt"))->setDataset(m_soil);
    for (const char *name : {"Kult", "KultV", "KultVV", "TSchlag", "TBUnt"})
        NewDataSource(this, S("uds") + S(name))->setDataset(NewQuery(this, S("uq") + S(name)));
    m_crops = findChild<Dataset *>(S("uqKult"));

    SetupGridColumns(m_grid, m_fieldSource, S("ANBGRID"), pAnbGrid, true);
    m_grid->dbgGrid->setToolTip(MessageText(Msg::FieldGridHint));
    // The list's delete button takes the field under the cursor: the question
    // names it and what goes with it.
    m_grid->dbnGrid->setDeleteQuestion([this] {
        return HasRecords(*m_fields) && AskDeleteFields({m_fields->fieldByName(S("idSchlag")).asInteger()});
    });
    LoadGridLayout(m_grid, S("Anb"), PrgConf.ParaIniPath, false);
    OpenAnbData();

    m_editor = new AnbEditController(*this, this);
    m_editor->bindButtons({.newButton = S("bbtnAnbNeu")});
    connect(bbtnAnbDel, &QAbstractButton::clicked, this, [this] { m_editor->deleteFields(ChosenFields()); });
    connect(bbtnAnbSave, &QAbstractButton::clicked, this, [this] { m_editor->saveChosen(ChosenFields()); });
    connect(m_editor, &EditController::saved, this, [this] {
        m_grid->ClearSelection();
        UpdateChosenFields();
    });
    // Input typed while several fields are chosen is for those fields,
    // whatever the selection becomes before it is saved: a click asks
    // first, and "Ja" saves it there.
    for (QWidget *widget : OwnedComponents(this)) {
        if (!pAnbL->isAncestorOf(widget))
            continue;
        if (InputControl *input = AsInputControl(widget))
            input->connectEdited(this, [this] { m_editor->typingBegan(SelectedFieldKeys()); });
    }

    // Whatever changes the selection (a click, Ctrl- or Shift-click, keys,
    // the program) decides at once what can be typed.
    m_oneFieldInputs = InputsOnlySavedBy(this, kOneField, kSeveralFields);
    connect(m_grid->dbgGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateChosenFields(); });
    connect(m_editor, &EditController::newStateChanged, this, [this] { UpdateChosenFields(); });
    connect(bbtnAnbClose, &QAbstractButton::clicked, this, &QWidget::close);
    connect(bbtnAnbZF, &QAbstractButton::clicked, this, [this] { RunGuarded(nullptr, [this] { OpenCatchCrop(); }); });
    connect(meAnbZwFrucht, &MaskEdit::changed, this, [this] { UpdateCatchCropButton(); });
    // The value per entitlement is typed in whole units.
    InstallKeyFilter(ceAnbZAWert, S("WZIFF"));
    connect(bbtnAnbInfo, &QAbstractButton::clicked, this, [this] { RunGuarded(nullptr, [this] { ShowOverview(); }); });
    bbtnAnbZF->setEnabled(false);
}

TfmAnb::~TfmAnb()
{
    if (fmAnb == this)
        fmAnb = nullptr;
    delete m_editor;
    m_editor = nullptr;
    delete m_grid;
    m_grid = nullptr;
}

qint64 TfmAnb::FieldKey() const { return m_editor ? m_editor->shownKey() : 0; }

QList<qint64> TfmAnb::SelectedFieldKeys() const
{
    const int column = m_fields->fieldIndex(S("idSchlag"));
    QList<qint64> keys;
    for (const Bookmark mark : m_grid->SelectedBookmarks()) {
        const int row = m_fields->rowOf(mark);
        if (row >= 0)
            keys.append(m_fields->valueAt(row, column).toLongLong());
    }
    return keys;
}

QList<qint64> TfmAnb::ChosenFields() const
{
    if (!m_editor || m_editor->isNew())
        return {};
    if (m_editor->input().holdsFields())
        return m_editor->input().fields();
    const QList<qint64> selected = SelectedFieldKeys();
    return selected.size() > 1 ? selected : QList<qint64>();
}

void TfmAnb::ShowChosen(const QList<qint64> &fieldKeys)
{
    const int column = m_fields->fieldIndex(S("idSchlag"));
    const QSet<qint64> chosen(fieldKeys.begin(), fieldKeys.end());
    QList<Bookmark> marks;
    for (int row = 0; row < m_fields->recordCount(); ++row)
        if (chosen.contains(m_fields->valueAt(row, column).toLongLong()))
            marks.append(m_fields->bookmarkAt(row));
    m_grid->SelectBookmarks(marks);
    UpdateChosenFields();
}

void TfmAnb::UpdateChosenFields()
{
    const bool several = !ChosenFields().isEmpty();
    for (QWidget *input : std::as_const(m_oneFieldInputs))
        input->setEnabled(!several);
    if (several != m_highlight) {
        HighlightListedLabels(this, S("FLDANB"), several ? QColor(0, 0, 255) : QColor());
        m_highlight = several;
    }
}

void TfmAnb::OpenAnbData()
{
    Database &db = connection();
    m_farmKey = dmDidud->CurrentFarmId();
    m_year = CropYear();
    SetupQuery(*m_fields, *m_fieldSource, db,
               {.table = S("schlag"),
                .keyFields = S("idSchlag"),
                .sortOrder = S("idSchlag"),
                .masterSource = dmDidud->udsBetr,
                .masterFields = S("idBetrieb"),
                .detailFields = S("idBetrieb")});
    // Every field of the farm and year, also those not farmed ("000").
    RunSql(*m_fields, GetSql(S("SCHLAG"), QString::number(m_farmKey), m_year), true);
    m_fields->setAfterDelete([this](Dataset &fields) { DeleteFieldsWithRecords(fields); });

    SetupQuery(*m_soil, *findChild<DataSource *>(S("udsBUnt")), db,
               {.table = S("bodenunt"),
                .keyFields = S("idBodenunt"),
                .sortOrder = S("idBodenunt"),
                .masterSource = m_fieldSource,
                .masterFields = S("idSchlag"),
                .detailFields = S("idSchlag"),
                .detailReadsByKey = true});
    RunSql(*m_soil, GetSql(S("BUNT"), S("?")), true);

    // The crops valid in the year, the year before and the one before that,
    // for main crop, previous crop and the crop before.
    const int year = m_year.toInt();
    const struct {
        const char *name;
        int year;
    } lists[] = {{"Kult", year}, {"KultV", year - 1}, {"KultVV", year - 2}};
    for (const auto &list : lists) {
        Dataset &crops = *findChild<Dataset *>(S("uq") + S(list.name));
        SetupQuery(crops, *findChild<DataSource *>(S("uds") + S(list.name)), db,
                   {.table = S("kultur"), .keyFields = S("idKultur"), .sortOrder = S("KultCode")});
        RunSql(crops, GetKultSql(QStringLiteral("'%1'").arg(list.year)), true);
    }
    SetupQuery(*findChild<Dataset *>(S("uqTSchlag")), *findChild<DataSource *>(S("udsTSchlag")), db,
               {.table = S("schlag"), .keyFields = S("idSchlag"), .sortOrder = S("idSchlag")});
    SetupQuery(*findChild<Dataset *>(S("uqTBUnt")), *findChild<DataSource *>(S("udsTBUnt")), db,
               {.table = S("bodenunt"), .keyFields = S("idBodenunt"), .sortOrder = S("idBodenunt")});
}

bool TfmAnb::AskDeleteFields(const QList<qint64> &fieldKeys) const
{
    const int number = m_fields->fieldIndex(S("SchlagNr"));
    const int name = m_fields->fieldIndex(S("SchlagName"));
    const int key = m_fields->fieldIndex(S("idSchlag"));
    QStringList named;
    for (const qint64 field : fieldKeys) {
        QString title = QStringLiteral("Schlag %1").arg(field);
        for (int row = 0; row < m_fields->recordCount(); ++row)
            if (m_fields->valueAt(row, key).toLongLong() == field)
                title = TrimBlanks(QStringLiteral("Schlag %1 %2")
                                       .arg(m_fields->valueAt(row, number).toString(),
                                            m_fields->valueAt(row, name).toString()));
        const qint64 records = CountRecordsOfField(*m_fields->database(), field);
        named << (records == 0   ? QStringLiteral("%1 ohne Einträge der Kartei").arg(title)
                  : records == 1 ? QStringLiteral("%1 mit 1 Eintrag der Kartei").arg(title)
                                 : QStringLiteral("%1 mit %2 Einträgen der Kartei").arg(title).arg(records));
    }
    const QString question =
        named.size() == 1 ? QStringLiteral("Soll %1 gelöscht werden?").arg(named.first())
                          : QStringLiteral("Sollen diese %1 Schläge gelöscht werden?\n%2")
                                .arg(named.size())
                                .arg(named.join(QLatin1Char('\n')));
    return ShowMessageKind(question, MessageKind::Info, MessageButtons::YesNo) == MessageAnswer::Yes;
}

void TfmAnb::DeleteFields(const QList<qint64> &fieldKeys)
{
    // The fields and their records in one transaction: no record outlives
    // its field, and a failure keeps them all.
    Database &db = *m_fields->database();
    db.startTransaction();
    try {
        for (const qint64 field : fieldKeys) {
            DeleteRecordsOfField(db, field);
            db.execute(S("DELETE FROM schlag WHERE idSchlag = ?"), {QVariant::fromValue(field)});
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    // The list as the database holds it now, standing where it stood (on the
    // next field when the one it stood on is gone).
    m_fields->refresh();
}

void TfmAnb::DeleteFieldsWithRecords(Dataset &fields)
{
    // A field goes with all its records, in one transaction: none is left
    // behind without its field, and a failure keeps them all.
    const QVariantList keys = fields.pendingDeletes(S("idSchlag"));
    Database &db = *fields.database();
    const bool own = !db.inTransaction();
    if (own)
        db.startTransaction();
    try {
        for (const QVariant &key : keys)
            DeleteRecordsOfField(db, key.toLongLong());
        fields.applyUpdates();
        if (own)
            db.commit();
    } catch (...) {
        if (own)
            db.rollback();
        throw;
    }
}

void TfmAnb::FormShow()
{
    LoadButtonIcons(this, S("BTNANB"));
    m_editor->updateButtons(EditMode::Browse);
    FillLookupCombo(cbAnbHauptfrNr, *findChild<Dataset *>(S("uqKult")), S("KultCode"), S("KultName"));
    FillLookupCombo(cbAnbVorfrNr, *findChild<Dataset *>(S("uqKultV")), S("KultCode"), S("KultName"));
    FillLookupCombo(cbAnbVorVorfr, *findChild<Dataset *>(S("uqKultVV")), S("KultCode"), S("KultName"));
    m_editor->showRecord(false);
}

void TfmAnb::ShowOverview()
{
    // The overview reads the database: what is typed here goes in first, if
    // the user wants it.
    m_editor->askSaveIfModified();
    WithReportForm([](TfmRep &report) { report.ShowUebersichtReport(); });
}

void TfmAnb::UpdateCatchCropButton()
{
    bbtnAnbZF->setEnabled(FieldKey() != 0 && !TrimBlanks(meAnbZwFrucht->text()).isEmpty());
}

void TfmAnb::OpenCatchCrop()
{
    m_editor->askSaveIfModified();
    // The dialog shows the list's current record: the field on display.
    if (FieldKey() == 0 || !m_fields->locate(S("idSchlag"), QVariant::fromValue(FieldKey())))
        return;
    fmAZF = TfmAZF::CreateFor(nullptr, m_fields, m_farmKey, FieldKey(), true);
    std::unique_ptr<TfmAZF> dialog(fmAZF.data());
    dialog->exec();
    dialog.reset();
    fmAZF = nullptr;
}

bool TfmAnb::ConfirmClose()
{
    if (m_editor)
        m_editor->askSaveIfModified();
    return true;
}

void TfmAnb::FormClose() { SaveGridLayout(m_grid, S("Anb"), PrgConf.ParaIniPath); }

// ------------------------------------------------------------- take-over

void TakeOverPreviousYear(TfmAnb &form)
{
    if (!AskYes(Msg::AskTakeOver) || !dmDidud || !dmDidud->uqBetr || !HasRecords(*dmDidud->uqBetr)) {
        ShowMessageNumber(Msg::TakeOverNotDone, MessageKind::Info);
        return;
    }
    const TakeOverResult result = CopyPreviousYearFields(connection(), form.FarmKey(), form.Year());
    if (result.outcome != TakeOverOutcome::Copied) {
        ShowMessageNumber(Msg::TakeOverImpossible, MessageKind::Error);
        return;
    }
    ShowMessageNumber(Msg::TakeOverDone, MessageKind::Info);
}
