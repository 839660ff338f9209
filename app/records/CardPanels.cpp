#include "records/CardPanels.h"

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/services/Messages.h"
#include "core/widgets/GuardedCall.h"
#include "core/services/DllFunc.h"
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

// The lists of the other pages pause while an entry is copied from field to
// field (none of them is used meanwhile) and catch up afterwards, with the
// field the card shows then.
class OtherListsPaused {
public:
    OtherListsPaused(TfmKart &card, CardPanel own)
    {
        for (size_t at = 0; at < CardPanelKinds().size(); ++at)
            if (static_cast<CardPanel>(at) != own)
                m_paused.append(card.Detail(static_cast<CardPanel>(at)));
        for (Dataset *list : std::as_const(m_paused))
            list->setFollowsMaster(false);
    }
    ~OtherListsPaused()
    {
        for (Dataset *list : std::as_const(m_paused)) {
            try {
                list->setFollowsMaster(true);
            } catch (...) {
                // A list that cannot read its rows now reads them at the
                // next move of the field list.
            }
        }
    }
    OtherListsPaused(const OtherListsPaused &) = delete;
    OtherListsPaused &operator=(const OtherListsPaused &) = delete;

private:
    QList<Dataset *> m_paused;
};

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
    const QString key = S(kind().key);
    bindButtons({.newButton = QStringLiteral("bbtn") + key + QStringLiteral("Neu"),
                 .saveButton = QStringLiteral("bbtn") + key + QStringLiteral("Save"),
                 .breakButton = QStringLiteral("bbtn") + key + QStringLiteral("Break")});
    // A record is deleted with the list's navigator, after message 6.
    card.PanelGrid(panel)->dbnGrid->setDeleteQuestion([] { return AskYes(Msg::AskDelete); });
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
    // The measure inputs usable as the measure shown (or none) allows.
    if (m_panel == CardPanel::KAum)
        m_card.UpdateKAumEnabling();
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

void CardPanelController::listMoved()
{
    EditController::listMoved();
    // The record shown is priced with its fertiliser's or product's current
    // values.
    if (m_panel == CardPanel::KDg)
        m_card.PickDuenger();
    else if (m_panel == CardPanel::KPsm)
        m_card.PickPsm();
}

void CardPanelController::writeNewRecord()
{
    // One copy of the entry for every field selected in the field list, each
    // with its totals in a transaction of its own.
    const QList<Bookmark> selected = m_card.FieldGrid()->SelectedBookmarks();
    if (selected.isEmpty())
        return;
    const BusyScope busy;
    Dataset &fields = *m_card.Fields();
    const OtherListsPaused paused(m_card, m_panel);
    const TfmKart::TotalsSession totals(m_card);
    const DefinitionsLibraryHold definitions;
    const qint64 shownField = m_card.FieldKey();
    qint64 shownCopy = 0;
    // With several fields each copy covers its own field's whole area.
    m_fullArea = selected.size() > 1;
    QList<Bookmark> done;
    for (const Bookmark mark : selected) {
        fields.gotoBookmark(mark);
        try {
            AppendRecord(*dataset());
            writeCurrentRecord();
        } catch (...) {
            m_fullArea = false;
            const QString field = QStringLiteral("%1 %2").arg(fields.fieldByName(S("SchlagNr")).asString(),
                                                              fields.fieldByName(S("SchlagName")).asString());
            // The fields that have their copy leave the selection, so that
            // the next Save writes the entry into the others only.
            m_card.FieldGrid()->DeselectBookmarks(done);
            // Back on the field the card shows, as after a save.
            m_card.LocateShownField();
            throw DatabaseError(
                QStringLiteral("Die Aufzeichnung wurde für Schlag %1 nicht gespeichert: %2").arg(field,
                                                                                              ExceptionText(std::current_exception()))
                + (done.isEmpty() ? QString()
                                  : QStringLiteral("\nDie Schläge davor haben sie erhalten; Speichern schreibt sie "
                                                   "in die noch gewählten Schläge.")));
        }
        done.append(mark);
        if (fields.fieldByName(S("idSchlag")).asInteger() == shownField)
            shownCopy = dataset()->fieldByName(S(kind().keyField)).asInteger();
    }
    m_fullArea = false;
    // The card goes on showing its field, with that field's copy.
    if (m_card.LocateShownField()) {
        if (shownCopy != 0)
            dataset()->locate(S(kind().keyField), QVariant::fromValue<qint64>(shownCopy));
        m_card.ShowFieldTotals();
    }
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
    // The record and the field's totals that follow from it are stored
    // together or not at all.
    Database &db = *records.database();
    db.startTransaction();
    try {
        ApplyInTransaction(records);
        m_card.UpdateTotalsFor(m_panel);
        db.commit();
    } catch (...) {
        db.rollback();
        m_card.DropFieldChanges();
        throw;
    }
}
