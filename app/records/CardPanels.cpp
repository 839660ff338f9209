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

// The message of a save into several fields that stopped at one of them: the
// field and why, a field that is gone and left the selection, and every field
// the input is still missing from (they stay selected for the next Save).
DatabaseError stoppedAt(const QString &what, const FieldsWritten &outcome, const CardModel &model)
{
    QString text = QStringLiteral("%1 wurde für Schlag %2 nicht gespeichert: %3").arg(what, outcome.failedField, outcome.error);
    if (!outcome.gone.isEmpty())
        text += QStringLiteral("\nDer Schlag %1 ist nicht mehr vorhanden und wurde aus der Auswahl genommen.")
                    .arg(outcome.failedField);
    if (!outcome.notDone.isEmpty()) {
        QStringList missing;
        for (const qint64 field : outcome.notDone)
            missing.append(model.fieldTitle(field));
        text += QStringLiteral("\nEs fehlt noch in den Schlägen %1; Speichern schreibt es in diese noch gewählten "
                               "Schläge.")
                    .arg(missing.join(QStringLiteral(", ")));
    }
    if (outcome.done.isEmpty() && outcome.gone.isEmpty())
        text += QStringLiteral("\nEs wurde nichts gespeichert.");
    return DatabaseError(text);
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
                if (!m_sowingTargets && m_card.pcKart->currentWidget() == m_card.tsKartA) {
                    const QList<qint64> selected = m_card.SelectedFieldKeys();
                    if (selected.size() > 1)
                        m_sowingTargets = selected;
                }
            });
    }
}

void CardHeadController::recordShown(bool loaded)
{
    // The input shown now is the field's own: no sowing input is missing
    // from any field any more.
    m_sowingTargets.reset();
    // A field without a harvest year shows the year after the crop year; the
    // record gets it only when the head is saved.
    if (loaded && TrimBlanks(dataset()->fieldByName(S("Erntejahr")).asString()).isEmpty())
        m_card.seKAErntejahr->setText(QString::number(StrToInt64Checked(PrgConf.SelectedYear, 0) + 1));
}

void CardHeadController::highlightAfterFailure()
{
    if (!m_sowingTargets)
        m_card.SelectShownField();
}

void CardHeadController::writeShownRecord()
{
    CardModel &model = m_card.Model();
    const qint64 shown = shownKey();
    if (!m_sowingTargets) {
        // Every head value into the field it was typed for.
        if (shown == 0)
            throw DatabaseError(S("Es wird kein Schlag angezeigt; es wurde nichts gespeichert."));
        model.saveHead(shown, CaptureFieldValues(&m_card, model.fieldEntry(), S("ZUW_SCHLAG")));
        return;
    }
    // Several fields: the sowing values alone go into each of them.
    const QList<qint64> targets = *m_sowingTargets;
    const FieldsWritten outcome =
        model.saveSowing(targets, CaptureFieldValues(&m_card, model.fieldEntry(), S("ZUW_S_SCHLAG")));
    if (!outcome.complete()) {
        // The input stays for the fields it is still missing from: they stay
        // selected, and the next save (or a Yes to the question) writes them.
        // The head keeps showing its field, and the list stands there too.
        // When only the field shown is left, the input is that field's own:
        // the head takes the look of one field, and a save writes all of it.
        if (outcome.notDone.isEmpty() || outcome.notDone == QList<qint64>{shown})
            m_sowingTargets.reset();
        else
            m_sowingTargets = outcome.notDone;
        model.showField(shown);
        m_card.SelectFields(outcome.notDone);
        throw stoppedAt(S("Die Aussaat"), outcome, model);
    }
    m_sowingTargets.reset();
    // The head then shows the last of them.
    model.showField(targets.last());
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
    // One copy of the entry for every field selected when the user saved,
    // each with its totals in a transaction of its own.
    const QList<qint64> targets = m_card.SelectedFieldKeys();
    if (targets.isEmpty())
        throw DatabaseError(S("Es ist kein Schlag gewählt; die Aufzeichnung wurde nicht gespeichert. Wählen Sie "
                              "in der Liste unten die Schläge, für die sie gilt, und speichern Sie erneut."));
    const BusyScope busy;
    CardModel &model = m_card.Model();
    const RecordValues values = typedValues();
    const qint64 shownField = m_card.FieldKey();
    const FieldsWritten outcome = model.appendRecord(m_panel, targets, values);
    // The card goes on showing its field, with that field's copy.
    if (model.showField(shownField)) {
        if (const qint64 copy = model.copyKey(shownField))
            dataset()->locate(S(kind().record().keyField), QVariant::fromValue<qint64>(copy));
        m_card.ShowFieldTotals();
    }
    if (!outcome.complete()) {
        m_card.SelectFields(outcome.notDone);
        throw stoppedAt(S("Die Aufzeichnung"), outcome, model);
    }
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
