#include "records/CardPanels.h"

#include "core/data/DBFunc.h"
#include "core/data/Database.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/Numbers.h"
#include "core/services/Texts.h"
#include "core/services/struktur.h"
#include "core/widgets/Components.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InputControl.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/TransferFields.h"
#include "records/core/CardModel.h"
#include "records/kartei.h"
#include "core/services/Utf8.h"

namespace {

constexpr std::array<CardPanelKind, kFieldRecordKindCount> kKinds{{
    {CardPanel::KBunt, "tsKartBunt", "pKBuntLFelder", "pKBuntLBtn", "ZUW_KBU", "frmKBunt", "KBUNTGRID",
     "pKBuntR", "KBunt", true, false, "", nullptr},
    {CardPanel::KNmin, "tsKartNmin", "pKNminLFelder", "pKNminLBtn", "ZUW_KNMIN", "frmKNmin", "KNMINGRID",
     "pKNminR", "KNmin", true, true, "", nullptr},
    {CardPanel::KBoB, "tsKartBob", "pKBoBLFelder", "pKBoBLBtn", "ZUW_KBOB", "frmKBoB", "KBOBGRID", "pKBoBR",
     "KBoBea", true, true, "uqTech", nullptr},
    {CardPanel::KDg, "tsKartDg", "pKDgLFelder", "pKDgLBtn", "ZUW_KDG", "frmKDg", "KDGGRID", "pKDgR", "KDg",
     true, true, "uqDg uqAnw uqTech", nullptr},
    {CardPanel::KPsm, "tsKartpsm", "pKPsmLFelder", "pKPsmLBtn", "ZUW_KPSM", "frmKPsm", "KPSMGRID", "pKPsmR",
     "KPsm", true, false, "uqPsm uqAnw uqTech", nullptr},
    {CardPanel::KBer, "tsKartBer", "pKBerLFelder", "pKBerLBtn", "ZUW_KBER", "frmKBer", "KBERGRID", "pKBerR",
     "KBer", true, true, "", nullptr},
    {CardPanel::KErn, "tsKartErn", "pKErnLFelder", "pKErnLBtn", "ZUW_KERNTE", "frmKErn", "KERNGRID", "pKErnR",
     "KErn", false, false, "uqKult", "bbtnErnKart"},
    {CardPanel::KAum, "tsKartAum", "pKAumLO", "pKAumLBtn", "ZUW_KAUM", "frmKAum", "KAUMGRID", "pKAumR",
     "KAum", true, true, "", nullptr},
}};

constexpr bool kindsInPanelOrder()
{
    for (size_t at = 0; at < kKinds.size(); ++at)
        if (static_cast<size_t>(kKinds[at].panel) != at)
            return false;
    return true;
}
static_assert(kindsInPanelOrder(), "the pages are listed in the order of CardPanel");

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
            .keyField = S(kind.record().keyField),
            .assignList = S(kind.assignList),
            .formKey = S(kind.record().key),
            .buttonMaster = card.Fields(),
            .buttonDetail = card.Detail(panel),
            .grid = card.PanelGrid(panel)};
}

// After a write into several fields: when the save happened but fields were
// gone, the user hears which; when it did not, the one message stops what
// was to follow the save.
void tellOutcome(const QString &what, const FieldsWritten &outcome, const QHash<qint64, QString> &titles)
{
    if (outcome.complete())
        return;
    const QString told = FieldsWrittenMessage(what, outcome, titles);
    if (!outcome.saved())
        throw DatabaseError(told);
    ShowMessageKind(told, MessageKind::Warning);
}

} // namespace

const std::array<CardPanelKind, kFieldRecordKindCount> &CardPanelKinds() { return kKinds; }

const CardPanelKind &KindOf(CardPanel panel) { return kKinds[IndexOf(panel)]; }

// ------------------------------------------------------------------ the head

CardHeadController::CardHeadController(TfmKart &card, QObject *parent)
    : EditController(headSetup(card), parent)
    , m_card(card)
{
    // Input typed while several fields are selected on the head page is
    // sowing input for those fields, whatever the selection becomes before
    // it is saved (a click elsewhere asks first, and Yes saves it there).
    for (QWidget *widget : OwnedComponents(&card)) {
        if (!card.pKarteiA->isAncestorOf(widget))
            continue;
        if (InputControl *input = AsInputControl(widget))
            input->connectEdited(this, [this] {
                if (!m_sowing.holdsFields() && m_card.pcKart->currentWidget() == m_card.tsKartA) {
                    const QList<qint64> selected = m_card.SelectedFieldKeys();
                    if (selected.size() > 1)
                        m_sowing.begin(selected);
                }
            });
    }
}

