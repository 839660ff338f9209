#include "records/kartei.h"

#include "records/CardRegistration.h"

#include "core/widgets/FormHost.h"
#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/data/DatasetModel.h"
#include "core/services/DllFunc.h"
#include "core/services/GridLayout.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "core/widgets/ButtonStates.h"
#include "core/widgets/Components.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InputControl.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/TransferFields.h"
#include "core/widgets/KartFunc.h"
#include "core/services/Numbers.h"
#include "core/services/Utf8.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QLineEdit>
#include <QSet>
#include <QCloseEvent>
#include <QEvent>
#include <QSignalBlocker>
#include <QToolTip>

QPointer<TfmKart> fmKart;

namespace {

// The sub-record grids' background, as every list of the program has it.
const QColor kGridColour(255, 251, 240);

// The list shows the fields its inputs' radio groups choose as blank while
// their question was never answered.
void ShowUnansweredBlank(TfrmDBG *grid, const QString &assignList)
{
    QStringList choices;
    for (const AssignmentRow &row : AssignmentRows(assignList))
        if (row.kind == QLatin1String("rg"))
            choices << row.field;
    grid->model()->datasetModel()->setChoiceFields(choices);
}

CardModelSetup modelSetup()
{
    if (!dmDidud || !dmDidud->ucFeldra || !dmDidud->uqBetr || !dmDidud->uqBetr->isActive())
        throw DatabaseError(QStringLiteral("Es ist keine Datenbank geöffnet."));
    // The farm and the crop year stay those of the card's opening.
    return {.connection = dmDidud->ucFeldra,
            .farmSource = dmDidud->udsBetr,
            .farms = dmDidud->uqBetr,
            .farmKey = dmDidud->CurrentFarmId(),
            .year = PrgConf.SelectedYear};
}

} // namespace

TfmKart::TfmKart(QWidget *owner)
    : TaskWindow(owner, WindowPlacement::OverMainWindow)
{
    // Also when made without the program's start-up (the button rules need
    // the pages' rows before the first controller is made).
    RegisterRecordCard();
    setupUi(this);
    // No border and no close icon: the card is closed with its Back button,
    // and every way of closing asks about unsaved input first.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_model = new CardModel(this, modelSetup());
    // After every save and delete the totals shown are those stored, on the
    // pages out of view too.
    connect(m_model, &CardModel::totalsStored, this,
            [this] { RunGuarded(nullptr, [this] { ShowFieldTotals(); }); });
    CreateFrames();
    BindGrids();
    CreateControllers();
    CollectHeadOnlyInputs();
    WireKartGridEvents();
    WirePicks();
    WireActions();
    bbtnKGis->setEnabled(true);
    m_page = pcKart->currentIndex();
    connect(pcKart, &QTabWidget::currentChanged, this, [this](int index) {
        RunGuarded(nullptr, [this, index] { PageChanged(index); });
    });
    connect(bbtnKSave, &QAbstractButton::clicked, this, [this] { RunGuarded(nullptr, [this] { SaveHead(); }); });
    connect(bbtnKClose, &QAbstractButton::clicked, this, &QWidget::close);
}

TfmKart::~TfmKart()
{
    if (fmKart == this)
        fmKart = nullptr;
    // The controllers and grids go before the lists they work on.
    for (CardPanelController *&panel : m_panels) {
        delete panel;
        panel = nullptr;
    }
    delete m_head;
    m_head = nullptr;
    delete m_fieldGrid;
    m_fieldGrid = nullptr;
    for (TfrmDBG *&grid : m_panelGrids) {
        delete grid;
        grid = nullptr;
    }
}

qint64 TfmKart::FieldKey() const { return m_head ? m_head->shownKey() : 0; }

