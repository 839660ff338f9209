-- The database of the start-up benchmark: 50 farms and 5,000 fields in each
-- of two crop years (100 fields per farm and year), on top of the schema.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
INSERT INTO betrieb (Egnr, Vorname, Nachname, Strasse, Plz, Ort, UaidNr)
SELECT printf('2760100%08d', i), 'Vorname ' || i, 'Nachname ' || i, 'Dorfstraße ' || i,
       printf('%05d', 24000 + i), 'Ort ' || i, 'DE-QS-' || (100000 + i)
FROM n;

WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagName, SchlagHa, HauptfrNr, VorfrNr, Sorte,
                    SaatDatum, ZFAusDat, Kqm, Gemeinde, Gemarkung)
SELECT (i % 50) + 1,
       CASE WHEN i < 5000 THEN '2023' ELSE '2024' END,
       (i / 50) % 100 + 1,
       'Schlag ' || i,
       round(1 + (i % 37) * 0.731, 4),
       CASE i % 4 WHEN 0 THEN '115 Winterweizen' WHEN 1 THEN '311 Winterraps'
                  WHEN 2 THEN '411 Silomais' ELSE '131 Wintergerste' END,
       '131 Wintergerste', 'Sorte ' || (i % 13),
       '2023-09-' || printf('%02d', 1 + i % 28), '1000-01-01', 320, 'Gemeinde ' || (i % 50),
       'Gemarkung ' || (i % 120)
FROM n;
