#pragma once
// The rows of the record-card tests: a farm's fields of a crop year and their
// records, on top of the master data of tests/support. Shared by the tests of
// the card's window and of its model.

namespace cardtest {

// Farm 1 has three fields in 2025 (a fourth, unfarmed "000", is not listed);
// farm 2 and the year 2024 have one field each that the card must not show.
// Field 11 has one record of each kind (two Nmin samples, one not counted);
// field 12 has a fertilising and a spraying whose fertiliser and product are
// no longer in the lists; field 13 has no size.
inline constexpr char kCardSql[] = R"SQL(
INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr, VorfrNr, Erntejahr,
                    Gemeinde, Gemarkung, Beize, SaatDatum, SaatVerfahren, Kqm, Eha, Tkg, SaatKost, BeizKost, AnerkNr,
                    RAbstand, PAbstand, Vorkeim, KeimSt, Bodenzahl, Bodenart, Nematoden, ErtrErw, NminGes, NGes)
VALUES
 (11, 1, '2025', 1, 'Koppel', 4.0, '115 Winterweichweizen', '311 Winterraps', NULL,
  'Westensee', 'Wrohe', 'Alt', '2025-10-01', 'Drillsaat', 300, 1.5, 48, 180, 9, 'SH-1', 12.5, 0, '0', '0', '45',
  'sL', 'keine', 85, 29, 81),
 (12, 1, '2025', 2, 'Heide', 2.3456, '999 Unbekannt', '115 Winterweichweizen', '2027',
  'Felde', 'Felde', 'Alt2', '2025-09-20', 'Mulchsaat', 280, 2.0, 50, 170, 8, 'SH-2', 12.5, 0, '1', '1', '38',
  'lS', 'wenig', 70, 0, 0),
 (13, 1, '2025', 3, 'Bruch', 0, '131 Wintergerste', NULL, '2026',
  'Achterwehr', NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, NULL, 0, 0, '0', '0', NULL, NULL, NULL, 0, 0, 0),
 (14, 1, '2025', 4, 'Brache', 1.0, '000 Nicht bewirtschaftet', NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, NULL, 0, 0, '0', '0', NULL, NULL, NULL, 0, 0, 0),
 (15, 2, '2025', 1, 'Fremd', 3.0, '115 Winterweichweizen', NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, NULL, 0, 0, '0', '0', NULL, NULL, NULL, 0, 0, 0),
 (16, 1, '2024', 1, 'Vorjahr', 4.0, '115 Winterweichweizen', NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, NULL, 0, 0, '0', '0', NULL, NULL, NULL, 0, 0, 0),
 (17, 1, '2030', 1, 'Zukunft', 2.0, '115 Winterweichweizen', NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, NULL, 0, 0, '0', '0', NULL, NULL, NULL, 0, 0, 0);

INSERT INTO bodenunt (idBodenunt, idSchlag, BodenDatum, BodenPh, BodenP, BodenK, BodenMg, TypP, TypK, TypMg,
                      BodenKalk, StandNeu, Risk) VALUES
 (1, 11, '2025-08-14', 6.4, 8.5, 14.2, 7.1, 'C', 'C', 'C', 0, '0', '0');
INSERT INTO nmin (idNmin, idSchlag, NminDatum, Nmin0, Nmin30, Nmin60, NminGes, NminBer) VALUES
 (1, 11, '2026-02-18', 14, 9, 6, 29, '1'),
 (2, 11, '2026-03-01', 1, 0, 0, 1, '0');
INSERT INTO bodenbea (idBodenbea, idSchlag, BeaTechnik, BeaDatum, BeaTiefe, BeaBemerk) VALUES
 (1, 11, '2 Grubber 4 m', '2025-08-20', 12, 'flach');
INSERT INTO duengung (idDuengung, idSchlag, DgTechnik, DgAnwender, DungName, DgMenge, DgArt, DgDatum, DgKostHa,
                      N, P2O5, K2O, MgO, S, CaO) VALUES
 (1, 11, '5 Düngerstreuer 24 m', '1 Hans Becker', '12 Kalkammonsalpeter', 3, 'M', '2026-03-20', 119.70,
  81, 0, 0, 0, 0, 36),
 (2, 12, '5 Düngerstreuer 24 m', '1 Hans Becker', '99 Gelöschter Dünger', 2, 'M', '2026-03-21', 50,
  20, 4, 0, 0, 0, 0);
INSERT INTO psmanw (idPsmAnw, idSchlag, PsmTechnik, PsmAnwender, Produkt, PsmMenge, PsmFl, PsmDatum, PsmMassn,
                    PsmKostHa, PsmWasser, PsmDuesen, PsmTemp, PsmWind, PsmWarte, PsmBemerk, Typ, Wartezeit) VALUES
 (1, 11, '6 Feldspritze 24 m', '1 Hans Becker', '5 Tebuconazol 250 EW', 1, 4, '2026-05-10',
  '5 Fungizid Fahnenblatt', 19.80, '200', 'ID 120', 18, 'schwach', '2026-06-14', 'gut', 'F', NULL),
 (2, 12, '6 Feldspritze 24 m', '1 Hans Becker', '98 Altes Mittel', 2, 2.3456, '2026-04-02',
  '1 Vorauflauf', 30, '200', 'ID 120', 12, 'still', '2026-04-02', '', 'H', NULL);
INSERT INTO bereg (idBereg, idSchlag, BerArt, BerDatum, BerMenge, BerStadium) VALUES
 (1, 11, 'Beregnung', '2026-06-01', '25', 'EC 51');
INSERT INTO ernte (idErnte, idSchlag, ErnDatum, ErnVerfahr, ErnStadium, ErnFrucht, ErnMenge, ErnFl, ErnErlDt,
                   Nebenleist) VALUES
 (1, 11, '2026-07-20', 'Mähdrescher', 'Vollreife', '115 Winterweichweizen', 80, 4, 20, 100);
INSERT INTO aum (idAum, idSchlag, AumVerf, NDurchg, AumDatVon, AumDatBis, AumZusAng, AumMahd) VALUES
 (1, 11, '060 Randstreifen 2.50 Meter', '', '2026-03-01', '2026-09-30', 'Südseite', '-1');
)SQL";

} // namespace cardtest