QList<qint64> TfmKart::SelectedFieldKeys() const
{
    const Dataset &fields = m_model->fields();
    const int column = fields.fieldIndex(S("idSchlag"));
    QList<qint64> keys;
    for (const Bookmark mark : m_fieldGrid->SelectedBookmarks()) {
        const int row = fields.rowOf(mark);
        if (row >= 0)
            keys.append(fields.valueAt(row, column).toLongLong());
    }
    return keys;
}

void TfmKart::SelectFields(const QList<qint64> &fieldKeys)
{
    const Dataset &fields = m_model->fields();
    const int column = fields.fieldIndex(S("idSchlag"));
    QList<Bookmark> marks;
    for (int row = 0; row < fields.recordCount(); ++row)
        if (fieldKeys.contains(fields.valueAt(row, column).toLongLong()))
            marks.append(fields.bookmarkAt(row));
    m_fieldGrid->SelectBookmarks(marks);
    UpdateSowingHighlight();
}

// ---------------------------------------------------------------- building

void TfmKart::CreateFrames()
{
    m_fieldGrid = TfrmDBG::CreateFor(this, S("frmKart"),
                                     {.gridColour = QToolTip::palette().color(QPalette::ToolTipBase),
                                      .fillColumns = false,
                                      .fixedCols = 2});
    for (const CardPanelKind &kind : CardPanelKinds())
        m_panelGrids[IndexOf(kind.panel)] = TfrmDBG::CreateFor(
            this, S(kind.frame), {.gridColour = kGridColour, .fillColumns = kind.fillAtCreation});
}

void TfmKart::BindGrids()
{
    SetupGridColumns(m_fieldGrid, &m_model->fieldSource(), S("KARTGRID"), pKartGrid, false);
    ShowUnansweredBlank(m_fieldGrid, S("ZUW_SCHLAG"));
    m_fieldGrid->dbgGrid->setToolTip(MessageText(Msg::FieldGridHint));
    for (const CardPanelKind &kind : CardPanelKinds()) {
        SetupGridColumns(m_panelGrids[IndexOf(kind.panel)], &m_model->recordSource(kind.panel), S(kind.gridList),
                         RequireNamed(this, S(kind.gridPanel)), true);
        ShowUnansweredBlank(m_panelGrids[IndexOf(kind.panel)], S(kind.assignList));
    }
    // The harvest grid stands above the field's yield, which sits at the
    // bottom of the same panel.
    if (auto *box = qobject_cast<QBoxLayout *>(pKErnR->layout())) {
        TfrmDBG *harvests = PanelGrid(CardPanel::KErn);
        box->removeWidget(harvests);
        box->insertWidget(0, harvests, 1);
    }

    LoadGridLayout(m_fieldGrid, S("Kart"), PrgConf.ParaIniPath, false);
    for (const CardPanelKind &kind : CardPanelKinds())
        LoadGridLayout(m_panelGrids[IndexOf(kind.panel)], S(kind.layoutKey), PrgConf.ParaIniPath,
                       kind.fillWithoutLayout);
}

void TfmKart::CreateControllers()
{
    m_head = new CardHeadController(*this, this);
    // After a save the field shown (after a save into several fields, the
    // last of them) is the one selected: the next entry can start at once,
    // and goes there unless the user chooses other fields.
    connect(m_head, &EditController::saved, this, [this] { SelectShownField(); });
    for (size_t at = 0; at < m_panels.size(); ++at) {
        CardPanelController *panel = new CardPanelController(*this, static_cast<CardPanel>(at), this);
        m_panels[at] = panel;
        connect(panel, &EditController::saved, this, [this] { SelectShownField(); });
        connect(panel, &EditController::newStateChanged, this, [this] { ApplyNewStateLock(); });
    }
}

void TfmKart::SelectShownField()
{
    if (FieldKey() != 0)
        SelectFields({FieldKey()});
    UpdateKarteiButtons(this);
    ApplyNewStateLock();
}

