#include "records/CardPanels.h"

#include "core/data/DBFunc.h"
#include "core/services/Numbers.h"
#include "core/services/Texts.h"
#include "core/services/struktur.h"
#include "core/widgets/Components.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KartFunc.h"
#include "core/widgets/TransferFields.h"
#include "records/kartei.h"

namespace {

constexpr std::array<CardPanelKind, 8> kKinds{{
    {"KBunt", "tsKartBunt", "uqBUnt", "udsBUnt", "bodenunt", "idBodenunt", "BodenDatum", "BUNT", "pKBuntLFelder",
     "ZUW_KBU", "frmKBunt", "KBUNTGRID", "pKBuntR", "KBunt", true, false, nullptr},
    {"KNmin", "tsKartNmin", "uqNmin", "udsNmin", "nmin", "idNmin", "NminDatum", "NMIN", "pKNminLFelder",
     "ZUW_KNMIN", "frmKNmin", "KNMINGRID", "pKNminR", "KNmin", true, true, nullptr},
    {"KBoB", "tsKartBob", "uqBBea", "udsBBea", "bodenbea", "idBodenbea", "BeaDatum", "BBEA", "pKBoBLFelder",
     "ZUW_KBOB", "frmKBoB", "KBOBGRID", "pKBoBR", "KBoBea", true, true, nullptr},
    {"KDg", "tsKartDg", "uqDgAnw", "udsDgAnw", "duengung", "idDuengung", "idDuengung", "DGANW", "pKDgLFelder",
     "ZUW_KDG", "frmKDg", "KDGGRID", "pKDgR", "KDg", true, true, nullptr},
    {"KPsm", "tsKartpsm", "uqPsmAnw", "udsPsmAnw", "psmanw", "idPsmAnw", "PsmDatum", "PSMANW", "pKPsmLFelder",
     "ZUW_KPSM", "frmKPsm", "KPSMGRID", "pKPsmR", "KPsm", true, false, "PsmFl"},
    {"KBer", "tsKartBer", "uqBereg", "udsBereg", "bereg", "idBereg", "BerDatum", "BEREG", "pKBerLFelder",
     "ZUW_KBER", "frmKBer", "KBERGRID", "pKBerR", "KBer", true, true, nullptr},
    {"KErn", "tsKartErn", "uqErnte", "udsErnte", "ernte", "idErnte", "ErnDatum", "ERN", "pKErnLFelder",
     "ZUW_KERNTE", "frmKErn", "KERNGRID", "pKErnR", "KErn", false, false, "ErnFl"},
    {"KAum", "tsKartAum", "uqAum", "udsAum", "aum", "idAum", "idAum", "AUM", "pKAumLO", "ZUW_KAUM", "frmKAum",
     "KAUMGRID", "pKAumR", "KAum", true, true, nullptr},
}};

QString S(const char *text) { return QString::fromLatin1(text); }

EditSetup headSetup(TfmKart &card)
{
    return {.window = &card,
            .inputPanel = card.pKarteiA,
            .dataset = card.Fields(),
            .keyField = S("idSchlag"),
            .assignList = S("ZUW_SCHLAG"),
            .formKey = S("Kartei")};
}

EditSetup panelSetup(TfmKart &card, CardPanel panel)
{
    const CardPanelKind &kind = KindOf(panel);
    return {.window = &card,
            .inputPanel = RequireNamed(&card, S(kind.inputPanel)),
            .dataset = card.Detail(panel),
            .keyField = S(kind.keyField),
            .assignList = S(kind.assignList),
            .formKey = S(kind.key),
            .buttonMaster = card.Fields(),
            .buttonDetail = card.Detail(panel),
            .grid = card.PanelGrid(panel)};
}

} // namespace

const std::array<CardPanelKind, 8> &CardPanelKinds() { return kKinds; }

const CardPanelKind &KindOf(CardPanel panel) { return kKinds[static_cast<size_t>(panel)]; }

// ------------------------------------------------------------------ the head

CardHeadController::CardHeadController(TfmKart &card, QObject *parent)
    : EditController(headSetup(card), parent)
    , m_card(card)
{
}

void CardHeadController::recordShown(bool loaded)
{
    // A field without a harvest year shows the year after the crop year; the
    // record gets it only when the head is saved.
    if (loaded && TrimBlanks(dataset()->fieldByName(S("Erntejahr")).asString()).isEmpty())
        m_card.seKAErntejahr->setText(QString::number(StrToInt64Checked(PrgConf.SelectedYear, 0) + 1));
}

