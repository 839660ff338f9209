#include "records/kartei.h"

#include "core/FormDispatcher.h"
#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "core/services/GridLayout.h"
#include "core/services/Messages.h"
#include "core/services/struktur.h"
#include "core/widgets/ButtonStates.h"
#include "core/widgets/Components.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/TransferFields.h"
#include "core/widgets/KartFunc.h"
#include "core/services/Numbers.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QToolTip>

QPointer<TfmKart> fmKart;

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

// The sub-record grids' background, as every list of the program has it.
const QColor kGridColour(255, 251, 240);

// The lookup lists of the sub-records' combos.
struct LookupList {
    const char *dataset;
    const char *source;
    const char *table;
    const char *keyField;
    const char *sortField;
    const char *sqlKey;
};

constexpr LookupList kLookups[] = {
    {"uqAnw", "udsAnw", "anwender", "idAnw", "AnwName", "ANW"},
    {"uqTech", "udsTech", "technik", "idTechnik", "TechnikTyp", "TECH"},
    {"uqDg", "udsDg", "duenger", "idDuenger", "DungName", "DUNG"},
    {"uqPsm", "udsPsm", "psm", "idPsm", "Produkt", "PSM"},
    {"uqMassn", "udsMassn", "massnahme", "idMassn", "MassnArt", "MASSN"},
    {"uqKult", "udsKult", "kultur", "idKultur", "KultCode", "KULT"},
};

Database &connection()
{
    if (!dmDidud || !dmDidud->ucFeldra || !dmDidud->uqBetr || !dmDidud->uqBetr->isActive())
        throw DatabaseError(QStringLiteral("Es ist keine Datenbank geöffnet."));
    return *dmDidud->ucFeldra;
}

} // namespace

TfmKart::TfmKart(QWidget *owner)
    : QDialog(owner)
{
    setupUi(this);
    // No border and no close icon: the card is closed with its Back button,
    // and every way of closing asks about unsaved input first.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    CreateFrames();
    CreateDatasets();
    OpenKartDatasets();
    CreateControllers();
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
    // The controllers and grids go before the datasets they work on.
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

Dataset *TfmKart::Lookup(const QString &name) const
{
    auto *dataset = findChild<Dataset *>(name, Qt::FindDirectChildrenOnly);
    if (!dataset)
        throw MissingComponentError(QStringLiteral("Der Schlagkartei fehlt die Liste %1.").arg(name).toStdString());
    return dataset;
}

// ---------------------------------------------------------------- building

void TfmKart::CreateFrames()
{
    m_fieldGrid = TfrmDBG::CreateFor(this, S("frmKart"),
                                     {.gridColour = QToolTip::palette().color(QPalette::ToolTipBase),
                                      .fillColumns = false,
                                      .fixedCols = 2});
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const auto at = static_cast<size_t>(&kind - CardPanelKinds().data());
        m_panelGrids[at] = TfrmDBG::CreateFor(this, S(kind.frame),
                                              {.gridColour = kGridColour, .fillColumns = kind.fillAtCreation});
    }
}

void TfmKart::CreateDatasets()
{
    // Each source is bound to its list now, so that the grids show the lists
    // from the start.
    m_fields = NewQuery(this, S("uqSchlag"));
    m_fieldSource = NewDataSource(this, S("udsSchlag"));
    m_fieldSource->setDataset(m_fields);
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const auto at = static_cast<size_t>(&kind - CardPanelKinds().data());
        m_details[at] = NewQuery(this, S(kind.dataset));
        m_detailSources[at] = NewDataSource(this, S(kind.source));
        m_detailSources[at]->setDataset(m_details[at]);
    }
    for (const LookupList &lookup : kLookups)
        NewDataSource(this, S(lookup.source))->setDataset(NewQuery(this, S(lookup.dataset)));

    SetupGridColumns(m_fieldGrid, m_fieldSource, S("KARTGRID"), pKartGrid, false);
    m_fieldGrid->dbgGrid->setToolTip(MessageText(Msg::FieldGridHint));
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const auto at = static_cast<size_t>(&kind - CardPanelKinds().data());
        SetupGridColumns(m_panelGrids[at], m_detailSources[at], S(kind.gridList), RequireNamed(this, S(kind.gridPanel)),
                         true);
    }
    // The harvest grid stands above the field's yield, which sits at the
    // bottom of the same panel.
    if (auto *box = qobject_cast<QBoxLayout *>(pKErnR->layout())) {
        TfrmDBG *harvests = PanelGrid(CardPanel::KErn);
        box->removeWidget(harvests);
        box->insertWidget(0, harvests, 1);
    }

    LoadGridLayout(m_fieldGrid, S("Kart"), PrgConf.ParaIniPath, false);
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const auto at = static_cast<size_t>(&kind - CardPanelKinds().data());
        LoadGridLayout(m_panelGrids[at], S(kind.layoutKey), PrgConf.ParaIniPath, kind.fillWithoutLayout);
    }
}

