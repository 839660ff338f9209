#include "core/services/EditButtonRules.h"
#include "core/services/Utf8.h"

#include <array>

namespace {

struct SubRecordControls {
    const char *key;
    const char *prefix;     // button names: bbtn<prefix>Neu / Save / Break
    const char *inputPanel;
    const char *buttonPanel;
    const char *gridPanel;
    const char *page;
};

constexpr std::array<SubRecordControls, 8> kSubRecords{{
    {"KBunt", "KBunt", "pKBuntLFelder", "pKBuntLBtn", "pKBuntR", "tsKartBunt"},
    {"KNmin", "KNmin", "pKNminLFelder", "pKNminLBtn", "pKNminR", "tsKartNmin"},
    {"KBoB", "KBoB", "pKBoBLFelder", "pKBoBLBtn", "pKBoBR", "tsKartBob"},
    {"KDg", "KDg", "pKDgLFelder", "pKDgLBtn", "pKDgR", "tsKartDg"},
    {"KPsm", "KPsm", "pKPsmLFelder", "pKPsmLBtn", "pKPsmR", "tsKartpsm"},
    {"KBer", "KBer", "pKBerLFelder", "pKBerLBtn", "pKBerR", "tsKartBer"},
    {"KErn", "KErn", "pKErnLFelder", "pKErnLBtn", "pKErnR", "tsKartErn"},
    {"KAum", "KAum", "pKAumLO", "pKAumLBtn", "pKAumR", "tsKartAum"},
}};

// Master-data editors: the buttons are named after the key itself.
constexpr std::array<const char *, 7> kMasterKeys{"Betr", "Dg", "Psm", "Anw", "Kult", "Tech", "Massn"};

} // namespace

bool EditButtonDecision::enabled(const QString &name) const
{
    for (const ControlState &c : controls)
        if (c.name == name)
            return c.enabled;
    return false;
}

const QStringList &KarteiPageNames()
{
    static const QStringList names{S("tsKartA"),   S("tsKartBunt"), S("tsKartNmin"),
                                   S("tsKartBob"), S("tsKartDg"),   S("tsKartpsm"),
                                   S("tsKartBer"), S("tsKartErn"),  S("tsKartAum")};
    return names;
}

const QStringList &KarteiPanelKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const SubRecordControls &s : kSubRecords)
            k << S(s.key);
        return k;
    }();
    return keys;
}

QStringList EditButtonControlNames(const QString &formKey)
{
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
    if (formKey == QLatin1String("KBoB"))
        return {S("uqTech")};
    if (formKey == QLatin1String("KDg"))
        return {S("uqDg"), S("uqAnw"), S("uqTech")};
    if (formKey == QLatin1String("KPsm"))
        return {S("uqPsm"), S("uqAnw"), S("uqTech")};
    if (formKey == QLatin1String("KErn"))
        return {S("uqKult")};
    return {};
}

EditButtonDecision DecideEditButtons(const EditButtonInput &in)
{
    const qint64 M = in.masterCount;
    const qint64 D = in.detailCount;
    const bool E = in.mode >= 1;
    const bool MB = M >= 1 && !E;
    bool MA = M >= 1 || in.mode >= 1;
    const bool DB = D >= 1 && !E;
    bool DA = D >= 1 || in.mode >= 1;

    EditButtonDecision out;
    const QString &key = in.formKey;

    bool isMaster = key == QLatin1String("Anb");
    for (const char *k : kMasterKeys)
        isMaster = isMaster || key == QLatin1String(k);
    if (isMaster) {
        out.knownKey = true;
        const bool anb = key == QLatin1String("Anb");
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
        if (anb && in.mode >= 1 && !MA)
            out.warning = Msg::NoFarmOrCrop;
        return out;
    }

    if (key == QLatin1String("Kartei")) {
        out.knownKey = true;
        out.controls = {
            {S("bbtnKSchlagInfo"), MA && in.fieldHasArea},
            {S("bbtnKSave"), MA},
            {S("pcKart"), MA},
        };
        return out;
    }

    for (const SubRecordControls &s : kSubRecords) {
        if (key != QLatin1String(s.key))
            continue;
        out.knownKey = true;
        const QString k = S(s.key);
        bool needsLookup = false;
        if (k == QLatin1String("KBoB")) {
            DA = DA && in.techCount >= 1;
            needsLookup = true;
        } else if (k == QLatin1String("KDg")) {
            DA = DA && in.fertiliserCount >= 1 && in.operatorCount >= 1 && in.techCount >= 1;
            needsLookup = true;
        } else if (k == QLatin1String("KPsm")) {
            DA = DA && in.productCount >= 1 && in.operatorCount >= 1 && in.techCount >= 1;
            needsLookup = true;
        } else if (k == QLatin1String("KErn")) {
            DA = DA && in.cropCount >= 1;
            needsLookup = true;
        }
        const bool Sel = in.fieldRowsSelected;
        const QString prefix = QStringLiteral("bbtn") + S(s.prefix);
        out.controls = {
            {S(s.inputPanel), Sel && DA},
            {prefix + QStringLiteral("Neu"), !E},
            {prefix + QStringLiteral("Break"), E},
            {prefix + QStringLiteral("Save"), DA},
            {S(s.buttonPanel), Sel},
            {S(s.gridPanel), DB},
        };
        if (k == QLatin1String("KErn"))
            out.controls.append({S("bbtnErnKart"), DB});
        out.setsPages = true;
        out.pagesEnabled = MB;
        out.ownPage = S(s.page);
        if (needsLookup && in.mode >= 1 && !DA)
            out.warning = Msg::LookupListEmpty;
        return out;
    }
    return out;
}