void TfmKart::WireKartGridEvents()
{
    connect(m_fieldGrid->dbgGrid, &QAbstractItemView::clicked, this,
            [this] { RunGuarded(nullptr, [this] { FieldGridClicked(); }); });
    // A key pressed and released in the list may have moved it (the release
    // of a key that closed a message box is not told).
    connect(m_fieldGrid, &TfrmDBG::listKeyReleased, this, [this] {
        RunGuarded(nullptr, [this] {
            UpdateSowingHighlight();
            RefreshKartView();
        });
    });
    // The list's buttons move as a click does: the field moved to is the
    // one selected, so the field shown and the fields a save writes agree.
    connect(m_fieldGrid->dbnGrid, &DbNavigator::clicked, this, [this] {
        RunGuarded(nullptr, [this] {
            m_fieldGrid->SelectCurrentRow();
            UpdateSowingHighlight();
            RefreshKartView();
        });
    });
}

// ---------------------------------------------------------------- showing

void TfmKart::FormShow()
{
    LoadButtonIcons(this, S("BTNKART"));
    UpdateKarteiButtons(this);
    FillLookupCombos();
    ShowAllKartPanels();
    ClearKartChangeFlags();
}

void TfmKart::FillLookupCombos()
{
    // Fertilisers and products only when marked for selection; operators,
    // machinery, crops of the year and measures all.
    FillLookupCombo(cbKDgDuenger, *Lookup(S("uqDg")), S("IdDuenger"), S("DungName"), S("DgAusw"));
    FillLookupCombo(cbKPsmProdukt, *Lookup(S("uqPsm")), S("IdPsm"), S("Produkt"), S("PsmAusw"));
    FillLookupCombo(cbKDgAnwender, *Lookup(S("uqAnw")), S("IdAnw"), S("AnwName"));
    FillLookupCombo(cbKPsmAnwender, *Lookup(S("uqAnw")), S("IdAnw"), S("AnwName"));
    FillLookupCombo(cbKErnFrucht, *Lookup(S("uqKult")), S("KultCode"), S("KultName"));
    FillLookupCombo(cbKBoBTechnik, *Lookup(S("uqTech")), S("idTechnik"), S("TechnikTyp"));
    FillLookupCombo(cbKDgTechnik, *Lookup(S("uqTech")), S("idTechnik"), S("TechnikTyp"));
    FillLookupCombo(cbKPsmTechnik, *Lookup(S("uqTech")), S("idTechnik"), S("TechnikTyp"));
    FillLookupCombo(cbKPsmMassn, *Lookup(S("uqMassn")), S("idMassn"), S("MassnArt"));
}

void TfmKart::ShowAllKartPanels()
{
    m_head->showRecord(false);
    // Each record shows what it was stored with; the fertiliser's or
    // product's values of today come in only with a new pick.
    for (CardPanelController *panel : m_panels)
        panel->showRecord(false);
}

void TfmKart::ShowModelField()
{
    for (CardPanelController *panel : m_panels)
        panel->showRecord(false);
}

void TfmKart::ClearKartChangeFlags()
{
    m_head->resetState();
    for (CardPanelController *panel : m_panels)
        panel->resetState();
    UpdateSowingHighlight();
}

bool TfmKart::HeadWritesSowingOnly() const
{
    return pcKart->currentWidget() == tsKartA
        && (m_fieldGrid->SelectedRowCount() > 1 || (m_head && m_head->writesSowingOnly()));
}

void TfmKart::UpdateSowingHighlight()
{
    const bool several = HeadWritesSowingOnly();
    LockHeadOnlyInputs(several);
    if (several == m_highlight)
        return;
    HighlightListedLabels(this, S("FLDKART"), several ? QColor(0, 0, 255) : QColor());
    m_highlight = several;
}