void TfmKart::OpenKartDatasets()
{
    Database &db = connection();
    // The farm and the crop year stay those of the card's opening.
    m_farmKey = dmDidud->CurrentFarmId();
    SetupQuery(*m_fields, *m_fieldSource, db,
               {.table = S("schlag"),
                .keyFields = S("idSchlag"),
                .sortOrder = S("SchlagNr"),
                .masterSource = dmDidud->udsBetr,
                .masterFields = S("idBetrieb"),
                .detailFields = S("idBetrieb")});
    RunSql(*m_fields, GetSql(S("SCHLAG"), QString::number(m_farmKey), PrgConf.SelectedYear, S("000")), true);

    for (const CardPanelKind &kind : CardPanelKinds()) {
        const auto at = static_cast<size_t>(&kind - CardPanelKinds().data());
        SetupQuery(*m_details[at], *m_detailSources[at], db,
                   {.table = S(kind.table),
                    .keyFields = S(kind.keyField),
                    .sortOrder = S(kind.sortField),
                    .masterSource = m_fieldSource,
                    .masterFields = S("idSchlag"),
                    .detailFields = S("idSchlag"),
                    .detailReadsByKey = true});
        // Each detail reads the current field's rows by its key, bound to
        // the "?": the card opens as fast on twenty years as on one.
        RunSql(*m_details[at], GetSql(S(kind.sqlKey), S("?")), true);
        const auto panel = static_cast<CardPanel>(at);
        m_details[at]->setAfterDelete([this, panel](Dataset &records) { DeleteWithTotals(panel, records); });
    }

    for (const LookupList &lookup : kLookups) {
        Dataset &list = *Lookup(S(lookup.dataset));
        auto *source = findChild<DataSource *>(S(lookup.source), Qt::FindDirectChildrenOnly);
        SetupQuery(list, *source, db,
                   {.table = S(lookup.table), .keyFields = S(lookup.keyField), .sortOrder = S(lookup.sortField)});
        // The crops offered are those valid in the card's crop year.
        const QString sql = QLatin1String(lookup.sqlKey) == QLatin1String("KULT") ? GetKultSql(PrgConf.SelectedYear)
                                                                                   : GetSql(S(lookup.sqlKey));
        RunSql(list, sql, true);
    }
}

void TfmKart::CreateControllers()
{
    m_head = new CardHeadController(*this, this);
    // After a head save no field row stays selected, and the panels' buttons
    // follow (they need a selected field).
    connect(m_head, &EditController::saved, this, [this] {
        m_fieldGrid->ClearSelection();
        UpdateKarteiPanelButtons(this);
    });
    for (size_t at = 0; at < m_panels.size(); ++at) {
        CardPanelController *panel = new CardPanelController(*this, static_cast<CardPanel>(at), this);
        m_panels[at] = panel;
        // After a save the next New needs a new choice of fields.
        connect(panel, &EditController::saved, this, [this] {
            m_fieldGrid->ClearSelection();
            UpdateKarteiPanelButtons(this);
            ApplyNewStateLock();
        });
        connect(panel, &EditController::newStateChanged, this, [this] { ApplyNewStateLock(); });
    }
}

void TfmKart::WireKartGridEvents()
{
    // Only the user's moves in the field list show another field: the card's
    // own moves (a save into several fields) must not reload the inputs.
    connect(m_fieldGrid->dbgGrid, &QAbstractItemView::clicked, this,
            [this] { RunGuarded(nullptr, [this] { FieldGridClicked(); }); });
    m_fieldGrid->dbgGrid->installEventFilter(this);
    connect(m_fieldGrid->dbnGrid, &DbNavigator::clicked, this,
            [this] { RunGuarded(nullptr, [this] { RefreshKartView(); }); });
}

bool TfmKart::eventFilter(QObject *watched, QEvent *event)
{
    if (m_fieldGrid && watched == m_fieldGrid->dbgGrid && event->type() == QEvent::KeyRelease)
        RunGuarded(nullptr, [this] { RefreshKartView(); });
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- showing

void TfmKart::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    RunGuarded(nullptr, [this] { FormShow(); });
}

