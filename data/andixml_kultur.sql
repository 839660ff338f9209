-- The crop catalogue shipped in AndiXml.db3: nationwide three-digit crop
-- codes of the area application with name, crop type (KTyp) and land-use
-- group (KGrs: "AL" arable land, "GL" permanent grassland).
--
-- Every row is valid from 2009 to 2030, the application years the transfer
-- window offers: the import looks a code up in the application year (the
-- rows whose GVJahr..GBJahr enclose it, the earliest first), and a code that
-- came into use later than 2009 simply does not occur in older exports. A
-- code whose meaning changes gets a second row with its own years.
--
-- Only codes whose number and meaning are certain are listed. A farm that
-- needs more (vegetables, catch crops, permanent crops, regional codes) adds
-- rows to kultur of its AndiXml.db3 in the data folder; see README.md.
INSERT INTO kultur (KultCode, KultName, GVJahr, GBJahr, KTyp, KGrs) VALUES
 ('112', 'Winterhartweizen (Durum)', '2009', '2030', 'Getreide', 'AL'),
 ('113', 'Sommerhartweizen (Durum)', '2009', '2030', 'Getreide', 'AL'),
 ('114', 'Winterdinkel', '2009', '2030', 'Getreide', 'AL'),
 ('115', 'Winterweichweizen', '2009', '2030', 'Getreide', 'AL'),
 ('116', 'Sommerweichweizen', '2009', '2030', 'Getreide', 'AL'),
 ('118', 'Winteremmer, Wintereinkorn', '2009', '2030', 'Getreide', 'AL'),
 ('119', 'Sommeremmer, Sommereinkorn', '2009', '2030', 'Getreide', 'AL'),
 ('120', 'Sommerdinkel', '2009', '2030', 'Getreide', 'AL'),
 ('121', 'Winterroggen', '2009', '2030', 'Getreide', 'AL'),
 ('122', 'Sommerroggen', '2009', '2030', 'Getreide', 'AL'),
 ('125', 'Wintermenggetreide', '2009', '2030', 'Getreide', 'AL'),
 ('126', 'Wintermenggetreide ohne Weizen', '2009', '2030', 'Getreide', 'AL'),
 ('131', 'Wintergerste', '2009', '2030', 'Getreide', 'AL'),
 ('132', 'Sommergerste', '2009', '2030', 'Getreide', 'AL'),
 ('142', 'Winterhafer', '2009', '2030', 'Getreide', 'AL'),
 ('143', 'Sommerhafer', '2009', '2030', 'Getreide', 'AL'),
 ('144', 'Sommermenggetreide', '2009', '2030', 'Getreide', 'AL'),
 ('145', 'Sommermenggetreide ohne Weizen', '2009', '2030', 'Getreide', 'AL'),
 ('156', 'Wintertriticale', '2009', '2030', 'Getreide', 'AL'),
 ('157', 'Sommertriticale', '2009', '2030', 'Getreide', 'AL'),
 ('171', 'Körnermais', '2009', '2030', 'Getreide', 'AL'),
 ('181', 'Rispenhirse', '2009', '2030', 'Getreide', 'AL'),
 ('182', 'Buchweizen', '2009', '2030', 'Getreide', 'AL'),
 ('183', 'Sorghumhirse (Körnersorghum)', '2009', '2030', 'Getreide', 'AL'),
 ('186', 'Amarant', '2009', '2030', 'Getreide', 'AL'),
 ('187', 'Quinoa', '2009', '2030', 'Getreide', 'AL'),
 ('210', 'Erbsen', '2009', '2030', 'Eiweißpflanzen', 'AL'),
 ('220', 'Ackerbohnen', '2009', '2030', 'Eiweißpflanzen', 'AL'),
 ('221', 'Wicken', '2009', '2030', 'Eiweißpflanzen', 'AL'),
 ('230', 'Lupinen', '2009', '2030', 'Eiweißpflanzen', 'AL'),
 ('240', 'Gemenge Erbsen/Bohnen', '2009', '2030', 'Eiweißpflanzen', 'AL'),
 ('250', 'Gemenge Leguminosen/Getreide', '2009', '2030', 'Eiweißpflanzen', 'AL'),
 ('292', 'Linsen', '2009', '2030', 'Eiweißpflanzen', 'AL'),
 ('311', 'Winterraps', '2009', '2030', 'Ölsaaten', 'AL'),
 ('312', 'Sommerraps', '2009', '2030', 'Ölsaaten', 'AL'),
 ('315', 'Winterrübsen', '2009', '2030', 'Ölsaaten', 'AL'),
 ('316', 'Sommerrübsen', '2009', '2030', 'Ölsaaten', 'AL'),
 ('320', 'Sonnenblumen', '2009', '2030', 'Ölsaaten', 'AL'),
 ('330', 'Sojabohnen', '2009', '2030', 'Eiweißpflanzen', 'AL'),
 ('341', 'Öllein, Faserflachs', '2009', '2030', 'Ölsaaten', 'AL'),
 ('392', 'Krambe', '2009', '2030', 'Ölsaaten', 'AL'),
 ('393', 'Leindotter', '2009', '2030', 'Ölsaaten', 'AL'),
 ('411', 'Silomais', '2009', '2030', 'Ackerfutter', 'AL'),
 ('412', 'Gemenge mit Silomais', '2009', '2030', 'Ackerfutter', 'AL'),
 ('413', 'Runkelrüben, Futterrüben', '2009', '2030', 'Ackerfutter', 'AL'),
 ('414', 'Kohlrüben, Steckrüben', '2009', '2030', 'Ackerfutter', 'AL'),
 ('421', 'Klee', '2009', '2030', 'Ackerfutter', 'AL'),
 ('422', 'Kleegras', '2009', '2030', 'Ackerfutter', 'AL'),
 ('423', 'Luzerne', '2009', '2030', 'Ackerfutter', 'AL'),
 ('424', 'Ackergras', '2009', '2030', 'Ackerfutter', 'AL'),
 ('425', 'Klee-Luzerne-Gemisch', '2009', '2030', 'Ackerfutter', 'AL'),
 ('428', 'Wechselgrünland', '2009', '2030', 'Ackerfutter', 'AL'),
 ('451', 'Wiesen', '2009', '2030', 'Dauergrünland', 'GL'),
 ('452', 'Mähweiden', '2009', '2030', 'Dauergrünland', 'GL'),
 ('453', 'Weiden', '2009', '2030', 'Dauergrünland', 'GL'),
 ('454', 'Hutungen', '2009', '2030', 'Dauergrünland', 'GL'),
 ('459', 'Grünland (Dauergrünland)', '2009', '2030', 'Dauergrünland', 'GL'),
 ('460', 'Sommerweiden für Wanderschafe', '2009', '2030', 'Dauergrünland', 'GL'),
 ('591', 'Ackerland aus der Erzeugung genommen', '2009', '2030', 'Aus der Produktion genommen', 'AL'),
 ('602', 'Kartoffeln', '2009', '2030', 'Hackfrüchte', 'AL'),
 ('603', 'Zuckerrüben', '2009', '2030', 'Hackfrüchte', 'AL');
