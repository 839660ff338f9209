-- The master data of the window tests, loaded on top of data/schema.sql: two
-- farms and a crop list, fertilisers, plant-protection products, operators,
-- machinery and measures. It belongs to the tests alone, so that the sample
-- database users try the program on can change without breaking them.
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

COMMIT;