void TfmKart::LockHeadOnlyInputs(bool lock)
{
    if (lock == m_headOnlyLocked)
        return;
    m_headOnlyLocked = lock;
    for (HeadOnlyInput &input : m_headOnlyInputs) {
        QWidget *widget = input.widget;
        auto *line = qobject_cast<QLineEdit *>(widget);
        auto *spin = qobject_cast<QAbstractSpinBox *>(widget);
        if (lock) {
            // Left first: its exit check and colour run as on any leave.
            if (widget->hasFocus())
                widget->clearFocus();
            input.palette = widget->palette();
            input.ownPalette = widget->testAttribute(Qt::WA_SetPalette);
            input.focusPolicy = widget->focusPolicy();
            if (line)
                line->setReadOnly(true);
            else if (spin)
                spin->setReadOnly(true);
            else
                widget->setEnabled(false);
            // The look of the card's other read-only inputs.
            SetDefaultPaletteColor(widget, QPalette::Base, QColor(166, 202, 240));
            widget->setFocusPolicy(Qt::NoFocus);
        } else {
            if (line)
                line->setReadOnly(false);
            else if (spin)
                spin->setReadOnly(false);
            else
                widget->setEnabled(true);
            widget->setPalette(input.ownPalette ? input.palette : QPalette());
            widget->setFocusPolicy(input.focusPolicy);
        }
    }
}

void TfmKart::CollectHeadOnlyInputs()
{
    // The head inputs that a save into several fields does not write: those
    // the head's list saves and the list of the sowing values lacks.
    for (QWidget *widget : InputsOnlySavedBy(this, S("ZUW_SCHLAG"), S("ZUW_S_SCHLAG")))
        if (pKarteiA->isAncestorOf(widget))
            m_headOnlyInputs.append({.widget = widget});
}

void TfmKart::CheckKartPending()
{
    try {
        m_head->askSaveIfModified();
        for (CardPanelController *panel : m_panels)
            panel->askSaveIfModified();
    } catch (...) {
        // The save that a Yes asked for failed: the card stays on the field
        // the input was typed for, which is the field selected then, and each
        // page shows the record its list highlights.
        m_head->realignAfterFailure();
        for (CardPanelController *panel : m_panels)
            panel->realignAfterFailure();
        throw;
    }
}

void TfmKart::RefreshKartView()
{
    // A move takes a few milliseconds: no wait cursor, and no extra pass of
    // the event loop drawing the card half-way.
    const DefinitionsLibraryHold definitions;
    // Unsaved input is saved into the field it was typed for, and the card
    // then shows that field again (the save stands the list there).
    CheckKartPending();
    // Lists that another program kept from being read are read now; when
    // they still cannot be, the card shows what it has (the field the list
    // stands on) and says why.
    std::exception_ptr unread;
    try {
        m_model->catchUp();
    } catch (...) {
        unread = std::current_exception();
    }
    UpdateKarteiButtons(this);
    ApplyNewStateLock();
    ShowAllKartPanels();
    if (unread)
        std::rethrow_exception(unread);
}

void TfmKart::FieldGridClicked()
{
    UpdateSowingHighlight();
    RefreshKartView();
}

void TfmKart::PageChanged(int index)
{
    const int left = m_page;
    if (index == left)
        return;
    bool pending = m_head->isModified();
    for (const CardPanelController *panel : m_panels)
        pending = pending || panel->isModified();
    if (pending) {
        // The question comes while the page it is about is still shown; the
        // other page is shown once it is answered (and a Yes saved).
        {
            const QSignalBlocker quiet(pcKart);
            pcKart->setCurrentIndex(left);
        }
        CheckKartPending();
        const QSignalBlocker quiet(pcKart);
        pcKart->setCurrentIndex(index);
    }
    m_page = index;
    UpdateSowingHighlight();
}

// ---------------------------------------------------------------- the field