void TfmKart::FormShow()
{
    if (QWidget *main = FormOwner())
        FitChildForm(this, main, true);
    LoadButtonIcons(this, S("BTNKART"));
    UpdateKarteiButtons(this);
    FillLookupCombos();
    ShowAllKartPanels();
    ClearKartChangeFlags();
}

void TfmKart::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Laid over the main window each time it becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FormOwner())
        PlaceChildForm(this, FormOwner());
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
    for (CardPanelController *panel : m_panels)
        panel->showRecord(false);
    // The amounts and costs of the entries shown follow the master rows'
    // current values.
    PickDuenger();
    PickPsm();
}

void TfmKart::ClearKartChangeFlags()
{
    m_head->resetState();
    for (CardPanelController *panel : m_panels)
        panel->resetState();
    if (m_highlight)
        HighlightListedLabels(this, S("FLDKART"), QColor());
    m_highlight = false;
}

void TfmKart::CheckKartPending()
{
    m_head->askSaveIfModified();
    for (CardPanelController *panel : m_panels)
        panel->askSaveIfModified();
}

void TfmKart::RefreshKartView()
{
    const BusyScope busy;
    const DefinitionsLibraryHold definitions;
    // Unsaved input is saved into the field it was typed for, which moves the
    // list back there: the card then shows that field again.
    CheckKartPending();
    UpdateKarteiButtons(this);
    ApplyNewStateLock();
    ShowAllKartPanels();
}

void TfmKart::FieldGridClicked()
{
    // While the head page is shown, several selected fields colour the labels
    // of the sowing values a head save writes into each of them.
    ToggleMultiSelectHighlight(this, m_fieldGrid->dbgGrid, m_highlight, S("tsKartA"),
                               pcKart->currentWidget()->objectName(), S("FLDKART"));
    RefreshKartView();
}

void TfmKart::PageChanged(int index)
{
    const int left = std::exchange(m_page, index);
    // Leaving a sub-record page asks about its unsaved input (and any other).
    if (left != pcKart->indexOf(tsKartA))
        CheckKartPending();
}

// ---------------------------------------------------------------- the field

qint64 TfmKart::CurrentFieldKey() const
{
    return m_fields->isActive() && HasRecords(*m_fields) && !m_fields->eof()
               ? m_fields->fieldByName(S("idSchlag")).asInteger()
               : 0;
}

bool TfmKart::LocateField(qint64 fieldKey)
{
    if (fieldKey == 0 || !dmDidud || !dmDidud->uqBetr
        || !dmDidud->uqBetr->locate(S("idBetrieb"), QVariant::fromValue<qint64>(m_farmKey)))
        return false;
    return m_fields->isActive() && m_fields->locate(S("idSchlag"), QVariant::fromValue<qint64>(fieldKey));
}

void TfmKart::SaveHead()
{
    const qint64 shown = FieldKey();
    m_head->save();
    if (FieldKey() == shown)
        return;
    // A save into several fields leaves the head on the last of them: the
    // pages follow, after their own unsaved input went where it belongs.
    for (CardPanelController *panel : m_panels)
        panel->askSaveIfModified();
    LocateShownField();
    for (CardPanelController *panel : m_panels)
        panel->showRecord(false);
    PickDuenger();
    PickPsm();
}

qint64 TfmKart::FieldSize() const
{
    if (!m_fields->isActive() || m_fields->isEmpty())
        return 0;
    return m_fields->fieldByName(S("SchlagHa")).asFixed4();
}

// ---------------------------------------------------------------- totals

void TfmKart::WriteCurrentField(const std::function<void(Dataset &)> &write)
{
    if (CurrentFieldKey() == 0 || !m_fields->edit())
        return;
    write(*m_fields);
    ApplyInTransaction(*m_fields);
}

TfmKart::TotalsSession::TotalsSession(TfmKart &card)
    : m_card(card)
{
    if (m_card.m_totalsSessions++ == 0)
        m_card.m_totals = std::make_unique<FieldTotalsCalculator>(connection());
}

TfmKart::TotalsSession::~TotalsSession()
{
    if (--m_card.m_totalsSessions == 0)
        m_card.m_totals.reset();
}

void TfmKart::ShowFertiliserTotals(const FertiliserTotals &totals)
{
    meKDgNGes->setText(totals.nGes);
    meKDgP2O5Ges->setText(totals.p2o5Ges);
    meKDgK2OGes->setText(totals.k2oGes);
    meKDgMgOGes->setText(totals.mgoGes);
    meKDgSGes->setText(totals.sGes);
    meKDgCaOGes->setText(totals.caoGes);
    meKDgKostGes->setText(totals.kostDgGes);
    meKDgInclNmin->setText(totals.inclNmin);
}

