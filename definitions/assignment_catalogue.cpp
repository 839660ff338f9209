// Control-to-field assignment lists answered by DGetZuwSp, in lookup order.
// Constant data only.
//
// One row per control, seven fields, each ending with "|", the row ending with ";":
//   kind|direction|control|field|a|b|c|
// kind is the control's type prefix (se, fse, ce, me, mem, cb, de, chb, rg);
// direction B loads and saves, Z only loads; a, b, c are the kind's parameters
// (for numbers b is the count of decimals, c allows negative values).
// Rows are processed in order. Field names are kept as written here, also where
// two lists spell one field differently (MgO/MGO): fields are matched without
// regard to case.
#include "catalogues.h"

namespace tabdef {
namespace {

// Each key maps to one text, built from adjacent string literals that the compiler joins, so each
// row must carry its own closing ";". Without it, two rows would run together into one row of
// fourteen fields. Keys are compared whole, so ZUW_KDG and ZUW_KDGS are separate entries. Because
// the first equal key wins, a repeated key further down would never be answered. ZUW_S_ANB and
// ZUW_S_SCHLAG repeat rows of ZUW_ANB and ZUW_SCHLAG, so a changed control or field name must be
// changed in both. For example, "fse|B|fseDgCaO|CaO|0|2|1|;" reads as a number field that is
// loaded and saved, shown with two decimals, and may be negative.
constexpr KeyedText kAssignments[] = {
    {"ZUW_BETR",
     "me|B|meBetrRegnr|Egnr|0|0|0|;"
     "me|B|meBetrVorname|Vorname|0|0|0|;"
     "me|B|meBetrNachname|Nachname|0|0|0|;"
     "me|B|meBetrStrasse|Strasse|0|0|0|;"
     "me|B|meBetrPlz|Plz|0|0|0|;"
     "me|B|meBetrOrt|Ort|0|0|0|;"
     "me|B|meBetrUaidNr|UaidNr|0|0|0|;"},

    {"ZUW_ANB",
     "se|B|seAnbSchlagNr|SchlagNr|0|0|0|;"
     "me|B|meAnbSchlagName|SchlagName|0|0|0|;"
     "fse|B|fseAnbSchlagGr|SchlagHa|0|4|0|;"
     "cb|B|cbAnbVorVorfr|VorVorfr|0|0|0|;"
     "cb|B|cbAnbVorfrNr|VorfrNr|0|0|0|;"
     "me|B|meAnbZwFrucht|Zwischenfr|0|0|0|;"
     "cb|B|cbAnbHauptfrNr|HauptfrNr|0|0|0|;"
     "me|B|meAnbSorte|Sorte|0|0|0|;"
     "ce|B|ceAnbZAWert|ZAWert|0|2|0|;"
     "fse|B|fseAnbAZA|ZA|0|2|0|;"
     "fse|B|fseAnbVers|Versicherung|0|2|0|;"},

    {"ZUW_S_ANB",
     "cb|B|cbAnbHauptfrNr|HauptfrNr|0|0|0|;"
     "me|B|meAnbSorte|Sorte|0|0|0|;"
     "ce|B|ceAnbZAWert|ZAWert|0|2|0|;"},

    {"ZUW_AZF",
     "de|B|deAZFAusDat|ZFAusDat|0|0|0|;"
     "cb|B|cbAZFErn|ZFErn|0|0|0|;"
     "fse|B|fseAZFErtr|ZFErtr|0|2|0|;"},

    {"ZUW_ANW",
     "me|B|meAnwName|AnwName|0|0|0|;"},

    {"ZUW_DG",
     "me|B|meDgDgName|DungName|0|0|0|;"
     "fse|B|fseDgBN|BN|0|2|0|;"
     "fse|B|fseDgNAnr|NAnr|0|2|0|;"
     "fse|B|fseDgN|N|0|2|0|;"
     "fse|B|fseDgP2O5|P2O5|0|2|0|;"
     "fse|B|fseDgK2O|K2O|0|2|0|;"
     "fse|B|fseDgMgO|MgO|0|2|0|;"
     "fse|B|fseDgS|S|0|2|0|;"
     "fse|B|fseDgCaO|CaO|0|2|1|;"
     "fse|B|fseDgPreis|KostKgDt|0|2|0|;"
     "fse|B|fseDgTM|TM|0|2|0|;"
     "cb|B|cbDgArt|DgArt|0|0|0|;"
     "chb|B|chbDgAusw|DgAusw|0|0|0|;"},

    {"ZUW_PSM",
     "me|B|mePsmProdukt|Produkt|0|0|0|;"
     "me|B|mePsmWirkstoff|Wirkstoff|0|0|0|;"
     "cb|B|cbPsmTyp|Typ|1|1|0|;"
     "se|B|sePsmWarte|Wartezeit|1|0|0|;"
     "fse|B|fsePsmPreis|EinkPreis|0|2|0|;"
     "chb|B|chbPsmAusw|PsmAusw|0|0|0|;"},

    {"ZUW_KULT",
     "me|B|meKultCode|KultCode|0|0|0|;"
     "me|B|meKultName|KultName|0|0|0|;"
     "me|B|meKultGVon|GVJahr|0|0|0|;"
     "me|B|meKultGBis|GBJahr|0|0|0|;"
     "fse|B|fseKultN|N|0|2|0|;"
     "fse|B|fseKultP2O5|P2O5|0|2|0|;"
     "fse|B|fseKultK2O|K2O|0|2|0|;"
     "fse|B|fseKultMgO|MGO|0|2|0|;"
     "fse|B|fseKultS|S|0|2|0|;"
     "fse|B|fseKultCaO|CaO|0|2|1|;"},

    {"ZUW_MASS",
     "me|B|meMassnArt|MassnArt|0|0|0|;"},

    {"ZUW_TECH",
     "me|B|meTechTyp|TechnikTyp|0|0|0|;"},

    {"ZUW_SCHLAG",
     "me|Z|meKASchlagNr|SchlagNr|0|0|0|;"
     "me|Z|meKASchlagName|SchlagName|0|0|0|;"
     "me|B|meKAGemeinde|Gemeinde|0|0|0|;"
     "me|B|meKAGemarkung|Gemarkung|0|0|0|;"
     "se|B|seKAErntejahr|Erntejahr|1|0|0|;"
     "me|B|meKABeize|Beize|0|0|0|;"
     "de|B|deKADatum|SaatDatum|0|0|0|;"
     "de|B|deKADatum2|SaatDatum2|0|0|0|;"
     "me|B|meKAVerfahren|SaatVerfahren|0|0|0|;"
     "me|Z|meKAZwFrucht|Zwischenfr|0|0|0|;"
     "me|Z|meKAHauptfrNr|HauptfrNr|0|0|0|;"
     "me|Z|meKASorte|Sorte|0|0|0|;"
     "se|B|seKAKoerner|Kqm|0|0|0|;"
     "fse|B|fseKAEha|Eha|0|2|0|;"
     "fse|B|fseKATkg|Tkg|0|2|0|;"
     "fse|B|fseKASaatkost|SaatKost|0|2|0|;"
     "fse|B|fseKABeizkost|BeizKost|0|2|0|;"
     "me|B|meKAAnerkNr|AnerkNr|0|0|0|;"
     "fse|B|fseKARAbstand|RAbstand|0|2|0|;"
     "rg|B|rgKAVorkeim|Vorkeim|0|0|0|;"
     "rg|B|rgKAKeimSt|KeimSt|0|0|0|;"
     "fse|B|fseKAPAbstand|PAbstand|0|2|0|;"
     "se|B|seKABodenzahl|Bodenzahl|1|0|0|;"
     "me|B|meKABodenart|Bodenart|0|0|0|;"
     "me|Z|meKAVorfrNr|VorfrNr|0|0|0|;"
     "me|Z|meKAVorVorfr|VorVorfr|0|0|0|;"
     "me|B|meKANematoden|Nematoden|0|0|0|;"
     "fse|B|fseKAErtrErw|ErtrErw|0|2|0|;"
     "fse|Z|fseKErnGesErtr|GesErtr|0|2|0|;"},

    {"ZUW_S_SCHLAG",
     "se|B|seKAErntejahr|Erntejahr|1|0|0|;"
     "me|B|meKABeize|Beize|0|0|0|;"
     "de|B|deKADatum|SaatDatum|0|0|0|;"
     "de|B|deKADatum2|SaatDatum2|0|0|0|;"
     "me|B|meKAVerfahren|SaatVerfahren|0|0|0|;"
     "se|B|seKAKoerner|Kqm|0|0|0|;"
     "fse|B|fseKAEha|Eha|0|2|0|;"
     "fse|B|fseKATkg|Tkg|0|2|0|;"
     "fse|B|fseKASaatkost|SaatKost|0|2|0|;"
     "fse|B|fseKABeizkost|BeizKost|0|2|0|;"
     "me|B|meKAAnerkNr|AnerkNr|0|0|0|;"
     "rg|B|rgKAVorkeim|Vorkeim|0|0|0|;"
     "rg|B|rgKAKeimSt|KeimSt|0|0|0|;"
     "fse|B|fseKARAbstand|RAbstand|0|2|0|;"
     "fse|B|fseKAPAbstand|PAbstand|0|2|0|;"
     "fse|B|fseKAErtrErw|ErtrErw|0|2|0|;"},

    {"ZUW_KBU",
     "de|B|deKBuntDatum|BodenDatum|0|0|0|;"
     "fse|B|fseKBuntPh|BodenPh|0|2|0|;"
     "fse|B|fseKBuntP|BodenP|0|2|0|;"
     "cb|B|cbKBuntTypP|TypP|0|0|0|;"
     "fse|B|fseKBuntK|BodenK|0|2|0|;"
     "cb|B|cbKBuntTypK|TypK|0|0|0|;"
     "fse|B|fseKBuntMg|BodenMg|0|2|0|;"
     "cb|B|cbKBuntTypMg|TypMg|0|0|0|;"
     "fse|B|fseKBuntKalk|BodenKalk|0|2|0|;"
     "rg|B|rgKBuntStand|StandNeu|0|0|0|;"
     "rg|B|rgKBuntRisk|Risk|0|0|0|;"},

    {"ZUW_KNMIN",
     "de|B|deKNminDatum|NminDatum|0|0|0|;"
     "fse|B|fseKNminN0|Nmin0|0|2|0|;"
     "fse|B|fseKNminN30|Nmin30|0|2|0|;"
     "fse|B|fseKNminN60|Nmin60|0|2|0|;"
     "fse|B|fseKNminNGes|NminGes|0|2|0|;"
     "rg|B|rgKNminBer|NminBer|0|0|0|;"},

    {"ZUW_KBOB",
     "cb|B|cbKBoBTechnik|BeaTechnik|0|0|0|;"
     "de|B|deKBoBDatum|BeaDatum|0|0|0|;"
     "fse|B|fseKBoBTiefe|BeaTiefe|0|2|0|;"
     "me|B|meKBoBBemerk|BeaBemerk|0|0|0|;"},

    {"ZUW_KDG",
     "cb|B|cbKDgTechnik|DgTechnik|0|0|0|;"
     "cb|B|cbKDgAnwender|DgAnwender|0|0|0|;"
     "cb|B|cbKDgDuenger|DungName|0|0|0|;"
     "fse|B|fseKDgMenge|DgMenge|0|2|0|;"
     "me|B|meKDgArt|DgArt|0|0|0|;"
     "de|B|deKDgDat|DgDatum|0|0|0|;"
     "me|B|meKDgKost|DgKostHa|0|2|0|;"
     "me|B|meKDgN|N|0|2|0|;"
     "me|B|meKDgP2O5|P2O5|0|2|0|;"
     "me|B|meKDgK2O|K2O|0|2|0|;"
     "me|B|meKDgMgO|MgO|0|2|0|;"
     "me|B|meKDgS|S|0|2|0|;"
     "me|B|meKDgCaO|CaO|0|2|0|;"},

    {"ZUW_KDGS",
     "me|B|meKDgNGes|NGes|0|2|0|;"
     "me|B|meKDgP2O5Ges|P2O5Ges|0|2|0|;"
     "me|B|meKDgK2OGes|K2OGes|0|2|0|;"
     "me|B|meKDgMgOGes|MgOGes|0|2|0|;"
     "me|B|meKDgSGes|SGes|0|2|0|;"
     "me|B|meKDgCaOGes|CaOGes|0|2|0|;"
     "me|B|meKDgKostGes|KostDgGes|0|2|0|;"
     "me|B|meKDgInclNmin|InclNmin|0|2|0|;"},

    {"ZUW_KPSM",
     "cb|B|cbKPsmTechnik|PsmTechnik|0|0|0|;"
     "cb|B|cbKPsmAnwender|PsmAnwender|0|0|0|;"
     "cb|B|cbKPsmProdukt|Produkt|0|0|0|;"
     "fse|B|fseKPsmMenge|PsmMenge|0|4|0|;"
     "fse|B|fseKPsmFl|PsmFl|0|4|0|;"
     "de|B|deKPsmDat|PsmDatum|0|0|0|;"
     "cb|B|cbKPsmMassn|PsmMassn|0|0|0|;"
     "me|B|meKPsmKost|PsmKostHa|0|2|0|;"
     "se|B|seKPsmWasser|PsmWasser|1|0|0|;"
     "me|B|meKPsmDuesen|PsmDuesen|0|0|0|;"
     "fse|B|fseKPsmTemp|PsmTemp|0|2|0|;"
     "me|B|meKPsmWind|PsmWind|0|0|0|;"
     "de|B|deKPsmWarte|PsmWarte|0|0|0|;"
     "mem|B|memKPsmBemerk|PsmBemerk|0|0|0|;"},

    {"ZUW_KPSMS",
     "me|B|meKPsmHerbGes|HerbGes|0|2|0|;"
     "me|B|meKPsmInsekGes|InsekGes|0|2|0|;"
     "me|B|meKPsmFungGes|FungGes|0|2|0|;"
     "me|B|meKPsmSonstGes|SonstGes|0|2|0|;"
     "me|B|meKPsmKostGes|KostPsmGes|0|2|0|;"},

    {"ZUW_KBER",
     "cb|B|cbKBerArt|BerArt|0|0|0|;"
     "de|B|deKBerDat|BerDatum|0|0|0|;"
     "se|B|seKBerWasser|BerMenge|1|0|0|;"
     "me|B|meKBerStadium|BerStadium|0|0|0|;"},

    {"ZUW_KERNTE",
     "de|B|deKErnDat|ErnDatum|0|0|0|;"
     "me|B|meKErnVerfahren|ErnVerfahr|0|0|0|;"
     "me|B|meKErnStadium|ErnStadium|0|0|0|;"
     "cb|B|cbKErnFrucht|ErnFrucht|0|0|0|;"
     "fse|B|fseKErnErtr|ErnMenge|0|2|0|;"
     "fse|B|fseKErnFl|ErnFl|0|4|0|;"
     "fse|B|fseKErnFallzahl|Fallzahl|0|2|0|;"
     "fse|B|fseKErnProtein|Protein|0|2|0|;"
     "fse|B|fseKErnOel|Oel|0|2|0|;"
     "fse|B|fseKErnZucker|Zucker|0|2|0|;"
     "fse|B|fseKErnStaerke|Staerke|0|2|0|;"
     "fse|B|fseKErnErloes|ErnErlDt|0|2|0|;"
     "fse|B|fseKErnNeben|Nebenleist|0|2|0|;"
     "mem|B|memKErnBem|ErnBem|0|0|0|;"},

    {"ZUW_DGBILDG",
     "me|Z|meDgBNIst|InclNmin|0|2|0|;"
     "me|Z|meDgBP2O5Ist|P2O5Ges|0|2|0|;"
     "me|Z|meDgBK2OIst|K2OGes|0|2|0|;"
     "me|Z|meDgBMgOIst|MgOGes|0|2|0|;"
     "me|Z|meDgBSIst|SGes|0|2|0|;"
     "me|Z|meDgBCaOIst|CaOGes|0|2|0|;"},

    {"ZUW_DGBILKULT",
     "me|Z|meDgBNBed|N|0|2|0|;"
     "me|Z|meDgBP2O5Bed|P2O5|0|2|0|;"
     "me|Z|meDgBK2OBed|K2O|0|2|0|;"
     "me|Z|meDgBMgOBed|MgO|0|2|0|;"
     "me|Z|meDgBSBed|S|0|2|0|;"
     "me|Z|meDgBCaOBed|CaO|0|2|0|;"},

    {"ZUW_KVXERNTE",
     "me|B|meEKParz|ErnParz|0|0|0|;"
     "me|B|meEKSatz|ErnSatz|0|0|0|;"
     "me|B|meEKBonitur|ErnBonitur|0|0|0|;"
     "rg|B|rgEKBoden|ErnBoden|0|0|0|;"
     "rg|B|rgEKWitt|ErnWitt|0|0|0|;"
     "rg|B|rgEKZust|ErnZust|0|0|0|;"
     "rg|B|rgEKInnen|ErnInnen|0|0|0|;"
     "fse|B|fseEKInnen|ErnInnenP|0|2|0|;"
     "rg|B|rgEKAussen|ErnAussen|0|0|0|;"
     "fse|B|fseEKAussen|ErnAussenP|0|2|0|;"
     "me|B|meEKLiefer|ErnLiefer|0|0|0|;"
     "me|B|meEKLager|ErnLager|0|0|0|;"
     "rg|B|rgEKNeben|ErnNeben|0|0|0|;"
     "me|B|meEKBesond|ErnBesond|0|0|0|;"},

    {"ZUW_KAUM",
     "cb|B|cbKAumVerf|AumVerf|0|0|0|;"
     "chb|B|chbKAumNdurch|NDurchg|0|0|0|;"
     "de|B|deKAumDatVon|AumDatVon|0|0|0|;"
     "de|B|deKAumDatBis|AumDatBis|0|0|0|;"
     "me|B|meKAumZusAng|AumZusAng|0|0|0|;"
     "rg|B|rgKAumMahd|AumMahd|0|0|0|;"},
};

} // namespace

// Returns a view into the constant table, so the text lives for the whole program; DGetZuwSp
// copies it into the caller's buffer through deliver. An unknown key gives the empty view, so the
// export answers 0 and writes only a NUL. No entry has an empty key, so an empty key (or a null
// one, which textOf turns into empty) also answers 0. The tables never change, so the length call
// and the fill call of the two-step protocol see the same bytes.
std::string_view assignmentText(std::string_view key)
{
    // findText takes the array size N from the table's type, so a new entry is scanned with no
    // count to update. The match is exact and case-sensitive: "zuw_betr" or "ZUW_BETR " with a
    // trailing space finds nothing.
    return findText(kAssignments, key);
}

} // namespace tabdef
