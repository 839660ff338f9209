// Definition lists and fixed texts answered by DGetAStr, and the item list of
// DGetMenuStruc. Constant data only; the tables are in lookup order.
//
// List grammar: every row ends with ";" and every field of a row ends with "|"
// (an empty field is nothing between two "|"). The kinds and their rows:
//   control-name lists (FLDANB, FLDKART)  name;
//   character sets (WZIFF, DNOT)          the whole text is the set, not split
//   record template (VXSCHLAG)            field|type|default|   (row "ZA|;" has no type)
//   item lists (WJAHR, AUSGXLS)           |item|; with no ";" after the last item
//   grid column lists (...GRID)           alignment|field|display format|title font colour|
//                                         title|width| (two KULGRID rows add a seventh field,
//                                         a colour that is not read)
//   page map (SINFO)                      page|dataset|
//   export column lists (ANDINJ, WEIDEHB, GRSLST)
//                                         title|field|type|width| (GRSLST adds a flag J/N/P)
//   fixed texts (GRSK*, GRSF*)            plain text
//   comma lists (GRSCLST, GLCODE)         values separated by ","
//   button lists (BTN...)                 button|icon|panel|
// Texts are UTF-8 and are answered byte for byte as written here.
#include "catalogues.h"

namespace tabdef {
namespace {

// Texts of different grammars share one table, and findText never parses them; only the five
// assertions below check any content. Adjacent literals join into one text, so every row supplies
// its own separators. The long GRSK2 and GRSF2 texts keep a trailing space at the end of each
// piece so that words stay apart once the pieces are joined. Traced for WJAHR: the years 2009 to
// 2029 give 21 rows of "|YYYY|;" at 7 bytes each, 147 bytes, and "|2030|" with no ";" adds 6,
// giving the asserted 153. GENAUSW is not in this table, so DGetAStr answers it as unknown.
constexpr KeyedText kLists[] = {
    {"FLDANB",
     "lAnbHauptfrNr;"
     "lAnbSorte;"
     "lAnbZAWert;"},

    // The digits 0 to 9, a second 0, backspace (8) and carriage return (13).
    {"WZIFF", "01234567890\b\r"},

    // 19 characters in 28 bytes; the ninth is the opening quote U+201C, not '"'.
    {"DNOT", "äöüßÄÖÜ~“#%&*<>?{|}"},

    {"FLDKART",
     "lKAErntejahr;"
     "lKABeize;"
     "lKADatum;"
     "lKAVerfahren;"
     "lKAKqm;"
     "lKAEha;"
     "lKASaatKost;"
     "lKAAnerkNr;"
     "rgKAVorkeim;"
     "rgKAKeimSt;"
     "lKAPflAbst;"
     "lKAErtrErw;"},

    {"VXSCHLAG",
     "idBetrieb|INT|0|;"
     "Jahr|STR||;"
     "SchlagNr|INT|0|;"
     "SchlagName|STR||;"
     "SchlagHa|CUR|0.00|;"
     "HauptfrNr|STR||;"
     "VorfrNr|STR||;"
     "ZFAusDat|DAT|30.12.1899|;"
     "SaatDatum|DAT|30.12.1899|;"
     "SaatDatum2|DAT|30.12.1899|;"
     "Kqm|INT|0|;"
     "ZFErtr|CUR|0.00|;"
     "ZAWert|CUR|0.00|;"
     "ZA|;"
     "Versicherung|CUR|0.00|;"
     "RAbstand|CUR|0.00|;"
     "PAbstand|CUR|0.00|;"
     "Eha|CUR|0.00|;"
     "Tkg|CUR|0.00|;"
     "SaatKost|CUR|0.00|;"
     "BeizKost|CUR|0.00|;"
     "NminGes|CUR|0.00|;"
     "NGes|CUR|0.00|;"
     "P2O5Ges|CUR|0.00|;"
     "K2OGes|CUR|0.00|;"
     "MGOGes|CUR|0.00|;"
     "SGes|CUR|0.00|;"
     "CaOGes|CUR|0.00|;"
     "InclNmin|CUR|0.00|;"
     "KostDgGes|CUR|0.00|;"
     "HerbGes|CUR|0.00|;"
     "InsekGes|CUR|0.00|;"
     "FungGes|CUR|0.00|;"
     "SonstGes|CUR|0.00|;"
     "KostPsmGes|CUR|0.00|;"
     "KostPsmFlG|CUR|0.00|;"
     "SumFoerd|CUR|0.00|;"
     "SumErnte|CUR|0.00|;"
     "SumNeben|CUR|0.00|;"
     "ErtrErw|CUR|0.00|;"
     "GesErtr|CUR|0.00|;"},

    {"WJAHR",
     "|2009|;"
     "|2010|;"
     "|2011|;"
     "|2012|;"
     "|2013|;"
     "|2014|;"
     "|2015|;"
     "|2016|;"
     "|2017|;"
     "|2018|;"
     "|2019|;"
     "|2020|;"
     "|2021|;"
     "|2022|;"
     "|2023|;"
     "|2024|;"
     "|2025|;"
     "|2026|;"
     "|2027|;"
     "|2028|;"
     "|2029|;"
     "|2030|"},

    {"BETGRID",
     "2|Egnr||clDefault|RegNr|130|;"
     "0|Vorname||clDefault|Vorname|150|;"
     "0|Nachname||clDefault|Nachname|200|;"
     "0|Strasse||clDefault|Strasse|200|;"
     "2|Plz||clDefault|Plz|70|;"
     "0|Ort||clDefault|Ort|180|;"
     "0|UaidNr||clDefault|Zert.-Nr.|130|;"},

    {"ANBGRID",
     "1|SchlagNr||clDefault|SchlagNr|70|;"
     "0|SchlagName||clDefault|SchlagName|250|;"
     "1|SchlagHa|0.0000|clDefault|SchlagHa|100|;"
     "0|VorVorfr||clDefault|Vor-Vorfrucht|200|;"
     "0|VorfrNr||clDefault|VorfrNr|200|;"
     "0|Zwischenfr||clDefault|Zwischenfrucht|200|;"
     "0|HauptfrNr||clDefault|HauptfrNr|200|;"
     "0|Sorte||clDefault|Sorte|70|;"
     "1|ZAWert|0.00|clDefault|Wert je ZA|80|;"
     "1|ZA|0.00|clDefault|Akt. ZA|70|;"
     "1|Versicherung|0.00|clDefault|Versicherung|100|;"},

    {"ANWGRID",
     "0|AnwName||clDefault|Anwender|1300|;"},

    {"DGGRID",
     "0|DungName||clDefault|Düngername|150|;"
     "1|BN|0.00|clDefault|N-Brutto|70|;"
     "1|NAnr|0.00|clDefault|N-Verfüg|70|;"
     "1|N|0.00|clDefault|N-Netto|70|;"
     "1|P2O5|0.00|clDefault|P2O5|70|;"
     "1|K2O|0.00|clDefault|K2O|70|;"
     "1|MGO|0.00|clDefault|MGO|70|;"
     "1|S|0.00|clDefault|S|70|;"
     "1|CaO|0.00|clDefault|CaO|70|;"
     "1|KostKgDt|0.00|clDefault|Preis|70|;"
     "1|TM|0.00|clDefault|TM|70|;"
     "0|DgArt||clDefault|Art|70|;"
     "2|DgAusw||clDefault|Auswahl|70|;"},

    {"PSMGRID",
     "0|Produkt||clDefault|Produkt|300|;"
     "0|Wirkstoff||clDefault|Wirkstoff|200|;"
     "2|Typ||clDefault|Typ|50|;"
     "2|Wartezeit||clDefault|Wartezeit|90|;"
     "1|EinkPreis|0.00|clDefault|Einkaufspreis|140|;"
     "2|PsmAusw||clDefault|Auswahl|60|;"},

    {"KULGRID",
     "2|KultCode||clDefault|Code|90|;"
     "0|KultName||clDefault|Kultur|150|;"
     "2|GVJahr||clDefault|Gültig von|70|clLime|;"
     "2|GBJahr||clDefault|Gültig bis|70|$00AD5BFF|;"
     "1|N|0.00|clDefault|N|70|;"
     "1|P2O5|0.00|clDefault|P2O5|70|;"
     "1|K2O|0.00|clDefault|K2O|70|;"
     "1|MGO|0.00|clDefault|MGO|70|;"
     "1|S|0.00|clDefault|S|70|;"
     "1|CaO|0.00|clDefault|CaO|70|;"},

    {"TECGRID",
     "0|TechnikTyp||clDefault|Technik|1300|;"},

    {"MASSGRID",
     "0|MassnArt||clDefault|Massnahme|1300|;"},

    {"KARTGRID",
     "1|SchlagNr||clDefault|SchlagNr|70|;"
     "0|SchlagName||clDefault|SchlagName|200|;"
     "1|SchlagHa|0.0000|clDefault|SchlagHa|100|;"
     "0|VorfrNr||clDefault|VorfrNr|130|;"
     "0|HauptfrNr||clDefault|HauptfrNr|130|;"
     "2|SaatDatum||clDefault|SaatDatum|90|;"
     "2|SaatDatum2||clDefault|SaatDatum2|90|;"
     "0|Sorte||clDefault|Sorte|70|;"
     "1|Kqm||clDefault|K/qm|80|;"
     "1|Eha|0.00|clDefault|E/ha|50|;"
     "1|Tkg|0.00|clDefault|TKG|70|;"
     "1|SaatKost|0.00|clDefault|Kosten Saatgut|120|;"
     "1|BeizKost|0.00|clDefault|Kosten Beize|110|;"
     "0|AnerkNr||clDefault|Anerkennungs Nr|130|;"
     "0|SaatVerfahren||clDefault|Saat-Verfahren|120|;"
     "0|Beize||clDefault|Beize|100|;"
     "1|RAbstand|0.00|clDefault|Reihenabstand|110|;"
     "1|PAbstand|0.00|clDefault|Pflanzabstand|100|;"
     "0|Vorkeim||clDefault|Vorkeimung|90|;"
     "0|KeimSt||clDefault|Keimstimmung|110|;"
     "0|Bodenart||clDefault|Bodenart|80|;"
     "1|Bodenzahl||clDefault|Bodenzahl|85|;"
     "0|Nematoden||clDefault|Nematoden|80|;"
     "1|ErtrErw|0.00|clDefault|Ertragserwartung|130|;"
     "0|Gemeinde||clDefault|Gemeinde|80|;"
     "0|Gemarkung||clDefault|Gemarkung|80|;"
     "2|Erntejahr||clDefault|Erntejahr|80|;"},

    {"KBUNTGRID",
     "2|BodenDatum||clDefault|Datum|80|;"
     "1|BodenPh|0.00|clDefault|PH-Wert|70|;"
     "1|BodenP|0.00|clDefault|mg P|70|;"
     "2|TypP||clDefault|Typ P|70|;"
     "1|BodenK|0.00|clDefault|mg K|70|;"
     "2|TypK||clDefault|Typ K|70|;"
     "1|BodenMg|0.00|clDefault|mg Mg|70|;"
     "2|TypMg||clDefault|Typ MgP|70|;"
     "1|BodenKalk|0.00|clDefault|Ca-Bedarf|80|;"
     "2|StandNeu||clDefault|StandNeu|70|;"
     "2|Risk||clDefault|Risikoanalyse|100|;"},

    {"KNMINGRID",
     "2|NminDatum||clDefault|Datum|80|;"
     "1|Nmin0|0.00|clDefault|Nmin 0-30|90|;"
     "1|Nmin30|0.00|clDefault|Nmin 30-60|90|;"
     "1|Nmin60|0.00|clDefault|Nmin 60-90|90|;"
     "1|NminGes|0.00|clDefault|Nmin Gesamt|100|;"
     "2|NminBer||clDefault|N-Berechnung|120|;"},

    {"KBOBGRID",
     "0|BeaTechnik||clDefault|Technik|200|;"
     "2|BeaDatum||clDefault|Datum|90|;"
     "1|BeaTiefe|0.00|clDefault|Arbeitstiefe|100|;"
     "0|BeaBemerk||clDefault|Bemerkungen|200|;"},

    {"KDGGRID",
     "0|DgTechnik||clDefault|Technik|120|;"
     "0|DgAnwender||clDefault|Anwender|120|;"
     "0|DungName||clDefault|Dünger|110|;"
     "1|DgMenge|0.00|clDefault|Menge|80|;"
     "2|DgArt||clDefault|Art|50|;"
     "2|DgDatum||clDefault|Datum|90|;"
     "1|DgKostHa|0.00|clDefault|€/ha|80|;"},

    {"KPSMGRID",
     "0|PsmTechnik||clDefault|Technik|80|;"
     "0|PsmAnwender||clDefault|Anwender|80|;"
     "0|Produkt||clDefault|Produkt|90|;"
     "1|PsmMenge|0.0000|clDefault|E/ha|80|;"
     "1|PsmFl|0.0000|clDefault|Fläche|80|;"
     "2|PsmDatum||clDefault|Datum|80|;"
     "0|PsmMassn||clDefault|Massn|80|;"
     "1|PsmKostHa|0.00|clDefault|€/ha|80|;"
     "1|PsmWasser|0|clDefault|Wasser|70|;"
     "0|PsmDuesen||clDefault|Düsen|70|;"
     "1|PsmTemp|0|clDefault|Temp.|50|;"
     "0|PsmWind||clDefault|Wind|50|;"
     "2|PsmWarte||clDefault|Warten|80|;"
     "0|Psmbemerk||clDefault|Bemerkungen|100|;"},

    {"KBERGRID",
     "0|BerArt||clDefault|Art|200|;"
     "2|BerDatum||clDefault|Datum|90|;"
     "1|Bermenge|0|clDefault|Wassermenge|100|;"
     "0|BerStadium||clDefault|Stadium|100|;"},

    {"KERNGRID",
     "2|ErnDatum||clDefault|Datum|80|;"
     "0|ErnVerfahr||clDefault|Verf.|80|;"
     "0|ErnStadium||clDefault|Stadium|60|;"
     "0|ErnFrucht||clDefault|Frucht|60|;"
     "1|ErnMenge|0.00|clDefault|dt/ha|60|;"
     "1|ErnFl|0.0000|clDefault|ErnFl|70|;"
     "1|Fallzahl|0|clDefault|Fallzahl|60|;"
     "1|Protein|0.00|clDefault|Protein|60|;"
     "1|Oel|0.00|clDefault|Öl|60|;"
     "1|Zucker|0.00|clDefault|Zucker|60|;"
     "1|Staerke|0.00|clDefault|Stärke|60|;"
     "1|ErnErlDt|0.00|clDefault|€/dt|60|;"
     "1|Nebenleist|0.00|clDefault|Nebenl.|60|;"
     "0|ErnParz||clDefault|Parzelle|60|;"
     "0|ErnSatz||clDefault|Satz|60|;"
     "0|ErnBonitur||clDefault|Bonitur|60|;"
     "0|ErnBoden||clDefault|Boden|60|;"
     "0|ErnWitt||clDefault|Witterung|70|;"
     "0|ErnZust||clDefault|Zustand|60|;"
     "2|ErnInnen||clDefault|K-Innen|60|;"
     "1|ErnInnenP|0.00|clDefault|K-Innen %|60|;"
     "2|ErnAussen||clDefault|K-Aussen|60|;"
     "1|ErnAussenP|0.00|clDefault|K-Aussen %|60|;"
     "0|ErnLiefer||clDefault|LieferNr|60|;"
     "0|ErnLager||clDefault|Lager|60|;"
     "0|ErnNeben||clDefault|Nebenerz.|60|;"
     "0|ErnBesond||clDefault|Besond.|60|;"},

    {"KAUMGRID",
     "0|AumVerf||clDefault|Verfahren|120|;"
     "2|NDurchg||clDefault|Nicht Durchgeführt|120|;"
     "2|AumDatVon||clDefault|Datum Von|120|;"
     "2|AumDatBis||clDefault|Datum Bis|120|;"
     "0|AumZusAng||clDefault|Zus. Angaben|120|;"
     "2|AumMahd||clDefault|Mahd/Mulch/Schnitt|120|;"},

    {"SINFO",
     "1|3|;"
     "2|4|;"
     "3|5|;"
     "4|6|;"
     "5|2|;"
     "6|7|;"
     "7|1|;"
     "8|1|;"
     "9|9|;"},

    {"ANDINJ",
     "Flik|Flik|Str|32|;"
     "SchlagNr|SchlagNr|Str|16|;"
     "SchlagName|SchlagName|Str|23|;"
     "Code (VJ)|Code|Str|18|;"
     "Kultur|Kult|Str|24|;"
     "TeilSchlagGr|TSchlagGr|Nr|23|;"
     "OEVF (VJ)|Oevf|Str|19|;"
     "ZF abgefroren (X)||Str|29|;"
     "ZF mit Legum.(%)||Str|31|;"
     "N-Organisch kg/ha (VJ)||Str|40|;"
     "Ackerkultur / DGL||Str|59|;"
     "ggf. Schlaggröße||Str|29|;"},

    {"AUSGXLS",
     "|Mit Anbauplanung|;"
     "|Nur Anbauplanung|;"
     "|Weiderprämie HB|;"
     "|Gewässerrandstreifen|"},

    {"WEIDEHB",
     "Flik|Flik|Str|32|;"
     "SchlagNr|SchlagNr|Str|16|;"
     "TeilSchlagGr|TSchlagGr|Nr|23|;"
     "NSW||Str|23|;"
     "GVE/Ha||Str|26|;"},

    {"GRSK1",
     "Anlagen A/C/E – Gewässer 1., 2. und 3. Ordnung"},

    {"GRSK2",
     "Flächenübersicht zum Ausgleichsantrag für Bewirtschaftungsbeschränkungen auf "
     "Gewässerrandstreifen an Gewässern erster, zweiter und dritter Ordnung für "
     "Antragsteller/-in mit einem Sammelantrag im Antragsjahr"},

    {"GRSK31",
     "(InVeKoS-) Betriebs-/Registriernummer:"},

    {"GRSK32",
     "Antragsteller/-in (Name, Vorname) / Unternehmen:"},

    {"GRSK4",
     "Gewässerrandstreifen auf Ackerland / Dauergrünland"},

    {"GRSCLST", "#0#,#6#,#7#,#8#,#9#,#10#"},

    {"GRSLST",
     "Ordnung (1,2,3)|Z|Str|16|N|;"
     "Flik|Flik|Str|32|J|;"
     "SchlagNr|SchlagNr|Str|16|J|;"
     "Code|KGrs|Str|18|J|;"
     "GTyp|FuncTyp|Str|16|J|;"
     "TeilSchlagGr|TSchlagGr|Nr|23|J|;"
     "Beantragte Länge vom Gewässerrandstreifen (m)|0|Nr|60|N|;"
     "Beantragte Breite vom Gewässerrandstreifen (m) [1]|0|Nr|31|N|;"
     "Beantragte Größe Gewässerrandstreifen in Hektar (Länge x Breite ÷ 10.000)|FuncHa|Nr|60|P|;"
     "Bezeichnung des Gewässers erster Ordnung, an welchem der Gewässerrandstreifen liegt||Str|60|N|;"
     "Angabe identische Auflagen (Nennung gesetzliche Regelung/Fördermaßnahme/privatrechtliche Vereinbarung)||Str|29|N|;"},

    {"GRSF1",
     "Summen beantragte Größen Gewässerrandstreifen auf:"},

    {"GRSF2",
     "[1]: Hinweis: An Gewässern ist ein Randstreifen mit einer Breite von 10 m (1. Ordnung), "
     "5 m (2. Ordnung), 3 m (3. Ordnung) ab Böschungsoberkante bzw. Linie des "
     "Mittelwassersstandes einzuhalten. Mindestens auf dem ersten Meter ab Böschungsoberkante "
     "sind die Auflagen bereits aufgrund der guten fachlichen Praxis nach Dünge- und "
     "Pflanzenschutzrecht einzuhalten, so dass eventuelle Ertragseinbußen nicht nach "
     "Wasserrecht auszugleichen sind. Die Ausgleichzahlung beschränkt sich daher auf einen "
     "Anteil des Gewässerrandstreifens mit einer Breite von maximal 9 m (1. Ordnung), 4 m (2. "
     "Ordnung), 2 m (3. Ordnung)"},

    {"BTNMAIN",
     "bbtnClose|Close|pSpeedIcons|;"},

    {"BTNGRID",
     "bbtnGrEnd|Close|pGrBot|;"},

    {"BTNANB",
     "bbtnAnbNeu|New|pAnbR|;"
     "bbtnAnbSave|Save|pAnbR|;"
     "bbtnAnbClose|Close|pAnbR|;"
     "bbtnAnbDel|Delete|pAnbR|;"
     "bbtnAnbInfo|Show|pAnbR|;"
     "bbtnAnbZF|Zf|pAnbL|;"},

    {"BTNZFA",
     "bbtnAZFSave|Save|pAZFR|;"
     "bbtnAZFClose|Close|pAZFR|;"},

    {"BTNA2C",
     "bbtnA2CImp|Import|pA2CZentral|;"
     "bbtnA2CTrans|Trans|pA2CZentral|;"
     "bbtnA2CClose|Close|pA2CZentral|;"
     "bbtnA2CClear|Clear|pA2CZentral|;"
     "bbtnA2CHelp|Help|pA2CZentral|;"
     "bbtnA2CQDat|Folder|pA2CZentral|;"
     "bbtnA2CZVerz|Folder|pA2CZentral|;"},

    {"BTNANW",
     "bbtnAnwNeu|New|pAnwR|;"
     "bbtnAnwSave|Save|pAnwR|;"
     "bbtnAnwClose|Close|pAnwR|;"
     "bbtnAnwDel|Delete|pAnwR|;"},

    {"BTNBET",
     "bbtnBetrNeu|New|pBetrR|;"
     "bbtnBetrSave|Save|pBetrR|;"
     "bbtnBetrClose|Close|pBetrR|;"
     "bbtnBetrDel|Delete|pBetrR|;"},

    {"BTNDG",
     "bbtnDgNeu|New|pDgR|;"
     "bbtnDgSave|Save|pDgR|;"
     "bbtnDgClose|Close|pDgR|;"
     "bbtnDgDel|Delete|pDgR|;"},

    {"BTNEK",
     "bbtnEKartSave|Save|pEKVXR|;"
     "bbtnEKartClose|Close|pEKVXR|;"},

    {"BTNDBLZ",
     "bbtnDgBClose|Close|pDgBlzU|;"},

    {"BTNINFO",
     "bbtnInfoOk|Close|pInfo|;"},

    {"BTNKULT",
     "bbtnKultNeu|New|pKultR|;"
     "bbtnKultSave|Save|pKultR|;"
     "bbtnKultClose|Close|pKultR|;"
     "bbtnKultDel|Delete|pKultR|;"
     "bbtnKultEinl|Import|pKultR|;"},

    {"BTNMASS",
     "bbtnMassnNeu|New|pMassnR|;"
     "bbtnMassnSave|Save|pMassnR|;"
     "bbtnMassnClose|Close|pMassnR|;"
     "bbtnMassnDel|Delete|pMassnR|;"},

    {"BTNPSM",
     "bbtnPsmNeu|New|pPsmR|;"
     "bbtnPsmSave|Save|pPsmR|;"
     "bbtnPsmClose|Close|pPsmR|;"
     "bbtnPsmDel|Delete|pPsmR|;"},

    {"BTNTEC",
     "bbtnTechNeu|New|pTechR|;"
     "bbtnTechSave|Save|pTechR|;"
     "bbtnTechClose|Close|pTechR|;"
     "bbtnTechDel|Delete|pTechR|;"},

    {"BTNKART",
     "bbtnKSchlagInfo|Show|pKartBtn|;"
     "bbtnKGis|Gis|pKartBtn|;"
     "bbtnKSave|Save|pKartBtn|;"
     "bbtnKClose|Close|pKartBtn|;"
     "bbtnKAZF|Zf|pKarteiA|;"
     "bbtnKBuntNeu|New|pKBuntLBtn|;"
     "bbtnKBuntBreak|Break|pKBuntLBtn|;"
     "bbtnKBuntSave|Save|pKBuntLBtn|;"
     "bbtnKNminNeu|New|pKNminLBtn|;"
     "bbtnKNminBreak|Break|pKNminLBtn|;"
     "bbtnKNminSave|Save|pKNminLBtn|;"
     "bbtnKBoBNeu|New|pKBoBLBtn|;"
     "bbtnKBoBBreak|Break|pKBoBLBtn|;"
     "bbtnKBoBSave|Save|pKBoBLBtn|;"
     "bbtnKDgNeu|New|pKDgLBtn|;"
     "bbtnKDgBreak|Break|pKDgLBtn|;"
     "bbtnKDgSave|Save|pKDgLBtn|;"
     "bbtnKDgDvo|Trn|pKDgLFelder|;"
     "bbtnKDgBil|Rechner|pKDgLFelder|;"
     "bbtnKPsmNeu|New|pKPsmLBtn|;"
     "bbtnKPsmBreak|Break|pKPsmLBtn|;"
     "bbtnKPsmSave|Save|pKPsmLBtn|;"
     "bbtnKBerNeu|New|pKBerLBtn|;"
     "bbtnKBerBreak|Break|pKBerLBtn|;"
     "bbtnKBerSave|Save|pKBerLBtn|;"
     "bbtnKErnNeu|New|pKErnLBtn|;"
     "bbtnKErnBreak|Break|pKErnLBtn|;"
     "bbtnKErnSave|Save|pKErnLBtn|;"
     "bbtnErnKart|Vx|pKErnLFelder|;"
     "bbtnKAumNeu|New|pKAumLBtn|;"
     "bbtnKAumBreak|Break|pKAumLBtn|;"
     "bbtnKAumSave|Save|pKAumLBtn|;"
     "bbtnKAumAndi|Andi|pKAumLO|;"},

    {"GLCODE", "444,451,452,453,454,462,463,464,465,466,467,480,492"},
};

// Kept apart from kLists so that only DGetMenuStruc answers these keys, and a key here cannot
// shadow or be shadowed by a list key. The one item list follows the WJAHR form: each item is
// framed by "|", and items are separated by ";" with none after the last.
constexpr KeyedText kMenus[] = {
    {"GENAUSW", "|GV01 Kompl. VWK|;|GV02 Kontrollausdruck|"},
};

// Lengths in bytes that callers rely on.
static_assert(findText(kLists, "WJAHR").size() == 153);
// 404 is the sum of the thirteen rows: 39, 33, 36, 31, 31, 29, 29, 25, 29, 36, 27, 27 and 32
// bytes. The titles Düngername and N-Verfüg each hold one ü of two UTF-8 bytes, so each of those
// rows counts one byte more than its characters. Any edit to a field, width or title changes the
// sum, and the build stops at this assertion until the number is brought in line.
static_assert(findText(kLists, "DGGRID").size() == 404);
// 13 bytes come from ten digits, the second 0, and the escapes \b and \r, which are one byte each.
// The set is taken whole, so the doubled 0 adds a byte but no new member.
static_assert(findText(kLists, "WZIFF").size() == 13);
// 28 bytes come from seven letters (ä ö ü ß Ä Ö Ü) at two bytes each, 14 in all, plus three for
// U+201C, plus eleven one-byte characters: the ~ and the ten after the quote. The "|" in the set
// is a member, not a field end, because this text is never split. The count holds only while these
// characters reach the binary as UTF-8.
static_assert(findText(kLists, "DNOT").size() == 28);
// 41 bytes from two items: "|GV01 Kompl. VWK|;" is 18 bytes, and "|GV02 Kontrollausdruck|" is 23,
// with no ";" after it. The name is looked up in kMenus, so the assertion checks the text
// DGetMenuStruc answers, not anything in kLists.
static_assert(findText(kMenus, "GENAUSW").size() == 41);

} // namespace

// Answers from kLists only, so GENAUSW, which lives in kMenus, comes back empty here and DGetAStr
// returns 0 for it. The result views constant storage and stays valid for the program's life.
// deliver copies it on the fill call, and the length call returns the same size because nothing
// here changes between the two calls.
std::string_view listText(std::string_view key)
{
    // findText is constexpr, which lets the assertions above run at compile time; here it runs at
    // run time on the caller's key. The key must match exactly, whole text and same case, with no
    // trimming.
    return findText(kLists, key);
}

// Only GENAUSW is known. Any list or assignment key answers empty, and DGetMenuStruc then returns
// 0 and writes a lone NUL. The export's second text is never passed down, so it cannot change the
// answer.
std::string_view menuText(std::string_view key)
{
    // A scan of the one-entry kMenus; a key equal to GENAUSW returns its 41-byte list, and any
    // other key returns the empty view.
    return findText(kMenus, key);
}

} // namespace tabdef