void TfmKart::UpdateNminTotal()
{
    // "incl. Nmin" of the fertiliser totals holds the Nmin total: both are
    // stored together.
    const qint64 field = CurrentFieldKey();
    if (field == 0)
        return;
    const TotalsSession session(*this);
    const Amount nmin = m_totals->nminTotal(field);
    const FertiliserTotals totals = m_totals->fertiliser(field, nmin);
    ShowFertiliserTotals(totals);
    WriteCurrentField([&](Dataset &record) {
        record.fieldByName(S("NminGes")).setAsFixed4(nmin.count());
        TransferFields(this, record, TransferDirection::Save, S("ZUW_KDGS"));
    });
}

void TfmKart::UpdateFertiliserTotals()
{
    const qint64 field = CurrentFieldKey();
    if (field == 0)
        return;
    const TotalsSession session(*this);
    ShowFertiliserTotals(m_totals->fertiliser(field));
    WriteCurrentField(
        [&](Dataset &record) { TransferFields(this, record, TransferDirection::Save, S("ZUW_KDGS")); });
}

void TfmKart::UpdatePlantProtectionTotals()
{
    const qint64 field = CurrentFieldKey();
    if (field == 0)
        return;
    const TotalsSession session(*this);
    const PlantProtectionTotals totals = m_totals->plantProtection(field);
    meKPsmHerbGes->setText(totals.herbGes);
    meKPsmInsekGes->setText(totals.insekGes);
    meKPsmFungGes->setText(totals.fungGes);
    meKPsmSonstGes->setText(totals.sonstGes);
    meKPsmKostGes->setText(totals.kostPsmGes);
    WriteCurrentField([&](Dataset &record) {
        TransferFields(this, record, TransferDirection::Save, S("ZUW_KPSMS"));
        record.fieldByName(S("KostPsmFlG")).setAsFixed4(totals.kostPsmFlG.count());
    });
}

void TfmKart::UpdateHarvestTotals()
{
    const qint64 field = CurrentFieldKey();
    if (field == 0)
        return;
    const TotalsSession session(*this);
    const HarvestTotals totals = m_totals->harvest(field);
    fseKErnGesErtr->setText(totals.gesErtr.toText(2));
    WriteCurrentField([&](Dataset &record) {
        record.fieldByName(S("GesErtr")).setAsFixed4(totals.gesErtr.count());
        record.fieldByName(S("SumErnte")).setAsFixed4(totals.sumErnte.count());
        record.fieldByName(S("SumNeben")).setAsFixed4(totals.sumNeben.count());
    });
}

void TfmKart::UpdateTotalsFor(CardPanel panel)
{
    switch (panel) {
    case CardPanel::KNmin:
        UpdateNminTotal();
        break;
    case CardPanel::KDg:
        UpdateFertiliserTotals();
        break;
    case CardPanel::KPsm:
        UpdatePlantProtectionTotals();
        break;
    case CardPanel::KErn:
        UpdateHarvestTotals();
        break;
    default:
        break;
    }
}

void TfmKart::DeleteWithTotals(CardPanel panel, Dataset &records)
{
    // The record goes and the field's totals follow, in one transaction: a
    // failure keeps both (the list shows the record again).
    const BusyScope busy;
    const TotalsSession session(*this);
    Database &db = *records.database();
    db.startTransaction();
    try {
        records.applyUpdates();
        UpdateTotalsFor(panel);
        db.commit();
    } catch (...) {
        db.rollback();
        DropFieldChanges();
        throw;
    }
}

void TfmKart::DropFieldChanges()
{
    if (m_fields->state() == DatasetState::Edit || m_fields->state() == DatasetState::Insert)
        m_fields->cancel();
    if (m_fields->updatesPending())
        m_fields->cancelUpdates();
}

void TfmKart::ShowFieldTotals()
{
    if (CurrentFieldKey() == 0)
        return;
    TransferFields(this, *m_fields, TransferDirection::Load, S("ZUW_KDGS"));
    TransferFields(this, *m_fields, TransferDirection::Load, S("ZUW_KPSMS"));
    fseKErnGesErtr->setText(Amount::fromCount(m_fields->fieldByName(S("GesErtr")).asFixed4()).toText(2));
}

// ---------------------------------------------------------------- picks

namespace {

// Per unit of amount: what a stored entry holds divided by its amount (0
// for an entry without an amount).
double PerUnit(Dataset &record, const char *value, double amount)
{
    return amount > 0 ? record.fieldByName(S(value)).asFloat() / amount : 0.0;
}

} // namespace