void CardHeadController::recordShown(bool loaded)
{
    // The input shown now is the field's own: no sowing input is missing
    // from any field any more.
    m_sowing.clear();
    // A field without a harvest year shows the year after the crop year; the
    // record gets it only when the head is saved.
    if (loaded && TrimBlanks(dataset()->fieldByName(S("Erntejahr")).asString()).isEmpty())
        m_card.seKAErntejahr->setText(QString::number(StrToInt64Checked(PrgConf.SelectedYear, 0) + 1));
}

void CardHeadController::highlightAfterFailure()
{
    // Fields an input is still missing from stay selected: the head's
    // sowing input, or a page's new entry.
    if (m_sowing.holdsFields())
        return;
    for (size_t at = 0; at < kFieldRecordKindCount; ++at) {
        const CardPanelController *panel = m_card.Panel(static_cast<CardPanel>(at));
        if (panel && panel->isNew() && panel->entryFields().holdsFields())
            return;
    }
    m_card.SelectShownField();
}

void CardHeadController::writeShownRecord()
{
    CardModel &model = m_card.Model();
    const qint64 shown = shownKey();
    if (!m_sowing.holdsFields()) {
        // Every head value into the field it was typed for.
        if (shown == 0)
            throw DatabaseError(S("Es wird kein Schlag angezeigt; es wurde nichts gespeichert."));
        model.saveHead(shown, CaptureFieldValues(&m_card, model.fieldEntry(), S("ZUW_SCHLAG")));
        return;
    }
    // Several fields: the sowing values alone go into each of them.
    const QHash<qint64, QString> titles = FieldTitles(model.fields(), m_sowing.fields());
    RecordValues values;
    std::exception_ptr notBegun;
    try {
        values = CaptureFieldValues(&m_card, model.fieldEntry(), S("ZUW_S_SCHLAG"));
    } catch (...) {
        notBegun = std::current_exception();
    }
    const FieldsWritten outcome = notBegun ? m_sowing.notBegun(notBegun) : model.saveSowing(m_sowing, values);
    // The fields the input is still missing from stay selected, and the next
    // save (or a Yes to the question) writes them, whatever fails from here.
    // When only the field shown is left, the input is that field's own: the
    // head takes the look of one field, and a save writes all of it.
    const QList<qint64> stillMissing = m_sowing.fields();
    if (stillMissing == QList<qint64>{shown})
        m_sowing.clear();
    m_card.SelectFields(stillMissing);
    // The head keeps showing its field after a stop, and the list stands
    // there too; after a complete save it shows the last field written.
    try {
        model.showField(outcome.missing.isEmpty() && !outcome.done.isEmpty() ? outcome.done.last() : shown);
    } catch (...) {
        // A list another program keeps from being read now is read with the
        // next move; what was written is told below.
    }
    tellOutcome(S("Die Aussaat"), outcome, titles);
}

// ---------------------------------------------------------------- the panels

CardPanelController::CardPanelController(TfmKart &card, CardPanel panel, QObject *parent)
    : EditController(panelSetup(card, panel), parent)
    , m_card(card)
    , m_panel(panel)
{
    const QString key = S(kind().record().key);
    bindButtons({.newButton = QStringLiteral("bbtn") + key + QStringLiteral("Neu"),
                 .saveButton = QStringLiteral("bbtn") + key + QStringLiteral("Save"),
                 .breakButton = QStringLiteral("bbtn") + key + QStringLiteral("Break")});
    // A record is deleted with the list's navigator, after message 6.
    card.PanelGrid(panel)->dbnGrid->setDeleteQuestion([] { return AskYes(Msg::AskDelete); });
    // A new entry is for the fields selected when New was pressed (the list
    // takes no other choice meanwhile); given up or saved, for none.
    connect(this, &EditController::newStateChanged, this, [this](bool isNew) {
        m_entryFields.clear();
        if (isNew)
            m_entryFields.begin(m_card.SelectedFieldKeys());
    });
    // The answers the window is made with, before any record is shown.
    for (RadioGroup *group : RequireNamed(&card, S(kind().inputPanel))->findChildren<RadioGroup *>())
        m_firstAnswers.append({group, group->itemIndex()});
}

