/*
 * Decides which edit controls of a window are enabled, using a process-wide registry that the
 * Register functions fill and every decision reads. Registration must come before any decision
 * about a registered key. Only "Anb" and "Kartei" are decided without it, and any other unknown
 * key throws. A decision is one of three shapes: master-data editors, the record card's head, or
 * one of the card's record pages.
 */
#include "core/services/EditButtonRules.h"
#include "core/services/Utf8.h"

#include <stdexcept>

namespace {

// What the modules handed down; read by every decision.
struct KnownForms {
    QString headPage;
    QList<RecordPageButtons> pages;
    QStringList masterKeys;
};

KnownForms &known()
{
    // A function-local static, so it is built on first use and shared by every call.
    static KnownForms forms;
    return forms;
}

const RecordPageButtons *pageOf(const QString &key)
{
    // If two pages share a key, the first one wins.
    for (const RecordPageButtons &page : known().pages)
        if (page.key == key)
            return &page;
    return nullptr;
}

} // namespace

void RegisterRecordCardPages(const QString &headPage, const QList<RecordPageButtons> &pages)
{
    // Each call replaces the earlier registration as a whole instead of merging with it.
    known().headPage = headPage;
    known().pages = pages;
}

const QList<RecordPageButtons> &RecordCardPages()
{
    return known().pages;
}

void RegisterMasterEditorKeys(const QStringList &keys)
{
    // Keys already known are skipped, so repeated registrations add nothing.
    for (const QString &key : keys)
        if (!known().masterKeys.contains(key))
            known().masterKeys.append(key);
}

bool EditButtonDecision::enabled(const QString &name) const
{
    for (const ControlState &c : controls)
        if (c.name == name)
            return c.enabled;
    return false;
}

QStringList KarteiPageNames()
{
    // The head page always comes first, even before anything is registered.
    QStringList names{known().headPage};
    for (const RecordPageButtons &page : known().pages)
        names << page.page;
    return names;
}

QStringList KarteiPanelKeys()
{
    QStringList keys;
    for (const RecordPageButtons &page : known().pages)
        keys << page.key;
    return keys;
}

QStringList EditButtonControlNames(const QString &formKey)
{
    // A default input is enough because only the control names are wanted, not their states. An
    // unknown key throws here as well.
    EditButtonInput in;
    in.formKey = formKey;
    const EditButtonDecision decision = DecideEditButtons(in);
    QStringList names;
    for (const ControlState &c : decision.controls)
        names << c.name;
    if (decision.setsPages)
        names << KarteiPageNames() << S("pKartGrid");
    return names;
}

QStringList EditButtonLookupLists(const QString &formKey)
{
    const RecordPageButtons *page = pageOf(formKey);
    return page ? page->lookupLists : QStringList();
}

EditButtonDecision DecideEditButtons(const EditButtonInput &in)
{
    // MB and DB mean records exist and no entry is in progress. MA and DA mean records exist or an
    // entry is in progress.
    const qint64 M = in.masterCount;
    const qint64 D = in.detailCount;
    const bool E = in.mode >= 1;
    const bool MB = M >= 1 && !E;
    bool MA = M >= 1 || in.mode >= 1;
    const bool DB = D >= 1 && !E;
    bool DA = D >= 1 || in.mode >= 1;

    EditButtonDecision out;
    const QString &key = in.formKey;

    if (key == QLatin1String("Anb") || known().masterKeys.contains(key)) {
        const bool anb = key == QLatin1String("Anb");
        // Crop planning also needs at least one farm and one detail record, even while an entry is
        // in progress.
        if (anb)
            MA = MA && in.farmCount >= 1 && D >= 1;
        const bool R = in.editorRowValid;
        const bool newAlways = anb || key == QLatin1String("Betr");
        out.controls = {
            {QStringLiteral("bbtn") + key + QStringLiteral("Neu"), newAlways || !E},
            {QStringLiteral("bbtn") + key + QStringLiteral("Save"), R && MA},
            {QStringLiteral("bbtn") + key + QStringLiteral("Del"), R && MA && !E},
            {QStringLiteral("p") + key + QStringLiteral("L"), R && MA},
            {QStringLiteral("p") + key + QStringLiteral("Grid"), MB},
        };
        // The warning is raised only while an entry is in progress and the crop-planning
        // conditions fail.
        if (anb && in.mode >= 1 && !MA)
            out.warning = Msg::NoFarmOrCrop;
        return out;
    }

    if (key == QLatin1String("Kartei")) {
        out.controls = {
            {S("bbtnKSchlagInfo"), MA && in.fieldHasArea},
            {S("bbtnKSave"), MA},
            {S("pcKart"), MA},
        };
        return out;
    }

    const RecordPageButtons *page = pageOf(key);
    if (!page)
        throw std::invalid_argument(
            QStringLiteral("Für das Formular \"%1\" sind keine Schaltflächen bekannt.")
                .arg(key)
                .toStdString());
    // An entry can be typed only while every list it picks from has a row.
    for (const QString &list : page->lookupLists)
        DA = DA && in.lookupCounts.value(list) >= 1;
    // Example: mode 1, detailCount 0, one lookup list with count 0. DA starts true and becomes
    // false, so Break is enabled, Save and the input panel are disabled, and LookupListEmpty is
    // set.
    const bool Sel = in.fieldRowsSelected;
    const QString prefix = QStringLiteral("bbtn") + page->key;
    out.controls = {
        {page->inputPanel, Sel && DA},
        {prefix + QStringLiteral("Neu"), !E},
        {prefix + QStringLiteral("Break"), E},
        {prefix + QStringLiteral("Save"), DA},
        {page->buttonPanel, Sel},
        {page->gridPanel, DB},
    };
    for (const QString &button : page->recordButtons)
        out.controls.append({button, DB});
    out.setsPages = true;
    // All card pages follow MB, and the page being edited is then re-enabled by the caller through
    // ownPage.
    out.pagesEnabled = MB;
    out.ownPage = page->page;
    if (!page->lookupLists.isEmpty() && in.mode >= 1 && !DA)
        out.warning = Msg::LookupListEmpty;
    return out;
}
