-- Sample field records for trying the program and for the tests: two farms,
-- the crop list, fertilisers, plant-protection products, operators,
-- machinery and measures, the fields of the crop years 2025 and 2026 and a
-- few entries of every kind of field record.
--
-- Loaded on top of schema.sql. Keys are written out here only so that the
-- detail rows can name their field; the program itself never writes a key.
-- References to master rows are texts "<key> <name>" (crops: "<KultCode>
-- <KultName>"), exactly as the choice lists show them.
-- Crop year 2025 runs from the sowing in autumn 2025 to the harvest in summer
-- 2026; crop year 2026 began with the sowing in autumn 2026.

BEGIN;

INSERT INTO betrieb (idBetrieb, Egnr, Vorname, Nachname, Strasse, Plz, Ort, UaidNr) VALUES
 (1, '276010000123456', 'Hans', 'Becker', 'Dorfstraße 12', '24259', 'Westensee', 'DE-QS-104711'),
 (2, '276010000654321', 'Marie', 'Jürgensen', 'Am Mühlenbach 3', '24796', 'Krummwisch', 'DE-QS-208815');

-- Crop list with the nutrient need in kg/ha. Winter wheat has two rows with
-- different validity years, as published lists have after a change of the
-- need values. KTyp is the crop type, KGrs the land-use group ("AL" arable
-- land, "GL" grassland), as in the transfer database's crop catalogue.
INSERT INTO kultur (idKultur, KultCode, KultName, GVJahr, GBJahr, N, P2O5, K2O, MGO, S, CaO, KTyp, KGrs) VALUES
 (1, '000', 'Nicht bewirtschaftet', '2015', '2030', 0, 0, 0, 0, 0, 0, 'Sonstige', 'AL'),
 (2, '115', 'Winterweichweizen', '2023', '2030', 230, 70, 55, 20, 20, 0, 'Getreide', 'AL'),
 (3, '115', 'Winterweichweizen', '2015', '2022', 240, 75, 60, 20, 20, 0, 'Getreide', 'AL'),
 (4, '116', 'Sommerweichweizen', '2015', '2030', 200, 60, 50, 15, 15, 0, 'Getreide', 'AL'),
 (5, '121', 'Winterroggen', '2015', '2030', 170, 65, 60, 15, 15, 0, 'Getreide', 'AL'),
 (6, '131', 'Wintergerste', '2015', '2030', 180, 65, 60, 15, 15, 0, 'Getreide', 'AL'),
 (7, '132', 'Sommergerste', '2015', '2030', 140, 55, 50, 15, 10, 0, 'Getreide', 'AL'),
 (8, '143', 'Sommerhafer', '2015', '2030', 130, 55, 70, 15, 10, 0, 'Getreide', 'AL'),
 (9, '156', 'Wintertriticale', '2015', '2030', 190, 70, 60, 15, 15, 0, 'Getreide', 'AL'),
 (10, '171', 'Körnermais', '2015', '2030', 200, 90, 60, 25, 15, 0, 'Getreide', 'AL'),
 (11, '411', 'Silomais', '2015', '2030', 200, 80, 220, 35, 20, 0, 'Ackerfutter', 'AL'),
 (12, '311', 'Winterraps', '2015', '2030', 200, 90, 80, 35, 40, 0, 'Ölsaaten', 'AL'),
 (13, '210', 'Erbsen', '2015', '2030', 0, 60, 80, 15, 10, 0, 'Eiweißpflanzen', 'AL'),
 (14, '220', 'Ackerbohnen', '2015', '2030', 0, 70, 90, 15, 10, 0, 'Eiweißpflanzen', 'AL'),
 (15, '602', 'Kartoffeln', '2015', '2030', 180, 70, 240, 30, 20, 0, 'Hackfrüchte', 'AL'),
 (16, '603', 'Zuckerrüben', '2015', '2030', 170, 80, 250, 50, 20, 1500, 'Hackfrüchte', 'AL'),
 (17, '424', 'Ackergras', '2015', '2030', 240, 90, 280, 35, 30, 0, 'Ackerfutter', 'AL'),
 (18, '591', 'Ackerland aus der Erzeugung genommen', '2015', '2030', 0, 0, 0, 0, 0, 0, 'Aus der Produktion genommen', 'AL');

-- Fertilisers: contents in kg per dt (mineral) or per m³ / t (organic);
-- N is the available nitrogen, BN × NAnr / 100. Key 12 is calcium
-- ammonium nitrate, which the fertilising records below refer to.
INSERT INTO duenger (idDuenger, DungName, BN, NAnr, N, P2O5, K2O, MgO, S, CaO, KostKgDt, TM, DgArt, DgAusw) VALUES
 (1, 'Harnstoff', 46, 100, 46, 0, 0, 0, 0, 0, 52.50, 100, 'M', 'X'),
 (2, 'Ammonsulfatsalpeter', 26, 100, 26, 0, 0, 0, 13, 0, 44.80, 100, 'M', 'X'),
 (3, 'Diammonphosphat', 18, 100, 18, 46, 0, 0, 0, 0, 68.00, 100, 'M', 'X'),
 (4, 'Triplesuperphosphat', 0, 100, 0, 46, 0, 0, 0, 0, 55.00, 100, 'M', ''),
 (5, 'Kornkali', 0, 100, 0, 0, 40, 6, 4, 0, 36.50, 100, 'M', 'X'),
 (6, 'Kieserit', 0, 100, 0, 0, 0, 25, 20, 0, 31.00, 100, 'M', ''),
 (7, 'Kohlensaurer Kalk', 0, 100, 0, 0, 0, 0, 0, 50, 4.20, 100, 'M', 'X'),
 (8, 'Rindergülle', 4.0, 60, 2.4, 1.7, 5.0, 0.9, 0.4, 2.0, 0, 8, 'O', 'X'),
 (9, 'Schweinegülle', 5.5, 70, 3.85, 2.5, 3.5, 1.0, 0.5, 2.5, 0, 5, 'O', 'X'),
 (10, 'Gärrest flüssig', 5.0, 60, 3.0, 1.8, 5.5, 0.7, 0.4, 2.2, 1.50, 7, 'O', 'X'),
 (11, 'Rindermist', 5.5, 25, 1.38, 3.2, 7.0, 1.5, 0.8, 5.0, 0, 25, 'O', ''),
 (12, 'Kalkammonsalpeter', 27, 100, 27, 0, 0, 0, 0, 12, 39.90, 100, 'M', 'X');

-- Plant-protection products; Typ is F, H, I or S, Wartezeit the waiting
-- period in days as text, EinkPreis in € per l or kg.
INSERT INTO psm (idPsm, Produkt, Wirkstoff, Typ, Wartezeit, EinkPreis, PsmAusw) VALUES
 (1, 'Pendimethalin 400 SC', 'Pendimethalin', 'H', '0', 14.90, 'X'),
 (2, 'Flufenacet 500 SC', 'Flufenacet', 'H', '0', 61.00, 'X'),
 (3, 'Metazachlor 500 SC', 'Metazachlor', 'H', '0', 28.50, 'X'),
 (4, 'Fluroxypyr 200 EC', 'Fluroxypyr', 'H', '0', 24.00, 'X'),
 (5, 'Tebuconazol 250 EW', 'Tebuconazol', 'F', '35', 19.80, 'X'),
 (6, 'Prothioconazol 250 EC', 'Prothioconazol', 'F', '35', 72.00, 'X'),
 (7, 'Azoxystrobin 250 SC', 'Azoxystrobin', 'F', '35', 48.00, ''),
 (8, 'Lambda-Cyhalothrin 100 CS', 'Lambda-Cyhalothrin', 'I', '28', 95.00, 'X'),
 (9, 'Chlormequat 720', 'Chlormequatchlorid', 'S', '56', 6.40, 'X'),
 (10, 'Schneckenkorn 3 %', 'Metaldehyd', 'S', '7', 4.10, 'X');

INSERT INTO anwender (idAnw, AnwName) VALUES
 (1, 'Hans Becker'),
 (2, 'Jonas Becker'),
 (3, 'Lohnunternehmen Sörensen'),
 (4, 'Marie Jürgensen');

INSERT INTO technik (idTechnik, TechnikTyp) VALUES
 (1, 'Pflug 5-Schar'),
 (2, 'Grubber 4 m'),
 (3, 'Kreiselegge 3 m'),
 (4, 'Drillmaschine 3 m'),
 (5, 'Düngerstreuer 24 m'),
 (6, 'Feldspritze 24 m'),
 (7, 'Güllefass 15 m³ Schleppschuh'),
 (8, 'Mähdrescher 6 m'),
 (9, 'Beregnungsmaschine 400 m');

INSERT INTO massnahme (idMassn, MassnArt) VALUES
 (1, 'Vorauflauf'),
 (2, 'Nachauflauf Herbst'),
 (3, 'Nachauflauf Frühjahr'),
 (4, 'Wachstumsregulierung'),
 (5, 'Fungizid Fahnenblatt'),
 (6, 'Schädlingsbekämpfung');

-- Fields. Crop year 2025: fields 1-6 of farm 1. Crop year 2026: the same
-- fields of farm 1 with the crops rotated on (keys 7-12), a strip without
-- crop (key 13, its crop code 000 keeps it off the record card) and two
-- fields of farm 2 (keys 14, 15). Absent dates hold the sentinels.
INSERT INTO schlag (idSchlag, idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr, VorfrNr, VorVorfr,
  Zwischenfr, Sorte, ZAWert, ZA, Versicherung, SumFoerd, ZFAusDat, ZFErn, ZFErtr, Gemeinde, Gemarkung, Erntejahr,
  Beize, SaatDatum, SaatDatum2, SaatVerfahren, Kqm, Eha, Tkg, SaatKost, BeizKost, AnerkNr, RAbstand, PAbstand,
  Vorkeim, KeimSt, Bodenzahl, Bodenart, Nematoden, ErtrErw) VALUES
 (1, 1, '2025', 1, 'Großer Schlag', 12.45, '311 Winterraps', '131 Wintergerste', '115 Winterweichweizen',
  '', 'Avatar', 168.42, 12.45, 310.00, 2096.8290, '1899-12-30', '', 0, 'Westensee', 'Wrohe', '2026',
  'Lumiposa', '2025-08-26', '1000-01-01', 'Drillsaat', 45, 0.85, 5.2, 185.00, 0, 'SH-2025-0417', 30, 0,
  '0', '0', '48', 'sandiger Lehm', 'keine', 42),
 (2, 1, '2025', 2, 'Am Mühlenweg', 8.2, '115 Winterweichweizen', '311 Winterraps', '131 Wintergerste',
  '', 'RGT Reform', 168.42, 8.2, 205.00, 1381.0440, '1899-12-30', '', 0, 'Westensee', 'Wrohe', '2026',
  'Landor', '2025-10-08', '1000-01-01', 'Drillsaat', 320, 3.2, 47.5, 58.00, 9.50, 'SH-2025-1102', 12.5, 0,
  '0', '0', '52', 'Lehm', 'keine', 90),
 (3, 1, '2025', 3, 'Kirchkoppel', 5.735, '131 Wintergerste', '115 Winterweichweizen', '311 Winterraps',
  'Senf', 'KWS Higgins', 168.42, 5.735, 140.00, 965.8887, '2025-07-24', '020 Gehäckselt/Gemulcht', 85, 'Westensee', 'Langniss', '2026',
  'Redigo', '2025-09-22', '1000-01-01', 'Drillsaat', 280, 2.8, 50.0, 62.00, 8.00, 'SH-2025-0933', 12.5, 0,
  '0', '0', '45', 'lehmiger Sand', 'keine', 85),
 (4, 1, '2025', 4, 'Heidestück', 9.1, '411 Silomais', '132 Sommergerste', '411 Silomais',
  'Grünroggen', 'LG 31.219', 168.42, 9.1, 225.00, 1532.6220, '2025-10-02', '010 Beweidung', 120, 'Westensee', 'Langniss', '2026',
  'Korit', '2026-04-28', '1000-01-01', 'Einzelkornsaat', 9, 1.0, 310.0, 198.00, 0, 'SH-2026-0051', 75, 14.8,
  '0', '0', '32', 'Sand', 'keine', 480),
 (5, 1, '2025', 5, 'Lange Breite', 6.3, '603 Zuckerrüben', '115 Winterweichweizen', '131 Wintergerste',
  'Ölrettich', 'Annarosa KWS', 168.42, 6.3, 160.00, 1061.0460, '2025-08-05', '020 Gehäckselt/Gemulcht', 95, 'Westensee', 'Wrohe', '2026',
  'Force Magna', '2026-03-30', '1000-01-01', 'Einzelkornsaat', 11, 1.1, 0, 215.00, 0, 'SH-2026-0022', 45, 18,
  '1', '0', '55', 'Lehm', 'Heterodera schachtii, gering', 720),
 (6, 1, '2025', 6, 'Hinter der Scheune', 3.05, '132 Sommergerste', '411 Silomais', '115 Winterweichweizen',
  '', 'Amidala', 168.42, 3.05, 70.00, 513.6810, '1899-12-30', '', 0, 'Westensee', 'Wrohe', '2026',
  'Landor', '2026-03-18', '1000-01-01', 'Drillsaat', 330, 2.6, 48.0, 55.00, 8.00, 'SH-2026-0148', 12.5, 0,
  '0', '0', '40', 'lehmiger Sand', 'keine', 65),
 (7, 1, '2026', 1, 'Großer Schlag', 12.45, '115 Winterweichweizen', '311 Winterraps', '131 Wintergerste',
  '', 'KWS Donovan', 170.10, 12.45, 320.00, 2117.7450, '1899-12-30', '', 0, 'Westensee', 'Wrohe', '',
  'Landor', '2026-10-02', '1000-01-01', 'Drillsaat', 300, 3.0, 46.0, 58.00, 9.50, 'SH-2026-1020', 12.5, 0,
  '0', '0', '48', 'sandiger Lehm', 'keine', 95),
 (8, 1, '2026', 2, 'Am Mühlenweg', 8.2, '131 Wintergerste', '115 Winterweichweizen', '311 Winterraps',
  '', 'SU Midnight', 170.10, 8.2, 210.00, 1394.8200, '1899-12-30', '', 0, 'Westensee', 'Wrohe', '',
  'Redigo', '2026-09-24', '1000-01-01', 'Drillsaat', 260, 2.6, 52.0, 64.00, 8.00, 'SH-2026-0977', 12.5, 0,
  '0', '0', '52', 'Lehm', 'keine', 88),
 (9, 1, '2026', 3, 'Kirchkoppel', 5.735, '311 Winterraps', '131 Wintergerste', '115 Winterweichweizen',
  '', 'Avatar', 170.10, 5.735, 150.00, 975.5235, '1899-12-30', '', 0, 'Westensee', 'Langniss', '',
  'Lumiposa', '2026-08-24', '1000-01-01', 'Drillsaat', 45, 0.85, 5.1, 185.00, 0, 'SH-2026-0405', 30, 0,
  '0', '0', '45', 'lehmiger Sand', 'keine', 40),
 (10, 1, '2026', 4, 'Heidestück', 9.1, '603 Zuckerrüben', '411 Silomais', '132 Sommergerste',
  'Phacelia', '', 170.10, 9.1, 230.00, 1547.9100, '2026-08-20', '020 Gehäckselt/Gemulcht', 60, 'Westensee', 'Langniss', '',
  '', '1000-01-01', '1000-01-01', '', 0, 0, 0, 0, 0, '', 0, 0,
  '', '', '32', 'Sand', 'keine', 650),
 (11, 1, '2026', 5, 'Lange Breite', 6.3, '411 Silomais', '603 Zuckerrüben', '115 Winterweichweizen',
  'Winterroggen', '', 170.10, 6.3, 165.00, 1071.6300, '2026-10-12', '040 Biogasanlage', 0, 'Westensee', 'Wrohe', '',
  '', '1000-01-01', '1000-01-01', '', 0, 0, 0, 0, 0, '', 0, 0,
  '', '', '55', 'Lehm', 'Heterodera schachtii, gering', 500),
 (12, 1, '2026', 6, 'Hinter der Scheune', 3.05, '220 Ackerbohnen', '132 Sommergerste', '411 Silomais',
  '', '', 170.10, 3.05, 70.00, 518.8050, '1899-12-30', '', 0, 'Westensee', 'Wrohe', '',
  '', '1000-01-01', '1000-01-01', '', 0, 0, 0, 0, 0, '', 0, 0,
  '', '', '40', 'lehmiger Sand', 'keine', 45),
 (13, 1, '2026', 7, 'Bruchkamp Randstreifen', 0.42, '000 Nicht bewirtschaftet', '000 Nicht bewirtschaftet', '000 Nicht bewirtschaftet',
  '', '', 0, 0, 0, 0, '1899-12-30', '', 0, 'Westensee', 'Wrohe', '',
  '', '1899-12-30', '1899-12-30', '', 0, 0, 0, 0, 0, '', 0, 0,
  '', '', '', '', '', 0),
 (14, 2, '2026', 1, 'Koppel am Wald', 14.8, '121 Winterroggen', '411 Silomais', '121 Winterroggen',
  '', 'KWS Serafino', 170.10, 14.8, 290.00, 2517.4800, '1899-12-30', '', 0, 'Krummwisch', 'Königsförde', '',
  'Rubin TT', '2026-09-30', '1000-01-01', 'Drillsaat', 200, 2.0, 33.0, 110.00, 0, 'SH-2026-1188', 12.5, 0,
  '0', '0', '28', 'Sand', 'keine', 70),
 (15, 2, '2026', 2, 'Moorwiese', 4.6, '424 Ackergras', '424 Ackergras', '411 Silomais',
  '', 'Weidelgras-Mischung A3', 170.10, 4.6, 80.00, 782.4600, '1899-12-30', '', 0, 'Krummwisch', 'Königsförde', '2027',
  '', '2025-08-30', '1000-01-01', 'Drillsaat', 0, 0, 2.0, 160.00, 0, '', 12.5, 0,
  '0', '0', '35', 'anmooriger Sand', 'keine', 110);

INSERT INTO bodenunt (idBodenunt, idSchlag, BodenDatum, BodenPh, BodenP, BodenK, BodenMg, TypP, TypK, TypMg, BodenKalk, StandNeu, Risk) VALUES
 (1, 2, '2025-08-14', 6.4, 8.5, 14.2, 7.1, 'C', 'C', 'C', 0, '0', '0'),
 (2, 5, '2025-08-14', 6.1, 6.2, 11.0, 5.8, 'B', 'C', 'C', 15, '0', '1'),
 (3, 7, '2026-08-12', 6.5, 9.0, 15.1, 7.4, 'C', 'C', 'C', 0, '0', '0'),
 (4, 10, '2026-08-12', 5.6, 5.1, 8.9, 4.9, 'B', 'B', 'B', 30, '1', '0'),
 (5, 14, '2026-09-03', 5.4, 4.8, 7.5, 3.9, 'B', 'B', 'A', 25, '0', '0');

INSERT INTO nmin (idNmin, idSchlag, NminDatum, Nmin0, Nmin30, Nmin60, NminGes, NminBer) VALUES
 (1, 1, '2026-02-18', 14, 9, 6, 29, '1'),
 (2, 2, '2026-02-18', 21, 12, 8, 41, '1'),
 (3, 3, '2026-02-19', 18, 11, 7, 36, '1'),
 (4, 5, '2026-03-10', 25, 16, 11, 52, '1'),
 (5, 5, '2026-03-24', 23, 15, 9, 47, '0'),
 (6, 4, '2026-04-02', 30, 19, 12, 61, '1');

INSERT INTO bodenbea (idBodenbea, idSchlag, BeaTechnik, BeaDatum, BeaTiefe, BeaBemerk) VALUES
 (1, 2, '2 Grubber 4 m', '2025-08-20', 12, 'Stoppelbearbeitung'),
 (2, 2, '1 Pflug 5-Schar', '2025-09-30', 25, ''),
 (3, 4, '1 Pflug 5-Schar', '2026-04-10', 28, 'nach Grünroggen'),
 (4, 4, '3 Kreiselegge 3 m', '2026-04-27', 8, ''),
 (5, 7, '2 Grubber 4 m', '2026-09-05', 15, 'nach Raps'),
 (6, 8, '1 Pflug 5-Schar', '2026-09-15', 25, ''),
 (7, 14, '2 Grubber 4 m', '2026-09-20', 18, '');

-- Fertilising: nutrients = amount × the fertiliser's contents, cost =
-- amount × price, as the record card computes them.
INSERT INTO duengung (idDuengung, idSchlag, DgTechnik, DgAnwender, DungName, DgMenge, DgArt, DgDatum, DgKostHa, N, P2O5, K2O, MgO, S, CaO) VALUES
 (1, 1, '7 Güllefass 15 m³ Schleppschuh', '3 Lohnunternehmen Sörensen', '9 Schweinegülle', 20, 'O', '2025-08-22', 0, 77, 50, 70, 20, 10, 50),
 (2, 1, '5 Düngerstreuer 24 m', '1 Hans Becker', '2 Ammonsulfatsalpeter', 3, 'M', '2026-02-24', 134.40, 78, 0, 0, 0, 39, 0),
 (3, 1, '5 Düngerstreuer 24 m', '2 Jonas Becker', '12 Kalkammonsalpeter', 2.5, 'M', '2026-03-20', 99.75, 67.5, 0, 0, 0, 0, 30),
 (4, 2, '5 Düngerstreuer 24 m', '1 Hans Becker', '12 Kalkammonsalpeter', 2, 'M', '2026-03-02', 79.80, 54, 0, 0, 0, 0, 24),
 (5, 2, '5 Düngerstreuer 24 m', '1 Hans Becker', '2 Ammonsulfatsalpeter', 2.5, 'M', '2026-04-08', 112.00, 65, 0, 0, 0, 32.5, 0),
 (6, 2, '5 Düngerstreuer 24 m', '2 Jonas Becker', '12 Kalkammonsalpeter', 1.5, 'M', '2026-05-12', 59.85, 40.5, 0, 0, 0, 0, 18),
 (7, 4, '7 Güllefass 15 m³ Schleppschuh', '3 Lohnunternehmen Sörensen', '10 Gärrest flüssig', 30, 'O', '2026-04-20', 45.00, 90, 54, 165, 21, 12, 66),
 (8, 5, '5 Düngerstreuer 24 m', '1 Hans Becker', '5 Kornkali', 4, 'M', '2026-03-05', 146.00, 0, 0, 160, 24, 16, 0),
 (9, 9, '7 Güllefass 15 m³ Schleppschuh', '3 Lohnunternehmen Sörensen', '8 Rindergülle', 15, 'O', '2026-08-21', 0, 36, 25.5, 75, 13.5, 6, 30),
 (10, 14, '5 Düngerstreuer 24 m', '4 Marie Jürgensen', '7 Kohlensaurer Kalk', 20, 'M', '2026-09-25', 84.00, 0, 0, 0, 0, 0, 1000);

-- Plant protection: cost per ha = amount × price; PsmWarte = date + waiting days.
INSERT INTO psmanw (idPsmAnw, idSchlag, PsmTechnik, PsmAnwender, Produkt, PsmMenge, PsmFl, PsmDatum, PsmMassn, PsmKostHa,
  PsmWasser, PsmDuesen, PsmTemp, PsmWind, PsmWarte, PsmBemerk, Typ, Wartezeit) VALUES
 (1, 1, '6 Feldspritze 24 m', '1 Hans Becker', '3 Metazachlor 500 SC', 1.5, 12.45, '2025-08-29', '1 Vorauflauf', 42.75,
  '200', 'ID 120-03', 18, 'schwach', '2025-08-29', '', 'H', '0'),
 (2, 2, '6 Feldspritze 24 m', '2 Jonas Becker', '2 Flufenacet 500 SC', 0.48, 8.2, '2025-10-20', '2 Nachauflauf Herbst', 29.28,
  '200', 'ID 120-03', 11, 'windstill', '2025-10-20', 'Ackerfuchsschwanz', 'H', '0'),
 (3, 2, '6 Feldspritze 24 m', '2 Jonas Becker', '9 Chlormequat 720', 1.2, 8.2, '2026-04-15', '4 Wachstumsregulierung', 7.68,
  '200', 'ID 120-03', 14, 'schwach', '2026-06-10', '', 'S', '56'),
 (4, 2, '6 Feldspritze 24 m', '1 Hans Becker', '6 Prothioconazol 250 EC', 0.8, 8.2, '2026-05-28', '5 Fungizid Fahnenblatt', 57.60,
  '200', 'IDK 120-04', 19, 'schwach', '2026-07-02', 'Septoria', 'F', '35'),
 (5, 3, '6 Feldspritze 24 m', '1 Hans Becker', '8 Lambda-Cyhalothrin 100 CS', 0.075, 5.735, '2025-10-06', '6 Schädlingsbekämpfung', 7.13,
  '250', 'ID 120-03', 12, 'windstill', '2025-11-03', 'Blattläuse', 'I', '28'),
 (6, 5, '6 Feldspritze 24 m', '2 Jonas Becker', '10 Schneckenkorn 3 %', 5, 3.2, '2026-04-05', '6 Schädlingsbekämpfung', 20.50,
  '0', '', 10, 'schwach', '2026-04-12', 'nur Vorgewende', 'S', '7'),
 (7, 8, '6 Feldspritze 24 m', '1 Hans Becker', '1 Pendimethalin 400 SC', 2.5, 8.2, '2026-09-26', '1 Vorauflauf', 37.25,
  '200', 'ID 120-03', 15, 'windstill', '2026-09-26', '', 'H', '0'),
 (8, 7, '6 Feldspritze 24 m', '1 Hans Becker', '2 Flufenacet 500 SC', 0.48, 12.45, '2026-10-21', '2 Nachauflauf Herbst', 29.28,
  '200', 'ID 120-03', 9, 'schwach', '2026-10-21', '', 'H', '0');

INSERT INTO bereg (idBereg, idSchlag, BerArt, BerDatum, BerMenge, BerStadium) VALUES
 (1, 4, 'Beregnung', '2026-06-24', '25', 'BBCH 16'),
 (2, 4, 'Beregnung', '2026-07-08', '30', 'BBCH 32'),
 (3, 5, 'Beregnung', '2026-07-02', '25', 'Reihenschluss'),
 (4, 5, 'Tröpfchenbewässerung', '2026-07-20', '15', 'BBCH 45');

INSERT INTO ernte (idErnte, idSchlag, ErnDatum, ErnVerfahr, ErnStadium, ErnFrucht, ErnMenge, ErnFl, Fallzahl, Protein, Zucker,
  Staerke, Oel, ErnErlDt, Nebenleist, ErnBem, ErnParz, ErnSatz, ErnBonitur, ErnBoden, ErnWitt, ErnZust, ErnInnen, ErnAussen,
  ErnInnenP, ErnAussenP, ErnLiefer, ErnLager, ErnNeben, ErnBesond) VALUES
 (1, 1, '2026-07-18', 'Mähdrusch', 'Vollreife', '311 Winterraps', 41.5, 12.45, 0, 0, 0, 0, 44.2, 46.50, 0,
  'Ernte ohne Verluste', '', '', '', '0', '0', '0', '0', '0', 0, 0, 'LS 26-0713', 'Landhandel Nortorf', '0', ''),
 (2, 2, '2026-08-04', 'Mähdrusch', 'Totreife', '115 Winterweichweizen', 88.0, 8.2, 320, 12.8, 0, 0, 0, 21.40, 410.00,
  'Stroh gepresst', '', '', 'gut', '1', '1', '0', '0', '0', 0, 0, 'LS 26-0802', 'Hoflager Halle 2', '1', ''),
 (3, 3, '2026-07-06', 'Mähdrusch', 'Totreife', '131 Wintergerste', 79.0, 5.735, 0, 11.2, 0, 0, 0, 18.90, 250.00,
  '', '', '', '', '0', '0', '0', '0', '0', 0, 0, 'LS 26-0704', 'Hoflager Halle 1', '1', ''),
 (4, 4, '2026-09-14', 'Häckseln', 'Teigreife', '411 Silomais', 460.0, 9.1, 0, 0, 0, 32.0, 0, 4.20, 0,
  'TS 34 %', '', '', '', '0', '1', '0', '0', '0', 0, 0, '', 'Fahrsilo 1', '0', ''),
 (5, 5, '2026-10-28', 'Roden', 'Erntereife', '603 Zuckerrüben', 700.0, 4.0, 0, 0, 18.1, 0, 0, 3.60, 0,
  'Teilfläche', '', '', '', '1', '2', '0', '0', '0', 0, 0, 'LS 26-1015', 'Feldrandmiete', '0', ''),
 (6, 5, '2026-11-06', 'Roden', 'Erntereife', '603 Zuckerrüben', 680.0, 2.3, 0, 0, 17.6, 0, 0, 3.60, 0,
  'Restfläche', '', '', '', '2', '2', '1', '1', '0', 3.5, 0, 'LS 26-1102', 'Feldrandmiete', '0', 'nasser Boden');

INSERT INTO aum (idAum, idSchlag, AumVerf, NDurchg, AumDatVon, AumDatBis, AumZusAng, AumMahd) VALUES
 (1, 6, '060 Randstreifen 2.50 Meter', '', '2026-03-01', '2026-09-30', 'Südseite am Graben', '-1'),
 (2, 15, '030 Mahd, Mulch-, Reinigungsschnitt', '', '2026-06-15', '2026-06-16', '', '1'),
 (3, 15, '010 Beweidung', '', '2026-07-01', '2026-10-15', 'Jungrinder', '-1'),
 (4, 13, '020 Grünlanderneuerung', 'X', '1000-01-01', '1000-01-01', '', '-1');

-- The totals of each field, as the record card stores them after saving its
-- entries (2 decimals; NminGes keeps 4).
UPDATE schlag SET NminGes = MAX(0, (SELECT TOTAL(NminGes) FROM nmin WHERE nmin.idSchlag = schlag.idSchlag AND NminBer = '1'));
UPDATE schlag SET
  NGes = ROUND((SELECT TOTAL(N) FROM duengung d WHERE d.idSchlag = schlag.idSchlag), 2),
  P2O5Ges = ROUND((SELECT TOTAL(P2O5) FROM duengung d WHERE d.idSchlag = schlag.idSchlag), 2),
  K2OGes = ROUND((SELECT TOTAL(K2O) FROM duengung d WHERE d.idSchlag = schlag.idSchlag), 2),
  MGOGes = ROUND((SELECT TOTAL(MgO) FROM duengung d WHERE d.idSchlag = schlag.idSchlag), 2),
  SGes = ROUND((SELECT TOTAL(S) FROM duengung d WHERE d.idSchlag = schlag.idSchlag), 2),
  CaOGes = ROUND((SELECT TOTAL(CaO) FROM duengung d WHERE d.idSchlag = schlag.idSchlag), 2),
  KostDgGes = ROUND((SELECT TOTAL(DgKostHa) FROM duengung d WHERE d.idSchlag = schlag.idSchlag), 2),
  HerbGes = ROUND((SELECT TOTAL(PsmKostHa) FROM psmanw p WHERE p.idSchlag = schlag.idSchlag AND p.Typ = 'H'), 2),
  InsekGes = ROUND((SELECT TOTAL(PsmKostHa) FROM psmanw p WHERE p.idSchlag = schlag.idSchlag AND p.Typ = 'I'), 2),
  FungGes = ROUND((SELECT TOTAL(PsmKostHa) FROM psmanw p WHERE p.idSchlag = schlag.idSchlag AND p.Typ = 'F'), 2),
  SonstGes = ROUND((SELECT TOTAL(PsmKostHa) FROM psmanw p WHERE p.idSchlag = schlag.idSchlag AND p.Typ = 'S'), 2),
  KostPsmGes = ROUND((SELECT TOTAL(PsmKostHa) FROM psmanw p WHERE p.idSchlag = schlag.idSchlag AND p.Typ <> 'Y'), 2),
  KostPsmFlG = ROUND((SELECT TOTAL(PsmKostHa * PsmFl) FROM psmanw p WHERE p.idSchlag = schlag.idSchlag AND p.Typ <> 'Y'), 2),
  SumErnte = ROUND((SELECT TOTAL(ErnMenge * ErnErlDt) FROM ernte e WHERE e.idSchlag = schlag.idSchlag), 2),
  SumNeben = ROUND((SELECT TOTAL(Nebenleist) FROM ernte e WHERE e.idSchlag = schlag.idSchlag), 2),
  GesErtr = CASE WHEN SchlagHa > 0
    THEN ROUND(ROUND((SELECT TOTAL(ErnMenge * ErnFl) FROM ernte e WHERE e.idSchlag = schlag.idSchlag), 2) / SchlagHa, 2)
    ELSE 0 END;
UPDATE schlag SET InclNmin = ROUND(NGes + NminGes, 2), SumFoerd = ROUND(ZAWert * ZA, 4);

COMMIT;