void CardHeadController::writeShownRecord()
{
    // The field shown, wherever the list's cursor went meanwhile.
    if (!m_card.LocateShownField())
        return;
    Dataset &fields = *dataset();
    const QList<Bookmark> selected = m_card.FieldGrid()->SelectedBookmarks();
    if (selected.size() <= 1) {
        SaveRecordFromControls(&m_card, fields, S("ZUW_SCHLAG"));
        return;
    }
    // Several fields: the sowing values alone go into each of them, each in a
    // transaction of its own.
    for (const Bookmark mark : selected) {
        fields.gotoBookmark(mark);
        SaveRecordFromControls(&m_card, fields, S("ZUW_S_SCHLAG"));
    }
    // The head then shows the last of them (the list stands on it).
}

// ---------------------------------------------------------------- the panels

CardPanelController::CardPanelController(TfmKart &card, CardPanel panel, QObject *parent)
    : EditController(panelSetup(card, panel), parent)
    , m_card(card)
    , m_panel(panel)
{
}

void CardPanelController::emptyInputs()
{
    m_fieldKey = m_card.CurrentFieldKey();
    ClearInputs(&m_card, S(kind().inputPanel), QString());
    const QString fieldSize = Amount::fromCount(m_card.FieldSize()).toText(4);
    switch (m_panel) {
    case CardPanel::KDg:
        m_card.ForgetFertiliserPick();
        break;
    case CardPanel::KPsm:
        // A new application covers the whole field unless the user says less.
        m_card.fseKPsmFl->setText(fieldSize);
        m_card.ForgetProductPick();
        break;
    case CardPanel::KErn: {
        const int crop = ComboIndexOfField(m_card.cbKErnFrucht, *m_card.Fields(), S("HauptfrNr"));
        if (crop >= 0)
            m_card.cbKErnFrucht->setCurrentIndex(crop);
        else
            m_card.cbKErnFrucht->clearSelection();
        m_card.fseKErnFl->setText(fieldSize);
        break;
    }
    default:
        break;
    }
}

void CardPanelController::recordShown(bool loaded)
{
    if (!loaded)
        return;
    // The records listed are those of the field the list stands on.
    m_fieldKey = m_card.CurrentFieldKey();
    switch (m_panel) {
    case CardPanel::KDg:
        m_card.RememberShownFertiliser(*dataset());
        TransferFields(&m_card, *m_card.Fields(), TransferDirection::Load, S("ZUW_KDGS"));
        break;
    case CardPanel::KPsm:
        m_card.RememberShownProduct(*dataset());
        TransferFields(&m_card, *m_card.Fields(), TransferDirection::Load, S("ZUW_KPSMS"));
        break;
    default:
        break;
    }
}

void CardPanelController::writeNewRecord()
{
    // A new entry belongs to the field it was typed for, even when the user
    // has clicked another field and is asked to save it on the way.
    if (!m_card.LocateField(m_fieldKey))
        return;
    EditController::writeNewRecord();
}

void CardPanelController::writeShownRecord()
{
    // The record shown belongs to the field it was shown for: the card
    // stands on that field again before it looks for the record.
    if (!m_card.LocateField(m_fieldKey))
        return;
    if (dataset()->locate(S(kind().keyField), QVariant::fromValue<qint64>(shownKey())))
        writeCurrentRecord();
}

void CardPanelController::writeCurrentRecord()
{
    Dataset &records = *dataset();
    if (records.state() != DatasetState::Insert && records.state() != DatasetState::Edit && !records.edit())
        return;
    TransferFields(&m_card, records, TransferDirection::Save, S(kind().assignList));
    if (m_fullArea && kind().fullAreaField)
        records.fieldByName(S(kind().fullAreaField)).setAsFixed4(m_card.FieldSize());
    if (m_panel == CardPanel::KPsm)
        records.fieldByName(S("Typ")).setAsString(m_card.ProductPick().typ);
    ApplyInTransaction(records);
    // The field's totals follow every saved record.
    switch (m_panel) {
    case CardPanel::KNmin:
        // The fertiliser totals include the Nmin total ("incl. Nmin").
        m_card.UpdateNminTotal();
        m_card.UpdateFertiliserTotals();
        break;
    case CardPanel::KDg:
        m_card.UpdateFertiliserTotals();
        break;
    case CardPanel::KPsm:
        m_card.UpdatePlantProtectionTotals();
        break;
    case CardPanel::KErn:
        m_card.UpdateHarvestTotals();
        break;
    default:
        break;
    }
    updateButtons(EditMode::Browse);
}