void TfmKart::SaveHead()
{
    const bool headPage = pcKart->currentWidget() == tsKartA;
    const QList<qint64> selected = SelectedFieldKeys();
    // The fields selected now, whatever the list does meanwhile, unless the
    // sowing input is for fields already (typed for them, or still missing
    // from them after a save that stopped).
    if (headPage && selected.size() > 1)
        m_head->setSowingTargets(selected);
    if (m_head->writesSowingOnly()) {
        try {
            m_head->save();
        } catch (...) {
            // The fields the input is still missing from stay selected.
            UpdateSowingHighlight();
            throw;
        }
        // The head shows the last of them now: the pages follow, after their
        // own unsaved input went into the field it was typed for.
        for (CardPanelController *panel : m_panels)
            panel->askSaveIfModified();
        m_model->showField(FieldKey());
        ShowModelField();
        return;
    }
    // From another page the head is saved only when it was changed, and
    // only into the field it shows: the labels saying what a save into
    // several fields writes are not in view there.
    if (!headPage && !m_head->isModified())
        return;
    m_head->save();
}

// ---------------------------------------------------------------- totals

void TfmKart::ShowFieldTotals()
{
    if (CurrentFieldKey() == 0)
        return;
    Dataset &fields = m_model->fields();
    TransferFields(this, fields, TransferDirection::Load, S("ZUW_KDGS"));
    TransferFields(this, fields, TransferDirection::Load, S("ZUW_KPSMS"));
    fseKErnGesErtr->setText(Amount::fromCount(fields.fieldByName(S("GesErtr")).asFixed4()).toText(2));
}

// ---------------------------------------------------------------- picks

void TfmKart::PickDuenger()
{
    if (CurrentFieldKey() == 0 || !m_model->pickFertiliser(cbKDgDuenger->text()))
        return;
    meKDgArt->setText(FertiliserPick().dgArt);
    CalcKDgNutrients();
}

void TfmKart::CalcKDgNutrients()
{
    const FertiliserAmounts amounts = m_model->fertiliserAmounts(fseKDgMenge->text());
    meKDgN->setText(amounts.n);
    meKDgP2O5->setText(amounts.p2o5);
    meKDgK2O->setText(amounts.k2o);
    meKDgMgO->setText(amounts.mgo);
    meKDgS->setText(amounts.s);
    meKDgCaO->setText(amounts.cao);
    meKDgKost->setText(amounts.kost);
}

void TfmKart::PickPsm()
{
    if (CurrentFieldKey() == 0 || !m_model->pickProduct(cbKPsmProdukt->text()))
        return;
    CalcKPsmCost();
}

void TfmKart::CalcKPsmCost()
{
    meKPsmKost->setText(m_model->productCost(fseKPsmMenge->text()));
    CalcWartezeitEnd(deKPsmDat);
}

void TfmKart::CalcWartezeitEnd(const DateEdit *dateEdit)
{
    if (const std::optional<QString> end = WaitingPeriodEnd(dateEdit->text(), ProductPick().waitingDays))
        deKPsmWarte->setText(*end);
}

void TfmKart::EnableKAumControls(const QObject *sender, const QString &code)
{
    const bool mowing = code == QLatin1String("030");
    deKAumDatVon->clearInput();
    deKAumDatBis->clearInput();
    meKAumZusAng->clearInput();
    // No answer to the mowing question until the user gives one.
    rgKAumMahd->setItemIndex(-1);
    for (QWidget *input : {static_cast<QWidget *>(chbKAumNdurch), static_cast<QWidget *>(deKAumDatVon),
                           static_cast<QWidget *>(deKAumDatBis), static_cast<QWidget *>(meKAumZusAng)})
        input->setEnabled(true);
    rgKAumMahd->setEnabled(false);
    if (sender == cbKAumVerf) {
        chbKAumNdurch->setChecked(false);
        rgKAumMahd->setEnabled(mowing);
    } else if (sender == chbKAumNdurch) {
        const bool notDone = chbKAumNdurch->isChecked();
        for (QWidget *input : {static_cast<QWidget *>(deKAumDatVon), static_cast<QWidget *>(deKAumDatBis),
                               static_cast<QWidget *>(meKAumZusAng)})
            input->setEnabled(!notDone);
        rgKAumMahd->setEnabled(!notDone && mowing);
    }
}