void TfmKart::RememberShownFertiliser(Dataset &record)
{
    // The entry's own contents and price, so that an entry whose fertiliser
    // is no longer listed is recomputed and saved with its own values rather
    // than those of the fertiliser shown before.
    const double amount = record.fieldByName(S("DgMenge")).asFloat();
    m_fertiliserPick = {.dgArt = record.fieldByName(S("DgArt")).asString(),
                        .n = PerUnit(record, "N", amount),
                        .p2o5 = PerUnit(record, "P2O5", amount),
                        .k2o = PerUnit(record, "K2O", amount),
                        .mgo = PerUnit(record, "MgO", amount),
                        .s = PerUnit(record, "S", amount),
                        .cao = PerUnit(record, "CaO", amount),
                        .kostKgDt = PerUnit(record, "DgKostHa", amount)};
}

void TfmKart::RememberShownProduct(Dataset &record)
{
    // The application's own type and price for the same reason; its stored
    // waiting period is what the card starts from.
    const double amount = record.fieldByName(S("PsmMenge")).asFloat();
    m_productPick = {.typ = record.fieldByName(S("Typ")).asString(),
                     .einkPreis = PerUnit(record, "PsmKostHa", amount),
                     .waitingDays = WaitingDaysOfText(record.fieldByName(S("Wartezeit")).asString())};
}

void TfmKart::PickDuenger()
{
    Dataset &fertilisers = *Lookup(S("uqDg"));
    if (!m_fields->isActive() || m_fields->eof() || !fertilisers.isActive() || fertilisers.eof())
        return;
    const std::optional<PickedFertiliser> picked = PickFertiliser(fertilisers, cbKDgDuenger->text());
    if (!picked)
        return;
    m_fertiliserPick = *picked;
    meKDgArt->setText(picked->dgArt);
    CalcKDgNutrients();
}

void TfmKart::CalcKDgNutrients()
{
    const FertiliserAmounts amounts = CalcFertiliserAmounts(m_fertiliserPick, fseKDgMenge->text());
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
    Dataset &products = *Lookup(S("uqPsm"));
    if (!m_fields->isActive() || m_fields->eof() || !products.isActive() || products.eof())
        return;
    const std::optional<PickedProduct> picked = PickProduct(products, cbKPsmProdukt->text());
    if (!picked)
        return;
    m_productPick = *picked;
    CalcKPsmCost();
}

void TfmKart::CalcKPsmCost()
{
    meKPsmKost->setText(CalcProductCost(m_productPick, fseKPsmMenge->text()));
    CalcWartezeitEnd(deKPsmDat);
}

void TfmKart::CalcWartezeitEnd(const DateEdit *dateEdit)
{
    if (const std::optional<QString> end = WaitingPeriodEnd(dateEdit->text(), m_productPick.waitingDays))
        deKPsmWarte->setText(*end);
}

void TfmKart::EnableKAumControls(const QObject *sender, const QString &code)
{
    const bool mowing = code == QLatin1String("030");
    deKAumDatVon->clearInput();
    deKAumDatBis->clearInput();
    meKAumZusAng->clearInput();
    rgKAumMahd->clearInput();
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
        UpdateEditButtons(this, S("Kartei"), 0, m_fields, nullptr);
    }
}

void TfmKart::WirePicks()
{
    for (FloatSpinEdit *layer : {fseKNminN0, fseKNminN30, fseKNminN60})
        connect(layer, &FloatSpinEdit::edited, this, [this] { RunGuarded(nullptr, [this] { NminSumChange(); }); });

    // The user's choices and amounts derive the values beside them; a record
    // being shown is re-picked once it is complete (ShowAllKartPanels).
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

void TfmKart::reject() { close(); }

void TfmKart::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        bool leave = true;
        try {
            CheckKartPending();
        } catch (...) {
            // The save that Yes asked for failed: the card stays with the input.
            HandleAppException(nullptr, ExceptionText(std::current_exception()));
            leave = false;
        }
        if (!leave) {
            event->ignore();
            return;
        }
        m_closed = true;
        RunGuarded(nullptr, [this] { FormClose(); });
    }
    event->accept();
    QDialog::done(QDialog::Rejected);
}

void TfmKart::FormClose()
{
    // The nine layouts in one write: at most one message if it fails.
    QList<GridToSave> grids{{m_fieldGrid, S("Kart")}};
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const auto at = static_cast<size_t>(&kind - CardPanelKinds().data());
        grids.append({m_panelGrids[at], S(kind.layoutKey)});
    }
    SaveGridLayouts(grids, PrgConf.ParaIniPath);
}