void CardPanelController::emptyInputs()
{
    CardModel &model = m_card.Model();
    m_fieldKey = model.currentFieldKey();
    ClearInputs(&m_card, S(kind().inputPanel), QString());
    // A question starts with the answer it is designed with (the Nmin
    // sample's "Ja"); one without stays unanswered, so a choice is stored
    // only when the user made one.
    for (const auto &[group, firstAnswer] : std::as_const(m_firstAnswers))
        group->setItemIndex(firstAnswer);
    model.forgetPicks(m_panel);
    // The totals among the inputs are the field's, not the entry's: they
    // stay in view while an entry is typed or given up.
    if (m_panel == CardPanel::KDg || m_panel == CardPanel::KPsm)
        m_card.ShowFieldTotals();
    const QString fieldSize = Amount::fromCount(model.fieldSize(m_fieldKey)).toText(4);
    switch (m_panel) {
    case CardPanel::KPsm:
        // A new application covers the whole field unless the user says less.
        m_card.fseKPsmFl->setText(fieldSize);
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
    CardModel &model = m_card.Model();
    m_fieldKey = model.currentFieldKey();
    if (m_panel == CardPanel::KDg || m_panel == CardPanel::KPsm) {
        model.rememberShownRecord(m_panel);
        m_card.ShowFieldTotals();
    }
}

RecordValues CardPanelController::typedValues()
{
    CardModel &model = m_card.Model();
    RecordValues values = CaptureFieldValues(&m_card, model.recordEntry(m_panel), S(kind().assignList));
    // The product's type goes with the application (the totals count its
    // cost by type): the stored one while the record is as stored.
    if (m_panel == CardPanel::KPsm)
        values.set(S("Typ"), model.productType(m_card.fseKPsmMenge->text()));
    return values;
}

void CardPanelController::writeNewRecord()
{
    // One copy of the entry for every field it is for, each with its totals
    // in a transaction of its own.
    m_entryFields.begin(m_card.SelectedFieldKeys());
    if (!m_entryFields.holdsFields())
        throw DatabaseError(S("Es ist kein Schlag gewählt; die Aufzeichnung wurde nicht gespeichert. Wählen Sie "
                              "in der Liste unten die Schläge, für die sie gilt, und speichern Sie erneut."));
    const BusyScope busy;
    CardModel &model = m_card.Model();
    const qint64 shownField = m_card.FieldKey();
    const QHash<qint64, QString> titles = FieldTitles(model.fields(), m_entryFields.fields());
    RecordValues values;
    std::exception_ptr notBegun;
    try {
        values = typedValues();
    } catch (...) {
        notBegun = std::current_exception();
    }
    const FieldsWritten outcome =
        notBegun ? m_entryFields.notBegun(notBegun) : model.appendRecord(m_panel, m_entryFields, values);
    // The fields the entry is still missing from stay selected.
    if (!outcome.complete())
        m_card.SelectFields(m_entryFields.fields());
    // The card goes on showing its field, with that field's copy.
    try {
        if (model.showField(shownField)) {
            if (const qint64 copy = model.copyKey(shownField))
                dataset()->locate(S(kind().record().keyField), QVariant::fromValue<qint64>(copy));
            m_card.ShowFieldTotals();
        }
    } catch (...) {
        // Read with the next move; what was written is told below.
    }
    tellOutcome(S("Die Aufzeichnung"), outcome, titles);
}

void CardPanelController::writeShownRecord()
{
    // The record shown belongs to the field it was shown for. Typed input
    // with no record shown is not dropped without a word.
    if (shownKey() == 0 && !isModified())
        return;
    if (shownKey() == 0)
        throw DatabaseError(S("Es wird keine Aufzeichnung angezeigt; es wurde nichts gespeichert. Mit \"Neu\" "
                              "beginnt eine neue."));
    CardModel &model = m_card.Model();
    model.saveRecord(m_panel, m_fieldKey, shownKey(), typedValues());
    m_card.ShowFieldTotals();
}