void TfmKart::UpdateKAumEnabling()
{
    // As the measure and the not-done box shown allow, nothing emptied.
    const bool notDone = chbKAumNdurch->isChecked();
    chbKAumNdurch->setEnabled(true);
    for (QWidget *input : {static_cast<QWidget *>(deKAumDatVon), static_cast<QWidget *>(deKAumDatBis),
                           static_cast<QWidget *>(meKAumZusAng)})
        input->setEnabled(!notDone);
    rgKAumMahd->setEnabled(!notDone && GetControlTextPart(cbKAumVerf, 1, 3) == QLatin1String("030"));
}

void TfmKart::NminSumChange()
{
    const double sum = ParseFloatRounded(fseKNminN0->text(), 2) + ParseFloatRounded(fseKNminN30->text(), 2)
                     + ParseFloatRounded(fseKNminN60->text(), 2);
    fseKNminNGes->setText(FormatFloatFixed(2, sum));
}

void TfmKart::ApplyNewStateLock()
{
    // While a record is being entered the head cannot be saved and no field
    // sheet made: either would drop or misplace what is being typed. Back
    // stays, and asks.
    bool entering = false;
    for (const CardPanelController *panel : m_panels)
        entering = entering || (panel && panel->isNew());
    if (entering) {
        bbtnKSave->setEnabled(false);
        bbtnKSchlagInfo->setEnabled(false);
    } else {
        UpdateEditButtons(this, S("Kartei"), 0, Fields(), nullptr);
    }
}

void TfmKart::WirePicks()
{
    for (FloatSpinEdit *layer : {fseKNminN0, fseKNminN30, fseKNminN60})
        connect(layer, &FloatSpinEdit::edited, this, [this] { RunGuarded(nullptr, [this] { NminSumChange(); }); });

    // The user's choices and amounts derive the values beside them; a record
    // being shown is not re-picked: it keeps what it was stored with.
    connect(cbKDgDuenger, &ComboBox::edited, this, [this] { RunGuarded(nullptr, [this] { PickDuenger(); }); });
    connect(fseKDgMenge, &FloatSpinEdit::edited, this, [this] { RunGuarded(nullptr, [this] { CalcKDgNutrients(); }); });
    connect(cbKPsmProdukt, &ComboBox::edited, this, [this] { RunGuarded(nullptr, [this] { PickPsm(); }); });
    connect(fseKPsmMenge, &FloatSpinEdit::edited, this, [this] { RunGuarded(nullptr, [this] { CalcKPsmCost(); }); });
    connect(deKPsmDat, &DateEdit::edited, this,
            [this] { RunGuarded(nullptr, [this] { CalcWartezeitEnd(deKPsmDat); }); });
    const auto measure = [this](const QObject *sender) {
        RunGuarded(nullptr, [this, sender] { EnableKAumControls(sender, GetControlTextPart(cbKAumVerf, 1, 3)); });
    };
    connect(cbKAumVerf, &ComboBox::edited, this, [measure, this] { measure(cbKAumVerf); });
    connect(chbKAumNdurch, &CheckBox::edited, this, [measure, this] { measure(chbKAumNdurch); });
}

// ---------------------------------------------------------------- closing

bool TfmKart::ConfirmClose()
{
    // A save that Yes asked for and that failed throws: the card stays with
    // the input.
    CheckKartPending();
    return true;
}

void TfmKart::FormClose()
{
    // The nine layouts in one write: at most one message if it fails.
    QList<GridToSave> grids{{m_fieldGrid, S("Kart")}};
    for (const CardPanelKind &kind : CardPanelKinds())
        grids.append({m_panelGrids[IndexOf(kind.panel)], S(kind.layoutKey)});
    SaveGridLayouts(grids, PrgConf.ParaIniPath);
}
